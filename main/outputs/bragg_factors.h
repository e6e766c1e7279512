// Weight fractions of the phases of a pattern and the Bragg R-factor block
// of the listing, the summary and the .rpa file.
#pragma once

#include <string>
#include <vector>

namespace Final_Outputs {

// One phase of a pattern, as the weight fractions need it.
struct Fraction_Phase {
  int Jbt = 0;
  float Brind = 1.0f;       // replaced by 1 when below 1e-4
  int Contrib = 1;          // contribution flag of the phase to the pattern
  bool Active = true;       // false: contributes to no active pattern
  int Nref = 0;             // reflections of the phase in the pattern
  double Scale = 0.0, Var_Scale = 0.0, Volume = 0.0, Var_Volume = 0.0, ATZ = 0.0;
  double Fraction = 0.0, Sigma = 0.0;  // results, percent
};

// Fills Fraction and Sigma of every phase and returns the pattern's running
// reflection count.  A Brind below 1e-4 becomes 1 in `phases`.
int Weight_Fractions(std::vector<Fraction_Phase>& phases);

// The per-phase sums of the final reflection pass and what they give.
struct Bragg_Sums {
  double Sum_Io = 0.0, Sum_Dif = 0.0, Sum_Chi2 = 0.0, Sum_Fo = 0.0, Sum_DifF = 0.0;
};
struct Bragg_Result {
  double R_Bragg = 0.0, R_F = 0.0, Chi2 = 0.0, Sum_Io = 0.0;
  bool No_Reflections = false;  // the sum of Iobs was 0 (the caller shows the message)
};
Bragg_Result Bragg_R_Factors(const Bragg_Sums& s);

inline constexpr const char* No_Reflections_Message = "Sum(Iobs)=0 for one of the phases: have you really reflections?";

// The three heading lines of the block for pattern p (the first one blank).
std::vector<std::string> Bragg_Block_Heading(int p);
// The lines of phase ph (a blank line first): the magnetic form for |Jbt| 1
// or 5, otherwise R-factors, volume, fraction, ATZ and Brindley.
std::vector<std::string> Bragg_Phase_Lines(int ph, const std::string& name, const Fraction_Phase& f,
                                           const Bragg_Result& r);
// The .rpa line of phase ph; a phase number of 10 or more takes two digits.
std::string Bragg_Rpa_Line(int ph, const Fraction_Phase& f, const Bragg_Result& r);

}  // namespace Final_Outputs

/*
 * Turns the scales and volumes of a pattern's phases into weight fractions, turns reflection sums
 * into agreement factors, and lays both out as listing and .rpa lines. Weight_Fractions has to run
 * before the line builders, which print the results and the adjusted Brind it leaves in the phase
 * records. The text goes back as strings for the caller to write.
 */
#include "main/outputs/bragg_factors.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "lib/maths/strings/fortran_io.h"

namespace Final_Outputs {

using fortran_io::append_F;
using fortran_io::append_G;
using fortran_io::append_I;

int Weight_Fractions(std::vector<Fraction_Phase>& phases) {
  int nref = 0;
  double sigma_sum = 0.0, total = 0.0;
  std::vector<double> S(phases.size(), 0.0), w(phases.size(), 0.0);
  for (std::size_t j = 0; j < phases.size(); ++j) {
    auto& f = phases[j];
    if (!f.Active) continue;
    nref += f.Nref;
    const int a = std::abs(f.Jbt);
    // Nref is added before this skip, so phases with |Jbt| 1 or 5 count in the returned total yet
    // keep a fraction of 0.
    if (a == 1 || a == 5) continue;
    if (f.Brind < 1e-4f) f.Brind = 1.0f;
    const bool kind = f.Jbt == 0 || a == 3 || a == 4 || a == 6 || a == 10;
    if (f.Contrib != 1 || !kind || f.Scale == 0.0 || f.Volume == 0.0) continue;
    S[j] = f.Scale * f.Volume * f.ATZ / f.Brind;
    // Relative variance of S from scale and volume alone: a scale of 2 with variance 0.04 adds
    // 0.04 / 4 = 0.01.
    w[j] = f.Var_Scale / (f.Scale * f.Scale) + f.Var_Volume / (f.Volume * f.Volume);
    sigma_sum += w[j] * S[j] * S[j];
    total += S[j];
  }
  // With no contributing phase the sum is 0; dividing by 1 then gives fractions of 0 instead of
  // NaN.
  if (total < 1e-11) total = 1.0;
  for (std::size_t j = 0; j < phases.size(); ++j) {
    auto& f = phases[j];
    f.Fraction = f.Active ? 100.0 * S[j] / total : 0.0;
    f.Sigma = f.Active ? f.Fraction * std::sqrt(std::abs(sigma_sum / (total * total) + w[j])) : 0.0;
  }
  return nref;
}

Bragg_Result Bragg_R_Factors(const Bragg_Sums& s) {
  Bragg_Result r;
  double io = s.Sum_Io;
  if (std::abs(io) < 1e-6) {
    r.No_Reflections = true;
    io = 1.0;
  }
  // The floor of 1 keeps a tiny or negative intensity sum from blowing up the ratio: 5 over 50
  // gives 10, 5 over 0.2 gives 500.
  r.R_Bragg = 100.0 * s.Sum_Dif / std::max(1.0, io);
  r.Chi2 = s.Sum_Chi2;
  r.Sum_Io = io;
  r.R_F = 100.0 * s.Sum_DifF / std::max(1.0, s.Sum_Fo);
  return r;
}

std::vector<std::string> Bragg_Block_Heading(int p) {
  const std::string rule = "     " + std::string(53, '-');
  std::string l = "     BRAGG R-Factors and weight fractions for Pattern #";
  append_I(l, p, 3);
  return {"", rule, l, rule};
}

std::vector<std::string> Bragg_Phase_Lines(int ph, const std::string& name, const Fraction_Phase& f,
                                           const Bragg_Result& r) {
  std::string head = " => Phase:";
  append_I(head, ph, 3);
  head += "     " + name.substr(0, name.find_last_not_of(' ') + 1);
  const int a = std::abs(f.Jbt);
  std::string l = a == 1 || a == 5 ? " => Magnetic R-factor: " : " => Bragg R-factor: ";
  append_G(l, r.R_Bragg, 10, 3);
  if (a == 1 || a == 5) return {"", head, l};
  l += "   Vol:";
  append_F(l, f.Volume, 9, 3);
  l += '(';
  append_F(l, std::sqrt(std::max(0.0, f.Var_Volume)), 6, 3);
  l += ")  Fract(%): ";
  append_F(l, f.Fraction, 7, 2);
  l += '(';
  append_F(l, f.Sigma, 5, 2);
  l += ')';
  std::string l2 = " => Rf-factor=";
  append_G(l2, r.R_F, 10, 3);
  l2 += "         ATZ:";
  append_F(l2, f.ATZ, 16, 3);
  l2 += "   Brindley: ";
  append_F(l2, f.Brind, 7, 4);
  return {"", head, l, l2};
}

std::string Bragg_Rpa_Line(int ph, const Fraction_Phase& f, const Bragg_Result& r) {
  std::string l = "BRAG";
  append_I(l, ph, ph < 10 ? 1 : 2);
  append_F(l, r.R_Bragg, 9, 3);
  append_F(l, r.R_F, 9, 3);
  append_F(l, f.Volume, 12, 3);
  append_F(l, f.Fraction, 12, 3);
  append_F(l, f.ATZ, 12, 3);
  append_F(l, f.Brind, 12, 3);
  return l;
}

}  // namespace Final_Outputs

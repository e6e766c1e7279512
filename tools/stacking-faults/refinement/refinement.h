// The refinement of a stacking model: the refined items applied to the model
// and the engine, the observed data, the calculated profile with its
// residuals and the cost function handed to the Levenberg-Marquardt driver.
#pragma once

#include <array>
#include <iosfwd>
#include <span>
#include <string>
#include <vector>

#include "lib/io/pattern_files/pattern_files.h"
#include "tools/stacking-faults/control/model.h"
#include "tools/stacking-faults/engine/engine.h"

namespace Strafex_Engine {
struct Engine;
}

namespace Strafex_Control {

using TELK_Pattern_Files::Diffraction_Pattern;

// Which engine steps the refined items make necessary.
struct Refined_Kinds {
  bool alpha = false;         // probabilities: GET_G (and a new sequence)
  bool layer_number = false;  // number of layers: a new sequence
  bool cell = false;          // reciprocal constants
  bool structure = false;     // anything OPTIMZ and the spectrum read
  bool profile = false;       // instrumental broadening only
};
Refined_Kinds Kinds_Of(const Stacking_Model_Type& m);
// Whether the entry changes the unbroadened spectrum.
bool Moves_Spectrum(const Refined_Entry& r);

// Writes one value per refined item into the model and the engine.
void Apply_Refined_Values(Stacking_Model_Type& m, Strafex_Engine::Engine& e, const std::vector<double>& values);
// The fitted vector (one value per parameter number) into the refined items:
// each item moves by its multiplier times its parameter's shift from
// Parameter_Value, and the items are applied to the model and the engine.
void Apply_Fitted_State(Stacking_Model_Type& m, Strafex_Engine::Engine& e, const std::vector<double>& state);

// The observed data of a refinement.
struct Observed_Data {
  Diffraction_Pattern pattern;               // the pattern, or the streaks joined
  std::vector<int> streak_first;             // 1-based first point of each streak, then the total
  std::vector<std::vector<float>> bgr_patterns;  // [pattern][point]
  std::vector<std::vector<std::array<int, 3>>> bgr_hkl;
  std::vector<std::vector<float>> bgr_position;
};

// Loads what the EXPERIMENTAL section names; false with the message on out.
// The calculation range is taken from the pattern when the file gives none.
bool Load_Observed_Data(Stacking_Model_Type& m, Observed_Data& d, std::ostream& out);

// Join_Patterns: the streaks as one pattern, with the first point of each
// (1-based) and the total.  Split_Pattern: the way back, ycalc included.
void Join_Patterns(const std::vector<Diffraction_Pattern>& list, Diffraction_Pattern& joined, std::vector<int>& starts,
                   std::vector<double>& steps);
void Split_Pattern(const Diffraction_Pattern& joined, std::vector<Diffraction_Pattern>& list, int count,
                   const std::vector<int>& starts);

struct Residual_Result {
  double chi2 = 0, rfactor = 0;
  std::vector<double> percentages;  // main phase, then each background pattern
  int used = 0;                     // points outside the excluded regions
  int bad_variance = 0;             // points whose variance was not positive (taken as 1)
};

// Chebyshev background of the pattern's points (x scaled over the whole range).
std::vector<double> Chebyshev_Background(const Stacking_Model_Type& m, const Diffraction_Pattern& p);

// The calculated profile from the spectrum (one value per observed point),
// its residuals (excluded points 0) and figures of merit.
void Calculate_Residuals(const Stacking_Model_Type& m, const std::vector<double>& spectrum, Observed_Data& d,
                         std::span<float> residuals, Residual_Result& r);

// The model function of the fit.
struct Cost_Function {
  Stacking_Model_Type& m;
  Strafex_Engine::Engine& e;
  Observed_Data& d;
  std::ostream& console;
  std::ostream& listing;
  std::string input_file;
  int nprint = 0;

  std::vector<double> start_entries;  // entry values at the start of the fit
  std::vector<float> start_x;         // free parameters at the start
  std::vector<float> committed_x;     // free parameters of the latest mode-1 evaluation
  std::vector<double> new_values;     // entry values of the latest evaluation
  std::vector<double> committed;      // entry values of the latest mode-1 evaluation
  std::vector<float> last_good;       // residuals of the latest successful evaluation
  double current_chi2 = 0, best_chi2 = 1e35, current_r = 0;
  int improvement_count = -1, evaluation_count = 0;
  int calculations = 0;  // patterns calculated, derivative points included
  bool first_failed = false;
  Residual_Result last;
  std::vector<double> spectrum_;  // the calculated intensity at each observed point
  // The latest unbroadened spectra by the values of the entries that move
  // them: a derivative step of a profile item, or the step after one of the
  // cell, finds its spectrum here.
  struct Stored_Spectrum {
    std::vector<double> key, spec;
    std::vector<Strafex_Engine::Reflection> refl;
    int n_points = 0;
    double d_theta = 0;
    bool sharp = false;
  };
  std::vector<Stored_Spectrum> stored;
  std::size_t next_store = 0;

  Cost_Function(Stacking_Model_Type& m, Strafex_Engine::Engine& e, Observed_Data& d, std::ostream& console,
                std::ostream& listing, std::string input_file, int nprint);
  // Entry values at the free parameters x.
  std::vector<double> Values_At(std::span<const float> x) const;
  // The engine steps and the spectrum at the entry values now applied.
  bool Calculate(bool first, const std::vector<double>& values);
  void operator()(int m, int n, std::span<const float> x, std::span<float> fvec, int& iflag);
};

}  // namespace Strafex_Control

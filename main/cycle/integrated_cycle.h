// Integrated_Cycle: one least-squares pass over the integrated intensities
// of a pattern (single-crystal F^2, powder clusters): the calculated
// intensity of every observation (scale of its group or domain, F^2,
// extinction, the lambda/2 companion), its derivatives, its weight, and its
// terms in the normal equations; then the agreement sums of every phase.
//
// Ic = H (F^2 CORR + x F2h CORRh), CORR = c y(F^2): the derivatives are those
// of Ic itself, the F^2 dependence of the extinction included.  Rows with a
// negative FOBS of powder-cluster data are summed into the next row's
// observation.  The weight function `Variance` is the one of the cycle, of
// the agreement factors and of the reports.
#pragma once

#include <array>
#include <functional>
#include <iosfwd>
#include <span>
#include <string>
#include <vector>

#include "main/cycle/normal_matrix.h"
#include "main/kernels/nuclear_kernel.h"
#include "main/model/control_model.h"

namespace Integrated_Cycle {

using Run_Model::Control_File_Model;

// Slot of the phase-parameter table holding the scale of group k (0..24).
int Scale_Slot(int k);

// The extinction factor of one reflection: CORR = c y; dy/dF^2 and dy/dExt_i
// (i = 1..6, slots 13..18) for the derivatives.
struct Extinction {
  float c = 1.0f, y = 1.0f, dy_dF2 = 0.0f;
  float dy[6]{};
  bool warn = false;  // sin(theta) above 1: y fixed to 1
};
Extinction Extinction_Correction(const Control_File_Model& m, int pattern, int phase, const Run_Model::Reflection_Row& row,
                                 float s2, float lambda, float F2);
// The mosaic model: P the strength term, K, T, A, B of the record, q, rho,
// type 1 Gaussian, 2 Lorentzian; y with dy/dq, dy/drho, dy/dP.
float Extinction_Mosaic(float P, const float record[4], float q, float rho, int type, float* dy_dq = nullptr,
                        float* dy_drho = nullptr, float* dy_dP = nullptr);

// The factor of a Laue observation at its wavelength: 1/sin^2(theta), the
// incident spectrum and the detector efficiency (1 for monochromatic sets);
// Laue_Corrections gives its parts and derivatives.
float Laue_Factor(const Run_Model::Pattern_Record& p, const Run_Model::Reflection_Row& row, float lambda);

// The pattern weight that multiplies the weight of every observation of
// the pattern: W_PAT, or 1 in a job where some phase has crystallographic
// domains (N_Domains), whose observations take no pattern weight.
float Observation_Pattern_Weight(const Control_File_Model& m, int pattern);

// Variance of an observation: scheme Iwg of the pattern, Rmuc's scale.
float Variance(const Control_File_Model& m, int pattern, int phase, float Fo, float sigma, float Ic, float s, float& q);

struct Work {
  Structure_Kernels::Nuclear_Cache F2;
  std::vector<float> Ic;       // calculated intensity of each row's observation (0 when not used)
  std::vector<float> Weight;   // weight of each row's observation (0 when not used)
  std::vector<float> F2_Half;  // F^2 of each row's lambda/2 companion
  std::vector<float> Row_Scale;  // scale of each row's own calculated term (0 when it has none)
  std::vector<float> Half_Ic;    // lambda/2 contribution of each row (scale, fraction, correction, F^2)
  std::vector<float> Flux, Eff, Ext;  // spectrum, efficiency and extinction factors of each Laue observation
  int Used = 0;                // observations of the last pass
  int Undefined_Ratios = 0;    // flipping ratios 0/0 left out in the last pass
  double Residual = 0.0;       // sum of w (Fo - Ic)^2 of the last pass
  std::string Warning;         // the extinction warning of the last pass
  bool Scale_Warning = false;  // a flipping ratio of scale group above 6 in the last pass
  bool Spectrum_Outside = false;  // an observation's wavelength lay outside the spectrum table
  // Set before a pass: each reflection of a phase with magnetic domains
  // leaves its scattering vector, magnetic F^2 and the F^2 of each domain
  // (then of each chiral mate) in Domain_Rows, in pass order.
  bool Dump_Domains = false;
  struct Domain_Row {
    int Phase = 0;
    std::array<float, 3> H{};
    float F2_Mag = 0.0f;
    std::vector<float> Domains;
  };
  std::vector<Domain_Row> Domain_Rows;
  // Scratch of a value pass over a phase's rows (no allocation per pass).
  std::vector<int> Kernel_Rows;
  std::vector<float> Row_S, Kernel_S2, Kernel_F2;
};

// True when the phase is observed through integrated intensities in the
// pattern (|Irf| 4, or a simulation) and contributes to it.
bool Integrated_Phase(const Control_File_Model& m, int pattern, int phase);
// True when the pattern's rows are integrated intensities only (no profile).
bool Is_Integrated(const Control_File_Model& m, int pattern);
// True when some phase of the pattern is observed through integrated
// intensities: with a profile (not Is_Integrated) the other phases are fitted
// to the profile and these phases to their intensity files.
bool Has_Integrated_Phases(const Control_File_Model& m, int pattern);

// Rows First..Last (0-based, inclusive) of one phase: a pass over them only.
struct Row_Window {
  int Phase = 0, First = 0, Last = -1;
};

// A simulation of single-crystal intensities keeps the form factors of every
// (reflection, atom) pair of a phase in the point arrays: the largest such
// count above MaxPOINT among the pattern's phases, 0 when every phase fits.
long long Simulation_Pairs_Above_Limit(const Control_File_Model& m, int pattern);

// One pass; with acc the observations go to the normal equations.  With a
// window only its rows are computed (the others keep what they hold).
void Integrated_Pass(Control_File_Model& m, int pattern, Normal_Matrix::Normal_Accumulator* acc, int nfit, Work& w,
                     const Row_Window* window = nullptr);

// For each phase of the pattern (index phase - 1), the summed observations in
// use over their summed calculated intensities (a cluster's calculated sum
// against its one observation), from one pass without derivatives; 0 when the
// calculated sum is not positive or the phase is not integrated.
std::vector<float> Observed_Calculated_Ratios(Control_File_Model& m, int pattern);

// The agreement sums of every phase of the pattern from the last pass; with
// Ls2 4 the points of a pattern of intensities only become Iobs, Icalc and
// sin(theta)/lambda of the observations used, for the live plot.
void Agreement_Sums(Control_File_Model& m, int pattern, const Work& w);

// The agreement factors of the pattern's phases, to the listing.  Each
// phase's Chi2 (here, in the final block and on the screen) is its residual
// over its observations less the refined parameters of its atoms
// (Phase_Par_Count, counted before the cycles).
void Write_Agreement(const Control_File_Model& m, int pattern, std::ostream& out);
// The final agreement of one phase: the pattern's R-factor heading and the
// phase's block (short for powder and Laue F^2, flipping ratios, or RF2, RF2w,
// RF and Chi2(Intens) with the fundamental and satellite lines of a phase
// with propagation vectors); w holds the rows' calculated intensities.
void Write_Final_Agreement(const Control_File_Model& m, int pattern, int phase, const Work& w, std::ostream& out);
// Its block for flipping ratios: RFlip, RFlipW, R(1-Flip), R(1-Flip)W and
// Chi2(I+/I-).
void Write_Flipping_Agreement(const Run_Model::Integrated_Set& s, int phase, double chi2, std::ostream& out);
// The same five values (per cent, Chi2 as it is); a sum of 0 gives 0.
std::array<double, 5> Flipping_Factors(const Run_Model::Integrated_Set& s, double chi2);
// The per-cycle screen lines of the phases of the pattern: " => Phase:"
// with its number, then RF2, RF2w, RF (not for Laue sets), Chi2(Intens) and
// the satellites' RF2 and RF, or the five values of flipping ratios, through
// `message` (text, integer, real, selector 1 integer / 2 real).
using Message_Value = std::function<void(const std::string&, int, float, int)>;
void Screen_Agreement(const Control_File_Model& m, int pattern, const Message_Value& message);

}  // namespace Integrated_Cycle

// Profile_Cw: the constant-wavelength profile of a pattern: the set-up of
// every reflection row (position, widths, intensity and the derivative
// factors of each), the reflection range of every point, the calculated
// point with its derivatives and the normal-equation terms.
//
// Derivatives are those of the values computed, each times its parameter's
// multiplier, at parameter number - 1 of the work vectors.  All reflections
// are set up before the points, in parallel blocks of rows, their messages
// and the first error taken in row order; the points run in fixed chunks
// whose normal-matrix sums are added in chunk order, so the result does not
// depend on the thread count.  F^2, the background and (after an atom move)
// the shape values are kept between passes while their inputs hold.  Profile
// codes 0-6, 8 and 11 take the general frame (4 and 8 with the derivatives of
// their own forms), 7 and 12 the axial-divergence TCH and pseudo-Voigt
// shapes; phase types other than crystal structures and profile matching
// stop with a message.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "main/cycle/background.h"
#include "main/cycle/normal_matrix.h"
#include "main/cycle/peak_shape_functions.h"
#include "main/model/control_model.h"
#include "main/kernels/nuclear_kernel.h"
#include "main/model/job_error.h"

namespace Profile_Cw {

using Run_Model::Control_File_Model;

// What the points need of one reflection row, and d(.)/dp of its intensity
// I, position, squared Gaussian width (or FWHM for code 5 and 11's right
// side), Lorentzian width and mixing, one entry per refined parameter.
struct Reflection_Setup {
  bool Usable = false;
  int Code = 5;
  float I = 0.0f, Pos = 0.0f, H = 0.0f, HG = 0.0f, HL = 0.0f, Eta = 0.0f, H_Right = 0.0f, Eta_Right = 0.0f;
  float Tan = 0.0f, Tan2 = 0.0f, SL = 0.0f, DL = 0.0f;
  std::array<float, 4> Asy{};  // Asym1..Asym4 of the phase (codes other than 7)
  bool Asym = false;
  bool Hps = false;  // second asymmetry switch of Prof_Val (code 7), set by the pattern's mode
  float Tri_W1 = 0.0f, Tri_W2 = 0.0f, Tri_D = 0.0f;  // satellite weights and offset (code 4)
  const Run_Model::Numerical_Profile* Table = nullptr;  // the user's shape (code 8)
  // Time-of-flight and energy rows (set up by Profile_Tof): HG2 is then the
  // Gaussian variance sigma^2, Alpha and Beta the exponential rates, Kappa
  // and Lam (wavelength) the moderator terms of code 13; Lor: the shape's
  // Lorentzian part is evaluated; Energy: HG2 is HG^2 (energy rows).
  bool Tof = false, Lor = false, Energy = false;
  float HG2 = 0.0f, Alpha = 0.0f, Beta = 0.0f, Kappa = 0.0f, Lam = 0.0f, D = 0.0f;
  float H_Left = 0.0f;  // half window left of the peak in FWHM units (H_Right the right one)
  std::vector<float> dI, dPos, dHG2, dHL, dEta, dHR2, dAlpha, dBeta, dKappa;
  // A fresh record of profile code `code` with nfit zero derivatives of each kind.
  void Reset(int code, int nfit) {
    *this = Reflection_Setup{};
    Code = code;
    for (auto* v : {&dI, &dPos, &dHG2, &dHL, &dEta, &dHR2}) v->assign(static_cast<std::size_t>(nfit), 0.0f);
  }
};

// Shape values of the last value pass, reused while no reflection's position,
// widths or shape changed (an atom move): the sums then run over the same
// values in the same order, so the profile is bit for bit a full pass.
struct Shape_Cache {
  bool Valid = false;
  std::vector<std::array<float, 18>> Key;  // per row: what the shape depends on
  std::vector<int> Offset;                 // per point: start in Row, Omega
  std::vector<int> Row;
  std::vector<float> Omega;
};

// What the set-up of one row reports instead of writing the job's state:
// the set-ups run in parallel and the reports are merged in row order, so
// the flags, listing lines and the first error are those of one thread.
struct Setup_Report {
  Run_Model::Error_Record Error;
  std::string Error_Listing;     // the error's lines for the listing
  bool Neg_G = false, Neg_L = false;
  bool Listing = false;          // listing lines wanted
  std::string Line_G, Line_L;    // the row's line for a width fixed to 1e-10
  Structure_Kernels::Nuclear_Cache* Kept = nullptr;  // F^2 of the pattern's rows kept between passes
};

// Geometry of each row's last set-up (position, widths, shape and their
// derivatives), reused while every input of it holds: the pattern's and the
// phase's values it reads and the row's own.  Only the intensity is then
// worked out again.  Phases with hkl-dependent strain, size or shifts are
// always set up afresh.
struct Setup_Cache {
  // Each key's generation goes up when the key changes; a row is kept only
  // under the generations it was set up with.
  const void* Model = nullptr;
  std::vector<std::uint32_t> Pattern_Key;
  std::uint32_t Pattern_Gen = 0;
  std::vector<std::vector<std::uint32_t>> Phase_Key;  // by phase number
  std::vector<std::uint32_t> Phase_Gen;
  std::vector<std::array<std::uint32_t, 17>> Row_Key;
  std::vector<char> Kept;  // row's geometry usable
  struct Row_Geometry {
    float S2 = 0.0f, Sinth = 0.0f, Refs0 = 0.0f, Refs1 = 0.0f, Refs3 = 0.0f, Halfg = 0.0f, Halfl = 0.0f, Gam = 0.0f;
    bool Neg_G = false, Neg_L = false;
    std::string Line_G, Line_L;
  };
  std::vector<Row_Geometry> Rows;
};

using Setup_Fn = void (*)(Control_File_Model& m, int pattern, int r, int nfit, Reflection_Setup& s, Setup_Report& rep);

struct Pattern_Work {
  Setup_Fn Setup = nullptr;  // reflection set-up of the pattern's mode; null: Peak_Setup_Cw
  std::vector<Reflection_Setup> Refl;
  std::vector<Setup_Report> Reports;  // of the last set-ups, row by row
  Setup_Cache Geometry;
  Shape_Cache Cache;
  Structure_Kernels::Nuclear_Cache F2;   // F^2 reused while no input of the kernel changed
  Background_Model::Background_Cache Bkg;
  // Rows by increasing position (empty: the rows' own order); each point's
  // rows are Order[First..Last] (0-based), none when First > Last
  // (reflection_ordering.h).
  std::vector<int> Order;
  std::vector<int> First, Last;
  int Row(int q) const { return Order.empty() ? q : Order[static_cast<std::size_t>(q)]; }
  std::vector<char> Excluded;    // points of an excluded region: no reflection, not fitted
  int Points_With_Peaks = 0, Zero_Weight_Points = 0;
  int Orderings = 0;  // passes whose ordering was reported (screen and listing)
  // Rows of the last set-up whose Gaussian or Lorentzian width came out
  // negative (fixed to 1e-10); the listing gets one line per kind and pass.
  bool Neg_G = false, Neg_L = false;
  int Neg_G_Rows = 0, Neg_L_Rows = 0;
};

// Effective indices of row r (0-based) from its phase's current propagation
// vector (satellites; the fundamental's indices otherwise), stored in the row.
void Satellite_Indices(Control_File_Model& m, int pattern, int r);

// Adds to dI the slope of the Lorentz-polarisation factor a row's intensity I
// carries: the cell, the propagation vector and the wavelength move theta
// (profile matching too: its intensities are held through a cycle).
void Add_Lorentz_Polarisation_Slope(const Control_File_Model& m, int pattern, const Run_Model::Reflection_Row& row, float sinth,
                                    float I, std::vector<float>& dI);

// Adds to dpos the position derivatives of a satellite row with respect to the
// refined components of its propagation vector: dP/dQ dQ/dk, with A..F the
// metric coefficients, each times the component's multiplier.
void Add_Vector_Position(const Control_File_Model& m, const Run_Model::Reflection_Row& row,
                         const std::array<float, 6>& metric, float dP_dQ, std::vector<float>& dpos);

// Sets up row r (0-based) of the pattern.  Writes row r of the pattern's
// reflections and nothing else of the model: rows may be set up at once.
void Peak_Setup_Cw(Control_File_Model& m, int pattern, int r, int nfit, Reflection_Setup& s, Setup_Report& rep);

// F^2 of row r (0-based) at indices hkl and s^2 = 1/(4d^2) by the kernel of
// its phase type (profile matching keeps FF), kept in the row, derivatives
// into s.dI.  False with the set-up error for a type without a kernel.
bool Row_F2(Control_File_Model& m, int pattern, int r, const std::array<float, 3>& hkl, float s2, Reflection_Setup& s,
            Setup_Report& rep, float& F2);

// One point (1-based): YC, and with nfit > 0 the point's derivatives.
// Returns the calculated value without background.
// With `record`, the contributing rows and their shape values are appended.
float Profile_Point_Cw(Control_File_Model& m, int pattern, int i, const Pattern_Work& w, std::vector<float>& deriv,
                       Shape_Cache* record = nullptr);

// Whether w.Cache holds the shape values of the rows of w as they are now, on
// each of the npt points.
bool Shape_Values_Current(const Pattern_Work& w, const Run_Model::Pattern_Record& p, int npt);

// Value of row s's normalised shape (times the asymmetry factor) at x; 0
// outside the Wdt window.  A Pearson VII exponent below 0.6 sets the
// state's error.
float Row_Profile_Value(const Reflection_Setup& s, float x, float wdt, Peak_Shapes::Peak_Eval_State& st);

// The whole pattern: background, set-ups, ranges and every point; RJAC
// (nfit x nfit, upper triangle) and VX receive the pattern's terms.
// threads <= 0 uses the default count.
void Profile_Pass_Cw(Control_File_Model& m, int pattern, int nfit, std::vector<double>& RJAC, std::vector<double>& VX,
                     Pattern_Work& w, std::ostream* listing = nullptr, int threads = 1);
// The same pass with every weighted point (its derivatives, weight times
// W_PAT, y - yc) handed to the cycle's accumulator, which must be bound.
void Profile_Pass_Cw(Control_File_Model& m, int pattern, Normal_Matrix::Normal_Accumulator& acc, Pattern_Work& w,
                     std::ostream* listing = nullptr);

}  // namespace Profile_Cw

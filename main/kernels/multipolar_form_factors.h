// Multipolar_Form_Factors: magnetic form factors of refinable shape.
//
// An atom of a polarised-neutron phase whose `Typ` is "MPOL" weights the
// <j0>..<j6> integrals of its magnetic species; "DIPO", "QUAD", "HXAP" carry
// the spin in one p, d or f orbital, "DISP" in an sp hybrid, "MULT" in
// multipoles up to l = 4 with Slater radial densities.  Every evaluation
// works on a `Form_Factor_Record` built once per cycle and site: the
// parameter slots (the phases already reduced modulo 360), their refinement
// numbers, the radial integers, the species coefficients and the matrix into
// the local frame.
//
// Conventions: s2 = (sin(theta)/lambda)^2 in 1/A^2; qloc is the direction of
// the scattering vector in the local frame (any length); derivative arrays
// hold 64 floats indexed by slot - 1 and may be null.  The term routines
// return form factors normalised to the spin population at q = 0; the
// dispatchers and `Magnetic_Form_Factor` multiply by `Mu_B_Length`
// (10^-12 cm per Bohr magneton).
#pragma once

#include <array>
#include <iosfwd>
#include <span>
#include <string>
#include <vector>

#include "main/model/control_model.h"

namespace Multipolar_Form_Factors {

using Run_Model::Control_File_Model;
using Run_Model::Vec3;

inline constexpr float Mu_B_Length = 0.269542f;
inline constexpr double Bohr_Radius = 0.52917725;

enum class Expansion { None, Mpol, Dipo, Quad, Hxap, Disp, Mult };
// The expansion a type word names ("OCTU" and others: None).
Expansion Expansion_Type(const std::string& typ);
bool Is_Multipolar(const std::string& typ);  // DIPO, QUAD, HXAP, DISP, MULT

// True when the processor runs the four-lane (AVX2) sums.
bool Wide_Sums_Available();

struct Form_Factor_Record {
  Expansion Type = Expansion::None;
  int Atom = 0;
  std::array<float, 64> xl{};
  std::array<int, 64> Num{};  // refinement numbers; 0 fixed
  std::array<int, 6> Radial{};
  std::array<float, 28> Species{};  // A a B b C c D of <j0>, <j2>, <j4>, <j6>
  bool Has_Species = false;
  Run_Model::RMat3 Frame{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};  // crystal Cartesian -> local
};

// The record of global atom `atom` for `pattern`; reduces the orbital phases
// modulo 360 (sign kept) in the model as well.
Form_Factor_Record Make_Record(Control_File_Model& m, int pattern, int atom);

// The magnetic species of an MPOL or multipolar atom in pattern `pattern`
// from the code its label builds ("M" and the first three characters, or
// the first two and a blank when the second is a digit): <j0>..<j6> of the
// library tables, species n + 1 when new (n is the species count, raised).
// Stored negated as the atom's magnetic species.  False when the code is
// unknown (the atom's magnetic species stays 0); `code` receives it.
bool Set_Object_Species(Control_File_Model& m, int pattern, int atom, int& n, std::ostream* listing, std::string& code);

namespace detail {
// True when an orbital of the record is hydrogen-like with a charge of zero
// or below (the integrals would all be zero); `zeff` receives that charge.
bool nonpositive_hydrogen_charge(const Form_Factor_Record& r, float& zeff);
// True when the record is an orbital whose amplitudes have a norm of 1e-5
// or less (the term is then zero with zero derivatives).
bool zero_orbital_norm(const Form_Factor_Record& r);
}  // namespace detail

// ---- Radial integrals: fl[i] = <j_2i>, dfl[i] its derivative -------------
// Normalised hydrogen-like density of n, l with charge zeff, orders
// 0, 2, .., lmax; derivative with respect to zeff.  n <= l or zeff <= 0: zeros.
void Hydrogen_Radial_Integrals(int n, int l, int lmax, float zeff, float k, float* fl, float* dfl);
// Slater density r^(2m) exp(-2 zeta r), orders 0, 2, .., lmax; derivative
// with respect to zeta.  zeta <= 0: zeros.
void Slater_Radial_Integrals(int m, int lmax, float zeta, float k, float* fl, float* dfl);
// The species' analytic <j0>, <j2>, .. (count of them, at most 4); dfl zero.
void Species_Radial_Integrals(const std::array<float, 28>& c, float s2, float* fl, float* dfl, int count);

// ---- Term routines (unscaled) --------------------------------------------
void Dipo_Form_Factor(const Form_Factor_Record& r, float s2, const Vec3& qloc, float& f_re, float& f_im, float* d_re,
                      float* d_im);
void Quad_Form_Factor(const Form_Factor_Record& r, float s2, const Vec3& qloc, float& f_re, float& f_im, float* d_re,
                      float* d_im);
void Hxap_Form_Factor(const Form_Factor_Record& r, float s2, const Vec3& qloc, float& f_re, float& f_im, float* d_re,
                      float* d_im);
void Disp_Form_Factor(const Form_Factor_Record& r, float s2, const Vec3& qloc, float& f_re, float& f_im, float* d_re,
                      float* d_im);
void Mult_Form_Factor(const Form_Factor_Record& r, float s2, const Vec3& qloc, float& f_re, float& f_im, float* d_re,
                      float* d_im);

// "MPOL": 0.269542 (c0 <j0> + c2 <j2> + c4 <j4> + c6 <j6>), weights in slots
// 19-22; derivatives of refined weights only.
void Magnetic_Form_Factor(const Form_Factor_Record& r, float s2, float& f_re, float& f_im, float* d_re, float* d_im);

// ---- The form factor as coefficients of real harmonics --------------------
// f(qloc) = sum_y (C_re[y] + i C_im[y]) Norm[y] y(qloc) at one s2, and the
// derivative with respect to slot Slot[k] the same with rows D_re[k], D_im[k]:
// built once per atom and reflection, evaluated per operator.  Unscaled (the
// term routines) or scaled by Mu_B_Length with the rows of fixed slots left
// out (the dispatchers).  Valid is false for a type without a term and for
// an orbital of zero amplitude norm (value and derivatives zero).
inline constexpr int Max_Harmonics = 28, Max_Rows = 32;
struct Harmonic_Expansion {
  bool Valid = false;
  int N = 0, N_Rows = 0;
  int L_Max = 0;
  std::array<std::array<int, 3>, Max_Harmonics> Y{};  // l, m, parity
  std::array<int, Max_Harmonics> Index{};             // l*l + l + m, m < 0 for the sine type
  std::array<double, Max_Harmonics> Norm{}, C_re{}, C_im{};
  std::array<int, Max_Rows> Slot{};
  // Rows 0 .. N_Rows - 1 only are set.
  std::array<std::array<double, Max_Harmonics>, Max_Rows> D_re, D_im;
};
Harmonic_Expansion Expand_Form_Factor(const Form_Factor_Record& r, float s2, bool derivatives, bool scaled);
// f at qloc; d_re[Slot[k] - 1], d_im[Slot[k] - 1] receive the rows (arrays
// may be null; other slots are not written).
void Evaluate_Expansion(const Harmonic_Expansion& e, const Vec3& qloc, float& f_re, float& f_im, float* d_re,
                        float* d_im);

// ---- Many scattering vectors of one record --------------------------------
// The expansion is linear in the radial integrals: f = sum W J_c(s2) y(qloc)
// over pairs of a harmonic y and a radial channel c (an order L of a radial
// class, or a multipole block), each derivative row the same, and the rows of
// the radial slots (Zeff, zeta) sum W dJ_c/dslot y.  The weights W depend on
// the record only: built once, then each (s2, qloc) costs its radial
// integrals (once per run of equal s2), its harmonics and these sums.
struct Prepared_Form_Factor {
  Form_Factor_Record Rec;
  bool Has_Term = false, Valid = false;
  int L_Max = 0, N = 0;
  std::array<int, Max_Harmonics> Index{};
  std::array<double, Max_Harmonics> Norm{};
  // Columns: J_c y or dJ_c/dslot y (dz 0, 1 the first or second radial
  // slot, -1 J itself).  Weights by output: slot (real part) or 65 + slot
  // (imaginary), slot 0 the value; output Out[k] sums weights First[k] ..
  // First[k + 1] - 1; the value's outputs are the first N_Value.
  struct Column {
    int y, c, dz;
  };
  std::vector<Column> Cols;
  std::vector<int> Col;    // column of each weight
  std::vector<double> W;   // the weights
  std::vector<int> Out, First;
  std::size_t N_Value = 0;
  // For one vector at a time: each column's offset among the radial
  // channels, and, when denser is cheaper, the weights as a full matrix
  // Dense[k * N_Dense + o] (column k, output o; N_Dense = outputs padded
  // to 8, 0 for the sparse sums alone).
  std::vector<int> Src;
  std::vector<double> Dense;
  std::size_t N_Dense = 0;
  bool Crystal_Frame = false;  // directions in crystal Cartesian axes
  // Record constants of the radial integrals: hydrogen-like orbitals (Kind 1)
  // and multipole blocks (Kind 2); Kind 0 takes them from the record each time.
  struct Radial_Constants {
    int Kind = 0, n = 0, l = 0;
    double Norm = 0.0, a = 0.0, dScale = 0.0;
    std::vector<double> A3, A2;                    // per power p of the hydrogen-like sum
    std::array<std::array<double, 3>, 6> Block{};  // z, W, (n + 3) / z; z 0 when switched off
    std::array<std::array<int, 2>, 6> Block_nl{};  // power and order of each block
    // The recurrence of the Slater-Bessel integrals of each block or order L
    // from L - 1 up: Steps pairs (2 z (p + 1), (p + L + 1)(p - L)) from
    // Step_First, Step_Count of them (-1: the block's integrals zero);
    // Fact_L = L!, Start = (2 L + 2) z.
    std::vector<double> Steps;
    std::array<int, 7> Step_First{}, Step_Count{};
    std::array<double, 7> Fact_L{}, Start{};
    // The runs four lanes wide (blocks, or the orders of a nodeless orbital;
    // lane j of group g run 4 g + j): per group z, P, Q, R (J = P I(n),
    // dJ = Q I(n) - R I(n + 1)), L!, (2 L + 2) z, L, the step count and 1
    // where n = L - 2 (I(n) 0), then per step A and B by lane; Lane_Steps[g]
    // steps, Lane_Runs[g] runs, Lane_Channel the channel of each run.
    // Unused lanes have z 1 and P, Q, R 0; runs of zero integrals L! 0.
    std::vector<double> Lanes;
    std::array<int, 2> Lane_Steps{}, Lane_First{}, Lane_Runs{}, Lane_L{};  // Lane_L: largest L
    std::array<int, 8> Lane_Channel{};
  } Radial;
  // Scaled weights by the shape of their sums, for one vector at a time
  // (Kind 0: the general sums above).  Kind 1, an orbital of one radial
  // class (real): output o < N_Out (0 the value, then slot Slot[o] + 1) is
  // sum_r J_L y_r M[r N_M + o] over rows r, the harmonics of the even orders
  // L in index order (Norm folded into M); the last lane holds the value's
  // weights again for the Zeff row (slot Radial_Slot + 1, dJ_L for J_L).
  // Kind 2, the multipole blocks: per block the value's weights Wv and the
  // coefficient rows' Wc (0 for a fixed slot) of its harmonics, Kz 1 where
  // its zeta row is kept.
  struct Single_Layout {
    int Kind = 0;
    std::size_t N_M = 0, N_Out = 0;
    std::vector<double> M;
    std::vector<int> Slot;
    int Radial_Slot = -1;
    std::array<double, 36> Wv{}, Wc{};  // blocks padded to four
    std::array<double, 6> Kz{};
  } Single;
};
// Scaled as the dispatchers (rows of fixed slots left out) or unscaled as the
// term routines.
Prepared_Form_Factor Prepare_Form_Factor(const Form_Factor_Record& r, bool scaled);
// f of the pairs (s2[i], qloc[i]); d_re, d_im (may be null) receive 64
// floats per pair, every one written (0 for slots without a row).  Equal to
// the term routines and dispatchers to rounding.
void Evaluate_Form_Factors(const Prepared_Form_Factor& p, std::span<const float> s2, std::span<const Vec3> qloc,
                           float* f_re, float* f_im, float* d_re, float* d_im);

// The scaled weights for directions in crystal Cartesian axes: the record's
// frame is folded in (y(L v) = sum R y(v) within each order l), so that all
// atoms of a reflection share the harmonics of an operator.  Crystal_Frame
// stays false (weights local) when the frame is not a rotation.
Prepared_Form_Factor Prepare_Crystal_Form_Factor(const Form_Factor_Record& r);

// The outputs of p at one s2 as coefficients of its harmonics: output
// p.Out[o] (o < N_Out; the value's first) is sum_k C[o * N + k] all[Index[k]],
// Norm folded in, all the harmonics of Real_Spherical_Harmonics_All with
// all[0] = 1/sqrt(4 pi).  N_Out is 0 for an invalid p; C is reused.
struct Form_Factor_Coefficients {
  std::size_t N_Out = 0;
  int N = 0;
  std::vector<double> C;
};
void Coefficients_At(const Prepared_Form_Factor& p, float s2, bool derivatives, Form_Factor_Coefficients& c);

// ---- Dispatchers (scaled, derivatives of fixed slots zero) ---------------
// A type without a term leaves f_re, f_im as they were and the arrays zero.
// The weights of the last record are kept (per thread) while its contents
// stay the same.
void Multipolar_Form_Factor(const Form_Factor_Record& r, float s2, const Vec3& qloc, float& f_re, float& f_im,
                            float* d_re, float* d_im);
void Multipolar_Form_Factor_Value(const Form_Factor_Record& r, float s2, const Vec3& qloc, float& f_re, float& f_im);

// Gaunt coefficient: integral over the sphere of y(l1,m1,p1) y(l2,m2,p2) y(L,M,P).
double Real_Gaunt(int l1, int m1, int p1, int l2, int m2, int p2, int L, int M, int P);

}  // namespace Multipolar_Form_Factors

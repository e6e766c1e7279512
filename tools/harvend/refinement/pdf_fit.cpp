// Least-squares fit of G(r): the refinable parameters of patterns and
// phases, the Jacobian of the calculated patterns and the cost function
// handed to the Levenberg-Marquardt driver.
#include <algorithm>
#include <cmath>
#include <ostream>

#include "lib/crystal/geometry/geometry_calc.h"
#include "lib/maths/general/math_general.h"
#include "lib/maths/math3d/math_3d.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/refinement/optimization_lsq/optimization_lsq.h"
#include "lib/refinement/refinement_codes/refinement_codes.h"
#include "tools/harvend/model/pdf_model.h"
#include "tools/harvend/refinement/pdf_fit_steps.h"

namespace Harvend {
namespace {

namespace LSQ = TELK_Optimization_LSQ;

// Relies on the atom kinds following Atom_X in the order x, y, z, Biso, occupancy, U11, U22, U33,
// U12, U13, U23. Reordering the enumerators would silently move values to other fields.
int atom_field(Fit_Kind k) { return static_cast<int>(k) - static_cast<int>(Fit_Kind::Atom_X); }

// The indices are used unchecked; both count from 0.
TELK_Atoms::Atom_Type& atom_of(PDF_Model& m, int phase, int atom) {
  return m.A[static_cast<std::size_t>(phase)].Atoms[static_cast<std::size_t>(atom)];
}

// Field e (0 x .. 4 occupancy, 5-10 U) of an atom, its value or its deviation.
float& atom_value(TELK_Atoms::Atom_Type& a, int e, bool sigma) {
  // A reference is returned, so the same function reads a field and writes it, for values as for
  // deviations.
  if (e < 3) return sigma ? a.Coord_Sigma[static_cast<std::size_t>(e)] : a.Coord[static_cast<std::size_t>(e)];
  if (e == 3) return sigma ? a.Biso_Sigma : a.Biso;
  if (e == 4) return sigma ? a.Occ_Sigma : a.Occ;
  return sigma ? a.Aniso_Sigma[static_cast<std::size_t>(e - 5)] : a.Aniso[static_cast<std::size_t>(e - 5)];
}

// The result refers into the model, and assigning to it changes the model at once. Pattern and
// phase are both looked up before the switch, so the index a kind does not use must still be
// valid; nonatomic_list sets it to 0.
float& value_of(PDF_Model& m, const Fit_Parameter& p) {
  if (Is_Atom_Kind(p.Kind)) return atom_value(atom_of(m, p.Phase, p.Atom), atom_field(p.Kind), false);
  PDF_Pattern& pat = m.Pattern[static_cast<std::size_t>(p.Pattern)];
  PDF_Phase& ph = m.Phase[static_cast<std::size_t>(p.Phase)];
  switch (p.Kind) {
    case Fit_Kind::Scale: return pat.Scalef;
    case Fit_Kind::Qdamp: return pat.Qdamp;
    case Fit_Kind::Qbroad: return pat.Qbroad;
    case Fit_Kind::Fraction: return ph.Xfract;
    case Fit_Kind::Delta1: return ph.Delta1;
    case Fit_Kind::Delta2: return ph.Delta2;
    case Fit_Kind::Size: return ph.Size;
    case Fit_Kind::Sharpf: return ph.Sharpf;
    case Fit_Kind::Cell_A: case Fit_Kind::Cell_B: case Fit_Kind::Cell_C:
      // Cell parameters live in the cell as read, not in the super-cell. After a change
      // Cell_Constraints_By_System has to run to carry it over to m.Cell.
      return m.Cell_Read[static_cast<std::size_t>(p.Phase)].Cell_Len[static_cast<std::size_t>(static_cast<int>(p.Kind) - static_cast<int>(Fit_Kind::Cell_A))];
    case Fit_Kind::Alpha: case Fit_Kind::Beta: case Fit_Kind::Gamma:
      return m.Cell_Read[static_cast<std::size_t>(p.Phase)].Cell_Ang[static_cast<std::size_t>(static_cast<int>(p.Kind) - static_cast<int>(Fit_Kind::Alpha))];
    default: break;
  }
  return pat.Scalef;
}

float& std_of(PDF_Model& m, const Fit_Parameter& p) {
  if (Is_Atom_Kind(p.Kind)) return atom_value(atom_of(m, p.Phase, p.Atom), atom_field(p.Kind), true);
  PDF_Pattern& pat = m.Pattern[static_cast<std::size_t>(p.Pattern)];
  PDF_Phase& ph = m.Phase[static_cast<std::size_t>(p.Phase)];
  switch (p.Kind) {
    case Fit_Kind::Scale: return pat.Scalef_Std;
    case Fit_Kind::Qdamp: return pat.Qdamp_Std;
    case Fit_Kind::Qbroad: return pat.Qbroad_Std;
    case Fit_Kind::Fraction: return ph.Xfract_Std;
    case Fit_Kind::Delta1: return ph.Delta1_Std;
    case Fit_Kind::Delta2: return ph.Delta2_Std;
    case Fit_Kind::Size: return ph.Size_Std;
    case Fit_Kind::Sharpf: return ph.Sharpf_Std;
    default: break;
  }
  // What is left are the six cell kinds in order: Beta is c = 4 and so the second angle sigma.
  const int c = static_cast<int>(p.Kind) - static_cast<int>(Fit_Kind::Cell_A);
  Cell_Type& cell = m.Cell_Read[static_cast<std::size_t>(p.Phase)];
  return c < 3 ? cell.Len_Sigma[static_cast<std::size_t>(c)] : cell.Ang_Sigma[static_cast<std::size_t>(c - 3)];
}

// An active pattern has its flag set and at least one point. The observation count, the residuals
// and the Jacobian use this same test, which keeps their rows in step.
bool active(const PDF_Model& m, int k) {
  return m.Patt_Active[static_cast<std::size_t>(k)] && m.Pattern[static_cast<std::size_t>(k)].Npts > 0;
}

// Gcalc of pattern k as the sum of its phases; per phase when asked.
void pattern_gr(PDF_Model& m, int k, std::vector<std::vector<float>>* phases) {
  PDF_Pattern& p = m.Pattern[static_cast<std::size_t>(k)];
  // Build_Pairs_PDF leaves the G of one phase in p.Gcalc, so the sum is kept apart and stored only
  // after the last phase. N_Gauss is gathered in the same way.
  std::vector<float> total(static_cast<std::size_t>(p.Npts), 0.0f);
  if (phases) phases->assign(static_cast<std::size_t>(m.N_Phases), {});
  long long gaussians = 0;
  for (int f = 0; f < m.N_Phases; ++f) {
    Build_Pairs_PDF(m, k, f, p, nullptr);
    gaussians += m.N_Gauss;
    for (std::size_t i = 0; i < total.size(); ++i) total[i] += p.Gcalc[i];
    if (phases) (*phases)[static_cast<std::size_t>(f)] = p.Gcalc;
  }
  p.Gcalc = total;
  m.N_Gauss = gaussians;
}

// Depends on the six cell kinds being consecutive, from Cell_A to Gamma.
bool is_cell(Fit_Kind k) {
  return static_cast<int>(k) >= static_cast<int>(Fit_Kind::Cell_A) && static_cast<int>(k) <= static_cast<int>(Fit_Kind::Gamma);
}

// Tied fields follow the refined atom values; isotropic atoms keep U from
// Biso; the super-cells of the phases with atom parameters are built again.
void sync_atoms(PDF_Model& m, const std::vector<Fit_Parameter>& params) {
  std::vector<bool> touched(static_cast<std::size_t>(m.N_Phases), false);
  auto follow = [&](int f, int a, int e) {
    touched[static_cast<std::size_t>(f)] = true;
    auto& at = atom_of(m, f, a);
    // The conversion goes through the betas and uses the cell, so the cell constraints have to be
    // applied before sync_atoms, as Calculate_Gr does.
    if (e == 3 && at.Therm_Type == "isotr") {
      const Cell_Type& cell = m.Cell_Read[static_cast<std::size_t>(f)];
      at.Aniso = TELK_Crystal_Metrics::Convert_Betas_U(TELK_Crystal_Metrics::Get_Betas_from_Biso(at.Biso, cell), cell);
    }
  };
  for (const auto& q : params) {
    if (!Is_Atom_Kind(q.Kind)) continue;
    const float v = value_of(m, q);
    follow(q.Phase, q.Atom, atom_field(q.Kind));
    for (const auto& t : q.Ties) {
      // A tied field moves by Ratio times the change of its leader since the start: with Base
      // 0.25, Ratio -1 and a leader going from 0.10 to 0.12 it becomes 0.23. Working from the two
      // bases keeps errors from building up over many trials.
      atom_value(atom_of(m, t.Phase, t.Atom), atom_field(t.Kind), false) = t.Base + t.Ratio * (v - q.Base);
      follow(t.Phase, t.Atom, atom_field(t.Kind));
    }
  }
  // Building the super-cell list is left out for phases without atom parameters, whose atoms have
  // not moved.
  for (int f = 0; f < m.N_Phases; ++f)
    if (touched[static_cast<std::size_t>(f)]) Build_Sup_Atom_List(m, f);
}

// Restraint values, and with rows per restraint the derivatives by each
// parameter (central differences: the restraints are cheap).
std::vector<float> restraint_values(PDF_Model& m) {
  // The values come out phase by phase in list order, the order in which Gr_Fit gathers its
  // restraints, so row i means the same restraint in both.
  Calculate_Restraints(m);
  std::vector<float> v;
  for (const auto& list : m.Restraints)
    for (const auto& x : list) v.push_back(x.Calculated);
  return v;
}

void restraint_jacobian(PDF_Model& m, const std::vector<Fit_Parameter>& params, std::vector<std::vector<float>>& rows) {
  const std::size_t nr = restraint_values(m).size();
  rows.assign(nr, std::vector<float>(params.size(), 0.0f));
  // Makes the model consistent after a trial value: a cell parameter drags along the lengths and
  // angles its crystal system ties to it, and an atom parameter its tied fields. Without it the
  // differences would miss the dependent part.
  auto settle = [&](const Fit_Parameter& q) {
    if (is_cell(q.Kind)) Cell_Constraints_By_System(m, q.Phase);
    const float v = value_of(m, q);
    for (const auto& t : q.Ties) atom_value(atom_of(m, t.Phase, t.Atom), atom_field(t.Kind), false) = t.Base + t.Ratio * (v - q.Base);
  };
  for (std::size_t j = 0; j < params.size(); ++j) {
    const Fit_Parameter& q = params[j];
    // Scale, damping, fraction and the like do not move atoms or cell, so their entries stay at
    // the zero set above.
    if (!is_cell(q.Kind) && !Is_Atom_Kind(q.Kind)) continue;
    float& v = value_of(m, q);
    const float v0 = v;
    // The step is a thousandth of the value but at least 0.0001: a length of 5.4 moves by 0.0054,
    // and a coordinate of 0 by 0.0001.
    const float h = std::max(1.0e-3f * std::fabs(v0), 1.0e-4f);
    v = v0 + h;
    settle(q);
    const auto plus = restraint_values(m);
    v = v0 - h;
    settle(q);
    const auto minus = restraint_values(m);
    v = v0;
    // The start value alone is not enough: the tied fields still stand at the minus trial until
    // settle has run once more.
    settle(q);
    for (std::size_t i = 0; i < nr; ++i) rows[i][j] = (plus[i] - minus[i]) / (2.0f * h);
  }
  // The last trials left their values in Calculated, so the restraints are computed again for the
  // restored model.
  Calculate_Restraints(m);
}

// Free: a non-zero code not held by an earlier entry of the same family.
std::vector<bool> free_flags(const std::vector<int>& codes) {
  // Codes 3, 0, 3, 5 give T, F, F, T: the second 3 follows the first, and 0 is not refined.
  std::vector<bool> f(codes.size(), false);
  for (std::size_t k = 0; k < codes.size(); ++k)
    f[k] = codes[k] != 0 && std::find(codes.begin(), codes.begin() + static_cast<std::ptrdiff_t>(k), codes[k]) == codes.begin() + static_cast<std::ptrdiff_t>(k);
  return f;
}

// Pads to width w with the letter last; w has to be at least 1.
std::string flag(bool b, int w) { return std::string(static_cast<std::size_t>(w - 1), ' ') + (b ? "T" : "F"); }

void write_parameter_list(std::ostream& o, const PDF_Model& m, const TELK_Refinement_Codes::NonAtomic_Parameter_List_Type& list,
                          const std::vector<Atom_List_Type>& atoms) {
  using fortran_io::write_F;
  using fortran_io::write_I;
  const std::string rule = " " + std::string(71, '-');
  o << "\n" << rule << "\n LIST OF ALL PARAMETERS OF THE MODEL TOGETHER WITH CODES AND FREE STATUS\n" << rule << "\n\n"
    << "    N   Parameter Name          Value      L-code Multiplier   Free\n";
  std::vector<int> codes;
  for (const auto& p : list.Par) codes.push_back(p.Code);
  const auto na_free = free_flags(codes);
  for (std::size_t k = 0; k < list.Par.size(); ++k) {
    const auto& p = list.Par[k];
    o << write_I(static_cast<int>(k) + 1, 5) << "   " << text::fit(p.Name, 20) << fortran_io::write_G(p.Value, 14, 5)
      << write_I(p.Code, 5) << write_F(p.Multiplier, 10, 4) << flag(na_free[k], 7) << '\n';
  }
  static const char* const modes[3] = {"Restr_Dist", "Intra_Dist", "All_Dist"};
  for (std::size_t f = 0; f < atoms.size(); ++f) {
    // The sharpening arrays count phases from 1, while the atom lists count from 0.
    const int mode = m.Sharp_Mode[f + 1];
    o << "\n => Model and type of Sharpening: " << text::rtrim(m.Sharp_Model[f + 1]) << "  "
      << (mode >= 1 && mode <= 3 ? modes[mode - 1] : "None") << "\n\n";
  }
  for (std::size_t f = 0; f < atoms.size(); ++f) {
    const auto& A = atoms[f].Atoms;
    const std::size_t n = static_cast<std::size_t>(std::max(0, atoms[f].Natoms));
    // Families: occupancies, Biso, coordinates, U values, each in atom order.
    std::vector<int> occ, biso, xyz, u;
    // The flags are read back below as 3 * i + c and 6 * i + c, so each atom has to push exactly
    // three coordinate codes and six U codes, in atom order.
    for (std::size_t i = 0; i < n; ++i) {
      occ.push_back(A[i].Occ_Code);
      biso.push_back(A[i].Biso_Code);
      for (int c : A[i].Coord_Code) xyz.push_back(c);
      for (int c : A[i].Aniso_Code) u.push_back(c);
    }
    const auto fo = free_flags(occ), fb = free_flags(biso), fx = free_flags(xyz), fu = free_flags(u);
    o << "\n => PHASE #" << write_I(static_cast<int>(f) + 1, 3, 3) << "  " << text::rtrim(m.Phase[f].Title) << "\n\n"
      << "       Label        ScattFact          X           Y           Z         Biso         Occ         U(11)       U(22)"
         "       U(33)       U(12)       U(13)       U(23)\n";
    for (std::size_t i = 0; i < n; ++i) {
      const auto& a = A[i];
      o << write_I(static_cast<int>(i) + 1, 5) << text::fit(a.Label, 20) << "  " << text::fit(a.Sfac_Symbol, 4);
      for (float v : a.Coord) o << write_F(v, 12, 6);
      o << write_F(a.Biso, 12, 6) << write_F(a.Occ, 12, 5);
      for (float v : a.Aniso) o << write_F(v, 12, 5);
      o << '\n' << std::string(30, ' ');
      for (int c : a.Coord_Code) o << write_I(c, 12);
      o << write_I(a.Biso_Code, 12) << write_I(a.Occ_Code, 12);
      for (int c : a.Aniso_Code) o << write_I(c, 12);
      o << '\n' << std::string(30, ' ');
      for (std::size_t c = 0; c < 3; ++c) o << flag(fx[3 * i + c], 12);
      o << flag(fb[i], 12) << flag(fo[i], 12);
      for (std::size_t c = 0; c < 6; ++c) o << flag(fu[6 * i + c], 12);
      o << '\n';
    }
  }
}

}  // namespace

// Holds as long as the atom kinds stand at the end of the enumeration, starting with Atom_X.
bool Is_Atom_Kind(Fit_Kind k) { return static_cast<int>(k) >= static_cast<int>(Fit_Kind::Atom_X); }

float& Fit_Value(PDF_Model& m, const Fit_Parameter& p) { return value_of(m, p); }
float& Fit_Std(PDF_Model& m, const Fit_Parameter& p) { return std_of(m, p); }

// Works on the cell as read: imposes the relations of the crystal system, refreshes the derived
// cell data and the number density, then scales the result up to the super-cell. It has to follow
// any change of a cell parameter.
void Cell_Constraints_By_System(PDF_Model& m, int phase) {
  const std::size_t f = static_cast<std::size_t>(phase);
  Cell_Type& c0 = m.Cell_Read[f];
  PDF_Phase& ph = m.Phase[f];
  auto& L = c0.Cell_Len;
  auto& A = c0.Cell_Ang;
  const std::string sys = text::upper(text::strip(m.SpG[f].Crystal_Sys));
  // A trigonal cell is taken as rhombohedral when gamma is more than 0.01 off 120 degrees. Its
  // three lengths and three angles are then equal and follow a and alpha; with gamma at 120 it is
  // handled like a hexagonal one.
  const bool rhombohedral_axes = sys.rfind("TRIG", 0) == 0 && std::fabs(A[2] - 120.0f) > 0.01f;
  if (sys.rfind("CUB", 0) == 0 || rhombohedral_axes) {
    // The first length leads and overwrites the others, so a refined b or c would be lost here;
    // codes shared within a system move through their first entry.
    L[1] = L[2] = L[0];
    if (sys.rfind("CUB", 0) == 0) A = {90.0f, 90.0f, 90.0f};
    else A[1] = A[2] = A[0];
  } else if (sys.rfind("TETR", 0) == 0) {
    L[1] = L[0];
    A = {90.0f, 90.0f, 90.0f};
  } else if (sys.rfind("TRIG", 0) == 0 || sys.rfind("HEX", 0) == 0) {
    L[1] = L[0];
    A = {90.0f, 90.0f, 120.0f};
  } else if (sys.rfind("ORTH", 0) == 0) {
    A = {90.0f, 90.0f, 90.0f};
  } else if (sys.rfind("MONO", 0) == 0) {
    // The unique axis from the table setting: b, else c, else a.
    const std::string& choice = m.SpG[f].Setting_Choice;
    // Letters are tried in this order, so a setting that contains a b is taken as unique axis b.
    // With none of the three letters no angle is fixed, and a system not named in these branches
    // keeps its cell as it is.
    if (choice.find('b') != std::string::npos) A[0] = A[2] = 90.0f;
    else if (choice.find('c') != std::string::npos) A[0] = A[1] = 90.0f;
    else if (choice.find('a') != std::string::npos) A[1] = A[2] = 90.0f;
  }
  // Atoms in the cell are kept: the number density follows the volume.
  const float atoms = ph.Num_Dens * c0.Cell_Vol;
  const auto ls = c0.Len_Sigma, as = c0.Ang_Sigma;
  // L and A refer into c0, the object the call fills, so copies are passed instead; the sigmas are
  // copied for the same reason.
  const auto len = L, ang = A;
  TELK_Crystal_Metrics::Set_Crystal_Cell(len, ang, c0, std::nullopt, ls, as);
  if (ph.Dns < 0.0f && c0.Cell_Vol > 0.0f) ph.Num_Dens = atoms / c0.Cell_Vol;
  // The super-cell has the same angles and lengths multiplied by the number of cells along each
  // axis.
  TELK_Crystal_Metrics::Set_Crystal_Cell({L[0] * static_cast<float>(ph.Supcel[0]), L[1] * static_cast<float>(ph.Supcel[1]),
                                          L[2] * static_cast<float>(ph.Supcel[2])},
                                         A, m.Cell[f]);
  // Comes last, because the tables are made from the super-cell that was just set.
  Set_Cell_Angle_Tables(m, phase);
}

// Fills the cosines and sines that Calculate_Gr_Deriv reads. A negative phase means all phases;
// otherwise one row is renewed if the tables already have the right size.
void Set_Cell_Angle_Tables(PDF_Model& m, int phase) {
  const std::size_t n = std::min(static_cast<std::size_t>(std::max(0, m.N_Phases)), m.Cell.size());
  // A table of another size is made again whole.
  const bool all = phase < 0 || m.Cos_Angles.size() != n || m.Sin_Angles.size() != n;
  m.Cos_Angles.resize(n);
  m.Sin_Angles.resize(n);
  for (std::size_t f = 0; f < n; ++f) {
    if (!all && f != static_cast<std::size_t>(phase)) continue;
    for (std::size_t k = 0; k < 3; ++k) {
      m.Cos_Angles[f][k] = TELK_Math_General::Cosd_sp(m.Cell[f].Cell_Ang[k]);
      m.Sin_Angles[f][k] = TELK_Math_General::Sind_sp(m.Cell[f].Cell_Ang[k]);
    }
  }
}

// The number at the end is two digits and counts from 1: the y of atom O1 in the first phase is
// Y_O1_01, and the fraction of the second phase xfract_02. An atom without a label is named by its
// number in the list.
std::string Fit_Parameter_Name(const Fit_Parameter& p) {
  if (Is_Atom_Kind(p.Kind)) {
    static const char* const atom_stems[11] = {"X_", "Y_", "Z_", "B_", "Occ_", "U11_", "U22_", "U33_", "U12_", "U13_", "U23_"};
    const std::string atom = p.Label.empty() ? std::to_string(p.Atom + 1) : p.Label;
    return atom_stems[atom_field(p.Kind)] + atom + "_" + fortran_io::write_I(p.Phase + 1, 2, 2);
  }
  const std::string np = fortran_io::write_I(p.Pattern + 1, 2, 2);
  const std::string nf = fortran_io::write_I(p.Phase + 1, 2, 2);
  switch (p.Kind) {
    case Fit_Kind::Scale: return "Scalef_" + np;
    case Fit_Kind::Qdamp: return "Qdamp_" + np;
    case Fit_Kind::Qbroad: return "Qbroad_" + np;
    case Fit_Kind::Fraction: return "xfract_" + nf;
    case Fit_Kind::Delta1: return "delta1_" + nf;
    case Fit_Kind::Delta2: return "delta2_" + nf;
    case Fit_Kind::Cell_A: return "Cell-a_" + nf;
    case Fit_Kind::Cell_B: return "Cell-b_" + nf;
    case Fit_Kind::Cell_C: return "Cell-c_" + nf;
    case Fit_Kind::Alpha: return "Cell-alpha_" + nf;
    case Fit_Kind::Beta: return "Cell-beta_" + nf;
    case Fit_Kind::Gamma: return "Cell-gamma_" + nf;
    case Fit_Kind::Size: return "Size_" + nf;
    case Fit_Kind::Sharpf: return "Sharpf_" + nf;
    default: break;
  }
  return {};
}

void Angle_At_Vertex(const std::array<float, 3>& p1, const std::array<float, 3>& p0, const std::array<float, 3>& p2,
                     const std::array<std::array<float, 3>, 3>& G, float& angle) {
  using Vec3 = std::array<float, 3>;
  const Vec3 u{p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]}, v{p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
  // The product goes through the metric G, so the points can stay in fractional coordinates.
  auto dot = [&](const Vec3& a, const Vec3& b) {
    float s = 0.0f;
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) s += a[i] * G[i][j] * b[j];
    return s;
  };
  // Rounding can make a squared length slightly negative, so it is clamped before the root. If
  // either arm is shorter than 0.00001 there is no direction to measure, and the angle is set to
  // 0.
  const float lu = std::sqrt(std::max(0.0f, dot(u, u))), lv = std::sqrt(std::max(0.0f, dot(v, v)));
  angle = lu >= 1.0e-5f && lv >= 1.0e-5f ? TELK_Math_General::Acosd_sp(dot(u, v) / (lu * lv)) : 0.0f;
}

void Torsion_Restraints_Cost(const Cell_Type& cell, const TELK_Atoms::Atom_List_Type& A,
                             const TELK_Crystallographic_Symmetry::Space_Group_Type& spg, float& cost) {
  namespace RC = TELK_Refinement_Codes;
  namespace CS = TELK_Crystallographic_Symmetry;
  using Vec3 = std::array<float, 3>;
  cost = 0.0f;
  const int nops = static_cast<int>(spg.SymOp.size());
  // A blank code leaves the atom where it is, and an operator number outside the group falls back
  // to the first operator with the translation kept. Read_Pdf_Restraints treats the same case as
  // an error.
  auto position = [&](int atom, const std::string& code) {
    const Vec3 x = A.Atoms[static_cast<std::size_t>(atom - 1)].Coord;
    if (text::len_trim(code) == 0 || nops < 1) return x;
    int n = 1;
    Vec3 t{};
    CS::Read_SymTrans_Code(text::fit(code, 8), n, t);
    if (n < 1 || n > nops) n = 1;
    Vec3 y = CS::ApplySO(spg.SymOp[static_cast<std::size_t>(n - 1)], x);
    for (std::size_t i = 0; i < 3; ++i) y[i] += t[i];
    return y;
  };
  for (int k = 0; k < RC::Torsion_Restraint_Count && k < static_cast<int>(RC::Torsion_Restraints.size()); ++k) {
    auto& r = RC::Torsion_Restraints[static_cast<std::size_t>(k)];
    bool inside = true;
    // Restraint atoms count from 1. A restraint that points outside the list is passed over: it
    // adds no cost and keeps its previous Calculated.
    for (int a : r.Atoms) inside = inside && a >= 1 && a <= A.Natoms;
    if (!inside) continue;
    std::array<Vec3, 4> p{};
    p[0] = A.Atoms[static_cast<std::size_t>(r.Atoms[0] - 1)].Coord;
    // The first atom has no symmetry code, so the three codes belong to atoms two to four, hence i
    // - 1.
    for (std::size_t i = 1; i < 4; ++i) p[i] = position(r.Atoms[i], r.Sym_Codes[i - 1]);
    for (auto& q : p) q = TELK_Math_3D::mat_vec(cell.Cr_Orth_cel, q);
    r.Calculated = TELK_Geometry_Calc::Dihedral_Angle(p[0], p[1], p[2], p[3]);
    const float d = r.Target - r.Calculated;
    // A zero sigma leaves the restraint out of the cost, though its angle is still stored. A
    // deviation of 10 with sigma 5 adds 100 / 25 = 4.
    if (r.Sigma != 0.0f) cost += d * d / (r.Sigma * r.Sigma);
  }
}

void Intra_Molecular_Distances(const PDF_Model& m, int phase, std::vector<float>& distances, int& n_pairs,
                               std::vector<std::string>& first, std::vector<std::string>& second,
                               std::size_t label_length) {
  distances.clear();
  first.clear();
  second.clear();
  const TELK_Atoms::Atom_List_Type& A = m.A[static_cast<std::size_t>(phase)];
  const Cell_Type& cell = m.Cell[static_cast<std::size_t>(phase)];
  const int n = A.Natoms;
  // Each pair is listed once: 4 atoms give 6 pairs, in the order 1-2, 1-3, 1-4, 2-3 and so on.
  // Distances and both label lists are pushed together and share one index; fewer than two atoms
  // leave them empty.
  n_pairs = n * (n - 1) / 2;
  if (n_pairs <= 0) return;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      const auto& a = A.Atoms[static_cast<std::size_t>(i)];
      const auto& b = A.Atoms[static_cast<std::size_t>(j)];
      distances.push_back(TELK_Geometry_Calc::Cell_Distance(a.Coord, b.Coord, cell));
      first.push_back(text::fit(a.Label, label_length));
      second.push_back(text::fit(b.Label, label_length));
    }
}

// The last fraction is not free but what the others leave: 0.5 and 0.3 give 0.2, and a single
// phase gets 1. It must run whenever another fraction has changed.
void Set_Last_Phase_Fraction(PDF_Model& m) {
  if (m.N_Phases < 1) return;
  float rest = 1.0f;
  for (int f = 0; f + 1 < m.N_Phases; ++f) rest -= m.Phase[static_cast<std::size_t>(f)].Xfract;
  m.Phase[static_cast<std::size_t>(m.N_Phases - 1)].Xfract = rest;
}

void Calculate_Gr(PDF_Model& m, const std::vector<Fit_Parameter>& params, std::vector<std::vector<float>>* jac) {
  const std::size_t n = params.size();
  // The cells come first, because sync_atoms converts Biso to U with the cell and rebuilds the
  // super-cell lists.
  for (const auto& q : params)
    if (is_cell(q.Kind)) Cell_Constraints_By_System(m, q.Phase);
  sync_atoms(m, params);
  // N_Gauss counts the Gaussians of the whole pass.
  long long gaussians = 0;
  if (!jac) {
    for (int k = 0; k < m.N_Patt; ++k)
      if (active(m, k)) {
        pattern_gr(m, k, nullptr);
        gaussians += m.N_Gauss;
      }
    m.N_Gauss = gaussians;
    return;
  }
  // One pass per pattern and phase gives G(r) and every column.
  jac->assign(n, {});
  std::vector<std::vector<float>> cols;
  for (int k = 0; k < m.N_Patt; ++k) {
    if (!active(m, k)) continue;
    PDF_Pattern& p = m.Pattern[static_cast<std::size_t>(k)];
    const std::size_t np = static_cast<std::size_t>(p.Npts);
    std::vector<float> total(np, 0.0f);
    // These columns cover one pattern and gather its phases; they are appended to jac only when
    // the pattern is complete.
    std::vector<std::vector<float>> col(n, std::vector<float>(np, 0.0f));
    std::vector<float> last;  // the last phase's G(r) at a fraction of 1
    for (int f = 0; f < m.N_Phases; ++f) {
      // Leaves the phase's G in p.Gcalc and its derivative columns in cols. Only the call for the
      // last phase also asks for the G that the fraction columns need.
      Build_Pairs_PDF(m, k, f, p, nullptr, &params, &cols, f + 1 == m.N_Phases ? &last : nullptr);
      gaussians += m.N_Gauss;
      for (std::size_t i = 0; i < np; ++i) total[i] += p.Gcalc[i];
      for (std::size_t j = 0; j < n; ++j)
        for (std::size_t i = 0; i < np; ++i) col[j][i] += cols[j][i];
    }
    // The last phase takes the rest of the fractions: a fraction moves its
    // phase against the last one, and the last phase's own has no column.
    for (std::size_t j = 0; j < n; ++j) {
      if (params[j].Kind != Fit_Kind::Fraction) continue;
      if (params[j].Phase + 1 >= m.N_Phases) {
        std::fill(col[j].begin(), col[j].end(), 0.0f);
      } else {
        for (std::size_t i = 0; i < np && i < last.size(); ++i) col[j][i] -= last[i];
      }
    }
    p.Gcalc = total;
    // Each column of jac is one run over the points of the active patterns: with 100 and 80 points
    // it has 180 entries, and the second pattern starts at 100. Gr_Fit::residuals walks the same
    // order with a single row counter.
    for (std::size_t j = 0; j < n; ++j) (*jac)[j].insert((*jac)[j].end(), col[j].begin(), col[j].end());
  }
  m.N_Gauss = gaussians;
}

bool Read_Pdf_Restraints(PDF_Model& m, std::string& error) {
  namespace RC = TELK_Refinement_Codes;
  namespace CS = TELK_Crystallographic_Symmetry;
  // Empties the lists of an earlier reading. Phases without a restraint file keep an empty list,
  // so the index of a list is the phase number from 0.
  m.Restraints.assign(static_cast<std::size_t>(m.N_Phases), {});
  for (int f = 0; f < m.N_Phases; ++f) {
    const std::size_t e = static_cast<std::size_t>(f) + 1;
    if (!m.Restr_Given[e]) continue;
    const Line_List_Type& lines = m.Restr_Lines[e];
    // Reading codes can write into the atom list, so it works on a copy and the model's atoms keep
    // their own codes.
    Atom_List_Type atoms = m.A[static_cast<std::size_t>(f)];
    const std::string where = "phase " + std::to_string(f + 1) + ", restraint file " + m.Restr_File[e] + ": ";
    RC::Allocate_Restraint_Arrays(lines);
    RC::Read_Refinement_Codes_File(lines, 1, static_cast<int>(lines.line.size()), atoms, &m.SpG[static_cast<std::size_t>(f)]);
    if (RC::Err_RefCodes) {
      error = where + text::rtrim(RC::Err_RefCodes_Mess);
      return false;
    }
    const int nops = static_cast<int>(m.SpG[static_cast<std::size_t>(f)].SymOp.size());
    // Turns a symmetry code into operator and translation number k of the restraint. A blank code
    // is operator 1 without a shift, and a number outside the group ends the reading, because
    // Calculate_Restraints indexes the operators without a check.
    auto image = [&](const std::string& code, PDF_Restraint& x, int k) {
      x.Op[static_cast<std::size_t>(k)] = 1;
      x.Tr[static_cast<std::size_t>(k)] = {};
      if (text::len_trim(code) == 0) return true;
      int n = 1;
      std::array<float, 3> t{};
      CS::Read_SymTrans_Code(text::fit(code, 8), n, t);
      if (n < 1 || n > nops) {
        error = where + "the symmetry code " + text::rtrim(code) + " names no operator of the group";
        return false;
      }
      x.Op[static_cast<std::size_t>(k)] = n;
      x.Tr[static_cast<std::size_t>(k)] = t;
      return true;
    };
    auto& list = m.Restraints[static_cast<std::size_t>(f)];
    if (!m.No_Rest_Dist[e])
      for (int i = 0; i < RC::Distance_Restraint_Count; ++i) {
        const auto& d = RC::Distance_Restraints[static_cast<std::size_t>(i)];
        PDF_Restraint x;
        x.N_Atoms = 2;
        // The file counts atoms from 1 and the model from 0. The third slot is not read for a
        // distance, which N_Atoms = 2 marks.
        x.Atoms = {d.Atoms[0] - 1, d.Atoms[1] - 1, 0};
        x.Target = d.Target;
        x.Sigma = d.Sigma;
        if (!image(d.Sym_Codes[0], x, 0)) return false;
        list.push_back(x);
      }
    if (!m.No_Rest_Angl[e])
      for (int i = 0; i < RC::Angle_Restraint_Count; ++i) {
        const auto& a = RC::Angle_Restraints[static_cast<std::size_t>(i)];
        PDF_Restraint x;
        x.N_Atoms = 3;
        x.Atoms = {a.Atoms[0] - 1, a.Atoms[1] - 1, a.Atoms[2] - 1};
        x.Target = a.Target;
        x.Sigma = a.Sigma;
        // The codes belong to the second and third atom; the first is used as it stands.
        if (!image(a.Sym_Codes[0], x, 0) || !image(a.Sym_Codes[1], x, 1)) return false;
        list.push_back(x);
      }
    for (const auto& x : list) {
      // Only the first N_Atoms slots are checked, so the filler of a distance does not count.
      for (int k = 0; k < x.N_Atoms; ++k)
        if (x.Atoms[static_cast<std::size_t>(k)] < 0 || x.Atoms[static_cast<std::size_t>(k)] >= atoms.Natoms) {
          error = where + "a restraint names an atom that is not in the phase";
          return false;
        }
      // The fit divides by sigma in its residuals and its Jacobian. Written as a negated
      // comparison, the test also rejects a value that is not a number.
      if (!(x.Sigma > 0.0f)) {
        error = where + "a restraint has a zero sigma";
        return false;
      }
    }
  }
  return true;
}

// Writes the present distance or angle into each restraint and changes nothing else. Atom and
// operator indices are taken as valid, which Read_Pdf_Restraints has made sure of.
void Calculate_Restraints(PDF_Model& m) {
  for (std::size_t f = 0; f < m.Restraints.size() && f < static_cast<std::size_t>(m.N_Phases); ++f) {
    // Distances are measured in the cell as read, to which the atoms' fractional coordinates
    // belong, not in the super-cell.
    const Cell_Type& cell = m.Cell_Read[f];
    const Space_Group_Type& spg = m.SpG[f];
    const auto& at = m.A[f].Atoms;
    // Cartesian position of atom a by operator op (1-based) and translation t.
    auto cart = [&](int a, int op, const std::array<float, 3>& t) {
      const auto& so = spg.SymOp[static_cast<std::size_t>(op - 1)];
      const auto& x = at[static_cast<std::size_t>(a)].Coord;
      std::array<double, 3> y{}, c{};
      for (std::size_t i = 0; i < 3; ++i) {
        // The operator's own translation and the one from the symmetry code are added after the
        // rotation, and only then does the cell matrix turn the sum into lengths.
        y[i] = static_cast<double>(so.Tr[i]) + t[i];
        for (std::size_t j = 0; j < 3; ++j) y[i] += static_cast<double>(so.Rot[i][j]) * x[j];
      }
      for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j) c[i] += static_cast<double>(cell.Cr_Orth_cel[i][j]) * y[j];
      return c;
    };
    for (auto& x : m.Restraints[f]) {
      const auto p1 = cart(x.Atoms[0], 1, {});
      if (x.N_Atoms == 2) {
        const auto p2 = cart(x.Atoms[1], x.Op[0], x.Tr[0]);
        double d2 = 0.0;
        for (std::size_t i = 0; i < 3; ++i) d2 += (p2[i] - p1[i]) * (p2[i] - p1[i]);
        x.Calculated = static_cast<float>(std::sqrt(d2));
        continue;
      }
      // Angle at the second atom; the second and third carry the two codes.
      const auto v = cart(x.Atoms[1], x.Op[0], x.Tr[0]);
      const auto p3 = cart(x.Atoms[2], x.Op[1], x.Tr[1]);
      double uv = 0.0, uu = 0.0, vv = 0.0;
      for (std::size_t i = 0; i < 3; ++i) {
        const double u1 = p1[i] - v[i], u3 = p3[i] - v[i];
        uv += u1 * u3;
        uu += u1 * u1;
        vv += u3 * u3;
      }
      // Rounding can push the cosine just past 1, where acos has no value, so it is clamped. An
      // arm of zero length gives a cosine of 1 and so an angle of 0.
      const double c = uu > 0.0 && vv > 0.0 ? std::clamp(uv / std::sqrt(uu * vv), -1.0, 1.0) : 1.0;
      x.Calculated = static_cast<float>(std::acos(c) * 57.29577951308232);
    }
  }
}

bool Read_Fit_Conditions(const Line_List_Type& lines, Fit_Conditions& c, std::string& error) {
  // Starts from the defaults, so a keyword that does not appear keeps its default and nothing is
  // carried over from an earlier reading.
  c = Fit_Conditions{};
  const int n = static_cast<int>(lines.line.size());
  auto lower = [](std::string t) {
    t = t.substr(0, 132);
    for (auto& ch : t) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return t;
  };
  for (int i = 0; i < n; ++i) {
    if (text::ltrim(lower(lines.line[static_cast<std::size_t>(i)])).rfind("lsq_conditions", 0) != 0) continue;
    // At most six lines after the heading are searched, or fewer when one begins with end. The
    // outer loop goes on afterwards, so a later block overrides the values of an earlier one.
    for (int k = i + 1; k < n && k <= i + 6; ++k) {
      const std::string t = lower(lines.line[static_cast<std::size_t>(k)]);
      if (t.rfind("end", 0) == 0) break;
      static const char* const keys[5] = {"boxp", "corrmax", "maxfun", "maxcyc", "tol"};
      // The keywords are tried in array order and the first one found ends the search, so a line
      // sets one condition only.
      for (int w = 0; w < 5; ++w) {
        const auto at = t.find(keys[w]);
        if (at == std::string::npos) continue;
        float v[1]{};
        const auto res = fortran_io::read_list_reals(t.substr(at + std::string(keys[w]).size()), std::span<float>(v, 1));
        // A keyword without a readable number after it is an error, not a default. The message
        // counts lines from 1 and quotes the line as written.
        if (res.count < 1 || res.status > 0) {
          error = "line " + std::to_string(k + 1) + ": no number after " + keys[w] + ": '" + text::rtrim(lines.line[static_cast<std::size_t>(k)]) + "'";
          return false;
        }
        if (w == 0) {
          c.Boxp = v[0];
          // The box is on for a percentage strictly between 0 and 300: 10 switches it on, while 0
          // or 300 is stored but switches it off.
          c.Box = v[0] > 0.0f && v[0] < 300.0f;
        } else if (w == 1) {
          c.Corrmax = static_cast<int>(v[0]);
        } else if (w <= 3) {
          // Both maxfun and maxcyc end here, so when a block has both, the later line decides.
          c.Maxfun = static_cast<int>(v[0]);
        } else {
          c.Tol = v[0];
        }
        break;
      }
    }
  }
  return true;
}

void Write_Fit_Conditions(std::ostream& out, const Fit_Conditions& c, int n_free) {
  out << "\n => CONDITIONS of refinement:\n"
      << "      Number of free parameters:" << fortran_io::write_I(n_free, 4) << '\n'
      << "      Output correlations higher than " << fortran_io::write_I(c.Corrmax, 4) << "%\n"
      << "      Tolerance for convergence: " << fortran_io::write_G(c.Tol, 12, 5) << '\n'
      << "      Number of cycles/function evaluations: " << fortran_io::write_I(c.Maxfun, 6) << '\n';
  if (c.Box)
    out << "      Box constraints applied for a percentage +/-" << fortran_io::write_F(c.Boxp, 6, 1) << " of the initial values\n";
  else
    out << "      NO Box constraints applied \n";
}

namespace detail {

void Iteration_Lines(bool restraint_files, bool dist_rows, bool angle_rows, int iteration, float rw, float c2,
                     float cd, float ca, std::string& on_screen, std::string& listed) {
  using fortran_io::write_F;
  using fortran_io::write_G;
  using fortran_io::write_I;
  // The numbers are formatted once, so the screen and the listing show the same digits and differ
  // only in the lead-in of the line.
  const std::string it = write_I(iteration, 3), rf = write_F(rw, 8, 3), ch = write_G(c2, 11, 4);
  const std::string rd = write_G(cd, 11, 4), ra = write_G(ca, 11, 4);
  if (!restraint_files) {
    on_screen = "    Iteration: " + it + "  R-F(Sum(|Gobs-Gcal|)/Sum|Gobs|): " + rf + "  Chi2=" + ch;
    listed = " => Iteration: " + it + "  R-F(Sum(|Gobs-Gcal|)/Sum|Gobs|): " + rf + "  Chi2=" + ch;
  } else if (dist_rows && angle_rows) {
    const std::string tail = it + "  R-F(Sum(|Gobs-Gcal|)/Sum|Gobs|):" + rf + "  Chi2=" + ch + "  Rest_dist:" + rd + "  Rest_ang:" + ra;
    on_screen = "    Iteration:" + tail;
    listed = "    Iteration: " + tail;
  } else {
    // Reached when one kind of restraint is present, and without distance rows the angle sum is
    // written. Gr_Fit::report returns earlier when there are files but no rows of either kind.
    on_screen = listed = "    Iteration: " + it + "  R-F(Sum(|Gobs-Gcal|)/Sum|Gobs|):" + rf + "  Chi2=" + ch +
                         (dist_rows ? "  Rest_dist:" + rd : "  Rest_ang:" + ra);
  }
}

}  // namespace detail

namespace {

// One fit of G(r): the free parameters, the observations (points of the
// active patterns, then the restraints), the conditions and start values of
// the box, shared by the residuals, the iteration lines and the results.
class Gr_Fit {
 public:
  // The model and the parameter list are kept by reference and must outlive the fit. Either stream
  // may be null, and its lines are then left out.
  Gr_Fit(PDF_Model& m, const std::vector<Fit_Parameter>& params, std::ostream* lun, std::ostream* screen)
      : m_(m), params_(params), n_(static_cast<int>(params.size())), lun_(lun), screen_(screen) {}

  // The three are called in this order: the count gathers the restraints that set_conditions looks
  // at, and run needs both the number of observations and the conditions.
  bool count_observations(std::string& info);
  void set_conditions(const Fit_Conditions& cond);
  bool run(float& chi2, std::string& info, std::ostream* summary);

 private:
  std::vector<float> boxed(std::span<const float> x, std::span<float> sx);
  void put(std::span<const float> x);
  void report(std::span<const float> fvec, int mm);
  void residuals(int mm, int nn, std::span<const float> x, std::span<float> fvec,
                 TELK_Math_General::Matrix<float>& fjac, int& iflag);
  void restraint_rows(int mm, int nn, std::span<float> fvec, TELK_Math_General::Matrix<float>& fjac, int iflag);

  PDF_Model& m_;
  const std::vector<Fit_Parameter>& params_;
  const int n_;
  std::ostream* lun_;
  std::ostream* screen_;
  // n_pts_ counts the points alone and nobs_ the points and restraints, so n_pts_ is also the row
  // of the first restraint.
  int nobs_ = 0, n_pts_ = 0;
  // These point into the model's own lists. Calculate_Restraints updates the values in place and
  // they are seen here, but the lists must not be resized while the fit lives.
  std::vector<const PDF_Restraint*> restr_;
  LSQ::LSQ_Conditions_Type c_;
  LSQ::LSQ_State_Vector_Type start_;
  bool dist_rows_ = false, angle_rows_ = false, restraint_files_ = false;
};

// Every point of the active patterns needs a positive sigma; the restraints
// follow the points; there must be more observations than parameters.
bool Gr_Fit::count_observations(std::string& info) {
  int nobs = 0;
  for (int k = 0; k < m_.N_Patt; ++k) {
    if (!active(m_, k)) continue;
    const PDF_Pattern& p = m_.Pattern[static_cast<std::size_t>(k)];
    for (int i = 0; i < p.Npts; ++i)
      if (!(p.Sigma[static_cast<std::size_t>(i)] > 0.0f)) {
        info = "Zero sigma at point " + std::to_string(i + 1) + " of pattern " + std::to_string(k + 1);
        return false;
      }
    nobs += p.Npts;
  }
  for (const auto& list : m_.Restraints)
    for (const auto& x : list) restr_.push_back(&x);
  n_pts_ = nobs;
  nobs_ = nobs + static_cast<int>(restr_.size());
  // Chi2 is divided by nobs_ - n_, so equality is not enough: 10 parameters need at least 11
  // observations.
  if (n_ < 1 || nobs_ <= n_) {
    info = "NO parameter to refine or too few observations";
    return false;
  }
  return true;
}

void Gr_Fit::set_conditions(const Fit_Conditions& cond) {
  c_.Free_Count = n_;
  // A negative number of evaluations is raised to zero.
  c_.Maxfun = std::max(0, cond.Maxfun);
  c_.Tol = cond.Tol;
  c_.Corrmax = cond.Corrmax;
  c_.Box_Constrained = cond.Box;
  c_.Box_Percent = cond.Boxp;
  // Start values: a trial that leaves the box takes them back.
  start_.Param_Count = n_;
  for (int j = 0; j < n_; ++j) {
    start_.Values[static_cast<std::size_t>(j)] = value_of(m_, params_[static_cast<std::size_t>(j)]);
    start_.Codes[static_cast<std::size_t>(j)] = 1;
  }
  // One row of a kind sets its flag, and report chooses the form of the iteration line from the
  // two.
  for (const auto* x : restr_) (x->N_Atoms == 2 ? dist_rows_ : angle_rows_) = true;
  for (int f = 1; f <= m_.N_Phases && f <= Max_Phases; ++f)
    restraint_files_ = restraint_files_ || m_.Restr_Given[static_cast<std::size_t>(f)];
}

// Returns a copy with the box applied, so the driver's own vector stays as it is. Without sigmas
// from the caller a throwaway vector takes their place.
std::vector<float> Gr_Fit::boxed(std::span<const float> x, std::span<float> sx) {
  std::vector<float> b(x.begin(), x.begin() + n_);
  if (c_.Box_Constrained) {
    bool restored = false;
    std::vector<float> none(static_cast<std::size_t>(n_));
    LSQ::Box_Constraints(b, sx.empty() ? std::span<float>(none) : sx, restored, c_, start_);
  }
  return b;
}

// The model from the vector: Qdamp and Qbroad as absolute values (the
// vector keeps its signs), the last phase the rest of the fractions.
void Gr_Fit::put(std::span<const float> x) {
  // During trials there are no sigmas to adjust yet, so none are passed.
  const std::vector<float> b = boxed(x, {});
  for (int j = 0; j < n_; ++j) {
    const Fit_Kind k = params_[static_cast<std::size_t>(j)].Kind;
    const float v = b[static_cast<std::size_t>(j)];
    value_of(m_, params_[static_cast<std::size_t>(j)]) = k == Fit_Kind::Qdamp || k == Fit_Kind::Qbroad ? std::fabs(v) : v;
  }
  // Has to follow the loop, because the last fraction is computed from the ones just set.
  Set_Last_Phase_Fraction(m_);
}

// The line of every trial that lowers the best Chi2 of the run.
void Gr_Fit::report(std::span<const float> fvec, int mm) {
  double s = 0.0, cd = 0.0, ca = 0.0, rw = 0.0;
  for (int e = 0; e < n_pts_ && e < mm; ++e) s += static_cast<double>(fvec[static_cast<std::size_t>(e)]) * fvec[static_cast<std::size_t>(e)];
  // Restraint rows follow the points, and their squares are summed separately for distances and
  // angles so that each sum can be shown.
  for (std::size_t i = 0; i < restr_.size() && n_pts_ + static_cast<int>(i) < mm; ++i) {
    const double v = fvec[static_cast<std::size_t>(n_pts_) + i];
    (restr_[i]->N_Atoms == 2 ? cd : ca) += v * v;
  }
  for (int k = 0; k < m_.N_Patt; ++k) {
    if (!active(m_, k)) continue;
    const PDF_Pattern& p = m_.Pattern[static_cast<std::size_t>(k)];
    double a = 0.0;
    for (int i = 0; i < p.Npts; ++i) a += std::fabs(p.Gobs[static_cast<std::size_t>(i)] - p.Gcalc[static_cast<std::size_t>(i)]);
    // The profile agreement in percent, weighted by pattern: a sum of differences of 12 over a
    // Sum_Gobs of 150 adds 8 for weight 1. A pattern without a positive sum adds nothing.
    if (p.Sum_Gobs > 0.0f) rw += p.Weight * 100.0 * a / p.Sum_Gobs;
  }
  const float c2 = static_cast<float>((s + cd + ca) / std::max(1, nobs_ - n_));
  // The negated comparison also drops a Chi2 that is not a number. The best value is kept in the
  // model and not reset here, so it carries over from whatever was there before the run.
  if (!(c2 < m_.Best_Chi2)) return;
  m_.Best_Chi2 = c2;
  ++m_.Lsq_Iteration;
  // The best value and the count are already updated; only the printed line is left out.
  if (restraint_files_ && !dist_rows_ && !angle_rows_) return;
  std::string on_screen, listed;
  detail::Iteration_Lines(restraint_files_, dist_rows_, angle_rows_, m_.Lsq_Iteration, static_cast<float>(rw), c2,
                          static_cast<float>(cd), static_cast<float>(ca), on_screen, listed);
  if (screen_) *screen_ << on_screen << '\n';
  if (lun_) *lun_ << listed << '\n';
}

// Restraint rows (calculated - target)/sigma after the points.
void Gr_Fit::restraint_rows(int mm, int nn, std::span<float> fvec, TELK_Math_General::Matrix<float>& fjac, int iflag) {
  if (iflag == 1) {
    // Must come before the rows are filled, since restr_ points at the values it writes. The
    // points were calculated by the caller from the same model.
    Calculate_Restraints(m_);
    for (std::size_t i = 0; i < restr_.size() && n_pts_ + static_cast<int>(i) < mm; ++i)
      fvec[static_cast<std::size_t>(n_pts_) + i] = (restr_[i]->Calculated - restr_[i]->Target) / restr_[i]->Sigma;
    // Called only now, when the restraint rows are in place, so that Chi2 covers points and
    // restraints. Without restraints residuals calls it itself.
    report(fvec, mm);
  } else {
    std::vector<std::vector<float>> rows;
    // Moves the model to trial values and back, so it must run after the points' columns have been
    // taken from the same state.
    restraint_jacobian(m_, params_, rows);
    for (std::size_t i = 0; i < restr_.size() && n_pts_ + static_cast<int>(i) < mm; ++i)
      for (int j = 0; j < nn; ++j) fjac(n_pts_ + static_cast<int>(i), j) = rows[i][static_cast<std::size_t>(j)] / restr_[i]->Sigma;
  }
}

// Residuals w(Gcalc - Gobs)/sigma with the pattern's weight w, the points of
// the active patterns in order.
void Gr_Fit::residuals(int mm, int nn, std::span<const float> x, std::span<float> fvec,
                       TELK_Math_General::Matrix<float>& fjac, int& iflag) {
  // The driver's request decides the work: 1 fills the residuals, 2 the Jacobian, and 0 needs
  // nothing from the model.
  if (iflag == 0) return;
  put(x);
  std::vector<std::vector<float>> jac;
  // The derivative columns cost extra passes over the pairs, so they are asked for only when the
  // Jacobian is wanted; jac stays empty otherwise and the sign loop below does nothing.
  Calculate_Gr(m_, params_, iflag == 2 ? &jac : nullptr);
  // The model holds |x| of Qdamp and Qbroad: their columns carry the sign of x.
  for (std::size_t j = 0; j < jac.size() && j < params_.size(); ++j) {
    const Fit_Kind k = params_[j].Kind;
    if ((k == Fit_Kind::Qdamp || k == Fit_Kind::Qbroad) && x[j] < 0.0f)
      for (float& v : jac[j]) v = -v;
  }
  // One row counter runs over the active patterns without a restart, which matches the way
  // Calculate_Gr appends the columns in jac.
  int e = 0;
  for (int k = 0; k < m_.N_Patt; ++k) {
    if (!active(m_, k)) continue;
    const PDF_Pattern& p = m_.Pattern[static_cast<std::size_t>(k)];
    for (int i = 0; i < p.Npts && e < mm; ++i, ++e) {
      const std::size_t s = static_cast<std::size_t>(i);
      // The same weight goes into the residual and its derivatives, so the Jacobian stays that of
      // the residuals.
      const float w = p.Weight / p.Sigma[s];
      if (iflag == 1) fvec[static_cast<std::size_t>(e)] = w * (p.Gcalc[s] - p.Gobs[s]);
      else
        for (int j = 0; j < nn; ++j) fjac(e, j) = w * jac[static_cast<std::size_t>(j)][static_cast<std::size_t>(e)];
    }
  }
  if (restr_.empty()) {
    if (iflag == 1) report(fvec, mm);
    return;
  }
  restraint_rows(mm, nn, fvec, fjac, iflag);
}

// The Levenberg-Marquardt fit; a fit that succeeds puts the refined values
// and their sigmas (and those of the tied atom parameters) into the model.
bool Gr_Fit::run(float& chi2, std::string& info, std::ostream* summary) {
  const int n = n_;
  std::vector<float> x(static_cast<std::size_t>(n)), sx(static_cast<std::size_t>(n));
  std::vector<std::string> names(static_cast<std::size_t>(n));
  for (int j = 0; j < n; ++j) {
    // The model's present values are the starting point, read through the same function that put
    // writes with.
    x[static_cast<std::size_t>(j)] = value_of(m_, params_[static_cast<std::size_t>(j)]);
    names[static_cast<std::size_t>(j)] = Fit_Parameter_Name(params_[static_cast<std::size_t>(j)]);
  }
  const LSQ::LM_Der_Model cost = [this](int mm, int nn, std::span<const float> xv, std::span<float> fvec,
                                        TELK_Math_General::Matrix<float>& fjac, int& iflag) {
    residuals(mm, nn, xv, fvec, fjac, iflag);
  };
  LSQ::Err_LSQ = false;  // the driver only sets it
  LSQ::LM_DerV(cost, nobs_, c_, x, sx, chi2, true, info);
  // A failed fit puts no refined values back into the model.
  if (!LSQ::Err_LSQ) {
    // Here the real sigmas are passed, so the box can act on them together with the values before
    // both go into the model.
    x = boxed(x, sx);
    put(x);
    for (int j = 0; j < n; ++j) {
      const Fit_Parameter& q = params_[static_cast<std::size_t>(j)];
      std_of(m_, q) = sx[static_cast<std::size_t>(j)];
      // A tied field moves by Ratio per unit of its leader, so its sigma scales with the size of
      // Ratio: -2 and a sigma of 0.001 give 0.002.
      for (const auto& t : q.Ties)
        atom_value(atom_of(m_, t.Phase, t.Atom), atom_field(t.Kind), true) = std::fabs(t.Ratio) * sx[static_cast<std::size_t>(j)];
    }
  }
  // Runs after a failure too, so that Gcalc and the restraints belong to the values now in the
  // model and not to an earlier trial.
  Calculate_Gr(m_, params_, nullptr);
  Calculate_Restraints(m_);
  if (summary) LSQ::Info_LSQ_LM_V(chi2, *summary, c_, x, sx, names);
  return !LSQ::Err_LSQ;
}

}  // namespace

// Returns false with a message in info when the observations do not allow a fit; nothing has been
// calculated then and chi2 is left as it came. Otherwise the result is that of the driver.
bool Refine_Gr(PDF_Model& m, const std::vector<Fit_Parameter>& params, const Fit_Conditions& cond, float& chi2,
               std::string& info, std::ostream* lun, std::ostream* screen, std::ostream* summary) {
  Gr_Fit fit(m, params, lun, screen);
  if (!fit.count_observations(info)) return false;
  fit.set_conditions(cond);
  return fit.run(chi2, info, summary);
}

namespace {
// The non-atomic parameters: three per pattern and eleven per phase, named
// with two-digit numbers and started from the model; with where, the model
// field of each entry.  The last phase's fraction starts as 1 less the others.
TELK_Refinement_Codes::NonAtomic_Parameter_List_Type nonatomic_list(const PDF_Model& m, std::vector<Fit_Parameter>* where_out) {
  TELK_Refinement_Codes::NonAtomic_Parameter_List_Type list;
  // Kept in step with the list: each push to one has a push to the other, so index e in both means
  // the same parameter.
  std::vector<Fit_Parameter> where;
  static const char* const pattern_stems[3] = {"Scalef_", "Qdamp_", "Qbroad_"};
  static const char* const phase_stems[11] = {"xfract_", "delta1_", "delta2_", "Cell-a_", "Cell-b_", "Cell-c_",
                                              "Cell-alpha_", "Cell-beta_", "Cell-gamma_", "Size_", "Sharpf_"};
  static const Fit_Kind pattern_kinds[3] = {Fit_Kind::Scale, Fit_Kind::Qdamp, Fit_Kind::Qbroad};
  for (int k = 0; k < m.N_Patt; ++k)
    for (int e = 0; e < 3; ++e) {
      const PDF_Pattern& p = m.Pattern[static_cast<std::size_t>(k)];
      const float v = e == 0 ? p.Scalef : e == 1 ? p.Qdamp : p.Qbroad;
      list.Par.push_back({v, 0.0f, 0, 0.0f, pattern_stems[e] + fortran_io::write_I(k + 1, 2, 2)});
      where.push_back({pattern_kinds[e], k, 0});
    }
  float others = 0.0f;
  for (int f = 0; f + 1 < m.N_Phases; ++f) others += m.Phase[static_cast<std::size_t>(f)].Xfract;
  for (int f = 0; f < m.N_Phases; ++f)
    for (int e = 0; e < 11; ++e) {
      const PDF_Phase& ph = m.Phase[static_cast<std::size_t>(f)];
      const float xf = f + 1 == m.N_Phases ? 1.0f - others : ph.Xfract;
      // Cell entries get a 0 here and their real value in the branch below. With two patterns the
      // Cell-a of the second phase stands at 6 + 11 + 3 = 20, counted from 0; gr_deriv.cpp finds
      // its codes by the same positions.
      const float v = e == 0 ? xf : e == 1 ? ph.Delta1 : e == 2 ? ph.Delta2 : e == 9 ? ph.Size : e == 10 ? ph.Sharpf : 0.0f;
      list.Par.push_back({v, 0.0f, 0, 0.0f, phase_stems[e] + fortran_io::write_I(f + 1, 2, 2)});
      where.push_back({e == 0 ? Fit_Kind::Fraction : e == 1 ? Fit_Kind::Delta1 : Fit_Kind::Delta2, 0, f});
      if (e >= 3 && e <= 8) {
        const Cell_Type& c0 = m.Cell_Read[static_cast<std::size_t>(f)];
        list.Par.back().Value = e <= 5 ? c0.Cell_Len[static_cast<std::size_t>(e - 3)] : c0.Cell_Ang[static_cast<std::size_t>(e - 6)];
        where.back().Kind = static_cast<Fit_Kind>(static_cast<int>(Fit_Kind::Cell_A) + e - 3);
      }
      if (e >= 9) where.back().Kind = e == 9 ? Fit_Kind::Size : Fit_Kind::Sharpf;
    }
  list.NPar = static_cast<int>(list.Par.size());
  if (where_out) *where_out = std::move(where);
  return list;
}
}  // namespace

void Init_Param_Names(PDF_Model& m, int n) {
  Set_Cell_Angle_Tables(m);
  m.Nonatomic_Params = nonatomic_list(m, nullptr);
  const int used = m.Nonatomic_Params.NPar;
  // The list is never cut below its named entries; a larger n adds spare ones at the end, and NPar
  // still counts only the named.
  m.Nonatomic_Params.Par.resize(static_cast<std::size_t>(std::max(n, used)));
  m.Nonatomic_Params.NPar = used;
}

std::vector<Fit_Parameter> Read_Fit_Parameters(const PDF_Model& m, bool& fit,
                                               std::string* error, std::ostream* lun, std::ostream* echo) {
  namespace RC = TELK_Refinement_Codes;
  // Set true only by a GVARY line or by LSQ_CONDITIONS, so parameters may be returned although no
  // fit was asked for.
  fit = false;
  std::vector<Fit_Parameter> where;
  RC::NonAtomic_Parameter_List_Type list = nonatomic_list(m, &where);
  int n_atoms = 0;
  for (int f = 0; f < m.N_Phases; ++f) n_atoms += m.A[static_cast<std::size_t>(f)].Natoms;
  // Room for the non-atomic entries and eleven fields per atom: three coordinates, Biso, occupancy
  // and six U values.
  RC::Allocate_Refinable_Parameters(list.NPar + 11 * n_atoms);
  RC::Refinable_Count = 0;  // codes numbered afresh at every reading
  RC::Constraint_Count = 0;
  // The instruction lines as the listing echoes them: 132 characters,
  // lower case, left-adjusted.
  std::vector<std::string> gvary, vary;
  for (const auto& l : m.Tkr_Lines.line) {
    // Cut to 14 characters, the length of LSQ_CONDITIONS, so the comparison below accepts that
    // line whatever follows the word.
    const std::string t = text::upper(text::ltrim(l)).substr(0, 14);
    // VARY lines alone ask for no fit.
    if (t.rfind("GVARY", 0) == 0 || t == "LSQ_CONDITIONS") fit = true;
    std::string kept = text::lower(text::ltrim(l.substr(0, std::min<std::size_t>(l.size(), 132))));
    if (kept.rfind("gvary", 0) == 0) {
      // The fifty-first GVARY line ends in Stop_With_Message; VARY lines have no such limit.
      if (gvary.size() == 50) Stop_With_Message("ERROR! Too many (>50) GVARY lines! ");
      gvary.push_back(text::rtrim(kept));
    } else if (kept.rfind("vary", 0) == 0) {
      vary.push_back(text::rtrim(kept));
    }
  }
  // The crystal system and setting of a phase decide how "cell" is refined.
  auto system_of = [&](int f) {
    const auto& g = m.SpG[static_cast<std::size_t>(f)];
    return text::strip(g.Crystal_Sys) + " " + text::strip(g.Setting_Choice.substr(0, std::min<std::size_t>(5, g.Setting_Choice.size())));
  };
  // A faulty code line is reported and the codes read so far are kept.
  auto checked = [&](const std::string& place) {
    if (!RC::Err_RefCodes) return;
    if (error) *error += " => " + text::rtrim(RC::Err_RefCodes_Mess) + " (" + place + ")\n";
    // Cleared after reporting, or the next place that was read without trouble would be reported
    // with the same message.
    RC::Err_RefCodes = false;
  };
  // The model is const here, and codes are read into these copies. Entry f is phase f, and there
  // may be fewer copies than phases if the model has fewer atom lists.
  std::vector<Atom_List_Type> coded(m.A.begin(), m.A.begin() + std::min<std::ptrdiff_t>(m.N_Phases, static_cast<std::ptrdiff_t>(m.A.size())));
  const int nl = m.Tkr_Lines.nlines;
  const std::string sys1 = m.N_Phases > 0 && !m.SpG.empty() ? system_of(0) : std::string();
  auto atom_codes = [&](int f, int first, int last) {
    Atom_List_Type& atoms = coded[static_cast<std::size_t>(f)];
    // Clears the codes on the copy first; the restraint file below then adds its codes to those of
    // the main lines.
    RC::Init_Refinement_Codes(&atoms);
    RC::Read_Refinement_Codes_File(m.Tkr_Lines, first, last, atoms, &m.SpG[static_cast<std::size_t>(f)]);
    checked("phase " + std::to_string(f + 1));
    const std::size_t e = static_cast<std::size_t>(f) + 1;
    if (e < m.Restr_Given.size() && m.Restr_Given[e]) {
      const Line_List_Type& rl = m.Restr_Lines[e];
      RC::Read_Refinement_Codes_File(rl, 1, static_cast<int>(rl.line.size()), atoms, &m.SpG[static_cast<std::size_t>(f)]);
      checked("phase " + std::to_string(f + 1) + ", restraint file");
    }
  };
  // A single pattern with a single phase reads the whole file under number 0. Otherwise each
  // pattern and phase reads only its own stretch of lines and passes its number counted from 1.
  if (m.N_Patt == 1 && m.N_Phases == 1) {
    RC::Read_Global_Refinement_Codes(m.Tkr_Lines, 1, nl, list, &sys1, 0);
    checked("phase 1");
    if (!coded.empty()) atom_codes(0, 1, nl);
  } else {
    for (int k = 0; k < m.N_Patt; ++k) {
      // The stretch ends at the next entry of Patt_Line, so that table needs one entry more than
      // there are patterns; Phase_Line is used in the same way.
      RC::Read_Global_Refinement_Codes(m.Tkr_Lines, m.Patt_Line[static_cast<std::size_t>(k)],
                                       m.Patt_Line[static_cast<std::size_t>(k) + 1], list, &sys1, k + 1);
      checked("pattern " + std::to_string(k + 1));
    }
    for (int f = 0; f < m.N_Phases && f < static_cast<int>(coded.size()); ++f) {
      const int first = m.Phase_Line[static_cast<std::size_t>(f)], last = m.Phase_Line[static_cast<std::size_t>(f) + 1];
      const std::string sys = system_of(f);
      RC::Read_Global_Refinement_Codes(m.Tkr_Lines, first, last, list, &sys, f + 1);
      checked("phase " + std::to_string(f + 1));
      atom_codes(f, first, last);
    }
  }
  // Entries that share a code (lengths tied by the crystal system) move as
  // the first of them; the cell update makes the others follow.
  std::vector<Fit_Parameter> out;
  std::vector<int> codes_taken;
  for (std::size_t e = 0; e < list.Par.size(); ++e) {
    const int code = list.Par[e].Code;
    // If a cubic cell gives a, b and c one code, only Cell-a gets into the result.
    if (code == 0 || std::find(codes_taken.begin(), codes_taken.end(), code) != codes_taken.end()) continue;
    codes_taken.push_back(code);
    out.push_back(where[e]);
  }
  // Atom codes, read above on copies of the atoms.
  std::vector<std::pair<int, std::size_t>> leaders;  // code, index in out
  for (int f = 0; f < m.N_Phases && f < static_cast<int>(coded.size()); ++f) {
    Atom_List_Type& atoms = coded[static_cast<std::size_t>(f)];
    for (int a = 0; a < atoms.Natoms; ++a) {
      auto& at = atoms.Atoms[static_cast<std::size_t>(a)];
      const bool iso = at.Therm_Type == "isotr";
      for (int e = 0; e < 11; ++e) {
        const int code = e < 3 ? at.Coord_Code[static_cast<std::size_t>(e)] : e == 3 ? at.Biso_Code : e == 4 ? at.Occ_Code
                                                                                : at.Aniso_Code[static_cast<std::size_t>(e - 5)];
        const float mult = e < 3 ? at.Coord_Multiplier[static_cast<std::size_t>(e)] : e == 3 ? at.Biso_Multiplier
                           : e == 4 ? at.Occ_Multiplier : at.Aniso_Multiplier[static_cast<std::size_t>(e - 5)];
        // U of isotropic atoms follows Biso; Biso of anisotropic atoms is not used.
        if (code <= 0 || std::fabs(mult) < 1.0e-6f || (iso && e >= 5) || (!iso && e == 3)) continue;
        // The inverse of atom_field, resting on the same order of the atom kinds.
        const Fit_Kind kind = static_cast<Fit_Kind>(static_cast<int>(Fit_Kind::Atom_X) + e);
        const float value = atom_value(at, e, false);
        auto it = std::find_if(leaders.begin(), leaders.end(), [code](const auto& l) { return l.first == code; });
        if (it == leaders.end()) {
          Fit_Parameter q;
          q.Kind = kind;
          q.Phase = f;
          q.Atom = a;
          // The value at reading is the zero point for the ties: sync_atoms measures the leader's
          // movement from it.
          q.Base = value;
          q.Label = text::rtrim(at.Label);
          // The multiplier of the leading field divides the others'.
          q.Ties.push_back({kind, f, a, mult, 0.0f});
          leaders.push_back({code, out.size()});
          out.push_back(q);
        } else {
          Fit_Parameter& q = out[it->second];
          // Followers move relative to the leader: a leading multiplier of 0.5 and one of -1 here
          // give a ratio of -2. The divisor cannot vanish, because fields with a multiplier under
          // 0.000001 were passed over. The field's own value is its base.
          q.Ties.push_back({kind, f, a, mult / q.Ties.front().Ratio, value});
        }
      }
    }
  }
  // The first tie only carried the leading multiplier.
  for (const auto& l : leaders) {
    auto& ties = out[l.second].Ties;
    // Only possible after the loop over all phases, since later atoms still divide by that
    // multiplier. Left in, it would tie the parameter to itself.
    ties.erase(ties.begin());
  }
  if (echo) {
    *echo << "\n => GVARY instructions read (Non-atomic parameters): " << fortran_io::write_I(static_cast<int>(gvary.size()), 3)
          << '\n';
    for (const auto& l : gvary) *echo << "       " << l << '\n';
    // The tables are written only when there were lines of that kind, while the count above
    // appears even when it is zero.
    if (!gvary.empty()) RC::Write_NonAtomic_Refinable_Parameters(list, *echo);
    *echo << "\n => VARY instructions read (Atomic parameters): " << fortran_io::write_I(static_cast<int>(vary.size()), 3)
          << '\n';
    for (const auto& l : vary) *echo << "       " << l << '\n';
    if (!vary.empty())
      for (int f = 0; f < m.N_Phases && f < static_cast<int>(coded.size()); ++f)
        RC::Write_Refinable_Parameters(coded[static_cast<std::size_t>(f)], m.SpG[static_cast<std::size_t>(f)], *echo);
  }
  // Lists the coded copies and not the model's atoms, which do not have the codes read here.
  if (lun) write_parameter_list(*lun, m, list, coded);
  return out;
}

}  // namespace Harvend

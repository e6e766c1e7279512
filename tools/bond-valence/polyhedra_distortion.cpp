// Distortion of the coordination polyhedra: the counter-ions of each atom
// with at least three neighbours, the polyhedron's volume, centroid and
// barycentre, and its eccentricity, asphericity and sphericity beside an
// ideal polyhedron of the same coordination number.
#include <array>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "lib/crystal/geometry/geometry_calc.h"
#include "lib/maths/math3d/math_3d.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/maths/strings/text_helpers.h"
#include "tools/bond-valence/tesvalor.h"

namespace Tesvalor {
namespace {

using V3 = std::array<float, 3>;
using fortran_io::write_F;
using fortran_io::write_I;

// Volume of the ideal polyhedron of n ligands at mean distance d from the centroid.
float ideal_volume(int n, float d, float v) {
  // Entry n - 4 is the volume at unit distance and scales with d cubed: n = 6 and d = 2 give
  // 1.3333334 * 8 = 10.667. Outside 4 to 12 the measured volume v is returned, which makes the
  // discrepancy zero.
  static constexpr std::array<float, 9> k = {0.5132002f, 0.8660254f, 1.3333334f, 1.58509f, 1.81571f,
                                             2.0437f,    2.24f,      2.4f,       2.5362f};
  return (n >= 4 && n <= 12) ? k[static_cast<std::size_t>(n - 4)] * d * d * d : v;
}

std::string f3(const V3& x, int w, int dec) {
  std::string s;
  for (float c : x) s += write_F(c, w, dec);
  return s;
}

// Puts text at 1-based column col, overwriting what is there.
void put_at(std::string& line, std::size_t col, const std::string& t) {
  // Pads with blanks first, so replace stays within the line. "O1" at column 4 of an empty line
  // grows it to 5 characters and fills columns 4 and 5. Columns start at 1, as col - 1 is
  // unsigned.
  if (line.size() < col - 1 + t.size()) line.resize(col - 1 + t.size(), ' ');
  line.replace(col - 1, t.size(), t);
}

// V is the measured volume, d the mean ligand distance from the centroid, s its standard deviation
// and e the distance from central atom to centroid. Ratios over d are left out when d is 0.
void write_measures(std::ostream& lun, int n, float V, float d, float s, float e) {
  auto line = [&](const char* label, float v) { lun << label << write_F(v, 10, 3) << "\n"; };
  line(" Distance of the central atom to Centroid: ", e);
  if (d > 0.0f) {
    line(" Linear eccentricity: ", e / d);
    line(" Linear  asphericity: ", s / d);
    line(" Linear   sphericity: ", 1.0f - s / d);
  }
  // Fewer than four ligands: the volume 0, and the ideal one the same, so
  // no discrepancy.
  const float Vi = ideal_volume(n, d, V);
  line(" Volume of  coordination Polyhedron: ", V);
  line(" Volume of the idealized Polyhedron: ", Vi);
  line(" Volume   discrepancy factor (v%)  : ", Vi > 0.0f ? 100.0f * (Vi - V) / Vi : 0.0f);
  if (d > 0.0f) {
    // Compares the cubes of d - e and d: with d = 2 and e = 0.1, q is 0.95 and the volume
    // eccentricity 1 - 0.857375 = 0.143, against 0.05 for the linear one.
    const float q = (d - e) / d;
    line(" Volume eccentricity: ", 1.0f - q * q * q);
    // Volume goes with the cube of distance, so to first order a relative spread s / d in distance
    // becomes 3s / d in volume.
    line(" Volume  asphericity: ", 3.0f * s / d);
    line(" Volume   sphericity: ", 1.0f - 3.0f * s / d);
  } else {
    lun << " No ratios: the ligands coincide with their centroid (average distance 0)\n";
  }
}

}  // namespace

// For each central atom, filters the stored neighbours down to bonded counter-ions, collects their
// Cartesian positions in lig, and derives volume, centroid and spread from that list. The section
// header is written even when A is empty.
void Polyhedra_Distortion(const TELK_Bond_Valence::BV_Atom_List_Type& A,
                          const TELK_Crystallographic_Symmetry::Space_Group_Type& spg,
                          const TELK_Crystal_Metrics::Cell_Type& cell, std::ostream& lun, std::ostream* console) {
  using TELK_Math_3D::mat_vec;
  // The neighbour table is shared state that is only read here, so it must already be filled for
  // this atom list, with row c belonging to atom c.
  const auto& ci = TELK_Geometry_Calc::Coordination_Info;
  lun << "\n  -----------------------------------------------\n";
  lun << "  ---- Distortion for Coordination Polyhedra ----\n";
  lun << "  -----------------------------------------------\n \n";
  // Radii_Tol is a percentage: 30 gives f = 1.3, so a radius sum of 2.0 accepts distances up to
  // 2.6.
  const float f = 1.0f + A.Radii_Tol / 100.0f;
  const int n_coord = std::min(A.Num_Atoms, static_cast<int>(ci.Coord_Count.size()));
  for (int c = 0; c < n_coord; ++c) {
    const int nn = ci.Coord_Count[static_cast<std::size_t>(c)];
    // This counts neighbours of either sign, before the filters below, so lig can still end up
    // with fewer than three ligands.
    if (nn < 3) continue;
    const auto& at = A.Atoms[static_cast<std::size_t>(c)];
    const V3 P = mat_vec(cell.Cr_Orth_cel, at.Coord);
    // A charge of zero counts as positive, here and in the neighbour test below.
    const int sign_c = at.Charge < 0.0f ? -1 : 1;
    lun << " Central Atom (Fract. & Cartesian Coord.): " << text::strip(at.Label) << "     " << f3(at.Coord, 10, 4)
        << "     " << f3(P, 10, 4) << "\n";
    lun << " Atoms around for which distances are calculated: " << write_I(nn, 3) << "\n";
    lun << " Label         Fract. Coord.          Symm. Operator             Traslation                     Ext. "
           "Coord.               Cartesian Coord.           Distance\n";
    std::vector<V3> lig;
    for (int e = 0; e < nn; ++e) {
      // Atom numbers, species indices and operator numbers in these tables start at 1, hence the -
      // 1 at each lookup.
      const int nb = ci.Neighbour_Atom[c][e];
      const auto& b = A.Atoms[static_cast<std::size_t>(nb - 1)];
      if ((b.Charge < 0.0f ? -1 : 1) == sign_c) continue;
      const int sc = TELK_Bond_Valence::Species_Index(at), sb = TELK_Bond_Valence::Species_Index(b);
      // A species index that is not positive adds a radius of 0, which shortens the accepted
      // distance.
      const float rsum = (sc > 0 ? A.Species_Radius[static_cast<std::size_t>(sc - 1)] : 0.0f) +
                         (sb > 0 ? A.Species_Radius[static_cast<std::size_t>(sb - 1)] : 0.0f);
      const float dist = ci.Neighbour_Dist[c][e];
      if (dist > f * rsum) continue;
      const int op = ci.Neighbour_Op[c][e];
      const V3 t = ci.Neighbour_Trans[c][e];
      // The operator acts on the listed coordinates first and the lattice translation is added
      // after; the reverse order would rotate the translation too and place the ligand elsewhere.
      V3 x = TELK_Crystallographic_Symmetry::ApplySO(spg.SymOp[static_cast<std::size_t>(op - 1)], b.Coord);
      for (int k = 0; k < 3; ++k) x[static_cast<std::size_t>(k)] += t[static_cast<std::size_t>(k)];
      // Volume, centroid and distances are worked out in Cartesian axes, since fractional
      // coordinates give no true lengths in a general cell.
      const V3 xc = mat_vec(cell.Cr_Orth_cel, x);
      lig.push_back(xc);
      std::string line;
      put_at(line, 4, text::strip(b.Label));
      put_at(line, 10, f3(b.Coord, 8, 4));
      // Later fields overwrite earlier ones: an operator symbol longer than 19 characters loses
      // its tail to the translation at column 57.
      put_at(line, 38, text::strip(spg.SymopSymb[static_cast<std::size_t>(op - 1)]));
      put_at(line, 57, f3(t, 9, 4));
      put_at(line, 90, f3(x, 8, 4) + "     " + f3(xc, 8, 4) + "     " + write_F(dist, 10, 4));
      lun << line << "\n";
    }
    const int n = static_cast<int>(lig.size());
    lun << " Coordination number: " << write_I(n, 3) << "\n";
    // Fewer than four points enclose no volume, so three ligands report 0.
    const float V = n >= 4 ? TELK_Math_3D::Polyhedron_Volume(n, lig, P) : 0.0f;
    lun << " Polyhedron volume: " << write_F(V, 8, 3) << "\n";
    V3 C{}, B{};
    // The error flag is module state; clearing it first keeps an earlier failure from being taken
    // for this one.
    TELK_Math_3D::Init_Err_Math3D();
    TELK_Math_3D::Get_Centroid_Coord(n, lig, C, B);
    if (TELK_Math_3D::Err_Math3D) {
      const std::string msg = "         =>" + text::strip(TELK_Math_3D::Err_Math3D_Message);
      if (console) *console << msg << "\n";
      lun << msg << "\n";
      TELK_Math_3D::Init_Err_Math3D();
      // Without a centroid the averages have no meaning, so the loop goes on to the next atom; the
      // message is already in the listing, and on the console if one was given.
      continue;
    }
    // The centroid and barycentre are Cartesian and are turned back to fractional coordinates for
    // the listing only.
    lun << " Centroid   coordinates: " << f3(mat_vec(cell.Orth_Cr_cel, C), 10, 4) << "\n";
    lun << " Baricenter coordinates: " << f3(mat_vec(cell.Orth_Cr_cel, B), 10, 4) << "\n";
    std::vector<float> r(static_cast<std::size_t>(n));
    float d = 0.0f;
    for (int k = 0; k < n; ++k) {
      r[static_cast<std::size_t>(k)] = TELK_Geometry_Calc::Point_Distance(lig[static_cast<std::size_t>(k)], C);
      d += r[static_cast<std::size_t>(k)];
    }
    d /= static_cast<float>(n);
    float ss = 0.0f;
    for (float rk : r) ss += (rk - d) * (rk - d);
    // Sample deviation, with n - 1 below: distances 1.9, 2.0 and 2.1 give sqrt(0.02 / 2) = 0.1.
    const float s = std::sqrt(ss / static_cast<float>(n - 1));
    std::string ds;
    TELK_String_Utilities::SetNum_Std(d, s, ds);
    lun << " Average distance from Centroid: " << text::strip(ds) << "\n";
    float e2 = 0.0f;
    // Squared distance from the central atom P to the centroid C; its root is the e of
    // write_measures.
    for (int k = 0; k < 3; ++k) e2 += (C[static_cast<std::size_t>(k)] - P[static_cast<std::size_t>(k)]) *
                                      (C[static_cast<std::size_t>(k)] - P[static_cast<std::size_t>(k)]);
    write_measures(lun, n, V, d, s, std::sqrt(e2));
    lun << " \n";
  }
}

}  // namespace Tesvalor

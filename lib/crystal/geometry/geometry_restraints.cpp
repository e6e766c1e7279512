// Distances and angles with standard deviations, the restraints file and the
// CIF geometry loops.
#include <cmath>
#include <exception>
#include <ostream>
#include <unordered_set>

#include "lib/crystal/geometry/geometry_calc.h"
#include "lib/crystal/geometry/geometry_listing_detail.h"
#include "lib/crystal/geometry/geometry_search.h"
#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/operator_text.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/symmetry/spacegroups/written_symbol.h"

namespace TELK_Geometry_Calc {

using namespace detail;
using TELK_Math_General::Acosd_sp;

namespace {

// Degrees per radian: the sigma formulas in triangle give radians, while the angles from Acosd_sp
// are already in degrees.
constexpr double kDeg = 57.29577951308232;
const char* const kEq = "#=============================================================================#";

// The text is set to 20 characters, so callers cut it again to the width of their own column, 12
// in the CIF loops and 21 with its heading in the angle listing.
std::string std_text(float v, float s) {
  std::string t;
  TELK_String_Utilities::SetNum_Std(v, s, t, 20);
  return fixed(t, 20);
}

// Trimmed because the code is joined straight onto an atom label in the DFIX and AFIX lines.
std::string sym_code(int op, const Vec3& t) {
  std::string c;
  TELK_Crystallographic_Symmetry::Write_SymTrans_Code(op, t, c);
  return rtrim(c);
}

// " ", operator (I3), "_", translation digits (3I1).
std::string cif_code(int op, const Vec3& t) {
  // Each translation is shifted by 5 so that it prints as one digit: operator 1 with translation
  // (0,0,0) gives "   1_555", and (-1,0,1) gives the digits 456. One digit holds translations from
  // -5 to 4.
  std::string c = " " + fortran_io::write_I(op, 3) + "_";
  for (int m = 0; m < 3; ++m) c += fortran_io::write_I(fortran_io::nint(t[m] + 5.0), 1);
  return c;
}

std::string f(float v, int w, int d) { return fortran_io::write_F(v, w, d); }
std::string trans3(const Vec3& t, int w, int d) { return f(t[0], w, d) + f(t[1], w, d) + f(t[2], w, d); }

struct Neighbour {
  Vec3 x;      // image position
  Vec3 sx;     // standard deviations of its atom's position
  Vec3 tr;     // lattice translation
  Vec3 T;      // operator translation plus lattice translation
  int it = 0;  // rotation index of the operator
  int op = 0;  // operator number
  // 0-based index into the atom list, whereas op counts from 1 because it is printed in symmetry
  // codes.
  int atom = 0;
};

// One call of Write_Restraints_File: its inputs, the restraints file while it
// is open, and the lists written at the end.
struct Restraints_Run {
  Restraints_Run(const Cell_Type& c, const Space_Group_Type& g, const Atom_List_Type& a, std::ostream* l,
                 std::ostream* cf, float dr, float am)
      : cell(c), spg(g), atoms(a), listing(l), cif(cf), d_restr(dr), ang_min(am) {}
  // The inputs are held by reference, so the caller's cell, group and atom list must outlive the
  // run.
  const Cell_Type& cell;
  const Space_Group_Type& spg;
  const Atom_List_Type& atoms;
  std::ostream* listing;
  std::ostream* cif;
  // Longest distance that becomes a restraint candidate. The listing and the CIF bond loop do not
  // use this limit.
  float d_restr;
  // Smallest angle in degrees kept as a restraint. The CIF angle loop has its own fixed limit of
  // 45.
  float ang_min;
  // Derivatives that Distance_And_Sigma needs for the sigmas. They are filled once per run, before
  // the first distance.
  TELK_Crystal_Metrics::Deriv3x3x6 D{};
  // Null means that no restraints file is wanted or open, and code that writes to it tests this
  // pointer first.
  std::ostream* R = nullptr;  // the restraints file
  int unit = 0;
  // Looked up by 0-based operator number while neighbours are collected, so it must be filled
  // before the search starts.
  std::vector<int> rot_index;  // rotation index of each operator
  // The lists grow as needed.
  std::vector<std::string> dist_lines, tkr_dist, tkr_angles, cif_bonds, cif_angles;
  // Keys of the distances already in dist_lines. The set only answers whether a distance is a
  // repeat; the vectors keep the order of output.
  std::unordered_set<std::string> dist_keys;

  // May be called on any exit path and more than once: without an open file it returns at once,
  // and after closing it clears R.
  void close_restraints() {
    if (!R) return;
    std::string msg;
    // close_unit stands first in the condition so that the unit is closed even when an error is
    // already set. That earlier error is kept, since it tells more than a failed close.
    if (!fortran_io::close_unit(unit, &msg) && !Err_Geometry) set_error(" => Error writing the restraints file: " + msg);
    R = nullptr;
  }
};

// Opens the restraints file on the unit and writes its opening text; false
// (error set) when it cannot be opened.
bool open_restraints_file(Restraints_Run& run, int unit, const std::optional<std::string>& file_name) {
  // Stored before opening because close_restraints needs the number later.
  run.unit = unit;
  // A missing name and a name of blanks both lead to the default name.
  const std::string name =
      file_name && !rtrim(*file_name).empty() ? rtrim(*file_name) : std::string("TELK_Restraints.tpcr");
  std::string msg;
  // R is assigned inside the condition, and only after the unit has been opened. When opening
  // fails R stays null, so a later close_restraints does nothing.
  if (!fortran_io::open_unit(unit, name, fortran_io::UnitMode::Replace, &msg) ||
      !(run.R = fortran_io::unit_stream(unit))) {
    set_error(" => The restraints file cannot be opened: " + name);
    return false;
  }
  *run.R << " FILE with lines for soft distance and angle constraints (restraints).\n"
         << " It is intended to help editing PCR files with restraints by pasting, \n"
         << " after correcting the values as wished, to the appropriate lines.  \n"
         << " Lines with repeated identical distances have been excluded because symmetry \n"
         << " already force a hard constraint.\n"
         << " Accidental coincidences have also been excluded, check that in list of distances! \n"
         << "\n Warning! \n"
         << " Symmetry constrained angles have not been eliminated,\n"
         << " this has to be performed by hand!\n\n";
  return true;
}

// Finds for each operator the number of its rotation part in the table of SearchOp, looking in
// entries 25 to 36 for hexagonal axes and 1 to 24 otherwise. Only the rotation is matched; the
// translation is carried separately in Neighbour::T.
std::vector<int> rotation_indexes(const Space_Group_Type& spg, int nops) {
  std::vector<int> rot_index(static_cast<std::size_t>(nops), 0);
  for (int j = 0; j < nops; ++j) {
    // Reset for each operator so that no index can carry over from the one before.
    int isl = 0;
    if (spg.Hexagonal_Axes)
      TELK_Crystallographic_Symmetry::SearchOp(spg.SymOp[j].Rot, 25, 36, isl);
    else
      TELK_Crystallographic_Symmetry::SearchOp(spg.SymOp[j].Rot, 1, 24, isl);
    rot_index[j] = isl;
  }
  return rot_index;
}

// Goes to the CIF stream before any distance is calculated, ending with the heading under which
// the bond and angle loops follow. A run that stops on too many distances therefore leaves this
// part without the loops.
void write_cif_symmetry(std::ostream& cif, const Space_Group_Type& spg, int nops) {
  cif << " \n" << kEq << "\n#                      UNIT CELL INFORMATION                                  #\n"
      << kEq << '\n';
  cif << "_symmetry_cell_setting                " << rtrim(spg.Crystal_Sys) << '\n';
  cif << "_symmetry_space_group_name_H-M       '" << TELK_Crystallographic_Symmetry::Written_HM_Symbol(spg) << "'\n";
  cif << "_symmetry_space_group_name_Hall      '" << rtrim(spg.Hall_Symbol) << "'\n";
  cif << " \nloop_\n    _symmetry_equiv_pos_as_xyz   #<--must include 'x,y,z'\n";
  for (int j = 0; j < nops; ++j) cif << "'" << text::cif_operator_text(op_text(spg, j)) << "'\n";
  cif << " \n" << kEq << "\n#                       MOLECULAR GEOMETRY                                    #\n"
      << kEq << '\n';
}

// A distance from atom i to a neighbour, as the listing, the restraints
// lists (a repeat of two labels and the same distance text is left out) and
// the CIF bond loop take it.
void record_distance(Restraints_Run& run, int i, const Search_Image& im, const Neighbour& e, float d, float sd) {
  // Static, so the format is parsed on the first call only and not for each distance.
  static const fortran_io::Format dline = fortran_io::Format::parse("(a,3i4,a,a,a,a,a,a12,3F8.4,a,t85,a)");
  const auto& ai = run.atoms.Atoms[i];
  const std::string lab6 = label6(ai.Label);
  const std::string dtext = std_text(d, sd);
  const std::string& lk = run.atoms.Atoms[im.k].Label;
  if (run.listing)
    for (const std::string& rec :
         dline.write({std::string(" "), static_cast<long long>(i + 1), static_cast<long long>(im.k + 1),
                          static_cast<long long>(im.s + 1), std::string("  ("), lab6, std::string(")-("), label6(lk),
                          std::string("):"), dtext, static_cast<double>(im.x[0]), static_cast<double>(im.x[1]),
                          static_cast<double>(im.x[2]), "  " + trans_text(e.tr), op_text(run.spg, im.s)}))
      *run.listing << rec << '\n';
  if (run.R && d <= run.d_restr) {
    // The column layout matters below: labels at 0-3 and 6-9, rotation index at 10-14, three
    // translations at 15-44, five blanks, then distance at 50-56 and sigma at 57-63.
    const std::string cand = fixed(ai.Label, 4) + "  " + fixed(lk, 4) + fortran_io::write_I(e.it, 5) +
                             trans3(e.T, 10, 5) + "     " + f(d, 7, 4) + f(sd, 7, 4);
    const std::string c132 = fixed(cand, 132);
    // same two labels in either order and the same distance and sigma text
    const std::string l1 = c132.substr(0, 4), l2 = c132.substr(6, 4);
    // Ordering the two labels makes A-B and B-A the same key, and the text from column 50 adds
    // distance and sigma to four decimals. Between O1 and Fe1, 2.05121 and 2.05124 both read
    // 2.0512 and count as one if the sigmas agree too. Labels count by their first four
    // characters. A change of the layout above must be followed by these offsets.
    const std::string key = std::min(l1, l2) + std::max(l1, l2) + c132.substr(50);
    // insert reports true only for a new key, so dist_lines and tkr_dist grow together and keep
    // equal lengths.
    if (run.dist_keys.insert(key).second) {
      run.dist_lines.push_back(c132);
      run.tkr_dist.push_back("DFIX " + f(d, 9, 5) + f(sd, 9, 5) + "  " + rtrim(ai.Label) + "  " + rtrim(lk) +
                             sym_code(e.op, e.tr));
    }
  }
  // The bond loop takes repeats and distances beyond d_restr as well, since the filters above
  // serve the restraints only. The question mark fills the publication flag, the CIF sign for an
  // unknown value.
  if (run.cif)
    run.cif_bonds.push_back(fixed(ai.Label, 4) + "  " + fixed(lk, 4) + " " + fixed(dtext, 12) +
                            fixed(cif_code(e.op, e.tr) + " ?", 12));
}

// The neighbours of atom i within the search distance, into the coordination
// arrays and nb; false when they overflow the coordination capacity.
bool distances_around(Restraints_Run& run, Image_Search& S, const Vec3& xo, int i, std::vector<Neighbour>& nb,
                      int& count) {
  // Row i of the shared arrays and nb are filled in step: entry n of both describes the same
  // neighbour. angles_around relies on this when it takes distances from the arrays and positions
  // from nb.
  auto& C = Coordination_Info;
  const Vec3 so = run.atoms.Atoms[i].Coord_Sigma;
  nb.clear();
  count = 0;
  bool overflow = false;
  // The search calls this for each accepted image, and returning false ends it. The overflow flag
  // then tells the caller why it ended.
  S.run(xo, [&](const Search_Image& im) {
    const Vec3 sk = run.atoms.Atoms[im.k].Coord_Sigma;
    float d = 0.0f, sd = 0.0f;
    // The distance is calculated again here, although the image already carries one, because the
    // sigma is needed with it.
    Distance_And_Sigma(run.cell, run.D, xo, im.x, so, sk, d, sd);
    // Tested before anything is stored, so count stays a valid index. With a capacity of 12 the
    // entries 0 to 11 are filled, and a thirteenth neighbour stops the search.
    if (count + 1 > C.Max_Coordination) {
      overflow = true;
      return false;
    }
    const Vec3 tr{static_cast<float>(im.t[0]), static_cast<float>(im.t[1]), static_cast<float>(im.t[2])};
    C.Neighbour_Dist[i][count] = d;
    C.Neighbour_Dist_Sigma[i][count] = sd;
    // Atom and operator numbers are stored counting from 1 in the shared arrays, unlike the
    // 0-based im.k and im.s.
    C.Neighbour_Atom[i][count] = im.k + 1;
    C.Neighbour_Op[i][count] = im.s + 1;
    C.Neighbour_Trans[i][count] = tr;
    ++count;
    Neighbour e;
    e.x = im.x;
    e.sx = sk;
    e.tr = tr;
    // The restraint tables print only a rotation index, so they need the operator's own
    // translation added. Symmetry codes name the full operator and so take the lattice part tr
    // alone.
    e.T = add(run.spg.SymOp[im.s].Tr, tr);
    e.it = run.rot_index[im.s];
    e.op = im.s + 1;
    e.atom = im.k;
    nb.push_back(e);
    record_distance(run, i, im, e, d, sd);
    return true;
  });
  return !overflow;
}

// The triangle of a central atom and neighbours j and k: the three distances
// and the angles at the centre (Ai), at k (Ak) and at j (Aj), with sigmas.
struct Triangle {
  // i is the central atom. Each side is named after the atoms it joins, and its sigma carries the
  // same letters.
  float dij, sij, dik, sik, djk, sjk;
  float Ai, Ak, Aj, sAi, sAk, sAj;
};

// Applies the cosine rule to the three sides, which must all be non-zero because they are
// divisors; angles_around skips shorter ones beforehand. Sides dij = 3, dik = 4 and djk = 5 give
// 0.5 * (0.75 + 1.3333 - 2.0833) = 0, so Ai is 90, and a cosine of 0.8 at k, so Ak is 36.87.
Triangle triangle(float dij, float sij, float dik, float sik, float djk, float sjk) {
  Triangle t{dij, sij, dik, sik, djk, sjk, 0, 0, 0, 0, 0, 0};
  t.Ai = Acosd_sp(0.5f * (dij / dik + dik / dij - djk * djk / (dij * dik)));
  t.Ak = Acosd_sp(0.5f * (djk / dik + dik / djk - dij * dij / (djk * dik)));
  // Taken as the remainder so that the three angles add up to 180; in the 3-4-5 case it is 53.13.
  t.Aj = 180.0f - t.Ai - t.Ak;
  auto sq = [](float v) { return v * v; };
  // Adds three terms in quadrature: the relative errors of the two sides that meet at the angle,
  // and the opposite side times its sigma over their product. With all sides 2 and all sigmas
  // 0.002 each term is 0.001, which gives 0.00173 radians or about 0.099 degrees.
  t.sAi = static_cast<float>(kDeg * std::sqrt(sq(sij / dij) + sq(sik / dik) + sq(djk * sjk / (dij * dik))));
  t.sAk = static_cast<float>(kDeg * std::sqrt(sq(sik / dik) + sq(sjk / djk) + sq(dij * sij / (dik * djk))));
  t.sAj = static_cast<float>(kDeg * std::sqrt(sq(sjk / djk) + sq(sij / dij) + sq(dik * sik / (dij * djk))));
  return t;
}

// In the heading atoms 1, 2 and 3 are j, the centre and k, so d12 is dij, d23 is dik and d13 is
// djk. This order fits the first angle line; in all three lines the value belongs to the atom in
// the middle.
void list_angles(std::ostream& L, const Triangle& t, const std::string& lab6, const std::string& lj,
                 const std::string& lk, const Neighbour& J, const Neighbour& K) {
  L << "\n     Atm-1   Atm-2   Atm-3           " << fixed(" d12 =" + std_text(t.dij, t.sij), 21)
    << fixed("  d23 =" + std_text(t.dik, t.sik), 21) << fixed("   d13 =" + std_text(t.djk, t.sjk), 21) << '\n';
  auto aline = [&](const std::string& a, const std::string& b, const std::string& c, float v, float s) {
    L << "    (" << a << ")-(" << b << ")-(" << c << "):" << fixed(std_text(v, s), 12) << '\n';
  };
  aline(lj, lab6, lk, t.Ai, t.sAi);
  aline(lab6, lk, lj, t.Ak, t.sAk);
  aline(lab6, lj, lk, t.Aj, t.sAj);
  L << "         (" << lj << ") :" << pos_text(J.x, 9, 5) << "  (" << lk << ") :" << pos_text(K.x, 9, 5) << '\n';
}

// The help lines of the restraints file for one triangle, and its AFIX
// candidates: one whose text up to its first "_" is already listed is
// left out (all are kept while the list is empty).
void keep_angle_restraints(Restraints_Run& run, const Triangle& t, const std::string& li, const std::string& lj,
                           const std::string& lk, const Neighbour& J, const Neighbour& K) {
  // Help lines go to the file at once, under the heading of the current atom, while AFIX lines
  // wait in tkr_angles for the end. Repeats are filtered for the AFIX lines only.
  auto help = [&](const std::string& a, const std::string& b, const std::string& c, int i1, int i2, const Vec3& t1,
                  const Vec3& t2, float v, float s) {
    *run.R << fixed(a, 6) << ' ' << fixed(b, 6) << ' ' << fixed(c, 6) << ' ' << fortran_io::write_I(i1, 3)
           << fortran_io::write_I(i2, 4) << ' ' << trans3(t1, 8, 4) << ' ' << trans3(t2, 8, 4) << f(v, 7, 2)
           << f(s, 7, 2) << '\n';
  };
  // Absolute values are summed so that opposite components cannot cancel: (0.5, -0.5, 0) gives 1
  // and not 0.
  auto tsum = [](const Vec3& v) { return std::fabs(v[0]) + std::fabs(v[1]) + std::fabs(v[2]); };
  const bool c1 = t.Aj >= run.ang_min, c2 = t.Ak >= run.ang_min;
  // For the angle at the centre a neighbour opens the line and is written without a symmetry code,
  // so it must have rotation index 1 and no translation. If both neighbours qualify, the angle is
  // kept twice, once from each end.
  const bool c3 = t.Ai >= run.ang_min && J.it == 1 && tsum(J.T) < 0.001f;
  const bool c4 = t.Ai >= run.ang_min && K.it == 1 && tsum(K.T) < 0.001f;
  if (c1) help(li, lj, lk, J.it, K.it, J.T, K.T, t.Aj, t.sAj);
  if (c2) help(li, lk, lj, K.it, J.it, K.T, J.T, t.Ak, t.sAk);
  if (c3) help(ltrim(lj), li, lk, 1, K.it, J.T, K.T, t.Ai, t.sAi);
  if (c4) help(ltrim(lk), " " + li, lj, 1, J.it, K.T, J.T, t.Ai, t.sAi);
  const std::string cj = sym_code(J.op, J.tr), ck = sym_code(K.op, K.tr);
  const std::string ri = rtrim(li), rj = rtrim(lj), rk = rtrim(lk);
  std::vector<std::string> cand;
  auto afix = [&](float v, float s, const std::string& text) {
    cand.push_back(fixed("AFIX " + f(v, 9, 3) + f(s, 9, 3) + text, 132));
  };
  // The central atom is never moved, so it stands without a code; the codes follow the labels of
  // the neighbours they place.
  if (c1) afix(t.Aj, t.sAj, "  " + ri + " " + rj + cj + " " + rk + ck);
  if (c2) afix(t.Ak, t.sAk, "  " + ri + " " + rk + ck + " " + rj + cj);
  if (c3) afix(t.Ai, t.sAi, " " + rj + "  " + ri + " " + rk + ck);
  if (c4) afix(t.Ai, t.sAi, " " + rk + "  " + ri + " " + rj + cj);
  // Read once before the loop: otherwise the first candidate added would switch on the comparison
  // for the others of the same triangle.
  const bool was_empty = run.tkr_angles.empty();
  for (const std::string& c : cand) {
    if (was_empty) {
      run.tkr_angles.push_back(c);
      continue;
    }
    // The compared text runs from AFIX through angle, sigma and labels up to and including the
    // first underscore. Two lines that differ only after it count as repeats. Without an
    // underscore the whole trimmed line is compared.
    const auto us = c.find('_');
    const std::size_t len = us == std::string::npos ? rtrim(c).size() : us + 1;
    bool dup = false;
    for (const std::string& s : run.tkr_angles)
      if (s.compare(0, len, c, 0, len) == 0) {
        dup = true;
        break;
      }
    if (!dup) run.tkr_angles.push_back(c);
  }
}

// The angles at atom i between pairs of its neighbours within d_angle.
void angles_around(Restraints_Run& run, int i, const Vec3& xo, const std::vector<Neighbour>& nb, int count,
                   float d_angle) {
  // Needs the results of distances_around for the same atom i, since row i and nb must describe
  // the same neighbours.
  const auto& C = Coordination_Info;
  const auto& ai = run.atoms.Atoms[i];
  const std::string lab6 = label6(ai.Label);
  if (run.R) *run.R << "=> Help for possible angle restraints around atom " << fixed(ai.Label, 20) << '\n';
  if (run.listing) angle_header(*run.listing, lab6, xo);
  for (int j = 0; j < count; ++j) {
    const float dij = C.Neighbour_Dist[i][j], sij = C.Neighbour_Dist_Sigma[i][j];
    // The lower limit keeps zero lengths out of the divisions in triangle; the upper one limits
    // the angles to close neighbours.
    if (dij < 0.001f || dij > d_angle) continue;
    // Starting at j + 1 takes each pair once: four neighbours in range give six triangles.
    for (int k = j + 1; k < count; ++k) {
      const float dik = C.Neighbour_Dist[i][k], sik = C.Neighbour_Dist_Sigma[i][k];
      if (dik < 0.001f || dik > d_angle) continue;
      float djk = 0.0f, sjk = 0.0f;
      // Measured between the two image positions, not between the listed positions of the atoms.
      Distance_And_Sigma(run.cell, run.D, nb[k].x, nb[j].x, nb[k].sx, nb[j].sx, djk, sjk);
      // Images of two different atoms can fall on the same point, and that side is a divisor in
      // triangle.
      if (djk < 0.0001f) continue;
      const Triangle t = triangle(dij, sij, dik, sik, djk, sjk);
      const Neighbour& J = nb[j];
      const Neighbour& K = nb[k];
      const std::string lj = label6(run.atoms.Atoms[J.atom].Label), lk = label6(run.atoms.Atoms[K.atom].Label);
      if (run.listing) list_angles(*run.listing, t, lab6, lj, lk, J, K);
      if (run.R) keep_angle_restraints(run, t, ai.Label, lj, lk, J, K);
      // The CIF loop takes only the angle at the centre. The other two angles of the triangle go
      // to the listing and the restraints.
      if (run.cif && t.Ai > 45.0f)
        run.cif_angles.push_back(fixed(lj, 4) + " " + fixed(lab6, 4) + " " + lk + fixed(std_text(t.Ai, t.sAi), 12) +
                                 " " + rtrim(cif_code(J.op, J.tr)) + " " + rtrim(cif_code(K.op, K.tr)) + " ?");
    }
  }
}

// Needs an open file and can run only after the last atom, because each count is printed ahead of
// its list.
void write_restraint_lists(const Restraints_Run& run) {
  std::ostream& R = *run.R;
  R << "\n=> Total number of independent distances: "
    << fortran_io::write_I(static_cast<long long>(run.dist_lines.size()), 5) << '\n';
  R << "   List of possible restraints: \n\n";
  R << " At1   At2  ITnum     T1        T2        T3          DIST   SIGMA\n";
  for (const std::string& s : run.dist_lines) R << "  " << rtrim(s) << '\n';
  R << "\n   ========================================= \n"
    << "   List of possible restraints in TKR format \n"
    << "   ========================================= \n\n";
  R << "\n=> Total number of independent distance restraints: "
    << fortran_io::write_I(static_cast<long long>(run.tkr_dist.size()), 5) << '\n';
  for (const std::string& s : run.tkr_dist) R << rtrim(s) << '\n';
  R << "\n=> Total number of possible angle restraints: "
    << fortran_io::write_I(static_cast<long long>(run.tkr_angles.size()), 5) << '\n';
  for (const std::string& s : run.tkr_angles) R << rtrim(s) << '\n';
}

// A loop without entries is left out entirely, because a CIF loop header must be followed by
// values.
void write_cif_geometry_loops(std::ostream& cif, const Restraints_Run& run) {
  if (!run.cif_bonds.empty()) {
    cif << "loop_\n   _geom_bond_atom_site_label_1\n   _geom_bond_atom_site_label_2\n"
        << "   _geom_bond_distance\n   _geom_bond_site_symmetry_2\n   _geom_bond_publ_flag\n";
    for (const std::string& s : run.cif_bonds) cif << rtrim(s) << '\n';
  }
  if (!run.cif_angles.empty()) {
    cif << "\nloop_\n   _geom_angle_atom_site_label_1\n   _geom_angle_atom_site_label_2\n"
        << "   _geom_angle_atom_site_label_3\n   _geom_angle\n   _geom_angle_site_symmetry_1\n"
        << "   _geom_angle_site_symmetry_3\n   _geom_angle_publ_flag\n";
    for (const std::string& s : run.cif_angles) cif << rtrim(s) << '\n';
  }
}

}  // namespace

// Runs atom by atom: distances_around collects the neighbours and records their distances, then
// angles_around uses them for the angles. Listing and help lines are written on the way, whereas
// the restraint lists and CIF loops are gathered in the run and written after the last atom.
// Listing, Restraints_Unit and Cif each switch on their own output. Failures are reported through
// the module's error state, which is cleared first.
void Write_Restraints_File(float d_max, float d_angle, const Cell_Type& Cell, const Space_Group_Type& SpG,
                           const Atom_List_Type& A, std::ostream* Listing, std::optional<int> Restraints_Unit,
                           std::ostream* Cif, const std::optional<std::string>& File_Name,
                           std::optional<float> D_Restraint, std::optional<float> Angle_Min) {
  Init_Err_Geometry();
  // The stated count and the real array size are both respected, and a negative count becomes
  // zero, so the loops cannot run past the array.
  const int natoms = std::max(0, std::min<int>(A.Natoms, static_cast<int>(A.Atoms.size())));
  const int nops = std::max(0, std::min<int>(SpG.General_Multip, static_cast<int>(SpG.SymOp.size())));
  int max_coord = 0;
  Allocate_Coordination_Arrays(natoms, SpG.General_Multip, d_max, max_coord);
  // Without a given limit every distance found is a restraint candidate, and angles below 45
  // degrees are left out.
  Restraints_Run run(Cell, SpG, A, Listing, Cif, D_Restraint.value_or(d_max), Angle_Min.value_or(45.0f));
  try {
    TELK_Crystal_Metrics::Get_Deriv_Orth_Cell(Cell, run.D, std::string("A"));
    // The helper has already set the error, and there is no open stream to close at this point.
    if (Restraints_Unit && !open_restraints_file(run, *Restraints_Unit, File_Name)) return;
    run.rot_index = rotation_indexes(SpG, nops);
    if (Cif) write_cif_symmetry(*Cif, SpG, nops);

    const std::vector<Vec3> x = atom_positions(A);
    Image_Search S(Cell, operator_images(x, SpG, nops), natoms, nops, {}, d_max);
    const char* h4 =
        " Orig. extr. p.equiv.           Distance      x_ext   y_ext   z_ext  (tx,ty,tz)     Sym. op.";
    std::vector<Neighbour> nb;
    for (int i = 0; i < natoms; ++i) {
      const std::string lab6 = label6(A.Atoms[i].Label);
      if (Listing) distance_header(*Listing, d_max, lab6, x[i], h4);
      int count = 0;
      // The error is set before closing so that a failing close cannot replace it. The help text
      // already written stays in the file, but the final lists are not added.
      if (!distances_around(run, S, x[i], i, nb, count)) {
        set_error(" => Too many distances around atom: " + lab6);
        run.close_restraints();
        return;
      }
      Coordination_Info.Coord_Count[i] = count;
      // A d_angle of zero or less turns the angles off; the angle lists then stay empty and no CIF
      // angle loop appears.
      if (d_angle > 0.001f) angles_around(run, i, x[i], nb, count, d_angle);
    }
    if (run.R) {
      write_restraint_lists(run);
      run.close_restraints();
    }
    if (Cif) write_cif_geometry_loops(*Cif, run);
  } catch (const std::exception&) {
    // Reached for any standard exception thrown in the block. The restraints file is closed here
    // too, so the unit is not left open.
    set_error(" => Not enough memory for the distance calculation");
    run.close_restraints();
  }
}

}  // namespace TELK_Geometry_Calc

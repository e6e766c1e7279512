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
#include "lib/maths/strings/string_utilities.h"

namespace TELK_Geometry_Calc {

using namespace detail;
using TELK_Math_General::Acosd_sp;

namespace {

constexpr double kDeg = 57.29577951308232;
const char* const kEq = "#=============================================================================#";

std::string std_text(float v, float s) {
  std::string t;
  TELK_String_Utilities::SetNum_Std(v, s, t, 20);
  return fixed(t, 20);
}

std::string sym_code(int op, const Vec3& t) {
  std::string c;
  TELK_Crystallographic_Symmetry::Write_SymTrans_Code(op, t, c);
  return rtrim(c);
}

// " ", operator (I3), "_", translation digits (3I1).
std::string cif_code(int op, const Vec3& t) {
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
  int atom = 0;
};

}  // namespace

void Write_Restraints_File(float d_max, float d_angle, const Cell_Type& Cell, const Space_Group_Type& SpG,
                           const Atom_List_Type& A, std::ostream* Listing, std::optional<int> Restraints_Unit,
                           std::ostream* Cif, const std::optional<std::string>& File_Name,
                           std::optional<float> D_Restraint, std::optional<float> Angle_Min) {
  Init_Err_Geometry();
  const int natoms = std::max(0, std::min<int>(A.Natoms, static_cast<int>(A.Atoms.size())));
  const int nops = std::max(0, std::min<int>(SpG.General_Multip, static_cast<int>(SpG.SymOp.size())));
  int max_coord = 0;
  Allocate_Coordination_Arrays(natoms, SpG.General_Multip, d_max, max_coord);
  auto& C = Coordination_Info;
  const float d_restr = D_Restraint.value_or(d_max);
  const float ang_min = Angle_Min.value_or(45.0f);
  std::ostream* R = nullptr;
  int unit = 0;
  auto close_restraints = [&]() {
    if (!R) return;
    std::string msg;
    if (!fortran_io::close_unit(unit, &msg) && !Err_Geometry) set_error(" => Error writing the restraints file: " + msg);
    R = nullptr;
  };
  try {
    TELK_Crystal_Metrics::Deriv3x3x6 D{};
    TELK_Crystal_Metrics::Get_Deriv_Orth_Cell(Cell, D, std::string("A"));

    if (Restraints_Unit) {
      unit = *Restraints_Unit;
      const std::string name =
          File_Name && !rtrim(*File_Name).empty() ? rtrim(*File_Name) : std::string("TELK_Restraints.tpcr");
      std::string msg;
      if (!fortran_io::open_unit(unit, name, fortran_io::UnitMode::Replace, &msg) ||
          !(R = fortran_io::unit_stream(unit))) {
        set_error(" => The restraints file cannot be opened: " + name);
        return;
      }
      *R << " FILE with lines for soft distance and angle constraints (restraints).\n"
         << " It is intended to help editing PCR files with restraints by pasting, \n"
         << " after correcting the values as wished, to the appropriate lines.  \n"
         << " Lines with repeated identical distances have been excluded because symmetry \n"
         << " already force a hard constraint.\n"
         << " Accidental coincidences have also been excluded, check that in list of distances! \n"
         << "\n Warning! \n"
         << " Symmetry constrained angles have not been eliminated,\n"
         << " this has to be performed by hand!\n\n";
    }
    std::vector<int> rot_index(static_cast<std::size_t>(nops), 0);
    for (int j = 0; j < nops; ++j) {
      int isl = 0;
      if (SpG.Hexagonal_Axes)
        TELK_Crystallographic_Symmetry::SearchOp(SpG.SymOp[j].Rot, 25, 36, isl);
      else
        TELK_Crystallographic_Symmetry::SearchOp(SpG.SymOp[j].Rot, 1, 24, isl);
      rot_index[j] = isl;
    }
    if (Cif) {
      *Cif << " \n" << kEq << "\n#                      UNIT CELL INFORMATION                                  #\n"
           << kEq << '\n';
      *Cif << "_symmetry_cell_setting                " << rtrim(SpG.Crystal_Sys) << '\n';
      *Cif << "_symmetry_space_group_name_H-M       '" << rtrim(SpG.HM_Symbol) << "'\n";
      *Cif << "_symmetry_space_group_name_Hall      '" << rtrim(SpG.Hall_Symbol) << "'\n";
      *Cif << " \nloop_\n    _symmetry_equiv_pos_as_xyz   #<--must include 'x,y,z'\n";
      for (int j = 0; j < nops; ++j) *Cif << "'" << op_text(SpG, j) << "'\n";
      *Cif << " \n" << kEq << "\n#                       MOLECULAR GEOMETRY                                    #\n"
           << kEq << '\n';
    }

    const std::vector<Vec3> x = atom_positions(A);
    Image_Search S(Cell, operator_images(x, SpG, nops), natoms, nops, {}, d_max);
    const fortran_io::Format dline = fortran_io::Format::parse("(a,3i4,a,a,a,a,a,a12,3F8.4,a,t85,a)");
    const char* h4 =
        " Orig. extr. p.equiv.           Distance      x_ext   y_ext   z_ext  (tx,ty,tz)     Sym. op.";
    // The lists grow as needed.
    std::vector<std::string> dist_lines, tkr_dist, tkr_angles, cif_bonds, cif_angles;
    std::vector<Neighbour> nb;
    std::unordered_set<std::string> dist_keys;

    for (int i = 0; i < natoms; ++i) {
      const auto& ai = A.Atoms[i];
      const Vec3 xo = x[i], so = ai.Coord_Sigma;
      const std::string lab6 = label6(ai.Label);
      if (Listing) distance_header(*Listing, d_max, lab6, xo, h4);
      nb.clear();
      int count = 0;
      bool overflow = false;
      S.run(xo, [&](const Search_Image& im) {
        const Vec3 sk = A.Atoms[im.k].Coord_Sigma;
        float d = 0.0f, sd = 0.0f;
        Distance_And_Sigma(Cell, D, xo, im.x, so, sk, d, sd);
        if (count + 1 > C.Max_Coordination) {
          overflow = true;
          return false;
        }
        const Vec3 tr{static_cast<float>(im.t[0]), static_cast<float>(im.t[1]), static_cast<float>(im.t[2])};
        C.Neighbour_Dist[i][count] = d;
        C.Neighbour_Dist_Sigma[i][count] = sd;
        C.Neighbour_Atom[i][count] = im.k + 1;
        C.Neighbour_Op[i][count] = im.s + 1;
        C.Neighbour_Trans[i][count] = tr;
        ++count;
        Neighbour e;
        e.x = im.x;
        e.sx = sk;
        e.tr = tr;
        e.T = add(SpG.SymOp[im.s].Tr, tr);
        e.it = rot_index[im.s];
        e.op = im.s + 1;
        e.atom = im.k;
        nb.push_back(e);
        const std::string dtext = std_text(d, sd);
        const std::string& lk = A.Atoms[im.k].Label;
        if (Listing)
          for (const std::string& rec :
               dline.write({std::string(" "), static_cast<long long>(i + 1), static_cast<long long>(im.k + 1),
                            static_cast<long long>(im.s + 1), std::string("  ("), lab6, std::string(")-("),
                            label6(lk), std::string("):"), dtext, static_cast<double>(im.x[0]),
                            static_cast<double>(im.x[1]), static_cast<double>(im.x[2]), "  " + trans_text(tr),
                            op_text(SpG, im.s)}))
            *Listing << rec << '\n';
        if (R && d <= d_restr) {
          const std::string cand = fixed(ai.Label, 4) + "  " + fixed(lk, 4) + fortran_io::write_I(e.it, 5) +
                                   trans3(e.T, 10, 5) + "     " + f(d, 7, 4) + f(sd, 7, 4);
          const std::string c132 = fixed(cand, 132);
          // same two labels in either order and the same distance and sigma text
          const std::string l1 = c132.substr(0, 4), l2 = c132.substr(6, 4);
          const std::string key = std::min(l1, l2) + std::max(l1, l2) + c132.substr(50);
          if (dist_keys.insert(key).second) {
            dist_lines.push_back(c132);
            tkr_dist.push_back("DFIX " + f(d, 9, 5) + f(sd, 9, 5) + "  " + rtrim(ai.Label) + "  " + rtrim(lk) +
                               sym_code(e.op, tr));
          }
        }
        if (Cif)
          cif_bonds.push_back(fixed(ai.Label, 4) + "  " + fixed(lk, 4) + " " + fixed(dtext, 12) +
                              fixed(cif_code(e.op, tr) + " ?", 12));
        return true;
      });
      if (overflow) {
        set_error(" => Too many distances around atom: " + lab6);
        close_restraints();
        return;
      }
      C.Coord_Count[i] = count;
      if (d_angle <= 0.001f) continue;

      if (R) *R << "=> Help for possible angle restraints around atom " << fixed(ai.Label, 20) << '\n';
      if (Listing) angle_header(*Listing, lab6, xo);
      for (int j = 0; j < count; ++j) {
        const float dij = C.Neighbour_Dist[i][j], sij = C.Neighbour_Dist_Sigma[i][j];
        if (dij < 0.001f || dij > d_angle) continue;
        for (int k = j + 1; k < count; ++k) {
          const float dik = C.Neighbour_Dist[i][k], sik = C.Neighbour_Dist_Sigma[i][k];
          if (dik < 0.001f || dik > d_angle) continue;
          float djk = 0.0f, sjk = 0.0f;
          Distance_And_Sigma(Cell, D, nb[k].x, nb[j].x, nb[k].sx, nb[j].sx, djk, sjk);
          if (djk < 0.0001f) continue;
          const float Ai = Acosd_sp(0.5f * (dij / dik + dik / dij - djk * djk / (dij * dik)));
          const float Ak = Acosd_sp(0.5f * (djk / dik + dik / djk - dij * dij / (djk * dik)));
          const float Aj = 180.0f - Ai - Ak;
          auto sq = [](float v) { return v * v; };
          const float sAi = static_cast<float>(
              kDeg * std::sqrt(sq(sij / dij) + sq(sik / dik) + sq(djk * sjk / (dij * dik))));
          const float sAk = static_cast<float>(
              kDeg * std::sqrt(sq(sik / dik) + sq(sjk / djk) + sq(dij * sij / (dik * djk))));
          const float sAj = static_cast<float>(
              kDeg * std::sqrt(sq(sjk / djk) + sq(sij / dij) + sq(dik * sik / (dij * djk))));
          const Neighbour& J = nb[j];
          const Neighbour& K = nb[k];
          const std::string lj = label6(A.Atoms[J.atom].Label), lk = label6(A.Atoms[K.atom].Label);
          if (Listing) {
            *Listing << "\n     Atm-1   Atm-2   Atm-3           " << fixed(" d12 =" + std_text(dij, sij), 21)
                     << fixed("  d23 =" + std_text(dik, sik), 21) << fixed("   d13 =" + std_text(djk, sjk), 21)
                     << '\n';
            auto aline = [&](const std::string& a, const std::string& b, const std::string& c, float v, float s) {
              *Listing << "    (" << a << ")-(" << b << ")-(" << c << "):" << fixed(std_text(v, s), 12) << '\n';
            };
            aline(lj, lab6, lk, Ai, sAi);
            aline(lab6, lk, lj, Ak, sAk);
            aline(lab6, lj, lk, Aj, sAj);
            *Listing << "         (" << lj << ") :" << pos_text(J.x, 9, 5) << "  (" << lk << ") :"
                     << pos_text(K.x, 9, 5) << '\n';
          }
          if (R) {
            const std::string li = ai.Label;
            auto help = [&](const std::string& a, const std::string& b, const std::string& c, int i1, int i2,
                            const Vec3& t1, const Vec3& t2, float v, float s) {
              *R << fixed(a, 6) << ' ' << fixed(b, 6) << ' ' << fixed(c, 6) << ' ' << fortran_io::write_I(i1, 3)
                 << fortran_io::write_I(i2, 4) << ' ' << trans3(t1, 8, 4) << ' ' << trans3(t2, 8, 4) << f(v, 7, 2)
                 << f(s, 7, 2) << '\n';
            };
            auto tsum = [](const Vec3& t) { return std::fabs(t[0]) + std::fabs(t[1]) + std::fabs(t[2]); };
            const bool c1 = Aj >= ang_min, c2 = Ak >= ang_min;
            const bool c3 = Ai >= ang_min && J.it == 1 && tsum(J.T) < 0.001f;
            const bool c4 = Ai >= ang_min && K.it == 1 && tsum(K.T) < 0.001f;
            if (c1) help(li, lj, lk, J.it, K.it, J.T, K.T, Aj, sAj);
            if (c2) help(li, lk, lj, K.it, J.it, K.T, J.T, Ak, sAk);
            if (c3) help(ltrim(lj), li, lk, 1, K.it, J.T, K.T, Ai, sAi);
            if (c4) help(ltrim(lk), " " + li, lj, 1, J.it, K.T, J.T, Ai, sAi);
            const std::string cj = sym_code(J.op, J.tr), ck = sym_code(K.op, K.tr);
            const std::string ri = rtrim(li), rj = rtrim(lj), rk = rtrim(lk);
            std::vector<std::string> cand;
            auto afix = [&](float v, float s, const std::string& text) {
              cand.push_back(fixed("AFIX " + f(v, 9, 3) + f(s, 9, 3) + text, 132));
            };
            if (c1) afix(Aj, sAj, "  " + ri + " " + rj + cj + " " + rk + ck);
            if (c2) afix(Ak, sAk, "  " + ri + " " + rk + ck + " " + rj + cj);
            if (c3) afix(Ai, sAi, " " + rj + "  " + ri + " " + rk + ck);
            if (c4) afix(Ai, sAi, " " + rk + "  " + ri + " " + rj + cj);
            const bool was_empty = tkr_angles.empty();
            for (const std::string& c : cand) {
              if (was_empty) {
                tkr_angles.push_back(c);
                continue;
              }
              const auto us = c.find('_');
              const std::size_t len = us == std::string::npos ? rtrim(c).size() : us + 1;
              bool dup = false;
              for (const std::string& s : tkr_angles)
                if (s.compare(0, len, c, 0, len) == 0) {
                  dup = true;
                  break;
                }
              if (!dup) tkr_angles.push_back(c);
            }
          }
          if (Cif && Ai > 45.0f)
            cif_angles.push_back(fixed(lj, 4) + " " + fixed(lab6, 4) + " " + lk + fixed(std_text(Ai, sAi), 12) +
                                 " " + rtrim(cif_code(J.op, J.tr)) + " " + rtrim(cif_code(K.op, K.tr)) + " ?");
        }
      }
    }

    if (R) {
      *R << "\n=> Total number of independent distances: " << fortran_io::write_I(static_cast<long long>(dist_lines.size()), 5)
         << '\n';
      *R << "   List of possible restraints: \n\n";
      *R << " At1   At2  ITnum     T1        T2        T3          DIST   SIGMA\n";
      for (const std::string& s : dist_lines) *R << "  " << rtrim(s) << '\n';
      *R << "\n   ========================================= \n"
         << "   List of possible restraints in TKR format \n"
         << "   ========================================= \n\n";
      *R << "\n=> Total number of independent distance restraints: "
         << fortran_io::write_I(static_cast<long long>(tkr_dist.size()), 5) << '\n';
      for (const std::string& s : tkr_dist) *R << rtrim(s) << '\n';
      *R << "\n=> Total number of possible angle restraints: "
         << fortran_io::write_I(static_cast<long long>(tkr_angles.size()), 5) << '\n';
      for (const std::string& s : tkr_angles) *R << rtrim(s) << '\n';
      close_restraints();
    }
    if (Cif) {
      if (!cif_bonds.empty()) {
        *Cif << "loop_\n   _geom_bond_atom_site_label_1\n   _geom_bond_atom_site_label_2\n"
             << "   _geom_bond_distance\n   _geom_bond_site_symmetry_2\n   _geom_bond_publ_flag\n";
        for (const std::string& s : cif_bonds) *Cif << rtrim(s) << '\n';
      }
      if (!cif_angles.empty()) {
        *Cif << "\nloop_\n   _geom_angle_atom_site_label_1\n   _geom_angle_atom_site_label_2\n"
             << "   _geom_angle_atom_site_label_3\n   _geom_angle\n   _geom_angle_site_symmetry_1\n"
             << "   _geom_angle_site_symmetry_3\n   _geom_angle_publ_flag\n";
        for (const std::string& s : cif_angles) *Cif << rtrim(s) << '\n';
      }
    }
  } catch (const std::exception&) {
    set_error(" => Not enough memory for the distance calculation");
    close_restraints();
  }
}

}  // namespace TELK_Geometry_Calc

// Reader of the cctbx fixture of the space-group core tests and the record
// built from it in the operator order of a constructed group.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lib/maths/general/math_general.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"

namespace sg_test {

namespace CS = TELK_Crystallographic_Symmetry;

// One O line. The sign of type separates proper operators (1, 2, 3, 4, 6) from improper ones (-1,
// -2, -3, -4, -6), with -2 for reflections. Intrinsic is the screw or glide part of tr, and origin
// is a point on the element, or the inversion point of a rotoinversion.
struct Fixture_Op {
  CS::IMat3 rot{};
  CS::Vec3 tr{};
  int type = 0, sense = 0;
  CS::IVec3 ev{};
  CS::Vec3 intrinsic{};
  CS::Vec3 origin{};
};

// One W line. With n_independent at 6 the displacement tensor is unconstrained and directions
// stays empty; below 6 it holds that many six-component vectors.
struct Fixture_Site {
  std::string letter;
  int multiplicity = 0;
  CS::Vec3 point{};
  int n_independent = 6;
  std::vector<std::array<double, 6>> directions;
};

// One G line plus the L, S, O and W lines that follow it. The first entry of ltr has to be the
// zero vector, because build_group skips it as the identity block.
struct Fixture_Group {
  std::string hall, point_group, laue;
  int n_smx = 0, n_ltr = 0;
  bool centric = false;
  CS::Vec3 inv_t{};
  std::vector<CS::Vec3> ltr;
  std::vector<CS::Sym_Oper_Type> smx;
  std::vector<Fixture_Op> ops;
  std::vector<Fixture_Site> sites;
};

// Accepts a plain number or a fraction: "-1/4" splits at the slash into -1 and 4 and gives -0.25.
// A missing token leaves the word empty, on which std::stod throws.
inline double read_frac(std::istream& in) {
  std::string w;
  in >> w;
  const auto slash = w.find('/');
  if (slash == std::string::npos) return std::stod(w);
  return std::stod(w.substr(0, slash)) / std::stod(w.substr(slash + 1));
}

inline CS::Vec3 read_vec(std::istream& in) {
  CS::Vec3 v{};
  for (float& c : v) c = static_cast<float>(read_frac(in));
  return v;
}

inline CS::IMat3 read_rot(std::istream& in) {
  CS::IMat3 r{};
  for (auto& row : r)
    for (int& c : row) in >> c;
  return r;
}

// The file is parsed on the first call and kept for the whole run, so pointers to the groups stay
// valid. A file that cannot be opened yields an empty list rather than an error.
inline const std::vector<Fixture_Group>& cctbx_groups() {
  static const std::vector<Fixture_Group> groups = [] {
    std::vector<Fixture_Group> g;
    std::ifstream f(std::string(TELK_SOURCE_DIR) + "/lib/symmetry/spacegroups/tests/data/cctbx_groups.txt");
    std::string line;
    while (std::getline(f, line)) {
      if (line.empty() || line[0] == '#') continue;
      // Drops the tag letter and the blank after it, so a data line needs at least two characters.
      std::istringstream in(line.substr(2));
      switch (line[0]) {
        case 'G': {
          Fixture_Group x;
          int c = 0;
          in >> x.n_smx >> x.n_ltr >> c;
          x.centric = c != 0;
          x.inv_t = read_vec(in);
          in >> x.point_group >> x.laue;
          // The Hall symbol contains blanks, so it is cut from the raw line, two characters after
          // the start of the bar, instead of being read as a token.
          x.hall = line.substr(line.find('|') + 2);
          g.push_back(x);
          break;
        }
        // This and the cases below attach to the latest group, so a G line must come before them.
        case 'L': g.back().ltr.push_back(read_vec(in)); break;
        case 'S': {
          CS::Sym_Oper_Type o;
          o.Rot = read_rot(in);
          o.Tr = read_vec(in);
          g.back().smx.push_back(o);
          break;
        }
        case 'O': {
          Fixture_Op o;
          o.rot = read_rot(in);
          o.tr = read_vec(in);
          in >> o.type >> o.sense >> o.ev[0] >> o.ev[1] >> o.ev[2];
          o.intrinsic = read_vec(in);
          o.origin = read_vec(in);
          g.back().ops.push_back(o);
          break;
        }
        case 'W': {
          Fixture_Site s;
          in >> s.letter >> s.multiplicity;
          s.point = read_vec(in);
          in >> s.n_independent;
          // Swallows the separator token between the count and the directions; left in the stream,
          // it would reach read_frac and throw.
          std::string bar;
          in >> bar;
          if (s.n_independent < 6)
            for (int k = 0; k < s.n_independent; ++k) {
              std::array<double, 6> d{};
              for (double& v : d) v = read_frac(in);
              s.directions.push_back(d);
            }
          g.back().sites.push_back(s);
          break;
        }
        default: break;
      }
    }
    return g;
  }();
  return groups;
}

// The record of a group in the order of a constructed one: the reduced set,
// its inversion copies, then each centring block.  Installs the lattice.
inline CS::Space_Group_Type build_group(const Fixture_Group& x) {
  CS::Space_Group_Type g;
  g.Hall_Symbol = x.hall;
  g.Num_Ops = x.n_smx;
  const bool at_origin = x.inv_t == CS::Vec3{};
  // 1 means no inversion, 2 an inversion at the origin, 0 an inversion elsewhere.
  g.Centred = !x.centric ? 1 : at_origin ? 2 : 0;
  // The inversion x -> -x + t fixes t/2, so a translation of 1/2 puts the centre at 1/4.
  for (int i = 0; i < 3; ++i) g.Centre_Coord[i] = x.inv_t[i] / 2.0f;
  std::vector<CS::Sym_Oper_Type> base = x.smx;
  if (x.centric)
    for (const auto& o : x.smx) {
      CS::Sym_Oper_Type m;
      for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) m.Rot[i][j] = -o.Rot[i][j];
        // The inversion (-1, t) applied after (R, v) gives (-R, t - v). This can be negative, as
        // in 0 - 1/4, hence the reduction that follows.
        m.Tr[i] = x.inv_t[i] - o.Tr[i];
      }
      m.Tr = TELK_Math_General::Modulo_Lat(m.Tr);
      base.push_back(m);
    }
  g.SymOp = base;
  // Starts at 1 because the zero vector would repeat the base block.
  for (std::size_t l = 1; l < x.ltr.size(); ++l)
    for (const auto& o : base) {
      CS::Sym_Oper_Type m = o;
      for (int i = 0; i < 3; ++i) m.Tr[i] += x.ltr[l][i];
      m.Tr = TELK_Math_General::Modulo_Lat(m.Tr);
      g.SymOp.push_back(m);
    }
  g.General_Multip = static_cast<int>(g.SymOp.size());
  g.Num_Lat = static_cast<int>(x.ltr.size());
  g.Latt_trans = x.ltr;
  std::vector<CS::Vec3> cent(x.ltr.begin() + 1, x.ltr.end());
  cent.resize(CS::Max_Lattice_Vectors);
  // Counted from ltr, since cent has just been padded to its full capacity.
  int n = static_cast<int>(x.ltr.size()) - 1;
  CS::Get_Centring_Vectors(n, cent, g.Lattice_Letter);
  CS::Latsym(g.Lattice_Letter);
  std::vector<CS::IMat3> rots;
  // The reduced set lies at the front of SymOp, so the first Num_Ops entries are its rotations.
  for (int k = 0; k < g.Num_Ops; ++k) rots.push_back(g.SymOp[static_cast<std::size_t>(k)].Rot);
  g.Hexagonal_Axes = CS::Is_Hexa(g.Num_Ops, rots);
  for (const auto& o : g.SymOp) {
    std::string s;
    CS::Get_SymSymbI(o.Rot, o.Tr, s);
    g.SymopSymb.push_back(s);
  }
  return g;
}

}  // namespace sg_test

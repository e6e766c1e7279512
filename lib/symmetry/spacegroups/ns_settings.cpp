// A space group expressed in a non-conventional cell and origin.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "lib/maths/general/math_general.h"
#include "lib/maths/math3d/math_3d.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/symmetry/spacegroups/ns_settings_detail.h"
#include "lib/maths/strings/text_helpers.h"

namespace TELK_Crystallographic_Symmetry {

namespace su = TELK_String_Utilities;
namespace mg = TELK_Math_General;

namespace detail {

// Re-expresses a space group in a cell given by a matrix P and an origin shift.
// Setting_Change_NonConv brings the matrix to one orientation, inverts it, and gathers the lattice
// points that fall inside the new cell with centring_search. It then transforms the reduced
// operators and expands them by inversion and centring into the full list, from which the symbols
// are made. The lattice result is read from the module's Lattice_Count, Lattice_Vectors and
// Lattice_Code, so these reads must stay after the calls to Get_Centring_Vectors and Latsym.
// Get_Setting_Info writes the cell change as text.
RMat3 to_real(const IMat3& r) {
  RMat3 a{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) a[i][j] = static_cast<float>(r[i][j]);
  return a;
}

bool is_it(const std::string& matkind) {
  // Just the first two characters count, so "ITA" passes, while the mixed case "It" does not and
  // selects the transposed reading.
  const std::string k = matkind.substr(0, std::min<std::size_t>(2, matkind.size()));
  return k == "IT" || k == "it";
}

// The result holds the new axes in its columns. For a' = a+b an IT matrix has (1,1,0) as its first
// column, and a matrix of the other kind has it as its first row.
RMat3 setting_matrix(const RMat3& mat, const std::string& matkind) { return is_it(matkind) ? mat : transpose(mat); }

// P^-1 (t + R o - o) reduced into the cell.
Vec3 new_translation(const RMat3& pinv, const RMat3& r, const Vec3& t, const Vec3& orig) {
  // With P the identity, an inversion at the old origin and o = (1/4,0,0), R o - o is (-1/2,0,0),
  // which reduces to (1/2,0,0).
  const Vec3 ro = matvec(r, orig);
  Vec3 v{};
  for (int i = 0; i < 3; ++i) v[i] = t[i] + ro[i] - orig[i];
  return mg::Modulo_Lat(matvec(pinv, v));
}

// Candidate centring vectors of the new cell (the lattice search shared by the
// setting changes).  Stage 3 runs when |det| (rounded) exceeds 1.
void centring_search(const RMat3& pinv, const Space_Group_Type& spg, int ndet, std::vector<Vec3>& list) {
  constexpr std::size_t cap = Max_Lattice_Vectors - 1;  // the null vector is not listed
  // The plain sum is enough because the vectors tested have been reduced into the cell and have no
  // negative components that could cancel.
  auto nonzero = [](const Vec3& v) { return v[0] + v[1] + v[2] >= 0.0002f; };
  list.clear();
  for (int l = 1; l < spg.Num_Lat && static_cast<std::size_t>(l) < spg.Latt_trans.size(); ++l) {
    const Vec3 v = mg::Modulo_Lat(matvec(pinv, spg.Latt_trans[static_cast<std::size_t>(l)]));
    if (nonzero(v) && list.size() < cap) list.push_back(v);
  }
  // Column c of P^-1 is an old cell axis in new coordinates. When a is doubled the first column is
  // (1/2,0,0), a centring vector of the new cell.
  for (int c = 0; c < 3; ++c) {
    const Vec3 v = mg::Modulo_Lat(Vec3{pinv[0][c], pinv[1][c], pinv[2][c]});
    if (nonzero(v) && list.size() < cap) list.push_back(v);
  }
  if (ndet <= 1) return;
  // A cell of ndet times the volume holds ndet old lattice points, so at most ndet - 1 vectors can
  // be new. For a and b doubled, ndet is 4: the columns gave (1/2,0,0) and (0,1/2,0), and the
  // search adds (1/2,1/2,0) from i1 = i2 = 1.
  const std::size_t target = std::min(list.size() + static_cast<std::size_t>(ndet - 1), cap);
  for (int i1 = 0; i1 < ndet; ++i1)
    for (int i2 = 0; i2 < ndet; ++i2)
      for (int i3 = 0; i3 < ndet; ++i3) {
        if (list.size() >= target) return;
        if (i1 == 0 && i2 == 0 && i3 == 0) continue;
        const Vec3 v = mg::Modulo_Lat(
            matvec(pinv, Vec3{static_cast<float>(i1), static_cast<float>(i2), static_cast<float>(i3)}));
        if (!nonzero(v)) continue;
        bool dup = false;
        for (const Vec3& w : list)
          if (std::fabs(v[0] - w[0]) + std::fabs(v[1] - w[1]) + std::fabs(v[2] - w[2]) < 0.0002f) dup = true;
        if (!dup) list.push_back(v);
      }
}

}  // namespace detail

void Get_Setting_Info(const RMat3& Mat, const Vec3& Orig, std::string& Setstring, const std::string& Matkind,
                      int Len) {
  // Here the new axes are wanted in rows, one per output term, so the transposition is the reverse
  // of the one in setting_matrix.
  const RMat3 g = detail::is_it(Matkind) ? detail::transpose(Mat) : Mat;
  static constexpr char kVar[3] = {'x', 'y', 'z'};
  std::string s;
  for (int i = 0; i < 3; ++i) {
    bool written = false;
    for (int k = 0; k < 3; ++k) {
      const float v = g[i][k];
      if (v == 0.0f) continue;
      std::string t;
      su::Get_Fraction_2Dig(v, t);
      t = text::strip(t);
      // A coefficient of one is dropped and its sign kept: as a later term "+1" becomes "+" and
      // then "+y"; as a first term "+1" vanishes and "-1" leaves "-".
      if (std::fabs(std::fabs(v) - 1.0f) <= 0.0002f) {
        if (written) {
          if (t.size() >= 2) t.erase(1, 1);
        } else if (t.rfind("-1", 0) == 0) {
          t = "-" + t.substr(2);
        } else if (t.rfind("+1", 0) == 0) {
          t = t.substr(2);
        }
      } else if (!written && !t.empty() && t[0] == '+') {
        t.erase(0, 1);
      }
      const std::size_t w = t.find('/');
      if (w != std::string::npos) {
        // The letter goes before the slash: "1/2" becomes "x/2", and "2/3" becomes "2x/3".
        if (w >= 1 && t[w - 1] == '1')
          t[w - 1] = kVar[k];
        else
          t.insert(w, 1, kVar[k]);
      } else {
        t += kVar[k];
      }
      s = detail::rtrim(s) + t;
      written = true;
    }
    if (!written) s = detail::rtrim(s) + "0";
    if (i < 2) s = detail::rtrim(s) + ", ";
  }
  s = detail::rtrim(su::Pack_String(s));
  const std::size_t c1 = s.find(',');
  // The labels go in after packing, which would remove their blanks. "x+y,-x+y,z" becomes "a'=x+y,
  // b'=-x+y, c'=z", and the loop below then turns x, y, z into a, b, c.
  if (c1 != std::string::npos) s = "a'=" + s.substr(0, c1 + 1) + " b'=" + s.substr(c1 + 1);
  const std::size_t c2 = s.rfind(',');
  if (c2 != std::string::npos) s.insert(c2 + 1, " c'=");
  for (char& c : s) {
    if (c == 'x') c = 'a';
    else if (c == 'y') c = 'b';
    else if (c == 'z') c = 'c';
  }
  std::string o;
  su::Frac_Trans_2Dig(Orig, o);
  s = detail::rtrim(s) + "  -> Origin: " + detail::rtrim(o);
  // A negative Len leaves the text uncut.
  if (Len >= 0 && s.size() > static_cast<std::size_t>(Len)) s.resize(static_cast<std::size_t>(Len));
  Setstring = detail::rtrim(s);
}

void Setting_Change_NonConv(const RMat3& Mat, const Vec3& Orig, const Space_Group_Type& SpG,
                            NS_Space_Group_Type& Spgn, const std::string& Matkind) {
  // The result is reset before anything can fail, so a singular matrix leaves an empty group
  // together with the error.
  Spgn = NS_Space_Group_Type{};
  Init_Err_Symm();
  std::string setting;
  Get_Setting_Info(Mat, Orig, setting, Matkind, 180);
  const std::string packed = detail::rtrim(su::Pack_String(SpG.HM_Symbol));
  const RMat3 p = detail::setting_matrix(Mat, Matkind);
  const RMat3 ident{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  const bool identity = mg::Equal_Matrix_R(p, ident, 3);
  const float det = TELK_Math_3D::Determ_A_R(Mat);
  setting = detail::rtrim(setting) + " det: " + fortran_io::write_F(det, 6, 2);

  RMat3 pinv{};
  int ifail = 0;
  TELK_Math_3D::Matrix_Inverse(p, pinv, ifail);
  if (ifail != 0) {
    detail::set_error("Inversion Matrix Failed on: Setting_Change_NonConv");
    return;
  }

  // Lattice of the new cell: the lattice points of a larger right-handed
  // cell are searched as well.
  std::vector<Vec3> cand;
  detail::centring_search(pinv, SpG, det > 1.0f ? detail::nint(det) : 1, cand);
  // The number of real candidates must be taken before the resize, which pads the list with
  // further entries up to its full capacity.
  int count = static_cast<int>(cand.size());
  cand.resize(Max_Lattice_Vectors - 1);
  std::string letter;
  Get_Centring_Vectors(count, cand, letter);
  Latsym(letter, count, cand);
  Spgn.Lattice_Letter = letter;
  Spgn.Lattice_Symbol = (SpG.Lattice_Symbol.empty() ? std::string(" ") : SpG.Lattice_Symbol.substr(0, 1)) + letter;

  // Reduced set
  std::vector<NS_Sym_Oper_Type> ops;
  const int nin = std::min<int>(SpG.Num_Ops, static_cast<int>(SpG.SymOp.size()));
  // The first operator is copied without transformation, which is right for the identity: P^-1 1 P
  // is 1 and its translation stays null. The list must therefore start with it.
  if (nin >= 1) ops.push_back({detail::to_real(SpG.SymOp[0].Rot), SpG.SymOp[0].Tr});
  for (int i = 1; i < nin; ++i) {
    const RMat3 r = detail::to_real(SpG.SymOp[static_cast<std::size_t>(i)].Rot);
    const RMat3 rn = detail::matmul(pinv, detail::matmul(r, p));
    // One operator is kept per rotation part. Those that differ by a lattice translation come back
    // when the centring vectors are applied.
    bool seen = false;
    for (const NS_Sym_Oper_Type& o : ops)
      if (mg::Equal_Matrix_R(o.Rot, rn, 3)) seen = true;
    if (seen) continue;
    ops.push_back({rn, detail::new_translation(pinv, r, SpG.SymOp[static_cast<std::size_t>(i)].Tr, Orig)});
  }
  const int nops = static_cast<int>(ops.size());

  // Centre of symmetry
  Spgn.Centred = SpG.Centred;
  Spgn.Centre_Coord = SpG.Centre_Coord;
  if (Spgn.Centred != 1 && static_cast<std::size_t>(SpG.Num_Ops) < SpG.SymOp.size()) {
    // The entry just after the reduced set is read as the inversion, the same layout that is built
    // below for the new group.
    const Sym_Oper_Type& c = SpG.SymOp[static_cast<std::size_t>(SpG.Num_Ops)];
    const Vec3 t = detail::new_translation(pinv, detail::to_real(c.Rot), c.Tr, Orig);
    // An inversion with translation t has its centre at t/2: t = (1/2,0,0) gives (1/4,0,0) and
    // Centred 0. A null t means the centre is at the new origin, Centred 2.
    if (std::fabs(t[0]) + std::fabs(t[1]) + std::fabs(t[2]) > 0.0006f) {
      Spgn.Centred = 0;
      Spgn.Centre_Coord = {t[0] / 2.0f, t[1] / 2.0f, t[2] / 2.0f};
    } else {
      Spgn.Centred = 2;
      Spgn.Centre_Coord = Vec3{};
    }
  }
  const int fact = Spgn.Centred != 1 ? 2 : 1;
  Spgn.Num_Ops = nops;
  // Lattice_Count includes the null vector, so a primitive acentric group keeps nops operators; 4
  // operators in a centred C cell give 4 * 2 * 2 = 16.
  Spgn.General_Multip = nops * Lattice_Count * fact;
  Spgn.SymOp.assign(static_cast<std::size_t>(Spgn.General_Multip), NS_Sym_Oper_Type{});
  std::copy(ops.begin(), ops.end(), Spgn.SymOp.begin());
  Spgn.Num_Lat = Lattice_Count;
  Spgn.Latt_trans.assign(Lattice_Vectors.begin(), Lattice_Vectors.begin() + Lattice_Count);

  Spgn.Crystal_Sys = SpG.Crystal_Sys;
  Spgn.Laue_Class = SpG.Laue_Class;
  Spgn.Point_Group = SpG.Point_Group;
  Spgn.Spg_Num = SpG.Spg_Num;
  Spgn.Num_Generators = SpG.Num_Generators;
  Spgn.Setting_Info = detail::rtrim(setting.substr(0, std::min<std::size_t>(90, setting.size())));
  Spgn.Bravais = Lattice_Code >= 1 && Lattice_Code <= 8 ? std::string(Bravais_Text[static_cast<std::size_t>(Lattice_Code)])
                                                        : std::string();
  if (Spgn.Centred == 1) {
    Spgn.Centre_Text = "Acentric";
  } else {
    std::string f;
    su::Frac_Trans_2Dig(Spgn.Centre_Coord, f);
    Spgn.Centre_Text = "Centric, -1 at " + detail::rtrim(f);
  }

  if (Spgn.Centred != 1) {
    for (int m = 0; m < nops; ++m) {
      NS_Sym_Oper_Type& d = Spgn.SymOp[static_cast<std::size_t>(nops + m)];
      const NS_Sym_Oper_Type& s = Spgn.SymOp[static_cast<std::size_t>(m)];
      for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) d.Rot[i][j] = -s.Rot[i][j];
        // Inversion through a centre c sends x to 2c - x, so the partner of (R, t) is (-R, 2c -
        // t). Centre_Coord must be final by now, and the block must be complete before the
        // centring loop copies it.
        d.Tr[i] = 2.0f * Spgn.Centre_Coord[i] - s.Tr[i];
      }
      d.Tr = mg::Modulo_Lat(d.Tr);
    }
  }
  if (Spgn.Num_Lat >= 2) {
    const int b = nops * fact;
    for (int L = 1; L < Spgn.Num_Lat; ++L)
      for (int j = 0; j < b; ++j) {
        // Each centring vector fills one block of b operators. With nops = 4 and a centre, b is 8
        // and L = 1 writes entries 8 to 15.
        NS_Sym_Oper_Type& d = Spgn.SymOp[static_cast<std::size_t>(L * b + j)];
        const NS_Sym_Oper_Type& s = Spgn.SymOp[static_cast<std::size_t>(j)];
        d.Rot = s.Rot;
        const Vec3& lt = Spgn.Latt_trans[static_cast<std::size_t>(L)];
        d.Tr = mg::Modulo_Lat(Vec3{s.Tr[0] + lt[0], s.Tr[1] + lt[1], s.Tr[2] + lt[2]});
      }
  }
  Spgn.SymopSymb.assign(static_cast<std::size_t>(Spgn.General_Multip), std::string());
  for (int m = 0; m < Spgn.General_Multip; ++m)
    Get_SymSymbR(Spgn.SymOp[static_cast<std::size_t>(m)].Rot, Spgn.SymOp[static_cast<std::size_t>(m)].Tr,
                 Spgn.SymopSymb[static_cast<std::size_t>(m)]);

  auto cut = [](std::string s, std::size_t n) {
    if (s.size() > n) s.resize(n);
    return detail::rtrim(s);
  };
  Spgn.Hall_Symbol = cut("From:" + detail::rtrim(SpG.Hall_Symbol), 16);
  Spgn.HM_Symbol = cut("From:" + detail::rtrim(SpG.HM_Symbol), 20);
  // An unchanged cell keeps the plain symbol even if the origin moved, as the test looks at the
  // matrix alone.
  if (identity)
    Spgn.HM_Symbol = cut(packed, 20);
  else if (Spgn.Spg_Num == 0)
    Spgn.HM_Symbol = cut("From:" + packed, 20);

  std::vector<std::string> gen;
  if (Spgn.Centred == 1) {
    gen.push_back(letter);
  } else if (Spgn.Centred == 2) {
    gen.push_back("-" + letter);
  } else {
    gen.push_back(letter);
    // A centre away from the origin cannot be shown by the minus sign, so the inversion is given
    // as a generator of its own: entry nops, the partner of the identity.
    if (nops < Spgn.General_Multip) gen.push_back(Spgn.SymopSymb[static_cast<std::size_t>(nops)]);
  }
  if (nops >= 1 && nops <= 3) {
    // A single operator in a primitive acentric cell has no entry 1, hence the test on the
    // multiplicity.
    if (Spgn.General_Multip >= 2) gen.push_back(Spgn.SymopSymb[1]);
  } else if (nops >= 4) {
    gen.push_back(Spgn.SymopSymb[1]);
    gen.push_back(Spgn.SymopSymb[2]);
  }
  std::string gh;
  Get_GenSymb_from_Gener(gen, static_cast<int>(gen.size()), gh);
  Spgn.GHall_Symbol = cut(gh, 90);
}

}  // namespace TELK_Crystallographic_Symmetry

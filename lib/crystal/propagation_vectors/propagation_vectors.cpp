// Group and star of a propagation vector.
#include "lib/crystal/propagation_vectors/propagation_vectors.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>
#include <iostream>
#include <ostream>

#include "lib/crystal/reflct_util/reflections_utilities.h"
#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"

namespace TELK_Propagation_Vectors {

namespace CS = TELK_Crystallographic_Symmetry;

namespace {

constexpr int Max_Arms = 48;
constexpr int Max_Coset = 48;
constexpr int Max_Index = 192;

namespace RU = TELK_Reflections_Utilities;

Vec3 neg(const Vec3& v) { return {-v[0], -v[1], -v[2]}; }

// The centring letter: of a Bravais symbol ("aP", "mC", "cF") its second
// letter, the first being the crystal family.
char lattice_char(const std::string& latt) {
  const auto p = latt.find_first_not_of(' ');
  if (p == std::string::npos) return ' ';
  if (p + 1 < latt.size() && std::islower(static_cast<unsigned char>(latt[p])) &&
      std::isupper(static_cast<unsigned char>(latt[p + 1])))
    return latt[p + 1];
  return latt[p];
}

using text::rtrim;

// k R_i, operator i counted from 1.
Vec3 image(const Vec3& k, const Space_Group_Type& sg, int i) {
  return RU::Hr_R(k, sg.SymOp[static_cast<std::size_t>(i - 1)]);
}

std::string symbol(const Space_Group_Type& sg, int i) {
  if (i < 1 || i > static_cast<int>(sg.SymopSymb.size())) return std::string();
  return rtrim(sg.SymopSymb[static_cast<std::size_t>(i - 1)]);
}

}  // namespace

bool K_Equiv_Lattice(const Vec3& h, const Vec3& k, const std::string& Latt) {
  const Vec3 d{h[0] - k[0], h[1] - k[1], h[2] - k[2]};
  if (!TELK_Math_General::ZbelongV(d)) return false;
  // The whole numbers modulo 6 (the tests below ask for parities and for
  // multiples of 3): exact for any float, and their sums cannot overflow.
  auto mod6 = [](float x) { return static_cast<long long>(std::fmod(std::nearbyint(x), 6.0f)); };
  const long long H1 = mod6(d[0]), H2 = mod6(d[1]), H3 = mod6(d[2]);
  auto even = [](long long v) { return v % 2 == 0; };
  switch (lattice_char(Latt)) {
    case 'P': case 'p': return true;
    case 'A': case 'a': return even(H2 + H3);
    case 'B': case 'b': return even(H1 + H3);
    case 'C': case 'c': return even(H1 + H2);
    case 'I': case 'i': return even(H1 + H2 + H3);
    case 'R': case 'r': return (-H1 + H2 + H3) % 3 == 0;
    case 'F': case 'f': return even(H2 + H3) && even(H1 + H3) && even(H1 + H2);
    default: return false;
  }
}

bool K_Equiv_Minus_K(const Vec3& k, const std::string& Latt) {
  return K_Equiv_Lattice({2.0f * k[0], 2.0f * k[1], 2.0f * k[2]}, {0.0f, 0.0f, 0.0f}, Latt);
}

void Set_Group_K(const Vec3& k, const Space_Group_Type& SpG, Group_K_Type& Gk, bool ext) {
  Gk = Group_K_Type{};
  Gk.Parent_SG = SpG;
  std::array<int, Max_Arms> counter;
  counter.fill(1);
  Gk.Op_Index[0] = 1;
  Gk.Op_Index[Max_Index - 1] = 1;
  Gk.Num_Gk = 1;
  Gk.Num_Arms = 1;
  Gk.Star_K[0] = k;
  Gk.Equiv_Minus_K = true;
  const std::string& L = SpG.Lattice_Letter;
  const int nsym = static_cast<int>(SpG.SymOp.size());
  const int N = std::clamp(SpG.Num_Ops, 1, nsym);
  int M;
  if (SpG.Centred == 1) {
    Gk.Minus_K_In_Star = false;
    for (int i = 2; i <= N; ++i)
      if (K_Equiv_Lattice(image(k, SpG, i), neg(k), L)) Gk.Minus_K_In_Star = true;
    if (!K_Equiv_Lattice(neg(k), k, L)) Gk.Equiv_Minus_K = false;
    M = N;
  } else {
    Gk.Minus_K_In_Star = true;
    if (N + 1 > nsym || !K_Equiv_Lattice(image(k, SpG, N + 1), k, L)) Gk.Equiv_Minus_K = false;
    M = std::min(2 * N, nsym);
  }
  for (int i = 2; i <= M; ++i) {
    const Vec3 kp = image(k, SpG, i);
    if (K_Equiv_Lattice(kp, k, L)) {
      if (Gk.Num_Gk >= Max_Coset) continue;
      ++Gk.Num_Gk;
      Gk.Op_Index[Gk.Num_Gk - 1] = i;
      Gk.Coset_Ops[0][Gk.Num_Gk - 1] = i;
      continue;
    }
    bool found = false;
    for (int j = 0; j < Gk.Num_Arms; ++j)
      if (K_Equiv_Lattice(kp, Gk.Star_K[j], L)) {
        found = true;
        if (counter[j] < Max_Coset) {
          ++counter[j];
          Gk.Coset_Ops[j][counter[j] - 1] = i;
        }
        break;
      }
    if (found || Gk.Num_Arms >= Max_Arms) continue;
    const int n = ++Gk.Num_Arms;
    Gk.Star_K[n - 1] = kp;
    Gk.Op_Index[Max_Index - n] = i;
    Gk.Coset_Ops[n - 1][0] = i;
  }
  if (ext && !Gk.Equiv_Minus_K && Gk.Minus_K_In_Star) {
    for (int j = 1; j < Gk.Num_Arms; ++j) {
      if (!K_Equiv_Lattice(Gk.Star_K[j], neg(k), L)) continue;
      for (int m = 0; m < Max_Coset && Gk.Coset_Ops[j][m] != 0; ++m) {
        const int at = Gk.Num_Gk + m;
        if (at >= Max_Index - Gk.Num_Arms) break;
        Gk.Op_Index[at] = Gk.Coset_Ops[j][m];
      }
      break;
    }
  }
}

bool Hkl_Equiv_Gk(const Vec3& h, const Vec3& k, const Group_K_Type& Gk, bool Friedel) {
  const Space_Group_Type& sg = Gk.Parent_SG;
  const bool minus = Friedel && Gk.Equiv_Minus_K && sg.Centred != 2;
  for (int i = 0; i < Gk.Num_Gk; ++i) {
    const int op = Gk.Op_Index[i];
    if (op < 1 || op > static_cast<int>(sg.SymOp.size())) continue;
    const Vec3 hp = image(h, sg, op);
    if (RU::Hkl_EqualR(hp, k)) return true;
    if (minus && RU::Hkl_EqualR(neg(hp), k)) return true;
  }
  return false;
}

void Set_Group_K_SpaceGroup(const Group_K_Type& Gk, Space_Group_Type& SpG, bool ext) {
  SpG = Space_Group_Type{};
  const Space_Group_Type& p = Gk.Parent_SG;
  std::vector<std::string> gen;
  auto add = [&](int op) {
    if (op >= 1 && op <= static_cast<int>(p.SymopSymb.size())) gen.push_back(p.SymopSymb[op - 1]);
  };
  for (int i = 2; i <= Gk.Num_Gk; ++i) add(Gk.Op_Index[i - 1]);
  if (ext && !Gk.Equiv_Minus_K)
    for (int i = Gk.Num_Gk + 1; i <= std::min(2 * Gk.Num_Gk, Max_Index); ++i)
      if (Gk.Op_Index[i - 1] != 0) add(Gk.Op_Index[i - 1]);
  const char L = static_cast<char>(std::toupper(static_cast<unsigned char>(lattice_char(p.Lattice_Letter))));
  switch (L) {
    case 'A': gen.emplace_back("x,y+1/2,z+1/2"); break;
    case 'B': gen.emplace_back("x+1/2,y,z+1/2"); break;
    case 'C': gen.emplace_back("x+1/2,y+1/2,z"); break;
    case 'I': gen.emplace_back("x+1/2,y+1/2,z+1/2"); break;
    case 'F':
      gen.emplace_back("x+1/2,y+1/2,z");
      gen.emplace_back("x+1/2,y,z+1/2");
      break;
    case 'R': gen.emplace_back("x+2/3,y+1/3,z+1/3"); break;
    default: break;
  }
  CS::Set_SpaceGroup(" ", SpG, gen, static_cast<int>(gen.size()), "GEN");
}

void Write_Group_K(const Group_K_Type& Gk, std::ostream* Lun) {
  using fortran_io::write_F;
  using fortran_io::write_I;
  std::ostream& out = Lun ? *Lun : std::cout;
  const Space_Group_Type& sg = Gk.Parent_SG;
  const std::string& L = sg.Lattice_Letter;
  const Vec3 k = Gk.Star_K[0];
  auto vec = [](const Vec3& v) { return write_F(v[0], 8, 4) + write_F(v[1], 8, 4) + write_F(v[2], 8, 4); };
  out << "\n      PROPAGATION VECTOR GROUP INFORMATION\n      ====================================\n\n";
  out << " => The input propagation vector is: K=(" << vec(k) << " )\n";
  if (Gk.Equiv_Minus_K)
    out << " =>  K .. IS .. equivalent to -K, the extended little group is G(k) \n";
  else if (Gk.Minus_K_In_Star)
    out << " =>  K .. IS NOT .. equivalent to -K, the extended little group is G(k,-k) \n";
  else
    out << " => -K .. IS NOT .. in the star of k, the extended little group is G(k,-k)=G(k) \n";
  out << " => The operators following the k-vectors constitute the co-set decomposition G[Gk]\n"
      << "    The list of equivalent k-vectors are also given on the right of operators.     \n";
  int c = (!Gk.Equiv_Minus_K && Gk.Minus_K_In_Star) ? 2 * Gk.Num_Gk : Gk.Num_Gk;
  c = std::clamp(c, 1, Max_Index);
  std::string line = " => Numerals of the extended little group operators:  {";
  if (c == 1) {
    line += write_I(Gk.Op_Index[0], 3) + "}";
  } else {
    for (int i = 1; i <= c; ++i) {
      if (i > 1 && (i - 1) % 48 == 0) {
        out << line << '\n';
        line.clear();
      }
      line += write_I(Gk.Op_Index[i - 1], 3) + (i == c ? " }" : ",");
    }
  }
  out << line << '\n';
  out << " => The star of K is formed by the following " << write_I(Gk.Num_Arms, 3) << " vectors:\n\n";
  std::size_t W = 0;
  const std::size_t nsym = std::min(sg.SymopSymb.size(), static_cast<std::size_t>(std::max(sg.General_Multip, 0)));
  for (std::size_t i = 0; i < nsym; ++i) W = std::max(W, rtrim(sg.SymopSymb[i]).size());
  const int narms = std::clamp(Gk.Num_Arms, 0, Max_Arms);
  for (int j = 1; j <= narms; ++j) {
    const int R = Gk.Op_Index[Max_Index - j];
    std::string lab = K_Equiv_Lattice(Gk.Star_K[j - 1], neg(k), L) ? "  Eqv. -K: " : std::string(11, ' ');
    std::string kj = "k_" + std::to_string(j);
    if (kj.size() < 4) kj.resize(4, ' ');
    out << '\n' << lab << kj << " = (" << vec(Gk.Star_K[j - 1]) << " )    Op: (" << write_I(R, 3) << ") "
        << symbol(sg, R) << '\n';
    for (int m = 2; m <= Max_Coset && Gk.Coset_Ops[j - 1][m - 1] != 0; ++m) {
      const int h = Gk.Coset_Ops[j - 1][m - 1];
      std::string s = symbol(sg, h);
      s.resize(W, ' ');
      const Vec3 kh = (h >= 1 && h <= static_cast<int>(sg.SymOp.size())) ? image(k, sg, h) : Vec3{};
      out << std::string(49, ' ') << "Op: (" << write_I(h, 3) << ") " << s << "  -> ( " << vec(kh) << " )\n";
    }
  }
  out << "\n => G_k has the following symmetry operators: \n\n";
  for (int i = 1; i <= std::clamp(Gk.Num_Gk, 0, Max_Index); ++i)
    out << "    " << write_I(i, 3) << " SYMM(" << write_I(Gk.Op_Index[i - 1], 3)
        << ") = " << symbol(sg, Gk.Op_Index[i - 1]) << '\n';
  if (!Gk.Equiv_Minus_K && sg.Centred == 1)
    out << "\n => The original space group is non-centrosymmetric and K is not equivalent to -K\n"
           "    If the vector k=-K does not appear within the arm of the K-vector, the propagation\n"
           "    vector k=-K should be included in applications where final vector components have \n"
           "    to be real values.   \n\n";
}

}  // namespace TELK_Propagation_Vectors

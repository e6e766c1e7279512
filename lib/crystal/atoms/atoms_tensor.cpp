// Symmetry constraints of a site on a symmetric rank-2 tensor.
#include <algorithm>
#include <cmath>
#include <ostream>

#include "lib/crystal/atoms/atoms.h"
#include "lib/maths/strings/fortran_io.h"

namespace TELK_Atoms {

namespace CS = TELK_Crystallographic_Symmetry;

namespace {

using Mat3 = std::array<std::array<float, 3>, 3>;

// Size of the local stabilizer arrays. No crystallographic point group has more than 48
// operations.
constexpr int Max_Stab = 48;
// Symmetric, with six different entries, so that equal entries in the summed tensor come from the
// symmetry and not from equal starting values.
constexpr Mat3 T0{{{17.0f, 7.0f, 3.0f}, {7.0f, 13.0f, 5.0f}, {3.0f, 5.0f, 11.0f}}};

// Adds r * T0 * r^T to tot. For a twofold axis along z the image flips the signs of the 13 and 23
// terms, so with T0 itself the sum is 34, 26, 22, 14, 0, 0, which decide turns into "abcd00".
void add_image(Mat3& tot, const CS::IMat3& r) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      float s = 0.0f;
      for (int k = 0; k < 3; ++k)
        for (int l = 0; l < 3; ++l) s += static_cast<float>(r[i][k]) * T0[k][l] * static_cast<float>(r[j][l]);
      tot[i][j] += s;
    }
}

bool is_identity(const CS::IMat3& r) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (r[i][j] != (i == j ? 1 : 0)) return false;
  return true;
}

// Each position of pattern stands for one tensor entry in the order 11, 22, 33, 12, 13, 23. A
// letter names the entry that supplies the value ('a' the first, 'f' the last), '0' forces zero,
// and mult holds the factor applied to the supplier.
struct Rule {
  const char* pattern;
  Tensor6 mult;
};

// Takes the summed entries times 1000, branches on which diagonal terms agree and then on
// relations among the off-diagonal ones. A fourfold axis along z sums to A = B = 60000, C = 44000
// and zeros, giving "aac000". Sums that fit no case return gen, which ties nothing.
Rule decide(long long A, long long B, long long C, long long D, long long E, long long F) {
  const Rule gen{"abcdef", {1, 1, 1, 1, 1, 1}};
  if (A == B && A != C) {
    if (D == 0 && E == 0 && F == 0) return {"aac000", {1, 1, 1, 0, 0, 0}};
    // Must come before the looser test below, which would accept the same sums and leave the 12
    // term free. A threefold axis along z on hexagonal axes gives A = B = 46000 and D = 23000, so
    // the 12 term becomes half of the 11 term.
    if (E == 0 && F == 0 && D == A / 2) return {"aaca00", {1, 1, 1, 0.5f, 0, 0}};
    if (E == 0 && F == 0) return {"aacd00", {1, 1, 1, 1, 0, 0}};
    if (E == F && E != 0) return {"aacdee", {1, 1, 1, 1, 1, 1}};
    // Opposite signs keep the tie but carry it through a multiplier of -1.
    if (E != F && E == -F) return {"aacdee", {1, 1, 1, 1, 1, -1}};
    return gen;
  }
  if (A == B && A == C) {
    if (D == 0 && E == 0 && F == 0) return {"aaa000", {1, 1, 1, 0, 0, 0}};
    if (D == E && D == F && D != 0) return {"aaaddd", {1, 1, 1, 1, 1, 1}};
    if (D != 0 && D == -E && D == -F) return {"aaaddd", {1, 1, 1, 1, -1, -1}};
    if (D != 0 && D == -E && D == F) return {"aaaddd", {1, 1, 1, 1, -1, 1}};
    if (D != 0 && D == E && D == -F) return {"aaaddd", {1, 1, 1, 1, 1, -1}};
    return gen;
  }
  if (A == C && A != B) {
    if (D == 0 && F == 0 && E == 0) return {"aba000", {1, 1, 1, 0, 0, 0}};
    if (D == 0 && F == 0) return {"aba0e0", {1, 1, 1, 0, 1, 0}};
    if (D == F && D != 0) return {"abaded", {1, 1, 1, 1, 1, 1}};
    if (D != F && D == -F) return {"abaded", {1, 1, 1, 1, 1, -1}};
    return gen;
  }
  if (B == C && A != B && A != C) {
    if (D == 0 && E == 0 && F == 0) return {"abb000", {1, 1, 1, 0, 0, 0}};
    if (D == 0 && E == 0) return {"abb00f", {1, 1, 1, 0, 0, 1}};
    if (D == E && D != 0) return {"abbddf", {1, 1, 1, 1, 1, 1}};
    if (D != E && D == -E) return {"abbddf", {1, 1, 1, 1, -1, 1}};
    return gen;
  }
  // A, B and C all differ.
  if (D == 0 && E == 0 && F == 0) return {"abc000", {1, 1, 1, 0, 0, 0}};
  if (D == 0 && E == 0) return {"abc00f", {1, 1, 1, 0, 0, 1}};
  if (D != E && E == 0 && F == 0) {
    if (D == A / 2) return {"abca00", {1, 1, 1, 0.5f, 0, 0}};
    if (D == B / 2) return {"abcb00", {1, 1, 1, 0.5f, 0, 0}};
    return {"abcd00", {1, 1, 1, 1, 0, 0}};
  }
  if (D != E && D == 0 && F == 0) return {"abc0e0", {1, 1, 1, 0, 1, 0}};
  if (D == A / 2 && E == 0) return {"abca0f", {1, 1, 1, 0.5f, 0, 1}};
  if (D == B / 2 && F == 0) return {"abcbe0", {1, 1, 1, 0.5f, 1, 0}};
  if (D == B / 2 && E == F / 2) return {"abcbff", {1, 1, 1, 0.5f, 0.5f, 1}};
  if (D == A / 2 && F == E / 2) return {"abcaee", {1, 1, 1, 0.5f, 1, 0.5f}};
  return gen;
}

}  // namespace

// Values, Codes and Multip are both input and output: incoming codes and multipliers decide which
// entries get new numbers, then the site symmetry ties or clears entries. The first entry of a
// tied group sets the value for the others; nothing is averaged.
void Get_Tensor_Site_Constraints(const Vec3& X, Tensor6& Values, const Space_Group_Type& SpG, int& Next_Code,
                                 ITensor6& Codes, Tensor6& Multip, const int* Stab_Order,
                                 std::span<const int> Stab_Ops, std::ostream* Lun) {
  std::array<float, 6> w{};
  // Numbers are handed out before the constraints are known, so Next_Code also counts entries that
  // are tied or zeroed later. Starting from zero codes, unit multipliers and Next_Code 0, pattern
  // "aaca00" ends with codes 1, 1, 3, 1, 0, 0 and Next_Code 6.
  for (int i = 0; i < 6; ++i) {
    w[i] = static_cast<float>(Codes[i]);
    if (w[i] < 1.0f && std::fabs(Multip[i]) > 0.01f) {
      ++Next_Code;
      w[i] = static_cast<float>(Next_Code);
    }
  }

  std::vector<int> ops;
  // The caller's stabilizer is used only when both its order and its operators are given;
  // otherwise it is worked out from X.
  if (Stab_Order && !Stab_Ops.empty()) {
    const int n = std::clamp(*Stab_Order, 0, static_cast<int>(Stab_Ops.size()));
    ops.assign(Stab_Ops.begin(), Stab_Ops.begin() + n);
  } else {
    std::array<int, Max_Stab> ptr{};
    std::array<Vec3, Max_Stab> atr{};
    int order = 0;
    CS::Get_Stabilizer(X, SpG, order, ptr, atr);
    order = std::clamp(order, 0, Max_Stab);
    ops.assign(ptr.begin(), ptr.begin() + order);
  }

  // The identity stands first; a list that begins with another operator
  // has it summed as well.
  Mat3 tot = T0;
  for (std::size_t s = 0; s < ops.size(); ++s) {
    const int op = ops[s];
    // Operator numbers count from 1, and numbers outside the group are skipped.
    if (op < 1 || op > static_cast<int>(SpG.SymOp.size())) continue;
    const CS::IMat3& r = SpG.SymOp[op - 1].Rot;
    if (s == 0 && is_identity(r)) continue;
    add_image(tot, r);
  }

  // Rotations and T0 hold whole numbers, so the scaled sums are exact multiples of 1000. The
  // equality tests and halvings in decide therefore lose nothing.
  auto ni = [](float v) { return fortran_io::nint(1000.0 * static_cast<double>(v)); };
  const long long A = ni(tot[0][0]), B = ni(tot[1][1]), C = ni(tot[2][2]);
  const long long D = ni(tot[0][1]), E = ni(tot[0][2]), F = ni(tot[1][2]);
  const Rule rule = decide(A, B, C, D, E, F);
  const std::string pattern = rule.pattern;
  Multip = rule.mult;

  // Every letter points to an entry that keeps its own letter, so a supplier is not altered in
  // this loop. That is why "abcbff" can take its fifth entry from the sixth, which is visited
  // later.
  for (int i = 0; i < 6; ++i) {
    const char c = pattern[i];
    if (c == '0') {
      Values[i] = 0.0f;
      w[i] = 0.0f;
    } else {
      const int j = c - 'a';
      if (j != i) {
        Values[i] = Multip[i] * Values[j];
        w[i] = w[j];
      }
    }
  }
  for (int i = 0; i < 6; ++i)
    Codes[i] = (pattern[i] == '0' || std::fabs(Multip[i]) < 0.01f) ? 0 : static_cast<int>(fortran_io::nint(w[i]));

  if (Lun) {
    std::string s = "     Codes on TensVal       :  ";
    for (int c : Codes) fortran_io::append_I(s, c, 5);
    s += "\n     Codes and multipliers:  ";
    for (char c : pattern) {
      s += c;
      s += ' ';
    }
    for (float m : Multip) fortran_io::append_F(s, m, 7, 3);
    s += "\n     Tensor_TOT matrix:  \n";
    for (int i = 0; i < 3; ++i) {
      s += std::string(22, ' ');
      for (int j = 0; j < 3; ++j) fortran_io::append_F(s, tot[i][j], 12, 4);
      s += '\n';
    }
    *Lun << s;
  }
}

}  // namespace TELK_Atoms

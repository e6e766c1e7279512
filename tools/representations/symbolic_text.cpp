// Seitz symbols and the text rewriting of the Fourier coefficients.
#include "tools/representations/symbolic_text.h"

#include <array>
#include <cmath>
#include <span>

#include "lib/maths/strings/string_utilities.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"

namespace TELK_Representations {
namespace {

namespace SU = TELK_String_Utilities;

// Blanks removed (the library keeps the length of the text).
std::string pack(const std::string& t) { return text::rtrim(SU::Pack_String(t)); }

// Entry f of this table, of the letters and of the values describes the same fraction, so the
// three must be extended or reordered together. The loop in translation_code takes its bound from
// this one. For example 3/4 is entry 4 in each, and its letter is t.
constexpr std::array<const char*, 11> kFractions = {"1/2", "1/3", "2/3", "1/4", "3/4", "1/6",
                                                    "5/6", "1/8", "3/8", "5/8", "7/8"};
constexpr const char* kFractionLetters = "pqrstuvwxyz";

constexpr std::array<float, 11> kFractionValues = {1.0f / 2, 1.0f / 3, 2.0f / 3, 1.0f / 4, 3.0f / 4, 1.0f / 6,
                                                   5.0f / 6, 1.0f / 8, 3.0f / 8, 5.0f / 8, 7.0f / 8};

// Code of one translation component: " 0", or a sign (blank for "+") and
// the letter of its fraction; a fraction outside the table gives " 0".
std::string translation_code(float t) {
  // The size alone is compared, so the sign goes only into the first character: 0.5 gives " p" and
  // -0.5 gives "-p". Each return is two characters long, which keeps the translation field of the
  // symbol at a fixed width.
  for (std::size_t f = 0; f < kFractions.size(); ++f)
    if (std::fabs(std::fabs(t) - kFractionValues[f]) < 1.0e-4f)
      return std::string(1, t < 0.0f ? '-' : ' ') + kFractionLetters[f];
  return " 0";
}

// True when every term of a component text carries the constant F.
bool carries(const std::string& t, const std::string& F) {
  const std::vector<int> sp = Sign_Positions(t);
  // Without a sign the text is a single term; a bare "0" has no term to test and must not block
  // the factoring.
  if (sp.empty()) return t.find(F) != std::string::npos || t == "0";
  std::vector<std::size_t> starts;
  // Sign_Positions reports only signs, so a first term written without one has its start added
  // here.
  if (t[0] != '+' && t[0] != '-') starts.push_back(0);
  for (int p : sp) starts.push_back(static_cast<std::size_t>(p - 1));
  for (std::size_t i = 0; i < starts.size(); ++i) {
    // A slice also takes in the sign of the next term: "C1.u+C1.v" has starts 0 and 4 and gives
    // "C1.u+" and "+C1.v".
    const std::size_t end = i + 1 < starts.size() ? starts[i + 1] + 1 : t.size();
    if (t.substr(starts[i], end - starts[i]).find(F) == std::string::npos) return false;
  }
  return true;
}

// Every occurrence of F and the character after it blanked, then the blanks
// removed.
std::string remove_constant(std::string t, const std::string& F) {
  // Blanking keeps the length, so the places found beforehand stay valid until pack closes the
  // gaps. With F "C1", "C1.u+C1.v" becomes "u+v", and "0" stays as it is.
  for (int p : Substring_Positions(t, F))
    for (std::size_t q = static_cast<std::size_t>(p - 1); q < std::min(t.size(), p - 1 + F.size() + 1); ++q) t[q] = ' ';
  return pack(t);
}

// 1-based substring, empty when the end lies before the start.
std::string sub1(const std::string& s, int from, int to) {
  if (to < from || from < 1 || from > static_cast<int>(s.size())) return "";
  return s.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(std::min<int>(to, s.size()) - from + 1));
}

// The leading sign of one component flipped: "-" removed, "-" put before
// anything but "0".
void flip_at(std::string& b, std::size_t p) {
  if (p >= b.size()) return;
  if (b[p] == '-') b[p] = ' ';
  else if (b[p] != '0') b.insert(p, "-");
}

}  // namespace

void Seitz_Symbol(const std::string& xyz, std::string& seitz, const std::string* kov, std::string* symb) {
  std::string S;
  TELK_Crystallographic_Symmetry::Symmetry_Symbol_Xyz(xyz, S);
  S = text::ltrim(S);
  if (symb) *symb = S;
  S.resize(std::max<std::size_t>(S.size(), 3), ' ');
  // The sign column is kept even when there is no sign, so the rotation code fills three
  // characters either way.
  const std::string R3 = S[0] == '-' ? S.substr(0, 3) : " " + S.substr(0, 2);
  // The translation from the operator itself, wherever its text puts it.
  std::array<std::string, 3> code{" 0", " 0", " 0"};
  namespace CS = TELK_Crystallographic_Symmetry;
  // Read_Xsym reports failure through state shared by the whole namespace. It is saved here and
  // put back after the read, so a text that fails to parse only leaves the translation at " 0 0 0"
  // and the caller's error state is unchanged.
  const bool had_error = CS::Symm_Error_Flag;
  const std::string had_text = CS::Symm_Error_Text;
  CS::IMat3 rot{};
  CS::Vec3 t{};
  CS::Read_Xsym(xyz, 1, rot, &t, false);
  if (!CS::Symm_Error_Flag)
    for (int i = 0; i < 3; ++i) code[static_cast<std::size_t>(i)] = translation_code(t[static_cast<std::size_t>(i)]);
  CS::Symm_Error_Flag = had_error;
  CS::Symm_Error_Text = had_text;
  seitz = "{" + R3 + "|" + code[0] + code[1] + code[2] + "}";
  // Without kov the symbol keeps its blanks, as in "{ 2 | p 0 0}"; with kov it is packed below and
  // its rotation part replaced.
  if (!kov) return;
  const std::string packed = pack(seitz);
  const auto bar = packed.find('|');
  const auto arrow = kov->find("->");
  // Only the part before the arrow is used: "2(0,0,z)" turns into "2_0 0 z " and packs to "2_00z".
  // Without an arrow the rotation part is left empty.
  std::string orient = arrow == std::string::npos ? std::string() : text::strip(kov->substr(0, arrow));
  if (const auto p = orient.find('('); p != std::string::npos) {
    orient[p] = '_';
    if (const auto q = orient.find(')'); q != std::string::npos) orient[q] = ' ';
    for (int n = 0; n < 2; ++n)
      if (const auto q = orient.find(','); q != std::string::npos) orient[q] = ' ';
  }
  seitz = "{" + pack(orient) + (bar == std::string::npos ? std::string() : packed.substr(bar));
}

std::vector<int> Sign_Positions(const std::string& text) {
  std::vector<int> pos;
  const std::string t = text::rtrim(text);
  for (std::size_t i = 0; i < t.size(); ++i)
    if (t[i] == '+' || t[i] == '-') pos.push_back(static_cast<int>(i + 1));
  return pos;
}

std::vector<int> Substring_Positions(const std::string& text, const std::string& sub) {
  std::vector<int> pos;
  const std::string t = text::rtrim(text), s = text::rtrim(sub);
  // An empty sub would otherwise match at every place.
  if (s.empty()) return pos;
  // Written as a sum because the sizes are unsigned: subtracting would wrap round when sub is
  // longer than the text.
  for (std::size_t i = 0; i + s.size() <= t.size(); ++i)
    if (t.compare(i, s.size(), s) == 0) pos.push_back(static_cast<int>(i + 1));
  return pos;
}

std::string Factor_Common_Constant(const std::string& x, const std::string& y, const std::string& z) {
  const std::array<std::string, 3> T{text::rtrim(x), text::rtrim(y), text::rtrim(z)};
  const std::string R = "(" + T[0] + "," + T[1] + "," + T[2] + ")";
  const auto p = R.find('.');
  // R opens with a bracket, so the first point must be at index 3 or later for two characters of
  // constant to fit between them.
  if (p == std::string::npos || p < 3) return R;
  const std::string F = R.substr(p - 2, 2);
  for (const auto& t : T)
    if (!carries(t, F)) return R;
  // For example "C1.u", "0" and "C1.v" give "C1.(u,0,v)".
  return F + ".(" + remove_constant(T[0], F) + "," + remove_constant(T[1], F) + "," + remove_constant(T[2], F) + ")";
}

std::string Simplify_Coefficient(const std::string& real_line, const std::string& imag_line) {
  std::string C = pack(real_line) + pack(imag_line);
  const auto pos1 = [&](char c, bool last = false) {
    const auto p = last ? C.rfind(c) : C.find(c);
    return p == std::string::npos ? 0 : static_cast<int>(p) + 1;
  };
  // These are 1-based places, with 0 for a character that does not occur. In
  // "S:C1.(u,v,w)+iC2.(u,v,w)" they are i1 = 5, i2 = 17, k = 14 and L = 24, so A is places 7 to 11
  // and B places 19 to 23.
  const int i1 = pos1('.'), i2 = pos1('.', true), k = pos1('i'), L = static_cast<int>(C.size());
  if (i1 == 0 || i2 == i1 || k == 0) return C;
  const std::string A = sub1(C, i1 + 2, k - 3);
  std::string B = sub1(C, i2 + 2, L - 1);
  bool same = A == B, opposite = false;
  if (!same) {
    const auto q1 = B.find(','), q2 = B.rfind(',');
    // The components are flipped from last to first, since a flip may insert a character and would
    // shift the places after it. "-u,0,v" becomes "u,0,-v" once packed.
    if (q2 != std::string::npos) flip_at(B, q2 + 1);
    if (q1 != std::string::npos && q1 != q2) flip_at(B, q1 + 1);
    flip_at(B, 0);
    opposite = pack(B) == A;
  }
  if (!same && !opposite) return C;
  // The character just before the "i" is the sign joining the two parts.
  if (opposite) C[static_cast<std::size_t>(k - 2)] = '-';
  const auto blank = [&](int from, int to) {
    for (int q = std::max(from, 1); q <= std::min(to, L); ++q) C[static_cast<std::size_t>(q - 1)] = ' ';
  };
  // Blanks keep the length, so i1, i2, k and L hold until pack. The last character of C is spared:
  // the bracket that closed the second vector now closes the sum, giving "S:C1+iC2)" and finally
  // "S: (C1+i.C2).(u,v,w)".
  blank(i1 + 1, k - 2);
  blank(i2 + 1, L - 1);
  blank(i1, i1);
  blank(i2, i2);
  C = pack(C);
  if (const auto c = C.find(':'); c != std::string::npos) C.insert(c + 1, " (");
  if (const auto ii = C.find('i'); ii != std::string::npos) C.insert(ii + 1, ".");
  return C + ".(" + A + ")";
}

}  // namespace TELK_Representations

// Operator texts ("x,y+1/2,-z"), magnetic operator texts, symmetry codes and
// the bracketed translation and transformation symbols.
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "lib/maths/general/math_general.h"
#include "lib/maths/math3d/math_3d.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/symmetry/spacegroups/sym_detail.h"
#include "lib/maths/strings/text_helpers.h"

namespace TELK_Crystallographic_Symmetry {

namespace {

using detail::rtrim;
using detail::set_error;

// Translates between operators and their texts in both directions. The readers scan one component
// at a time, count positions from 1 and report trouble through the module's error state, which
// they reset on entry. The writers build each row from signed terms and get their translations
// from fraction, whose text depends on the current tolerance Epsg. Read_Xsym and Get_SymSymbI also
// remember whole results per thread, and Sym_Prod_St chains reading, multiplying and writing.
constexpr float kTrTol = 0.0002f;

// The texts of a group's operators take the same few translations again and
// again: the fractions met last are kept by the bits of the value and the
// tolerance they were written with.
std::string fraction(float v) {
  struct Known {
    std::uint32_t bits = 0, eps = 0;
    bool set = false;
    std::string text;
  };
  static thread_local std::array<Known, 256> known;
  const auto bits = std::bit_cast<std::uint32_t>(v);
  const auto eps = std::bit_cast<std::uint32_t>(TELK_Math_General::Epsg);
  // Each value maps to one of 256 slots, and a newcomer overwrites what was there. Both bits and
  // tolerance must match for a hit, so a changed Epsg never returns an old text.
  Known& k = known[(bits ^ (bits >> 8) ^ (bits >> 17)) & 255u];
  if (k.set && k.bits == bits && k.eps == eps) return k.text;
  std::string f;
  TELK_String_Utilities::Get_Fraction_2Dig(v, f);
  k.bits = bits;
  k.eps = eps;
  k.set = true;
  k.text = text::strip(f);
  return k.text;
}

using text::remove_blanks;

int letter_index(char c) {
  switch (c) {
    case 'x': case 'X': return 0;
    case 'y': case 'Y': return 1;
    case 'z': case 'Z': return 2;
    default: return -1;
  }
}

// One row of Get_SymSymbI appended to s: the terms, then the translation
// (without blanks), a leading "+" dropped.
void append_int_row(std::string& s, const std::array<int, 3>& row, float t) {
  static const char kLetter[3] = {'x', 'y', 'z'};
  std::array<char, 48> buf{};  // three terms of at most 13 characters
  std::size_t n = 0;
  for (int j = 0; j < 3; ++j) {
    const int c = row[j];
    if (c == 0) continue;
    if (c == 1) {
      buf[n++] = '+';
    } else if (c == -1) {
      buf[n++] = '-';
    } else {
      // to_chars writes the minus sign itself, so only positive coefficients need one added: the
      // row {2, -1, 0} becomes "+2x-y" and loses its plus below.
      if (c > 0) buf[n++] = '+';
      n = static_cast<std::size_t>(std::to_chars(buf.data() + n, buf.data() + buf.size(), c).ptr - buf.data());
    }
    buf[n++] = kLetter[j];
  }
  const bool translation = std::fabs(t) > kTrTol;
  if (n > 0) s.append(buf.data() + (buf[0] == '+' ? 1 : 0), buf.data() + n);
  if (!translation) return;
  const std::string f = fraction(t);
  // The plus of the translation is needed after a term and dropped when it stands alone: "x+1/2"
  // but "1/2". A row with neither terms nor translation adds nothing.
  s.append(f, n == 0 && !f.empty() && f[0] == '+' ? 1 : 0, std::string::npos);
}

// Accepts a text only if it yields exactly one value; otherwise v keeps what it had.
bool read_real_free(std::string_view text, float& v) {
  float x = 0.0f;
  const auto r = fortran_io::read_list(text, {&x});
  if (r.status != 0 || r.count != 1) return false;
  v = x;
  return true;
}

bool read_int_free(std::string_view text, int& v) {
  int x = 0;
  const auto r = fortran_io::read_list(text, {&x});
  if (r.status != 0 || r.count != 1) return false;
  v = x;
  return true;
}

}  // namespace

namespace {

// A constant of an operator component: integer, decimal or fraction digits
// as read so far.  Several constants in one component are summed.
struct Constant {
  // active is set by the first digit or point. dec and frac choose where further digits go, and
  // nden tells a missing denominator from one that was typed.
  bool active = false, dec = false, frac = false;
  int sign = 1, ndec = 0, nden = 0;
  double num = 0.0;
  long long den = 0;
};

// Largest denominator and constant an operator text may carry: beyond them
// the translation is one the operator writers cannot write back.
constexpr long long kMaxDenominator = 1000000;
constexpr double kMaxConstant = 999.0;

}  // namespace

namespace {

// Reads three components from position istart; anything after the third is ignored. In "-x+1/2"
// the minus is spent on x, the plus starts a new sign, and 1, "/" and 2 build a constant that adds
// 0.5 at the end of the field. On an error the components already read stay in the outputs.
void read_xsym_text(const std::string& info, int istart, IMat3& sim, Vec3* tt, bool ctr) {
  Init_Err_Symm();
  sim = IMat3{};
  if (tt) *tt = Vec3{};
  // Tabs and line ends read as blanks.
  std::string text = info;
  for (char& c : text)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  // With trailing blanks gone, a text that ends in a comma runs into the blank-field error rather
  // than giving a zero row.
  text = rtrim(text);
  const int iend = static_cast<int>(text.size());  // last position, counted from 1
  int start = std::max(istart, 1);
  for (int i = 0; i < 3; ++i) {
    int sign = 1, mult = 1;
    double cst = 0.0;
    Constant k;
    bool content = false, ended = false;
    // Adds the pending constant to the sum and clears it. It must run before a new sign, letter or
    // multiplier and at the end of the field, or the constant would be lost; "1/" and "1/0" fail
    // here.
    auto flush = [&]() -> bool {
      if (!k.active) return true;
      double v = k.num;
      if (k.frac) {
        if (k.nden == 0 || k.den == 0) {
          set_error(" Invalid fraction in operator string: " + info);
          return false;
        }
        v /= static_cast<double>(k.den);
      }
      cst += k.sign * v;
      k = Constant{};
      return true;
    };
    if (start > iend) {
      set_error(" Blank operator field");
      return;
    }
    int pos = start;
    for (; pos <= iend; ++pos) {
      const char c = text[static_cast<std::size_t>(pos - 1)];
      if (c == ' ') continue;
      // A star parts components just as a comma does; the star of "2*x" never gets here because
      // the digit branch steps over it.
      if (c == ',' || c == '*') {
        ended = true;
        break;
      }
      content = true;
      const bool digit = c >= '0' && c <= '9';
      const int li = letter_index(c);
      if (c == '+' || c == '-') {
        if (!flush()) return;
        sign = c == '+' ? 1 : -1;
      } else if (li >= 0) {
        if (!flush()) return;
        sim[i][li] = mult * sign;
        sign = 1;
        mult = 1;
      } else if (c == '/') {
        // A slash needs a constant before it, and no more than one is allowed per constant.
        if (!k.active || k.frac) {
          set_error(" Invalid fraction in operator string: " + info);
          return;
        }
        k.frac = true;
      } else if (c == '.') {
        if (k.frac || k.dec) {
          set_error(" Invalid character... . in operator string");
          return;
        }
        // A constant may start with its point: ".5" takes the current sign and reads as 0.5.
        if (!k.active) k = Constant{true, false, false, sign, 0, 0, 0.0, 0};
        k.dec = true;
      } else if (digit) {
        const int d = c - '0';
        // pos counts from 1, so the same number used as an index gives the character after c.
        const char next = pos < iend ? text[static_cast<std::size_t>(pos)] : ' ';
        // "2*x" reads as "2x"
        const bool times = next == '*' && pos + 1 < iend && letter_index(text[static_cast<std::size_t>(pos + 1)]) >= 0;
        if ((letter_index(next) >= 0 || times) && !k.frac) {
          if (!flush()) return;
          mult = d;
          if (times) ++pos;
        } else {
          if (!k.active) k = Constant{true, false, false, sign, 0, 0, 0.0, 0};
          if (k.frac) {
            // The limit is tested after every digit, so a long run of digits stops well before the
            // integer could overflow.
            k.den = k.den * 10 + d;
            ++k.nden;
            if (k.den > kMaxDenominator) {
              set_error(" Denominator too large in operator string: " + info);
              return;
            }
          } else if (k.dec) {
            ++k.ndec;
            // Each decimal digit is added at its own place: "0.25" is 0 + 2/10 + 5/100.
            k.num += d / std::pow(10.0, k.ndec);
          } else {
            k.num = k.num * 10.0 + d;
            // This bound stops the numerator from growing while it is read; the tighter one below
            // applies to the finished sum, so "1000/4" passes as 250.
            if (k.num > 1.0e6) {
              set_error(" Translation beyond the cell in operator string: " + info);
              return;
            }
          }
        }
      } else {
        set_error(std::string(" Invalid character... ") + c + " in operator string");
        return;
      }
    }
    if (!flush()) return;
    if (!content) {
      set_error(" Blank operator field");
      return;
    }
    if (std::fabs(cst) > kMaxConstant) {
      set_error(" Translation beyond the cell in operator string: " + info);
      return;
    }
    // The translation is stored as written, without reduction into the cell.
    if (tt) (*tt)[i] = static_cast<float>(cst);
    // a text that ends before its third component leaves nothing to read
    start = ended ? pos + 1 : iend + 1;
  }
  // The determinant is tested only on request, and the matrix stays filled when the test fails.
  if (ctr && TELK_Math_3D::Determ_A_I(sim) == 0) set_error(" The above operator is wrong: " + info);
}

}  // namespace

// The operator texts of a group are read again and again (checked, built,
// turned into symbols) and the same few recur from file to file: the outcome
// of a whole text read with its translation is remembered, error state included.
void Read_Xsym(const std::string& info, int istart, IMat3& sim, Vec3* tt, bool ctr) {
  // Only the usual call form is remembered, because the key is the text alone; another start
  // position, no translation or no determinant test could give a different outcome.
  if (!tt || istart != 1 || !ctr) {
    read_xsym_text(info, istart, sim, tt, ctr);
    return;
  }
  struct Outcome {
    IMat3 sim;
    Vec3 tt;
    bool flag;
    std::string error;
  };
  struct Hash {
    using is_transparent = void;
    // Hashing views lets the lookup run without building a string.
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  thread_local std::unordered_map<std::string, Outcome, Hash, std::equal_to<>> seen;
  if (const auto it = seen.find(std::string_view(info)); it != seen.end()) {
    sim = it->second.sim;
    *tt = it->second.tt;
    // A hit must leave the same error state as a real read, so the flag and message are restored
    // along with the values, failures included.
    Symm_Error_Flag = it->second.flag;
    Symm_Error_Text = it->second.error;
    return;
  }
  read_xsym_text(info, istart, sim, tt, ctr);
  // The store is emptied as a whole once it passes 4096 texts, which bounds its memory at the
  // price of reading them again.
  if (seen.size() > 4096) seen.clear();
  seen.emplace(info, Outcome{sim, *tt, Symm_Error_Flag, Symm_Error_Text});
}

// The field after the last comma is the phase and never counts as a component. "u,v,w,0.5" gives
// three components and 0.5, while "u,v,w" leaves only "u,v" and ends in the blank-field error. An
// unreadable phase stays 0 without an error.
void Read_Msymm(const std::string& info, IMat3& sim, float& p_mag, bool ctr) {
  Init_Err_Symm();
  p_mag = 0.0f;
  const std::string text = rtrim(info);
  const std::size_t last_comma = text.rfind(',');
  int comp_end = static_cast<int>(text.size());  // last position of the components, from 1
  if (last_comma != std::string::npos) {
    float p = 0.0f;
    if (read_real_free(std::string_view(text).substr(last_comma + 1), p)) p_mag = p;
    comp_end = static_cast<int>(last_comma);
  }
  sim = IMat3{};
  const std::string low = TELK_String_Utilities::L_Case(text);
  int start = 1;
  // Skips the four letters and the one character after them.
  if (low.compare(0, 4, "msym") == 0 || low.compare(0, 4, "dsym") == 0) start = 6;
  for (int i = 0; i < 3; ++i) {
    int sign = 1;
    bool content = false, ended = false;
    if (start > comp_end) {
      set_error(" Blank operator field " + text);
      return;
    }
    int pos = start;
    for (; pos <= comp_end; ++pos) {
      const char c = low[static_cast<std::size_t>(pos - 1)];
      if (c == ' ') continue;
      if (c == ',' || text[static_cast<std::size_t>(pos - 1)] == '*') {
        ended = true;
        break;
      }
      content = true;
      if (c == '+') {
        sign = 1;
      } else if (c == '-') {
        sign = -1;
      } else if (c == 'u' || c == 'v' || c == 'w') {
        sim[i][c - 'u'] = sign;
        sign = 1;
      } else {
        set_error(std::string(" Invalid character... ") + c + " in Sym. Op.");
        return;
      }
    }
    if (!content) {
      set_error(" Blank operator field " + text);
      return;
    }
    start = ended ? pos + 1 : comp_end + 1;
  }
  if (ctr && TELK_Math_3D::Determ_A_I(sim) == 0) set_error(" The above operator is wrong " + text);
}

// The operators of a group are written again and again (the group read, the
// group of its symbol, the next file's): a text is remembered by the bits of
// the operator and the tolerance its fractions were written with.
void Get_SymSymbI(const IMat3& x, const Vec3& t, std::string& symb) {
  // Compares translations by their bits, so 0.0 and -0.0 have separate entries. The tolerance is
  // part of the key because it can change the fractions.
  struct Key {
    IMat3 r;
    std::array<std::uint32_t, 4> bits;  // translation, tolerance
    bool operator==(const Key&) const = default;
  };
  struct Hash {
    std::size_t operator()(const Key& k) const {
      std::uint64_t h = 1469598103934665603ull;
      // Each word is mixed in after the previous ones, so the order of the entries matters; equal
      // hashes are still told apart by the key comparison.
      const auto mix = [&h](std::uint32_t v) { h = (h ^ v) * 1099511628211ull; };
      for (const auto& row : k.r)
        for (int e : row) mix(static_cast<std::uint32_t>(e));
      for (std::uint32_t v : k.bits) mix(v);
      return static_cast<std::size_t>(h);
    }
  };
  thread_local std::unordered_map<Key, std::string, Hash> seen;
  const Key key{x,
                {std::bit_cast<std::uint32_t>(t[0]), std::bit_cast<std::uint32_t>(t[1]),
                 std::bit_cast<std::uint32_t>(t[2]), std::bit_cast<std::uint32_t>(TELK_Math_General::Epsg)}};
  if (const auto it = seen.find(key); it != seen.end()) {
    symb = it->second;
    return;
  }
  symb.clear();
  append_int_row(symb, x[0], t[0]);
  symb += ',';
  append_int_row(symb, x[1], t[1]);
  symb += ',';
  append_int_row(symb, x[2], t[2]);
  // Emptied as a whole past 8192 entries; dropped texts are simply built again.
  if (seen.size() > 8192) seen.clear();
  seen.emplace(key, symb);
}

// Also writes fractional coefficients, with the letter in the numerator: 1/2 on x becomes "x/2"
// and 2/3 becomes "2x/3". Entries within the tolerance of 1 or -1 are written as a bare sign.
void Get_SymSymbR(const RMat3& x, const Vec3& t, std::string& symb) {
  static const char kLetter[3] = {'x', 'y', 'z'};
  std::string out;
  for (int i = 0; i < 3; ++i) {
    std::string row;
    float sum = 0.0f;
    bool first = true;
    for (int j = 0; j < 3; ++j) {
      const float c = x[i][j];
      sum += std::fabs(c);
      if (c == 0.0f) continue;
      std::string f = std::fabs(std::fabs(c) - 1.0f) <= kTrTol ? std::string(c < 0.0f ? "-" : "+") : fraction(c);
      if (first && !f.empty() && f[0] == '+') f.erase(0, 1);
      first = false;
      const std::size_t slash = f.find('/');
      if (slash != std::string::npos) {
        // The digit 1 gives way to the letter only when it is the whole numerator; "11/12" has
        // another digit before it and becomes "11x/12".
        const bool unit_numerator = slash >= 1 && f[slash - 1] == '1' &&
                                    (slash == 1 || f[slash - 2] == '+' || f[slash - 2] == '-');
        if (unit_numerator)
          f[slash - 1] = kLetter[j];
        else
          f.insert(slash, 1, kLetter[j]);
      } else {
        f += kLetter[j];
      }
      row += f;
    }
    const bool has_term = sum > 0.0006f;
    // A negligible translation is left out only if the row has a term; otherwise it is written,
    // zero included, so that the component has a text.
    if (!(std::fabs(t[i]) <= kTrTol && !first)) {
      std::string f = fraction(t[i]);
      if (!has_term && !f.empty() && f[0] == '+') f.erase(0, 1);
      row += f;
    }
    out += row;
    if (i < 2) out += ',';
  }
  symb = remove_blanks(out);
}

void detail::symb_of_whole_matrix(const IMat3& x, const Vec3& t, std::string& symb) {
  static const char kLetter[3] = {'x', 'y', 'z'};
  symb.clear();
  for (int i = 0; i < 3; ++i) {
    // Marks where this row starts in the shared string, so that only the row's own leading plus is
    // erased.
    const std::size_t begin = symb.size();
    bool term = false;
    for (int j = 0; j < 3; ++j) {
      const int c = x[i][j];
      if (c == 0) continue;
      if (c == 1) symb += '+';
      else if (c == -1) symb += '-';
      else symb += fraction(static_cast<float>(c));
      symb += kLetter[j];
      term = true;
    }
    if (!(std::fabs(t[i]) <= kTrTol && term)) symb += fraction(t[i]);
    if (symb.size() > begin && symb[begin] == '+') symb.erase(begin, 1);
    if (i < 2) symb += ',';
  }
  if (symb.find(' ') != std::string::npos) symb = remove_blanks(symb);
}

// The error state is left as it stands (a caller's earlier failure is kept);
// it is set only for a number or translation that the code cannot hold.
void Write_SymTrans_Code(int n, const Vec3& tr, std::string& code) {
  // Emptied first, so an operator number below 1 and every error leave an empty code.
  code.clear();
  if (n < 1) return;
  if (n > 999) {
    set_error(" Operator number above 999 in symmetry code: " + std::to_string(n));
    return;
  }
  std::string c = "_" + std::to_string(n);
  int k[3];
  bool shifted = false;
  for (int j = 0; j < 3; ++j) {
    const float v = tr[j];
    // Written as a negated comparison so that NaN is refused too, before the value is rounded to
    // an integer.
    if (!(std::fabs(v) < 1.0e6f)) {
      set_error(" Translation cannot be written in a symmetry code");
      return;
    }
    // Each shift is stored as one digit offset by 5: operator 3 with (1,0,-1) becomes "_3.654".
    k[j] = detail::nint(v) + 5;
    if (k[j] < 0 || k[j] > 9) {
      set_error(" Translation component outside -5..4 in symmetry code: " + std::to_string(k[j] - 5));
      return;
    }
    if (k[j] != 5) shifted = true;
  }
  if (shifted) {
    c += '.';
    for (int j = 0; j < 3; ++j) c += static_cast<char>('0' + k[j]);
  } else if (c == "_1") {
    c.clear();
  }
  code = c;
}

void Read_SymTrans_Code(const std::string& code, int& n, Vec3& tr) {
  tr = Vec3{};
  n = 1;
  std::string c = text::strip(code);
  if (c.empty()) return;
  if (c.size() > 20) c.resize(20);
  const std::size_t us = c.find('_');
  // The underscore is optional: without it the number is read from the start of the text.
  const std::size_t b = us == std::string::npos ? 0 : us + 1;
  const std::size_t dot = c.find('.', b);
  const std::string num = c.substr(b, dot == std::string::npos ? std::string::npos : dot - b);
  int nn = 0;
  // an unreadable number gives operator 0, which no list holds
  n = read_int_free(num, nn) ? nn : 0;
  if (dot == std::string::npos) return;
  int m = 0;
  // An unreadable shift leaves the translation at zero but keeps the operator number.
  if (!read_int_free(std::string_view(c).substr(dot + 1), m)) return;
  // Splits the three digits and takes off the offset: 654 gives 6-5, 5-5 and 4-5, that is
  // (1,0,-1).
  tr = {static_cast<float>(m / 100 - 5), static_cast<float>((m % 100) / 10 - 5), static_cast<float>(m % 10 - 5)};
}

void Get_Transl_Symbol(const Vec3& tr, std::string& symb) {
  std::string s;
  for (int j = 0; j < 3; ++j) {
    s += fraction(tr[j]);
    if (j < 2) s += ',';
  }
  for (char& ch : s)
    if (ch == '+') ch = ' ';
  symb = "(" + rtrim(s) + ")";
}

// Writes the basis as an operator text with a, b, c for x, y, z. For the identity and a shift of
// 1/4 on each axis the result is "(1/4,1/4,1/4; a,b,c)", or "(a,b,c; 1/4,1/4,1/4)" with abc_first.
void Get_Trasfm_Symbol(const IMat3& mat, const Vec3& tr, std::string& symb, bool abc_first) {
  std::string basis;
  const Vec3 zero{};
  Get_SymSymbI(mat, zero, basis);
  for (char& ch : basis) {
    if (ch == 'x') ch = 'a';
    else if (ch == 'y') ch = 'b';
    else if (ch == 'z') ch = 'c';
  }
  std::string origin;
  for (int j = 0; j < 3; ++j) {
    std::string f = fraction(tr[j]);
    for (char ch : f)
      if (ch != '+' && ch != ' ') origin += ch;
    // The closing semicolon parts origin from basis when the origin comes first; the other order
    // cuts it off again.
    origin += j < 2 ? ',' : ';';
  }
  if (!abc_first)
    symb = "(" + origin + " " + basis + ")";
  else
    symb = "(" + basis + "; " + origin.substr(0, origin.size() - 1) + ")";
}

// syma is the left factor, so symb acts first. "-x,-y,z+1/2" times itself has the identity
// rotation and a shift of 1 along z, which modlat reduces to zero.
void Sym_Prod_St(const std::string& syma, const std::string& symb, std::string& sym_prod, bool modlat) {
  sym_prod.clear();
  Sym_Oper_Type a, b;
  Read_Xsym(syma, 1, a.Rot, a.Tr, true);
  // Must be tested before the second read, which sets the error state anew and would hide a
  // failure of the first; the product text stays empty on either failure.
  if (Symm_Error_Flag) return;
  Read_Xsym(symb, 1, b.Rot, b.Tr, true);
  if (Symm_Error_Flag) return;
  const Sym_Oper_Type c = Sym_Prod(a, b, modlat);
  Get_SymSymbI(c.Rot, c.Tr, sym_prod);
}

}  // namespace TELK_Crystallographic_Symmetry

// Symbolic operators and fractions as text; separator and substring scans.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/maths/strings/strings_detail.h"

namespace TELK_String_Utilities {

using namespace detail;

namespace {

struct FracForm {
  int kmax;      // largest numerator and denominator tried
  int wpos_int;  // columns after "+" for a positive integer
  int wneg_int;  // columns for zero or a negative integer
  // Field width and number of decimals for values that match no fraction, positive ones first,
  // then negative ones.
  int wpos_dec, dpos_dec;
  int wneg_dec, dneg_dec;
};
constexpr FracForm kOneDigit{9, 2, 3, 7, 3, 8, 4};
constexpr FracForm kTwoDigit{24, 3, 4, 9, 4, 10, 4};

// Positive results carry a leading '+', which vector_text and Get_Symb_From_Mat strip again. Zero
// comes out without a sign.
std::string fraction_text(float v, const FracForm& f) {
  if (zbelong(v)) {
    // nint is called only within the range of long long; larger values are pinned to the limit
    // with their sign.
    const long long k = std::fabs(v) < 1.0e18f ? fortran_io::nint(v) : (v > 0.0f ? 1000000000000000000LL
                                                                                   : -1000000000000000000LL);
    if (k > 0) return remove_blanks("+" + fortran_io::write_I(k, f.wpos_int));
    return remove_blanks(fortran_io::write_I(k, f.wneg_int));
  }
  const float a = std::fabs(v);
  // Small numerators are tried first, so 0.5 is found as 1/2 before 2/4 can come up. Values above
  // one work too: 1.5 gives "+3/2". Denominators start at 2 because integers were handled above.
  for (int k = 1; k <= f.kmax; ++k) {
    for (int l = 2; l <= f.kmax; ++l) {
      if (negligible(static_cast<float>(k) / static_cast<float>(l) - a)) {
        return std::string(v > 0.0f ? "+" : "-") + std::to_string(k) + "/" + std::to_string(l);
      }
    }
  }
  if (v > 0.0f) return remove_blanks("+" + fortran_io::write_F(v, f.wpos_dec, f.dpos_dec));
  return remove_blanks(fortran_io::write_F(v, f.wneg_dec, f.dneg_dec));
}

std::string vector_text(const Vec3& vect, const FracForm& f) {
  std::string out = "(";
  for (int i = 0; i < 3; ++i) {
    std::string t = fraction_text(vect[static_cast<std::size_t>(i)], f);
    // Commas already separate the components, so the plus signs go: 0.5, -0.25, 0 becomes
    // "(1/2,-1/4,0)".
    t.erase(std::remove(t.begin(), t.end(), '+'), t.end());
    out += t;
    out += i < 2 ? "," : ")";
  }
  return out;
}

// One real in free form; false when the first item is not a number.
bool read_real(const std::string& text, float& value) {
  if (is_blank(text)) return false;
  // Reading into a copy leaves the caller's value unchanged when the text is rejected.
  float v = value;
  const fortran_io::ListReadResult r = fortran_io::read_list(text, {&v});
  if (r.status != 0 || r.count != 1) return false;  // a null value is no number
  value = v;
  return true;
}

// Positions (0-based) of the characters of `chars` up to the last non-blank,
// stretches between double quotes skipped.
std::vector<std::size_t> scan_outside_quotes(const std::string& text, const std::string& chars) {
  std::vector<std::size_t> pos;
  const std::size_t n = len_trim(text);
  for (std::size_t i = 0; i < n; ++i) {
    if (text[i] == '"') {
      const std::size_t q = text.find('"', i + 1);
      // An opening quote without a partner ends the scan, and the positions found before it are
      // kept.
      if (q == std::string::npos || q >= n) break;
      i = q;
      continue;
    }
    if (chars.find(text[i]) != std::string::npos) pos.push_back(i);
  }
  return pos;
}

}  // namespace

void Get_Fraction_1Dig(float v, std::string& fracc) { fracc = fraction_text(v, kOneDigit); }
void Get_Fraction_2Dig(float v, std::string& fracc) { fracc = fraction_text(v, kTwoDigit); }
void Frac_Trans_1Dig(const Vec3& vect, std::string& line) { line = vector_text(vect, kOneDigit); }
void Frac_Trans_2Dig(const Vec3& vect, std::string& line) { line = vector_text(vect, kTwoDigit); }

// Reads a coefficient or a fraction: "3/4" gives 0.75 and a failure gives 0. The module error is
// not reset here, so an error in one component survives later successful calls and the caller can
// test once at the end.
void Read_Fract(const std::string& str, float& value) {
  const std::string t = text::rtrim(adjustl(str));
  // A missing coefficient means one, so that "x", "+x" and "-x" read as 1, 1 and -1 once the
  // letter is removed.
  if (t.empty() || t == "+") {
    value = 1.0f;
    return;
  }
  if (t == "-") {
    value = -1.0f;
    return;
  }
  const std::size_t slash = str.find('/');
  if (slash == std::string::npos) {
    if (!read_real(str, value)) {
      value = 0.0f;
      set_error(" The provided symbol is illegal: " + text::rtrim(str));
    }
    return;
  }
  const std::string num = str.substr(0, slash);
  const std::string den = str.substr(slash + 1);
  float a = 0.0f;
  float b = 0.0f;
  if (!read_real(num, a)) {
    value = 0.0f;
    set_error(" The provided symbol is illegal: " + text::rtrim(num));
    return;
  }
  if (!read_real(den, b) || b == 0.0f) {
    value = 0.0f;
    set_error(" The provided symbol is illegal: " + text::rtrim(den));
    return;
  }
  value = a / b;
}

// Turns a sum such as "-x+1/2y" into one coefficient for each symbol in cod. The terms here are
// "-x" and "1/2y", so with x, y, z the result is (-1, 0.5, 0). The symbols are matched in the case
// given.
void Get_Num_String(const std::string& str, Vec3& v, const Codes3& cod) {
  const std::vector<std::size_t> signs = scan_outside_quotes(str, "+-");
  v = {0.0f, 0.0f, 0.0f};
  // Terms: cut before every '-' and at every '+' (dropped); a sign in the
  // first position does not cut.
  std::vector<std::string> terms;
  std::size_t start = 0;
  for (std::size_t k : signs) {
    // A leading sign belongs to the first term. Cutting there would add an empty term in front.
    if (k == 0) {
      if (str[0] == '+') start = 1;
      continue;
    }
    terms.push_back(str.substr(start, k - start));
    start = str[k] == '+' ? k + 1 : k;
  }
  terms.push_back(str.substr(std::min(start, str.size())));

  bool taken[3] = {false, false, false};
  for (std::string term : terms) {
    term = remove_blanks(term);
    int code = -1;
    std::size_t at = std::string::npos;
    for (int c = 0; c < 3 && code < 0; ++c) {
      at = term.find(cod[static_cast<std::size_t>(c)]);
      if (at != std::string::npos) code = c;
    }
    // A term without a symbol is ignored, so the constant in "x+1/2" has no effect on v.
    if (code < 0) continue;
    // A symbol may appear in one term only: "x+x" is an error and not 2x. The coefficients read
    // before it stay in v.
    if (taken[code]) {
      set_error(" The provided symbol is illegal: " + text::rtrim(str));
      return;
    }
    taken[code] = true;
    // "2*x" as "2x"
    if (at >= 2 && term[at - 1] == '*' && std::isdigit(static_cast<unsigned char>(term[at - 2]))) term.erase(--at, 1);
    const bool slash_after = at + 1 < term.size() && term[at + 1] == '/';
    // The symbol is replaced by '1' where a number would otherwise be missing, and by a blank
    // elsewhere. "x/2" becomes "1/2", "-x/2" becomes "-1/2", and "2x/3" becomes "2/3". Without the
    // '1', Read_Fract would see an empty numerator and report an error.
    bool one;
    if (at == 0)
      one = term.size() == 1 || slash_after;
    else
      one = term[at - 1] == '-' && slash_after;
    term[at] = one ? '1' : ' ';
    Read_Fract(remove_blanks(term), v[static_cast<std::size_t>(code)]);
  }
}

void Get_Mat_From_Symb(const std::string& symb, Mat3& mat, const Codes3& cod) {
  Init_Err_String();
  for (auto& row : mat) row = {0.0f, 0.0f, 0.0f};
  std::string comp[3];
  const std::size_t c1 = symb.find(',');
  const std::size_t c2 = symb.rfind(',');
  // Text without a comma fills the third row alone. With one comma the second row stays empty, and
  // an empty component yields a row of zeros.
  if (c1 == std::string::npos) {
    comp[2] = symb;
  } else {
    comp[0] = symb.substr(0, c1);
    if (c2 > c1) comp[1] = symb.substr(c1 + 1, c2 - c1 - 1);
    comp[2] = symb.substr(c2 + 1);
  }
  for (int i = 0; i < 3; ++i) Get_Num_String(remove_blanks(comp[i]), mat[static_cast<std::size_t>(i)], cod);
}

void Get_Transf(const std::string& str, Mat3& mat, Vec3& v, const std::string& cod) {
  Init_Err_String();
  for (auto& row : mat) row = {0.0f, 0.0f, 0.0f};
  v = {0.0f, 0.0f, 0.0f};
  // cod holds the three symbols followed by the separator. A cod of three characters is padded,
  // which makes the separator a blank.
  const std::string code = fit(cod, 4);
  const Codes3 letters = {code[0], code[1], code[2]};
  const char sep = code[3];

  std::string s = str;
  const std::size_t po = s.find('(');
  if (po != std::string::npos) s[po] = ' ';
  const std::size_t pc = s.find(')');
  if (pc != std::string::npos) s[pc] = ' ';
  // The input goes to lower case but cod does not, so the symbols in cod must be lower case to be
  // found.
  s = adjustl(lower(s));

  const std::size_t at = s.find(sep);
  if (at == std::string::npos) {
    set_error(std::string(" No appropriate separator (") + sep + ") is present in the input string:" + text::rtrim(str));
    return;
  }
  std::string matrix = s.substr(0, at);
  std::string origin = s.substr(at + 1);
  // The two parts may come in either order. The part with the first symbol is taken as the matrix,
  // so that symbol has to occur in it.
  if (matrix.find(letters[0]) == std::string::npos) std::swap(matrix, origin);

  // This call resets the module error, so it must come before the origin is read. A matrix error
  // does not stop the origin from being read.
  Get_Mat_From_Symb(matrix, mat, letters);
  if (Err_String) set_error(" Bad matrix setting...: " + text::rtrim(Err_String_Message));

  const std::vector<std::size_t> commas = scan_outside_quotes(origin, ",");
  if (commas.size() != 2) {
    set_error(" Bad origin setting...: " + text::rtrim(origin));
    return;
  }
  const std::size_t a = commas[0];
  const std::size_t b = commas[1];
  Read_Fract(origin.substr(0, a), v[0]);
  Read_Fract(origin.substr(a + 1, b - a - 1), v[1]);
  Read_Fract(origin.substr(b + 1), v[2]);
  if (Err_String)
    set_error(" Bad origing setting...: " + text::rtrim(Err_String_Message) + " :: " + text::rtrim(origin));
}

// Writes rows in a form that Get_Mat_From_Symb can read back: 1, -1/2, 0 with a, b, c gives
// "a-b/2", and 2/3 gives "2a/3". A row of zeros becomes empty text between the commas.
void Get_Symb_From_Mat(const Mat3& mat, std::string& symb, const Codes3& cod) {
  symb.clear();
  for (int i = 0; i < 3; ++i) {
    std::string row;
    for (int j = 0; j < 3; ++j) {
      std::string t = fraction_text(mat[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)], kTwoDigit);
      t.erase(std::remove(t.begin(), t.end(), '+'), t.end());
      if (t == "0") continue;
      const char letter = cod[static_cast<std::size_t>(j)];
      std::string term;
      const std::size_t slash = t.find('/');
      if (slash != std::string::npos) {
        const std::string num = t.substr(0, slash);
        // A numerator of one is dropped but its sign is kept, so -1/2 becomes "-b/2".
        if (num == "1" || num == "-1")
          term = num.substr(0, num.size() - 1) + letter + t.substr(slash);
        else
          term = num + letter + t.substr(slash);
      } else if (t == "1" || t == "-1") {
        term = t.substr(0, t.size() - 1) + letter;
      } else {
        term = t + letter;
      }
      // The plus sign stripped above returns only between terms, never at the start of a row.
      if (!row.empty() && term[0] != '-') row += "+";
      row += term;
    }
    if (i > 0) symb += ",";
    symb += row;
  }
  symb = remove_blanks(symb);
}

// Positions count from 1. Separators between double quotes and trailing blanks are not reported.
// When pos is too short, it holds the first matches and ncar equals its size.
void Get_Separator_Pos(const std::string& line, char car, std::span<int> pos, int& ncar) {
  ncar = 0;
  const std::vector<std::size_t> found = scan_outside_quotes(line, std::string(1, car));
  for (std::size_t k : found) {
    if (static_cast<std::size_t>(ncar) >= pos.size()) {
      set_error("More separators than elements of the position array in Get_Separator_Pos (" +
                std::to_string(pos.size()) + ")");
      return;
    }
    pos[static_cast<std::size_t>(ncar++)] = static_cast<int>(k + 1);
  }
}

// Positions count from 1 and matches may overlap: "aa" in "aaaa" is found at 1, 2 and 3. Double
// quotes have no special role here.
void Get_Substring_Positions(const std::string& string, const std::string& substr, std::span<int> pos,
                             int& nsubs) {
  nsubs = 0;
  // Trailing blanks of substr are not searched for. A blank substr becomes empty and matches at
  // each position up to the last non-blank of the string.
  const std::string sub = text::rtrim(substr);
  const std::size_t n = len_trim(string);
  for (std::size_t p = 0; p < n; ++p) {
    if (p + sub.size() > string.size() || string.compare(p, sub.size(), sub) != 0) continue;
    if (static_cast<std::size_t>(nsubs) >= pos.size()) {
      set_error("More matches than elements of the position array in Get_Substring_Positions (" +
                std::to_string(pos.size()) + ")");
      return;
    }
    pos[static_cast<std::size_t>(nsubs++)] = static_cast<int>(p + 1);
  }
}

}  // namespace TELK_String_Utilities

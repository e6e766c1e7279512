/*
 * Derives a Fortran read format from a data line and a string of one-letter field codes, and adds
 * up the columns of a numeric format. FindFMT takes the codes in turn, measures the matching
 * stretch of the line with the numeric or the character scanner, and appends an item to the
 * format. The scanners share a 1-based column, nC_L, that holds the last column consumed, so each
 * field starts where the previous one ended. Failures travel through the global FindFMT_Status,
 * which is tested after each step, and are explained in FindFMT_Message. The line counter and
 * message block persist between calls until Init_FindFMT resets them.
 */
#include "lib/maths/strings/findfmt.h"

#include <algorithm>
#include <cctype>
#include <ostream>
#include <vector>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/maths/strings/text_helpers.h"

namespace TELK_String_Utilities {

// 0 is success, -1 end of file, and 1 to 12 a format or data error. Values below -1 carry a read
// error e as -100 - e.
int FindFMT_Status = 0;
int FindFMT_LineNum = 0;
FindFMT_Message_Type FindFMT_Message;

// The order is tied to the status codes: status st from 1 to 12 uses entry st + 2, so status 8
// gives entry 10. Entry 0 introduces read errors.
const std::array<std::string, 15> FindFMT_Texts = {
    "FindFMT: data line FORTRAN read error nber:",
    "FindFMT: End of file !",
    "FindFMT: no error",
    "FindFMT: empty format descriptor (0 field) !",
    "FindFMT: data string, read error !",
    "FindFMT: integer field found real !",
    "FindFMT: begged dot, sign or 'e' character !",
    "FindFMT: invalid character in an integer field !",
    "FindFMT: invalid field in format descriptor !",
    "FindFMT: invalid character in a numeric field !",
    "FindFMT: 0 character in current field !",
    "FindFMT: format string length exceeded !",
    "FindFMT: separator missing !",
    "FindFMT: incomplete E or D format !",
    "FindFMT: incomplete number !",
};

namespace {

constexpr std::size_t kMessageLength = 132;
constexpr int kMessageLines = 5;

// Column count up to the last non-blank character.
int len_trim(const std::string& s) { return static_cast<int>(text::len_trim(s)); }

bool is_sign(char c) { return c == '+' || c == '-'; }
bool is_exponent(char c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Sets message line n (1 to 5) and the count; a line past the fifth is dropped.
void set_message_line(int n, const std::string& text) {
  if (n < 1 || n > kMessageLines) return;
  FindFMT_Message.txt[n - 1] = text.substr(0, kMessageLength);
  FindFMT_Message.nlines = n;
}

void add_message_line(const std::string& text) { set_message_line(FindFMT_Message.nlines + 1, text); }

void add_check_line() {
  add_message_line(" => Please check your input file at line: " + fortran_io::write_I(FindFMT_LineNum, 6) +
                   " !");
}

// Message block of a failed call: the explanation and the "Please check" line.
void report(const std::string& aLine, int nC_L) {
  FindFMT_Err(aLine, nC_L);
  add_check_line();
}

// Free-form integer, 0 when none can be read.
int free_int(const std::string& text) {
  int v = 0;
  if (fortran_io::read_list(text, {&v}).status != 0) return 0;
  return v;
}

}  // namespace

void Init_FindFMT(std::optional<int> nline) {
  // The counter holds the lines already consumed. FindFMT adds one before it reads, so a start of
  // 0 makes the first data line number 1.
  FindFMT_LineNum = nline.value_or(0);
  FindFMT_Message.nlines = 0;
  for (auto& t : FindFMT_Message.txt) t.clear();
}

void Inc_LineNum(int n) { FindFMT_LineNum += n; }

void FindFMT_Err(const std::string& aLine, int nC_L) {
  const int st = FindFMT_Status;
  if (st == 0 || st == -1) return;
  if (st < -1) {
    // Undoes the encoding made in FindFMT: a status of -105 prints as read error 5.
    set_message_line(1, FindFMT_Texts[0] + " " + fortran_io::write_I(-100 - st, 4));
  } else if (st <= 12) {
    set_message_line(1, FindFMT_Texts[st + 2]);
  } else {
    set_message_line(1, " FMT decode error number:" + fortran_io::write_I(st, 2));
  }
  int lt = len_trim(aLine);
  // The leading blank and two quotes need three columns, so 129 characters are the most that fit
  // quoted in the 132 of a message line.
  const bool short_line = lt < 130;
  if (lt == 0) lt = 1;
  if (short_line) {
    std::string shown = aLine.substr(0, static_cast<std::size_t>(lt));
    // Pads an empty line to the single blank that is shown for it.
    shown.resize(static_cast<std::size_t>(lt), ' ');
    set_message_line(2, " '" + shown + "'");
  } else {
    set_message_line(2, " " + aLine);
  }
  if (nC_L >= 1) {
    const auto p = static_cast<std::size_t>(nC_L);
    if (short_line && nC_L == 1)
      set_message_line(3, "   ^----");
    else if (short_line)
      set_message_line(3, " " + std::string(p, '-') + "^");
    else
      set_message_line(3, " " + std::string(p - 1, '-') + "^");
  }
}

void SGetFTMfield(int& GetFTMfield, const std::string& FMTfields, int& nFld, int nFldMax) {
  // Advances before reading, so the caller starts with nFld = 0. The result is negative for a
  // numeric field, 48 + width for a character field and 0 past the last code.
  ++nFld;
  GetFTMfield = 0;
  if (nFld > nFldMax || nFld > static_cast<int>(FMTfields.size())) return;
  const char c = FMTfields[static_cast<std::size_t>(nFld - 1)];
  if (c == 'I') {
    GetFTMfield = -1;
  } else if (c == 'F') {
    GetFTMfield = -2;
  } else if (c >= '1' && c <= '9') {
    GetFTMfield = c;  // 48 + width
  } else if (c >= 'A' && c <= 'E') {
    // The letters continue the digits: A is 10 columns and E is 14, returned as 58 to 62.
    GetFTMfield = 48 + 10 + (c - 'A');
  } else {
    // The result is still 0 here, the same as at the end of the codes, so the caller must test the
    // status before it tests for 0.
    FindFMT_Status = 6;
  }
}

// On entry nC_L is the last column already used; on success it is the last column of the number,
// and nC_X is the width including the blanks and sign before it. In "  12  3.5" an integer then a
// real field give widths 4 and 5, hence (i4,f5.0).
void TreatNumerField(int iFld, std::string& aLine, int L_Line, int& nC_L, int& nC_X) {
  const bool real = iFld == -2;
  const int p0 = nC_L;
  const int last = std::min(L_Line, static_cast<int>(aLine.size()));
  auto at = [&](int col) { return aLine[static_cast<std::size_t>(col - 1)]; };
  auto fail = [&](int status, int col) {
    FindFMT_Status = status;
    nC_L = col;
    nC_X = col - p0;
  };

  // Lead-in: blanks and one sign.
  bool sign = false;
  int c = p0;
  for (;;) {
    ++c;
    if (c > last) {
      if (sign) return fail(12, c - 1);  // a sign and nothing after it
      return fail(8, c - 1);
    }
    const char ch = at(c);
    if (ch == ' ') {
      if (sign) return fail(12, c);
    } else if (is_sign(ch)) {
      if (sign) return fail(4, c);
      sign = true;
    } else if (ch == '\t') {
      // A tab directly after the previous field is turned into a blank in the caller's own line.
      // Any other tab in the lead-in means an empty field, or an incomplete number if a sign came
      // before it.
      if (c == p0 + 1 && c != 1) {
        aLine[static_cast<std::size_t>(c - 1)] = ' ';
      } else {
        if (sign) return fail(12, c);
        return fail(8, c - 1);
      }
    } else {
      break;
    }
  }

  // First significant character.
  const int first = c;
  // A digit or dot right after the previous field lacks a separator. A sign will do as one, since
  // it moves first one column on: "12-5" reads as 12 and -5. The test is waived while at most one
  // column has been used.
  if (p0 >= 2 && first == p0 + 1) return fail(10, first);
  char prev = at(first);
  bool dot = false;
  if (prev == '.') {
    if (!real) return fail(3, first);
    dot = true;
  } else if (is_exponent(prev)) {
    return fail(real ? 11 : 5, first);
  } else if (!is_digit(prev)) {
    return fail(7, first);
  }

  // Following characters.
  int end = first;  // last column of the field
  for (c = first + 1; c <= last; ++c) {
    const char ch = at(c);
    if (is_digit(ch)) {
    } else if (ch == '.') {
      if (!real) return fail(3, c);
      if (dot) return fail(4, c);
      dot = true;
    } else if (ch == ' ' || ch == '\t') {
      if (is_sign(prev)) return fail(12, c);
      break;
    } else if (is_sign(ch)) {
      if (is_sign(prev)) return fail(4, c);
      // In a real field a sign directly after an exponent letter belongs to the number, as in
      // 1.5E-3.
      if (!(real && is_exponent(prev))) break;  // the sign starts the next field
    } else if (is_exponent(ch)) {
      if (is_sign(prev)) return fail(11, c);
      if (is_exponent(prev)) return fail(4, c);
    } else {
      return fail(7, c);
    }
    end = c;
    prev = ch;
  }
  if (is_sign(prev)) return fail(12, end);  // exponent sign at the end of the line
  nC_L = end;
  nC_X = end - p0;
}

// On entry iFld holds 48 plus the greatest width; on success it holds 48 plus the width found, and
// nC_X the columns to skip before it. With a limit of 5 and nC_L = 0, " ab cd" gives a skip of 1
// and a width of 2, which becomes tr1,a2.
void TreatMCharField(int& iFld, const std::string& aLine, int L_Line, int& nC_L, int& nC_X) {
  const int M = iFld - 48;
  const int last = std::min(L_Line, static_cast<int>(aLine.size()));
  auto at = [&](int col) { return aLine[static_cast<std::size_t>(col - 1)]; };
  nC_X = 0;
  // With no data left, the declared width stays in iFld.
  if (nC_L >= last) return;  // "aM", no skip

  int c = nC_L;  // last column consumed
  if (nC_L >= 2) {
    const char ch = at(c + 1);
    if (ch != ' ' && ch != '\t') {
      FindFMT_Status = 10;
      nC_L = c + 1;
      return;
    }
    nC_X = 1;
    ++c;
  }
  while (c < last && at(c + 1) == ' ') {
    ++nC_X;
    ++c;
  }
  if (c >= last) {  // only blanks left: "trN,aM"
    nC_L = c;
    return;
  }
  int K = 0;
  while (K < M && c < last && at(c + 1) != ' ' && at(c + 1) != '\t') {
    ++K;
    ++c;
  }
  // Reached when a tab follows the skipped separators, as the loop above steps over blanks only.
  if (K == 0) {
    FindFMT_Status = 8;
    nC_L = c + 1;
    return;
  }
  nC_L = c;
  iFld = 48 + K;
}

void BuildFmt(int iFld, int nC_X, int& nC_F, std::string& FMTstring, std::size_t fmt_length) {
  std::string item;
  if (iFld == -1) {
    item = "i" + std::to_string(nC_X);
  } else if (iFld == -2) {
    // Zero decimals leave the value unscaled when the data has no point; a point in the data
    // overrides the descriptor.
    item = "f" + std::to_string(nC_X) + ".0";
  } else {
    if (nC_X > 0) item = "tr" + std::to_string(nC_X) + ",";
    item += "a" + std::to_string(iFld - 48);
  }
  item += ',';
  for (char ch : item) {
    const auto pos = static_cast<std::size_t>(nC_F);  // 0-based index of the next character
    // fmt_length counts the whole string. The closing parenthesis needs no room of its own because
    // it later replaces the last comma.
    if (pos + 1 > fmt_length) {
      FindFMT_Status = 9;
      return;
    }
    // The first character written replaces the ")" of the initial "()"; later ones extend the
    // string.
    if (pos < FMTstring.size())
      FMTstring[pos] = ch;
    else
      FMTstring.push_back(ch);
    ++nC_F;
  }
}

void FindFMT(int lun, std::string& aLine, const std::string& FMTfields, std::string& FMTstring,
             std::ostream* echo, std::size_t fmt_length) {
  // An empty code string or a failed read returns with this "()" in place. Later errors leave a
  // partly built string, so callers must check the status before using it.
  FMTstring = "()";
  int nC_F = 1;
  FindFMT_Status = 0;
  int nC_L = 0;
  ++FindFMT_LineNum;

  std::string codes = FMTfields;
  for (auto& ch : codes) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  const int nFldMax = len_trim(codes);
  if (nFldMax == 0) {
    FindFMT_Status = 1;
    report(aLine, 0);
    return;
  }

  // With lun below 1 the line is used as passed, without trimming its leading blanks or echoing
  // it.
  if (lun >= 1) {
    for (;;) {
      const int e = fortran_io::read_line(lun, aLine);
      if (e < 0) {
        FindFMT_Status = -1;
        add_message_line(" => Non FATAL End of file !,  logical unit: " + fortran_io::write_I(lun, 4));
        return;
      }
      if (e > 0) {
        FindFMT_Status = -100 - e;
        report(aLine, 0);
        return;
      }
      const auto b = aLine.find_first_not_of(' ');
      // Leading blanks are removed from the caller's line, so columns and the resulting format
      // refer to the shortened text.
      aLine.erase(0, b == std::string::npos ? aLine.size() : b);
      if (echo) *echo << aLine.substr(0, static_cast<std::size_t>(len_trim(aLine))) << '\n';
      if (aLine.empty() || aLine[0] == '!' || aLine[0] == '#') {
        // Skipped comment and blank lines are counted too, which keeps the reported number in step
        // with the input.
        ++FindFMT_LineNum;
        continue;
      }
      break;
    }
  }

  const int L_Line = len_trim(aLine);
  int nFld = 0;
  bool at_end = false;  // the line is used up: remaining fields get one column
  for (;;) {
    int iFld = 0;
    SGetFTMfield(iFld, codes, nFld, nFldMax);
    if (FindFMT_Status != 0) return report(aLine, nC_L);
    if (iFld == 0) break;
    int width = 1;
    if (!at_end) {
      if (iFld < 0) {
        TreatNumerField(iFld, aLine, L_Line, nC_L, width);
        if (FindFMT_Status == 8) return;  // an empty numeric field: no message
      } else {
        TreatMCharField(iFld, aLine, L_Line, nC_L, width);
      }
      if (FindFMT_Status != 0) return report(aLine, nC_L);
    }
    BuildFmt(iFld, width, nC_F, FMTstring, fmt_length);
    if (FindFMT_Status != 0) return report(aLine, nC_L);
    // Once the line is used up, further codes skip the scanners and keep width 1: the line "5"
    // with codes III gives (i1,i1,i1).
    if (nC_L >= L_Line) at_end = true;
  }
  // nC_F counts the characters written, the last of them a comma, which becomes the closing
  // parenthesis.
  FMTstring.resize(static_cast<std::size_t>(nC_F));
  FMTstring.back() = ')';
}

// Sums the columns of a purely numeric format: (I4,3X,2F8.3) gives 4 + 3 + 2 * 8 = 23. Character
// items such as A5 or TR2 have none of the letters searched for, so they make the whole string
// illegal.
void NumCol_from_NumFmt(const std::string& Str_NumFmt, int& n_Col) {
  n_Col = 0;
  std::string s;
  for (char ch : Str_NumFmt)
    if (ch != ' ') s.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(ch))));
  // Drops the first and last characters as the parentheses without checking what they are.
  s = s.size() >= 2 ? s.substr(1, s.size() - 2) : std::string();

  bool ok = !s.empty();
  std::size_t start = 0;
  while (ok) {
    const auto comma = s.find(',', start);
    std::string item = s.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    item = item.substr(0, 10);
    // Cutting at the point removes the decimals, which lie within the field width and add no
    // columns.
    item = item.substr(0, item.find('.'));
    const auto k = item.find_first_of("FIGEX");
    if (k == std::string::npos) {
      ok = false;
      break;
    }
    if (k == 0)
      n_Col += free_int(item.substr(1));
    else if (item[k] == 'X')
      n_Col += free_int(item.substr(0, k));
    else
      n_Col += free_int(item.substr(0, k)) * free_int(item.substr(k + 1));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // A total of 0 is rejected as well, so an item whose width cannot be read is noticed only if
  // nothing else adds columns.
  if (!ok || n_Col == 0) {
    n_Col = 0;
    Err_String = true;
    Err_String_Message = "Illegal format string passed to subroutine:  NumCol_from_NumFmt";
  }
}

}  // namespace TELK_String_Utilities

/*
 * Holds the run-time state of the compiled-in symmetry tables and looks up generator texts.
 * Filling or releasing a table only flips a flag, since the views point at constant data and no
 * row is copied or freed. Get_Generators tries its text as a whole number first and as a symbol
 * second, and reports failure through the shared error flag and message.
 */
#include "lib/symmetry/tables/symmetry_tables.h"

#include <cctype>
#include <exception>
#include "lib/maths/strings/text_helpers.h"

namespace TELK_Symmetry_Tables {

bool IT_Gen_Filled = false;
Table_View<Spgr_Info_Type, 612> Spgr_Info(detail::Spgr_Info_Data);
Table_View<System_Equiv_Type, 230> System_Equiv(detail::System_Equiv_Data);
Table_View<Wyckoff_Info_Type, 273> Wyckoff_Info(detail::Wyckoff_Info_Data);
bool Err_Sym_Tables = false;
std::string Err_Sym_Tables_Mess;

namespace {

using text::upper;

// Free-format read of one whole number: leading blanks skipped, the item ends
// at a blank, comma, slash or the end of the text.
bool read_integer(std::string_view s, long& value) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  std::size_t j = i;
  while (j < s.size() && s[j] != ' ' && s[j] != ',' && s[j] != '/') ++j;
  std::string_view item = s.substr(i, j - i);
  if (item.empty()) return false;
  std::size_t k = 0;
  bool neg = false;
  if (item[0] == '+' || item[0] == '-') {
    neg = item[0] == '-';
    k = 1;
  }
  if (k == item.size()) return false;
  long v = 0;
  for (; k < item.size(); ++k) {
    if (!std::isdigit(static_cast<unsigned char>(item[k]))) return false;
    // v stops growing once it reaches 100000000, so a long run of digits cannot overflow even a
    // 32-bit long and still falls outside 1..230.
    if (v < 100000000) v = v * 10 + (item[k] - '0');
  }
  value = neg ? -v : v;
  return true;
}

void put_generators(int n, std::string& gen, int len) {
  std::string_view e = detail::IT_Gen_Data[static_cast<std::size_t>(n - 1)].substr(11);  // columns 12-120
  std::size_t l = len < 0 ? 0 : static_cast<std::size_t>(len);
  std::string out(e.substr(0, l));
  // The entry supplies 109 characters, so a length of 130 adds 21 blanks and a length of 60 has
  // already been cut.
  out.resize(l, ' ');
  gen = out;
}

void fail() {
  Err_Sym_Tables = true;
  Err_Sym_Tables_Mess = " Error in the symbol or number of the space group";
}

}  // namespace

std::string_view IT_Gen_Table(int n) { return detail::IT_Gen_Data[static_cast<std::size_t>(n - 1)]; }


void Set_IT_Gen() { IT_Gen_Filled = true; }

void Get_Generators(std::string_view Spg, std::string& Gen, int Len) {
  Err_Sym_Tables = false;
  try {
    if (!IT_Gen_Filled) Set_IT_Gen();
    long n = 0;
    // Only the first item counts: "14 abc" is read as 14, while "P 21/c" fails on its P and goes
    // on to the symbol search.
    if (read_integer(Spg, n)) {
      if (n >= 1 && n <= 230) {
        put_generators(static_cast<int>(n), Gen, Len);
      } else {
        put_generators(1, Gen, Len);
        fail();
      }
      return;
    }
    // Symbol: case ignored, trailing blanks ignored, nothing else.
    const std::string key = upper(text::rtrim(Spg));
    for (int i = 1; i <= 230; ++i) {
      std::string_view sym = detail::IT_Gen_Data[static_cast<std::size_t>(i - 1)].substr(0, 10);
      sym = sym.substr(0, text::len_trim(sym));
      if (upper(sym) == key && !key.empty()) {
        put_generators(i, Gen, Len);
        return;
      }
    }
    fail();
  } catch (const std::exception&) {
    fail();
  }
}

// The flag governs size() and end(); operator() does not look at it.
void Set_Spgr_Info() { Spgr_Info.allocated_ = true; }
void Set_System_Equiv() { System_Equiv.allocated_ = true; }
void Set_Wyckoff_Info() { Wyckoff_Info.allocated_ = true; }
void Remove_Spgr_Info() { Spgr_Info.allocated_ = false; }
void Remove_System_Equiv() { System_Equiv.allocated_ = false; }
void Remove_Wyckoff_Info() { Wyckoff_Info.allocated_ = false; }

}  // namespace TELK_Symmetry_Tables

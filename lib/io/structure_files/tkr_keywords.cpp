// Value readers of the library's .tkr keyword files.
#include <optional>

#include "lib/io/structure_files/structure_files.h"
#include "lib/io/structure_files/xtalfile_detail.h"
#include "lib/maths/strings/string_utilities.h"

namespace TELK_Structure_Files {

namespace su = TELK_String_Utilities;
namespace cm = TELK_Crystal_Metrics;
using namespace detail;

// Cell values without deviations; cell is written only after all six have been read, so a failure
// leaves the caller's values.
void Read_TKR_Cell_Params(Lines lines, int n_ini, int n_end, std::array<float, 6>& cell) {
  Init_Err_XtalFile();
  std::array<float, 7> v{};  // a spare slot tells a seventh number
  std::array<int, 7> iv{};
  int n = 0;
  int i = n_ini;
  su::Read_Key_Value(lines, i, last_of(lines, n_end), "cell", v, iv, n);
  if (n != 6) {
    set_error(" Bad Cell Parameters...");
    return;
  }
  for (std::size_t k = 0; k < 6; ++k) cell[k] = v[k];
}

// As Read_TKR_Cell_Params, but s takes the deviations in brackets, and the result goes through
// Set_Crystal_Cell instead of being copied. On a bad count cell is left alone; a blank frame
// stands for "A".
void Read_TKR_Cell(Lines lines, int n_ini, int n_end, cm::Cell_Type& cell, const std::string& frame) {
  Init_Err_XtalFile();
  std::array<float, 7> v{};
  std::array<float, 7> s{};
  int n = 0;
  int i = n_ini;
  su::Read_Key_ValueSTD(lines, i, last_of(lines, n_end), "cell", v, s, n);
  if (n != 6) {
    set_error(" Bad Cell Parameters...");
    return;
  }
  const std::string code = is_blank(frame) ? std::string("A") : frame;
  cm::Set_Crystal_Cell({v[0], v[1], v[2]}, {v[3], v[4], v[5]}, cell, code, cm::Vec3{s[0], s[1], s[2]},
                       cm::Vec3{s[3], s[4], s[5]});
}

void Read_TKR_Wave(Lines lines, int n_ini, int n_end, float& lambda1, float& lambda2, float& ratio) {
  // Defaults come first, so a range without a wave line still gives usable values. This reader
  // neither clears nor sets the module error.
  lambda1 = 1.54056f;
  lambda2 = 1.54056f;
  ratio = 0.0f;
  std::array<float, 3> v{};
  std::array<int, 3> iv{};
  int n = 0;
  int i = n_ini;
  su::Read_Key_Value(lines, i, last_of(lines, n_end), "wave", v, iv, n);
  // One number sets both wavelengths and leaves the ratio 0. Two imply a ratio of 0.5: "wave
  // 1.5406 1.5444" gives 1.5406, 1.5444 and 0.5. A third number replaces that ratio.
  if (n == 1) {
    lambda1 = lambda2 = v[0];
  } else if (n == 2) {
    lambda1 = v[0];
    lambda2 = v[1];
    ratio = 0.5f;
  } else if (n >= 3) {
    lambda1 = v[0];
    lambda2 = v[1];
    ratio = v[2];
  }
}

void Read_TKR_Stl_Range(Lines lines, int n_ini, int n_end, float& stl_min, float& stl_max) {
  stl_min = 0.0f;
  stl_max = 1.0f;
  std::array<float, 2> v{};
  std::array<int, 2> iv{};
  int n = 0;
  int i = n_ini;
  su::Read_Key_Value(lines, i, last_of(lines, n_end), "rngsl", v, iv, n);
  // A lone number is the maximum: "rngsl 0.8" gives 0 to 0.8. Two are minimum and maximum.
  if (n == 1) {
    stl_max = v[0];
  } else if (n >= 2) {
    stl_min = v[0];
    stl_max = v[1];
  }
}

void Read_TKR_SpG_Symbol(Lines lines, int n_ini, int n_end, std::string& symbol, bool subgroup) {
  Init_Err_XtalFile();
  symbol.clear();
  // The specific keyword wins, and "spaceg" is the second choice for both groups. Each key
  // searches again from n_ini, so the order of keys counts, not the order of lines. On failure
  // symbol stays empty.
  for (const char* key : {subgroup ? "subg" : "spgr", "spaceg"}) {
    int i = n_ini;
    std::string t;
    su::Read_Key_Str(lines, i, last_of(lines, n_end), key, t);
    t = text::strip(t, detail::blanks);
    if (!t.empty()) {
      symbol = t;
      return;
    }
  }
  set_error(" Problems reading the Space Group symbol/number");
}

// Accepts twelve numbers or symbolic text after "trans". The numbers are tried first, and the text
// only when they do not come out as exactly twelve.
void Read_TKR_Transf(Lines lines, int n_ini, int n_end, Mat3& matrix, Vec3& origin) {
  Init_Err_XtalFile();
  std::array<float, 13> v{};  // a spare slot tells a thirteenth number
  std::array<int, 13> iv{};
  int n = 0;
  int i = n_ini;
  std::string rest;
  su::Read_Key_Value(lines, i, last_of(lines, n_end), "trans", v, iv, n, '#', &rest);
  // Saved before any other string utility can change the shared flag.
  const bool num_error = su::Err_String;
  if (n == 12 && !num_error) {
    // Row by row: v[5] goes to matrix[1][2].
    for (std::size_t r = 0; r < 3; ++r)
      for (std::size_t c = 0; c < 3; ++c) matrix[r][c] = v[3 * r + c];
    origin = {v[9], v[10], v[11]};
    return;
  }
  const std::string text = text::strip(lower(rest).substr(0, 80), detail::blanks);
  if (!text.empty()) {
    // The work copies start from the caller's values, and what Get_Transf leaves in them is handed
    // back even when it reports an error. Callers must check Err_XtalFile before using the result.
    Mat3 m = matrix;
    Vec3 o = origin;
    su::Get_Transf(text, m, o);
    matrix = m;
    origin = o;
    if (su::Err_String)
      set_error(" Bad matrix/origin setting in string: " + text + " -> " + text::rtrim(su::Err_String_Message, detail::blanks));
    return;
  }
  set_error(" Bad matrix/origin setting...");
}

}  // namespace TELK_Structure_Files

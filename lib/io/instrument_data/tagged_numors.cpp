// PL5 numors read with the names of all their header values.
#include "lib/io/instrument_data/instrument_data.h"
#include "lib/io/instrument_data/instrument_data_detail.h"
#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/text_helpers.h"

namespace TELK_Instrument_Data {

namespace {

using namespace detail;

// Names of the F values: text lines 2.. of the block, five fields of 16.
void fill_par(Numor_Lines lines, int k, Numor_Group<float>& g) {
  read_block(lines, 4, k);
  if (N_RVal <= 0) return;
  g.N = N_RVal;
  g.Names.assign(static_cast<std::size_t>(N_RVal), std::string());
  g.Values.assign(Block_RVal.begin(), Block_RVal.begin() + N_RVal);
  for (int t = 2; t <= N_Text; ++t)
    for (int f = 0; f < 5; ++f) {
      const int i = (t - 2) * 5 + f;
      if (i >= N_RVal) return;  // extra names are dropped
      g.Names[static_cast<std::size_t>(i)] =
          text::strip(columns(Block_Text[static_cast<std::size_t>(t - 1)], static_cast<std::size_t>(16 * f + 1),
                              static_cast<std::size_t>(16 * f + 16)));
    }
}

void run_texts(const std::string& text, int n_c, Tagged_Numor_Type& num) {
  auto& g = num.Run_Texts;
  if (n_c <= 0) return;
  if (n_c <= 80) {
    g.N = 4;
    g.Names = {"Name", "Local Contact", "Experimentalist", "Proposal Number"};
    g.Values.assign(4, std::string());
    num.Title = text::strip(text, " \n").substr(0, 80);
    g.Values[0] = num.Title;
    return;
  }
  const int m = n_c - 79 * (n_c / 80);
  g.N = m;
  g.Names.assign(static_cast<std::size_t>(m), std::string());
  g.Values.assign(static_cast<std::size_t>(m), std::string());
  std::string rest = text;
  for (int i = 0; i < m; ++i) {
    const auto tab = rest.find('\t');
    const std::string entry = tab == std::string::npos ? std::string() : rest.substr(0, std::min<std::size_t>(tab, 80));
    if (tab != std::string::npos) rest = rest.substr(tab + 1);
    const auto colon = entry.find(':');
    g.Names[static_cast<std::size_t>(i)] = colon == std::string::npos ? std::string() : text::strip(entry.substr(0, std::min<std::size_t>(colon, 40)));
    g.Values[static_cast<std::size_t>(i)] =
        text::strip(colon == std::string::npos ? entry : entry.substr(colon + 1), " \n");
  }
}

}  // namespace

void Read_Tagged_Numor_PL5(const std::string& filename, Tagged_Numor_Type& num) {
  num = Tagged_Numor_Type{};
  Err_Instrument_Data = false;
  const std::string word = Instrm_Word("PL5");
  std::vector<std::string> lines;
  if (!read_numor_lines(filename, lines))
    return set_error(" Problems trying to read the numor for " + word + " Instrument in file " + text::rtrim(filename));
  Count_Numor_Blocks(lines, static_cast<int>(lines.size()));
  if (!TELK_Math_General::Equal_Vector_I(Block_Count, std::array<int, 7>{1, 2, 1, 6, 0, 1, 0}, 7))
    return set_error("This numor: " + text::rtrim(filename) + " does not correspond with " + word + " Format");
  Locate_Numor_Blocks(lines, static_cast<int>(lines.size()));
  read_R(lines, num.Numor);
  int nc = 0;
  std::string text;
  read_A(lines, 1, nc, text, 1024);
  if (nc > 0) {
    num.Instrm = text::rtrim(columns(text, 1, 4));
    num.Header_1 = text::rtrim(columns(text, 5, 14));
    num.Header_2 = text::rtrim(columns(text, 15, 32));
  }
  read_A(lines, 2, nc, text, 1024);
  run_texts(text, nc, num);
  Numor_Group<float>* pars[6] = {&num.Par_1, &num.Par_2, &num.Par_3, &num.Par_4, &num.Par_5, &num.Par_6};
  for (int k = 1; k <= 6; ++k) fill_par(lines, k, *pars[k - 1]);
  read_block(lines, 6, 1);
  if (N_IVal > 0) {
    num.Cell_Counts.N = N_IVal;
    num.Cell_Counts.Names = {" N. of Counts"};
    num.Cell_Counts.Values.assign(Block_IVal.begin(), Block_IVal.begin() + N_IVal);
  }
}

}  // namespace TELK_Instrument_Data

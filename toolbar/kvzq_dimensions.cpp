// Dialog 101: the main program's dimensions file, read and written by the
// main program's own line reader and writer, from the toolbar's own default
// lines and values.
#include <cmath>
#include <fstream>

#include "kits/wkit/wkit.h"
#include "main/model/run_arrays.h"
#include "toolbar/kvzq_state.h"

namespace Kvzq {
namespace {

constexpr int Limit_Fields[4] = {1048, 1049, 1050, 1051};
constexpr int Share_Field = 1052;

// The lines and values the toolbar starts a file from.
const std::vector<std::string>& default_lines() {
  static const std::vector<std::string> lines = {
      "MaxPOINT  = 50000     ! Maximum number of data points per pattern",
      "MaxREFLX  = 20000     ! Maximum number of reflections",
      "MaxPARAM  =   300     ! Maximum number of free parameters",
      "MaxOVERL  =  2000     ! Maximum number of reflections contributing to a point",
      "shorten   =  0.7      ! Control the size of the window corresponding to the wzdvk program"};
  return lines;
}
constexpr Run_Model::Run_Dimensions Default_Values{50000, 20000, 300, 2000};
constexpr float Default_Share = 0.7f;

std::vector<std::string> file_lines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  return lines;
}

// The values of the file's lines; a missing file or one of fewer than four
// lines gives the default lines (`use_defaults`) and their values.  Lines 1-4
// by position, each unreadable one its default; the "shorten" value from the
// first line from the fifth on that holds the word.
Run_Model::Dimension_File_Values read_values(const std::string& path, bool& use_defaults) {
  Run_Model::Dimension_File_Values v;
  v.Dims = Default_Values;
  v.Shorten = Default_Share;
  const std::vector<std::string> lines = file_lines(path);
  use_defaults = lines.size() < 4;
  if (use_defaults) return v;
  int* fields[4] = {&v.Dims.MaxPOINT, &v.Dims.MaxREFLX, &v.Dims.MaxPARAM, &v.Dims.MaxOVERL};
  for (std::size_t k = 0; k < 4; ++k) {
    int value = 0;
    if (Run_Model::Dimension_Line_Value(lines[k], value)) *fields[k] = value;
  }
  const std::vector<std::string> rest(lines.begin() + 4, lines.end());
  v.Shorten = Run_Model::Shorten_Factor(rest);
  return v;
}

void put_values(const Run_Model::Dimension_File_Values& v) {
  const int values[4] = {v.Dims.MaxPOINT, v.Dims.MaxREFLX, v.Dims.MaxPARAM, v.Dims.MaxOVERL};
  for (int k = 0; k < 4; ++k) wkit::WDialogPutInteger(Limit_Fields[k], values[k]);
  wkit::WDialogPutReal(Share_Field, v.Shorten, "(f8.3)");
}

// The values of the fields; false, with a box, for one that cannot be read.
bool get_values(Run_Model::Dimension_File_Values& v) {
  int values[4] = {};
  wkit::take_dialog_error();
  for (int k = 0; k < 4; ++k) {
    if (!wkit::WDialogGetInteger(Limit_Fields[k], values[k]) || wkit::take_dialog_error() != wkit::DialogError::None) {
      Error_Message("The value of line " + std::to_string(k + 1) + " of the dimensions file is not a whole number.");
      return false;
    }
  }
  double share = 0;
  if (!wkit::WDialogGetReal(Share_Field, share) || wkit::take_dialog_error() != wkit::DialogError::None) {
    Error_Message("The fractional size of the window is not a number.");
    return false;
  }
  v.Dims = {values[0], values[1], values[2], values[3]};
  v.Shorten = static_cast<float>(share);
  return true;
}

}  // namespace

void Dimensions_Dialog(Toolbar_State& T) {
  bool use_defaults = false;
  Run_Model::Dimension_File_Values v = read_values(T.Dimensions_File, use_defaults);
  if (!wkit::WDialogLoad(Dimensions_Dialog_Id)) return;
  put_values(v);
  wkit::WDialogShow(wkit::DefaultPosition, wkit::DefaultPosition, wkit::DialogMode::SemiModeless);
  for (;;) {
    const wkit::Message m = wkit::wait_message();
    if (m.kind == wkit::MessageKind::CloseRequest && (m.window == 0 || wkit::script_failed())) break;
    if (m.kind != wkit::MessageKind::PushButton || m.value2 != Dimensions_Dialog_Id) continue;
    if (m.value1 == 2) break;
    if (m.value1 != 1) continue;
    std::string why;
    if (get_values(v) &&
        Run_Model::Write_Dimensions_File(T.Dimensions_File, v, &why, use_defaults ? &default_lines() : nullptr, false))
      break;
    if (!why.empty()) Error_Message("The dimensions file " + T.Dimensions_File + " is not written: " + why);
    wkit::WDialogSelect(Dimensions_Dialog_Id);
  }
  wkit::WDialogUnload(Dimensions_Dialog_Id);
}

}  // namespace Kvzq

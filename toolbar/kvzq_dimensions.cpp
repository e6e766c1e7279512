// Dialog 101: the main program's dimensions file, read and written by the
// main program's own reader and writer.
#include <cmath>

#include "kits/wkit/wkit.h"
#include "main/model/run_arrays.h"
#include "toolbar/kvzq_state.h"

namespace Kvzq {
namespace {

constexpr int Limit_Fields[4] = {1048, 1049, 1050, 1051};
constexpr int Share_Field = 1052;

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
  // The values the main program takes from the file (its own without one).
  Run_Model::Dimension_File_Values v = Run_Model::Read_Dimension_Values(T.Dimensions_File);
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
    if (get_values(v) && Run_Model::Write_Dimensions_File(T.Dimensions_File, v, &why)) break;
    if (!why.empty()) Error_Message("The dimensions file " + T.Dimensions_File + " is not written: " + why);
    wkit::WDialogSelect(Dimensions_Dialog_Id);
  }
  wkit::WDialogUnload(Dimensions_Dialog_Id);
}

}  // namespace Kvzq

// Run_Model: setting the job error state from a step that stops the run.
#pragma once

#include <string>

#include "main/model/control_model.h"

namespace Run_Model {

// Sets Main_Error and the message (cut to its 512 characters).
inline void Set_Main_Error(Control_File_Model& m, const std::string& text) {
  m.Main_Error = true;
  m.Main_Error_Mess = text.substr(0, 512);
}

// The stop of a run: the job's error state set; false, for the caller to return.
inline bool Stop_Run(Control_File_Model& m, const std::string& text) {
  Set_Main_Error(m, text);
  return false;
}

// The error state of one piece of work that runs beside others (the set-up
// of one reflection row); merged into the job's state in a fixed order.
struct Error_Record {
  bool Error = false;
  std::string Message;
};

// Sets `own` when given, else the job's state.
inline void Set_Error(Control_File_Model& m, Error_Record* own, const std::string& text) {
  if (!own) return Set_Main_Error(m, text);
  own->Error = true;
  own->Message = text.substr(0, 512);
}

}  // namespace Run_Model

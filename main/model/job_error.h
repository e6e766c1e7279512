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

}  // namespace Run_Model

// The resolution-file editor: dialog 305 with its pages 310 (constant
// wavelength), 309 (time of flight) and 308 (table of widths).  It works on
// the file alone, read and written by main/data.
#pragma once

#include <string>
#include <vector>

#include "kits/wkit/wkit.h"
#include "main/model/irf_file.h"

namespace Ovrin {

inline constexpr int Irf_Dialog = 305, Irf_Cw_Page = 310, Irf_Tof_Page = 309, Irf_Table_Page = 308;

void Dialog_Irf_File();
std::vector<wkit::DialogTable> Irf_Tables();
// Opening state: page 310 shown with its value controls disabled.
void Irf_Open_State();
void Irf_Field_Changed(int dialog, int field);
// The dialog's values; false (after the box naming the field and its range)
// for a kind or a point count out of range.
bool Irf_Collect(Instrument_Resolution_Files::Irf_File_Values& v);
void Irf_Show(const Instrument_Resolution_Files::Irf_File_Values& v);
// The Save and Load buttons for a name without extension.
bool Irf_Save(const std::string& name);
bool Irf_Load(const std::string& name);

}  // namespace Ovrin

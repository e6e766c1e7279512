// The current control file: read through the main program's reader, written
// through its writer.
#include <sstream>

#include "editor/app/ovrin_state.h"
#include "lib/maths/strings/findfmt.h"
#include "lib/maths/strings/fortran_io.h"
#include "main/codes/refinement_codes.h"
#include "main/model/pcr_defaults.h"
#include "main/reader/control_reader.h"
#include "main/writer/control_writer.h"
#include "lib/maths/strings/text_helpers.h"

namespace Ovrin {
namespace {

namespace SU = TELK_String_Utilities;

// The reader's screen lines are not the editor's: they go nowhere.
std::ostream& quiet() {
  static std::ostringstream sink;
  sink.str({});
  return sink;
}

// The reader's message lines joined by carriage returns, at most 800 characters.
std::string reader_message(const std::string& path) {
  std::string t = "Error reading " + path + ":";
  for (int k = 0; k < SU::FindFMT_Message.nlines; ++k) t += "\r" + text::rtrim(SU::FindFMT_Message.txt[static_cast<std::size_t>(k)], " \r");
  return t.substr(0, 800);
}

void reset_model(Editor_State& E) {
  E.Model = Run_Model::Control_File_Model();
  E.Model.Screen = &quiet();
}

}  // namespace

std::string Control_File_Path(const Editor_State& E) { return E.Pcr_Code + ".pcr"; }

std::string Selector_Start(const Editor_State& E) {
  return E.Last_Directory.empty() ? std::string() : E.Last_Directory + E.Path_Separator;
}

void Number_Codes_As_Loaded(Run_Model::Control_File_Model& m) {
  // Not where a profile-matching phase has no resolution file: the writer
  // then gives Aut and the count as 0, which with Aut read as off would
  // leave codes above the count that the main program refuses.
  const bool aut_read = m.Aut;
  // A code the numbering refuses (above the largest parameter number) keeps
  // the codes as read: the pages then name it.
  const Run_Model::Control_File_Model as_read = m;
  Main_Codes::Decode_Refinement_Codes(m);
  const bool numbered = SU::FindFMT_Status == 0;
  if (!numbered) {
    m = as_read;
    SU::Init_FindFMT();
  } else {
    Main_Codes::Encode_Refinement_Codes(m);
  }
  bool matching_without_irf = false;
  for (int n = 1; n <= m.Nph; ++n)
    for (int k = 1; k <= m.Npatt; ++k)
      matching_without_irf = matching_without_irf || (m.Phase(n).Jbt == 2 && m.In_Pattern(n, k).Irf == 0);
  m.Aut = matching_without_irf || !numbered ? aut_read : true;
}

bool Read_Current_File(Editor_State& E, std::string& message) {
  const std::string path = Control_File_Path(E);
  if (!platform::file_exists(path)) return message = "The required input file wasn't found", false;
  const platform::FileStamp stamp = platform::file_stamp(path);
  // Read into a model of its own: a failed read leaves the editor's as it was.
  Editor_State R;
  reset_model(R);
  Run_Model::Control_File_Model& m = R.Model;
  Run_Model::Set_Pcr_Defaults(m);
  m.Job_Code = E.Pcr_Code;
  m.Input_Files_Optional = true;  // a file naming a missing one is opened to be corrected
  std::string why;
  if (!fortran_io::open_unit(1, path, fortran_io::UnitMode::Read, &why))
    return message = "The file " + path + " cannot be opened: " + why, false;
  SU::Init_FindFMT();
  Pcr_Reader::Read_Control_File(m);
  fortran_io::close_unit(1);
  if (m.Main_Error) return message = "Error reading " + path + ":\r" + text::rtrim(m.Main_Error_Mess, " \r"), false;
  if (SU::FindFMT_Status != 0) return message = reader_message(path), false;
  Number_Codes_As_Loaded(m);
  E.Model = std::move(m);
  E.Model.Screen = &quiet();
  // A single-pattern file names no data file (zdvk is told it when run):
  // saved in its own layout, not with a data file guessed from the code.
  E.Model.Keep_Single_Layout = E.Model.Single_Format && E.Model.Npatt == 1;
  E.File_Stamp = stamp;
  E.Have_Model = true;
  E.Saved_Flag = false;
  E.New_File_Flag = false;
  E.Changed = false;
  return true;
}

bool Write_Current_File(Editor_State& E, std::string& message) {
  E.Model.Job_Code = E.Pcr_Code;
  E.Model.Pcr = 1;
  const Pcr_Writer::Writer_Result r = Pcr_Writer::Write_Control_File(E.Model, 1);
  if (r.Status != Pcr_Writer::Write_Status::Written) {
    message = "The file " + r.Path + " is not written: " + r.Message;
    return false;
  }
  E.File_Stamp = platform::file_stamp(Control_File_Path(E));
  E.Changed = false;
  return true;
}

void New_Model(Editor_State& E) {
  reset_model(E);
  Run_Model::Control_File_Model& m = E.Model;
  Run_Model::Set_Pcr_Defaults(m);
  m.Title = "COMM ";
  m.Pcr = 1;
  m.Aut = true;
  m.Npatt = 0;
  m.Nph = 0;
  E.Pcr_Code.clear();
  E.Have_Model = true;
  E.Saved_Flag = false;
  E.New_File_Flag = true;
  E.Changed = true;
  E.File_Stamp = {};
}

Run_Model::Control_File_Model One_Phase_Model(std::ostream* screen) {
  Run_Model::Control_File_Model m;
  m.Screen = screen;
  Run_Model::Set_Pcr_Defaults(m);
  m.Single_Format = true;
  m.Aut = true;
  m.Nph = 1;
  m.Npatt = 1;
  m.Pcr = 1;
  Run_Model::Size_Records(m);
  m.In_Pattern(1, 1).Phase_Contrib = 1;
  m.Pattern(1).Dat_Name.clear();
  return m;
}

void Drop_Model(Editor_State& E) {
  reset_model(E);
  Run_Model::Set_Pcr_Defaults(E.Model);
  E.Model.Npatt = 0;
  E.Model.Nph = 0;
  E.Model.Pcr = 1;
  E.Model.Aut = true;
  E.Pcr_Code.clear();
  E.Have_Model = false;
  E.Saved_Flag = false;
  E.Changed = false;
  E.File_Stamp = {};
}

bool Stamp_Changed(const platform::FileStamp& recorded, const platform::FileStamp& now) {
  if (now.size < 1 || recorded.size < 1) return false;
  const auto& a = recorded.written;
  const auto& b = now.written;
  for (auto [x, y] : {std::pair{a.year, b.year}, {a.month, b.month}, {a.day, b.day}, {a.hour, b.hour},
                      {a.minute, b.minute}, {a.second, b.second}})
    if (x != y) return y > x;
  return now.size != recorded.size;
}

}  // namespace Ovrin

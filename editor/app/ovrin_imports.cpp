// Import of a CIF or SHELX file into a new one-pattern, one-phase control
// file: the phase is filled by the structure-file converter's own code.
#include <array>
#include <fstream>
#include <sstream>
#include <vector>

#include "main/model/structure_import.h"
#include "editor/app/ovrin_window.h"
#include "kits/wkit/wkit.h"
#include "lib/io/structure_files/structure_files.h"
#include "lib/maths/strings/text_helpers.h"

namespace Ovrin {
namespace {

// The structure file of the code: <code>.cif, or <code>.ins else <code>.res.
std::string structure_file(const std::string& code, bool cif) {
  if (cif) return platform::file_exists(code + ".cif") ? code + ".cif" : std::string();
  for (const char* e : {".ins", ".res"})
    if (platform::file_exists(code + e)) return code + e;
  return {};
}

}  // namespace

bool Import_Structure_File(Editor_State& E, bool cif, std::string& message) {
  const std::string code = text::strip(E.Pcr_Code);
  if (code.empty()) return false;
  const std::string file = structure_file(code, cif);
  if (file.empty()) {
    E.Pcr_Code.clear();
    return message = "The required input file wasn't found", false;
  }
  Velmarot::Run r;
  r.Model = One_Phase_Model(E.Model.Screen);
  Run_Model::Control_File_Model& m = r.Model;
  std::ostringstream said;
  r.Out = &said;
  Velmarot::Load_Phase_File(r, 1, file);
  if (r.Error_Flag) return message = "The file " + file + " cannot be imported: " + text::strip(r.Error_Text), false;
  // A SHELX file gives the wavelength of its CELL line: both wavelengths, ratio 1.
  if (!cif) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    std::array<float, 6> cell{};
    float lambda = 0.0f;
    int first = 1;
    TELK_Structure_Files::Read_SHX_Cell(lines, first, static_cast<int>(lines.size()), cell, nullptr, &lambda);
    if (lambda > 0.0f) {
      m.Pattern(1).Lambda = {lambda, lambda};
      m.Pattern(1).Lambda_Weight = {1.0f, 1.0f};
    }
  }
  // The phase and the title named after the structure file.
  m.Phase(1).Phase_Name = platform::file_name_part(file);
  m.Title = ("COMM " + m.Phase(1).Phase_Name).substr(0, 150);
  E.Model = std::move(m);
  E.Pcr_Code = code;
  E.Have_Model = true;
  E.Changed = true;
  return true;
}

void Import_File(Editor_State& E, bool cif) {
  if (E.Changed && !Offer_Saving(E, "The control file has unsaved changes.")) return;
  const std::string filter = cif ? "Crystallographic Input File|*.cif|" : "SHELX Input File|*.ins;*.res|";
  std::string chosen = text::strip(E.Last_Directory).empty() ? std::string() : text::strip(E.Last_Directory) + E.Path_Separator;
  if (cif) chosen += "*.cif";
  if (!wkit::WSelectFile(filter, wkit::SelectOption::MustExist, chosen, "Zandrovi Editor Files")) return;
  if (const auto sep = chosen.find_last_of("/\\"); sep != std::string::npos) E.Last_Directory = chosen.substr(0, sep);
  const std::string before = E.Pcr_Code;
  E.Pcr_Code = Code_Of_Chosen_Name(chosen);
  std::string message;
  if (!Import_Structure_File(E, cif, message)) {
    if (!message.empty()) Error_Box(message);
    if (!E.Pcr_Code.empty()) E.Pcr_Code = before;  // the model and its file as they were
  } else {
    Set_File_Menu_State(true);
    Set_Panel_Buttons_State(true);
  }
  Update_Status_Bar(E);
  wkit::WDialogSelect(Main_Panel);
}

}  // namespace Ovrin

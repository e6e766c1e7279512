// Import of a CIF or SHELX file into a new one-pattern, one-phase control
// file: the phase is filled by the structure-file converter's own code.
#include <algorithm>
#include <array>
#include <cctype>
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

// The atom values of the editor's import: B = 8 pi^2 U of a SHELX atom
// (its equivalent U when anisotropic), 1 when that is negative; a CIF atom
// keeps its B (0 when anisotropic), its type the scattering type with the
// charge blanked (Fe3+ gives Fe).
void set_atom_values(Run_Model::Control_File_Model& m, const TELK_Atoms::Atom_List_Type& atoms, bool cif) {
  const int first = m.Atom_Offset(1);
  for (int j = 1; j <= atoms.Natoms && j <= m.Phase(1).Nat; ++j) {
    const TELK_Atoms::Atom_Type& a = atoms.Atoms[static_cast<std::size_t>(j - 1)];
    Run_Model::Atom_Record& at = m.Atom(first + j);
    const bool aniso = text::lower(a.Therm_Type.substr(0, 5)) == "aniso";
    if (cif) {
      std::string typ = text::fit(a.Sfac_Symbol, 4);
      const std::size_t used = text::rtrim(typ).size();
      for (std::size_t c = 0; c < used; ++c)
        if (std::isdigit(static_cast<unsigned char>(typ[c])) || typ[c] == '+' || typ[c] == '-') typ[c] = ' ';
      if (!text::strip(typ).empty()) at.Atom_Typ = typ;
      at.Slots.Par(4) = aniso ? 0.0f : a.Biso;
    } else {
      const float b = 78.956825f * a.Uequiv;
      at.Slots.Par(4) = b < 0.0f ? 1.0f : b;
    }
  }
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
  TELK_Atoms::Atom_List_Type atoms;
  Velmarot::Load_Phase_File(r, 1, file, &atoms);
  if (r.Error_Flag) return message = "The file " + file + " cannot be imported: " + text::strip(r.Error_Text), false;
  std::vector<std::string> lines;
  {
    std::ifstream in(file);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
  }
  set_atom_values(m, atoms, cif);
  // The phase and the title named by the file's own title (TITL, or the CIF's).
  std::string title;
  int first = 1;
  const bool cif_titled = std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
    return text::lower(l).find("_publ_section_title") != std::string::npos;
  });
  if (cif && cif_titled)  // without the item the reader would take another line
    TELK_Structure_Files::Read_CIF_Title(lines, first, static_cast<int>(lines.size()), title);
  else if (!cif)
    TELK_Structure_Files::Read_SHX_Titl(lines, first, static_cast<int>(lines.size()), title);
  title = text::rtrim(title.substr(0, 150));
  m.Phase(1).Phase_Name = title;
  m.Title = ("COMM " + title).substr(0, 150);
  // A SHELX file gives the wavelength of its CELL line: both wavelengths, ratio 1.
  if (!cif) {
    std::array<float, 6> cell{};
    float lambda = 0.0f;
    first = 1;
    TELK_Structure_Files::Read_SHX_Cell(lines, first, static_cast<int>(lines.size()), cell, nullptr, &lambda);
    if (lambda > 0.0f) {
      m.Pattern(1).Lambda = {lambda, lambda};
      m.Pattern(1).Lambda_Weight = {1.0f, 1.0f};
    }
  }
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

/*
 * Turns the molecules of an input file into an output file of rigid-body text. Dorvane_Main
 * settles the file names, reads the input through one shared unit, reports what was found, hands
 * the gathered Run to Transform_Molecules and replaces the output file as its last step. Run
 * carries the state between the steps, and its per-molecule vectors share one index. The molecules
 * are read one after another from wherever the unit stands, so the cell search that follows has to
 * rewind it.
 */
#include "converters/dorvane/dorvane.h"

#include <algorithm>
#include <fstream>
#include <iostream>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"

namespace Dorvane {

namespace {

namespace fio = fortran_io;
namespace TM = TELK_Molecules;
constexpr int kInputUnit = 21;
const char* const kNoMolecule = " => No molecule is loaded!... program interrupted!";
const char* const kDashes = "  ----------------------------------------------------------------------";

std::string prompt(Run& r, const char* text, bool* closed = nullptr) {
  *r.Out << text;
  r.Out->flush();
  std::string answer;
  // A failed read gives an empty answer, just as an empty line does; only the closed flag tells
  // the two apart. The carriage return of a Windows line end is dropped below.
  if (!std::getline(*r.In, answer)) {
    answer.clear();
    if (closed) *closed = true;
  }
  if (!answer.empty() && answer.back() == '\r') answer.pop_back();
  return text::strip(answer.substr(0, 150));
}

bool starts_with(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }
std::string lower_left(const std::string& s) { return text::lower(text::ltrim(s)); }

// After a molecule block: its xyz_frame line, up to the next block.
void read_frame_line(Run& r, int i) {
  std::string line;
  // Lines of other kinds are skipped, and so is an xyz_frame line without nine readable numbers:
  // the search then goes on to the next line. At the end of the file the molecule simply stays
  // without a frame.
  while (fio::read_line(kInputUnit, line) == 0) {
    const std::string left = text::ltrim(line.substr(0, 132));
    const std::string low = text::lower(left);
    if (starts_with(low, "xyz_frame")) {
      std::array<float, 9> v{};
      std::vector<fio::Target> t;
      for (float& x : v) t.push_back(&x);
      // The keyword is nine characters long, so the numbers start at index 9; a bare keyword gives
      // an empty list and fails the count.
      const auto res = fio::read_list(left.size() > 9 ? left.substr(9) : std::string(), t);
      if (res.status == 0 && res.count == 9) {
        for (int p = 0; p < 3; ++p)
          for (int c = 0; c < 3; ++c)
            r.Xyz_Frame_Points[static_cast<std::size_t>(i)][static_cast<std::size_t>(p)][static_cast<std::size_t>(c)] =
                v[static_cast<std::size_t>(3 * p + c)];
        r.Xyz_Frame_Given[static_cast<std::size_t>(i)] = true;
        return;
      }
    } else if (starts_with(low, "mole")) {
      // This line opens the next molecule. It is put back so that the next Read_Molecule_From_Unit
      // call still finds it.
      fio::backspace_unit(kInputUnit);
      return;
    }
  }
}

// Molecule blocks in the file, counted by their keyword lines.
int count_blocks(const std::string& name) {
  // Uses a stream of its own, which leaves the position of the shared unit alone.
  std::ifstream in(name);
  std::string line;
  int n = 0;
  while (std::getline(in, line))
    if (starts_with(lower_left(line), "mole")) ++n;
  return n;
}

void read_molecules(Run& r) {
  // A file without a block still tries one, so that the reader names the fault.
  const int blocks = count_blocks(r.Input_Name);
  // No block gives one attempt, and 12 blocks give min(12, 10) = 10.
  for (int i = 0; i < std::min(std::max(blocks, 1), Max_Molecules); ++i) {
    TM::Molecule_Type mol;
    TM::Read_Molecule_From_Unit(kInputUnit, mol);
    // A failure ends the reading but keeps the molecules already stored, so a fault in the second
    // block still leaves the first to convert.
    if (TM::Err_Molec) {
      if (i == 0) *r.Out << "  Error in read_molecule: " << text::rtrim(TM::Err_Molec_Mess) << '\n';
      else
        *r.Out << " => Error in read_molecule for molecule #" << (i + 1) << ": " << text::rtrim(TM::Err_Molec_Mess)
               << " (this molecule and the next are not read)" << '\n';
      break;
    }
    // The three vectors grow together, and before read_frame_line, which writes to element i of
    // the last two.
    r.Molecules.push_back(std::move(mol));
    r.Xyz_Frame_Given.push_back(false);
    r.Xyz_Frame_Points.push_back({});
    read_frame_line(r, i);
  }
  if (blocks > Max_Molecules)
    *r.Out << " => Warning: " << (blocks - Max_Molecules) << " molecule block(s) after the tenth were not read" << '\n';
  TM::Init_Err_Molec();
}

void read_cell(Run& r) {
  // The molecule search has moved the unit on, often to the end, while the cell line may stand
  // before the molecules.
  fio::rewind_unit(kInputUnit);
  std::string line;
  while (fio::read_line(kInputUnit, line) == 0) {
    const std::string left = text::ltrim(line.substr(0, 132));
    if (!starts_with(text::lower(left), "cel")) continue;
    Vec3 len{}, ang{};
    const std::string rest = left.size() > 4 ? left.substr(4) : std::string();
    const auto res = fio::read_list(rest, {&len[0], &len[1], &len[2], &ang[0], &ang[1], &ang[2]});
    // A cell line without six numbers is ignored. A good one does not stop the scan, so a later
    // good cell replaces it; a cell that raises the error flag ends the scan and leaves the
    // earlier one in force.
    if (res.status != 0 || res.count != 6) continue;
    TELK_Crystal_Metrics::Init_Err_Crys();
    TELK_Crystal_Metrics::Cell_Type cell;
    TELK_Crystal_Metrics::Set_Crystal_Cell(len, ang, cell, std::string("A"));
    if (TELK_Crystal_Metrics::Crys_Err_Flag) break;
    r.Cell = cell;
    r.Cell_Given = true;
  }
}

void head(std::ostream& o, bool with_last) {
  o << kDashes << '\n'
    << "  PROGRAM DORVANE: Conversion of molecules to rigid bodies for Zandrovi" << '\n'
    << kDashes << '\n'
    << "  Version 1.0 of the Telkora suite" << '\n'
    << std::string(18, ' ') << '\n';
  if (with_last) o << "  Information about the unit cell and reference frames: " << '\n';
}

}  // namespace

void Get_File_Names(Run& r, const std::vector<std::string>& args) {
  r.No_Input = false;
  r.Input_Name.clear();
  r.Output_Name.clear();
  if (args.empty()) {
    r.Input_Name = prompt(r, " =>  Input Data File (.tkr ): ", &r.End_Of_Input);
    if (!r.End_Of_Input) r.Output_Name = prompt(r, " => Output Data File (.tpcr): ");
  } else if (args.size() <= 2) {
    r.Input_Name = args[0].substr(0, 150);
    if (args.size() == 2) r.Output_Name = args[1].substr(0, 150);
  }
  // An empty input name also covers the closed keyboard, so No_Input is then set together with
  // End_Of_Input.
  if (r.Input_Name.empty() || args.size() > 2) {
    r.No_Input = true;
    return;
  }
  // Extensions are looked for in the file name, never in a folder name.
  if (platform::file_name_part(r.Input_Name).find('.') == std::string::npos) r.Input_Name += ".tkr";
  // The input name already has its extension here, and the step below swaps it: "linker" becomes
  // "linker.tkr" and then "linker.tpcr".
  if (r.Output_Name.empty()) r.Output_Name = r.Input_Name;
  const std::string name = platform::file_name_part(r.Output_Name);
  // Cuts at the first dot of the file name, so "a.b.tkr" gives "a.tpcr", while the dot in
  // "data.v2/benzene.tkr" is left alone because the folder part is added back unchanged.
  if (const auto dot = name.find('.'); dot != std::string::npos)
    r.Output_Name = platform::folder_part(r.Output_Name) + name.substr(0, dot) + ".tpcr";
  else
    r.Output_Name += ".tpcr";
}

bool Read_Input_File(Run& r) {
  std::string message;
  if (!fio::open_unit(kInputUnit, r.Input_Name, fio::UnitMode::Read, &message)) {
    *r.Out << " => ERROR: the input file cannot be opened: " << r.Input_Name << '\n';
    return false;
  }
  read_molecules(r);
  read_cell(r);
  fio::close_unit(kInputUnit);
  return true;
}

int Dorvane_Main(const std::vector<std::string>& args, std::istream& in, std::ostream& out) {
  Run r;
  r.Out = &out;
  r.In = &in;
  Get_File_Names(r, args);
  // Must be tested before No_Input, which is set as well in this case and would turn the quiet end
  // with status 0 into an error.
  if (r.End_Of_Input) {
    out << '\n' << " => End of input: nothing is converted" << '\n';
    return 0;
  }
  if (r.No_Input) {
    out << kNoMolecule << '\n';
    return 1;
  }
  if (!Read_Input_File(r)) return 1;
  if (r.Molecules.empty()) {
    out << kNoMolecule << '\n';
    return 1;
  }
  // The run goes on after this message, since some conversions can do without a cell.
  if (!r.Cell_Given) out << " => No cell given! ... program interrupted!" << '\n';
  // The head goes in first because Transform_Molecules adds its text to the same stream.
  head(r.File, true);
  head(out, false);
  out << " => Number of molecules read: " << fio::write_I(static_cast<int>(r.Molecules.size()), 2) << '\n';
  for (std::size_t i = 0; i < r.Molecules.size(); ++i) {
    const auto& m = r.Molecules[i];
    out << "        Name of molecule #" << fio::write_I(static_cast<int>(i + 1), 2) << ": "
        << text::rtrim(m.Name.substr(0, 80)) << '\n';
    out << "        Type of coordinates : " << m.Coordinate_Type.substr(0, 1) << '\n';
  }
  Transform_Molecules(r);
  std::string error;
  if (!platform::replace_file(r.Output_Name, r.File.str(), &error)) {
    out << " => ERROR: the output file " << r.Output_Name << " cannot be written: " << error << '\n';
    return 1;
  }
  out << " => Program finished ... see output file: " << text::rtrim(r.Output_Name) << '\n';
  return 0;
}

}  // namespace Dorvane

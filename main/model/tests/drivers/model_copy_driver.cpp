// Reads CODE.pcr of the working directory, copies pattern 1 or phase 1 of
// its model behind the last one, raises the count and writes CODE.pcr back;
// "rewrite" writes the model as read.
// Usage: model_copy_driver pattern|phase|rewrite CODE [DATA [COPY_DATA]]
//   DATA: the data file of a single-pattern file that names none;
//   COPY_DATA: the data file the copied pattern reads (two patterns that
//   name one file read its patterns in turn).
// Prints the number of the copy; exit 0 when written, 2 when the model
// cannot take the copy, 1 on errors.
#include <iostream>
#include <sstream>
#include <string>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/findfmt.h"
#include "main/model/pattern_edits.h"
#include "main/model/phase_edits.h"
#include "main/reader/control_reader.h"
#include "main/writer/control_writer.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: model_copy_driver pattern|phase|rewrite CODE [DATA [COPY_DATA]]\n";
    return 1;
  }
  const std::string mode = argv[1], code = argv[2], data = argc > 3 ? argv[3] : code;
  std::ostringstream screen;
  Run_Model::Control_File_Model m;
  m.Screen = &screen;
  m.Job_Code = code;
  const auto dot = data.find_last_of('.');
  m.Pattern(1).Dat_Name = data.substr(0, dot);
  m.Pattern(1).Dat_Ext = dot == std::string::npos ? "" : data.substr(dot);
  if (!fortran_io::open_unit(1, code + ".pcr", fortran_io::UnitMode::Read)) {
    std::cerr << "cannot open " << code << ".pcr\n";
    return 1;
  }
  TELK_String_Utilities::Init_FindFMT();
  Pcr_Reader::Read_Control_File(m, 1);
  fortran_io::close_unit(1);
  if (TELK_String_Utilities::FindFMT_Status != 0 || m.Main_Error) {
    std::cerr << "cannot read " << code << ".pcr: " << m.Main_Error_Mess << "\n";
    const auto& msg = TELK_String_Utilities::FindFMT_Message;
    for (int k = 0; k < msg.nlines; ++k) std::cerr << msg.txt[static_cast<std::size_t>(k)] << "\n";
    return 1;
  }
  if (mode == "pattern") {
    if (!Run_Model::Copy_Pattern(m, 1)) return std::cerr << screen.str(), 2;
    ++m.Npatt;
    if (argc > 4) {
      const std::string c = argv[4];
      const auto d = c.find_last_of('.');
      m.Pattern(m.Npatt).Dat_Name = c.substr(0, d);
      m.Pattern(m.Npatt).Dat_Ext = d == std::string::npos ? "" : c.substr(d);
    }
    m.Single_Format = false;  // two patterns take the layout that names their data files
  } else if (mode == "phase") {
    if (!Run_Model::Copy_Phase(m, 1)) return std::cerr << screen.str(), 2;
    ++m.Nph;
  } else if (mode != "rewrite") {
    std::cerr << "unknown mode " << mode << "\n";
    return 1;
  }
  const Pcr_Writer::Writer_Result w = Pcr_Writer::Write_Control_File(m, 1);
  if (w.Status == Pcr_Writer::Write_Status::Kept) return std::cerr << w.Message << "\n", 2;
  if (w.Status != Pcr_Writer::Write_Status::Written) return std::cerr << w.Message << "\n", 1;
  std::cout << (mode == "phase" ? m.Nph : m.Npatt) << "\n";
  return 0;
}

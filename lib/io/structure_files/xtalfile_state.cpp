// Module error state, line lists and the CELL line reader.
#include <algorithm>
#include <exception>
#include <fstream>

#include "lib/io/structure_files/structure_files.h"
#include "lib/io/structure_files/xtalfile_detail.h"
#include "lib/maths/strings/string_utilities.h"
#include "platform/os.h"

namespace TELK_Structure_Files {

namespace su = TELK_String_Utilities;
using namespace detail;

// Error state shared by the module's readers. set_error raises the flag and it stays raised until
// Init_Err_XtalFile runs. File_To_Line_List does not clear it first, so a caller that tests the
// flag after that call has to reset it beforehand.
bool Err_XtalFile = false;
std::string Err_XtalFile_Mess;

void Init_Err_XtalFile() {
  Err_XtalFile = false;
  Err_XtalFile_Mess.clear();
}

namespace detail {
void set_error(const std::string& message) {
  Err_XtalFile = true;
  Err_XtalFile_Mess = message.substr(0, 150);
}

// The type text picks the conversion, so it is overwritten last. Terms with any other type text
// keep their numbers and are only relabelled, which makes a second call on the same atom harmless.
void to_betas(TELK_Atoms::Atom_Type& a, const TELK_Crystal_Metrics::Cell_Type& cell) {
  namespace cm = TELK_Crystal_Metrics;
  if (a.Aniso_Type == "u_ij") {
    a.Aniso = cm::Convert_U_Betas(a.Aniso, cell);
    a.Aniso_Sigma = cm::Convert_U_Betas(a.Aniso_Sigma, cell);
  } else if (a.Aniso_Type == "b_ij") {
    a.Aniso = cm::Convert_B_Betas(a.Aniso, cell);
    a.Aniso_Sigma = cm::Convert_B_Betas(a.Aniso_Sigma, cell);
  }
  a.Aniso_Type = "beta";
}

bool read_whole_file(const std::string& name, std::string& all) {
  all.clear();
  // A file the run has written into its result set is read as written.
  const std::string written = platform::result_set_temp(name);
  // Binary mode keeps the size from tellg equal to the number of bytes read. The second resize
  // trims the buffer if the read comes up short.
  std::ifstream in(written.empty() ? name : written, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  if (size > 0) {
    all.resize(static_cast<std::size_t>(size));
    in.read(all.data(), size);
    all.resize(static_cast<std::size_t>(in.gcount()));
  }
  return !all.empty();
}
}  // namespace detail

void File_To_Line_List(const std::string& filename, Line_List_Type& F) {
  F.line.clear();
  F.line.shrink_to_fit();
  F.nlines = 0;
  const std::string name = text::rtrim(filename, detail::blanks);
  try {
    std::string all;
    if (!detail::read_whole_file(name, all)) {
      set_error("The file " + name + " contains nothing");
      return;
    }
    std::vector<std::string> text = text::split_lines(all);
    // The count is taken before the move, which gives up the contents of text.
    F.nlines = static_cast<int>(text.size());
    F.line = std::move(text);
  } catch (const std::exception& ex) {
    F.line.clear();
    F.nlines = 0;
    set_error("Error reading the file " + name + ": " + ex.what());
  }
}

void Read_Cell_Line(std::string& line, std::array<float, 6>& cell) {
  Init_Err_XtalFile();
  std::string word;
  su::Cutst(line, nullptr, &word, nullptr);
  if (upper(head(word, 4)) != "CELL") {
    set_error(" Error reading the CELL keyword");
    return;
  }
  std::array<float, 7> v{};  // one spare slot tells a seventh number
  std::array<int, 7> iv{};
  int n = 0;
  su::GETNUM(line, v, iv, n);
  // Exactly six numbers are accepted: a line with five gives n = 5 and is refused. As cell is
  // filled only after this test, a refused line leaves the caller's values alone.
  if (n != 6) {
    set_error(" Error reading the Cell Parameters");
    return;
  }
  for (int i = 0; i < 6; ++i) cell[static_cast<std::size_t>(i)] = v[static_cast<std::size_t>(i)];
}

}  // namespace TELK_Structure_Files

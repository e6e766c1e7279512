// Module error state, line lists and the CELL line reader.
#include <exception>

#include "lib/io/structure_files/structure_files.h"
#include "lib/io/structure_files/xtalfile_detail.h"
#include "lib/maths/strings/string_utilities.h"

namespace TELK_Structure_Files {

namespace su = TELK_String_Utilities;
using namespace detail;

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
}  // namespace detail

void File_To_Line_List(const std::string& filename, Line_List_Type& F) {
  F.line.clear();
  F.line.shrink_to_fit();
  F.nlines = 0;
  const std::string name = trim(filename);
  try {
    int n = 0;
    su::Number_Lines(name, n);
    if (n <= 0) {
      set_error("The file " + name + " contains nothing");
      return;
    }
    std::vector<std::string> text(static_cast<std::size_t>(n));
    su::Reading_Lines(name, n, text);
    if (su::Err_String) {
      set_error("Error reading the file " + name + ": " + su::Err_String_Message);
      return;
    }
    for (auto& l : text) {
      if (!l.empty() && l.back() == '\r') l.pop_back();  // files written with CR LF
    }
    F.line = std::move(text);
    F.nlines = n;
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
  if (n != 6) {
    set_error(" Error reading the Cell Parameters");
    return;
  }
  for (int i = 0; i < 6; ++i) cell[static_cast<std::size_t>(i)] = v[static_cast<std::size_t>(i)];
}

}  // namespace TELK_Structure_Files

// The list of a buffer file, and the reading of the files it lists.
#include <fstream>

#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "plot-classic/readers/buffer_files.h"
#include "plot-classic/readers/readers.h"
#include "plot-classic/writers/text_files.h"

namespace cardomex {

namespace {

// A line of blanks or tabs alone comes back empty, so it ends the list just as an empty line does.
std::string left(const std::string& l) {
  const auto b = l.find_first_not_of(" \t");
  return b == std::string::npos ? std::string() : l.substr(b);
}

}  // namespace

// The whole file is held in memory first, then one index k passes over the header and goes on
// through the names. When the file can't be opened, only data_read_ok changes.
void lecture_fichier_tampon(Cardomex& c) {
  std::ifstream in(trim(c.current_file), std::ios::binary);
  if (!in) {
    message(c, "! ERROR OPENING THE " + trim(c.current_file) + " FILE !", "Cardomex message: ");
    c.data_read_ok = false;
    return;
  }
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) {
    // The stream is binary, so a CRLF line still carries its '\r'; left in place, it would keep a
    // blank line from being empty.
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (l.size() > 256) l.resize(256);
    lines.push_back(left(cardomex_files::file_text(l)));
  }
  std::size_t k = 0;
  // k stops on the first line that is neither comment nor title, and the name loop starts there.
  // The empty test also guards l[0].
  for (; k < lines.size() && !lines[k].empty(); ++k) {
    const std::string& l = lines[k];
    if (l[0] == '!' || l[0] == '#' || l[0] == '-') continue;
    // the text from column 9 (COMMENT) or 7 (TITLE) on, a blank there kept
    if (l.rfind("COMMENT", 0) == 0) c.buffer_title = text::rtrim(l.size() > 8 ? l.substr(8) : "", " \t");
    else if (l.rfind("TITLE", 0) == 0) c.buffer_title = text::rtrim(l.size() > 6 ? l.substr(6) : "", " \t");
    else break;
  }
  std::string folder = trim(c.working_directory);
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  int m = 0;
  for (; k < lines.size() && m < c.max_patterns; ++k) {
    const std::string& l = lines[k];
    // A "-" line, skipped in the header, ends the list once names have begun.
    if (l.empty() || l[0] == '-') break;
    const auto items = free_items(l);
    if (items.empty()) break;
    std::string name = items[0];
    if (!name.empty() && name[0] != '/') name = folder + name;  // a name is relative to the working folder
    if (name.size() > 256) name.resize(256);
    c.pat[m].file.file_name = name;
    ++m;
  }
  c.nb_selected_patterns = m;
  c.room_for_results = m != c.max_patterns;
  if (m == 1) c.selected_pattern = 1;
  c.file_list_mode = true;
  // True even with m = 0; read_listed_files then turns an empty list into a failure.
  c.data_read_ok = true;
}

void read_listed_files(Cardomex& c, bool log_names) {
  const int m = c.nb_selected_patterns;
  std::vector<std::string> names;
  // The names are copied before any read, so the loop doesn't depend on what reading does to the
  // pattern records.
  for (int k = 0; k < m; ++k) names.push_back(trim(c.pat[k].file.file_name));
  c.data_read_ok = m > 0;
  for (int k = 1; k <= m && c.data_read_ok; ++k) {
    c.nb_patterns = k;
    c.current_file = names[k - 1];
    if (log_names && c.log_window_on) write_log_file(c, "          file name: " + c.current_file);
    lecture_fichier(c);
  }
  c.nb_patterns = c.data_read_ok ? m : 0;
  if (!c.data_read_ok) c.nb_selected_patterns = 0;
  if (c.data_read_ok) c.title = c.buffer_title;  // blank without a TITLE or COMMENT line
  c.file_list_mode = false;
}

}  // namespace cardomex

// The outside-program sections of the settings file.
#include "plot-classic/shell/programs.h"

#include <algorithm>
#include <fstream>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "plot-classic/shell/cardomex.h"
#include "platform/settings.h"

namespace cardomex {

namespace {

// The row number ties these three tables to path[] and version[], and outside_program_lines uses
// the same numbers for its own keys and notes. A row moved or inserted in one place must be moved
// in all of them.
const char* const row_keys[8] = {"ZANDROVI", "ZDVR_CONSOLE", "EDIT", "MARBIX", "HABRINEL", "TREOR", "ITO", "OVRIN"};
const char* const row_defaults[8] = {"wzdvk", "zdvk", "notepad", "Wmarbix06", "habrinel", "wtreor90", "wito15", "ovrin"};
const char* const row_kinds[8] = {"Windows version", "DOS version",     "Windows version", "Windows version",
                                  "Windows version", "Windows version", "Windows version", "Windows version"};
const char* const system_keys[6] = {"BROWSER", "POSTSCRIPTVIEWER", "PDFREADER", "BMPVIEWER", "HGLVIEWER", "CIFVIEWER"};

std::string left(const std::string& s) { return text::ltrim(s, " \t"); }
std::string rtrim(const std::string& s) { return text::rtrim(s, " \t"); }

// Index of the line after the first one holding the search text (case
// ignored); -1 when absent or when that line is a comment.
int section(const std::vector<std::string>& lines, const std::string& search) {
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::string t = left(lines[k]);
    // The line alone is converted to upper case, so the search text must be given in capitals. It
    // may stand anywhere in the line, which is why the brackets of "[RUN PROGRAMS]" do not matter.
    if (u_case(t).find(search) == std::string::npos) continue;
    if (!t.empty() && (t[0] == '!' || t[0] == '#')) return -1;
    // This index equals lines.size() when the title is the last line, so callers must check it
    // before reading.
    return static_cast<int>(k) + 1;
  }
  return -1;
}

// Reads entries until a blank line, a comment line or one that set_run_program refuses. Lists are
// emptied first, so reading the settings again does not pile up entries.
void read_programs(Outside_Programs& p, const std::vector<std::string>& lines, bool exists) {
  bool found[8] = {};
  p.user.clear();
  p.links.clear();
  const int k0 = exists ? section(lines, "RUN PROGRAMS") : -1;
  for (int k = k0; k >= 0 && k < static_cast<int>(lines.size()); ++k) {
    std::string line = left(lines[static_cast<std::size_t>(k)]);
    if (trim(line).empty() || line[0] == '!') break;
    bool linked = false;
    if (line[0] == '@' && p.links.size() < 5) {
      linked = true;
      line = left(line.substr(1));
    }
    const auto eq = line.find('=');
    // Without '=' the key is empty and no row matches; set_run_program then refuses the line and
    // ends the section.
    const std::string key = u_case(trim(eq == std::string::npos ? std::string() : line.substr(0, eq)));
    int row = -1;
    for (int r = 0; r < 8; ++r)
      if (key == row_keys[r]) row = r;
    if (key == "EDITOR") row = 2;
    bool dummy = false;
    if (!set_run_program(p, line, row >= 0 ? row_keys[row] : "USER", linked, row >= 0 ? found[row] : dummy)) break;
  }
  // Rows the section did not name get the built-in program and kind. This also covers a missing
  // file or section, where the loop does not run.
  for (int r = 0; r < 8; ++r)
    if (!found[r]) p.path[static_cast<std::size_t>(r)] = row_defaults[r], p.version[static_cast<std::size_t>(r)] = row_kinds[r];
  // User program u keeps its kind and argument count in slot 8 + u, after the eight fixed rows.
  // Slots beyond the last one read are cleared so that nothing remains from an earlier reading.
  for (std::size_t u = p.user.size(); u < 12; ++u) p.version[8 + u].clear(), p.nb_dos_arg[8 + u] = 0;
}

void read_system(Outside_Programs& p, const std::vector<std::string>& lines, bool exists) {
  p.system.fill({});
  const int k0 = exists ? section(lines, "SYSTEM APPLICATIONS") : -1;
  for (int k = k0; k >= 0 && k < static_cast<int>(lines.size()); ++k) {
    const std::string line = left(lines[static_cast<std::size_t>(k)]);
    if (!line.empty() && line[0] == '!') break;
    const auto eq = line.find('=');
    // the key in any case; the program's path as written
    const std::string key = u_case(trim(eq == std::string::npos ? std::string() : line.substr(0, eq)));
    const auto at = std::find(std::begin(system_keys), std::end(system_keys), key);
    // The empty-key test also catches a line without '=', where eq + 1 below would wrap round to 0
    // and take the whole line as the path. An unknown key ends the section too.
    if (key.empty() || at == std::end(system_keys)) break;
    p.system[static_cast<std::size_t>(at - std::begin(system_keys))] = trim(line.substr(eq + 1));
  }
}

void read_web(Outside_Programs& p, const std::vector<std::string>& lines, bool exists) {
  p.web.clear();
  const int k0 = exists ? section(lines, "WEB SITES") : -1;
  for (int k = k0; k >= 0 && k < static_cast<int>(lines.size()); ++k) {
    const std::string line = left(lines[static_cast<std::size_t>(k)]);
    const auto eq = line.find('=');
    if (eq == std::string::npos) break;
    // The search starts at '=', so a '!' within the site's name does not begin the comment.
    const auto bang = line.find('!', eq);
    Outside_Programs::Web_Site w;
    w.name = trim(line.substr(0, std::min<std::size_t>(eq, 32)));
    w.address = trim(line.substr(eq + 1, bang == std::string::npos ? std::string::npos : bang - eq - 1));
    w.comment = bang == std::string::npos ? std::string() : trim(line.substr(bang + 1));
    // Only the first four sites are kept; later lines are still parsed but dropped.
    if (p.web.size() < 4) p.web.push_back(w);
  }
}

void read_after_run(Outside_Programs& p, const std::vector<std::string>& lines, bool exists) {
  // Defaults are set before the section is looked for, so they stand when it is missing. Only the
  // single line after the title is read.
  p.plot_prf_after_run = true;
  p.edit_pcr_after_run = p.edit_new_after_run = p.ovrin_after_run = p.draw_ykvx_after_run = false;
  const int k = exists ? section(lines, "AFTER ZANDROVI RUN") : -1;
  if (k < 0 || k >= static_cast<int>(lines.size())) return;
  const auto words = free_items(u_case(rtrim(lines[static_cast<std::size_t>(k)])));
  // Words act from left to right and a later one can override an earlier one: "edit_pcr ovrin"
  // leaves only ovrin on, while "ovrin edit_pcr" leaves both on. Unlisted words such as
  // "no_edit_pcr" change nothing.
  for (std::size_t i = 0; i < words.size() && i < 8; ++i) {
    const std::string& w = words[i];
    if (w == "NO_PLOT_PRF") p.plot_prf_after_run = false;
    else if (w == "EDIT_PCR") p.edit_pcr_after_run = true;
    else if (w == "EDIT_NEW") p.edit_new_after_run = true;
    else if (w == "DRAW_YKVX") p.draw_ykvx_after_run = true;
    else if (w == "OVRIN") p.ovrin_after_run = true, p.edit_pcr_after_run = p.edit_new_after_run = false;
  }
}

void read_user_files(Outside_Programs& p, const std::vector<std::string>& lines, bool exists) {
  p.user_files.fill({});
  const int k = exists ? section(lines, "EDIT FILES") : -1;
  if (k < 0 || k >= static_cast<int>(lines.size())) return;  // the comment line after the title is needed
  // Index k is the comment line under the title, so the entries are the four lines from k + 1. A
  // line without '!' still uses up its slot, which stays empty.
  for (int j = 0; j < 4 && k + 1 + j < static_cast<int>(lines.size()); ++j) {
    const std::string& line = lines[static_cast<std::size_t>(k + 1 + j)];
    const auto bang = line.find('!');
    if (bang == std::string::npos) continue;
    p.user_files[static_cast<std::size_t>(j)] = {trim(line.substr(0, bang)), trim(line.substr(bang + 1))};
  }
  p.nb_user_files = 4;
}

// Pads on the left to n characters, or keeps the first n of a longer text: with n = 5, "abc"
// becomes "  abc" and "abcdef" becomes "abcde".
std::string right(const std::string& s, std::size_t n) {
  return s.size() >= n ? s.substr(0, n) : std::string(n - s.size(), ' ') + s;
}

}  // namespace

// The index i counts from 1. A kind starting with 'w' returns with the count untouched; any other
// sets it from a final digit in brackets, at most 3: "DOS version (2)" gives 2, "(7)" gives 3 and
// "DOS version" gives 0.
void windows_or_dos_version(Outside_Programs& p, int i) {
  const std::string v = rtrim(l_case(p.version[static_cast<std::size_t>(i - 1)]));
  int& n = p.nb_dos_arg[static_cast<std::size_t>(i - 1)];
  if (!v.empty() && v[0] == 'w') return;
  n = 0;
  const std::size_t len = v.size();
  if (len >= 3 && v[len - 3] == '(' && v[len - 1] == ')' && v[len - 2] >= '0' && v[len - 2] <= '9')
    n = std::clamp(v[len - 2] - '0', 0, 3);
}

// Takes a line of the form name = path ! help ! kind. False means the line was refused, and
// read_programs stops there: no '=', a path containing ".lnk", or a user program after the
// twelfth. The flag found is set only for one of the eight fixed rows.
bool set_run_program(Outside_Programs& p, const std::string& line, const std::string& name, bool linked, bool& found) {
  const auto eq = line.find('=');
  if (eq == std::string::npos) return false;
  const auto bang = line.find('!');
  std::string path = bang != std::string::npos && bang < eq ? std::string()
                                                            : line.substr(eq + 1, bang == std::string::npos ? std::string::npos : bang - eq - 1);
  without_car(path, '"');
  path = trim(path);
  if (l_case(path).find(".lnk") != std::string::npos) return false;
  std::string help, kind;
  const auto last = line.rfind('!');
  // Help and kind need two '!' marks; with a single one both stay empty. "Edit = gedit ! My editor
  // ! Windows version" gives the path "gedit", the help "My editor" and the kind "Windows
  // version".
  if (bang != std::string::npos && last != bang) {
    help = trim(line.substr(bang + 1, last - bang - 1));
    kind = trim(line.substr(last + 1));
  }
  if (linked && p.links.size() < 5) {
    std::string hint = "Run " + path.substr(0, 252) + " program";
    // "Run " and " program" add 12 characters, so a path longer than 244 loses the end of the
    // hint.
    if (hint.size() > 256) hint.resize(256);
    p.links.emplace_back(path, hint);
  }
  for (int r = 0; r < 8; ++r)
    if (name == row_keys[r]) {
      p.path[static_cast<std::size_t>(r)] = path;
      // the kind word alone: a built-in program asks for no argument file
      p.version[static_cast<std::size_t>(r)] = kind;
      found = true;
      return true;
    }
  if (p.user.size() >= 12) return false;
  User_Program u;
  u.name = trim(line.substr(0, eq)).substr(0, 16);
  u.path = path;
  u.help = help;
  u.link = linked;
  u.zandrovi = l_case(help.substr(0, 8)) == "zandrovi";
  p.user.push_back(u);
  // The count is taken after push_back and is 1-based, as windows_or_dos_version expects: the
  // first user program gives i = 9, stored in slot 8.
  const int i = 8 + static_cast<int>(p.user.size());
  p.version[static_cast<std::size_t>(i - 1)] = kind;
  windows_or_dos_version(p, i);
  return true;
}

// Each reader looks for its own section, so the sections may stand in any order in the file. When
// exists is false they all behave as if their section were absent.
void read_outside_programs(Outside_Programs& p, const std::vector<std::string>& lines, bool exists) {
  read_programs(p, lines, exists);
  read_system(p, lines, exists);
  read_web(p, lines, exists);
  read_after_run(p, lines, exists);
  read_user_files(p, lines, exists);
}

// Writes the sections in the form the readers above accept, so a change of layout here needs the
// matching change there. Blank lines matter: they end the program, system and web lists when read
// back.
std::vector<std::string> outside_program_lines(const Outside_Programs& p) {
  static const char* const keys[8] = {" Zandrovi = ", "", " Edit     = ", " Marbix   = ", " Habrinel = ",
                                      " Treor     = ", " ITO       = ", ""};
  static const char* const notes[8] = {"    ! Zandrovi program  ", "", "    ! My favorite editor",
                                       "    ! Marbix program    ", "    ! Habrinel program  ", "    ! TREOR90 program   ",
                                       "    ! ITO15 program     ", ""};
  std::vector<std::string> L;
  L.push_back("[RUN PROGRAMS]");
  // Rows 1 and 7 have no key text and are left out. A row with an empty path is skipped as well,
  // and gets its default at the next reading.
  for (int r : {0, 2, 3, 4, 5, 6}) {
    if (trim(p.path[static_cast<std::size_t>(r)]).empty()) continue;
    L.push_back(rtrim(right(keys[r], 16) + p.path[static_cast<std::size_t>(r)] + notes[r] + "  !  " +
                      p.version[static_cast<std::size_t>(r)]));
  }
  for (std::size_t u = 0; u < p.user.size(); ++u) {
    const User_Program& q = p.user[u];
    L.push_back(rtrim((q.link ? "@" : "") + right(q.name.substr(0, 13), 13) + " = " + q.path + "  ! " + q.help +
                      "  !  " + p.version[8 + u]));
  }
  L.push_back("");
  L.push_back("[SYSTEM APPLICATIONS]");
  static const char* const sys[6] = {"Browser          = ", "PostScriptViewer = ", "PDFreader        = ",
                                     "BMPviewer        = ", "HGLviewer        = ", "CIFviewer        = "};
  for (int k = 0; k < 6; ++k) L.push_back(rtrim(sys[k] + p.system[static_cast<std::size_t>(k)]));
  if (!p.web.empty()) {
    L.push_back("");
    L.push_back("[WEB SITES]");
    for (const auto& w : p.web) {
      std::string n = w.name.substr(0, 16);
      n.resize(16, ' ');
      L.push_back(rtrim(n + " = " + w.address + " ! " + w.comment));
    }
  }
  L.push_back("");
  L.push_back("[AFTER ZANDROVI RUN]");
  // three words: the first editor switch that is on, in this order
  const char* edit = p.edit_pcr_after_run   ? "edit_pcr"
                     : p.edit_new_after_run ? "edit_new"
                     : p.ovrin_after_run    ? "ovrin"
                                            : "no_edit_pcr";
  // Of the words written for a switched-off state only "no_plot_prf" is recognised by
  // read_after_run; the others work because those switches start as false.
  L.push_back(std::string("  ") + (p.plot_prf_after_run ? "plot_prf" : "no_plot_prf") + "  " + edit + "  " +
              (p.draw_ykvx_after_run ? "draw_ykvx" : "no_draw_ykvx"));
  L.push_back("");
  if (p.nb_user_files) {
    L.push_back("");
    L.push_back("[EDIT FILES]");
    // This line must stay directly under the title, because read_user_files takes its entries from
    // the line after it.
    L.push_back("!    extension                            type");
    for (const auto& [ext, type] : p.user_files) L.push_back(rtrim("     " + ext + "         !" + type));
    L.push_back("");
  }
  return L;
}

// Takes the folder from the first line holding "LastDirectory =", letter case included. When there
// is no such line, or the file cannot be opened, working_directory keeps its value.
void get_kvzq_working_directory(Cardomex& c) {
  std::ifstream in(platform::toolbar_settings_path());
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string t = left(line);
    if (t.find("LastDirectory =") == std::string::npos) continue;
    // the blank after "=" is no part of the folder
    const std::string folder = t.size() > 15 ? trim(t.substr(15)) : std::string();
    // A folder that is not empty always ends in '/': "/data/run" becomes "/data/run/". An empty
    // one stays empty, so it does not turn into the root folder.
    c.working_directory = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    return;
  }
}

}  // namespace cardomex

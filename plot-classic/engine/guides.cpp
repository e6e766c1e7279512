// The guides, the settings view and the about box.
#include "plot-classic/engine/guides.h"

#include <fstream>

#include "kits/rwkit/rwkit_core.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "plot-classic/programs/launchers.h"
#include "plot-classic/programs/programs.h"
#include "plot-classic/shell/file_commands.h"

namespace cardomex {

namespace {

// Opens text windows on guide files, the settings and an about text, and starts an external editor
// on a guide. One shared record holds a handle per kind of window, 0 meaning none, plus the handle
// shown last. Showing a window first closes the earlier one of its kind, then stores the new
// handle both in its slot and as the last. Closing goes through one helper, which saves the text
// of the last window before destroying it, so that text can still be asked for afterwards. Menu
// identifiers are matched against a table that leads to the editor.
struct Windows {
  int program = 0, zandrovi = 0, marbix = 0, treor = 0, habrinel = 0, settings = 0, last = 0;
};
// Built on first use and kept for the whole run, so every routine here works on the same handles.
Windows& windows() {
  static Windows w;
  return w;
}

std::string& closed_text() {
  static std::string t;
  return t;
}

// The text has to be read before the window is destroyed. The slot is zeroed in every case, also
// when the window had already gone, but `last` keeps the old handle: that stale value sends
// guide_text to the saved text.
void remove(int& w) {
  if (w && rwkit::window_exists(w)) {
    if (w == windows().last) closed_text() = rwkit::window_text(w);
    rwkit::destroy_window(w);
  }
  w = 0;
}

// folder + "docs/" + name (the suite folder's "Docs/" when that is where the
// guide is), or the name alone when the folder is blank.
std::string docs_path(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name.substr(0, 256);
  const std::string lower = (folder + "docs/" + name).substr(0, 256), upper = (folder + "Docs/" + name).substr(0, 256);
  // The capitalised folder wins only when the lower-case path is missing and the other exists.
  // With neither present the "docs/" path comes back, and that is the one named in the caller's
  // message.
  return !platform::file_exists(lower) && platform::file_exists(upper) ? upper : lower;
}

// A guide of the program's own folder (CARDOMEX; the current folder when
// that is not set).
std::string guide_path(const std::string& name) { return docs_path(cardomex_folder(), name); }

// The first n characters, blank-padded.
std::string head(const std::string& s, int n) {
  // A negative n counts as 0 and gives an empty string. Padding makes short texts comparable over
  // a fixed width: "Ab" over 4 characters becomes "Ab" and two blanks, equal to any other "Ab"
  // padded the same way.
  std::string h = s.substr(0, static_cast<std::size_t>(std::max(0, n)));
  h.resize(static_cast<std::size_t>(std::max(0, n)), ' ');
  return h;
}

std::string left_adjusted(const std::string& s) {
  const auto a = s.find_first_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a);
}

// Text marked in the window goes to the clipboard.
int with_copy(int h) {
  // A zero handle passes through unregistered, so the call can be wrapped directly around
  // create_window.
  if (h) rwkit::capture_mouse_events(h, drag_proc, rwkit::MouseTextDrag);
  return h;
}

// The callers fill this by position, so the order of the fields matters. `handle` is a pointer to
// member: it picks the slot of the shared record that show_guide closes and refills.
struct Guide {
  int Windows::*handle;
  const char* title;
  double x, y;
  int first_line;  // 0: not scrolled
  const char* box_title;
};

void show_guide(Cardomex& c, const Guide& g, const std::string& path) {
  Windows& w = windows();
  // Closed before the file is looked for, so a missing guide leaves no window of its kind open,
  // only the message.
  remove(w.*g.handle);
  if (!platform::file_exists(path)) {
    message(c, path + " does not exist", g.box_title);
    return;
  }
  const int h = with_copy(rwkit::create_window(g.title + path, g.x, g.y, 0.57, 0.40, path));
  w.*g.handle = w.last = h;
  if (g.first_line > 0) rwkit::set_scroll_position(h, g.first_line, 1);
  rwkit::update_window(h);
  rwkit::flash_window(h);
}

}  // namespace

int guide_window() { return windows().last; }

std::string guide_text() {
  const int w = windows().last;
  // Falls back to the saved text when nothing has been shown yet or when the last window no longer
  // exists.
  return w && rwkit::window_exists(w) ? rwkit::window_text(w) : closed_text();
}

void cardomex_ins_text(Cardomex& c, const std::string& start, const std::string& end, int start_length,
                       int end_length) {
  (void)c;
  Windows& w = windows();
  const std::string path = guide_path("cardomex.ins");
  remove(w.program);
  // A missing guide ends the call without a message, unlike show_guide, and the earlier window is
  // already closed by then.
  if (!platform::file_exists(path)) return;
  std::ifstream in(path);
  if (!in) return;
  const int h = with_copy(rwkit::create_window("Cardomex.ins: " + path, 0.40, 0.05, 0.57, 0.40));
  w.program = w.last = h;
  // Headings are cut or padded to the same lengths as the lines they are compared with. A
  // start_length of 0 matches the first line; an end_length of 0 stops right after the heading
  // line.
  const std::string from = head(start, start_length), to = head(end, end_length);
  std::string line, last;
  bool inside = false, shown = false;
  while (std::getline(in, line)) {
    // getline leaves the carriage return of files with CRLF line ends.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The cut to 120 characters comes before the leading blanks are dropped, so a line indented by
    // 10 keeps at most 110 characters of text.
    line = left_adjusted(line.substr(0, 120));
    last = line;
    if (!inside) {
      if (head(line, start_length) != from) continue;
      // The heading line is written too and is not tested against the end heading. If that end
      // never comes, the chapter runs to the end of the file.
      inside = shown = true;
    } else if (head(line, end_length) == to) {
      break;
    }
    rwkit::write_scroll_line(h, text::rtrim(line));
  }
  // A heading that is not in the guide shows the guide's last line.
  if (!shown) rwkit::write_scroll_line(h, text::rtrim(last));
  rwkit::set_scroll_position(h, 1, 1);
  rwkit::update_window(h);
  rwkit::flash_window(h);
}

void zandrovi_ins_affichage(Cardomex& c) {
  show_guide(c, {&Windows::zandrovi, "Zandrovi user's guide: ", 0.40, 0.05, 492, "Cardomex message:"},
             docs_path(suite_folder(), "zandrovi.ins"));
}

void wmarbix_ins_affichage(Cardomex& c) {
  // With a blank folder docs_path would return the bare name, looked up in the current directory;
  // leaving here avoids that and keeps an open window as it is.
  if (cardomex_folder().empty()) return;
  show_guide(c, {&Windows::marbix, "WinMARBIX04 user's guide: ", 0.40, 0.0, 67, "Cardomex message:"},
             docs_path(cardomex_folder(), "wmarbix04.ins"));
}

void treor_ins_affichage(Cardomex& c) {
  if (cardomex_folder().empty()) return;
  show_guide(c, {&Windows::treor, "WinTREOR90 user's guide: ", 0.40, 0.0, 300, "Cardomex message"},
             docs_path(cardomex_folder(), "treor.ins"));
}

void close_treor_guide() { remove(windows().treor); }
void close_marbix_guide() { remove(windows().marbix); }
void close_program_guide() { remove(windows().program); }
void close_guide_windows() {
  Windows& w = windows();
  // `last` is left out on purpose of the loop's effect: its text is saved when its own slot is
  // reached, and guide_text still returns it.
  for (int* h : {&w.program, &w.zandrovi, &w.marbix, &w.treor, &w.habrinel, &w.settings}) remove(*h);
}

void habrinel_ins_affichage(Cardomex& c) {
  if (cardomex_folder().empty()) return;
  show_guide(c, {&Windows::habrinel, "Habrinel user's guide: ", 0.40, 0.0, 0, "Cardomex message"},
             docs_path(cardomex_folder(), "habrinel.ins"));
}

void edit_user_guide(Cardomex& c, const std::string& name) {
  const std::string n = text::rtrim(name);
  // The comparison is case-sensitive over the 12 characters of the name, so "zandrovi.ins" is
  // taken from the suite folder while "zdvk.inf" comes from the program's own.
  const std::string path = n.compare(0, 12, "zandrovi.ins") == 0 ? docs_path(suite_folder(), n) : guide_path(n);
  if (!platform::file_exists(path)) {
    message(c, path + " does not exist", "Cardomex message:");
    return;
  }
  // the settings' editor on the guide: a Windows program as it is, any other
  // in a console window; the REDO command stays the last program's
  std::vector<std::string> argv = {program_entry(c, 3, "xdg-open"), path};
  const std::string kind = trim(c.programs.version[2]);
  // A blank kind counts as a console program and is wrapped as well.
  if (kind.empty() || kind[0] != 'W') {
    std::vector<std::string> wrapped;
    execute_dos_progr(argv, wrapped);
    argv = wrapped;
  }
  start_suite_program(c, argv, {}, false);
}

void cardomex_set(Cardomex& c) {
  Windows& w = windows();
  remove(w.settings);
  if (platform::file_exists(c.settings_file_name)) {
    w.settings = w.last = with_copy(rwkit::create_window("Cardomex.set: " + c.settings_file_name, 0.50, 0.05, 0.47, 0.50,
                                                         c.settings_file_name, 0, rwkit::select_font("courier", 9)));
    return;
  }
  message(c, "Cardomex setting file (cardomex.set) does not exist. Default parameters values will be used",
          "Cardomex message: ");
  const int h = with_copy(rwkit::create_window("Cardomex settings:", 0.50, 0.05, 0.47, 0.50, {}, 0,
                                               rwkit::select_font("courier", 9)));
  w.settings = w.last = h;
  // A fixed width of six keeps the "!" remarks of the three lines aligned, their labels being
  // equally long.
  auto i6 = [](int v) { return fortran_io::write_I(v, 6); };
  const std::string lines[] = {"!",
                               "! dimensions of arrays",
                               " Max_Patterns = " + i6(c.max_patterns) + "! max. number of patterns",
                               " Max_Points   = " + i6(c.max_points) + "! max. number of data points",
                               " Max_Refl     = " + i6(c.max_refl) + "! max. number of Bragg reflexions",
                               std::string("! Sigma arrays: ") + (c.use_sigmas ? "Y" : "N"),
                               "!"};
  for (const std::string& l : lines) rwkit::write_scroll_line(h, head(l, 80));
}

void text_about_cardomex(Cardomex& c) {
  const std::string text =
      "Cardomex, a graphic tool for powder diffraction [May 2016]\n\n"
      "The developers of the Telkora suite\n\n"
      "Zandrovi Institute, diffraction laboratory\n1 Suite Road, North Telkora\n\n"
      "Zandrovi Institute, neutron laboratory\n2 Suite Road, South Telkora\n\n"
      "Contact: cardomex@cardomex.example.org\n\n"
      "https://cardomex.example.org/cardomex";
  if (c.log_window_on) {
    // the text line by line between two blank lines
    write_log_file(c, "");
    std::size_t a = 0;
    // Each pass logs the text before one newline and moves just past it. "A\n\nB" gives "A" and an
    // empty line here; "B", with no newline after it, is left to the call below.
    for (std::size_t e; (e = text.find('\n', a)) != std::string::npos; a = e + 1) write_log_file(c, text.substr(a, e - a));
    write_log_file(c, text.substr(a));
    write_log_file(c, "");
  }
  message_unlogged(c, text, "About Cardomex:");
}

// True means the identifier is in the table, not that an editor was started: a missing guide file
// still gives its message and returns true. The log line is likewise written before the file is
// checked.
bool guide_command(Cardomex& c, int id) {
  struct Item {
    int id;
    const char *log, *name;
  };
  static const Item items[] = {
      {1101, "> Edit Cardomex user's guide (Cardomex.ins file)", "cardomex.ins"},
      {1103, "> Edit ZANDROVI user's guide (ZANDROVI.ins file)", "zandrovi.ins"},
      {1108, "> Edit MARBIX user's guide (WMARBIX04.ins file)", "wmarbix04.ins"},
      {1109, "> Edit TREOR user's guide (TREOR.ins file)", "treor.ins"},
      {1110, "> Edit ITO user's guide (ITO.ins file)", "ito.ins"},
      {1111, "> Edit Habrinel user's guide (Habrinel.inf file)", "Habrinel.inf"},
      {1113, "> Edit Kirenza user's guide (Kirenza.inf file)", "Kirenza.inf"},
      {1115, "> Edit Sulvenor user's guide (Sulvenor.inf file)", "Sulvenor.inf"},
      {1117, "> Display Cardomex news (Cardomex.new file)", "cardomex.new"},
      {1120, "> Display Zandrovi news (zdvk.inf)", "zdvk.inf"}};
  for (const Item& i : items)
    if (i.id == id) {
      if (c.log_window_on) write_log_file(c, i.log);
      edit_user_guide(c, i.name);
      return true;
    }
  return false;
}

}  // namespace cardomex

// The outside programs of cardomex's settings file: the suite's programs and
// an editor under fixed keys, up to twelve user programs (the "Run user's
// programs" menu), toolbar links, system viewers, web links, what follows a
// run of the main program and the user's file kinds; the kind word of a
// console program and its argument count; the toolbar's working directory.
//
// Sections: "[RUN PROGRAMS]", "[SYSTEM APPLICATIONS]", "[WEB SITES]",
// "[AFTER ZANDROVI RUN]", "[EDIT FILES]".  Texts are kept without padding.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace cardomex {

struct Cardomex;

struct User_Program {
  std::string name, path, help;
  bool link = false, zandrovi = false;
};

struct Outside_Programs {
  // built-in rows 1..8: wzdvk, zdvk, editor, marbix, habrinel, treor, ito, ovrin
  std::array<std::string, 8> path{};
  std::array<std::string, 20> version{};  // kind words: rows 1-8, user programs 9-20
  std::array<int, 20> nb_dos_arg{};
  std::vector<User_Program> user;  // at most 12
  std::vector<std::pair<std::string, std::string>> links;  // command, hint; at most 5
  std::array<std::string, 6> system{};  // browser, PostScript, PDF, BMP, HGL, CIF viewers
  // the system applications by name, in the order of `system`
  std::string& browser() { return system[0]; }
  std::string& postscript_viewer() { return system[1]; }
  std::string& pdf_reader() { return system[2]; }
  std::string& bmp_viewer() { return system[3]; }
  std::string& hgl_viewer() { return system[4]; }
  std::string& cif_viewer() { return system[5]; }
  struct Web_Site {
    std::string name, address, comment;
  };
  std::vector<Web_Site> web;  // at most 4
  bool plot_prf_after_run = true, edit_pcr_after_run = false, edit_new_after_run = false, ovrin_after_run = false,
       draw_ykvx_after_run = false;
  std::array<std::pair<std::string, std::string>, 4> user_files{};  // extension, type
  int nb_user_files = 0;
};

// The argument count of a console program from its kind word (entry i, from
// 1): unchanged for a windowed one ("W..."), the digit of a closing "(n)"
// held to 0..3, else 0.
void windows_or_dos_version(Outside_Programs& p, int i);
// One program line without its "@" into the tables; false when the line is
// refused (no "=", a ".lnk" path, a thirteenth user program).
bool set_run_program(Outside_Programs& p, const std::string& line, const std::string& name, bool linked,
                     bool& found);
// The five sections read from the settings file's lines (exists: the file is there).
void read_outside_programs(Outside_Programs& p, const std::vector<std::string>& lines, bool exists);
// The five sections as the writer puts them.
std::vector<std::string> outside_program_lines(const Outside_Programs& p);
// The toolbar's last working directory from "LastDirectory =" of kvzq.set
// where the toolbar keeps it; nothing is written and the task list is not asked.
void get_kvzq_working_directory(Cardomex& c);

}  // namespace cardomex

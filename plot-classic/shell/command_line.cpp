// The command line: a data file (format from its extension, or given), an
// instrument code, "last", or a keyword command file.
#include <algorithm>

#include "kits/rwkit/rwkit.h"
#include "lib/maths/strings/fortran_io.h"
#include "platform/os.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/readers/buffer_files.h"
#include "plot-classic/readers/counter_formats.h"
#include "plot-classic/readers/further_formats.h"
#include "plot-classic/readers/readers.h"
#include "plot-classic/shell/cardomex.h"
#include "plot-classic/shell/file_commands.h"
#include "plot-classic/writers/plot_file.h"

namespace cardomex {

namespace {

// Ends a refused command line: the text is shown and command_line_plot, raised at the start of
// ligne_commande, is taken back. It returns void, so the caller can write "return fail_line(...)"
// and leave in one statement.
void fail_line(Cardomex& c, const std::string& text, const std::string& title = "Cardomex message: ") {
  message(c, text, title);
  c.command_line_plot = false;
}

}  // namespace

// Codes and formats are two separate numberings, so a code must pass through here before any
// reader sees it: code 10 is format 1, while code 11 is format 10. A code not listed, such as 2 or
// 7, gives -999, which test_format then refuses.
int instrument_format(int code) {
  switch (code) {
    case 0: return 2;
    case 1: return 3;
    case 3: return 4;
    case 4: return 5;
    case 5: return 6;
    case 6: return 7;
    case 8: return 8;
    case 9: return 9;
    case 10: return 1;
    case 11: return 10;
    case 12: return 11;
    case 13: return 13;
    case 14: return 14;
    default: return -999;
  }
}

// Only the file name part is searched, so "./runs/scan1" has no extension here despite its dot and
// returns `current`. An extension that is not listed returns 999 instead, whatever `current` is.
// The last dot counts: "a.b.XY" is compared as "xy" and gives 1.
int get_numero_format(Cardomex& c, const std::string& name, int current) {
  const std::string file = platform::file_name_part(trim(name));
  const auto dot = file.rfind('.');
  if (dot == std::string::npos) return current;
  const std::string e = l_case(trim(file.substr(dot + 1)));
  if (e == "xy" || e == "int") return 1;
  if (e == "sub" || e == "sim") return 2;
  if (e == "dat") return c.dat_format;
  if (e == "uxd") return c.uxd_format;
  if (e == "dql") return 9;
  if (e == "cpi") return 12;
  if (e == "udf" || e == "csv" || e == "jcp" || e == "xrdml") return 13;
  if (e == "txt" || e == "asc") return 15;
  if (e == "spc") return 16;
  if (e == "r4m") return 52;
  if (e == "mpd") return 53;
  if (e == "00") return 54;
  if (e == "xrf") return 100;
  if (e == "prf") return c.prf_format;
  if (e == "pat") return 103;
  if (e == "gra") return 104;
  if (e == "cif") return 105;
  if (e == "plg") return 106;
  if (e == "mic") return 201;
  if (e == "whp") return 202;
  if (e == "ass") return 203;
  if (e == "pgf") return -1;
  if (e == "xyy") return -2;
  if (e == "seq") return -10;
  return 999;
}

// Guards the formats typed by the user, here and in the FILE and SUBSTRACT keywords. A format
// found from the extension does not pass through it, which is why lecture_fichier_cmd has its own
// answers for 0 and for numbers out of range.
bool test_format(int n) {
  return n == -2 || n == -1 || (n >= 1 && n <= 16) || (n >= 51 && n <= 58) || (n >= 100 && n <= 106) ||
         (n >= 201 && n <= 204);
}

// The outcome comes back in two places: data_read_ok tells whether the read worked, and `unknown`
// is raised for a number out of range. `unknown` is never lowered here, so the caller must start
// it at false. Format 0 leaves it false and only clears command_line_plot.
void lecture_fichier_cmd(Cardomex& c, int n, bool& unknown) {
  if (n >= 100 && n <= 106) {
    c.current_format = n;
    lecture_rietveld_file(c);
    // The diffractograms of a powder CIF are its series (the buttons come with the window).
    if (c.data_read_ok && !(c.cif_profile_plot && c.prf_series_numbered)) dir_prf_files(c);
  } else if ((n >= 1 && n <= 16) || further_format(n) || counter_format(n)) {
    // These flags are set before the reader is called. Format 202 sets whp_plot and clears both
    // ass_plot flags, 203 does the reverse, and 201 and 204 leave them as they were.
    if (n >= 201 && n <= 204) {  // a micro-structure plot, of the kind the format names
      c.microstructure_plot = true;
      c.dialog_confirmed = true;
      if (n == 202 || n == 203) c.dlg.whp_plot = n == 202, c.dlg.ass_plot = c.ass_plot = n == 203;
    }
    c.current_format = n;
    // List mode is tested first, so it also takes precedence over the micro-structure reader.
    if (c.file_list_mode)
      read_listed_files(c);
    else if (n >= 201 && n <= 204)
      lecture_mic_file(c);
    else
      lecture_fichier(c);
    // A failed read with nothing held takes the plot kind back; with earlier patterns still held
    // the flag stays.
    if (!c.data_read_ok && c.nb_patterns == 0) c.microstructure_plot = false;
  } else if (n == -2) {
    c.current_format = n;
    lecture_fichier_xyy(c);
  } else if (n > 204 || n < -2) {
    message(c, "! Erroneous (or unknown) format in command line !", "Cardomex message: ");
    c.command_line_plot = false;
    unknown = true;
    return;
  } else if (n == 0) {
    message(c, "!! Undetermined format !! (complete the line [MY COMMAND LINE DEFAULT FORMATS] in cardomex.set)",
            "Cardomex WARNING:");
    c.command_line_plot = false;
    return;
  } else if (n == -1) {
    c.current_format = n;
    lecture_fichier_pgf(c);
  }
  // A lone pattern becomes the selected one, replacing a pattern number given as third argument.
  // With several patterns the selection is left alone.
  if (c.nb_patterns == 1 && c.data_read_ok) c.selected_pattern = 1, first_pattern_y_scale(c);
}

// Shared by the command line and the PLOT keyword. The window is made first, then drawn, and the
// counters and menus are set before the message loop, because the call does not come back until
// that loop ends.
void plot_from_cmd(Cardomex& c, bool loaded) {
  if (!loaded) {
    c.command_line_plot = false;
    return;
  }
  c.command_line_plot = true;
  rw_main(c, false);
  dessin(c);
  if (c.cif_profile_plot && c.prf_series_numbered) {
    c.prf_pair_toggle = 0;
    modif_toolbar(c, "prf");
    c.cif_block_index = c.prf_series_index = 1;
  }
  c.nb_calculated_patterns = 0;
  modification_menus(c);
  rwkit::message_loop();
  c.command_line_plot = true;  // the window was opened and run here (a reset in it cleared the flag)
}

void ligne_commande(Cardomex& c, const std::vector<std::string>& args) {
  // a command line of blanks is none
  if (std::all_of(args.begin(), args.end(), [](const std::string& a) { return trim(a).empty(); })) return;
  // From here the flag means that a plot is still wanted: each refusal below clears it, and it is
  // tested again before the window is opened.
  c.command_line_plot = true;
  // the word count refuses a -NaN word (the words of the line, as typed)
  for (std::size_t k = 0; k < args.size(); ++k)
    if (trim(args[k]) == "-NaN")
      return fail_line(c, " ==> Error reading: string " + fortran_io::write_I(static_cast<long long>(k + 1), 2) + " is -NaN !!",
                       "Cardomex WARNING:");
  int format = 999;
  // the name as compared: one word in lower case (opened as given)
  std::string compared;
  if (args.size() == 1) {
    c.current_file = trim(args[0]);
    const std::string lower = l_case(c.current_file);
    compared = lower;
    if (lower.rfind("last", 0) == 0) {
      // The added "/x" is a dummy file name, so that split_path returns the program directory
      // itself: "/a/b" becomes "/a/b/x", whose folder is "/a/b/".
      c.current_file = platform::split_path(trim(c.program_directory) + "/x").folder + "last.pgf";
      c.working_directory = c.program_directory;
      c.plot_file_name = c.current_file;
      compared = c.current_file;
    } else if (lower.size() > 4 && lower.substr(lower.size() - 4) == ".cmd") {
      c.command_file_mode = true;
      // The result of the run becomes the exit status. The flag is cleared afterwards because a
      // PLOT line has already opened and run its own window, and plot_from_cmd leaves the flag
      // raised.
      c.exit_status = run_command_file(c, c.current_file) ? 0 : 1;
      c.command_line_plot = false;
      return;
    }
    format = get_numero_format(c, c.current_file, 999);  // "last" gives the graphics file's -1
  } else {
    c.current_file = trim(args[0]);
    compared = c.current_file;
    const std::string& a2 = args[1];
    int code = -1;
    // The prefix is matched in upper case only, and the number starts right after its seven
    // characters: "INSTRM=11" reads 11 and gives format 10. A second argument without either
    // prefix is read as the format number itself.
    if (a2.rfind("INSTRM=", 0) == 0) {
      if (!read_int(a2.substr(7), code)) return fail_line(c, "! Problem in reading second command line argument !");
      format = instrument_format(code);
    } else if (a2.rfind("INSTR=", 0) == 0) {
      if (!read_int(a2.substr(6), code)) return fail_line(c, "! Problem in reading second command line argument !");
      format = instrument_format(code);
    } else if (!read_int(a2, format)) {
      return fail_line(c, "! Problem in reading second command line argument !");
    }
    if (args.size() >= 3 && !read_int(args[2], c.selected_pattern))
      return fail_line(c, "! Problem in reading third command line argument !");
    // Also catches the -999 of an instrument code that is not listed.
    if (!test_format(format)) return fail_line(c, "! Erroneous Cardomex format number !");
  }
  // a point anywhere counts, a folder's too (./runs/scan1 with a format)
  if (c.current_file.find('.') == std::string::npos)
    return fail_line(c, "! No extension in the data file name !");
  if (!platform::file_exists(c.current_file))
    return fail_line(c, " ==> " + c.current_file + " does not exist in the current directory", "Cardomex WARNING:");
  if (compared.find(".buf") != std::string::npos) {
    lecture_fichier_tampon(c);
    if (!c.data_read_ok) {  // the empty window opens
      c.file_list_mode = false;
      c.command_line_plot = false;
      return;
    }
  }
  bool unknown = false;
  lecture_fichier_cmd(c, format, unknown);
  // List mode belongs to this one read; left on, it would send the next raw data read to
  // read_listed_files.
  c.file_list_mode = false;
  c.last_data_file = c.last_selected_file = c.current_file;
  if (unknown) {
    c.data_read_ok = true;  // the window opens without a pattern
  }
  // Both conditions are needed: after an unknown format data_read_ok has just been set to true,
  // but lecture_fichier_cmd has cleared command_line_plot, so plot_from_cmd gets false and returns
  // without entering its loop.
  plot_from_cmd(c, c.data_read_ok && c.command_line_plot);
  if (!c.command_line_plot) return;
}

}  // namespace cardomex

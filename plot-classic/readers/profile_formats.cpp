// Result files of the Jana, Rietan, DEBVIN and XND refinement programs.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "kits/rwkit/rwkit.h"
#include "lib/io/pattern_files/pattern_files.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/readers/cif_profile.h"
#include "plot-classic/readers/profile_formats.h"
#include "plot-classic/readers/readers.h"

namespace cardomex {

namespace {

namespace PF = TELK_Pattern_Files;

struct Lines {
  std::vector<std::string> text;
  std::size_t next = 0;
  bool get(std::string& l) {
    if (next >= text.size()) return false;
    l = text::ltrim(text[next++], " \t");
    return true;
  }
  std::size_t line() const { return next; }
};

bool load(const std::string& path, Lines& L) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    L.text.push_back(std::move(l));
  }
  return true;
}

// The refusal of a line of `file` (the file read when none is named).
bool fail(Cardomex& c, const Lines& L, const std::string& what, const std::string& file = {}) {
  const std::string name = file.empty() ? trim(c.current_file) : file;
  message(c, what + " (" + platform::file_name_part(name) + ", line " + std::to_string(L.line()) + ")",
          "Cardomex message: " + name);
  c.data_read_ok = false;
  return false;
}

int reals(const std::string& l, float* v, int n) { return PF::scan::read_reals(l, std::span<float>(v, n)); }

std::string hkl_label(long long h, long long k, long long l) {
  return "(" + fortran_io::write_I(h, 3) + fortran_io::write_I(k, 3) + fortran_io::write_I(l, 3) + ")";
}

long long field_int(const std::string& l, std::size_t from, std::size_t width) {
  long long v = 0;
  if (from < l.size()) fortran_io::read_I(std::string_view(l).substr(from, width), v);
  return v;
}

}  // namespace

// The notice of a block that does not begin with "BEGIN"; the reading goes on.
void info_erroneous_format(Cardomex& c) {
  message(c, "! Erroneous format!", "Cardomex message: " + trim(c.current_file));
  c.data_read_ok = false;
}

namespace {

// The line after a block's WAVES line; `exact`: compared from its first column.
bool begin_block(Cardomex& c, Lines& L, bool exact = false) {
  std::string l;
  if (!L.get(l)) return fail(c, L, "Error reading line !");
  if (exact) l = L.text[L.next - 1];
  if (l.rfind("BEGIN", 0) != 0) info_erroneous_format(c);
  return true;
}

bool lecture_fichier_rietan2000_pat(Cardomex& c, Lines& L, Profile& P) {
  P.phases = 0;
  std::vector<std::string> labels;
  std::string l;
  while (L.get(l)) {
    if (l.rfind("WAVES/O twoth, yobs, ycal, delta, bg", 0) == 0) {
      if (!begin_block(c, L)) return false;
      P.x.clear(), P.yobs.clear(), P.ycalc.clear();  // the points of the block, from its first
      while (L.get(l) && l.rfind("END", 0) != 0) {
        if (l.rfind("NaN NaN NaN NaN NaN", 0) == 0) continue;
        float v[5];
        if (reals(l, v, 5) < 5) return fail(c, L, "Error readind X, Y, background values");
        P.x.push_back(v[0]), P.yobs.push_back(v[1]), P.ycalc.push_back(v[2]);
      }
    } else if (l.rfind("WAVES Excrg", 0) == 0) {
      // an excluded region: its lower and upper limits, each with a value not used
      if (!begin_block(c, L)) return false;
      float lo[2], hi[2];
      if (!L.get(l) || reals(l, lo, 2) < 1) return fail(c, L, "Error reading \"ALOW Ydiff\" line !");
      if (!L.get(l) || reals(l, hi, 2) < 1) return fail(c, L, "Error reading \"AHIGH Ydiff\" line !");
      P.excluded.emplace_back(std::min(lo[0], hi[0]), std::max(lo[0], hi[0]));
      while (L.get(l) && l.rfind("END", 0) != 0) {
      }
    } else if (l.rfind("WAVES/O xrefl, yrefl", 0) == 0 || l.rfind("WAVES/O xppp", 0) == 0) {
      if (!begin_block(c, L)) return false;
      while (L.get(l) && l.rfind("END", 0) != 0) {
      }
    } else if (l.rfind("WAVES/O xphase_", 0) == 0) {
      ++P.phases;
      const int p = l.size() > 15 && std::isdigit(static_cast<unsigned char>(l[15])) ? l[15] - '0' : P.phases;
      if (!begin_block(c, L)) return false;
      while (L.get(l) && l.rfind("END", 0) != 0) {
        float v[3];
        if (reals(l, v, 3) < 1) return fail(c, L, "Error reading \"X_ref Ydiff\" line !");
        P.refl_x.push_back(v[0]);
        P.refl_phase.push_back(p);
      }
    } else if (l.rfind("WAVES/B/O h_", 0) == 0) {
      if (!begin_block(c, L)) return false;
      while (L.get(l) && l.rfind("END", 0) != 0) {
        float v[3];
        if (reals(l, v, 3) < 3) return fail(c, L, "Error reading \"h k l\" line !");
        labels.push_back(hkl_label(std::lround(v[0]), std::lround(v[1]), std::lround(v[2])));
      }
    } else if (l.rfind("IGOR", 0) == 0) {
      continue;
    } else if (!l.empty() && (l[0] == 'X' || l.rfind("END", 0) == 0)) {
      break;
    } else {
      c.data_read_ok = false;  // the caller's "erroneous format" box tells it
      return false;
    }
  }
  P.refl_label.assign(P.refl_x.size(), "");
  for (std::size_t k = 0; k < labels.size() && k < P.refl_label.size(); ++k) P.refl_label[k] = labels[k];
  return true;  // the phases are the phase blocks read, none included
}

// The main program's profile file as an IGOR text file: WAVES blocks of the
// points, of the calculated pattern alone, of each phase's reflections and
// of each excluded region, closed by the first IGOR command line ("X ...").
bool lecture_fichier_prf2(Cardomex& c, Lines& L, Profile& P) {
  P.phases = 0;
  std::string l;
  const auto points = [&](bool observed) {
    if (L.next >= L.text.size()) return true;  // the end of the file ends the reading
    if (!begin_block(c, L, true)) return false;
    P.x.clear(), P.yobs.clear(), P.ycalc.clear();
    while (L.get(l) && L.text[L.next - 1].rfind("END", 0) != 0) {
      float v[4];
      if (reals(l, v, observed ? 3 : 2) < (observed ? 3 : 2))
        return fail(c, L, observed ? "Error reading \"X Yobs Ycalc Ydiff\" line !" : "Error reading \"X Y\" line !");
      P.x.push_back(v[0]), P.yobs.push_back(v[1]), P.ycalc.push_back(observed ? v[2] : v[1]);
    }
    return true;
  };
  while (L.get(l)) {
    l = L.text[L.next - 1];  // the starts of the lines are compared column for column
    if (l.rfind("WAVES     TwoTheta,       Iobs,   Icalc,  Diff", 0) == 0) {
      if (!points(true)) return false;
    } else if (l.rfind("WAVES     TwoTheta,       Icalc", 0) == 0) {
      if (!points(false)) return false;
    } else if (l.rfind("WAVES     Phase", 0) == 0) {
      ++P.phases;
      const int p = l.size() > 15 && std::isdigit(static_cast<unsigned char>(l[15])) ? l[15] - '0' : P.phases;
      if (L.next >= L.text.size()) break;  // the end of the file ends the reading
      if (!begin_block(c, L, true)) return false;
      while (L.get(l) && L.text[L.next - 1].rfind("END", 0) != 0) {
        float v[2];
        if (reals(l, v, 2) < 1) return fail(c, L, "Error reading \"X_ref    Ydiff\" line !");
        P.refl_x.push_back(v[0]), P.refl_phase.push_back(p), P.refl_label.push_back("(  ?  ?  ?)");
      }
    } else if (l.rfind("WAVES Excrg", 0) == 0) {
      if (L.next >= L.text.size()) break;  // the end of the file ends the reading
      if (!begin_block(c, L, true)) return false;
      float lo[2], hi[2];
      if (!L.get(l) || reals(l, lo, 2) < 1) return fail(c, L, "Error reading \"ALOW Ydiff\" line !");
      if (!L.get(l) || reals(l, hi, 2) < 1) return fail(c, L, "Error reading \"AHIGH Ydiff\" line !");
      P.excluded.emplace_back(std::min(lo[0], hi[0]), std::max(lo[0], hi[0]));
    } else if (!l.empty() && l[0] == 'X') {
      break;
    }
  }
  return true;  // the phases are the phase blocks read, none included
}

// The first free-format item of a text as an integer.
bool free_int(const std::string& text, int& v) {
  const auto items = free_items(text);
  return !items.empty() && read_int(items[0], v);
}

// The pair-distribution profile file: G(r) observed and calculated (times
// 1000), and the distances of its pairs file as marks.
bool lecture_fichier_prf_gr(Cardomex& c, Lines& L, Profile& P) {
  std::string l;
  L.next = 2;  // the title and "# R" lines
  if (!L.get(l) || l.find(':') == std::string::npos) return fail(c, L, "Error reading \"Pairs file:\" line");
  const std::string pairs = trim(l.substr(l.find(':') + 1));  // blank: no pairs file to read
  if (!L.get(l) || l.find(':') == std::string::npos) return fail(c, L, "Error reading \"NPOINTS\" line");
  int n = 0;
  if (!free_int(l.substr(l.find(':') + 1), n) || n < 0) return fail(c, L, "Error reading NPOINTS");
  if (!L.get(l)) return fail(c, L, "Error reading \"Legend_X\" line");
  if (!L.get(l)) return fail(c, L, "Error reading \"Legend_Y\" line");
  // A curve line that does not read ends the curves without a notice: the
  // points before it stay (no undefined values past it).
  for (int i = 0; i < n; ++i) {
    float v[4];
    if (!L.get(l) || reals(l, v, 4) < 4) break;
    P.x.push_back(v[0]), P.yobs.push_back(1000.0f * v[1]), P.ycalc.push_back(1000.0f * v[3]);
  }
  P.x_legend = "Distance (r) (\u00c5)", P.y_legend = "G(r) * 1000", P.enlarge = true;
  const std::string path = platform::split_path(trim(c.current_file)).folder + pairs;
  if (pairs.empty() || !platform::file_exists(path)) {
    message(c, " ==> " + path + " does not exist in the current directory !", "Cardomex WARNING:");
    return true;  // the curves stay
  }
  Lines Q;
  if (!load(path, Q)) return fail(c, L, "Error opening " + path + " file.");
  const auto bad = [&](const std::string& what) {
    message(c, what + " (" + platform::file_name_part(path) + ", line " + std::to_string(Q.line()) + ")",
            "Cardomex message: " + path);
    c.data_read_ok = false;
    return false;
  };
  int count = 0;
  if (!Q.get(l)) return bad("Error reading line #1");
  if (!Q.get(l)) return bad("Error reading line #2");
  if (l.find(':') == std::string::npos) return true;
  if (!free_int(l.substr(l.find(':') + 1), count) || count < 0) return bad("Error reading line #2");
  if (!Q.get(l)) return bad("Error reading line #3");
  std::vector<int> pair_n;               // the distances of each pair
  std::vector<std::string> pair_string;  // the label of each pair (12 characters at most)
  for (int p = 0; p < count; ++p) {
    if (Q.next >= Q.text.size()) return bad("Error reading the number of distances");
    const long long m = field_int(Q.text[Q.next++], 0, 8);
    if (m < 0) return bad("Error reading the number of distances");
    pair_n.push_back(static_cast<int>(m));
  }
  for (int p = 0; p < count; ++p) {
    if (!Q.get(l)) return bad("Error reading line \"Label    bi ...\"");
    if (!Q.get(l)) return bad("Error reading line");
    const auto words = free_items(l);
    pair_string.push_back(words.empty() ? std::string() : words[0].substr(0, 12));
    const std::string& label = pair_string.back();
    if (!Q.get(l)) return bad("Error reading line \"Num   Rij ...\"");
    for (int k = 0; k < pair_n[static_cast<std::size_t>(p)]; ++k) {
      float v[4];
      if (!Q.get(l) || reals(l, v, 4) < 4) return bad("Error reading a distance line");
      P.refl_x.push_back(v[1]), P.refl_phase.push_back(p + 1);
      P.refl_label.push_back(" d=" + fortran_io::write_F(v[1], 8, 4) + " " + label + " mult=" +
                             fortran_io::write_I(std::lround(v[3]), 4));
    }
  }
  P.phases = 1;  // the pairs are rows of marks of one phase
  return true;
}

// The plot-type box of single-crystal files; false when cancelled.
bool select_plot_type(Cardomex& c) {
  using namespace rwkit;
  DialogItems d(6);
  set_dialog_item(d[0], RADIO_BUTTON, "F2calc = F2obs plot", KitSize, KitSize, KitSize, KitSize,
                  {.state = c.plot_F2_F2 ? 1 : 0});
  set_dialog_item(d[1], RADIO_BUTTON, "Intensity = f(sinTheta/lambda) plot", KitSize, KitSize, KitSize, KitSize,
                  {.state = c.plot_I_stl ? 1 : 0});
  set_dialog_item(d[2], RADIO_BUTTON, "Flipping ratio: I+/I-", KitSize, KitSize, KitSize, KitSize,
                  {.state = c.plot_flipping_ratio ? 1 : 0});
  set_dialog_item(d[3], CHECK_BOX, "Sort data by increasing X values", KitSize, KitSize, KitSize, KitSize,
                  {.state = c.sort_by_x ? 1 : 0});
  set_dialog_item(d[4], OK_BUTTON, "OK");
  set_dialog_item(d[5], CANCEL_BUTTON, "Cancel");
  c.dlg.dialog_accepted = dialog_box(d, {"Select your plot type:"}) == 1;
  if (!c.dlg.dialog_accepted) return false;
  c.plot_F2_F2 = d[0].options.state != 0, c.plot_I_stl = d[1].options.state != 0;
  c.plot_flipping_ratio = d[2].options.state != 0, c.sort_by_x = d[3].options.state != 0;
  return true;
}

// Single-crystal result lines: sinTheta/lambda (F12.5), F2obs, F2calc and
// two more values (F12.2), h, k, l (I4) and a text.
bool lecture_fichier_prf_cristal(Cardomex& c, Lines& L, Profile& P) {
  const bool quiet = c.command_line_plot || c.command_file_mode;
  c.dlg.dialog_accepted = true;  // quiet loading keeps the plot type of the flags
  if (!quiet && !select_plot_type(c)) return c.plot_type_cancelled = true, false;
  if (!c.plot_F2_F2 && !c.plot_I_stl && !c.plot_flipping_ratio) c.plot_I_stl = true;
  L.next = 2;
  // At most Max_Points lines, cut without a notice; short lines end in
  // blank fields.
  while (L.next < L.text.size() && static_cast<int>(P.x.size()) < c.max_points) {
    if (trim(L.text[L.next]).empty()) {
      ++L.next;
      continue;
    }
    const std::string l = L.text[L.next++] + std::string(72, ' ');
    const std::string_view f(l);
    float stl = 0, obs = 0, calc = 0, dropped = 0;
    long long h = 0, k = 0, m = 0;
    if (!fortran_io::read_F(f.substr(0, 12), 5, stl) || !fortran_io::read_F(f.substr(12, 12), 2, obs) ||
        !fortran_io::read_F(f.substr(24, 12), 2, calc) || !fortran_io::read_F(f.substr(36, 12), 2, dropped) ||
        !fortran_io::read_F(f.substr(48, 12), 2, dropped) || !fortran_io::read_I(f.substr(60, 4), h) ||
        !fortran_io::read_I(f.substr(64, 4), k) || !fortran_io::read_I(f.substr(68, 4), m)) {
      message_logged_as(c, "! Problem ! (" + platform::file_name_part(trim(c.current_file)) + ", line " +
                               std::to_string(L.line()) + ")",
                        "Cardomex message: " + trim(c.current_file), " => Problem to read      file for single crystal data");
      c.data_read_ok = false;
      return false;
    }
    // the 64 characters after the indices, trailing blanks removed
    const std::string text = text::rtrim(l.substr(72, 64));
    P.refl_label.push_back(hkl_label(h, k, m) + text);
    P.refl_phase.push_back(1);
    const float x = c.plot_F2_F2 ? obs : c.plot_flipping_ratio ? static_cast<float>(P.x.size() + 1) : stl;
    P.x.push_back(x), P.yobs.push_back(c.plot_F2_F2 ? calc : obs), P.ycalc.push_back(calc), P.refl_x.push_back(x);
  }
  if (c.sort_by_x) sort_single_crystal_data(P);
  P.x_legend = c.plot_F2_F2 ? "F2obs" : c.plot_flipping_ratio ? "reflection number" : "sinTheta / lambda (\xc3\x85-1)";
  return true;
}

bool lecture_fichier_debvin_gra(Cardomex& c, Lines& L, Profile& P) {
  P.with_background = true;
  std::string l;
  while (L.get(l)) {
    if (l.empty()) continue;
    float v[4];
    if (reals(l, v, 4) < 4) return fail(c, L, "Error reading \"X Yobs Ycalc ...\" line !");
    P.x.push_back(v[0]), P.yobs.push_back(v[1]), P.ycalc.push_back(v[2]), P.background.push_back(v[3]);
  }
  return true;
}

bool read_xnd_hkl(Cardomex& c, const std::string& name, Profile& P) {
  Lines L;
  load(name, L);
  std::string l;
  for (int k = 0; k < 2; ++k)
    if (!L.get(l)) return fail(c, L, "Error reading header of XND hkl file !", name);
  int phases = 0;
  while (L.next < L.text.size()) {
    l = L.text[L.next++];
    if (trim(l).empty()) continue;
    // the fixed columns, each a number
    const auto column = [&](std::size_t from, std::size_t width, long long& v) {
      float r = 0;
      if (from >= l.size() || PF::scan::read_reals(l.substr(from, width), std::span<float>(&r, 1)) < 1 ||
          !(std::fabs(r) < 1e6f) || r != std::floor(r))
        return false;
      v = static_cast<long long>(r);
      return true;
    };
    long long ph = 0, h = 0, k = 0, m = 0, wave = 0;
    if (!column(6, 1, ph)) return fail(c, L, "Error reading phase index!", name);
    if (!column(8, 3, h) || !column(11, 3, k) || !column(14, 3, m)) return fail(c, L, "Error reading h, k, l indices!", name);
    if (!column(19, 1, wave)) return fail(c, L, "Error reading wavelength index!", name);
    float pos = 0;
    if (l.size() < 22 || PF::scan::read_reals(l.substr(21, 8), std::span<float>(&pos, 1)) < 1)
      return fail(c, L, "Error reading Bragg position !", name);
    const int phase = static_cast<int>(ph) + 1;
    P.refl_x.push_back(pos);
    P.refl_phase.push_back(phase);
    P.refl_wave.push_back(static_cast<int>(wave));
    P.refl_label.push_back(hkl_label(h, k, m));
    phases = std::max(phases, phase);
  }
  P.phases = phases;
  return true;
}

bool lecture_fichier_xnd(Cardomex& c, Lines& L, Profile& P) {
  // The reflection file: the name up to its first ".PLG" (in any case) and ".hkl".
  const auto where = platform::split_path(trim(c.current_file));
  const auto plg = u_case(where.name).find(".PLG");
  const std::string hkl = plg == std::string::npos ? std::string() : where.folder + where.name.substr(0, plg) + ".hkl";
  const bool with_hkl = !hkl.empty() && platform::file_exists(hkl);
  c.xnd_hkl_found = with_hkl;
  P.with_background = !with_hkl;
  std::string l;
  while (L.get(l)) {
    if (l.empty()) continue;
    if (l[0] == '#') {
      if (P.x.empty() && P.title.empty()) P.title = trim(l.substr(1));
      continue;
    }
    float v[4];
    const int want = with_hkl ? 3 : 4;
    if (reals(l, v, want) < want) return fail(c, L, "Error reading \"X Yobs Ycalc ...\" line !");
    P.x.push_back(v[0]), P.yobs.push_back(v[1]), P.ycalc.push_back(v[2]);
    if (!with_hkl) P.background.push_back(v[3]);
  }
  return !with_hkl || read_xnd_hkl(c, hkl, P);
}

// ---- Fit-profile file (.xrf) of the program's own profile fitting

// The integer after the first colon of a header line; with `whole`, a line
// without a colon gives it from the whole line.
bool count_after_colon(const std::string& l, int& n, bool whole = false) {
  const auto colon = l.find(':');
  if (colon == std::string::npos && !whole) return false;
  long long v = 0;
  float f = 0;
  const std::string text = colon == std::string::npos ? l : l.substr(colon + 1);
  if (PF::scan::read_reals(text, std::span<float>(&f, 1)) != 1 || !(f >= 0 && f <= 2.0e9f)) return false;  // NaN too
  v = static_cast<long long>(f);
  n = static_cast<int>(v);
  return true;
}

bool read_xrf(Cardomex& c, Lines& L, Profile& P, std::vector<float>& diff, std::vector<float>& marks) {
  std::string l;
  const char* what[] = {"Error reading line 1", "Error reading line 2: filename", "Error reading line 3: format",
                        "Error reading line 4: wavelength"};
  // a header line that cannot be read is reported as an input error of the file
  const auto header_error = [&c](const std::string& text) {
    gestion_des_erreurs(c, 1, c.current_file, text);
    return false;
  };
  for (int k = 0; k < 4; ++k) {
    if (L.next >= L.text.size()) return header_error(what[k]);
    l = L.text[L.next++];
    if (k == 0) P.title = text::rtrim(l.substr(0, 256));  // the whole line, the writer's " => TITLE: " too
  }
  int n = 0, peaks = 0;
  if (L.next >= L.text.size()) return header_error("Error reading line 5: number of points");
  if (!count_after_colon(L.text[L.next++], n)) {
    message(c, "! Erroneous format !", "Cardomex message: ");
    c.data_read_ok = false;
    return false;
  }
  if (L.next >= L.text.size() || !count_after_colon(L.text[L.next++], peaks, true))
    return header_error("Error reading line 6: number of peaks");
  if (L.next++ >= L.text.size()) return header_error("Error reading line 7");
  static const fortran_io::Format full = fortran_io::Format::parse("(F10.4,4F10.2,F10.4,F10.2,1X,F10.2,2F8.4)");
  P.with_background = true;
  c.Profile_parameter.clear();
  for (int i = 0; i < n; ++i) {
    if (L.next >= L.text.size()) return fail(c, L, "Error reading the profile: the file ends before its points");
    l = L.text[L.next++];
    float v[10] = {};
    const auto r = full.read({l}, {&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9]});
    if (r.status > 0 || trim(l).empty()) return fail(c, L, "Error reading the profile point " + std::to_string(i + 1));
    P.x.push_back(v[0]), P.yobs.push_back(v[1]), P.ycalc.push_back(v[2]), diff.push_back(v[3]);
    P.background.push_back(v[4]);
    if (i < peaks) P.refl_x.push_back(v[5]), marks.push_back(v[6]), c.Profile_parameter.push_back({v[7], v[8], v[9]});
  }
  return true;
}

void store_xrf(Cardomex& c, Profile& P, const std::vector<float>& diff, const std::vector<float>& marks) {
  const int n = std::min(static_cast<int>(P.x.size()), c.max_points);
  auto first = [n](const std::vector<float>& v) { return std::vector<float>(v.begin(), v.begin() + n); };
  const std::vector<float> x = first(P.x), ones(n, 1.0f);
  for (auto& q : c.pat) q = Pattern{};
  store(c.pat[0], x, first(P.yobs), ones);
  store(c.pat[1], x, first(P.ycalc), ones);
  store(c.pat[2], x, first(diff), ones);
  store(c.pat[3], x, first(P.background), ones);
  const int np = std::min(static_cast<int>(P.refl_x.size()), n);
  store(c.pat[4], std::vector<float>(P.refl_x.begin(), P.refl_x.begin() + np),
        std::vector<float>(marks.begin(), marks.begin() + np), std::vector<float>(np, 1.0f));
  const char* names[5] = {"Yobs", "Ycalc", "Yobs-Ycalc", "Background_points", "Bragg_position"};
  for (int k = 0; k < 5; ++k) {
    c.pat[k].file = {100, trim(c.current_file), names[k], {}};
    c.pat[k].longueur_d_onde = c.default_wavelength;
  }
  c.refl_labels.clear();
  c.title = c.prf_title = P.title;
  c.nb_patterns = c.nb_selected_patterns = 5;
  c.selected_pattern = 1;
  c.read_point_count = n;
  c.rietveld_plot = true;
  c.prf_main_program = false;
  c.background_pattern4 = true;
  c.x_is_tof = c.x_is_energy = false;
  c.x_is_2theta = true;
  c.x_space = 1;
  if (!c.legends_changed) c.x_legend = "2 Theta (deg.)", c.y_legend = "Intensity (arb. units)";
  c.zoom_xmin = x.front(), c.zoom_xmax = x.back();
  c.data_read_ok = true;
  if (static_cast<int>(P.x.size()) > c.max_points) increase_maxpoints(c, static_cast<int>(P.x.size())), c.data_read_ok = true;
}

// The fit-profile file (format 100) into its patterns.
void lecture_fichier_xrf(Cardomex& c, Lines& L, Profile& P) {
  std::vector<float> diff, marks;
  if (!read_xrf(c, L, P, diff, marks)) return;
  if (P.x.empty()) {  // a fit of one point is a plot
    fail(c, L, "! The file holds no profile point !");
    return;
  }
  store_xrf(c, P, diff, marks);
}

// Jana 2000/2006: a head line of integers, the reflections up to " 999",
// then the points (Yobs, Ycalc, sigma, x and an inclusion code) up to "999.".
bool lecture_fichier_jana2000_2006_prf(Cardomex& c, Lines& L, Profile& P) {
  const std::string first_line = "Error reading first line of Jana      file !";
  std::string l;
  if (!L.get(l)) return fail(c, L, first_line);
  if (l.rfind("Block", 0) == 0) {
    if (!L.get(l)) return fail(c, L, first_line);
    message(c, " ! Only the first data block of the Jana      file will be displayed  !",
            "Cardomex message: " + trim(c.current_file));
  }
  std::vector<long long> v;
  for (const auto& w : free_items(l)) {
    long long k = 0;
    if (!fortran_io::read_I(w, k)) return fail(c, L, first_line);
    v.push_back(k);
  }
  if (v.size() < 2 || v.size() > 19) return fail(c, L, first_line);
  const bool new_form = v[0] == 2, two_waves = v[1] == 1;
  int n = 3;
  bool three_values = true;
  if (new_form) {
    if (v.size() < 5) return fail(c, L, first_line);
    P.tof = v[2] == 1 || v[2] == 2, P.energy = v[2] == 3;
    if (v[2] == 2) P.x_space = 3;
    const long long phases = v[3];
    if (phases == 0) return fail(c, L, first_line);
    if (phases > 15) return fail(c, L, "Max. number of phases > 15 !");
    if (static_cast<long long>(v.size()) < 4 + phases) return fail(c, L, first_line);
    n = 0;
    for (long long p = 1; p <= phases; ++p) {
      const long long m = v[static_cast<std::size_t>(3 + p)];
      if (m == 0) return fail(c, L, first_line);
      if (m > 6) return fail(c, L, "Dimension limited to 6 !");
      n = std::max(n, static_cast<int>(m));
    }
  } else {
    const std::size_t mark = L.next;
    if (mark + 1 >= L.text.size()) return fail(c, L, "Error reading Jana      file !");
    const std::string& r1 = L.text[mark];
    const auto dot = r1.find('.');
    const long long col = dot == std::string::npos ? 0 : static_cast<long long>(dot) + 1;
    // the number's point after 4 columns per index and 4 of its own; no negative count
    if (col < 5 || (col - 17) % 4 != 0) return fail(c, L, first_line);
    n = 3 + static_cast<int>((col - 17) / 4);
    if (n > 6) return fail(c, L, "Dimension limited to 6 !");
    const auto f = static_cast<int>(free_items(L.text[mark + 1]).size());
    if (f == n + 6 || f == n + 10) three_values = true;
    else if (f == n + 5 || f == n + 8) three_values = false;
    else return fail(c, L, "Unknown Jana      file format !");
  }
  // reflections: n indices (I4), a number (I5), the phase (I4), then per
  // wavelength the position and its shift (F10.4), a third value (F10.4)
  // in the three-value form, and with two wavelengths an intensity (E15)
  const std::size_t group = 20 + (three_values && two_waves ? 10 : 0) + (two_waves ? 15 : 0);
  int phases = 0;
  for (;;) {
    if (L.next >= L.text.size()) return fail(c, L, "Error reading \"number of reflection\" line !");
    const std::string& raw = L.text[L.next++];
    if (raw.rfind(" 999", 0) == 0) break;
    const std::size_t head = 4 * static_cast<std::size_t>(n) + 9;
    if (raw.size() < head + 20) return fail(c, L, "Error reading h, k, l indices!");
    std::vector<long long> hkl(static_cast<std::size_t>(n));
    bool good = true;
    for (int k = 0; k < n; ++k) good = good && fortran_io::read_I(std::string_view(raw).substr(4 * k, 4), hkl[k]);
    long long phase = 0;
    good = good && fortran_io::read_I(std::string_view(raw).substr(4 * n + 5, 4), phase);
    std::string label = "(";
    for (long long h : hkl) label += fortran_io::write_I(h, 3);
    label += ")";
    for (int w = 0; w < (two_waves ? 2 : 1) && good; ++w) {
      const std::size_t at = head + static_cast<std::size_t>(w) * group;
      float pos = 0, shift = 0;
      if (raw.size() < at + 20 || !fortran_io::read_F(std::string_view(raw).substr(at, 10), 4, pos) ||
          !fortran_io::read_F(std::string_view(raw).substr(at + 10, 10), 4, shift))
        good = false;
      else {
        P.refl_x.push_back(pos - shift), P.refl_phase.push_back(static_cast<int>(phase)), P.refl_label.push_back(label);
        P.refl_wave.push_back(w + 1);
      }
    }
    if (!good) return fail(c, L, "Error reading h, k, l indices!");
    phases = std::max(phases, static_cast<int>(phase));
  }
  P.phases = phases;  // 0 without reflections
  if (L.next >= L.text.size()) return fail(c, L, "Error reading \"Excluded region\" line !");
  const bool with_code = free_items(L.text[L.next]).size() == 6;
  std::vector<int> code;
  for (;;) {
    if (!L.get(l)) return fail(c, L, "Error reading \"Excluded region\" line !");
    if (l.rfind("999.", 0) == 0) break;
    float a[6] = {0, 0, 0, 0, 0, 1};
    const int want = with_code ? 6 : 5;
    if (reals(l, a, want) < want) return fail(c, L, "Error reading \"X Yobs Ycalc\" line !");
    P.yobs.push_back(a[1]), P.ycalc.push_back(a[2]), P.sigma.push_back(a[3]), P.x.push_back(a[4]);
    code.push_back(with_code ? whole_number(a[5]) : a[3] < 1e-6f ? 0 : 1);
  }
  // runs of points left out of the fit become excluded regions; with no
  // fitted point there are none, and every region limit is 0
  P.clear_excluded_limits = std::find(code.begin(), code.end(), 1) == code.end();
  P.code = code;
  if (!P.clear_excluded_limits) {
    for (std::size_t i = 0; i < code.size(); ++i) {
      if (code[i] != 0 || (i > 0 && code[i - 1] == 0)) continue;
      std::size_t j = i;
      while (j + 1 < code.size() && code[j + 1] == 0) ++j;
      P.excluded.emplace_back(P.x[i], P.x[j]);
    }
  }
  return true;
}

}  // namespace

void store_profile(Cardomex& c, Profile& P) {
  if (P.enlarge) {
    verif_allocate_xy(c, static_cast<int>(P.x.size())), verif_allocate_xy(c, static_cast<int>(P.refl_x.size()));
    verif_allocate_reflexions(c, static_cast<int>(P.refl_x.size()));
  }
  const int n = std::min(static_cast<int>(P.x.size()), c.max_points);
  const bool cut = static_cast<int>(P.x.size()) > c.max_points;
  const int nr = std::min(static_cast<int>(P.refl_x.size()), c.max_points);
  auto first = [](const std::vector<float>& v, int m) { return std::vector<float>(v.begin(), v.begin() + m); };
  const std::vector<float> x = first(P.x, n), ones(n, 1.0f);
  for (auto& q : c.pat) q = Pattern{};
  store(c.pat[0], x, first(P.yobs, n), P.sigma.size() >= static_cast<std::size_t>(n) ? first(P.sigma, n) : ones);
  store(c.pat[1], x, first(P.ycalc, n), ones);
  store(c.pat[2], x, std::vector<float>(n, 0.0f), ones);
  if (P.with_background) {
    store(c.pat[3], x, first(P.background, n), ones);
    c.refl_labels.clear();
  } else {
    store(c.pat[3], first(P.refl_x, nr), std::vector<float>(nr, 0.0f), std::vector<float>(nr, 1.0f));
    c.pat[3].phase.assign(P.refl_phase.begin(), P.refl_phase.begin() + nr);
    c.refl_labels.assign(P.refl_label.begin(), P.refl_label.begin() + nr);
    if (P.refl_wave.size() >= static_cast<std::size_t>(nr)) c.pat[3].wave.assign(P.refl_wave.begin(), P.refl_wave.begin() + nr);
    if (P.refl_f2.size() >= static_cast<std::size_t>(nr)) c.pat[3].f2.assign(P.refl_f2.begin(), P.refl_f2.begin() + nr);
  }
  c.vecteur_k.clear();
  const char* names[4] = {"Yobs", "Ycalc", "Yobs-Ycalc", P.with_background ? "Background_points" : "Bragg_position"};
  for (int k = 0; k < 4; ++k) {
    c.pat[k].file = {c.current_format, trim(c.current_file), names[k], {}};
    c.pat[k].longueur_d_onde = P.wavelength > 1e-6f ? P.wavelength : c.default_wavelength;
  }
  c.prf_phases = P.phases;
  c.prf_title = P.title;
  if (!P.title.empty()) c.title = P.title;
  c.nb_patterns = c.nb_selected_patterns = 4;
  c.selected_pattern = 1;
  c.rietveld_plot = true;
  c.prf_main_program = false;
  c.background_pattern4 = P.with_background;
  c.x_is_tof = P.tof;
  c.x_is_energy = P.energy;
  c.x_is_2theta = !P.tof && !P.energy;
  c.x_space = P.x_space;
  Dialog_State& s = c.dlg;
  s.nb_excluded_regions = 0;
  if (P.clear_excluded_limits)
    std::fill(s.excluded_min.begin(), s.excluded_min.end(), 0.0f), std::fill(s.excluded_max.begin(), s.excluded_max.end(), 0.0f);
  for (const auto& [lo, hi] : P.excluded)
    if (s.nb_excluded_regions < static_cast<int>(s.excluded_min.size()))
      s.excluded_min[s.nb_excluded_regions] = lo, s.excluded_max[s.nb_excluded_regions++] = hi;
  if (!c.legends_changed) {
    c.x_legend = !P.x_legend.empty() ? P.x_legend : P.tof ? "t.o.f. (microsec.)" : P.energy ? "Energy (Kev)" : "2 Theta (deg.)";
    c.y_legend = !P.y_legend.empty() ? P.y_legend : "Intensity (arb. units)";
  }
  // The x range asked for is the file's own; the main program's other
  // profile kinds keep a range the user fixed, and a list of files keeps its own.
  if (c.current_format != 101 || (!c.zoom_on && !c.file_list_mode)) c.zoom_xmin = x.front(), c.zoom_xmax = x.back();
  c.data_read_ok = true;
  if (cut) increase_maxpoints(c, P.notice_at_limit ? c.max_points : static_cast<int>(P.x.size())), c.data_read_ok = true;
  position_y3y4(c);
}

namespace {

// The names, y legend and x space of a single-crystal file's patterns, by
// the plot type chosen.
void name_crystal_patterns(Cardomex& c) {
  const char* const intensity[3] = {"F2obs", "F2calc", "F2obs-F2calc"};
  const char* const ratio[3] = {"R+/-_obs", "R+/-_calc", "R+/-_obs - R+/-_calc"};
  const char* const* names = c.plot_flipping_ratio && !c.plot_F2_F2 && !c.plot_I_stl ? ratio : intensity;
  if (c.plot_F2_F2) {
    c.pat[0].file.short_name = "F2calc";
    c.x_space = -1;
  } else {
    for (int k = 0; k < 3; ++k) c.pat[k].file.short_name = names[k];
    c.x_space = c.plot_I_stl ? 4 : -2;
  }
  if (!c.legends_changed)
    c.y_legend = c.plot_F2_F2 ? "F2calc" : c.plot_I_stl ? "Intensity (arb. units)" : "Flipping ratio I+/I-";
}

}  // namespace

namespace {

// The titles of the main program's other profile kinds from their first
// line: the file's own title is what stands before "CELL:"; the plot title
// is the line (cut before "CELL:" when asked), an IGOR file's "IGOR" line
// excepted.
void own_profile_titles(Cardomex& c, const std::string& first_line, int form) {
  const auto right = [](const std::string& t) { return text::rtrim(t, " \t\r"); };
  const std::string line = right(first_line.substr(0, 256));
  const auto cell = line.find("CELL:");
  c.prf_title = right(line.substr(0, cell == std::string::npos ? 128 : std::min<std::size_t>(cell, 128)));
  if (form == 1) return;
  c.title = c.exclude_cell_from_title && cell != std::string::npos ? right(line.substr(0, cell)) : line;
}

}  // namespace

bool other_profile_format(int n) { return n == 100 || (n >= 102 && n <= 106); }

int own_profile_form(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string first, second;
  if (!in || !std::getline(in, first)) return 0;
  if (first.rfind("IGOR", 0) == 0) return 1;
  if (!std::getline(in, second)) return 0;
  if (second.rfind("# R", 0) == 0) return 2;
  if (second.rfind(" Sinthet/lamb", 0) == 0) return 3;
  return 0;
}

void sort_single_crystal_data(Profile& P) {
  classement_par_ordre_croissant(P.x, P.yobs, static_cast<int>(P.x.size()), &P.refl_label, &P.refl_phase, &P.ycalc);
  P.refl_x = P.x;
}

void read_other_profile(Cardomex& c) {
  c.data_read_ok = false;
  Lines L;
  if (!load(trim(c.current_file), L)) {
    message(c, "! ERROR OPENING THE " + trim(c.current_file) + " FILE !", "Cardomex message:");
    return;
  }
  if (c.max_patterns < 4) {
    message(c, "!! Max_Patterns has to be greater than 4 in Cardomex.set !!", "Cardomex warning!");
    return;
  }
  if (c.current_format == 105) return read_cif_profile(c, std::move(L.text));
  Profile P;
  if (c.current_format == 100) {
    if (c.max_patterns < 5) {
      message(c, "! Max_Patterns in \"cardomex.set\" must be 5 or more for a fit-profile plot !", "Cardomex message: ");
      return;
    }
    return lecture_fichier_xrf(c, L, P);
  }
  const int form = c.current_format == 101 ? own_profile_form(trim(c.current_file)) : 0;
  const bool ok = form == 1   ? lecture_fichier_prf2(c, L, P)
                  : form == 2 ? lecture_fichier_prf_gr(c, L, P)
                  : form == 3 ? lecture_fichier_prf_cristal(c, L, P)
                  : c.current_format == 102 ? lecture_fichier_jana2000_2006_prf(c, L, P)
                  : c.current_format == 103 ? lecture_fichier_rietan2000_pat(c, L, P)
                  : c.current_format == 104 ? lecture_fichier_debvin_gra(c, L, P)
                                            : lecture_fichier_xnd(c, L, P);
  if (!ok) {
    // a single-crystal file that does not read (its plot type chosen) is named by its kind
    if (form == 3 && !c.plot_type_cancelled)
      message(c, "Error reading the " + trim(c.current_file) + "      file (crystal DATA)", "Cardomex warning!");
    return;
  }
  // IGOR, Rietan, DEBVIN and XND files beyond the point limit are refused
  const bool limited = form == 1 || (form == 0 && c.current_format >= 103 && c.current_format != 105);
  if (limited && static_cast<int>(P.x.size()) > c.max_points) return increase_maxpoints(c, static_cast<int>(P.x.size()));
  // the main program's profile files of one point are plotted, the other programs' refused
  if (P.x.size() == 1 && c.current_format != 101) return erroneous_npts_1(c, L.line());
  if (P.x.empty()) {
    fail(c, L, "! The file holds no profile point !");
    return;
  }
  c.crystal_prf_plot = form == 3;
  c.gr_prf = form == 2;  // before the rows are placed
  store_profile(c, P);
  c.code.clear();
  if (c.current_format == 102) c.code.assign(P.code.begin(), P.code.begin() + c.pat[0].nombre_de_points);
  if (form == 2) {  // distances, not Bragg positions: no comments, no x-space change
    c.pat[3].file.short_name = "Distance r (A)";
    c.x_space = -10;
    c.dlg.reflexion_comments = false;
  }
  if (form == 3) name_crystal_patterns(c);
  if (form != 0) own_profile_titles(c, L.text.empty() ? std::string() : L.text[0], form);
  // intensities or flipping ratios: observed, calculated and difference
  if (form == 3 && !c.plot_F2_F2) c.nb_patterns = c.nb_selected_patterns = 3;
  // the main program's file of any kind: its time, so that a rewritten file is read again
  if (c.current_format == 101) remember_profile_time(c);
  if (form == 3 && c.plot_F2_F2) {  // F2calc against F2obs: the one pattern
    c.nb_patterns = c.nb_selected_patterns = 1;
    c.rietveld_plot = false;
    Plot_Style st = c.style[0];
    st.marker = st.marker ? st.marker : 4, st.style = 0, st.size = std::max(st.size, 1.5f);
    set_program_style(c, 1, st);
  }
}

}  // namespace cardomex

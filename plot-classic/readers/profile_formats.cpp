// Result files of the Rietan, DEBVIN and XND refinement programs.
#include <algorithm>
#include <cmath>
#include <fstream>

#include "lib/io/pattern_files/pattern_files.h"
#include "lib/maths/strings/fortran_io.h"
#include "platform/os.h"
#include "plot-classic/readers/profile_formats.h"
#include "plot-classic/readers/readers.h"

namespace cardomex {

namespace {

namespace PF = TELK_Pattern_Files;

// What a reader leaves: the profile points, and either reflections or a background.
struct Profile {
  std::vector<float> x, yobs, ycalc, background;
  std::vector<float> refl_x;
  std::vector<int> refl_phase;
  std::vector<std::string> refl_label;
  int phases = 1;
  std::string title;
  bool with_background = false;
};

struct Lines {
  std::vector<std::string> text;
  std::size_t next = 0;
  bool get(std::string& l) {
    if (next >= text.size()) return false;
    l = text[next++];
    const auto b = l.find_first_not_of(" \t");
    l = b == std::string::npos ? std::string() : l.substr(b);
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

bool fail(Cardomex& c, const Lines& L, const std::string& what) {
  message(c, what + " (" + platform::file_name_part(trim(c.current_file)) + ", line " + std::to_string(L.line()) + ")",
          "Cardomex message: " + trim(c.current_file));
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

bool begin_block(Cardomex& c, Lines& L) {
  std::string l;
  if (!L.get(l)) return fail(c, L, "Error reading line !");
  if (l.rfind("BEGIN", 0) != 0) message(c, "! Erroneous format!", "Cardomex message: " + trim(c.current_file));
  return true;
}

bool read_rietan(Cardomex& c, Lines& L, Profile& P) {
  P.phases = 0;
  std::vector<std::string> labels;
  std::string l;
  while (L.get(l)) {
    if (l.rfind("WAVES/O twoth, yobs, ycal, delta, bg", 0) == 0) {
      if (!begin_block(c, L)) return false;
      while (L.get(l) && l.rfind("END", 0) != 0) {
        if (l.rfind("NaN NaN NaN NaN NaN", 0) == 0) continue;
        float v[5];
        if (reals(l, v, 5) < 5) return fail(c, L, "Error readind X, Y, background values");
        P.x.push_back(v[0]), P.yobs.push_back(v[1]), P.ycalc.push_back(v[2]);
      }
    } else if (l.rfind("WAVES/O xrefl, yrefl", 0) == 0 || l.rfind("WAVES/O xppp", 0) == 0 ||
               l.rfind("WAVES Excrg", 0) == 0) {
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
    } else if (l.rfind("IGOR", 0) == 0 || l.empty()) {
      continue;
    } else if (l[0] == 'X' || l.rfind("END", 0) == 0) {
      break;
    } else {
      return fail(c, L, "Problem reading the data file: erroneous format ?");
    }
  }
  P.refl_label.assign(P.refl_x.size(), "");
  for (std::size_t k = 0; k < labels.size() && k < P.refl_label.size(); ++k) P.refl_label[k] = labels[k];
  if (P.phases == 0) P.phases = 1;
  return true;
}

bool read_debvin(Cardomex& c, Lines& L, Profile& P) {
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
    if (!L.get(l)) return fail(c, L, "Error reading header of XND hkl file !");
  int phases = 1;
  while (L.next < L.text.size()) {
    l = L.text[L.next++];
    if (trim(l).empty()) continue;
    float pos = 0;
    if (l.size() < 22 || PF::scan::read_reals(l.substr(21, 8), std::span<float>(&pos, 1)) < 1)
      return fail(c, L, "Error reading Bragg position !");
    const int phase = static_cast<int>(field_int(l, 6, 1)) + 1;
    P.refl_x.push_back(pos);
    P.refl_phase.push_back(phase);
    P.refl_label.push_back(hkl_label(field_int(l, 8, 3), field_int(l, 11, 3), field_int(l, 14, 3)));
    phases = std::max(phases, phase);
  }
  P.phases = phases;
  return true;
}

bool read_xnd(Cardomex& c, Lines& L, Profile& P) {
  const std::string file = trim(c.current_file);
  const std::string ext = u_case(platform::file_extension(file));
  const std::string hkl = file.substr(0, file.size() - ext.size()) + ".hkl";
  const bool with_hkl = ext == ".PLG" && platform::file_exists(hkl);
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

void store_profile(Cardomex& c, Profile& P) {
  const int n = std::min(static_cast<int>(P.x.size()), c.max_points);
  const bool cut = static_cast<int>(P.x.size()) > c.max_points;
  const int nr = std::min(static_cast<int>(P.refl_x.size()), c.max_points);
  auto first = [](const std::vector<float>& v, int m) { return std::vector<float>(v.begin(), v.begin() + m); };
  const std::vector<float> x = first(P.x, n), ones(n, 1.0f);
  for (auto& q : c.pat) q = Pattern{};
  store(c.pat[0], x, first(P.yobs, n), ones);
  store(c.pat[1], x, first(P.ycalc, n), ones);
  store(c.pat[2], x, std::vector<float>(n, 0.0f), ones);
  if (P.with_background) {
    store(c.pat[3], x, first(P.background, n), ones);
    c.refl_labels.clear();
  } else {
    store(c.pat[3], first(P.refl_x, nr), std::vector<float>(nr, 0.0f), std::vector<float>(nr, 1.0f));
    c.pat[3].phase.assign(P.refl_phase.begin(), P.refl_phase.begin() + nr);
    c.refl_labels.assign(P.refl_label.begin(), P.refl_label.begin() + nr);
  }
  const char* names[4] = {"Yobs", "Ycalc", "Yobs-Ycalc", P.with_background ? "Background_points" : "Bragg_position"};
  for (int k = 0; k < 4; ++k) {
    c.pat[k].file = {c.current_format, trim(c.current_file), names[k], {}};
    c.pat[k].wavelength = c.default_wavelength;
  }
  c.prf_phases = P.phases;
  c.prf_title = P.title;
  if (!P.title.empty()) c.title = P.title;
  c.nb_patterns = c.nb_selected_patterns = 4;
  c.selected_pattern = 1;
  c.rietveld_plot = true;
  c.prf_main_program = false;
  c.background_pattern4 = P.with_background;
  c.x_is_tof = c.x_is_energy = false;
  c.x_is_2theta = true;
  c.x_space = 1;
  if (!c.legends_changed) {
    c.x_legend = "2 Theta (deg.)";
    c.y_legend = "Intensity (arb. units)";
  }
  c.zoom_xmin = x.front(), c.zoom_xmax = x.back();
  c.data_read_ok = true;
  if (cut) increase_maxpoints(c, static_cast<int>(P.x.size())), c.data_read_ok = true;
  position_y3y4(c);
}

}  // namespace

bool other_profile_format(int n) { return n == 103 || n == 104 || n == 106; }

void read_other_profile(Cardomex& c) {
  c.data_read_ok = false;
  Lines L;
  if (!load(trim(c.current_file), L)) {
    message(c, "! ERROR OPENING THE " + trim(c.current_file) + " FILE !", "Cardomex message:");
    return;
  }
  if (c.max_patterns < 4) {
    message(c, "! Max_Patterns in \"cardomex.set\" must be 4 or more for a profile plot !", "Cardomex message: ");
    return;
  }
  Profile P;
  const bool ok = c.current_format == 103   ? read_rietan(c, L, P)
                  : c.current_format == 104 ? read_debvin(c, L, P)
                                            : read_xnd(c, L, P);
  if (!ok) return;
  if (P.x.size() < 2) {
    fail(c, L, "! The file holds fewer than two profile points !");
    return;
  }
  store_profile(c, P);
}

}  // namespace cardomex

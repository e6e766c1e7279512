// Powder-profile CIF files: the count of diffractograms, one diffractogram
// (profile loop and reflection loop) a read, and the time-of-flight switch.
#include "plot-classic/readers/cif_profile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "lib/io/pattern_files/pattern_files.h"
#include "lib/io/pattern_files/x_space.h"
#include "platform/os.h"
#include "plot-classic/calc/calc.h"
#include "plot-classic/readers/profile_formats.h"
#include "plot-classic/readers/readers.h"

namespace cardomex {

namespace {

namespace PF = TELK_Pattern_Files;
using File = Cardomex::Cif_Profile_File;

std::string left(const std::string& l) {
  const auto b = l.find_first_not_of(" \t");
  return b == std::string::npos ? std::string() : l.substr(b);
}

bool starts(const std::string& l, const char* word) { return l.rfind(word, 0) == 0; }

// The line at the reading place, moved left; false at the end of the file.
bool get(File& f, std::string& l) {
  if (f.next >= f.lines.size()) return false;
  l = left(f.lines[f.next++]);
  return true;
}

std::string first_word(const std::string& l) { return l.substr(0, l.find_first_of(" \t,")); }

// The message names the file and the line; the title is the file's unless given.
bool fail(Cardomex& c, std::size_t line, const std::string& what, const std::string& title = {}) {
  const std::string file = trim(c.current_file);
  message(c, what + " (" + platform::file_name_part(file) + ", line " + std::to_string(line) + ")",
          title.empty() ? "Cardomex message: " + file : title);
  c.data_read_ok = false;
  return false;
}

// A loop row or a value ends the data a name heads.
bool ends_values(const std::string& l) { return l.empty() || l[0] == '_' || starts(l, "loop_") || starts(l, "data_"); }

// The value of a data name: the rest of its line, or the next line.
bool cif_value(Cardomex& c, File& f, const std::string& l, const std::string& name, const std::string& error,
               std::string& v) {
  const std::string t = trim(l);
  if (t.size() >= name.size() + 2) v = trim(t.substr(name.size()));
  else if (!get(f, v)) return fail(c, f.next, error);
  v = trim(v);
  if (v.size() >= 2 && (v.front() == '\'' || v.front() == '"') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
  return true;
}

std::vector<std::string> words(const std::string& l) {
  std::vector<std::string> w;
  std::size_t i = 0;
  while (i < l.size()) {
    while (i < l.size() && (l[i] == ' ' || l[i] == '\t')) ++i;
    if (i >= l.size()) break;
    const std::size_t b = i;
    while (i < l.size() && l[i] != ' ' && l[i] != '\t') ++i;
    w.push_back(l.substr(b, i - b));
  }
  return w;
}

// One loop row of n values; a row may go on over the next lines.
std::vector<std::string> loop_row(File& f, const std::string& l, std::size_t n) {
  std::vector<std::string> w = words(l);
  while (w.size() < n && f.next < f.lines.size()) {
    const std::string more = left(f.lines[f.next]);
    if (ends_values(more) || more[0] == '#') break;
    ++f.next;
    for (auto& v : words(more)) w.push_back(std::move(v));
  }
  return w;
}

// A number; the standard uncertainty in parentheses is dropped.
bool cif_real(const std::string& word, float& v) {
  std::string t = word.substr(0, word.find('('));
  float a = 0;
  if (PF::scan::read_reals(t, std::span<float>(&a, 1)) < 1) return false;
  v = a;
  return true;
}

// The column names of the loop whose header holds line `at`; the reading
// place left at its first row.
std::vector<std::string> loop_header(File& f, std::size_t at) {
  std::size_t k = at;
  while (k > 0 && !starts(left(f.lines[k - 1]), "loop_")) --k;
  std::vector<std::string> names;
  f.next = k;
  std::string l;
  while (get(f, l)) {
    if (l.empty() || l[0] != '_') {
      --f.next;
      break;
    }
    names.push_back(first_word(l));
  }
  return names;
}

// The last column whose name begins with one of the keys (each header line
// takes the role of its name, a later one over an earlier); -1 for none.
int column_of(const std::vector<std::string>& names, std::initializer_list<const char*> keys) {
  int at = -1;
  for (std::size_t j = 0; j < names.size(); ++j)
    for (const char* k : keys)
      if (starts(names[j], k)) at = static_cast<int>(j);
  return at;
}

// The column of the keys, else of the further names read when none is there.
int column_or(const std::vector<std::string>& names, std::initializer_list<const char*> keys, const char* further) {
  const int at = column_of(names, keys);
  return at >= 0 ? at : column_of(names, {further});
}

// One diffractogram as read: the profile, the d of its points, the kind of
// its abscissa (a d column alone is plotted in d).
struct Block {
  Profile P;
  std::vector<float> point_d;
  bool profile_read = false, d_only = false;
};

bool profile_loop(Cardomex& c, File& f, std::size_t at, Block& B) {
  const auto names = loop_header(f, at);
  const int cx = column_or(names, {"_pd_proc_2theta_corrected", "_pd_meas_time_of_flight"}, "_pd_meas_2theta_scan");
  const int cd = column_of(names, {"_pd_proc_d_spacing"});
  const int co = column_or(names, {"_pd_proc_intensity_total", "_pd_meas_intensity_total"}, "_pd_meas_counts_total");
  const int cc = column_of(names, {"_pd_calc_intensity_total"});
  if ((cx < 0 && cd < 0) || co < 0 || cc < 0)
    return fail(c, f.next, "Error reading X, Yobs and Ycalc data in CIF file: a column is missing");
  // The kind of abscissa from the columns, whatever their order.
  B.d_only = cx < 0;
  f.tof = B.d_only || starts(names[static_cast<std::size_t>(cx)], "_pd_meas_time_of_flight");
  const int xcol = cx >= 0 ? cx : cd;
  Profile& P = B.P;
  P.x.clear(), P.yobs.clear(), P.ycalc.clear(), B.point_d.clear();
  std::string l;
  while (get(f, l)) {
    if (l.empty()) {
      if (P.x.empty()) continue;
      break;
    }
    if (starts(l, "_pd_proc_number_of_points") || starts(l, "_pd_meas_number_of_points")) break;
    if (ends_values(l)) {
      --f.next;
      break;
    }
    if (l[0] == '#') continue;
    const std::size_t line = f.next;
    const auto w = loop_row(f, l, names.size());
    if (w.size() < names.size()) return fail(c, line, "Error reading X, Yobs and Ycalc data in CIF file");
    if (std::any_of(w.begin(), w.end(), [](const std::string& v) { return v == "." || v == "?"; })) continue;
    float x = 0, yo = 0, yc = 0, d = 0;
    if (!cif_real(w[xcol], x) || !cif_real(w[co], yo) || !cif_real(w[cc], yc) || (cd >= 0 && !cif_real(w[cd], d)))
      return fail(c, line, "Error reading X, Yobs and Ycalc data in CIF file");
    P.x.push_back(x), P.yobs.push_back(yo), P.ycalc.push_back(yc);
    if (cd >= 0) B.point_d.push_back(d);
  }
  B.profile_read = true;
  return true;
}

bool reflection_loop(Cardomex& c, File& f, std::size_t at, Block& B) {
  const auto names = loop_header(f, at);
  const int ch = column_of(names, {"_refln_index_h"}), ck = column_of(names, {"_refln_index_k"});
  const int cl = column_of(names, {"_refln_index_l"}), cd = column_of(names, {"_refln_d_spacing"});
  const int cp = column_of(names, {"_pd_refln_phase_id"});
  const int cf[3] = {column_of(names, {"_refln_F_squared_meas"}), column_of(names, {"_refln_F_squared_calc"}),
                     column_of(names, {"_refln_phase_calc"})};
  if (ch < 0 || ck < 0 || cl < 0 || cd < 0)
    return fail(c, f.next, "Error reading reflections in CIF file: a column is missing");
  Profile& P = B.P;
  P.phases = 0;
  std::string l;
  while (get(f, l)) {
    if (l.empty() || starts(l, "_reflns_number_total")) break;
    if (ends_values(l)) {
      --f.next;
      break;
    }
    if (l[0] == '#') continue;
    const std::size_t line = f.next;
    const auto w = loop_row(f, l, names.size());
    float h = 0, k = 0, m = 0, d = 0, ph = 1;
    const auto whole = [](float v) { return v >= -1e6f && v <= 1e6f; };  // NaN too
    if (w.size() < names.size() || !cif_real(w[ch], h) || !cif_real(w[ck], k) || !cif_real(w[cl], m) ||
        !cif_real(w[cd], d) || (cp >= 0 && !cif_real(w[cp], ph)) || !whole(h) || !whole(k) || !whole(m) || !whole(ph))
      return fail(c, line, "Error reading reflections in CIF file");
    // F2_obs, F2_calc and F_phase when the loop has them; CIF's unknown values "." and "?" read as 0
    std::array<float, 3> f2{};
    for (int j = 0; j < 3; ++j)
      if (cf[j] >= 0 && w[cf[j]] != "." && w[cf[j]] != "?" && !cif_real(w[cf[j]], f2[j]))
        return fail(c, line, "Error reading reflections in CIF file");
    float pos = d;
    if (!f.tof) {
      if (f.wavelength <= 0) return fail(c, line, "Wavelength is missing in the CIF file.", "Cardomex message: CIF file:");
      if (std::fabs(d) <= 1e-6f) continue;  // no position for d = 0
      pos = bragg_get_2theta(f.wavelength / (2.0f * d));
    }
    char label[64];
    if (w[ch].find('.') == std::string::npos)
      std::snprintf(label, sizeof label, "(%4d%4d%4d)", static_cast<int>(h), static_cast<int>(k), static_cast<int>(m));
    else
      std::snprintf(label, sizeof label, "(%7.2f%7.2f%7.2f)", h, k, m);
    P.refl_x.push_back(pos);
    P.refl_phase.push_back(static_cast<int>(ph));
    P.refl_label.push_back(label);
    P.refl_f2.push_back(f2);
    P.phases = std::max(P.phases, static_cast<int>(ph));
  }
  P.phases = std::max(P.phases, 1);
  return true;
}

// The main line loop: data names act by the first word of their line; the
// reflection loop, or the next data block once a profile was read, ends it.
bool read_block(Cardomex& c, File& f, Block& B) {
  bool block_id = false;
  std::string l, v;
  while (get(f, l)) {
    if (l.empty()) continue;
    if (B.profile_read && starts(l, "data_")) {  // a block without reflections
      --f.next;
      break;
    }
    const std::string w = first_word(l);
    const std::size_t at = f.next - 1;
    if (w == "_pd_block_id") {
      block_id = true;
      if (!cif_value(c, f, l, w, "Error reading CIF file: _pd_block_id", v)) return false;
      B.P.title = v;
    } else if (w == "_diffrn_radiation_wavelength") {
      const std::string error = "Error reading CIF file: _diffrn_radiation_walength";
      float wave = 0;
      if (!cif_value(c, f, l, w, error, v)) return false;
      if (!cif_real(v, wave) || wave <= 0) return fail(c, f.next, error);
      f.wavelength = c.profile_wavelength = wave;
    } else if (w == "_pd_calc_intensity_total") {
      if (c.prf_series_numbered) ++c.cif_block_index;
      if (!profile_loop(c, f, at, B)) return false;
      // a name outside a loop reads the loop before it, which may end before
      // this line: go on after it
      f.next = std::max(f.next, at + 1);
    } else if (w == "_refln_d_spacing" && B.profile_read) {
      if (!reflection_loop(c, f, at, B)) return false;
      break;
    }
  }
  if (!block_id)
    return fail(c, f.next, "'_pd_block_id' not detected: No profile data included in the CIF file !!",
                "Cardomex message: CIF file");
  return true;
}

// The reflections shown (d-spacing plot) or kept aside (time of flight).
void show_reflections(Cardomex& c, bool shown) {
  Pattern& r = c.pat[3];
  const File& f = c.cif;
  if (!shown) {
    store(r, {}, {}, {});
    r.phase.clear(), r.f2.clear();
    c.refl_labels.clear();
    return;
  }
  const std::size_t n = f.refl_d.size();
  store(r, f.refl_d, std::vector<float>(n, 0.0f), std::vector<float>(n, 1.0f));
  r.phase = f.refl_phase;
  r.f2 = f.refl_f2;
  c.refl_labels = f.refl_label;
}

void store_block(Cardomex& c, Block& B) {
  File& f = c.cif;
  Profile& P = B.P;
  P.tof = f.tof;
  P.wavelength = f.tof ? 0.0f : f.wavelength;
  f.point_d = B.point_d;
  f.refl_d.clear(), f.refl_phase.clear(), f.refl_label.clear(), f.refl_f2.clear();
  const bool hidden = f.tof && !B.d_only;  // d-spacings are not drawn against times of flight
  if (f.tof) {
    f.refl_d = P.refl_x, f.refl_phase = P.refl_phase, f.refl_label = P.refl_label, f.refl_f2 = P.refl_f2;
    if (hidden) P.refl_x.clear(), P.refl_phase.clear(), P.refl_label.clear(), P.refl_f2.clear();
  }
  if (B.d_only) {
    P.x_legend = "d (\u00c5)";
    f.point_d.clear();  // no times of flight to go back to
  }
  P.notice_at_limit = true;  // the profile loop stops at its Max_Points-th point
  store_profile(c, P);
  if (!c.data_read_ok) return;
  // the x legend is the abscissa's, also over legends the user fixed
  c.x_legend = B.d_only ? P.x_legend : f.tof ? "t.o.f. (microsec.)" : "2 Theta (deg.)";
  if (B.d_only) c.x_space = 3;
  // the reflections come with the d-spacing plot; a block without any has three patterns
  if (hidden || c.pat[3].nombre_de_points == 0) c.nb_patterns = c.nb_selected_patterns = 3;
  if (f.point_d.size() > static_cast<std::size_t>(c.pat[0].nombre_de_points)) f.point_d.resize(static_cast<std::size_t>(c.pat[0].nombre_de_points));
  c.cif_profile_plot = true;
}

// Exchanges the abscissa of patterns 1 to 3 with the d column.
bool swap_abscissa(Cardomex& c) {
  File& f = c.cif;
  const int n = c.pat[0].nombre_de_points;
  if (f.point_d.size() != static_cast<std::size_t>(n) || n == 0) {
    message(c, "! The CIF file gives no d-spacing (_pd_proc_d_spacing) with its times of flight !",
            "Cardomex message: ");
    return false;
  }
  for (int i = 0; i < n; ++i) std::swap(c.pat[0].X[i], f.point_d[i]);
  for (int k = 1; k < 3; ++k)
    for (int i = 0; i < n && i < c.pat[k].nombre_de_points; ++i) c.pat[k].X[i] = c.pat[0].X[i];
  return true;
}

// The next diffractogram; kept in the patterns, or only passed over.
void read_next(Cardomex& c, bool keep) {
  Block B;
  c.data_read_ok = true;
  if (!read_block(c, c.cif, B)) return;
  if (B.P.x.size() == 1) return erroneous_npts_1(c, c.cif.next);
  if (B.P.x.size() < 2) {
    fail(c, c.cif.next, "! The file holds fewer than two profile points !");
    return;
  }
  if (keep) store_block(c, B);
}

}  // namespace

bool cif_tof_plot(const Cardomex& c) { return c.cif_profile_plot && c.rietveld_plot && c.x_is_tof; }

void lecture_fichier_cif_profile_nb_pattern(Cardomex& c) {
  File& f = c.cif;
  f.next = f.list_end = 0;
  f.wavelength = c.profile_wavelength, f.tof = false;
  c.prf_series_last = c.cif_block_index = 0;
  c.data_read_ok = true;
  const std::string name = "_pd_block_diffractogram_id";
  std::string l;
  bool found = false;
  while (!found && get(f, l)) found = l.find(name) != std::string::npos;
  // A value on the name's own line lists one diffractogram; a loop lists
  // one a line up to a blank line or the next data name.
  int count = 0;
  if (found) {
    const std::string after = trim(l.substr(l.find(name) + name.size()));
    if (!starts(l, "loop_") && !after.empty()) {
      count = 1;
    } else {
      while (f.next < f.lines.size()) {
        const std::string t = left(f.lines[f.next]);
        if (ends_values(t) || t[0] == '#') break;
        ++f.next, ++count;
      }
    }
  }
  c.prf_series_last = count;
  if (count >= 2) {
    c.prf_series_numbered = true;
    c.prf_series_index = 1;
    f.list_end = f.next;
  } else {
    c.prf_series_numbered = false;
    f.next = f.list_end = 0;
  }
}

void lecture_fichier_cif_profile(Cardomex& c) { read_next(c, true); }

void read_cif_profile(Cardomex& c, std::vector<std::string> lines) {
  c.cif = {};
  c.cif.lines = std::move(lines);
  lecture_fichier_cif_profile_nb_pattern(c);
  if (c.data_read_ok) lecture_fichier_cif_profile(c);
}

bool read_cif_block(Cardomex& c, int index) {
  File& f = c.cif;
  if (index <= c.cif_block_index) {  // back: read again from the list
    f.next = f.list_end;
    c.cif_block_index = 0;
  }
  while (c.cif_block_index < index) {
    const int before = c.cif_block_index;
    read_next(c, c.cif_block_index + 1 >= index);
    if (!c.data_read_ok) return false;
    if (c.cif_block_index == before) {  // the file ended, or a block without a profile loop
      message(c, "! Diffractogram " + std::to_string(index) + " of " + trim(c.current_file) + " can not be read !",
              "Cardomex message: ");
      c.data_read_ok = false;
      return false;
    }
  }
  return true;
}

bool passage_tof_d_cif(Cardomex& c) {
  if (!swap_abscissa(c)) return false;
  show_reflections(c, true);
  c.pat[3].file.short_name = "Bragg_position";
  if (c.nb_selected_patterns == c.nb_patterns) c.nb_selected_patterns = 4;
  c.nb_patterns = 4;
  position_y3y4(c);
  return true;
}

bool passage_d_tof_cif(Cardomex& c) {
  if (!swap_abscissa(c)) return false;
  show_reflections(c, false);
  c.nb_patterns = 3;
  c.nb_selected_patterns = std::min(c.nb_selected_patterns, 3);
  c.selected_pattern = std::min(c.selected_pattern, 3);
  return true;
}

}  // namespace cardomex

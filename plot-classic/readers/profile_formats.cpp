// Result files of the Rietan, DEBVIN and XND refinement programs.
#include <algorithm>
#include <cmath>
#include <cstdio>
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
  bool tof = false;
  float wavelength = 0;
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

// ---- Powder-profile CIF

std::string first_word(const std::string& l) {
  const auto e = l.find_first_of(" \t,");
  return l.substr(0, e);
}

// The value of a data name: the rest of its line, or the next line.
bool cif_value(Cardomex& c, Lines& L, const std::string& l, const std::string& name, std::string& v) {
  const std::string t = trim(l);
  if (t.size() >= name.size() + 2) {
    v = trim(t.substr(name.size()));
  } else if (!L.get(v)) {
    return fail(c, L, "Error reading CIF file: " + name);
  }
  v = trim(v);
  if (v.size() >= 2 && (v.front() == '\'' || v.front() == '"') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
  return true;
}

std::vector<std::string> cif_row(const std::string& l) {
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

bool cif_real(const std::string& word, float& v) {
  std::string t = word;
  const auto p = t.find('(');
  if (p != std::string::npos) t = t.substr(0, p);  // the standard uncertainty is dropped
  float a = 0;
  if (PF::scan::read_reals(t, std::span<float>(&a, 1)) < 1) return false;
  v = a;
  return true;
}

// The header of the loop that the name at line `at` belongs to: its column
// names, the first row left next.
std::vector<std::string> loop_header(Lines& L, std::size_t at) {
  std::size_t k = at;
  while (k > 0 && trim(L.text[k - 1]).rfind("loop_", 0) != 0) --k;
  std::vector<std::string> names;
  L.next = k;
  std::string l;
  while (L.get(l)) {
    if (l.empty() || l[0] != '_') {
      --L.next;
      break;
    }
    names.push_back(first_word(l));
  }
  return names;
}

int column_of(const std::vector<std::string>& names, std::initializer_list<const char*> keys) {
  for (std::size_t j = 0; j < names.size(); ++j)
    for (const char* k : keys)
      if (names[j].rfind(k, 0) == 0) return static_cast<int>(j);
  return -1;
}

bool cif_profile(Cardomex& c, Lines& L, std::size_t at, Profile& P, bool& tof) {
  const auto names = loop_header(L, at);
  const int cx = column_of(names, {"_pd_proc_2theta_corrected", "_pd_meas_time_of_flight", "_pd_meas_2theta_scan"});
  const int cd = column_of(names, {"_pd_proc_d_spacing"});
  const int co = column_of(names, {"_pd_proc_intensity_total", "_pd_meas_intensity_total", "_pd_meas_counts_total"});
  const int cc = column_of(names, {"_pd_calc_intensity_total"});
  if (cx < 0 && cd >= 0) tof = true;
  const int xcol = cx >= 0 ? cx : cd;
  if (xcol < 0 || co < 0 || cc < 0) return fail(c, L, "Error reading X, Yobs and Ycalc data in CIF file: a column is missing");
  if (names[static_cast<std::size_t>(xcol)].rfind("_pd_meas_time_of_flight", 0) == 0) tof = true;
  std::string l;
  while (L.get(l)) {
    if (l.empty()) {
      if (P.x.empty()) continue;
      break;
    }
    if (l[0] == '_' || l.rfind("loop_", 0) == 0 || l[0] == '#') { --L.next; break; }
    const auto w = cif_row(l);
    if (w.size() < names.size()) return fail(c, L, "Error reading X, Yobs and Ycalc data in CIF file");
    if (std::any_of(w.begin(), w.end(), [](const std::string& v) { return v == "." || v == "?"; })) continue;
    float x = 0, yo = 0, yc = 0;
    if (!cif_real(w[xcol], x) || !cif_real(w[co], yo) || !cif_real(w[cc], yc))
      return fail(c, L, "Error reading X, Yobs and Ycalc data in CIF file");
    P.x.push_back(x), P.yobs.push_back(yo), P.ycalc.push_back(yc);
  }
  return true;
}

bool cif_reflections(Cardomex& c, Lines& L, std::size_t at, Profile& P, bool tof, float wave) {
  const auto names = loop_header(L, at);
  const int ch = column_of(names, {"_refln_index_h"}), ck = column_of(names, {"_refln_index_k"});
  const int cl = column_of(names, {"_refln_index_l"}), cd = column_of(names, {"_refln_d_spacing"});
  const int cp = column_of(names, {"_pd_refln_phase_id"});
  if (ch < 0 || ck < 0 || cl < 0 || cd < 0) return fail(c, L, "Error reading reflections in CIF file: a column is missing");
  std::string l;
  while (L.get(l)) {
    if (l.empty() || l.rfind("_reflns_number_total", 0) == 0 || l[0] == '_' || l.rfind("loop_", 0) == 0) break;
    if (l[0] == '#') continue;
    const auto w = cif_row(l);
    float h = 0, k = 0, m = 0, d = 0, ph = 1;
    if (w.size() < names.size() || !cif_real(w[ch], h) || !cif_real(w[ck], k) || !cif_real(w[cl], m) ||
        !cif_real(w[cd], d) || (cp >= 0 && !cif_real(w[cp], ph)))
      return fail(c, L, "Error reading reflections in CIF file");
    float pos = d;
    if (!tof) {
      if (wave <= 0) {
        message(c, "Wavelength is missing in the CIF file.", "Cardomex message: CIF file:");
        c.data_read_ok = false;
        return false;
      }
      if (std::fabs(d) <= 1e-6f) continue;  // no position for d = 0
      const double sn = wave / (2.0 * d);
      pos = sn * sn >= 1.0 ? 180.0f : static_cast<float>(2.0 * std::asin(sn) * 180.0 / 3.14159265358979323846);
    }
    char lab[64];
    if (w[ch].find('.') == std::string::npos)
      std::snprintf(lab, sizeof lab, "(%4d%4d%4d)", static_cast<int>(h), static_cast<int>(k), static_cast<int>(m));
    else
      std::snprintf(lab, sizeof lab, "(%7.2f%7.2f%7.2f)", h, k, m);
    P.refl_x.push_back(pos);
    P.refl_phase.push_back(static_cast<int>(ph));
    P.refl_label.push_back(lab);
    P.phases = std::max(P.phases, static_cast<int>(ph));
  }
  return true;
}

bool read_cif(Cardomex& c, Lines& L, Profile& P, bool& tof) {
  bool block = false, profile = false;
  float wave = 0;
  std::string l, v;
  while (L.get(l)) {
    if (l.empty()) continue;
    const std::string w = first_word(l);
    const std::size_t at = L.next - 1;
    if (w == "_pd_block_id") {
      block = true;
      if (!cif_value(c, L, l, w, v)) return false;
      if (P.title.empty()) P.title = v;
    } else if (w == "_diffrn_radiation_wavelength") {
      if (!cif_value(c, L, l, w, v)) return false;
      if (!cif_real(v, wave)) return fail(c, L, "Error reading CIF file: _diffrn_radiation_walength");
    } else if (w == "_pd_calc_intensity_total" && !profile) {
      if (!cif_profile(c, L, at, P, tof)) return false;
      profile = true;
    } else if (w == "_refln_d_spacing" && profile) {
      if (!cif_reflections(c, L, at, P, tof, wave)) return false;
      break;
    }
  }
  if (!block) return fail(c, L, "'_pd_block_id' not detected: No profile data included in the CIF file !!");
  P.wavelength = wave;
  P.refl_label.resize(P.refl_x.size());
  if (tof) {
    // d-spacings of time-of-flight data are not drawn against times of flight
    P.refl_x.clear(), P.refl_phase.clear(), P.refl_label.clear();
  }
  return true;
}

// ---- Fit-profile file (.xrf) of the program's own profile fitting

// The integer after the first colon of a header line.
bool count_after_colon(const std::string& l, int& n) {
  const auto colon = l.find(':');
  if (colon == std::string::npos) return false;
  long long v = 0;
  float f = 0;
  if (PF::scan::read_reals(l.substr(colon + 1), std::span<float>(&f, 1)) != 1 || f < 0 || f > 2.0e9f) return false;
  v = static_cast<long long>(f);
  n = static_cast<int>(v);
  return true;
}

bool read_xrf(Cardomex& c, Lines& L, Profile& P, std::vector<float>& diff, std::vector<float>& marks) {
  std::string l;
  const char* what[] = {"Error reading line 1", "Error reading line 2: filename", "Error reading line 3: format",
                        "Error reading line 4: wavelength"};
  for (int k = 0; k < 4; ++k) {
    if (L.next >= L.text.size()) return fail(c, L, what[k]);
    l = L.text[L.next++];
    if (k == 0) P.title = trim(l);
  }
  int n = 0, peaks = 0;
  if (L.next >= L.text.size() || !count_after_colon(L.text[L.next++], n)) return fail(c, L, "! Erroneous format !");
  if (L.next >= L.text.size() || !count_after_colon(L.text[L.next++], peaks))
    return fail(c, L, "Error reading line 6: number of peaks");
  if (L.next++ >= L.text.size()) return fail(c, L, "Error reading line 7");
  static const fortran_io::Format full = fortran_io::Format::parse("(F10.4,4F10.2,F10.4,F10.2,1X,F10.2,2F8.4)");
  P.with_background = true;
  c.profile_parameter.clear();
  for (int i = 0; i < n; ++i) {
    if (L.next >= L.text.size()) return fail(c, L, "Error reading the profile: the file ends before its points");
    l = L.text[L.next++];
    float v[10] = {};
    const auto r = full.read({l}, {&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9]});
    if (r.status > 0 || trim(l).empty()) return fail(c, L, "Error reading the profile point " + std::to_string(i + 1));
    P.x.push_back(v[0]), P.yobs.push_back(v[1]), P.ycalc.push_back(v[2]), diff.push_back(v[3]);
    P.background.push_back(v[4]);
    if (i < peaks) P.refl_x.push_back(v[5]), marks.push_back(v[6]), c.profile_parameter.push_back({v[7], v[8], v[9]});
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
    c.pat[k].wavelength = c.default_wavelength;
  }
  c.refl_labels.clear();
  c.title = c.prf_title = P.title;
  c.nb_patterns = c.nb_selected_patterns = 5;
  c.selected_pattern = 1;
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
    c.pat[k].wavelength = P.wavelength > 1e-6f ? P.wavelength : c.default_wavelength;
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
  c.x_is_energy = false;
  c.x_is_2theta = !P.tof;
  c.x_space = 1;
  if (!c.legends_changed) {
    c.x_legend = P.tof ? "t.o.f. (microsec.)" : "2 Theta (deg.)";
    c.y_legend = "Intensity (arb. units)";
  }
  c.zoom_xmin = x.front(), c.zoom_xmax = x.back();
  c.data_read_ok = true;
  if (cut) increase_maxpoints(c, static_cast<int>(P.x.size())), c.data_read_ok = true;
  position_y3y4(c);
}

}  // namespace

bool other_profile_format(int n) { return n == 100 || (n >= 103 && n <= 106); }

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
  if (c.current_format == 100) {
    if (c.max_patterns < 5) {
      message(c, "! Max_Patterns in \"cardomex.set\" must be 5 or more for a fit-profile plot !", "Cardomex message: ");
      return;
    }
    std::vector<float> diff, marks;
    if (!read_xrf(c, L, P, diff, marks)) return;
    if (P.x.size() < 2) {
      fail(c, L, "! The file holds fewer than two profile points !");
      return;
    }
    return store_xrf(c, P, diff, marks);
  }
  const bool ok = c.current_format == 103   ? read_rietan(c, L, P)
                  : c.current_format == 104 ? read_debvin(c, L, P)
                  : c.current_format == 105 ? read_cif(c, L, P, P.tof)
                                            : read_xnd(c, L, P);
  if (!ok) return;
  if (P.x.size() < 2) {
    fail(c, L, "! The file holds fewer than two profile points !");
    return;
  }
  store_profile(c, P);
}

}  // namespace cardomex

// Browsing what a series left: the results table CODE.seq as one curve per
// quantity, and the lists of a series over its data files: one reflection's
// intensity, position or FWHM, one interatomic distance with its standard
// deviation, one reflection's apparent size or maximum strain.
#include <algorithm>
#include <cmath>
#include <fstream>

#include "kits/rwkit/rwkit.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/model/seq_file.h"
#include "platform/os.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/series/series.h"
#include "plot-classic/writers/text_files.h"

namespace cardomex {

namespace {

const char* const Msg = "Cardomex message:";

std::string phase_number(int p) { return p < 100 ? std::to_string(p) : "**"; }

std::string without_colon(std::string n) {
  if (!n.empty() && n.back() == ':') n.pop_back();
  return n;
}

// Room for n more curves after the patterns in memory.
bool make_room(Cardomex& c, int n) {
  if (c.nb_patterns + n <= c.max_patterns) return true;
  if (c.nb_patterns > 0) {
    message(c, "! Too many curves: please increase Max_Patterns in \"cardomex.set\" !", Msg);
    return false;
  }
  c.max_patterns = n;
  allocate_arrays(c);
  definition_couleurs(c);
  return true;
}

// The pattern a list curve goes to: after the patterns in memory when `add`
// (a list chosen), else pattern 1 (a fresh plot when nothing is held).
Pattern& list_curve_slot(Cardomex& c, bool add) {
  if (add && c.nb_patterns >= 1 && make_room(c, 1)) {
    // the curve takes the slot of a computed pattern behind the loaded ones
    c.nb_calculated_patterns = 0;
    Pattern& q = c.pat[static_cast<std::size_t>(c.nb_patterns)];
    q = Pattern{};
    ++c.nb_patterns;
    return q;
  }
  if (!add && c.nb_patterns >= 1 && !c.pat.empty()) {
    // a step to the previous or next item: pattern 1 again, the plot's
    // settings as the user left them
    c.nb_patterns = 1;
    c.pat[0] = Pattern{};
    return c.pat[0];
  }
  // the fresh start keeps the control file and the choices of the list
  const std::string pcr = c.pcr_file;
  Series_State& s = series_state();
  const Series_State kept = s;
  reinitialisation(c);
  c.pcr_file = pcr;
  s.selected_reflection = kept.selected_reflection, s.selected_distance = kept.selected_distance;
  s.hkl_quantity = kept.hkl_quantity, s.use_file_order = kept.use_file_order, s.skip_background = kept.skip_background;
  keep_run_record(s, kept);
  c.current_file = s.list_file;  // the list is the file in memory
  if (c.max_patterns < 1000 || c.max_points < 1000) {
    // a list's first curve makes room for 1000 curves of 1000 points, never
    // less than the settings give
    c.max_patterns = std::max(c.max_patterns, 1000), c.max_points = std::max(c.max_points, 1000);
    allocate_arrays(c);
    definition_couleurs(c);
  }
  c.nb_patterns = 1;
  c.pat[0] = Pattern{};
  return c.pat[0];
}

// The counters after a list curve became pattern nb_patterns: every curve shown.
void list_curve_shown(Cardomex& c) {
  c.rietveld_plot = false;  // a list's curve is no profile
  c.nb_selected_patterns = c.selected_pattern = c.nb_patterns;
  for (int k = 1; k <= c.nb_patterns; ++k) c.pat[static_cast<std::size_t>(k - 1)].trace_pattern = true;
}

void show(Cardomex& c) {
  c.zoom_on = c.range_from_command = false;
  c.legends_changed = true;
  dessin(c);
  modification_menus(c);
}

// Default x legends that a sequential plot replaces.
bool default_x_legend(const std::string& legend) {
  const std::string t = text::rtrim(legend);  // leading blanks count
  if (t.empty()) return true;
  for (const char* d : {"2 Theta (deg.)", "t.o.f. (microsec.)", "Energy (Kev)", "sinTheta / lambda (\xc3\x85-1)",
                        "F2obs", "reflection number"})
    if (std::string(d).rfind(t, 0) == 0) return true;
  return false;
}

}  // namespace

bool dialog_box_select_files_seq(Cardomex& c, int b, int n, const std::string& short_name) {
  Series_State& s = series_state();
  using namespace rwkit;
  DialogItems d(static_cast<std::size_t>(n + 6));
  for (int i = 0; i < n; ++i) {
    char label[16];
    std::snprintf(label, sizeof label, "%3d- ", i + 1);
    set_dialog_item(d[static_cast<std::size_t>(i)], CHECK_BOX, label + trim(c.pat[b + i].file.file_name),
                    10 + 150 * (i / 20), 10 + 12 * (i % 20));
  }
  const int y = 10 + 12 * std::min(n, 20);
  const int x = 10 + 150 * ((n - 1) / 20);
  const auto at = [&](int k) -> DialogItem& { return d[static_cast<std::size_t>(n + k - 1)]; };
  set_dialog_item(at(1), RADIO_BUTTON, " File order", x, y, KitSize, KitSize, {.state = s.use_file_order});
  set_dialog_item(at(2), RADIO_BUTTON, " External parameter", x, y + 12, KitSize, KitSize, {.state = !s.use_file_order});
  set_dialog_item(at(3), STATIC_TEXT, "X legend:", x, y + 26);
  set_dialog_item(at(4), EDIT_TEXT, text::rtrim(c.x_legend), x + 40, y + 24, 100, KitSize, {.length = 256});
  set_dialog_item(at(5), OK_BUTTON, "OK", x, y + 42);
  set_dialog_item(at(6), CANCEL_BUTTON, "Cancel", x + 60, y + 42);
  if (dialog_box(d, {"SEQ file: " + text::rtrim(short_name)}) != 1) return false;
  int traced = 0;
  for (int i = 0; i < n; ++i) {
    Pattern& q = c.pat[b + i];
    q.trace_pattern = d[static_cast<std::size_t>(i)].options.state == 1;
    if (!q.trace_pattern) continue;
    if (c.nb_selected_patterns + traced++ == 0) {
      c.selected_pattern = b + i + 1;
      c.y_legend = trim(q.file.file_name);
    } else {
      c.y_legend.clear();
    }
  }
  s.use_file_order = at(1).options.state == 1;
  c.x_legend = text::rtrim(at(4).text);
  if (c.x_legend.empty()) c.x_legend = s.use_file_order ? "File order" : "External parameter";
  c.nb_selected_patterns += traced;
  return true;
}

namespace {

// A list file's lines.
bool list_lines(Cardomex& c, const std::string& file, std::vector<std::string>& lines) {
  std::ifstream in(file);
  if (!in) {
    message(c, "! " + file + " can not be opened !", Msg);
    return false;
  }
  for (std::string l; std::getline(in, l);) lines.push_back(cardomex_files::file_text(l));
  return true;
}

struct Reflection_Point {
  float x = 0, intensity = 0, sigma = 0, position = 0, fwhm = 0;
};

// The reflection lines of every "Pattern#" block; labels from the first.
bool read_hkl_list(Cardomex& c, const std::string& file, std::vector<std::string>& labels,
                   std::vector<std::vector<Reflection_Point>>& blocks, int& data_files) {
  std::vector<std::string> lines;
  if (!list_lines(c, file, lines)) return false;
  const auto bad = [&](std::size_t k, const std::string& why) {
    message(c, "! " + file + ", line " + std::to_string(k + 1) + ": " + why, Msg);
    return false;
  };
  if (lines.size() < 2 || lines[1].find("Number of data files:") == std::string::npos ||
      !read_int(trim(lines[1].substr(lines[1].find(':') + 1)), data_files) || data_files < 0)
    return bad(1, "no \"Number of data files:\" with its number !");
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (lines[k].find("Pattern#") == std::string::npos) continue;
    if (++k >= lines.size()) return bad(k - 1, "no reflection count after the Pattern# line");
    const auto f = free_items(lines[k]);
    int count = 0, unused = 0;
    float xv = 0;
    if (f.size() < 3 || !read_int(f[0], count) || !read_int(f[1], unused) || !read_real(f[2], xv) || count < 0)
      return bad(k, "the reflection count and the external parameter cannot be read");
    std::size_t v = 0;
    if (k + 1 < lines.size() && lines[k + 1].find("Number of propagation vectors:") != std::string::npos) {
      int nv = 0;
      if (!read_int(trim(lines[k + 1].substr(lines[k + 1].find(':') + 1)), nv) || nv < 0)
        return bad(k + 1, "the number of propagation vectors cannot be read");
      v = static_cast<std::size_t>(nv);
      k += 1 + v;
    }
    std::vector<Reflection_Point> block;
    for (int r = 0; r < count; ++r) {
      if (++k >= lines.size()) return bad(k - 1, "the file ends in the reflections of a block");
      const std::string& l = lines[k];
      float in = 0, si = 0, po = 0, fw = 0;
      const auto col = [&](std::size_t a, std::size_t w, float& out) {
        return l.size() >= a && read_real(trim(l.substr(a - 1, w)), out);
      };
      // The main program writes the vector number only when the phase has vectors.
      const std::size_t a = v > 0 ? 17 : 13;
      if (!col(a + 5, 15, in) || !col(a + 20, 15, si) || !col(a + 35, 13, po) || !col(a + 48, 13, fw))
        return bad(k, "a reflection line does not hold intensity, sigma, position and FWHM in its columns");
      if (l.size() < 12) return bad(k, "a reflection line holds no h, k, l");
      block.push_back({xv, in, si, po, fw});
      if (blocks.empty()) {
        char label[40];
        int h = 0, kk = 0, ll = 0, nvk = 0;
        read_int(trim(l.substr(0, 4)), h);
        read_int(trim(l.substr(4, 4)), kk);
        read_int(trim(l.substr(8, 4)), ll);
        if (v > 0) read_int(trim(l.substr(12, 4)), nvk);
        if (nvk != 0) std::snprintf(label, sizeof label, "(%4d%4d%4d%4d)", h, kk, ll, nvk);
        else std::snprintf(label, sizeof label, "(%4d%4d%4d)", h, kk, ll);
        labels.push_back(label);
      }
    }
    blocks.push_back(std::move(block));
  }
  if (blocks.empty()) return bad(0, "no Pattern# block");
  return true;
}

// The curve of one reflection and quantity as a new pattern.
void plot_reflection(Cardomex& c, const std::vector<std::string>& labels,
                     const std::vector<std::vector<Reflection_Point>>& blocks, bool add) {
  Series_State& s = series_state();
  Pattern& q = list_curve_slot(c, add);
  const int r = s.selected_reflection;
  for (const auto& b : blocks) {
    if (r > static_cast<int>(b.size())) continue;
    const Reflection_Point& p = b[static_cast<std::size_t>(r - 1)];
    q.X.push_back(p.x);
    q.Y.push_back(s.hkl_quantity == "intensity" ? p.intensity : s.hkl_quantity == "position" ? p.position : p.fwhm);
    q.sigY.push_back(s.hkl_quantity == "intensity" ? p.sigma : 0.0f);
  }
  q.nombre_de_points = static_cast<int>(q.X.size());
  q.file.file_name = q.file.short_name = trim(labels[static_cast<std::size_t>(r - 1)]);
  q.file.format_number = -10;
  const auto [lo, hi] = std::minmax_element(q.X.begin(), q.X.end());
  s.use_file_order = q.nombre_de_points > 0 && *hi - *lo < 0.0001f;  // the next SEQ table's dialog opens with it
  if (s.use_file_order) {
    for (int i = 0; i < q.nombre_de_points; ++i) q.X[static_cast<std::size_t>(i)] = static_cast<float>(i + 1);
    c.x_legend = "File order";
  }
  q.sigma = std::any_of(q.sigY.begin(), q.sigY.end(), [](float v) { return v >= 0.0001f; });
  c.error_bars_on = q.sigma;
  // The title of a first curve: its label, a vector number shown as "\ k#"
  // (the kit's k with the number after it); no title over several curves.
  const std::string& label = q.file.file_name;
  if (c.nb_patterns > 1) c.title.clear();
  else if (label.size() > 14) c.title = label.substr(0, 13) + "  \\ k#" + text::rtrim(label.substr(13));  // "   1)": leading blanks kept
  else c.title = label;
  c.y_legend = s.hkl_quantity == "intensity" ? "Intensity (arb. units)"
               : s.hkl_quantity == "position" ? "Bragg position"
                                              : "FWHM (\xc2\xb0)";
  list_curve_shown(c);
  c.data_read_ok = true;
  show(c);
}

std::vector<std::string> g_labels;
std::vector<std::vector<Reflection_Point>> g_blocks;

// Whether the background parameters are left out: Yes and No close the
// question, its close box counts as Yes.
bool skip_background_box() {
  using namespace rwkit;
  DialogItems d(3);
  set_dialog_item(d[0], STATIC_TEXT, "Do you want to skip refined background parameters  ?");
  set_dialog_item(d[1], PUSH_BUTTON, "Yes", KitSize, KitSize, KitSize, KitSize, {.number = 3});
  set_dialog_item(d[2], PUSH_BUTTON, "No", KitSize, KitSize, KitSize, KitSize, {.number = 4});
  return dialog_box(d, {"Cardomex \\ Plot of SEQ file parameters:"}) != 4;
}

}  // namespace

void lecture_seq_file(Cardomex& c) {
  Series_State& s = series_state();
  c.dlg.nb_excluded_regions = 0;  // also when the table is refused
  const Final_Outputs::Seq_Reading r = Final_Outputs::Read_Seq(s.seq_file);
  const Final_Outputs::Seq_Table& t = r.Table;
  s.seq_refused = true;  // until the curves are stored
  const auto refuse = [&] {
    // the reader's own words for the lines it checks, as they stand
    for (const char* own : {"Unknown number of refined parameters !!", "Number of phase not defined !!",
                            "Invalid PARVAL line !", "Invalid GLOBAL_CHI_2 line !"})
      if (t.Error == own) {
        message(c, t.Error, Msg);
        return;
      }
    message(c, "! " + s.seq_file + (t.Error_Line > 0 ? ", line " + std::to_string(t.Error_Line) : std::string()) +
                   ": " + t.Error,
            Msg);
  };
  // The counts of the head refuse the table before anything is asked; a
  // block's bad line only once the background question is answered.
  const bool head_refused = !t.Error.empty() && (t.Error_Line == 0 || t.Error.find("cannot be") != std::string::npos);
  if (head_refused) return refuse();
  int bck = 0;
  if (t.Error.empty()) {
    if (!t.Blocks.empty())
      for (const auto& p : t.Blocks.front().Parameters) bck += p.Name.rfind("Bck_", 0) == 0;
  } else {
    // the lines up to the second block whose second word is a background's
    const std::size_t end = r.File.Seq_Blocks.size() > 1 ? static_cast<std::size_t>(r.File.Seq_Blocks[1][0] - 1) : r.File.Lines.size();
    for (std::size_t k = 0; k < end && k < r.File.Lines.size(); ++k) {
      const auto w = Final_Outputs::Seq_Words(r.File.Lines[k]);
      bck += w.size() >= 2 && w[1].rfind("Bck_", 0) == 0;
    }
  }
  if (bck > 0) s.skip_background = skip_background_box();
  if (c.nb_patterns == 0 && (c.max_patterns < 1000 || c.max_points < 1000)) {
    // a first table makes room for 1000 curves of 1000 points, never less
    // than the settings give
    c.max_patterns = std::max(c.max_patterns, 1000), c.max_points = std::max(c.max_points, 1000);
    allocate_arrays(c);
    definition_couleurs(c);
  }
  if (!t.Error.empty()) return refuse();
  if (t.Blocks.empty()) {
    message(c, "! " + s.seq_file + ": no NEW_REFINEMENT block !", Msg);
    return;
  }
  if (c.nb_patterns == 0) c.last_selected_file = s.seq_file;  // a first table: the file the selectors propose
  s.first_data_file = trim(t.Blocks.front().Data_File);
  if (t.Blocks.size() > 1) s.last_data_file = trim(t.Blocks.back().Data_File);
  // The curves: Chi2, four per phase, the parameters kept.
  std::vector<Pattern> curves(static_cast<std::size_t>(1 + 4 * t.Nphase));
  curves[0].file.file_name = "GLOBAL_CHI_2";
  const auto& first = t.Blocks.front();
  for (int p = 1; p <= t.Nphase; ++p) {
    const std::string k = phase_number(p);
    const std::size_t j = static_cast<std::size_t>(3 * (p - 1));
    const bool own = c.prf_phases == 1 || p >= 100;
    curves[4 * p - 3].file.file_name = own && j < first.Phase_Lines.size() ? first.Phase_Lines[j].Name : "RB_" + k + " (%)";
    curves[4 * p - 2].file.file_name = own ? "RF (%):" : "RF_" + k + " (%)";
    for (int e = 1; e <= 2; ++e)
      curves[static_cast<std::size_t>(4 * p - 2 + e)].file.file_name =
          j + e < first.Phase_Lines.size() ? without_colon(first.Phase_Lines[j + e].Name) + "_" + k : "";
  }
  std::vector<std::size_t> kept;
  for (std::size_t i = 0; i < first.Parameters.size(); ++i)
    if (!(s.skip_background && first.Parameters[i].Name.rfind("Bck_", 0) == 0)) kept.push_back(i);
  for (std::size_t i : kept) {
    curves.emplace_back();
    curves.back().file.file_name = first.Parameters[i].Name;
  }
  // x is the external parameter; the choice of the dialog may turn it into
  // the file numbers afterwards.
  for (const auto& b : t.Blocks) {
    const float x = static_cast<float>(b.Parameter);
    const auto add = [&](std::size_t ci, double y, double sig) {
      curves[ci].X.push_back(x);
      curves[ci].Y.push_back(static_cast<float>(y));
      curves[ci].sigY.push_back(static_cast<float>(sig));
    };
    add(0, b.Chi2, 0);
    for (int p = 1; p <= t.Nphase; ++p) {
      const std::size_t j = static_cast<std::size_t>(3 * (p - 1)), ci = static_cast<std::size_t>(4 * p - 3);
      if (j + 2 >= b.Phase_Lines.size()) continue;
      add(ci, b.Phase_Lines[j].Value, 0);
      add(ci + 1, b.Phase_Lines[j].Sigma, 0);
      add(ci + 2, b.Phase_Lines[j + 1].Value, b.Phase_Lines[j + 1].Sigma);
      add(ci + 3, b.Phase_Lines[j + 2].Value, b.Phase_Lines[j + 2].Sigma);
    }
    for (std::size_t i = 0; i < kept.size(); ++i)
      if (kept[i] < b.Parameters.size())
        add(1 + 4 * static_cast<std::size_t>(t.Nphase) + i, b.Parameters[kept[i]].Value, b.Parameters[kept[i]].Sigma);
  }
  const int n = static_cast<int>(curves.size());
  if (!make_room(c, n)) return;
  s.seq_refused = false;
  s.table_read = true;
  const int b = c.nb_patterns;
  for (int i = 0; i < n; ++i) {
    Pattern& q = curves[static_cast<std::size_t>(i)];
    q.nombre_de_points = static_cast<int>(q.X.size());
    q.trace_pattern = false;
    q.sigma = i != 1 && i != 2;
    q.file.format_number = -10;
    q.file.short_name = q.file.file_name;  // the name the selection dialogs and the plot show
    c.pat[static_cast<std::size_t>(b + i)] = std::move(q);
  }
  for (int i = 0; i < n; ++i) {
    Plot_Style st = c.style[static_cast<std::size_t>(b + i)];
    st.style = 0;
    set_program_style(c, b + i + 1, st);
  }
  c.error_bars_on = true;
  check_menu_item(213, true);
  if (b == 0) c.current_file = s.seq_file;  // a first table is the file in memory; one added to it leaves that
  if (!dialog_box_select_files_seq(c, b, n, platform::file_name_part(s.seq_file))) {
    c.nb_patterns = 0;
    return;
  }
  // Unusable external parameters: file order.
  float lo = 1e30f, hi = -1e30f;
  for (int i = 0; i < n; ++i)
    for (float x : c.pat[static_cast<std::size_t>(b + i)].X) lo = std::min(lo, x), hi = std::max(hi, x);
  if (t.Blocks.size() != 1 && !s.use_file_order && (std::fabs(lo - hi) < 0.0001f || hi < 0.0001f)) {
    s.use_file_order = true;
    c.x_legend = "File order";
    message(c, " >> Unknown or erroneous external parameter values :  File order will be used !", Msg);
  }
  // a curve of the parameters of a last block cut short has a point less
  if (s.use_file_order)
    for (int i = 0; i < n; ++i) {
      auto& x = c.pat[static_cast<std::size_t>(b + i)].X;
      for (std::size_t p = 0; p < x.size() && p < t.Blocks.size(); ++p) x[p] = static_cast<float>(t.Blocks[p].Number);
    }
  if (c.nb_selected_patterns == 0) return modification_menus(c);  // nothing to draw
  if (default_x_legend(c.x_legend)) c.x_legend = "PARVAL";
  // one curve shown names the y axis, several leave it blank
  const int shown = c.selected_pattern;
  c.y_legend = c.nb_selected_patterns == 1 && shown >= 1 && shown <= b + n
                   ? trim(c.pat[static_cast<std::size_t>(shown - 1)].file.file_name)
                   : std::string();
  c.title.clear();
  if (b == 0) s.list_kind.clear();  // a table added to a list's curve leaves the list to step through
  c.nb_patterns += n;
  c.data_read_ok = true;
  show(c);
}

namespace {

// ---- distance lists: one listing of the distance program per data file

std::string columns(const std::string& l, std::size_t from, std::size_t to) {
  return l.size() >= from ? l.substr(from - 1, to - from + 1) : std::string();
}

// "(Fe1  - O2_556)": labels cut to 4, each translation plus 5 as a digit.
std::string distance_label(const std::string& l) {
  int t[3] = {0, 0, 0};
  bool read = true;
  if (columns(l, 47, 47) == "(") {
    const std::size_t at[] = {48, 53, 58};
    for (int k = 0; k < 3; ++k) read = read && read_int(trim(columns(l, at[k], at[k] + 1)), t[k]);
  } else {
    const std::string tail = columns(l, 73, l.size());
    const auto items = free_items(tail.substr(0, tail.find(')')));
    read = items.size() >= 3;
    for (int k = 0; k < 3 && read; ++k) read = read_int(items[static_cast<std::size_t>(k)], t[k]);
  }
  std::string label = "(" + trim(columns(l, 17, 22)).substr(0, 4);
  label.resize(std::max<std::size_t>(label.size(), 5), ' ');
  label = label + " - " + trim(trim(columns(l, 26, 31)).substr(0, 4)) + "_";
  for (int k = 0; k < 3; ++k) label += read && t[k] >= -5 && t[k] <= 4 ? char('0' + t[k] + 5) : '*';
  return label + ")";
}

struct Distance_Value {
  bool found = false;
  float value = 0, sigma = 0;
};

struct Distance_List {
  int data_files = 0;
  std::vector<std::string> labels;                    // from the first listing
  std::vector<std::vector<Distance_Value>> listings;  // one per data file, distances in list order
};

bool is_heading(const std::string& l) { return text::ltrim(l).rfind("Distances less than", 0) == 0; }

bool read_dis_list(Cardomex& c, const std::string& file, Distance_List& d) {
  std::vector<std::string> lines;
  if (!list_lines(c, file, lines)) return false;
  if (lines.size() < 2 || lines[1].find("Number of data files:") == std::string::npos ||
      !read_int(trim(lines[1].substr(lines[1].find(':') + 1)), d.data_files) || d.data_files < 0) {
    message(c, "! " + file + ", line 2: no \"Number of data files:\" with its number !", Msg);
    return false;
  }
  // The list: the distance lines of the first listing, after the 8 lines below each heading.
  int banners = 0;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (lines[k].find("PROGRAM TESVALOR") != std::string::npos && ++banners == 2) break;
    if (!is_heading(lines[k])) continue;
    for (k += 9; k < lines.size(); ++k) {
      const std::string t = text::ltrim(lines[k]);
      if (t.rfind("----------", 0) == 0 || t.rfind("#", 0) == 0 || lines[k].find("PROGRAM TESVALOR") != std::string::npos) {
        --k;
        break;
      }
      if (lines[k].find('(') != std::string::npos) d.labels.push_back(distance_label(lines[k]));
    }
  }
  // The values of every listing: the lines with "(" in column 16 and ")" in
  // column 32 after a heading, up to a line of "=".
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (lines[k].find("PROGRAM TESVALOR") != std::string::npos) {
      d.listings.emplace_back();
      continue;
    }
    if (d.listings.empty() || !is_heading(lines[k])) continue;
    for (k += 2; k < lines.size(); ++k) {
      const std::string& l = lines[k];
      if (text::ltrim(l).rfind("==========", 0) == 0 || l.find("PROGRAM TESVALOR") != std::string::npos) {
        --k;
        break;
      }
      if (columns(l, 16, 16) != "(" || columns(l, 32, 32) != ")") continue;
      Distance_Value v;
      v.found = get_value_esd(columns(l, 34, 46), v.value, v.sigma);
      d.listings.back().push_back(v);
    }
  }
  if (d.labels.empty()) {
    message(c, "! " + file + ": no distance in its first listing !", Msg);
    return false;
  }
  return true;
}

// ---- microstructure lists: one reflection block per data file

const char* const Mic_Header =
    "!    s=1/d     HGo       HGi       HLo       HLi       betaG     betaL      beta    betaVo  App-size Max-strain";

struct Mic_List {
  int data_files = 0;  // -1: line 2 gives no count
  std::vector<std::string> labels;
  std::vector<std::vector<std::pair<float, float>>> blocks;  // size, strain; NaN where a line does not read
};

bool read_mic_list(Cardomex& c, const std::string& file, Mic_List& m) {
  std::vector<std::string> lines;
  if (!list_lines(c, file, lines)) return false;
  // the count is looked for once a reflection is chosen
  if (lines.size() < 2 || lines[1].find("Number of data files:") == std::string::npos ||
      !read_int(trim(lines[1].substr(lines[1].find(':') + 1)), m.data_files) || m.data_files < 0)
    m.data_files = -1;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (text::ltrim(lines[k]).rfind(Mic_Header, 0) != 0) continue;
    std::vector<std::pair<float, float>> block;
    for (++k; k < lines.size() && !trim(lines[k]).empty(); ++k) {
      const std::string l = text::ltrim(lines[k]);
      const auto w = free_items(l);
      float size = 0, strain = 0;
      const float nan = std::nanf("");
      const bool ok = w.size() >= 11 && read_real(w[9], size) && read_real(w[10], strain);
      block.emplace_back(ok ? size : nan, ok ? strain : nan);
      if (!m.blocks.empty()) continue;
      int h = 0, kk = 0, ll = 0;
      read_int(trim(columns(l, 111, 116)), h);
      read_int(trim(columns(l, 117, 122)), kk);
      read_int(trim(columns(l, 123, 128)), ll);
      char label[40];
      std::snprintf(label, sizeof label, "(%4d%4d%4d)", h, kk, ll);
      m.labels.push_back(label);
    }
    m.blocks.push_back(std::move(block));
  }
  if (m.labels.empty()) {
    message(c, "! " + file + ": no reflection under the microstructure column header !", Msg);
    return false;
  }
  return true;
}

Distance_List g_distances;
Mic_List g_mic;

// One curve over the data files (x the file number) as pattern 1.
void plot_file_curve(Cardomex& c, const std::string& name, const std::vector<std::pair<int, Distance_Value>>& points,
                     const std::string& title, const std::string& y_legend, bool add) {
  Pattern& q = list_curve_slot(c, add);
  for (const auto& [k, v] : points) {
    q.X.push_back(static_cast<float>(k));
    q.Y.push_back(v.value);
    q.sigY.push_back(v.sigma);
  }
  q.nombre_de_points = static_cast<int>(q.X.size());
  q.file.file_name = q.file.short_name = name;
  q.file.format_number = -10;
  q.sigma = std::any_of(q.sigY.begin(), q.sigY.end(), [](float v) { return v >= 0.0001f; });
  c.error_bars_on = q.sigma;
  c.title = c.nb_patterns > 1 ? std::string() : title;  // no title over several curves
  c.y_legend = y_legend;
  list_curve_shown(c);
  c.data_read_ok = true;
  show(c);
}

void plot_distance(Cardomex& c, bool add) {
  const Series_State& s = series_state();
  const int d = s.selected_distance;
  std::vector<std::pair<int, Distance_Value>> points;
  // A data file whose listing lacks the distance gives no point.
  for (int k = 1; k <= g_distances.data_files && k <= static_cast<int>(g_distances.listings.size()); ++k) {
    const auto& l = g_distances.listings[static_cast<std::size_t>(k - 1)];
    if (d <= static_cast<int>(l.size()) && l[static_cast<std::size_t>(d - 1)].found)
      points.emplace_back(k, l[static_cast<std::size_t>(d - 1)]);
  }
  const std::string label = trim(g_distances.labels[static_cast<std::size_t>(d - 1)]);
  series_state().use_file_order = points.size() <= 1;
  if (points.size() <= 1) c.x_legend = "File order";
  plot_file_curve(c, label, points, "dist_" + label, "distance (\xc3\x85)", add);
}

// Every data file's block holds reflection r readable: else no curve.
bool mic_complete(int r) {
  if (static_cast<int>(g_mic.blocks.size()) < g_mic.data_files) return false;
  for (int j = 0; j < g_mic.data_files; ++j) {
    const auto& b = g_mic.blocks[static_cast<std::size_t>(j)];
    if (r > static_cast<int>(b.size()) || std::isnan(b[static_cast<std::size_t>(r - 1)].first)) return false;
  }
  return true;
}

void read_zdvrseq_mic_file(Cardomex& c, bool add) {
  const Series_State& s = series_state();
  const int r = s.selected_reflection;
  const bool size = s.hkl_quantity != "Max_strain";
  std::vector<std::pair<int, Distance_Value>> points;
  for (int j = 1; j <= g_mic.data_files && j <= static_cast<int>(g_mic.blocks.size()); ++j) {
    const auto& b = g_mic.blocks[static_cast<std::size_t>(j - 1)];
    if (r > static_cast<int>(b.size())) continue;
    const float v = size ? b[static_cast<std::size_t>(r - 1)].first : b[static_cast<std::size_t>(r - 1)].second;
    if (!std::isnan(v)) points.push_back({j, {true, v, 0.0f}});
  }
  const std::string label = trim(g_mic.labels[static_cast<std::size_t>(r - 1)]);
  // a series of one file turns to file order, which then stays for the
  // series added after it
  Series_State& o = series_state();
  if (!o.use_file_order && points.size() <= 1) o.use_file_order = true, c.x_legend = "File order";
  const std::string legend = c.x_legend;  // kept across the reset of a first curve
  plot_file_curve(c, label, points, label, size ? "size (\xc3\x85)" : "strain (%% x10000)", add);
  c.x_legend = legend;
  if (c.nb_patterns > 1) c.title.clear();  // the title names the first reflection only
  c.x_space = 0;                            // file numbers: no diffraction variable
}

void show_list_buttons(Cardomex& c, const std::string& kind) {
  int& shown = kind == "dist" ? c.dist_pair_toggle : c.hkl_pair_toggle;
  if (kind == "hkl") c.hkl_plotted = true;
  if (shown == 0) modif_toolbar(c, kind);
}

}  // namespace

namespace {

// The list box of a list's dialog, on the item last chosen in that kind.
void list_item(rwkit::DialogItem& it, const std::vector<std::string>& labels, const std::string& kind) {
  using namespace rwkit;
  const Series_State& s = series_state();
  const DialogFont courier{"Courier New", kind == "mic" ? 11 : 10};
  const int chosen = kind == "dis" ? s.selected_distance : s.selected_reflection;
  set_dialog_item(it, LIST_BOX, "", KitSize, KitSize, KitSize, KitSize,
                  {.font = courier, .state = std::max(1, std::min<int>(chosen, labels.size())), .entries = labels});
}

}  // namespace

void read_zdvrseq_hkl_file(Cardomex& c, bool again) { plot_reflection(c, g_labels, g_blocks, again); }

void read_seq_dis_file(Cardomex& c, bool again) { plot_distance(c, again); }

bool seq_dist_list_dialog_box(Cardomex& c, const std::string& file, const std::string& phase) {
  Series_State& s = series_state();
  // a list's curve follows the patterns in memory
  const bool again = true;
  using namespace rwkit;
  c.dlg.dialog_accepted = false;
  {
    DialogItems d(5);
    list_item(d[0], g_distances.labels, "dis");
    set_dialog_item(d[1], STATIC_TEXT, "X legend:");
    set_dialog_item(d[2], EDIT_TEXT, text::rtrim(c.x_legend), KitSize, KitSize, KitSize, KitSize, {.length = 256});
    set_dialog_item(d[3], OK_BUTTON, "OK");
    set_dialog_item(d[4], CANCEL_BUTTON, "Cancel");
    const std::string title = phase.empty() ? "Select calculated distance to plot:"
                                            : "Select calculated distance to plot for phase #" + phase + ":";
    if (dialog_box(d, {title}) != 1) return false;
    c.dlg.dialog_accepted = true;
    if (g_distances.data_files == 0) {
      message(c, "Number of data files = 0 !", "Cardomex");
      return false;
    }
    s.selected_distance = std::max(1, d[0].options.state);
    s.list_kind = "dis";
    s.list_file = file;
    const std::string legend = text::rtrim(d[2].text);
    read_seq_dis_file(c, again);
    c.dlg.seq_dist_plot = true;  // also after the fresh start of a first curve
    c.x_legend = s.use_file_order ? "File order" : legend;
    dessin(c);
    show_list_buttons(c, "dist");
    return true;
  }
}

bool lecture_seq_dist(Cardomex& c, const std::string& file, const std::string& phase) {
  g_distances = Distance_List{};
  if (!read_dis_list(c, file, g_distances)) return false;
  return seq_dist_list_dialog_box(c, file, phase);
}

bool hkl_list_dialog_box(Cardomex& c, const std::string& file, const std::string& phase, int data_files) {
  Series_State& s = series_state();
  const bool again = true;
  using namespace rwkit;
  c.dlg.dialog_accepted = false;
  DialogItems d(8);
  list_item(d[0], g_labels, "hkl");
  set_dialog_item(d[1], RADIO_BUTTON, "Intensity", KitSize, KitSize, KitSize, KitSize, {.state = 1});
  set_dialog_item(d[2], RADIO_BUTTON, "Position");
  set_dialog_item(d[3], RADIO_BUTTON, "FWHM(\xc2\xb0)");
  set_dialog_item(d[4], STATIC_TEXT, "X legend:");
  set_dialog_item(d[5], EDIT_TEXT, text::rtrim(c.x_legend), KitSize, KitSize, KitSize, KitSize, {.length = 256});
  set_dialog_item(d[6], OK_BUTTON, "OK");
  set_dialog_item(d[7], CANCEL_BUTTON, "Cancel");
  const std::string title = phase.empty() ? "Select reflexion to plot:" : "Select reflexion to plot for phase #" + phase + ": ";
  if (dialog_box(d, {title}) != 1) return false;
  c.dlg.dialog_accepted = true;
  if (data_files == 0) {
    message(c, "Number of data files = 0 !", "Cardomex");
    return false;
  }
  s.selected_reflection = std::max(1, d[0].options.state);
  s.hkl_quantity = d[2].options.state ? "position" : d[3].options.state ? "fwhm" : "intensity";
  const std::string legend = text::rtrim(d[5].text);
  s.list_kind = "hkl";
  s.list_file = file;
  read_zdvrseq_hkl_file(c, again);
  c.dlg.seq_hkl_plot = true;  // also after the fresh start of a first curve
  if (!s.use_file_order) c.x_legend = legend;
  dessin(c);
  show_list_buttons(c, "hkl");
  return true;
}

bool lecture_zdvrseq_hkl_list(Cardomex& c, const std::string& file, const std::string& phase) {
  g_labels.clear();
  g_blocks.clear();
  int data_files = 0;
  if (!read_hkl_list(c, file, g_labels, g_blocks, data_files)) return false;
  // the curve has a point for each of the data files that line 2 counts
  if (static_cast<int>(g_blocks.size()) > data_files) g_blocks.resize(static_cast<std::size_t>(data_files));
  return hkl_list_dialog_box(c, file, phase, data_files);
}

bool lecture_seq_mic(Cardomex& c, const std::string& file, const std::string& phase) {
  g_mic = Mic_List{};
  if (!read_mic_list(c, file, g_mic)) return false;
  return mic_hkl_list_dialog_box(c, file, phase);
}

bool mic_hkl_list_dialog_box(Cardomex& c, const std::string& file, const std::string& phase) {
  Series_State& s = series_state();
  const bool again = true;
  using namespace rwkit;
  DialogItems d(7);
  list_item(d[0], g_mic.labels, "mic");
  set_dialog_item(d[1], RADIO_BUTTON, "Size", KitSize, KitSize, KitSize, KitSize, {.state = s.hkl_quantity != "Max_strain"});
  set_dialog_item(d[2], RADIO_BUTTON, "Max_strain", KitSize, KitSize, KitSize, KitSize,
                  {.state = s.hkl_quantity == "Max_strain"});
  set_dialog_item(d[3], STATIC_TEXT, "X legend:");
  // the legend with its leading blanks: OK on the field as shown keeps it
  set_dialog_item(d[4], EDIT_TEXT, text::rtrim(c.x_legend), KitSize, KitSize, KitSize, KitSize, {.length = 256});
  set_dialog_item(d[5], OK_BUTTON, "OK");
  set_dialog_item(d[6], CANCEL_BUTTON, "Cancel");
  const std::string title = phase.empty() ? "Select reflexion to plot:" : "Select reflexion to plot for phase #" + phase + ": ";
  if (dialog_box(d, {title}) != 1) return false;
  if (g_mic.data_files < 0) return false;  // no count of data files on line 2: silently no curve
  if (g_mic.data_files == 0) {
    message(c, "Number of data files = 0 !", "Cardomex");
    return false;
  }
  s.selected_reflection = std::max(1, d[0].options.state);
  s.hkl_quantity = d[2].options.state ? "Max_strain" : "Size";
  // a file ending early or an unreadable line: silently no curve
  if (!mic_complete(s.selected_reflection)) return false;
  s.list_kind = "mic";
  s.list_file = file;
  // the dialog's legend, but "File order" for a first series of one file
  c.x_legend = text::rtrim(d[4].text);
  read_zdvrseq_mic_file(c, again);
  c.dlg.seq_mic_plot = true;
  // a first curve starts the plot afresh: the list is the file in hand
  if (c.nb_patterns == 1) c.current_file = file;
  dessin(c);
  show_list_buttons(c, "hkl");
  return true;
}

bool lecture_seq_list(Cardomex& c, const std::string& kind, const std::string& file, const std::string& phase) {
  if (kind == "dis") return lecture_seq_dist(c, file, phase);
  if (kind == "mic") return lecture_seq_mic(c, file, phase);
  return lecture_zdvrseq_hkl_list(c, file, phase);
}

void plot_next_item(Cardomex& c, int step, bool distances) {
  Series_State& s = series_state();
  // The reflection buttons step through reflection and microstructure
  // lists, the distance buttons through distance lists.
  const int by = step;
  const std::size_t count = s.list_kind == "hkl" ? g_labels.size()
                            : s.list_kind == "mic" ? g_mic.labels.size()
                            : s.list_kind == "dis" ? g_distances.labels.size()
                                                   : 0;
  if (count == 0 || distances != (s.list_kind == "dis")) {
    warning_no_file(c);
    return;
  }
  const int next = s.selected_item() + by;
  if (next < 1 || next > static_cast<int>(count)) return;  // the first or the last: nothing redrawn
  if (s.list_kind == "mic" && !mic_complete(next)) return;
  s.selected_item() = next;
  const std::string legend = c.x_legend;
  if (s.list_kind == "hkl") read_zdvrseq_hkl_file(c, false);
  else if (s.list_kind == "mic") read_zdvrseq_mic_file(c, false);
  else read_seq_dis_file(c, false);
  if (c.x_legend != "File order") c.x_legend = legend;
  dessin(c);
}

void plot_following_hkl(Cardomex& c, int step) { plot_next_item(c, step); }

void plot_next_dist(Cardomex& c, int step) { plot_next_item(c, step, true); }

bool seq_table_shown(const Cardomex& c) {
  const Series_State& s = series_state();
  // the lists' curves plotted after it belong to the same sequential plot
  return c.nb_patterns > 0 && c.pat[0].file.format_number == -10 && s.table_read && !s.seq_refused;
}

void select_zdvrseq_file(Cardomex& c, const std::string& kind) {
  Series_State& s = series_state();
  const bool seq = kind == "seq";
  const std::string title = "Select sequential " + trim(kind) + " file";
  const std::vector<rwkit::FileFilter> filters = {
      seq ? rwkit::FileFilter{"SEQ files (Sequential Zandrovi output)", "*.seq;*.SEQ"}
      : kind == "hkl" ? rwkit::FileFilter{"Sequential Zandrovi HKL files", "*_zdvrseq.hkl"}
      : kind == "dis" ? rwkit::FileFilter{"Sequential Zandrovi .dis files", "*_seq.dis"}
                      : rwkit::FileFilter{"Sequential Zandrovi .mic files", "*_seq.mic"}};
  std::string file = c.last_selected_file;
  if (!rwkit::get_open_file_name(file, filters, title, c.working_directory)) return;
  c.last_selected_file = file;
  get_name_directory(file, c.selected_short_name, c.working_directory);
  if (!seq) {
    (kind == "hkl" ? s.seq_hkl_list_file : kind == "dis" ? s.seq_dis_list_file : s.seq_mic_list_file) = file;
    // the kind's curve shown (a reflection curve: choosing one pattern keeps
    // the plot's title); a list cancelled or refused leaves the plot, and
    // the flag, as they were
    bool& flag = kind == "hkl" ? c.dlg.seq_hkl_plot : kind == "dis" ? c.dlg.seq_dist_plot : c.dlg.seq_mic_plot;
    const bool shown = flag;
    flag = true;
    if (!lecture_seq_list(c, kind, file)) flag = shown;
    // the name and folder of the list, also after the reader's fresh start
    get_name_directory(file, c.selected_short_name, c.working_directory);
    return;
  }
  s.seq_file = file;
  // A first table replaces the plot; a further one is added to a table shown.
  if (!seq_table_shown(c)) {
    const std::string pcr = c.pcr_file;  // the fresh start keeps the control file
    reinitialisation(c);
    c.pcr_file = pcr;
    c.last_selected_file = file;  // the table is the file last chosen
  }
  c.current_format = -10;  // the format of a SEQ table in memory
  c.dlg.seq_param_plot = true;
  lecture_seq_file(c);
  if (s.seq_refused) c.dlg.seq_param_plot = false;
  get_name_directory(file, c.selected_short_name, c.working_directory);
}

}  // namespace cardomex

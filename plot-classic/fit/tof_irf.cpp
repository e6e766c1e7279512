// Instrumental resolution files: chosen, their kind asked, read as the
// kind says, handed to the fits and reported in a window.
#include <algorithm>
#include <cmath>
#include <fstream>

#include "kits/rwkit/rwkit.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "plot-classic/dialogs/box_tools.h"
#include "plot-classic/fit/cwl_fit.h"
#include "plot-classic/fit/search_fit.h"
#include "plot-classic/fit/tof_fit.h"
#include "plot-classic/shell/file_commands.h"

namespace cardomex {

using fortran_io::write_F;
using fortran_io::write_I;

namespace {

const char* const box_title = "Cardomex message:";
// The points a resolution table holds.
constexpr int Table_Points = 100;

// The seen flag (JOBT, THRG, CTHM, RKK, GEOM, PROF, ASYM, WAVE, TOFRG, D2TOF,
// TWOTH) of each kept text, in the order of irf_text (JOBT, THRG, CTHM, RKK,
// GEOM, PROF, TOFRG, TWOTH, D2TOF).
const int text_seen[9] = {0, 1, 2, 3, 4, 5, 8, 10, 9};
constexpr int Seen_Asym = 6, Seen_Wave = 7;

// A keyword file of 2theta data, line by line after the title: the texts,
// ASYM (handed to the constant-wavelength fit at once) and WAVE up to the
// first line that is neither a keyword nor a comment, an empty one
// included, which holds the six coefficients and ends the read.
bool read_keywords_cw(Cardomex& c) {
  Resolution_State& r = c.irf;
  static const char* const keys[6] = {"JOBT", "THRG", "CTHM", "RKK", "GEOM", "PROF"};
  auto col = [](const std::string& l, std::size_t n) { return n - 1 < l.size() ? l.substr(n - 1) : std::string(); };
  std::ifstream in(trim(r.irf_file), std::ios::binary);
  std::string line;
  std::getline(in, line);  // the title
  int coefficients = 0;
  std::array<float, 6> u{};
  bool asym = false;
  while (coefficients == 0 && std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string l = text::ltrim(line);
    const int k = static_cast<int>(std::find_if(std::begin(keys), std::end(keys),
                                                [&](const char* key) { return l.rfind(key, 0) == 0; }) -
                                   std::begin(keys));
    if (k < 6) {
      r.irf_text[static_cast<std::size_t>(k)] = col(l, 5);
      r.seen[static_cast<std::size_t>(text_seen[k])] = true;
    } else if (l.rfind("ASYM", 0) == 0) {
      float a[2];
      const auto got = fortran_io::read_list_reals(col(l, 6), a);
      if (got.status != 1 && got.count == 2) r.S_L = a[0], r.D_L = a[1];
      r.seen[Seen_Asym] = true;
      asym = true;
      auto& s = cwl_module(c).setup;
      s.S_L = r.S_L, s.D_L = r.D_L;
    } else if (!l.empty() && (l[0] == '!' || l[0] == '#')) {
      continue;
    } else if (l.rfind("WAVE", 0) == 0) {
      read_wave(c, col(l, 5));
      if (!r.read_ok) return false;
    } else {
      const auto got = fortran_io::read_list_reals(l, u);
      coefficients = got.status != 1 && got.count == 6 ? 1 : -1;
    }
  }
  if (coefficients < 0) {
    box::say(c, "Problem reading " + r.irf_file + " file ");
    r.read_ok = false;
    return false;
  }
  if (coefficients > 0) {
    Dialog_State& s = c.dlg;
    s.irf_u = u[0], s.irf_v = u[1], s.irf_w = u[2], s.irf_x = u[3], s.irf_y = u[4], s.irf_z = u[5];
    r.irf_loaded = true;
  }
  cwl_take_resolution(c, coefficients > 0, asym);
  return true;
}

// A time-of-flight keyword file, line by line: every SIGMA line counts a
// bank, an END line ends the read for one bank or at the bank asked; a
// number that does not read leaves the values before.
bool read_keywords_tof(Cardomex& c) {
  Resolution_State& r = c.irf;
  auto col = [](const std::string& l, std::size_t n) { return n - 1 < l.size() ? l.substr(n - 1) : std::string(); };
  auto text = [&](int k, const std::string& t) {
    r.irf_text[static_cast<std::size_t>(k)] = t;
    r.seen[static_cast<std::size_t>(text_seen[k])] = true;
  };
  auto reals = [](const std::string& t, std::span<float> out) {
    std::array<float, 4> buf{};
    const auto got = fortran_io::read_list_reals(t, std::span<float>(buf.data(), out.size()));
    if (got.status == 1 || got.count != static_cast<int>(out.size())) return false;
    std::copy(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(out.size()), out.begin());
    return true;
  };
  std::ifstream in(trim(r.irf_file), std::ios::binary);
  std::string line;
  std::getline(in, line);  // the title
  int banks = 0;
  bool ended = false;
  while (!ended && std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string l = text::ltrim(line);
    auto is = [&](const char* key) { return l.rfind(key, 0) == 0; };
    if (is("END")) {
      ended = !r.multi_bank || banks == r.bank_number;
    } else if (l.empty() || l[0] == '!' || l[0] == '#') {
      continue;
    } else if (is("JOBT")) {
      text(0, col(l, 5));
    } else if (is("TOFRG")) {
      text(6, col(l, 6));
    } else if (is("TWOTH")) {
      text(7, col(l, 6));
    } else if (is("D2TOF")) {
      text(8, col(l, 6));
      float d = 0;
      if (reals(col(l, 6), std::span<float>(&d, 1))) r.dtt1 = d, c.tof.setup.d2tof = d;
    } else if (is("SIGMA")) {
      reals(col(l, 6), r.irf_sigma);
      for (int j = 0; j < 3; ++j) c.tof.setup.Glb_Par[static_cast<std::size_t>(2 + j)] = r.irf_sigma[static_cast<std::size_t>(j)];
      ++banks;
    } else if (is("GAMMA")) {
      reals(col(l, 6), r.irf_gamma);
    } else if (is("ALFBE")) {
      reals(col(l, 6), r.irf_alfbe);
    } else if (is("ALFBT")) {
      reals(col(l, 6), r.irf_alfbt);
    }
  }
  // the bank named whole: one digit would misname banks from 10 on
  if (!ended && r.multi_bank && r.bank_number > banks) {
    box::say(c, "! NO IRF defined for the BANK #" + std::to_string(r.bank_number) + " in the " + r.irf_file +
                    " IRF file !");
    r.read_ok = false;
    return false;
  }
  // the constant-wavelength fit keeps its global parameters fixed as after any keyword file
  cwl_take_resolution(c, false, false);
  return true;
}

// A table file after the title: comment lines, then the first other line
// (an empty one included) holds the WAVE line or else begins the count,
// then the count's points.
bool read_table(Cardomex& c) {
  Resolution_State& r = c.irf;
  const std::string file = " " + r.irf_file + " file ";
  auto fail = [&](const std::string& what) {
    box::say(c, what + file);
    r.read_ok = false;
    return false;
  };
  std::ifstream in(trim(r.irf_file), std::ios::binary);
  std::string line;
  auto next = [&]() {
    if (!std::getline(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  };
  next();  // the title
  std::string l;
  for (;;) {
    if (!next()) return fail("Problem reading");
    l = text::ltrim(line);
    if (l.empty() || (l[0] != '!' && l[0] != '#')) break;
  }
  // The count and each point are read free: a read starts on a line of its
  // own and takes further lines while its values are short (empty lines
  // among them); what follows its values on their last line is not read.
  bool given_back = true;
  if (l.rfind("WAVE", 0) == 0) {
    // an unreadable WAVE line clears read_ok, and the table is read on
    read_wave(c, l.substr(4));
    given_back = false;
  }
  auto items = [&](std::size_t k, std::vector<std::string>& out) {
    out.clear();
    bool first = given_back;
    given_back = false;
    while (out.size() < k) {
      if (first) first = false, line = l;
      else if (!next()) return false;
      for (const std::string& t : free_items(line)) out.push_back(t);
    }
    out.resize(k);
    return true;
  };
  std::vector<std::string> got;
  int n = 0;
  if (!items(1, got) || !read_int(got[0], n) || n < 0 || n > Table_Points)
    return fail("Problem reading number of points in");
  r.X_IRESO_4.clear(), r.HG_IRESO_4.clear(), r.HL_IRESO_4.clear();
  r.n_ireso_4 = 0;
  // The points read before a failing one stay.
  for (int i = 0; i < n; ++i) {
    float p[3];
    if (!items(3, got) || !read_real(got[0], p[0]) || !read_real(got[1], p[1]) || !read_real(got[2], p[2]))
      return fail("Problem reading values of HG,HL in");
    r.X_IRESO_4.push_back(p[0]), r.HG_IRESO_4.push_back(p[1]), r.HL_IRESO_4.push_back(p[2]);
    r.n_ireso_4 = i + 1;
  }
  return true;
}

}  // namespace

void read_wave(Cardomex& c, const std::string& text) {
  Resolution_State& r = c.irf;
  const std::vector<std::string> items = free_items(text);
  const int n = static_cast<int>(items.size());
  r.read_ok = true;  // as the field count leaves it
  if (n == 0) {
    r.read_ok = false;
    return;
  }
  if (n > 3) return;
  float w[3] = {0, 0, 0};
  for (int k = 0; k < n; ++k)
    if (!read_real(items[static_cast<std::size_t>(k)], w[k])) {
      r.read_ok = false;
      return;
    }
  r.wave1 = w[0];
  if (n == 1) {
    r.wave2 = w[0], r.wave_ratio = 1.0f;
  } else if (n == 2) {
    r.wave2 = w[1];
    if (std::fabs(r.wave2 - r.wave1) >= 1.0e-6f) r.wave_ratio = 0.5f;
    else r.wave2 = r.wave1, r.wave_ratio = 1.0f;
  } else {
    r.wave2 = w[1], r.wave_ratio = w[2];
  }
  r.seen[Seen_Wave] = true;
  // the resolution's wavelengths are the program's
  c.default_wavelength = r.wave1, c.second_wavelength = r.wave2, c.lambda_ratio = r.wave_ratio;
}

void read_irf_file(Cardomex& c, const std::string& show) {
  Resolution_State& r = c.irf;
  const bool report = show.rfind("yes", 0) == 0;
  r.seen = {};
  r.irf_text = {};
  const std::string path = trim(r.irf_file);
  if (r.IRESO == 0) return;
  const bool table = r.IRESO == 4 || r.IRESO == 8;
  std::ifstream probe(path, std::ios::binary);
  std::string title;
  if (!platform::file_exists(path) || !probe || !std::getline(probe, title)) {
    box::say(c, "! Error opening the " + path + " IRF file !");
    r.read_ok = false;
    return;
  }
  bool ok = true;
  if (table) ok = read_table(c);
  else if (r.tof_data) ok = read_keywords_tof(c);
  else if (r.twotheta_data) ok = read_keywords_cw(c);
  else cwl_take_resolution(c, false, false);
  if (!ok) return;
  r.irf_loaded = true;
  if (report) write_irf_info(c);
}

void select_ireso_value(Cardomex& c) {
  static const char* const labels[7] = {"IRESO = -1", "IRESO =  1", "IRESO =  2", "IRESO =  3", "IRESO =  4",
                                        "IRESO =  5 (TOF data)", "IRESO =  8 (idem IRESO=4 with S_L, D_L)"};
  static const int kinds[7] = {-1, 1, 2, 3, 4, 5, 8};
  Resolution_State& r = c.irf;
  rwkit::DialogItems d;
  box::Builder b(d);
  for (int k = 0; k < 7; ++k) b.choice(rwkit::RADIO_BUTTON, labels[k], r.tof_data ? k == 5 : k == 4);
  b.ok_cancel();
  const int answer = box::show(c, d, "Select IRESO value:");
  c.dlg.dialog_accepted = false;
  r.IRESO = 0;
  if (answer != 1) return;
  const int k = box::radio_on(d, 1, 7);
  if (k < 1) return;
  r.IRESO = kinds[k - 1];
  r.tof_data = r.IRESO == 5;
  r.twotheta_data = r.IRESO != 5;
  c.dlg.dialog_accepted = true;
}

void select_irf_file(Cardomex& c, const std::string& mode) {
  Resolution_State& r = c.irf;
  c.dlg.dialog_accepted = false;
  std::string file = r.irf_file;
  if (!rwkit::get_open_file_name(file, {{"IRF files", "*.IRF;*.irf"}}, "Select an IRF file:", c.working_directory))
    return;
  r.irf_file = file;
  select_ireso_value(c);
  if (!c.dlg.dialog_accepted) return;
  r.read_ok = true;
  read_irf_file(c, "yes");
  const int k = r.IRESO;
  if (r.read_ok && (k == 1 || k == -1 || k == 4 || k == 8) && mode.rfind("calc", 0) == 0) irf_calculation(c);
}

std::vector<std::string> irf_info_lines(const Cardomex& c) {
  const Resolution_State& r = c.irf;
  const Dialog_State& s = c.dlg;
  std::vector<std::string> L{" => Instrumental Resolution read from file: " + trim(r.irf_file), " "};
  if (r.seen[Seen_Wave]) L.push_back(" WAVE " + write_F(r.wave1, 10, 5) + write_F(r.wave2, 10, 5) + write_F(r.wave_ratio, 10, 5));
  static const char* const cw_labels[6] = {" JOBT ", " THRG ", " CTHM ", " RKK  ", " GEOM ", " PROF "};
  for (int k = 0; k < 6; ++k)
    if (r.seen[static_cast<std::size_t>(text_seen[k])]) L.push_back(cw_labels[k] + r.irf_text[static_cast<std::size_t>(k)]);
  if (r.seen[Seen_Asym]) L.push_back(" ASYM   " + write_F(r.S_L, 8, 4) + "  " + write_F(r.D_L, 8, 4));
  if (r.seen[8]) L.push_back(" TOFRG " + r.irf_text[6]);
  if (r.seen[9]) L.push_back(" D2TOT " + r.irf_text[8]);
  if (r.seen[10]) L.push_back(" TWOTH " + r.irf_text[7]);
  L.insert(L.end(), {" ", " => The resolution function is IRESOL:" + write_I(r.IRESO, 4), "    Input resolution parameters:"});
  if (r.IRESO == 4 || r.IRESO == 8) {
    L.insert(L.end(), {" ", "    2-Theta    Gaussian-HW   Lorentzian-HW", " "});
    for (int i = 0; i < r.n_ireso_4; ++i)
      L.push_back(write_F(r.X_IRESO_4[i], 12, 4) + "  " + write_F(r.HG_IRESO_4[i], 12, 6) + "   " +
                  write_F(r.HL_IRESO_4[i], 12, 6));
    L.push_back(" ");
  } else if (!r.tof_data && r.twotheta_data) {
    switch (r.IRESO) {
      case -1:
        L.insert(L.end(), {"   H**2 = (UINS tan(q)+VINS)*tan(q)+WINS   ", "   ETA  = XINS +YINS *q +ZINS *q*q",
                           "   (HG and HL are calculated for each reflection)"});
        break;
      case 1:
        L.insert(L.end(), {"   HG**2 = UINS tan2(q) + VINS*tan(q) + WINS   ", "   HL    = XINS*tan(q)  + YINS/cos(q) + ZINS"});
        break;
      case 2:
        L.insert(L.end(), {"   HG**2 = (UINS tan(q)+VINS)*tan(q)+WINS   ", "   HL    = (XINS*2q+YINS)*2q+ZINS"});
        break;
      case 3:
        L.insert(L.end(), {"   HG**2 = (UINS*2q+VINS)*2q+WINS   ", "   HL    = (XINS*2q+YINS)*2q+ZINS"});
        break;
      default: break;
    }
    L.insert(L.end(), {" ", "   U-inst    V-inst     W-inst     X-inst     Y-inst     Z-inst", " "});
    std::string l;
    for (float u : {s.irf_u, s.irf_v, s.irf_w, s.irf_x, s.irf_y, s.irf_z}) l += write_F(u, 11, 5);
    L.push_back(l);
  } else if (r.tof_data && r.IRESO == 5) {
    auto row = [](std::span<const float> v) {
      std::string l;
      for (float x : v) l += write_F(x, 14, 5);
      return l;
    };
    L.insert(L.end(), {" ", "        Dtt1_i", write_F(r.dtt1, 14, 5), " ", "        Sig2          Sig1          Sig0",
                       row(r.irf_sigma), " ", "      Gamma2        Gamma1        Gamma0", row(r.irf_gamma), " ",
                       "      Alpha0         Beta0         Alpha1        Beta1", row(r.irf_alfbe), " "});
  }
  return L;
}

void write_irf_info(Cardomex& c) {
  int& w = c.irf.report_window;
  if (w && rwkit::window_exists(w)) rwkit::destroy_window(w);
  w = rwkit::create_window(" Instrumental Resolution Function:", 0.2, 0.05, 0.6, 0.35, {},
                           rwkit::load_icon("cardomex_icon"), rwkit::select_font("courier", 9));
  if (w) rwkit::capture_mouse_events(w, drag_proc, rwkit::MouseTextDrag);
  // each line without its trailing blanks; a blank line is a single blank
  for (const std::string& l : irf_info_lines(c)) {
    const std::string t = text::rtrim(l, " ");
    rwkit::write_scroll_line(w, t.empty() ? " " : t);
  }
}

}  // namespace cardomex

// The constant-wavelength fit of a range: the module state, the control
// files, the fit itself with its listing, the automatic single-peak fit
// and the commands that start them.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <numeric>
#include <sstream>

#include "kits/rwkit/rwkit.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "plot-classic/dialogs/dialogs.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/fit/cwl_fit.h"
#include "plot-classic/readers/readers.h"
#include "plot-classic/shell/file_commands.h"
#include "plot-classic/writers/text_files.h"

namespace cardomex {

namespace fio = fortran_io;
namespace pf = TELK_Peak_Fitting;

Cwl_Module::Cwl_Module() {
  setup.Asym_Threshold = 1.0e-6f, setup.Asym_Either = true;
  setup.Corr = 50;
  setup.Include_Ends = true;
  setup.Eta_Floor_Derivative = true;
  setup.Outer_Span_Background = true;
  setup.Two_Digit_Names = true;
  setup.Ncyc = 0;  // no cycles chosen yet: the dialog offers 30, a fit of searched peaks runs 20
  setup.Lambda1 = setup.Lambda2 = 1.5406f;
  setup.Ka_Ratio = 0;
}

Cwl_Module& cwl_module(Cardomex& c) {
  if (!c.cwl) c.cwl = std::make_shared<Cwl_Module>();
  return *c.cwl;
}

void cwl_reset_fit(Cardomex& c) {
  if (!c.cwl) return;
  Cwl_Module& m = *c.cwl;
  auto& v = m.fit.Fit_Vector;
  std::fill(v.Codes.begin(), v.Codes.end(), short{0});
  std::fill(v.Values.begin(), v.Values.end(), 0.0f);
}

void cwl_show_result_file(Cardomex& c) {
  auto& m = cwl_module(c);
  // The patterns go, the one a search appended with them, and its peak list
  // too: the indexing files then take the fit's peaks, and no point is left
  // to save at exit.
  Calc_State& s = c.calc;
  if (s.search_pattern > 0 || c.peak_list_auto) {
    c.peak_list_on = c.peak_list_auto = false;
    c.nb_selected_points = 0;
    s.search_peaks_on = s.search_background_on = false;
    s.search_pattern = s.search_hidden = 0;
  }
  c.nb_patterns = c.nb_selected_patterns = 0;
  automatic_graduations(c);
  c.current_file = cwl_result_file(m.fit_data_file);
  c.current_format = 100;
  lecture_rietveld_file(c);
  c.room_for_results = c.nb_patterns + 1 != c.max_patterns;
  if (!c.data_read_ok) return;
  c.zoom_on = c.focus_active = false;
  if (c.main_window) dessin(c);
  modification_menus(c);
  update_fit_menu_item(0);  // the profile's patterns grey it: the next fit starts here
}

std::string cwl_file_code(const std::string& data_file) {
  const std::string n = trim(data_file);
  const auto dot = n.find_last_of('.');
  const auto sep = n.find_last_of("/\\");
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return "cdmx";
  return n.substr(0, dot);
}

std::string cwl_result_file(const std::string& data_file) {
  const std::string code = cwl_file_code(data_file);
  if (code.size() >= 3 && code.compare(code.size() - 3, 3, "_PF") == 0) return code + ".XRF";
  return code + "_PF.XRF";
}

namespace {

const int inst_codes[] = {0, 1, 3, 4, 5, 6, 8, 9, 10, 11};
const int inst_formats[] = {2, 3, 4, 5, 6, 7, 8, 9, 1, 10};

}  // namespace

int cwl_format_of_inst(int inst) {
  for (int k = 0; k < 10; ++k)
    if (inst_codes[k] == inst) return inst_formats[k];
  return -1;
}

int cwl_inst_of_format(int format) {
  for (int k = 0; k < 10; ++k)
    if (inst_formats[k] == format) return inst_codes[k];
  return 10;
}

// ---- Control files ------------------------------------------------------------

namespace {

struct Lines {
  std::vector<std::string> text;
  std::size_t next = 0;
  int number = 0;  // of the line handed out last
  // The next line that is not a comment; false at the end.
  bool get(std::string& line) {
    while (next < text.size()) {
      const std::string& l = text[next++];
      const auto b = l.find_first_not_of(" \t");
      if (b != std::string::npos && l[b] == '!') continue;
      line = b == std::string::npos ? std::string() : l.substr(b);
      number = static_cast<int>(next);
      return true;
    }
    return false;
  }
};

bool reals(const std::string& line, std::size_t count, std::vector<float>& v) {
  const auto items = free_items(line);
  if (items.size() < count) return false;
  v.assign(count, 0.0f);
  for (std::size_t k = 0; k < count; ++k)
    if (!read_real(items[k], v[k])) return false;
  return true;
}

bool integral(float v) { return std::fabs(v - std::round(v)) < 1e-4f && std::fabs(v) < 1e9f; }

}  // namespace

bool read_cwl_control_file(const std::string& path, std::vector<Cwl_Block>& blocks, std::string& why,
                           Cwl_Block* first) {
  blocks.clear();
  Lines L;
  {
    std::ifstream in(path);
    if (!in) {
      why = "! " + path + " can not be opened !";
      return false;
    }
    for (std::string l; std::getline(in, l);) {
      if (!l.empty() && l.back() == '\r') l.pop_back();
      L.text.push_back(cardomex_files::file_text(l));
    }
  }
  const std::string name = platform::file_name_part(path);
  auto fail = [&](const std::string& what) {
    why = name + ", line " + std::to_string(L.number) + ": " + what;
    return false;
  };
  std::string line;
  bool box = false;  // a block's nonzero Constr holds for the blocks after it
  for (int cont = 1; cont != 0;) {
    Cwl_Block b;
    auto& s = b.setup;
    s.Asym_Threshold = 1.0e-6f, s.Asym_Either = true, s.Corr = 50, s.Include_Ends = true, s.Eta_Floor_Derivative = true;
    s.Outer_Span_Background = true, s.Two_Digit_Names = true;
    if (!L.get(line)) {
      if (blocks.empty()) return fail("! read title: unknown format ! (the file holds no fit)");
      L.number = static_cast<int>(L.text.size());
      return fail("! read title: unknown format ! (another fit block is announced but the file ends)");
    }
    b.title = L.text[static_cast<std::size_t>(L.number - 1)].substr(0, 132);  // whole, leading blanks too
    std::vector<float> v;
    if (!L.get(line) || !reals(line, 8, v))
      return fail("! read ain, afin ...: unknown format ! (expected: Ang_init Ang_fin Nbac Npeak Ncyc Inte Inst Jobt)");
    for (int k = 2; k < 8; ++k)
      if (!integral(v[k])) return fail("! read ain, afin ...: item " + std::to_string(k + 1) + " is not an integer !");
    s.Ang_init = v[0], s.Ang_fin = v[1];
    const int nbac = static_cast<int>(v[2]), npeak = static_cast<int>(v[3]);
    s.Ncyc = static_cast<int>(v[4]);
    b.Inte = static_cast<int>(v[5]), b.Inst = static_cast<int>(v[6]), b.Jobt = static_cast<int>(v[7]);
    // The optional items: Cont Weight Corr Constr Percent IRF; the reading
    // stops at one that is not a number, which is taken as missing with
    // those after it.
    const auto items = free_items(line);
    std::vector<float> more;
    for (std::size_t k = 8; k < items.size() && k < 14; ++k) {
      float x = 0;
      if (!read_real(items[k], x)) break;
      more.push_back(x);
    }
    const bool corr_given = more.size() > 2;
    more.resize(6, 0.0f);
    b.Cont = static_cast<int>(more[0]);
    s.Weight = static_cast<int>(more[1]);
    if (corr_given) s.Corr = static_cast<int>(more[2]);
    box = box || more[3] != 0;
    s.Constr = box;
    s.Percent = more[4];
    b.Irf = static_cast<int>(more[5]);
    if (cwl_format_of_inst(b.Inst) < 0) return fail("!  Format non compatible with Cardomex ! (Inst = " + std::to_string(b.Inst) + ")");
    if (b.Jobt < 1 || b.Jobt > 4) return fail("! Jobt must be 1 to 4 (fits 1, 2; simulations 3, 4) !");
    if (first && blocks.empty()) *first = b;
    if (nbac < 2) return fail(" ! At least two background points are needed !");
    if (nbac > 100) return fail(" ! WARNING: too many background parameters ! (at most 100)");
    if (npeak < 0) return fail(" ! The number of peaks can not be negative !");
    s.Background_Only = npeak == 0;  // a block without peaks fits its background
    if (npeak > 100) return fail(" ! Too many peaks ! (at most 100)");
    if (s.Ncyc <= 0) s.Ncyc = 30;
    if (!L.get(line) || !reals(line, 2, v)) return fail(" ! Wrong PIK file format ! (expected: Lambda1 Lambda2)");
    s.Lambda1 = v[0], s.Lambda2 = v[1];
    for (int g = 0; g < 9; ++g) {
      if (!L.get(line) || !reals(line, 2, v) || !integral(v[1]))
        return fail(" ! Wrong PIK file format ! (expected: value and code of global parameter " + std::to_string(g + 1) + ")");
      const int code = static_cast<int>(v[1]);
      if (g == 0) s.Ka_Ratio = v[0], s.Ka_Ratio_Flag = code;
      else if (g < 3) (g == 1 ? s.S_L : s.D_L) = v[0], s.Asym_Flags[g - 1] = code;
      else s.Glb_Par[g - 3] = v[0], s.Glb_Flags[g - 3] = code;
    }
    if (s.D_L <= 1.0e-6f) s.D_L = 0;
    for (int j = 0; j < nbac; ++j) {
      if (!L.get(line) || !reals(line, 3, v) || !integral(v[2]))
        return fail(" ! Wrong PIK file format ! (expected: 2theta, height and code of background point " +
                    std::to_string(j + 1) + ")");
      s.Bac_Points.push_back({v[0], v[1]});
      s.Bac_Flags.push_back(static_cast<int>(v[2]));
    }
    s.Ang_init = std::min(s.Ang_init, s.Bac_Points.front()[0]);
    s.Ang_fin = std::max(s.Ang_fin, s.Bac_Points.back()[0]);
    for (int j = 0; j < npeak; ++j) {
      if (!L.get(line) || !reals(line, 8, v))
        return fail(" ! Wrong PIK file format ! (expected: position, intensity, FWHM and eta shifts and four codes of peak " +
                    std::to_string(j + 1) + ")");
      pf::CW_Peak p;
      p.Position = v[0], p.Intensity = v[1], p.Shift_Fwhm = v[2], p.Shift_Eta = v[3];
      for (int k = 0; k < 4; ++k) p.Flags[k] = static_cast<int>(v[4 + k]);
      s.Peaks.push_back(p);
    }
    if (b.Jobt == 2 || b.Jobt == 4) s.Ka_Ratio = 0, s.Ka_Ratio_Flag = 0;
    blocks.push_back(b);
    cont = b.Cont;
  }
  return true;
}

// ---- The fit ----------------------------------------------------------------------

namespace {

std::string num(float v) {
  std::ostringstream o;
  o << v;
  return o.str();
}

bool screen_run(const Cardomex& c) { return !(c.command_file_mode && nobody_to_answer()); }

void lsq_window_line(Cardomex& c, const std::string& text) {
  auto& m = cwl_module(c);
  m.lsq_lines.push_back(text);
  if (!screen_run(c)) return;
  if (!rwkit::window_exists(m.lsq_window)) {
    m.lsq_window = rwkit::create_window("L.S. refinement of CWL data: ", 0.05, 0.05, 0.45, 0.35, {},
                                        rwkit::load_icon("cardomex_icon"));
    if (m.lsq_window) rwkit::capture_mouse_events(m.lsq_window, drag_proc, rwkit::MouseTextDrag);
  }
  rwkit::write_scroll_line(m.lsq_window, text, text.empty() ? 0 : -1);
}

}  // namespace

int cwl_fit_range(Cardomex& c, const std::vector<float>& x0, const std::vector<float>& y0,
                  const std::vector<float>& s0, std::string& why) {
  auto& m = cwl_module(c);
  m.file_code = cwl_file_code(m.fit_data_file);
  if (c.log_window_on) {
    write_log_file(c, " ");
    write_log_file(c, " > fit_file_name : " + trim(m.fit_data_file));
    write_log_file(c, " > file_code     : " + m.file_code);
  }
  // A fit's profile file shown: the data file its header names becomes the
  // program's file and folder.
  if (!m.control_file_mode && c.current_format == 100) {
    const std::string folder = platform::folder_part(trim(m.fit_data_file));
    if (!folder.empty()) get_name_directory(m.fit_data_file, c.selected_short_name, c.working_directory);
  }
  const bool single = m.Jobt == 2 || m.Jobt == 4;
  if (single) m.setup.Ka_Ratio = 0, m.setup.Ka_Ratio_Flag = 0;
  pf::CW_Fit_Setup st = m.setup;
  if (single) st.Lambda2 = st.Lambda1;
  st.Doublet_By_Job = true, st.Job_Doublet = !single;  // a doublet also of equal wavelengths
  st.Degree_Factor_Product = true;
  st.Ask_Every_Run = true;  // "Continue ?" after every run that has not converged
  const pf::CW_Fit_Setup asked = st;  // the listing's range and background points
  // the plot title keeps its leading blanks
  const std::string title =
      m.control_file_mode ? platform::file_name_part(m.fit_data_file) : text::rtrim(c.title, " \t\r\n");

  // The points in increasing x order.
  std::vector<std::size_t> order(std::min(x0.size(), y0.size()));
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return x0[a] < x0[b]; });
  std::vector<float> x, y, var;
  // a free-format (format 1) pattern is weighted by its counts, sqrt(y)
  const bool counts = m.fit_data_format == 1;
  for (const std::size_t i : order) {
    x.push_back(x0[i]);
    y.push_back(y0[i]);
    float s = i < s0.size() ? s0[i] : 0.0f;
    if (counts) {
      s = std::sqrt(y0[i]);
      if (!(s > 1.0e-5f)) s = 1.0f;
    }
    var.push_back(s * s);
  }
  const float lo = std::min(st.Ang_init, st.Ang_fin), hi = std::max(st.Ang_init, st.Ang_fin);
  float first = 0, last = 0;
  int inside = 0;
  for (const float v : x)
    if (v >= lo && v <= hi) {
      if (inside++ == 0) first = v;
      last = v;
    }
  if (m.Jobt <= 2) {
    if (inside < 2) {
      // told here: the callers add no box of their own for an empty why
      message_logged_as(c, " => Decrease the X range", "Cardomex message:  Error allocating arrays !  ",
                        " => Error allocating arrays:  Decrease the X range !");
      if (c.command_file_mode)
        std::cerr << "cardomex: " << inside << " point(s) of " << platform::file_name_part(m.fit_data_file)
                  << " between " << num(lo) << " and " << num(hi) << ": nothing to fit\n";
      why.clear();
      return 0;
    }
    st.Ang_init = first, st.Ang_fin = last;
  }
  // the range the FWHM dialog offers after a fit of U, V, W and Z
  c.dlg.fit_2theta_min = st.Ang_init, c.dlg.fit_2theta_max = st.Ang_fin;

  // Listing header with the starting values.
  pf::CW_Fit start;
  if (!pf::CW_Layout(st, start, why)) return 0;
  std::ostringstream out;
  // The listing gives the program's wavelengths.
  pf::CW_Fit_Setup shown = st;
  shown.Lambda1 = c.default_wavelength, shown.Lambda2 = c.second_wavelength;
  shown.Ang_init = asked.Ang_init, shown.Ang_fin = asked.Ang_fin;
  pf::CW_Fit head = start;
  for (std::size_t j = 0; j < head.Bac_Pos.size() && j < asked.Bac_Points.size(); ++j)
    head.Bac_Pos[j] = asked.Bac_Points[j][0];
  pf::CW_Report_Header(head, shown, title, out, false);
  if (c.log_window_on) {
    // The header in the log: its two first blank lines, no other, and the
    // log's own labels of the starting values.
    static const std::pair<const char*, const char*> labels[] = {
        {" => Wave (A)               :", " => Wave (A)                :"},
        {" => Global parameters                 Flag", " => Global parameters                   Flag"},
        {" => Kalph2/Kalph1 ratio    :", " => Kalph2/Kalph1 ratio     : "},
        {" => Asymmetry parameter S_L:", " => Asymmetry parameter(S_L): "},
        {" => Asymmetry parameter D_L:", " => Asymmetry parameter(D_L): "},
        {" => Parameter  U           :", " => Parameter  U        :"},
        {" => Parameter  V           :", " => Parameter  V        :"},
        {" => Parameter  W           :", " => Parameter  W        :"},
        {" => Parameter  Z           :", " => Parameter  Z        :"},
        {" => Parameter Eta0         :", " => Parameter Eta0      :"},
        {" => Parameter  X           :", " => Parameter  X        :"}};
    std::istringstream h(out.str());
    int n = 0;
    for (std::string l; std::getline(h, l); ++n) {
      if (trim(l).empty()) {
        if (n < 2) write_log_file(c, " ");
        continue;
      }
      for (const auto& [listing, log] : labels)
        if (l.rfind(listing, 0) == 0) {
          l = log + l.substr(std::string(listing).size());
          break;
        }
      write_log_file(c, l);
    }
  }
  m.Npeak = start.Nact;
  if (!cwl_open_result_tables(c, why)) return 0;
  m.lsq_lines.clear();
  lsq_window_line(c, " TITLE: " + title);
  lsq_window_line(c, "");

  if (m.Jobt >= 3) {
    if (!cardomex_files::replace_text_file(m.file_code + "_PF.OUT", out.str(), &why)) return 0;
    m.fit = start;
    return cwl_profile_simulation(c, why) ? 2 : 0;
  }

  auto progress = [&](const std::string& line) {
    out << line << "\n";
    lsq_window_line(c, line);
  };
  bool declined = false;  // the user answered No to "Continue ?"
  // A fit that fails after it started leaves its listing: the header, the
  // cycles and the report, as far as they came.
  const auto failed = [&](const std::string& said) {
    why = said;
    std::string werr;
    if (!cardomex_files::replace_text_file(m.file_code + "_PF.OUT", out.str(), &werr))
      why += "; " + m.file_code + "_PF.OUT can not be written: " + werr;
    return 0;
  };
  auto more = [&](const pf::CW_Fit& f) {
    if (!screen_run(c) || m.command_line_mode) return false;
    lsq_window_line(c, " => " + text::rtrim(f.Message, " \n\r"));
    declined = rwkit::message_box("Continue ?", "Profile fitting",
                                  rwkit::add_bit_2(rwkit::MB_YESNO, rwkit::MB_ICONQUESTION)) != rwkit::IDYES;
    return !declined;
  };
  if (!pf::CW_Peak_Fit(st, x, y, var, m.fit, why, more, progress)) return failed(why);
  const auto& f = m.fit;
  pf::CW_Report_Final(f, out, true);
  for (const auto& l : pf::CW_Final_Report(f)) lsq_window_line(c, l);
  lsq_window_line(c, " => " + text::rtrim(f.Message, " \n\r"));
  pf::CW_Store_Back(f, st);
  st.Lambda2 = m.setup.Lambda2;
  m.setup = st;
  // The fit's U, V, W, Z are the Caglioti law of the FWHM curve.
  c.dlg.caglioti_u = st.Glb_Par[0], c.dlg.caglioti_v = st.Glb_Par[1];
  c.dlg.caglioti_w = st.Glb_Par[2], c.dlg.caglioti_z = st.Glb_Par[3];
  c.dlg.fit_refined_uvwz = st.Glb_Flags[0] && st.Glb_Flags[1] && st.Glb_Flags[2] && st.Glb_Flags[3];
  if (f.Fit_Cond.Reached) {
    if (!m.command_line_mode) {
      // the box, and the log in its own words below
      message_unlogged(c, " Convergence Reached! ", "Cardomex message: profile fitting ");
      if (c.log_window_on) {
        write_log_file(c, " => Profile fitting:  Convergence Reached !");
        write_log_file(c, " ");
      }
    } else {
      std::cerr << "cardomex: " << platform::file_name_part(m.fit_data_file) << ": " << text::rtrim(f.Message, " \n\r") << "\n";
    }
    // The range of the first fit of a selection joins the fitted ranges
    // that the plot marks (in the excluded regions' colour).
    Dialog_State& d = c.dlg;
    if (!m.fit_shown && d.nb_excluded_regions < static_cast<int>(d.excluded_min.size())) {
      d.excluded_min[static_cast<std::size_t>(d.nb_excluded_regions)] = st.Ang_init;
      d.excluded_max[static_cast<std::size_t>(d.nb_excluded_regions)] = st.Ang_fin;
      ++d.nb_excluded_regions;
    }
    d.excluded_regions_on = true;  // the excluded regions, the fitted range among them, in force
  } else if (!declined || f.End_Unusable) {
    // After a No the window shows why; a fit found unusable at its end is still said.
    message(c, "! " + text::rtrim(f.Message, " \n\r"), "Cardomex message: profile fitting ");
  }
  if (!std::isfinite(f.Fit_Chi2)) return failed(" => The final Chi2 is not a number: no result file written");
  // a fit this exact is taken as failed
  if (f.Fit_Chi2 < 1.0e-6f) return failed(" => The final Chi2 is below 1e-6: no result file written");
  m.listing = out.str();
  return 1;
}

bool cwl_profile_fitting(Cardomex& c, const std::vector<float>& x, const std::vector<float>& y,
                         const std::vector<float>& s, std::string& why) {
  const int done = cwl_fit_range(c, x, y, s, why);
  if (done != 1) return done == 2;
  auto& m = cwl_module(c);
  if (!cardomex_files::replace_text_file(m.file_code + "_PF.OUT", m.listing, &why)) return false;
  if (!cwl_output_files(c, why) || !cwl_xrf_output_window(c, why)) return false;
  if (m.create_irf_file && platform::file_name_part(trim(m.fit_data_file)).find('.') != std::string::npos) {
    if (c.log_window_on) {
      write_log_file(c, " Create IRF file  :");
      write_log_file(c, "  > fit_file_name : " + trim(m.fit_data_file));
    }
    message_unlogged(c, m.file_code + "_PF.IRF FILE has been created", "Cardomex message:");  // the log has its lines
  }
  if (m.Cont != 1 && !m.control_file_mode && !m.auto_search && !m.command_line_mode) cwl_fit_final_plot(c, 0);
  return true;
}

// ---- Automatic single-peak fit ---------------------------------------------------------

bool cwl_single_peak_setup(Cardomex& c, const std::string& mode, float x_low, float x_high, std::vector<float>& x,
                           std::vector<float>& y, std::vector<float>& sg) {
  auto& m = cwl_module(c);
  const int k = c.selected_pattern >= 1 && c.selected_pattern <= c.nb_patterns ? c.selected_pattern : c.nb_patterns;
  if (k < 1) {
    warning_no_file(c);
    return false;
  }
  const Pattern& p = c.pat[k - 1];
  m.fit_data_file = trim(p.file.file_name).empty() ? trim(c.current_file) : p.file.file_name;
  m.fit_data_format = p.file.format_number;
  m.fit_data_zdvr = p.ZDVR_format;
  if (x_low > x_high) std::swap(x_low, x_high);
  // The range: from the first point above x_low to the last one up to x_high.
  int i1 = -1, i2 = -1;
  for (int i = 0; i < p.nombre_de_points; ++i)
    if (p.X[i] > x_low) {
      i1 = i;
      break;
    }
  if (i1 >= 0) {
    i2 = p.nombre_de_points - 1;
    for (int i = i1 + 1; i < p.nombre_de_points; ++i)
      if (p.X[i] > x_high) {
        i2 = i - 1;
        break;
      }
  }
  // A straight background needs two points; a range shorter than the
  // refined parameters is the fit's own report.
  if (i1 < 0 || i2 - i1 + 1 < 2) {
    message(c, "! Automatic fit of a single peak: " + std::to_string(i1 < 0 ? 0 : i2 - i1 + 1) +
                   " point(s) between " + num(x_low) + " and " + num(x_high) +
                   ": at least 2 are needed !",
            "Cardomex message: Profile fitting");
    return false;
  }
  auto& s = m.setup;
  s.Ang_init = p.X[i1], s.Ang_fin = p.X[i2];
  s.Bac_Points = {{p.X[i1], p.Y[i1]}, {p.X[i2], p.Y[i2]}};
  s.Bac_Flags = {1, 1};
  const float slope = (p.Y[i2] - p.Y[i1]) / (p.X[i2] - p.X[i1]);
  auto bgr = [&](float x) { return p.Y[i1] + (x - p.X[i1]) * slope; };
  float ymax = 1.0e-9f, xm = m.last_singlepeak_xm;
  for (int i = i1; i <= i2; ++i)
    if (p.Y[i] > ymax) ymax = p.Y[i], xm = p.X[i];
  m.last_singlepeak_xm = xm;
  double sw = 0, sm = 0;
  for (int i = i1; i <= i2; ++i) {
    const double w = p.Y[i] - bgr(p.X[i]);
    sw += w, sm += w * (p.X[i] - xm) * (p.X[i] - xm);
  }
  const double m2 = sw != 0 ? sm / sw : 0;
  float h0 = static_cast<float>(std::sqrt(2 * std::log(2.0)) * std::sqrt(std::fabs(m2)));
  if (!(h0 > 0)) h0 = 4 * (p.X[i2] - p.X[i1]) / static_cast<float>(i2 - i1);
  s.Glb_Par[2] = 0;  // W
  if (s.Peaks.empty()) s.Peaks.resize(1);
  s.Peaks.resize(1);
  auto& pk = s.Peaks[0];
  pk.Active = 1;
  pk.Position = xm, pk.Intensity = h0 * (ymax - bgr(xm)), pk.Shift_Fwhm = h0;
  m.n_fit_peaks = 1;
  m.add_peaks_mode = false;  // the clicks no longer add peaks to this set-up
  // Wavelengths.
  const std::string t = u_case(trim(mode));
  if (t.empty() || t == "CMD") {
    m.Jobt = 2;
  } else {
    static const char* const anodes[] = {"CU", "MO", "CO", "FE"};
    const std::string end = t.size() >= 2 ? t.substr(t.size() - 2) : t;
    for (std::size_t a = 0; a < 4; ++a)
      if (end == anodes[a]) s.Lambda1 = c.kalpha_wavelengths[a][0], s.Lambda2 = c.kalpha_wavelengths[a][1];
    s.Ka_Ratio = 0.5f, s.Ka_Ratio_Flag = 1;
    m.Jobt = 1;
    c.default_wavelength = s.Lambda1, c.second_wavelength = s.Lambda2, c.lambda_ratio = 0.5f;
  }
  // one wavelength: Lambda1 and Lambda2 stay as they are
  // The automatic mode of the fitting procedure: no dialog, 99 cycles.
  s.Ncyc = 99;
  s.Glb_Par[4] = 1.0e-5f;  // eta0
  s.Glb_Flags[4] = 1;
  pk.Flags[0] = pk.Flags[1] = pk.Flags[2] = 1;
  m.create_irf_file = m.create_ipc_file = false;
  m.dialog_again = false;
  m.control_file_mode = false, m.auto_search = false;
  m.Cont = 0, m.Inte = 1, m.Inst = cwl_inst_of_format(m.fit_data_format);
  m.data_x.assign(p.X.begin(), p.X.begin() + p.nombre_de_points);
  m.data_y.assign(p.Y.begin(), p.Y.begin() + p.nombre_de_points);
  m.data_s.clear();
  for (int i = 0; i < p.nombre_de_points; ++i) m.data_s.push_back(i < static_cast<int>(p.sigY.size()) ? p.sigY[i] : sigma_of(p.Y[i]));
  x.assign(p.X.begin() + i1, p.X.begin() + i2 + 1);
  y.assign(p.Y.begin() + i1, p.Y.begin() + i2 + 1);
  sg.clear();
  for (int i = i1; i <= i2; ++i) sg.push_back(i < static_cast<int>(p.sigY.size()) ? p.sigY[i] : sigma_of(p.Y[i]));
  return true;
}

int fit_single_peak_procedure(Cardomex& c, const std::string& mode, float x_low, float x_high) {
  std::vector<float> x, y, sg;
  if (!cwl_single_peak_setup(c, mode, x_low, x_high, x, y, sg)) return 1;
  auto& m = cwl_module(c);
  // The pattern fitted, whole: the fit's curves take the plot's patterns.
  const int fitted = c.selected_pattern >= 1 && c.selected_pattern <= c.nb_patterns ? c.selected_pattern : c.nb_patterns;
  const Pattern& was = c.pat[static_cast<std::size_t>(fitted - 1)];
  const std::vector<float> whole_x = was.X, whole_y = was.Y, whole_sig = was.sigY;
  const int whole_n = was.nombre_de_points;
  std::string why;
  if (!cwl_profile_fitting(c, x, y, sg, why)) {
    if (!m.command_line_mode) m.fit_requested = false;  // a picking under way ends with it
    if (!why.empty())
      message(c, "! Profile fitting of " + platform::file_name_part(m.fit_data_file) + ": " + trim(why),
            "Cardomex message: Profile fitting");
    return 1;
  }
  if (!m.command_line_mode) {
    // The observed curve of the fit is the pattern fitted: it gets its
    // points back, beyond the range too, so that the next fit can take
    // another peak of it. Another pattern's slot holds a fit curve now.
    if (fitted == 1 && c.nb_patterns >= 1 && c.pat[0].fit_result) {
      Pattern& p = c.pat[0];
      p.X = whole_x, p.Y = whole_y, p.sigY = whole_sig, p.nombre_de_points = whole_n;
      calcul_extrema(c);
    }
    m.fit_requested = false;
    m.fit_shown = true;
    update_fit_menu_item(0);
    if (c.main_window) dessin(c);
  }
  return 0;
}

// ---- Fits from a control file -----------------------------------------------------------

void cwl_profile_fitting_start(Cardomex& c) {
  auto& m = cwl_module(c);
  std::string pik;
  if (!rwkit::get_open_file_name(pik, {{"Profile fitting input files", "*.PIK;*.NEW;*.pik;*.new"}},
                                 "Select Profile fitting input file to edit", c.working_directory))
    return;
  // the control file names the program's folder and file until a data file is chosen
  get_name_directory(pik, c.selected_short_name, c.working_directory);
  std::string why;
  std::vector<Cwl_Block> blocks;
  // The blocks before a bad one are fitted and keep their results; the
  // bad one is named after them.
  std::string bad;
  Cwl_Block first;
  first.Jobt = 0;
  bool read = read_cwl_control_file(pik, blocks, bad, &first);
  // A format code that is not taken is told in a box of its own, the
  // control file in a second one, before anything is copied or asked.
  if (!read && blocks.empty() && first.Jobt == 0) {
    if (const auto at = bad.find("!  Format non compatible"); at != std::string::npos) {
      message(c, bad.substr(at), "Cardomex message: ");
      message(c, pik, "Cardomex message: ");
    } else {
      message(c, bad, "Cardomex message: ");
    }
    return;
  }
  // A ".new" control file of an earlier fit is copied to its ".pik", which
  // is read from now on.
  if (const std::string name = platform::file_name_part(pik);
      name.size() >= 4 && l_case(name.substr(name.size() - 4)) == ".new") {
    const std::string copy = pik.substr(0, pik.size() - 3) + "pik";
    if (!copy_new_control_file(pik, copy, why)) {
      message(c, "! " + why, "Cardomex message: ");
      return;
    }
    pik = copy;
    blocks.clear(), bad.clear();
    first = Cwl_Block{};
    first.Jobt = 0;
    read = read_cwl_control_file(pik, blocks, bad, &first);
  }
  if (!read && blocks.empty()) {
    // A first block whose title and second line read asks for its data
    // file before the lines after them are found wrong.
    if (first.Jobt == 1 || first.Jobt == 2) {
      std::string data;
      const File_Filter ff = pattern_format_filter(c, cwl_format_of_inst(first.Inst));
      if (!rwkit::get_open_file_name(data, {{ff.description, ff.pattern}, {"All files", "*"}}, "Select a data file:",
                                     platform::folder_part(pik)))
        return;
    }
    message(c, bad, "Cardomex message: ");
    return;
  }
  const auto tell_bad = [&] {
    if (!bad.empty()) message(c, bad, "Cardomex message: ");
  };
  m.fit_input_file = pik;
  const bool fits = std::any_of(blocks.begin(), blocks.end(), [](const Cwl_Block& b) { return b.Jobt <= 2; });
  std::vector<float> x, y, s;
  if (fits) {
    std::string data;
    const int format = cwl_format_of_inst(blocks.front().Inst);
    const File_Filter ff = pattern_format_filter(c, format);
    if (!rwkit::get_open_file_name(data, {{ff.description, ff.pattern}, {"All files", "*"}}, "Select a data file:",
                                   platform::folder_part(pik)))
      return;
    reinitialisation(c);
    get_name_directory(pik, c.selected_short_name, c.working_directory);
    c.current_file = data;
    c.current_format = format;
    lecture_fichier(c);
    if (!c.data_read_ok || c.nb_patterns < 1) return tell_bad();
    const Pattern& p = c.pat[c.nb_patterns - 1];
    x.assign(p.X.begin(), p.X.begin() + p.nombre_de_points);
    y.assign(p.Y.begin(), p.Y.begin() + p.nombre_de_points);
    for (int i = 0; i < p.nombre_de_points; ++i) s.push_back(i < static_cast<int>(p.sigY.size()) ? p.sigY[i] : sigma_of(p.Y[i]));
    m.fit_data_file = data;
    m.fit_data_format = format;
    m.fit_data_zdvr = p.ZDVR_format;
  } else {
    m.fit_data_file = pik;  // a simulation has no data file
  }
  m.control_file_mode = true;
  bool any = false, fit_error = false;
  for (const auto& b : blocks) {
    m.title = b.title;
    m.setup = b.setup;
    m.Inte = b.Inte, m.Inst = b.Inst, m.Jobt = b.Jobt, m.Cont = b.Cont;
    m.create_irf_file = b.Irf != 0;
    m.n_fit_peaks = static_cast<int>(b.setup.Peaks.size());
    why.clear();
    if (!cwl_profile_fitting(c, x, y, s, why)) {
      close_reading_data_box(c);
      // A fit that failed is told; the blocks after it are fitted still.
      // A range without points has been told already and is no fit error.
      if (!why.empty()) {
        message(c, "! " + platform::file_name_part(pik) + ", block \"" + trim(b.title) + "\": " + trim(why),
              "Cardomex message: ");
        fit_error = true;
      }
      continue;
    }
    any = true;
  }
  m.control_file_mode = false;
  tell_bad();
  // A block whose lines after the second do not read, or a fit that
  // failed, ends the command without the profile of the blocks before it.
  const bool wrong_format = bad.find("Wrong PIK file format") != std::string::npos;
  if (!any || !fits || wrong_format || fit_error) return;
  cwl_show_result_file(c);
}

// ---- Commands ----------------------------------------------------------------------------

namespace {

void plot_x_range(Cardomex& c, float& lo, float& hi) {
  if (c.zoom_on || c.range_from_command) {
    lo = c.zoom_xmin, hi = c.zoom_xmax;
  } else {
    calcul_extrema(c);
    lo = c.data_x_min, hi = c.data_x_max;
  }
}

}  // namespace

bool cwl_fit_command(Cardomex& c, int id) {
  static const std::pair<int, std::pair<const char*, const char*>> single[] = {
      {616, {"", "> Automatic fit of a single peak:"}},
      {617, {"CU", "> Automatic fit of a cupper Kalpha doublet:"}},
      {618, {"MO", "> Automatic fit of a molybenum Kalpha doublet:"}},
      {619, {"CO", "> Automatic fit of a cobalt Kalpha doublet:"}},
      {620, {"FE", "> Automatic fit of a iron Kalpha doublet:"}}};
  for (const auto& [n, what] : single) {
    if (n != id) continue;
    if (c.log_window_on) write_log_file(c, what.second);
    if (c.nb_patterns < 1) {
      warning_no_file(c);
      return true;
    }
    float lo = 0, hi = 0;
    plot_x_range(c, lo, hi);
    fit_single_peak_procedure(c, what.first, lo, hi);
    return true;
  }
  if (id == 612) {
    cwl_profile_fitting_command(c);
    return true;
  }
  if (id == 614) {
    if (c.log_window_on) write_log_file(c, "> Profile fitting from a PIK file:");
    cwl_profile_fitting_start(c);
    if (c.nb_patterns > 0) modification_menus(c);  // a data file read, shown or not
    return true;
  }
  return false;
}

bool cwl_fit_keyword(Cardomex& c, const std::string& keyword, const std::vector<std::string>& items,
                     std::string& why) {
  std::string mode = "CMD";
  if (keyword.rfind("FIT_SINGLE_DOUBLET_", 0) == 0) mode += "_" + keyword.substr(19);
  // Two limits replace the range, each one that reads, and stay for the
  // later keywords; without them a command file's range is the one it keeps.
  float lo = 0, hi = 0;
  if (c.command_file_mode) {
    lo = c.zoom_xmin, hi = c.zoom_xmax;
  } else {
    plot_x_range(c, lo, hi);
  }
  if (items.size() == 2) {
    read_real(items[0], lo);
    read_real(items[1], hi);
    if (lo > hi) std::swap(lo, hi);
    if (c.command_file_mode) c.zoom_xmin = lo, c.zoom_xmax = hi;
  }
  auto& m = cwl_module(c);
  m.command_line_mode = true;
  const int status = fit_single_peak_procedure(c, mode, lo, hi);
  m.command_line_mode = false;
  if (status != 0) {
    why = "! The automatic fit of a single peak between " + num(lo) + " and " + num(hi) + " failed !";
    return false;
  }
  // Its files are written and say so: the command file fails with it.
  if (!m.fit.Fit_Cond.Reached) {
    why = "! The automatic fit of a single peak between " + num(lo) + " and " + num(hi) +
          " did not end with a usable result: " + text::rtrim(m.fit.Message, " \n\r") + " !";
    return false;
  }
  return true;
}

}  // namespace cardomex

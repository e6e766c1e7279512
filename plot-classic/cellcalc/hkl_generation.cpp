// The reflection list of a cell and a space group between two 2theta
// limits: the dialog, the library's generator, the two list files and the
// window that shows the first.
#include <algorithm>
#include <cmath>
#include <sstream>

#include "kits/rwkit/rwkit.h"
#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/crystal/reflct_util/reflections_utilities.h"
#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "lib/symmetry/spacegroups/sg_builders.h"
#include "platform/os.h"
#include "plot-classic/cellcalc/cellcalc.h"
#include "plot-classic/dialogs/box_tools.h"
#include "plot-classic/shell/file_commands.h"
#include "plot-classic/writers/text_files.h"

namespace cardomex {

namespace {

namespace CM = TELK_Crystal_Metrics;
namespace RU = TELK_Reflections_Utilities;
namespace CS = TELK_Crystallographic_Symmetry;
using fortran_io::write_F;
using fortran_io::write_I;

// Smallest cell value and wavelength accepted; a 2theta limit below it counts as not given.
constexpr float eps = 1.0e-6f;

// Fixes the width both ways: a shorter text is filled with blanks, a longer one is cut to w
// characters.
std::string padded(std::string s, std::size_t w) {
  s.resize(w, ' ');
  return s;
}

// Both list files: the report with multiplicities, and the 2theta list.
void write_lists(const Cardomex& c, const std::vector<Hkl_Line>& list, std::string& out, std::string& txt) {
  const std::array<float, 6>& g = c.hkl_cell;
  const std::string symbol = padded(" " + c.gen_spg_symbol, 20), title = padded(c.gen_title, 32);
  std::string cell_lengths, cell_angles;
  for (int i = 0; i < 3; ++i) cell_lengths += write_F(g[i], 10, 5), cell_angles += write_F(g[i + 3], 10, 5);
  // Writes the same heading to either file; lead starts each line, a blank for the report and "!"
  // for the 2theta list.
  const auto head = [&](const char* lead, std::string& f) {
    const std::string m = lead;
    f += m + "HKL list generation:\n" + m + "-------------------\n" + m + "\n";
    f += m + "Title:       " + title + "\n";
    f += m + "Wavelength:  " + write_F(c.gen_wavelength, 10, 5) + "\n";
    f += m + "2theta_min:  " + write_F(c.gen_2theta_min, 10, 5) + "\n";
    f += m + "2theta_max:  " + write_F(c.gen_2theta_max, 10, 5) + "\n";
    f += m + "Space group: " + symbol + "\n";
    f += m + "Cell parameters: " + cell_lengths + "\n";
    f += m + "Cell angles:     " + cell_angles + "\n";
    f += m + "\n" + m + "> Number of reflexions: " + write_I(static_cast<long long>(list.size()), 6) + "\n" + m + "\n";
  };
  head(" ", out);
  out += "          h   k   l   mult     stl(A-1)    d_hkl(A)    2theta(deg)\n \n";
  head("!", txt);
  txt += "!         2theta(deg)    h   k   l\n!\n";
  int n = 0;
  for (const Hkl_Line& r : list) {
    // stl is sin(theta)/lambda, which equals 1/(2d), so d = 0.5/stl. With stl 0.25 and a
    // wavelength of 1.5406, d is 2.0 and 2theta about 45.3 degrees.
    const float d = 0.5f / r.stl, tt = calcul_2theta(r.stl, c.gen_wavelength);
    const std::string hkl = write_I(r.h, 4) + write_I(r.k, 4) + write_I(r.l, 4);
    out += write_I(++n, 6) + " " + hkl + write_I(r.mult, 6) + "      " + write_F(r.stl, 8, 5) + "    " +
           write_F(d, 8, 5) + "        " + write_F(tt, 7, 3) + "\n";
    txt += write_F(tt, 7, 3) + "   (" + hkl + ")\n";
  }
}

}  // namespace

// Picks the crystal system from the highest range downwards, so the first test met decides: group
// 62 fails 195, 143 and 75 and stops at 16, orthorhombic. Groups 143 to 194 all take the hexagonal
// constraint, the trigonal ones included. A number outside 1 to 230 leaves the cell as it was.
void verif_cell_parameters(int group, std::array<float, 6>& g) {
  const char* system = group >= 195 ? "Cubic"
                       : group >= 143 ? "Hexagonal"
                       : group >= 75  ? "Tetragonal"
                       : group >= 16  ? "Orthorhombic"
                       : group >= 3   ? "Monoclinic"
                                      : "Triclinic";
  if (group < 1 || group > 230) return;
  CM::Vec3 lengths{g[0], g[1], g[2]}, angles{g[3], g[4], g[5]};
  CM::Constrain_Cell_To_System(system, lengths, angles);
  g = {lengths[0], lengths[1], lengths[2], angles[0], angles[1], angles[2]};
}

// Gets the arcsine of x = lambda·s through the arctangent. For x = 0.5 the quotient is 0.577, the
// arctangent 30 degrees and the result 60. An x of 1 or more returns 180 first, which keeps the
// square root away from zero and from negative values.
float calcul_2theta(float s, float lambda) {
  const float x = lambda * s;
  if (x * x >= 1.0f) return 180.0f;
  return 2.0f * std::atan(x / std::sqrt(1.0f - x * x)) * 180.0f * (1.0f / 3.14159265f);
}

// The list is emptied first, so it is also empty after a failure; why is set only when the result
// is false.
bool generate_hkl_list(const std::array<float, 6>& g, const std::string& symbol, float stl_min, float stl_max,
                       std::vector<Hkl_Line>& list, std::string& why) {
  list.clear();
  // The library reports through flags that outlive a call, so they are reset before the cell is
  // built; otherwise an earlier error would be taken for this one.
  CM::Init_Err_Crys();
  CM::Cell_Type cell;
  CM::Set_Crystal_Cell({g[0], g[1], g[2]}, {g[3], g[4], g[5]}, cell);
  // Written as a negated comparison so that a volume that is not a number is refused too.
  if (CM::Crys_Err_Flag || !(cell.Cell_Vol > 0)) {
    why = "the cell parameters form no unit cell";
    return false;
  }
  CS::Init_Err_Symm();
  CS::Space_Group_Type sg;
  CS::Set_SpaceGroup(trim(symbol), sg);
  if (CS::Symm_Error_Flag || sg.Num_Ops < 1) {
    why = "the space group " + trim(symbol) + " cannot be built: " + trim(CS::Symm_Error_Text);
    return false;
  }
  // The generator writes into an array sized beforehand from the library's estimate; at least one
  // element is allocated even when the estimate is zero. Hkl_Gen then sets n to the number in use.
  const int nmax = RU::Get_MaxNumRef(stl_max, cell.Cell_Vol, stl_min);
  std::vector<RU::Reflect_Type> reflex(static_cast<std::size_t>(std::max(nmax, 1)));
  int n = 0;
  RU::Hkl_Gen(cell, sg, true, stl_min, stl_max, n, reflex);
  std::vector<float> s(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) s[static_cast<std::size_t>(i)] = reflex[static_cast<std::size_t>(i)].S;
  std::vector<int> order;
  TELK_Math_General::Sort_R(s, n, order);
  for (int i = 0; i < n; ++i) {
    // Sort_R leaves s in place and returns positions counted from 1, hence the -1. For s = 0.3,
    // 0.1, 0.2 the order is 2, 3, 1, and the lines come out with rising S.
    const RU::Reflect_Type& r = reflex[static_cast<std::size_t>(order[static_cast<std::size_t>(i)] - 1)];
    list.push_back({r.H[0], r.H[1], r.H[2], r.Mult, r.S});
  }
  return true;
}

// Run by hkl_generation only while gen_initialised is false, so later dialogs start from the
// values last kept. A wavelength of 0.1 or more set earlier survives.
void init_hkl_generation_parameters(Cardomex& c) {
  c.hkl_cell = c.cell_parameters;
  if (c.gen_wavelength < 0.1f) c.gen_wavelength = c.kalpha_wavelengths[0][0];  // Cu K-alpha1
  c.gen_2theta_min = 0.0f, c.gen_2theta_max = 180.0f;
  c.gen_title.clear();
  c.gen_initialised = true;
}

// g refers to c.hkl_cell itself, so every change made through it lasts even when the dialog is
// cancelled or refused. c.cell_parameters is written only at the end, once all fields have passed.
bool get_hkl_generation_parameters(Cardomex& c) {
  using namespace box;
  std::array<float, 6>& g = c.hkl_cell;
  for (int i = 0; i < 3; ++i) {
    // Lengths and angles below 0.1 get usable defaults before they are shown.
    if (g[i] < 0.1f) g[i] = 10.0f;
    if (g[i + 3] < 0.1f) g[i + 3] = 90.0f;
  }
  const int shown = c.gen_spg_number >= 1 && c.gen_spg_number <= 230 ? c.gen_spg_number : 1;
  std::vector<std::string> entries;
  for (int n = 1; n <= 230; ++n) entries.push_back(space_group_entry(n));
  DialogItems d;
  Builder b(d);
  const int title = b.field("TITLE :", c.gen_title, 130, {.length = 32});
  static const char* const labels[6] = {"a (A):", "b (A):", "c (A):", "alpha (deg):", "beta (deg) :", "gamma (deg):"};
  int cell_field[6];
  std::array<std::string, 7> shown_text;
  // Slots 0 to 5 hold the cell and slot 6 the wavelength, so one loop can read all seven fields.
  std::array<float, 7> shown_value{};
  for (int i = 0; i < 6; ++i) {
    shown_value[i] = g[i];
    shown_text[i] = write_F(g[i], 10, i < 3 ? 5 : 3);
    cell_field[i] = b.field(labels[i], shown_text[i]);
  }
  shown_value[6] = c.gen_wavelength;
  shown_text[6] = write_F(c.gen_wavelength, 10, 5);
  const int wave = b.field("Enter wavelength (A):", shown_text[6]);
  const int tmin = b.field("2Theta_min (deg):", transf_variable_text_formate(c.gen_2theta_min));
  const int tmax = b.field("2Theta_max (deg):", transf_variable_text_formate(c.gen_2theta_max));
  b.at(8, rwkit::STATIC_TEXT, "Space group:");
  const int list = b.at(138, rwkit::LIST_BOX, "", {.state = shown, .entries = entries}, 110);
  b.next_row(20);
  b.ok_cancel();
  const int pressed = show(c, d, "Enter HKL generation parameters:");
  for (int f : cell_field)
    if (empty(d, f)) return false;
  if (pressed != 1) return false;
  c.gen_title = text::rtrim(text(d, title), " ").substr(0, 32);  // leading blanks are the title's
  std::array<float, 7> v{};
  for (int i = 0; i < 7; ++i) {
    const int f = i < 6 ? cell_field[i] : wave;
    // a field left as shown keeps the whole value its text stands for
    if (trim(text(d, f)) == trim(shown_text[static_cast<std::size_t>(i)]))
      v[static_cast<std::size_t>(i)] = shown_value[static_cast<std::size_t>(i)];
    else if (!real_of(d, f, v[static_cast<std::size_t>(i)]))
      return false;
    // a value read stays, also the one refused (the next dialog shows an
    // unfit cell value as its default)
    if (i < 6)
      g[static_cast<std::size_t>(i)] = v[static_cast<std::size_t>(i)];
    else
      c.gen_wavelength = v[6];
    if (v[static_cast<std::size_t>(i)] < eps) return false;
  }
  float lo = 0, hi = 0;
  if (!real_of(d, tmin, lo)) return false;
  // A lower limit below eps, negative ones included, becomes 0; an upper limit below eps becomes
  // 180.
  if (lo < eps) lo = 0.0f;
  c.gen_2theta_min = lo;
  if (!real_of(d, tmax, hi)) return false;
  if (hi < eps) hi = 180.0f;
  c.gen_2theta_max = hi;
  // Reversed limits fall back to the full range: 90 and 30 become 0 and 180. Equal limits are
  // kept.
  if (c.gen_2theta_max < c.gen_2theta_min) c.gen_2theta_min = 0.0f, c.gen_2theta_max = 180.0f;
  // Item numbers count from 1 while d is indexed from 0. The list box state is the entry's
  // position counted from 1, which is also the group number.
  const int chosen = std::clamp(d[static_cast<std::size_t>(list - 1)].options.state, 1, 230);
  c.gen_spg_number = chosen;
  c.gen_spg_symbol = space_group_symbol(chosen);
  for (int i = 0; i < 6; ++i) c.cell_parameters[static_cast<std::size_t>(i)] = v[static_cast<std::size_t>(i)];
  return true;
}

// The order matters: the dialog supplies group, cell and limits, the cell is then constrained to
// the group, and only after that are the reflections generated and written.
void hkl_generation(Cardomex& c) {
  if (!c.gen_initialised) {
    init_hkl_generation_parameters(c);
    // The dialog fills its list box from the space-group entries, so the symbols are set up before
    // it first opens.
    definition_space_groups();
  }
  if (!get_hkl_generation_parameters(c)) return;
  // Only the reflection cell is constrained; c.cell_parameters keeps what was typed.
  verif_cell_parameters(c.gen_spg_number, c.hkl_cell);
  // Halves 2theta and turns degrees into radians in one factor. A 2theta of 60 gives sin(30°) =
  // 0.5, and at a wavelength of 1.5406 the limit is about 0.3246.
  const float rad = 3.14159265f / 360.0f;
  const float stl_min = std::sin(c.gen_2theta_min * rad) / c.gen_wavelength;
  const float stl_max = std::sin(c.gen_2theta_max * rad) / c.gen_wavelength;
  std::vector<Hkl_Line> list;
  std::string why;
  if (!generate_hkl_list(c.hkl_cell, c.gen_spg_symbol, stl_min, stl_max, list, why)) {
    box::say(c, "! No hkl list: " + why + " !");
    return;
  }
  const std::string folder = platform::current_directory() + "/";
  c.working_directory = folder;  // the next file selector starts beside the lists
  const std::string out_name = folder + "gen_hkl.out", txt_name = folder + "gen_hkl_out.txt";
  std::string out, txt;
  write_lists(c, list, out, txt);
  std::string failure;
  // The second file is tried only after the first was written, so failure describes the one that
  // stopped the command.
  if (!cardomex_files::replace_text_file(out_name, out, &failure) ||
      !cardomex_files::replace_text_file(txt_name, txt, &failure)) {
    box::say(c, "! The hkl list cannot be written: " + failure + " !");
    return;
  }
  // The window is opened from the file just written. If none is created, the mouse capture is
  // skipped and the closing message still names both files.
  c.gen_window = rwkit::create_window("HKL list: " + out_name, 0.5, 0.05, 0.45, 0.45, out_name,
                                      rwkit::load_icon("cardomex_icon"), rwkit::select_font("courier", 9));
  if (c.gen_window) rwkit::capture_mouse_events(c.gen_window, drag_proc, rwkit::MouseTextDrag);
  box::say(c, "hkl list stored in the " + out_name + " and " + txt_name + " file");
}

}  // namespace cardomex

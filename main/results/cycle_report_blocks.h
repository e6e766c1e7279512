// The blocks of the cycle report and what they share within one call.
#pragma once

#include <array>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "lib/maths/strings/fortran_io.h"
#include "main/results/cycle_report.h"
#include "main/results/report_lines.h"

namespace Cycle_Report::detail {

using Run_Model::Control_File_Model;
using Values = std::vector<fortran_io::Value>;

// One call of the report.
struct Report {
  Report(Control_File_Model& model, Cycle_State& state) : m(model), s(state) {}
  Control_File_Model& m;
  Cycle_State& s;
  int cycle = 0, status = 0;
  bool listing = false, summary = false;
  std::ostream* L = nullptr;  // listing, null when its switch is off
  std::ostream* S = nullptr;  // summary, null when its switch is off
  std::ostream* R = nullptr;  // keyword file, null unless summary and Rpa >= 1
  // Shift and sigma by slot of the values being reported.
  std::vector<float> shift, sigma;
};

using report_lines::put;
// A fixed-length text of the model, blank-padded to n.
std::string pad(const std::string& t, std::size_t n);
// Screen lines: a message, a message with an integer (I8), an empty line.
void screen(Report& r, const std::string& text);
void screen_value(Report& r, const std::string& text, int value);
void screen_blank(Report& r);
// A warning to the screen and to the listing, whatever the switches.
void warn(Report& r, const std::string& screen_text, const std::string& listing_text);

// Shift of one value with number k, multiplier `mult`, relaxation `relax`,
// kept at slot `slot` of r.shift and r.sigma.
void shift_value(Report& r, float& value, int k, float mult, float relax, int slot, bool atom_table = false);

// The distance and angle restraints of phase n; the general linear
// restraints (after the patterns).
void Write_Restraint_Reports(Report& r, int n);
void Write_Linear_Restraints(Report& r);

// The displacement waves of a modulated phase n (type +-15): shifts and lines.
void Write_Modulation_Waves(Report& r, int n);

// The magnetic parameters of phase n (domain populations, moments): shifts
// and report lines.
void Write_Magnetic_Results(Report& r, int n);

// The spectrum, absorption and efficiency coefficients of the Laue pattern w
// (shifted already).
void Write_Laue_Globals(Report& r, int w);

// The profile parameters of phase `phase` in pattern `pattern`; false when
// the rebuilt cell is refused (r.s.Error says why).
bool Write_Profile_Results(Report& r, int pattern, int phase);
// The form-factor parameters of the object atoms of phase n: shifts and lines.
void Write_Form_Factor_Block(Report& r, int n);
// The rigid-body parameters of the atoms of phase n (types +-4): shifts and
// lines; pf the print factors of x, y, z, B.
void Write_Rigid_Body_Block(Report& r, int n, const std::array<float, 5>& pf);
// The mode amplitudes (clamped) or TLS terms of phase `phase` (pattern 1
// only): their lines.
void Write_Mode_Amplitudes(Report& r, int pattern, int phase);

}  // namespace Cycle_Report::detail

/*
 * Collects the points lying under the peaks of one profile-matching phase and writes, for each,
 * the net observed value, background and the separate reflection contributions. Spr_File_Text
 * first chooses the phase and numbers its main-wavelength reflections, then gathers the points
 * nearest their positions, and finally evaluates at each point the reflections that the work
 * arrays First and Last assign to it. Those arrays and the positions in w.Refl must already be
 * filled for the same pattern. Write_Spr_File opens no file until the text has been made, then
 * settles the name and a free unit.
 */
#include "main/outputs/spr_file.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>

#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/cycle/background.h"
#include "main/cycle/peak_values.h"

namespace Final_Outputs {

namespace fio = fortran_io;

namespace {

// Both ends of a region count as excluded. Only regions with both a lower and an upper limit are
// looked at.
bool excluded(const Run_Model::Pattern_Record& pat, float x) {
  for (std::size_t k = 0; k < pat.Excl_Low.size() && k < pat.Excl_High.size(); ++k)
    if (x >= pat.Excl_Low[k] && x <= pat.Excl_High[k]) return true;
  return false;
}

}  // namespace

bool Spr_File_Text(const Run_Model::Control_File_Model& m, int p, const Profile_Cw::Pattern_Work& w, std::string& text,
                   std::string& why) {
  const auto& pat = m.Pattern(p);
  const bool tof = pat.Uni == 1;
  if (pat.Uni != 0 && !tof) {
    // Energy-dispersive patterns have no point layout: the counts line only.
    text = "! Npoi  Neff x-unit\n" + fio::write_I(0, 6) + fio::write_I(0, 6) + fio::write_I(pat.Uni, 6) + "\n";
    return true;
  }
  if (p > static_cast<int>(m.Reflections.size())) {
    why = "the pattern has no reflections";
    return false;
  }
  const auto& rows = m.Reflections[static_cast<std::size_t>(p - 1)].Rows;
  // The smallest of the array sizes limits the points, so one index can be used for all of them
  // below.
  const int npts = std::min({pat.NPTS, static_cast<int>(pat.TXV.size()), static_cast<int>(pat.Y.size()),
                             static_cast<int>(pat.VAR.size()), static_cast<int>(w.First.size()), static_cast<int>(w.Last.size())});
  // The phase: the last profile-matching phase with reflections in the pattern.
  int phase = 0;
  // Later phases overwrite earlier ones, so the last match wins. With none, phase stays 0, no
  // point is selected and the file holds only its heading with zero counts.
  for (int f = 1; f <= m.Nph; ++f)
    if (m.Phase(f).Jbt == 2 && m.Reflections[static_cast<std::size_t>(p - 1)].Nref(f) > 0) phase = f;
  // Within-phase numbers of its main-wavelength rows, and the points under them.
  std::vector<int> number(rows.size(), 0), row_of;
  // A set keeps the points distinct and ascending: two reflections nearest the same point give one
  // record.
  std::set<int> points;
  for (std::size_t r = 0; r < rows.size() && r < w.Refl.size(); ++r) {
    if (phase == 0 || rows[r].Phase != phase || rows[r].Component != 1) continue;
    row_of.push_back(static_cast<int>(r));
    // Numbers start at 1, and 0 marks a row that takes no part; the loop over contributions relies
    // on this to skip other phases and wavelengths.
    number[r] = static_cast<int>(row_of.size());
    const float P = w.Refl[r].Pos;
    // Such a reflection keeps its number and can still contribute to neighbouring points; it just
    // selects no point of its own.
    if (P > pat.Thmax || excluded(pat, P)) continue;
    // Rounds to the nearest point: Thmin 10, step 0.1 and P = 10.32 give 3.2 + 1.5 = 4.7, hence
    // point 4 at 10.3. Without a constant step the point is searched for in TXV.
    const int i = pat.Const_Step != 0 ? static_cast<int>(std::floor((P - pat.Thmin) / pat.Step + 1.5f))
                                      : TELK_Math_General::Locate_R(std::span<const float>(pat.TXV.data(), static_cast<std::size_t>(npts)), npts, P);
    if (i >= 1 && i <= npts) points.insert(i);
  }
  const float scale = phase > 0 ? m.In_Pattern(phase, p).Slots.Par(1) : 0.0f;
  std::ostringstream body;
  int neff = 0, N = 0;
  // Kept outside the loop, so one evaluation state serves all the two-theta peak calls.
  Peak_Shapes::Peak_Eval_State st;
  for (int i : points) {
    const auto k = static_cast<std::size_t>(i - 1);
    const float B = Background_Model::Background_At_Point(m, i, p);
    // A point below its background counts as 0, not as a negative intensity.
    const float ynet = std::max(0.0f, pat.Y[k] - B);
    std::vector<float> c;
    int nref1 = 0;
    double S = 0.0;
    // First and Last give a range of rows that may include other phases or components, which the
    // test below leaves out.
    for (int r = w.First[k]; r <= w.Last[k]; ++r) {
      const auto u = static_cast<std::size_t>(r);
      if (r < 0 || u >= rows.size() || number[u] == 0) continue;
      if (nref1 == 0) nref1 = number[u];
      const float v = tof ? Peak_Values::Tof_Peak_Value(m, w, i, r, p) : Peak_Values::Cw_Peak_Value(m, w, i, r, p, st);
      c.push_back(v);
      // The sum carries the phase scale and the row's FF, whereas the contributions listed in the
      // file are the bare peak values.
      S += static_cast<double>(scale) * v * rows[u].FF;
    }
    if (nref1 == 0) nref1 = 1;
    // Numbers are given in row order, so the contributions of a point are consecutive: a first
    // number of 5 and three values give 7. With no contribution nref1 is 1 and nref2 is 0, which a
    // reader can take as an empty range.
    const int nref2 = nref1 + static_cast<int>(c.size()) - 1;
    neff = std::max(neff, nref2);
    // Goes from a within-phase number back to its row and that row's position; a number out of
    // range gives 0.
    const auto pos = [&](int n) {
      return n >= 1 && n <= static_cast<int>(row_of.size()) ? w.Refl[static_cast<std::size_t>(row_of[static_cast<std::size_t>(n - 1)])].Pos
                                                           : 0.0f;
    };
    // A single phase in time of flight: the net observed value first and the
    // calculated profile third; otherwise the phase's Bragg sum first.
    const bool net_first = tof && m.Nph < 2;
    const float yc = k < pat.YC.size() ? pat.YC[k] : 0.0f;
    body << fio::write_I(++N, 6) << fio::write_I(i, 6) << fio::write_I(nref1, 6) << fio::write_I(nref2, 6)
         << fio::write_F(net_first ? ynet : static_cast<float>(S), 12, 3) << fio::write_F(pat.VAR[k], 12, 3)
         << fio::write_F(net_first ? yc : ynet, 12, 3) << fio::write_F(B, 12, 3) << fio::write_F(pat.TXV[k], 12, 3) << fio::write_F(pos(nref1), 12, 3)
         << fio::write_F(pos(std::max(nref2, nref1)), 12, 3) << '\n';
    // The 24 blanks match the four integer fields of the record line, so the values line up under
    // its real columns. A point with no contribution gets no such line.
    for (std::size_t j = 0; j < c.size(); j += 8) {
      body << std::string(24, ' ');
      for (std::size_t q = j; q < std::min(c.size(), j + 8); ++q) body << fio::write_F(c[q], 12, 4);
      body << '\n';
    }
  }
  // The heading comes after the records are built because it needs N and the largest nref2.
  std::ostringstream o;
  o << "! Npoi  Neff x-unit\n" << fio::write_I(N, 6) << fio::write_I(neff, 6) << fio::write_I(pat.Uni, 6) << '\n';
  o << "!    N   (i)  NRef1  NRef2   yobs(i)   sigma2(i)     ycal(i)    backg(i)      "
    << (tof ? "   TOF        TOF1        TOF2" : "2theta     2theta1     2theta2") << '\n';
  o << "!            jLPC_x_Omega(i)(Nref1:Nref2)   ->       Blocks of eight contributions\n";
  o << body.str();
  text = o.str();
  return true;
}

bool Write_Spr_File(const Run_Model::Control_File_Model& m, int p, const Profile_Cw::Pattern_Work& w, std::string& why) {
  std::string t;
  if (!Spr_File_Text(m, p, w, t, why)) return false;
  std::string name = text::rtrim(m.Pattern(p).Spr_Name);
  // Patterns after the first that would write the same file: the pattern
  // number before the extension, so that none overwrites another.
  for (int q = 1; q < p; ++q) {
    // Only earlier patterns that are active and also write this kind of file matter. For pattern
    // 3, run.spr becomes run_3.spr; a name without a dot gets the number at its end.
    const auto& o = m.Pattern(q);
    if (o.Pat_Flag != 0 && o.Ipr == -1 && text::rtrim(o.Spr_Name) == name) {
      const auto dot = name.find('.');
      name.insert(dot == std::string::npos ? name.size() : dot, "_" + std::to_string(p));
      break;
    }
  }
  // The extension is added after the comparison, which therefore works on the names as given in
  // the model.
  if (name.find('.') == std::string::npos) name += ".spr";
  int unit = 0;
  // Takes the first unit from 60 that is not open, so that files already in use are left alone.
  for (unit = 60; unit < 90 && fio::unit_is_open(unit); ++unit) {
  }
  if (!fio::open_unit(unit, name, fio::UnitMode::Replace, &why)) return false;
  *fio::unit_stream(unit) << t;
  return fio::close_unit(unit, &why);
}

}  // namespace Final_Outputs

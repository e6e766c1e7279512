/*
 * Writes one pattern as an IGOR text file: first the waves with the numbers, then the X commands
 * that display them. A first scan of the profile finds its maxima, from which the heights and
 * offsets of the tick rows, the excluded regions and the difference curve are derived. Commands
 * refer to waves by name, so the names in the WAVES lines and in the commands must stay the same.
 * Patterns without observed data take a shorter path with only the calculated curve.
 */
#include "main/outputs/igor_file.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "lib/maths/strings/fortran_io.h"
#include "main/outputs/grace_file.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/job/job.h"

namespace Glb_Slot = Run_Model::Glb_Slot;

namespace Final_Outputs {

bool Write_Igor_File(const Run_Model::Control_File_Model& m, std::ostream& out, int n, int n_ref) {
  namespace fio = fortran_io;
  const auto& p = m.Pattern(n);
  static const Run_Model::Pattern_Reflections none;
  const auto& refl = n >= 1 && n <= static_cast<int>(m.Reflections.size()) ? m.Reflections[static_cast<std::size_t>(n - 1)] : none;
  // The shortest of the three arrays limits the point count, so NPTS may exceed what is stored.
  const int npt = std::min<int>(p.NPTS, static_cast<int>(std::min({p.TXV.size(), p.Y.size(), p.YC.size()})));
  const int nph = std::min(m.Nph, m.Phase_Count());
  const bool observed = std::abs(p.Job) < 2;
  const std::string xname = p.Job < 0 ? "TOF" : "TwoTheta";
  const float xmin = npt > 0 ? p.TXV[0] : p.Thmin, xmax = npt > 0 ? p.TXV[static_cast<std::size_t>(npt - 1)] : p.Thmax;
  float ymax = 0.0f, dmax = -99999.0f;
  for (int i = 0; i < npt; ++i) {
    const auto k = static_cast<std::size_t>(i);
    if (p.TXV[k] < xmin || p.TXV[k] > xmax) continue;
    ymax = std::max(ymax, p.YC[k]);
    // dmax is the highest point of the difference curve; it stays at its start value when nothing
    // is observed, and the offset made from it is then not written.
    if (observed) ymax = std::max(ymax, p.Y[k]), dmax = std::max(dmax, p.Y[k] - p.YC[k]);
  }
  // Layout below zero, in whole intensity units: ymax 3000 gives step 100 and gap 25. Two phases
  // then take the region down to -225, and with dmax 50 the difference is shifted by -300, which
  // puts its highest point at -250, below the last tick row.
  const int step = static_cast<int>(ymax / 30.0f), gap = step / 4;
  const int region = -(nph * step + (nph - 1) * gap);
  const int diff_offset = static_cast<int>(-(dmax + static_cast<float>(nph * (step + gap))));
  std::string date, time;
  Refinement_Job::Date_Time_Text(&date, &time);
  // Padding to full length keeps the substr calls below in range, as substr throws when its start
  // lies past the end.
  date.resize(8, ' '), time.resize(10, ' ');
  const std::string D = date.substr(6, 2) + "/" + date.substr(4, 2) + "/" + date.substr(0, 4);
  const std::string T = time.substr(0, 2) + ":" + time.substr(2, 2) + ":" + time.substr(4, 4);
  std::string names;
  for (int ph = 1; ph <= nph; ++ph)
    names += (ph > 1 ? "\\r" : "") + text::rtrim(text::fit(text::rtrim(m.Phase(ph).Phase_Name), 30));
  // The text box holds all phase names in one command, so their joined length is capped at 240
  // characters; the last name may be cut.
  if (names.size() > 240) names.resize(240);
  std::string title = text::rtrim(m.Title);
  if (title.compare(0, 4, "COMM") == 0) title = title.substr(4);
  const auto num = [](int k) { return std::to_string(k); };
  std::vector<std::vector<float>> ticks(static_cast<std::size_t>(std::max(nph, 0)));
  const int nref = std::min<int>(n_ref, static_cast<int>(refl.Rows.size()));
  for (int k = 0; k < nref; ++k) {
    const auto& r = refl.Rows[static_cast<std::size_t>(k)];
    // Ticks are sorted by phase here because the rows hold all phases together. With Uni 0 the
    // tick is the stored position plus the zero shift; other units go through Drawn_Position.
    if (r.Phase >= 1 && r.Phase <= nph) ticks[static_cast<std::size_t>(r.Phase - 1)].push_back(p.Uni != 0 ? Drawn_Position(m, n, r) : r.REFS[Run_Model::Refs_Slot::Position] + p.Glb[Glb_Slot::Zero]);
  }
  const auto L = [&](const std::string& s) { out << s << '\n'; };
  L("IGOR");
  if (observed) {
    L("WAVES     " + xname + ",       Iobs,   Icalc,  Diff");
    L("BEGIN");
    for (int i = 0; i < npt; ++i) {
      const auto k = static_cast<std::size_t>(i);
      // The column order must match the names in the WAVES line above.
      L(fio::write_F(p.TXV[k], 12, 3) + fio::write_F(p.Y[k], 12, 2) + fio::write_F(p.YC[k], 12, 2) +
        fio::write_F(p.Y[k] - p.YC[k], 12, 2));
    }
  } else {
    L("WAVES     " + xname + ",       Icalc");
    L("BEGIN");
    for (int i = 0; i < npt; ++i)
      L(fio::write_F(p.TXV[static_cast<std::size_t>(i)], 12, 3) + fio::write_F(p.YC[static_cast<std::size_t>(i)], 12, 2));
  }
  L("END");
  for (int ph = 1; ph <= nph; ++ph) {
    L("WAVES     Phase" + num(ph) + ", tik" + num(ph));
    L("BEGIN");
    // Each tick is one point at -step; mode 1, set further down, draws it as a stick from zero.
    for (float t : ticks[static_cast<std::size_t>(ph - 1)]) L(fio::write_F(t, 12, 3) + " " + fio::write_I(-step, 10));
    L("END");
  }
  const int nex = std::min<int>(p.Nex, static_cast<int>(std::min(p.Excl_Low.size(), p.Excl_High.size())));
  for (int r = 1; r <= nex; ++r) {
    L("WAVES Excrg" + num(r) + ", excl" + num(r));
    // Two points at the depth of the tick area make the filled block of mode 7. Its ends are
    // clipped to the plotted range: an exclusion from 0 to 12 in a pattern that starts at 10 is
    // drawn from 10 to 12.
    L("BEGIN");
    L(fio::write_F(std::max(xmin, p.Excl_Low[static_cast<std::size_t>(r - 1)]), 12, 2) + " " + fio::write_I(region, 10));
    L(fio::write_F(std::min(xmax, p.Excl_High[static_cast<std::size_t>(r - 1)]), 12, 2) + " " + fio::write_I(region, 10));
    L("END");
  }
  L("X Silent 1");
  L("X DefaultFont Times");
  if (observed) {
    L("X Display Iobs, Icalc, Diff vs " + xname);
    L("X Modify mode(Iobs)=2, rgb(Iobs)=(0,0,0), rgb(Diff)=(3800,44400,4000)");
    L("X SetAxis bottom " + fio::write_F(xmin, 8, 2) + ", " + fio::write_F(xmax, 8, 2));
    L("X Modify lsize(Iobs)=2");
    L("X Modify offset(Diff)={0," + fio::write_I(diff_offset, 7) + "}");
  } else {
    L("X Display Icalc vs " + xname);
  }
  L("X Modify wbRGB=(48483,64909,65535), gbRGB=(64612,65535,49415)");
  L("X Modify mirror(left)=2, mirror(bottom)=2");
  L("X Modify gfSize=12");
  for (int r = 1; r <= nex; ++r) {
    L("X Append excl" + num(r) + " vs Excrg" + num(r));
    L("X Modify mode(excl" + num(r) + ")=7, hbFill(excl" + num(r) + ")=4");
    L("X Modify rgb(excl" + num(r) + ")=(6421,62320,64794)");
  }
  for (int ph = 1; ph <= nph; ++ph) {
    L("X Append tik" + num(ph) + " vs Phase" + num(ph));
    L("X Modify mode(tik" + num(ph) + ")=1");
  }
  // All tick waves hold the same height, so later phases are moved down by one step and gap each:
  // with 100 and 25, phase 3 goes to -250. Phase 1 stays at zero.
  for (int ph = 2; ph <= nph; ++ph) L("X Modify offset(tik" + num(ph) + ")={0," + fio::write_I(-(ph - 1) * (step + gap), 6) + "}");
  const std::string code = text::rtrim(m.Job_Code);
  if (observed)
    L("X TextBox /F=2/S=3/A=RT \"Files: " + code + "\\rDate of fit: \\Z09 " + D + "/ " + T + "\\Z12\\r" + names +
      "\\rChi2 = " + fio::write_F(p.Chi2, 7, 2) + "\"");
  else if (m.Dum == 0)
    L("X TextBox /F=2/S=3/A=RT \"File:" + code + "   \\rPattern calculation: \\Z09 " + D + "/ " + T + "\\Z12\\r" + names + "\"");
  else
    L("X TextBox /F=2/S=3/A=RT \"File:" + code + "\\rPattern calculation: \\Z09 " + D + "/ " + T +
      "\\Z12\\rRandomized with Poisson noise\\r" + names + "\"");
  L("X Label left \"\\Z14Intensity\"");
  L(p.Job < 0 ? "X Label bottom \"\\Z14 TOF(in micro-seconds)\"" : "X Label bottom \"\\Z142-Theta (in degrees)\"");
  L("X TileWindows/O=1/C");
  L("X ShowInfo");
  L("X | Title of data set: " + title);
  L("X | Date of run: " + D + " / " + T);
  L("X Beep");
  L("X Beep");
  // Stream errors stick, so this one test covers all the lines written above.
  return static_cast<bool>(out);
}

}  // namespace Final_Outputs

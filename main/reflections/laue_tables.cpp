/*
 * Compares the measured Laue rows of each phase with the unique reflections possible in the common
 * sin(theta)/lambda range, and counts the observed wavelengths of a pattern in 100 bins.
 * Prepare_Laue_Reflections drives both, printing the match counts per phase and writing one
 * histogram file per Laue pattern. The reflection rows must have been read before, since
 * everything here takes them from the pattern's table. The model is changed only through screen
 * lines and the error state.
 */
#include "main/reflections/laue_tables.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "lib/crystal/reflct_util/reflections_utilities.h"
#include "lib/maths/strings/fortran_io.h"
#include "main/model/job_error.h"
#include "platform/os.h"

namespace Laue_Tables {

namespace {

namespace fio = fortran_io;
namespace RU = TELK_Reflections_Utilities;

// The unique reflections of a phase between smin and smax (Friedel's law
// applied), by increasing sin(theta)/lambda.  A list that fills the
// capacity estimate is made again with twice the room.
std::vector<RU::Reflection_Type> unique_reflections(const Run_Model::Phase_Record& ph, float smin, float smax) {
  int cap = std::max(RU::Get_MaxNumRef(smax, ph.Cell_Rec.Cell_Vol, smin, std::max(ph.SpG.Num_Ops, 1)), 64);
  for (;;) {
    RU::Reflection_List_Type list;
    RU::Hkl_Uni_Refllist(ph.Cell_Rec, ph.SpG, true, smin, smax, "S", cap, list);
    // A list of exactly cap entries may have been cut, so only a shorter one is taken as complete.
    // Above 2^26 the doubling stops and the list is accepted as it is.
    if (list.NRef < cap || cap > (1 << 26)) {
      // Drops the unused entries behind NRef, so that callers can rely on size().
      list.Ref.resize(static_cast<std::size_t>(std::max(list.NRef, 0)));
      return list.Ref;
    }
    cap *= 2;
  }
}

// A phase counts when it contributes to the pattern and either has intensity data (Irf of 4 with
// either sign) or the job is a simulation with Cry 4.
bool takes_part(const Run_Model::Control_File_Model& m, int pattern, int phase) {
  const auto& pp = m.In_Pattern(phase, pattern);
  return pp.Phase_Contrib != 0 && (std::abs(pp.Irf) == 4 || m.Cry == 4);
}

}  // namespace

// Bins 0 to 98 divide the range from Lambda_Min to Lambda_Max evenly, and bin 99 takes what lies
// at or above the maximum. For 1.0 to 10.9 the width is 0.1, so 1.25 falls in bin 2. Wavelengths
// below the minimum go to bin 0. ICOD is not looked at, so excluded rows are counted too.
std::array<int, 100> Wavelength_Histogram(const Run_Model::Control_File_Model& m, int pattern) {
  std::array<int, 100> count{};
  if (static_cast<int>(m.Reflections.size()) < pattern) return count;
  const auto& s = m.Pattern(pattern).Sets;
  const float lo = s.Lambda_Min, w = (s.Lambda_Max - s.Lambda_Min) / 99.0f;
  const auto& tab = m.Reflections[static_cast<std::size_t>(pattern - 1)];
  for (int phase = 1; phase <= m.Phase_Count(); ++phase) {
    if (!takes_part(m, pattern, phase)) continue;
    for (int r = tab.First_Row(phase); r < tab.First_Row(phase) + tab.Nref(phase); ++r) {
      const auto& row = tab.Rows[static_cast<std::size_t>(r)];
      if (row.IHKL != 0) continue;
      const float lam = row.REFS[4];
      int i = 0;
      if (lam <= lo) i = 0;
      else if (lam >= s.Lambda_Max || !(w > 0.0f)) i = 99;
      else i = std::clamp(static_cast<int>(std::floor((lam - lo) / w)), 0, 99);
      ++count[static_cast<std::size_t>(i)];
    }
  }
  return count;
}

std::string Histogram_File_Name(const Run_Model::Control_File_Model& m, int pattern) {
  return m.Npatt > 1 ? "exp_wavelength_histogram_" + std::to_string(pattern) + ".dat" : "exp_wavelength_histogram.dat";
}

Match_Counts Match_Laue_Observations(const Run_Model::Control_File_Model& m, int pattern, int phase) {
  Match_Counts c;
  const auto& ph = m.Phase(phase);
  // The limits common to all Laue phases: over every phase and Laue pattern it takes part in.
  float smin = 50.0f, smax = 0.0f;
  for (int j = 1; j <= m.Phase_Count(); ++j)
    for (int k = 1; k <= m.Pattern_Count(); ++k)
      if (m.Pattern(k).Uni == 10 && m.In_Pattern(j, k).Phase_Contrib != 0)
        smin = std::min(smin, m.Pattern(k).Sets.Stl_Min), smax = std::max(smax, m.Pattern(k).Sets.Stl_Max);
  // smax is still 0 when no contributing Laue pattern raised it; all counts are then returned as
  // 0.
  if (smax <= 0.0f) return c;
  const auto uni = unique_reflections(ph, smin, smax);
  c.Unique = static_cast<int>(uni.size());
  if (static_cast<int>(m.Reflections.size()) < pattern) return c;
  std::vector<float> stl(uni.size());
  // The binary searches below need stl in ascending order, which it inherits from the sorted list;
  // stl[t] and uni[t] are the same reflection.
  for (std::size_t t = 0; t < uni.size(); ++t) stl[t] = uni[t].S;
  // One flag per unique reflection, so that repeated measurements count once: three equivalent
  // rows of one reflection give Assigned 3 but Measured 1.
  std::vector<char> measured(uni.size(), 0);
  const float delta = m.Pattern(pattern).Sets.Delta_Stl;
  const auto& tab = m.Reflections[static_cast<std::size_t>(pattern - 1)];
  for (int r = tab.First_Row(phase); r < tab.First_Row(phase) + tab.Nref(phase); ++r) {
    const auto& row = tab.Rows[static_cast<std::size_t>(r)];
    if (row.IHKL != 0) continue;
    // The first equivalent within Delta(sin(theta)/lambda) wins.
    const float s = row.REFS[3];
    // The two searches bound the candidates to s - delta up to s + delta: s = 0.25 and delta =
    // 0.001 leave 0.249 to 0.251. The costlier symmetry test then runs on these alone.
    auto t = static_cast<std::size_t>(std::lower_bound(stl.begin(), stl.end(), s - delta) - stl.begin());
    const auto end = static_cast<std::size_t>(std::upper_bound(stl.begin(), stl.end(), s + delta) - stl.begin());
    while (t < end && !RU::Hkl_EquivI(row.H, uni[t].H, ph.SpG, true)) ++t;
    if (t < end) {
      ++c.Assigned;
      measured[t] = 1;
    } else {
      ++c.Unassigned;
    }
  }
  c.Measured = static_cast<int>(std::count(measured.begin(), measured.end(), 1));
  return c;
}

// Returns false only when a histogram file cannot be written; the patterns after it are then not
// handled. Unassigned rows are merely reported.
bool Prepare_Laue_Reflections(Run_Model::Control_File_Model& m) {
  for (int k = 1; k <= m.Pattern_Count() && k <= m.Npatt; ++k) {
    const auto& p = m.Pattern(k);
    if (p.Uni != 10 || p.Pat_Flag == 0) continue;
    for (int phase = 1; phase <= m.Phase_Count(); ++phase) {
      if (!takes_part(m, k, phase)) continue;
      const Match_Counts c = Match_Laue_Observations(m, k, phase);
      // Uses Measured, not Assigned, which may exceed Unique when equivalents were measured. With
      // 200 unique and 150 measured, 50 are missing, or 25 %.
      const int missing = c.Unique - c.Measured;
      Run_Model::Write_Screen_Line(m, " => Unasigned    reflections: " + fio::write_I(c.Unassigned, 5));
      Run_Model::Write_Screen_Line(m, " => Asigned      reflections: " + fio::write_I(c.Assigned, 5));
      Run_Model::Write_Screen_Line(m, " => Non measured reflections: " + fio::write_I(missing, 5));
      Run_Model::Write_Screen_Line(
          m, " => Non measured reflections% " + fio::write_F(c.Unique > 0 ? 100.0 * missing / c.Unique : 0.0, 8, 3));
    }
    const auto& s = p.Sets;
    const auto count = Wavelength_Histogram(m, k);
    // The heading gives minimum, bin width and maximum. The width repeats the division by 99 in
    // Wavelength_Histogram, and the two must stay the same for the file to describe its own bins.
    std::string t = fio::write_F(s.Lambda_Min, 12, 5) + fio::write_F((s.Lambda_Max - s.Lambda_Min) / 99.0f, 12, 5) +
                    fio::write_F(s.Lambda_Max, 12, 5) + "  !  Histogram of observed wavelengths\n";
    for (int i = 0; i < 100; ++i) {
      t += fio::write_I(count[static_cast<std::size_t>(i)], 8);
      // Breaks the line after every tenth count, giving ten lines of ten.
      if (i % 10 == 9) t += '\n';
    }
    const std::string name = Histogram_File_Name(m, k);
    std::string error;
    if (!platform::replace_file(name, t, &error)) {
      Run_Model::Set_Main_Error(m, " => Error opening file: " + name + (error.empty() ? "" : " (" + error + ")"));
      return false;
    }
  }
  return true;
}

}  // namespace Laue_Tables

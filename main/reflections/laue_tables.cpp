#include "main/reflections/laue_tables.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "lib/crystal/reflct_util/reflections_utilities.h"
#include "lib/maths/strings/fortran_io.h"
#include "main/model/job_error.h"
#include "platform/os.h"

namespace Laue_Tables {

namespace {

namespace fio = fortran_io;
namespace RU = TELK_Reflections_Utilities;
using IVec3 = std::array<int, 3>;

// One representative of the equivalents of h (Friedel's law applied): the
// largest of its images.
IVec3 representative(const IVec3& h, const TELK_Crystallographic_Symmetry::Space_Group_Type& g, std::vector<IVec3>& work) {
  work.assign(static_cast<std::size_t>(2 * std::max(g.Num_Ops, 1) + 2), IVec3{});
  int mul = 0;
  RU::Hkl_Equiv_ListI(h, g, true, mul, work);
  IVec3 best = h;
  for (int i = 0; i < mul && i < static_cast<int>(work.size()); ++i) {
    const IVec3& k = work[static_cast<std::size_t>(i)];
    const IVec3 mk{-k[0], -k[1], -k[2]};
    best = std::max({best, k, mk});
  }
  return best;
}

bool takes_part(const Run_Model::Control_File_Model& m, int pattern, int phase) {
  const auto& pp = m.In_Pattern(phase, pattern);
  return pp.Phase_Contrib != 0 && (std::abs(pp.Irf) == 4 || m.Cry == 4);
}

}  // namespace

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
  // The limits common to every Laue pattern of the phase.
  float smin = 50.0f, smax = 0.0f;
  for (int k = 1; k <= m.Pattern_Count(); ++k)
    if (m.Pattern(k).Uni == 10 && m.In_Pattern(phase, k).Phase_Contrib != 0)
      smin = std::min(smin, m.Pattern(k).Sets.Stl_Min), smax = std::max(smax, m.Pattern(k).Sets.Stl_Max);
  if (smax <= 0.0f) return c;
  std::vector<IVec3> work;
  std::set<IVec3> unique, measured;
  const auto& cell = ph.Cell_Rec;
  int lim[3];
  // |h| <= 2 s a: the projection of the scattering vector on the axis.
  for (int a = 0; a < 3; ++a) lim[a] = static_cast<int>(std::ceil(2.0f * smax * cell.Cell_Len[static_cast<std::size_t>(a)])) + 1;
  for (int h = -lim[0]; h <= lim[0]; ++h)
    for (int k = -lim[1]; k <= lim[1]; ++k)
      for (int l = -lim[2]; l <= lim[2]; ++l) {
        const IVec3 v{h, k, l};
        if (h == 0 && k == 0 && l == 0) continue;
        const float s = RU::Hs_I(v, cell);
        if (s < smin || s > smax || RU::Hkl_AbsentI(v, ph.SpG)) continue;
        unique.insert(representative(v, ph.SpG, work));
      }
  c.Unique = static_cast<int>(unique.size());
  if (static_cast<int>(m.Reflections.size()) < pattern) return c;
  const auto& tab = m.Reflections[static_cast<std::size_t>(pattern - 1)];
  for (int r = tab.First_Row(phase); r < tab.First_Row(phase) + tab.Nref(phase); ++r) {
    const auto& row = tab.Rows[static_cast<std::size_t>(r)];
    if (row.IHKL != 0) continue;
    const IVec3 key = representative(row.H, ph.SpG, work);
    if (unique.count(key)) {
      ++c.Assigned;
      measured.insert(key);
    } else {
      ++c.Unassigned;
    }
  }
  c.Measured = static_cast<int>(measured.size());
  return c;
}

bool Prepare_Laue_Reflections(Run_Model::Control_File_Model& m) {
  for (int k = 1; k <= m.Pattern_Count() && k <= m.Npatt; ++k) {
    const auto& p = m.Pattern(k);
    if (p.Uni != 10 || p.Pat_Flag == 0) continue;
    for (int phase = 1; phase <= m.Phase_Count(); ++phase) {
      if (!takes_part(m, k, phase)) continue;
      const Match_Counts c = Match_Laue_Observations(m, k, phase);
      const int missing = c.Unique - c.Measured;
      Run_Model::Write_Screen_Line(m, " => Unasigned    reflections: " + fio::write_I(c.Unassigned, 5));
      Run_Model::Write_Screen_Line(m, " => Asigned      reflections: " + fio::write_I(c.Assigned, 5));
      Run_Model::Write_Screen_Line(m, " => Non measured reflections: " + fio::write_I(missing, 5));
      Run_Model::Write_Screen_Line(
          m, " => Non measured reflections% " + fio::write_F(c.Unique > 0 ? 100.0 * missing / c.Unique : 0.0, 8, 3));
    }
    const auto& s = p.Sets;
    const auto count = Wavelength_Histogram(m, k);
    std::string t = fio::write_F(s.Lambda_Min, 12, 5) + fio::write_F((s.Lambda_Max - s.Lambda_Min) / 99.0f, 12, 5) +
                    fio::write_F(s.Lambda_Max, 12, 5) + "  !  Histogram of observed wavelengths\n";
    for (int i = 0; i < 100; ++i) {
      t += fio::write_I(count[static_cast<std::size_t>(i)], 8);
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

/*
 * Computes the part of a calculated pattern that each phase gives and turns it into the text of
 * one file per phase. Phase_Contributions sums shape times intensity at every point, from the kept
 * shape values when they are current and otherwise by evaluating the shapes again. sub_text
 * formats one phase's values and Write_Sub_Text puts a finished text on disk. Sub_File_Texts
 * formats several phases on parallel threads, but writing goes through one fixed unit number, so
 * files are written one after the other. Patterns and phases count from 1, the vectors from 0.
 */
#include "main/outputs/sub_file.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <system_error>
#include <thread>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"

namespace Glb_Slot = Run_Model::Glb_Slot;

namespace Final_Outputs {

namespace fio = fortran_io;

// The result starts as nph rows of npt zeros, so a pattern without a reflection list, a point
// without a window or a phase without usable reflections stays 0. `work` must belong to pattern p,
// because its Refl entries are matched by index with the pattern's reflection rows.
std::vector<std::vector<float>> Phase_Contributions(const Run_Model::Control_File_Model& m, int p, int nph,
                                                   const Profile_Cw::Pattern_Work& work,
                                                   const std::vector<float>* intensity) {
  const auto& pat = m.Pattern(p);
  const int npt = std::min<int>(pat.NPTS, static_cast<int>(pat.TXV.size()));
  std::vector<std::vector<float>> v(static_cast<std::size_t>(std::max(nph, 0)),
                                    std::vector<float>(static_cast<std::size_t>(std::max(npt, 0)), 0.0f));
  if (p < 1 || p > static_cast<int>(m.Reflections.size())) return v;
  const auto& rows = m.Reflections[static_cast<std::size_t>(p - 1)].Rows;
  // A row beyond the end of a given `intensity` counts as 0; without one, u must already be a
  // valid index into work.Refl.
  const auto I_of = [&](std::size_t u) {
    return intensity ? (u < intensity->size() ? (*intensity)[u] : 0.0f) : work.Refl[u].I;
  };
  if (Profile_Cw::Shape_Values_Current(work, pat, npt)) {
    // The last pass kept every shape value: the sums of its rows by phase,
    // with each row's phase (0: none) and intensity side by side.
    const auto& c = work.Cache;
    const std::size_t nr = std::min(rows.size(), work.Refl.size());
    // Slot 0 stands for rows that are unusable or of a phase outside 1 .. nph; their intensity
    // stays 0 too, so the inner loop below needs no test on them.
    std::vector<int> phase_of(nr, 0);
    std::vector<float> I(nr, 0.0f);
    for (std::size_t u = 0; u < nr; ++u) {
      const int ph = rows[u].Phase;
      if (!work.Refl[u].Usable || ph < 1 || ph > nph) continue;
      phase_of[u] = ph, I[u] = I_of(u);
    }
    const int* row = c.Row.data();
    const float* om = c.Omega.data();
    std::vector<float> sum(static_cast<std::size_t>(nph) + 1, 0.0f);  // slot 0 takes the rows of no phase
    for (int k = 0; k < npt; ++k) {
      std::fill(sum.begin(), sum.end(), 0.0f);
      // The entries of point k run from Offset[k] up to, not including, Offset[k + 1]: with
      // offsets 0, 2, 5 the second point sums entries 2, 3 and 4.
      for (int q = c.Offset[static_cast<std::size_t>(k)]; q < c.Offset[static_cast<std::size_t>(k) + 1]; ++q) {
        const auto u = static_cast<std::size_t>(row[q]);
        if (u < nr) sum[static_cast<std::size_t>(phase_of[u])] += I[u] * om[q];
      }
      for (int ph = 1; ph <= nph; ++ph) v[static_cast<std::size_t>(ph - 1)][static_cast<std::size_t>(k)] = sum[static_cast<std::size_t>(ph)];
    }
    return v;
  }
  // One walk over the windows for every phase, each with its own shape state.
  std::vector<Peak_Shapes::Peak_Eval_State> st(v.size());
  for (std::size_t j = 0; j < st.size(); ++j) st[j].Cur_Phase = static_cast<int>(j) + 1;
  for (int i = 1; i <= npt; ++i) {
    const auto k = static_cast<std::size_t>(i - 1);
    if (k >= work.First.size() || k >= work.Last.size()) break;
    const float x = pat.TXV[k];
    // First and Last are both inside the window, so a Last below First means an empty one. q is a
    // place in the window order, which work.Row turns into a reflection row.
    for (int q = work.First[k]; q <= work.Last[k]; ++q) {
      platform::busy_point();
      if (q < 0 || (!work.Order.empty() && static_cast<std::size_t>(q) >= work.Order.size())) continue;
      const int r = work.Row(q);
      const auto u = static_cast<std::size_t>(r);
      if (r < 0 || u >= work.Refl.size() || u >= rows.size()) continue;
      const int ph = rows[u].Phase;
      if (ph < 1 || ph > nph) continue;
      const auto& sh = work.Refl[u];
      if (!sh.Usable) continue;
      const float I = I_of(u);
      // A zero intensity adds nothing, so the shape is not evaluated for it.
      if (I != 0.0f)
        v[static_cast<std::size_t>(ph - 1)][k] +=
            I * Profile_Cw::Row_Profile_Value(sh, x, pat.Wdt, st[static_cast<std::size_t>(ph - 1)]);
    }
  }
  return v;
}

std::vector<float> Phase_Contribution(const Run_Model::Control_File_Model& m, int p, int ph,
                                      const Profile_Cw::Pattern_Work& work, const std::vector<float>* intensity) {
  // Works out phases 1 .. ph and keeps the last, so ph must be at least 1. For several phases one
  // call of Phase_Contributions saves repeated walks.
  return Phase_Contributions(m, p, ph, work, intensity)[static_cast<std::size_t>(ph - 1)];
}

namespace {

// The x fields (F14.6) of a pattern whose points are not equally spaced,
// the same in the file of every phase: 14 characters a point.
std::string x_column(const Run_Model::Pattern_Record& pat, int npt) {
  std::string b;
  const float zero = pat.Glb[Glb_Slot::Zero];
  b.reserve(14 * static_cast<std::size_t>(std::max(npt, 0)));
  if (pat.Uni == 0 && (pat.Glb[Glb_Slot::SyCos] != 0.0f || pat.Glb[Glb_Slot::SySin] != 0.0f)) {
    constexpr float rad = 3.14159265f / 180.0f;
    // Chooses the angle of the cosine term: the full x or half of it. With zero 0.03, SyCos 0.1,
    // SySin 0 and x = 60, half the angle gives 60 - 0.03 - 0.0866 = 59.8834, the full one 59.92.
    const bool cos2 = pat.Job == 1 || pat.Job == 3 || pat.Ilo == 3 || pat.Ilo == -2;
    for (int k = 0; k < npt; ++k) {
      const float x = pat.TXV[static_cast<std::size_t>(k)];
      // The displacement terms of the peak positions, at the point's 2theta.
      const float xp = x - (zero + pat.Glb[Glb_Slot::SySin] * std::sin(x * rad) + pat.Glb[Glb_Slot::SyCos] * std::cos((cos2 ? x : 0.5f * x) * rad));
      fio::append_F(b, xp, 14, 6);
    }
  } else {
    // Times of flight and energies, or no displacement terms: x less the zero shift.
    for (int k = 0; k < npt; ++k) fio::append_F(b, pat.TXV[static_cast<std::size_t>(k)] - zero, 14, 6);
  }
  return b;
}

// Equal steps give a range line and rounded integers, ten to a line; other patterns with Uni 0 to
// 2 give one x and value pair a line; any other Uni leaves the heading alone. `xcol` is read only
// in the second case, and null makes the column here.
std::string sub_text(const Run_Model::Control_File_Model& m, int p, int ph, const std::vector<float>& v,
                     const std::string* xcol) {
  const auto& pat = m.Pattern(p);
  const int npt = static_cast<int>(v.size());
  const float zero = pat.Glb[Glb_Slot::Zero];
  const bool equal = pat.Const_Step != 0;
  std::ostringstream o;
  const std::string name = text::fit(m.Phase(ph).Phase_Name, 30);
  if (equal && npt > 0)
    o << fio::write_F(pat.TXV[0] - zero, 10, 4) << fio::write_F(pat.Step, 10, 6)
      << fio::write_F(pat.TXV[static_cast<std::size_t>(npt - 1)] - zero, 10, 4) << "   ! Phase No: " << fio::write_I(ph, 3)
      << ' ' << name << '\n';
  else
    o << "! Phase No: " << fio::write_I(ph, 3) << ' ' << name << '\n';
  // The values: with Ipr >= 3 on the background of each point (BK holds
  // it, interpolated already for a background read from a file).
  std::vector<float> w(v);
  if (pat.Ipr >= 3)
    for (std::size_t k = 0; k < w.size() && k < pat.BK.size(); ++k) w[k] += pat.BK[k];
  // One buffer for the values, formatted in place.
  std::string b = o.str();
  const auto n = static_cast<std::size_t>(std::max(npt, 0));
  if (equal) {
    b.reserve(b.size() + 8 * n + n / 10 + 2);
    for (int i = 1; i <= npt; ++i) {
      // Rounds halves away from zero: 12.5 is written as 13, and 0.4 or -0.4 as 0.
      const long v = std::lround(w[static_cast<std::size_t>(i - 1)]);
      if (v == 0)
        b += "       0";
      else
        fio::append_I(b, v, 8);
      // One condition covers both ends, so 20 values give two full lines without an empty third,
      // and 25 give lines of 10, 10 and 5.
      if (i % 10 == 0 || i == npt) b += '\n';
    }
  } else if (pat.Uni >= 0 && pat.Uni <= 2) {
    const std::string own = xcol ? std::string() : x_column(pat, npt);
    const std::string& xs = xcol ? *xcol : own;
    // 14 characters of x, 14 of value and the line end make 29 a point.
    b.reserve(b.size() + 29 * n);
    // Far from the phase's peaks most values are 0: their field as it stands.
    for (std::size_t k = 0; k < n && 14 * (k + 1) <= xs.size(); ++k) {
      b.append(xs, 14 * k, 14);
      // Negative zero compares equal to 0, so the sign bit is tested to send it through append_F
      // rather than the ready-made field.
      if (w[k] == 0.0f && !std::signbit(w[k]))
        b += "        0.0000\n";
      else
        fio::append_F(b, w[k], 14, 4), b += '\n';
    }
  }
  return b;
}

}  // namespace

std::string Sub_File_Text(const Run_Model::Control_File_Model& m, int p, int ph, const std::vector<float>& v) {
  return sub_text(m, p, ph, v, nullptr);
}

bool Write_Sub_File(const Run_Model::Control_File_Model& m, int p, int ph, const Profile_Cw::Pattern_Work& work,
                    const std::string& name, std::string& why) {
  return Write_Sub_File(m, p, ph, Phase_Contribution(m, p, ph, work), name, why);
}

bool Write_Sub_File(const Run_Model::Control_File_Model& m, int p, int ph, const std::vector<float>& v,
                    const std::string& name, std::string& why) {
  return Write_Sub_Text(Sub_File_Text(m, p, ph, v), name, why);
}

// Each thread writes only its own element of `out`, which has its full size before the first one
// starts, so no lock is needed. All contributions must have the length of the first, since they
// share one x column.
std::vector<std::string> Sub_File_Texts(const Run_Model::Control_File_Model& m, int p,
                                        const std::vector<std::vector<float>>& v, const std::vector<int>& phases) {
  std::vector<std::string> out(phases.size());
  std::vector<std::thread> pool;
  const auto& pat = m.Pattern(p);
  const int npt = v.empty() ? 0 : static_cast<int>(v.front().size());
  const std::string xcol = pat.Const_Step != 0 ? std::string() : x_column(pat, npt);
  const auto text = [&](std::size_t j) { out[j] = sub_text(m, p, phases[j], v[static_cast<std::size_t>(phases[j] - 1)], &xcol); };
  for (std::size_t j = 1; j < phases.size(); ++j) {
    try {
      pool.emplace_back(text, j);
    } catch (const std::system_error&) {
      text(j);  // no thread to be had: on this one
    }
  }
  if (!phases.empty()) text(0);
  // The threads refer to locals of this function, so they must end before it returns.
  for (auto& t : pool) t.join();
  return out;
}

bool Write_Sub_Text(const std::string& body, const std::string& name, std::string& why) {
  const int unit = 63;
  if (!fio::open_unit(unit, name, fio::UnitMode::Replace, &why)) return false;
  *fio::unit_stream(unit) << body;
  // The result of closing is passed on, so a failure reported only at that point still reaches the
  // caller.
  return fio::close_unit(unit, &why);
}

}  // namespace Final_Outputs

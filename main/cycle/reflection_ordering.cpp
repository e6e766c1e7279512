#include "main/cycle/reflection_ordering.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/fortran_io.h"
#include "main/cycle/background.h"
#include "main/model/job_error.h"

namespace Profile_Cw {

namespace {

namespace fio = fortran_io;
using Run_Model::Pattern_Record;

// Point (1-based) of abscissa x: 0 below the first point, n + 1 above the
// last one.
int point_index(const Pattern_Record& p, int n, float x) {
  if (p.Const_Step != 0 && p.Step > 0.0f) {
    const float t = (x - p.Thmin) / p.Step + 1.5f;
    if (!(t >= 1.0f)) return 0;
    if (t >= static_cast<float>(n) + 1.0f) return n + 1;
    return static_cast<int>(t);
  }
  if (n < 1 || !(x >= p.TXV[0])) return 0;
  if (x > p.TXV[static_cast<std::size_t>(n - 1)]) return n + 1;
  return TELK_Math_General::Locate_R(p.TXV, n, x);
}

// With several phases the rows of all of them by increasing position (equal
// positions keep their order); one phase keeps its rows' own order.
void merge_phases(const Control_File_Model& m, Pattern_Work& w) {
  w.Order.clear();
  if (m.Nph < 2) return;
  constexpr float inf = std::numeric_limits<float>::infinity();
  const auto position = [&w](int r) {
    const float x = w.Refl[static_cast<std::size_t>(r)].Pos;
    return std::isnan(x) ? inf : x;
  };
  w.Order.resize(w.Refl.size());
  std::iota(w.Order.begin(), w.Order.end(), 0);
  std::stable_sort(w.Order.begin(), w.Order.end(), [&](int a, int b) { return position(a) < position(b); });
}

// Each usable row's peak range marks its points: every point gets the first
// and the last row (1-based in the merged order, 0: none) that reach it.
void mark_ranges(const Pattern_Record& p, int n, const Pattern_Work& w, std::vector<int>& first, std::vector<int>& last) {
  first.assign(static_cast<std::size_t>(n), 0);
  last.assign(static_cast<std::size_t>(n), 0);
  const int R = static_cast<int>(w.Refl.size());
  for (int q = 0; q < R; ++q) {
    const auto& s = w.Refl[static_cast<std::size_t>(w.Row(q))];
    if (!s.Usable || !std::isfinite(s.Pos)) continue;
    // Split shapes reach right by their right width; time-of-flight rows
    // have a rise and a decay of their own.
    float left = p.Wdt * s.H, right = s.Code == 11 ? p.Wdt * s.H_Right : left;
    if (s.Tof) left = p.Wdt * std::max(s.H, s.H_Left), right = p.Wdt * std::max(s.H, s.H_Right);
    const int lo = std::max(1, point_index(p, n, s.Pos - left));
    const int hi = std::min(n, point_index(p, n, s.Pos + right));
    for (int i = lo; i <= hi; ++i) {
      const auto k = static_cast<std::size_t>(i - 1);
      last[k] = q + 1;
      if (first[k] == 0) first[k] = q + 1;
    }
  }
}

// The first point with more than MaxOVERL rows in its span (0: none).
int excessive_overlap(const Control_File_Model& m, const std::vector<int>& first, const std::vector<int>& last) {
  const int limit = m.Dims.MaxOVERL;
  if (limit <= 0) return 0;
  for (std::size_t k = 0; k < first.size(); ++k)
    if (last[k] - first[k] > limit) return static_cast<int>(k) + 1;
  return 0;
}

// The first point with a first row of 2 or more starts at row 1.
void first_point_from_row_one(std::vector<int>& first) {
  for (auto& f : first)
    if (f >= 2) {
      f = 1;
      return;
    }
}

// Points of the excluded regions: marked, and no row reaches them.
void exclude_points(const Pattern_Record& p, int n, Pattern_Work& w, std::vector<int>& first, std::vector<int>& last) {
  w.Excluded = Background_Model::Excluded_Points(p);
  w.Excluded.resize(static_cast<std::size_t>(n), 0);
  for (std::size_t k = 0; k < static_cast<std::size_t>(n); ++k)
    if (w.Excluded[k]) first[k] = last[k] = 0;
}

// The spans into the work record: 0-based, none as First > Last.
void store_spans(int n, const std::vector<int>& first, const std::vector<int>& last, Pattern_Work& w) {
  w.First.assign(static_cast<std::size_t>(n), 0);
  w.Last.assign(static_cast<std::size_t>(n), -1);
  for (std::size_t k = 0; k < static_cast<std::size_t>(n); ++k)
    if (first[k] > 0) w.First[k] = first[k] - 1, w.Last[k] = last[k] - 1;
}

void list_rows(const Control_File_Model& m, int pattern, const Pattern_Work& w, std::ostream& out) {
  const auto& rows = m.Reflections[static_cast<std::size_t>(pattern - 1)].Rows;
  const int R = static_cast<int>(std::min(rows.size(), w.Refl.size()));
  for (int q = 0; q < R; ++q) {
    const auto& row = rows[static_cast<std::size_t>(w.Row(q))];
    const bool vectors = row.Phase >= 1 && row.Phase <= m.Phase_Count() && m.Phase(row.Phase).Nvk != 0;
    if (q % 100 == 0)
      out << (vectors ? " No.  Code    H   K   L  IVK   Phase      Hw           2THETA/TOF "
                      : " No.  Code    H   K   L  Phase      Hw           2THETA/TOF   ")
          << "\n\n";
    out << ' ' << fio::write_I(q + 1, 4) << fio::write_I(row.Component, 4) << "   ";
    for (int h : row.H) out << fio::write_I(h, 4);
    if (vectors) out << fio::write_I(row.IHKL, 4) << fio::write_I(row.Phase, 8);
    else out << fio::write_I(row.Phase, 6);
    for (float v : row.REFS) out << fio::write_F(v, 12, 3);
    out << '\n';
  }
  out.flush();
}

void list_points(const Control_File_Model& m, int pattern, const Pattern_Work& w, std::ostream& out) {
  static const char* const labels[] = {"  2theta  ", " T.O.F. us", "Energy Kev", "  Q-value ", "  S-value "};
  const auto& p = m.Pattern(pattern);
  const std::string label = p.Uni >= 0 && p.Uni <= 4 ? labels[p.Uni] : labels[0];
  out << '\n';
  if (p.Const_Step != 0)
    out << " Pattern from " << fio::write_F(p.Thmin, 15, 6) << " to" << fio::write_F(p.Thmax, 15, 6) << " in steps of "
        << fio::write_F(p.Step, 11, 6) << ' ' << label << '\n';
  else
    out << "Pattern from " << fio::write_F(p.Thmin, 15, 6) << " to " << fio::write_F(p.Thmax, 15, 6) << " in" << label
        << '\n';
  out << "   " << label << "       Ytotal         Backg" << "         Ynet      Variance  K11  K21\n";
  const auto at = [](const std::vector<float>& v, std::size_t k) { return k < v.size() ? v[k] : 0.0f; };
  for (std::size_t k = 0; k < w.First.size(); ++k) {
    const float y = at(p.Y, k), b = Background_Model::Background_At_Point(m, static_cast<int>(k) + 1, pattern);
    const bool covered = w.First[k] <= w.Last[k];
    const int f = covered ? w.First[k] + 1 : 0, l = covered ? w.Last[k] + 1 : (w.Excluded[k] ? 1 : 0);
    out << ' ' << fio::write_F(at(p.TXV, k), 12, 3) << fio::write_F(y, 14, 2) << fio::write_F(b, 14, 2)
        << fio::write_F(y - b, 14, 2) << fio::write_F(at(p.VAR, k), 12, 3) << fio::write_I(f, 5) << fio::write_I(l, 5)
        << '\n';
  }
  out.flush();
}

bool stop_overlap(Control_File_Model& m, int pattern, int point, int rows, std::ostream* listing) {
  Run_Model::Write_Screen_Line(m, " Excessive peak overlap! (see *.OUT)");
  if (listing) {
    *listing << " => Excessive peak overlap for pattern " << fio::write_I(pattern, 3) << '\n'
             << "    at the " << fio::write_I(point, 5) << "th step there are " << fio::write_I(rows, 5) << " reflections\n"
             << " => Solutions: \n"
             << "    Decrease the value of *WDT* which is now " << fio::write_F(m.Pattern(pattern).Wdt, 8, 3) << '\n'
             << "    Perhaps the FWHM parameters give too broad peaks\n"
             << "    Change the starting values of FWHM parameters!\n"
             << "    The maximun allowed number of reflections contributing\n"
             << "    to a single point is: " << fio::write_I(m.Dims.MaxOVERL, 6) << '\n';
    listing->flush();
  }
  return Run_Model::Stop_Run(m, " Excessive peak overlap");
}

// The checks on the spans and on the refined parameters that the spans make
// useless; false with the stop set.
bool check_spans(Control_File_Model& m, int pattern, const Pattern_Work& w, std::ostream* listing) {
  const auto& p = m.Pattern(pattern);
  std::size_t k = 0;
  while (k < w.First.size() && w.First[k] > w.Last[k]) ++k;
  if (k == w.First.size()) return Run_Model::Stop_Run(m, " NO REFLECTIONS FOUND -> Check your input data");
  const auto& rows = m.Reflections[static_cast<std::size_t>(pattern - 1)].Rows;
  const float lowest = rows[static_cast<std::size_t>(w.Row(w.First[k]))].REFS[Run_Model::Refs_Slot::Position];
  // The asymmetry of the first phase decides, as for the set-up's widths.
  constexpr int first_phase = 1;
  if (lowest >= p.AsyLim && m.In_Pattern(first_phase, pattern).Slots.Num(Run_Model::Phase_Slot::Asym1) != 0 && p.Uni == 0) {
    if (listing) *listing << " => Asymmetry parameters usage invalid !!\n";
    Run_Model::Write_Screen_Line(m, " Asymmetry parameters usage invalid !! ... Check RLIM or diminish WDT!");
    return Run_Model::Stop_Run(m, " Asymmetry parameters usage invalid !!");
  }
  for (int ph = 1; ph <= m.Nph && ph <= m.Phase_Count(); ++ph) {
    const auto& sl = m.In_Pattern(ph, pattern).Slots;
    using namespace Run_Model::Phase_Slot;
    if (std::fabs(sl.Par(Pref1)) <= 1e-7f && std::fabs(sl.Par(Pref2)) <= 1e-7f && sl.Num(Pref2) != 0) {
      if (listing) *listing << " => Preferred orientation usage invalid !!\n";
      Run_Model::Write_Screen_Line(m, " Preferred orientation usage invalid !!");
      return Run_Model::Stop_Run(m, " Preferred orientation usage invalid !!");
    }
  }
  return true;
}

// Steps of the ordering that every pass runs: the merged order, the spans
// and, when `crowded` is given, the first point with more than MaxOVERL rows
// and their number (before the first point's span is widened to row 1).
void order_and_mark(const Control_File_Model& m, int pattern, Pattern_Work& w, std::pair<int, int>* crowded) {
  const auto& p = m.Pattern(pattern);
  const int n = std::min<int>(p.NPTS, static_cast<int>(p.TXV.size()));
  merge_phases(m, w);
  std::vector<int> first, last;
  mark_ranges(p, n, w, first, last);
  exclude_points(p, n, w, first, last);
  if (crowded) {
    const int i = excessive_overlap(m, first, last);
    *crowded = {i, i > 0 ? last[static_cast<std::size_t>(i - 1)] - first[static_cast<std::size_t>(i - 1)] : 0};
  }
  first_point_from_row_one(first);
  store_spans(n, first, last, w);
}

}  // namespace

void Reflection_Ranges(const Control_File_Model& m, int pattern, Pattern_Work& w) { order_and_mark(m, pattern, w, nullptr); }

bool Order_Contributing_Reflections(Control_File_Model& m, int pattern, Pattern_Work& w, std::ostream* listing,
                                    bool report) {
  if (!report) {
    order_and_mark(m, pattern, w, nullptr);
    return true;
  }
  const auto& p = m.Pattern(pattern);
  Run_Model::Write_Screen_Line(m, " Ordering reflections contributing to each point for pattern:" + fio::write_I(pattern, 8));
  std::pair<int, int> crowded{0, 0};
  order_and_mark(m, pattern, w, &crowded);
  if (listing && p.Ls3 != 0) list_rows(m, pattern, w, *listing);
  if (listing && p.Ls2 == 1) list_points(m, pattern, w, *listing);
  if (crowded.first > 0) return stop_overlap(m, pattern, crowded.first, crowded.second, listing);
  return check_spans(m, pattern, w, listing);
}

}  // namespace Profile_Cw

/*
 * Fills BK, the starting background of a pattern, one value per profile point, by the method its
 * signed background number selects. Starting_Background is the dispatcher: it sizes BK and calls
 * one filler, which writes the table from the parameter block Glb, the background points or a .bac
 * file. Read_Additional_Backgrounds has to run before it, because the profiles it stores in BKPROF
 * are added to BK at the end, scaled by their coefficients. Report_Background_Points lists points
 * and excluded regions, and also clears the codes of points inside those regions. Failures go
 * through Stop_Run and come back as false.
 */
#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "lib/io/pattern_files/pattern_files.h"
#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/cycle/background.h"
#include "main/data/observed_data.h"
#include "main/setup/preliminary.h"
#include "platform/os.h"

namespace Prelim_Setup {

namespace fio = fortran_io;
using Observed_Data::Listing;
using Observed_Data::Stop_Run;
using Run_Model::Pattern_Record;

namespace {

constexpr int Profile_Unit = 99;
constexpr int Bac_Unit = 12;

// Entries and points are numbered from 1 here and vectors from 0. An index of 0 would wrap to a
// huge unsigned value, so i must be at least 1.
std::size_t at(int i) { return static_cast<std::size_t>(i - 1); }

// Parameter entry e of the pattern block (numbered from 1).
float glb(const Pattern_Record& p, int e) { return p.Glb[at(e)]; }

// The number is stored as a size and a separate sign, and the choice of method needs both: Nba 4
// with a negative Nba_Sign gives -4, the cosine series.
int signed_nba(const Pattern_Record& p) { return p.Nba * (p.Nba_Sign < 0 ? -1 : 1); }

// From 2 up the points are joined linearly, from -6 down by splines. The numbers between are
// series or files, whose Glb entries are not point heights.
bool has_points(const Pattern_Record& p) {
  const int nb = signed_nba(p);
  return nb >= 2 || nb <= -6;
}

// Index of the point at x: the nearest step for equal steps, else bisection.
int point_index(const Pattern_Record& p, float x) {
  // Adding 1.5 before truncating rounds to the nearest step and shifts to numbering from 1. With
  // Thmin 10 and Step 0.02, x = 10.04 gives 2 + 1.5 = 3.5, so point 3.
  int g = p.Const_Step == 1 ? static_cast<int>((x - p.Thmin) / p.Step + 1.5f)
                            : TELK_Math_General::Locate_R(p.TXV, p.NPTS, x);
  // Positions outside the pattern land on its first or last point. The inner max keeps the upper
  // bound from falling below 1, which std::clamp requires.
  return std::clamp(g, 1, std::max(p.NPTS, 1));
}

// Entries 14 to 22 multiply the powers 0 to 8 of x / Bkpos - 1, and entries 23 to 25 multiply 1/x,
// 1/x² and 1/x³. At x = Bkpos only entry 14 and the inverse terms are left.
void polynomial(Pattern_Record& p) {
  for (int i = 1; i <= p.NPTS; ++i) {
    const float x = p.TXV[at(i)];
    const float v = x / p.Bkpos - 1.0f;
    float b = 0.0f, vk = 1.0f;
    for (int k = 1; k <= 9; ++k, vk *= v) b += glb(p, 13 + k) * vk;
    b += glb(p, 23) / x + glb(p, 24) / (x * x) + glb(p, 25) / (x * x * x);
    p.BK[at(i)] = b;
  }
}

// Adds to BK instead of setting it, so polynomial must run first. The six terms take their
// amplitudes from entries 26 to 31 and their distances from entries 32 to 37; q is 4π sin(x/2) /
// Lambda[0] with x in degrees.
void debye_terms(Pattern_Record& p) {
  for (int i = 1; i <= p.NPTS; ++i) {
    const float x = p.TXV[at(i)];
    const float q = 12.566371f * std::sin(x * 0.5f * 0.017453292f) / p.Lambda[0];
    for (int j = 1; j <= 6; ++j) {
      const float bc = glb(p, 25 + j);
      const float a = q * glb(p, 31 + j);
      // sin(a)/a tends to 1 as a goes to 0, so a tiny argument takes the amplitude itself and
      // avoids 0/0. A distance of 0 thus gives a constant term.
      p.BK[at(i)] += std::abs(a) < 1.0e-4f ? bc : bc * std::sin(a) / a;
    }
  }
}

void cosine_series(Pattern_Record& p) {
  // With Uni 1 the scale is stretched so that Thmax falls at 180 degrees: for Thmax 20000, x =
  // 10000 becomes 90 degrees. Otherwise x is used directly as an angle in degrees.
  const float f = p.Uni == 1 ? 180.0f / p.Thmax : 1.0f;
  for (int i = 1; i <= p.NPTS; ++i) {
    const float x = p.TXV[at(i)];
    float b = glb(p, 14);
    for (int k = 1; k <= 17; ++k) b += glb(p, 14 + k) * std::cos(static_cast<float>(k) * x * f * 0.017453292f);
    p.BK[at(i)] = b;
  }
}

// The range call comes before any term is evaluated. t is a work array for Chebyshev_Terms; its
// contents are not used here.
void chebyshev_series(Pattern_Record& p) {
  Background_Model::Chebyshev_To_Fitted_Range(p);
  float t[24];
  for (int i = 1; i <= p.NPTS; ++i) p.BK[at(i)] = Background_Model::Chebyshev_Terms(p, p.TXV[at(i)], t);
}

// The background points with the end point at Thmax appended when asked:
// kept here, out of the pattern's parameter block.
struct Points {
  // Parallel lists: pos[i] and h[i] belong to the same point, so anything appended to one must be
  // appended to the other.
  std::vector<float> pos, h;
};
// Returns a copy of the Nba points, with heights from entry 14 on and position 0 where none is
// stored. The interpolators append their end point to this copy, so Bkpos_Points and Glb stay as
// they were.
Points background_points(const Pattern_Record& p) {
  Points pt;
  for (int j = 1; j <= p.Nba; ++j) {
    pt.pos.push_back(j <= static_cast<int>(p.Bkpos_Points.size()) ? p.Bkpos_Points[at(j)] : 0.0f);
    pt.h.push_back(glb(p, 13 + j));
  }
  return pt;
}

// Needs at least one point, since pos[0] is read at once; Starting_Background comes here only for
// numbers of 2 or more.
void linear_interpolation(Pattern_Record& p) {
  Points pt = background_points(p);
  const int n = static_cast<int>(pt.pos.size());
  int g = 1;
  // Before the first given point the background is flat at its height. The main loop then starts
  // again at g, so that point is normally overwritten by the interpolated value.
  if (pt.pos[0] >= p.Thmin) {
    g = point_index(p, pt.pos[0]);
    for (int i = 1; i <= g; ++i) p.BK[at(i)] = pt.h[0];
  }
  // Carries the last height flat to the end of the pattern. A last point exactly at Thmax is
  // doubled by this, which the slope test below allows for.
  if (pt.pos[at(n)] <= p.Thmax) {
    pt.pos.push_back(p.Thmax);
    pt.h.push_back(pt.h[at(n)]);
  }
  const int np = static_cast<int>(pt.pos.size());
  // j only moves forward between profile points, so both TXV and the positions must ascend.
  // Starting at 2 guarantees a left neighbour j - 1.
  int j = 2;
  for (int i = g; i <= p.NPTS; ++i) {
    const float x = p.TXV[at(i)];
    while (j <= np && !(pt.pos[at(j)] > x)) ++j;
    if (j > np) continue;
    const float dp = pt.pos[at(j)] - pt.pos[at(j - 1)];
    // Coincident points get slope 0 instead of a division by zero. For points 10/100 and 20/200
    // the slope is 10, and x = 15 gives 100 + 5 * 10 = 150.
    const float s = std::abs(dp) > 1.0e-4f ? (pt.h[at(j)] - pt.h[at(j - 1)]) / dp : 0.0f;
    p.BK[at(i)] = pt.h[at(j - 1)] + (x - pt.pos[at(j - 1)]) * s;
  }
  // The search wants a position strictly beyond x, and at Thmax there may be none, which leaves
  // the last point unset. It therefore takes the value of its neighbour.
  if (p.NPTS >= 2) p.BK[at(p.NPTS)] = p.BK[at(p.NPTS - 1)];
}

void cubic_splines(Pattern_Record& p) {
  Points pt = background_points(p);
  const int n = static_cast<int>(pt.pos.size());
  int g = 1;
  if (pt.pos[0] > p.Thmin) {
    g = point_index(p, pt.pos[0]);
    for (int i = 1; i <= g; ++i) p.BK[at(i)] = pt.h[0];
  }
  // The strict comparison matters: a last point already at Thmax is not doubled, so this step adds
  // no coincident knots to the spline.
  if (p.Thmax > pt.pos[at(n)]) {
    pt.pos.push_back(p.Thmax);
    pt.h.push_back(pt.h[at(n)]);
  }
  const int np = static_cast<int>(pt.pos.size());
  std::vector<float> y2;
  // y2 is computed once over all knots, including the appended one, and then serves every Splint
  // call, so no knot may change after this.
  TELK_Math_General::Spline(pt.pos, pt.h, np, 9.9e32f, 9.9e32f, y2);
  for (int i = g; i <= p.NPTS; ++i) TELK_Math_General::Splint(pt.pos, pt.h, y2, np, p.TXV[at(i)], p.BK[at(i)]);
}

// The pattern's .bac file, under the control-file code when there is one
// (a background read from a file, or the start of Fourier filtering).
bool background_file(Control_File_Model& m, int n) {
  Pattern_Record& p = m.Pattern(n);
  const std::vector<std::string> tries = Observed_Data::Background_File_Tries(m, n);
  // The second name is taken untested; the check below covers it, and the error message names
  // both.
  const std::string name = platform::file_exists(tries[0]) ? tries[0] : tries[1];
  std::string msg;
  if (!platform::file_exists(name) || !fio::open_unit(Bac_Unit, name, fio::UnitMode::Read, &msg))
    return Stop_Run(m, text::fit(" => Error opening a BAC-file: " + tries[0] + "   - or - " + tries[1], 132));
  std::string line;
  // The first line is a heading: it is read and dropped, and a file without even that stops the
  // run.
  if (fio::read_line(Bac_Unit, line) != 0) {
    fio::close_unit(Bac_Unit);
    return Stop_Run(m, " End of file *.BAC ");
  }
  // With equal steps the file holds bare intensities and must supply all NPTS of them. BK needs
  // that length beforehand, which Starting_Background ensures.
  if (p.Const_Step == 1) {
    const bool ok =
        Observed_Data::Read_Free_Values(Bac_Unit, std::span<float>(p.BK.data(), static_cast<std::size_t>(p.NPTS)));
    fio::close_unit(Bac_Unit);
    return ok ? true : Stop_Run(m, " End of file *.BAC ");
  }
  int i = 0;
  // i counts stored points only, so lines starting with '!' use up no point. The rows go to the
  // points in order; their first number is not compared with TXV.
  while (i < p.NPTS && fio::read_line(Bac_Unit, line) == 0) {
    line = text::ltrim(line);
    if (!line.empty() && line[0] == '!') continue;
    float v[2];
    bool bad = false;
    // A row without two readable numbers ends the reading without an error, and the remaining
    // points keep what BK already held.
    if (TELK_Pattern_Files::scan::read_reals(line, v, &bad) != 2) break;
    p.BK[at(++i)] = v[1];
  }
  fio::close_unit(Bac_Unit);
  return true;
}

}  // namespace

// Of these numbers, 1 and -2 start from the .bac file and -3 starts from the polynomial.
bool Background_By_Function(const Pattern_Record& p) {
  const int nb = signed_nba(p);
  return nb == 1 || nb == -2 || nb == -3;
}

void Report_Background_Points(Control_File_Model& m, int n) {
  Pattern_Record& p = m.Pattern(n);
  if (m.Cry != 0 || p.Int) return;
  if (p.Nba >= 6) {
    Listing(" => Background ==> ");
    Listing("    Position   Intensity");
    for (int i = 1; i <= p.Nba && i <= static_cast<int>(p.Bkpos_Points.size()); ++i)
      Listing(fio::write_F(p.Bkpos_Points[at(i)], 12, 2) + fio::write_F(glb(p, 13 + i), 12, 2) +
              fio::write_F(p.Glb_Code[at(13 + i)], 12, 2));
    Listing(" ");
  }
  if (p.Nex < 1) return;
  if (has_points(p)) {
    for (int r = 0; r < p.Nex && r < static_cast<int>(p.Excl_Low.size()); ++r) {
      for (int i = 1; i <= p.Nba && i <= static_cast<int>(p.Bkpos_Points.size()); ++i) {
        const float x = p.Bkpos_Points[at(i)];
        // Both limits belong to the region: with 30 to 35 excluded, a point at 35 is fixed and one
        // at 35.1 is left alone.
        if (x < p.Excl_Low[static_cast<std::size_t>(r)] || x > p.Excl_High[static_cast<std::size_t>(r)]) continue;
        // Changes the pattern and not just the listing: code 0 holds the height at its present
        // value.
        p.Glb_Code[at(13 + i)] = 0.0f;
        Listing(" => Background height fixed to" + fio::write_F(glb(p, 13 + i), 12, 2) +
                " at point (in excluded region): " + fio::write_F(x, 12, 2));
      }
    }
  }
  Listing("");
  Listing(" => Excluded regions for Pattern#" + fio::write_I(n, 3));
  Listing("    From     to");
  for (int r = 0; r < p.Nex && r < static_cast<int>(p.Excl_Low.size()); ++r)
    Listing(fio::write_F(p.Excl_Low[static_cast<std::size_t>(r)], 12, 4) +
            fio::write_F(p.Excl_High[static_cast<std::size_t>(r)], 12, 4));
}

bool Read_Additional_Backgrounds(Control_File_Model& m, int n) {
  Pattern_Record& p = m.Pattern(n);
  if ((p.MORE != 2 && p.MORE != 3) || p.Int) return true;
  const int count = std::clamp(p.N_Add_Back, 0, Run_Model::N_ADD_BACK);
  // Every profile starts as NPTS zeros, which is what an unreadable point keeps in the Ins 10
  // branch.
  p.BKPROF.assign(static_cast<std::size_t>(count), std::vector<float>(static_cast<std::size_t>(p.NPTS), 0.0f));
  // The profiles of every pattern count once in the memory total, at the
  // largest number of points and of profiles over the patterns.
  auto& counted = m.Arrays.counted;
  // The BKPROF entry doubles as a flag: the first pattern to get here counts the memory for all
  // patterns, and later ones skip the step.
  if (std::none_of(counted.begin(), counted.end(), [](const auto& c) { return c.first == "BKPROF"; })) {
    std::int64_t points = 0, profiles = 0;
    for (int k = 1; k <= m.Npatt; ++k) {
      const Pattern_Record& q = m.Pattern(k);
      points = std::max<std::int64_t>(points, q.NPTS);
      if ((q.MORE == 2 || q.MORE == 3) && !q.Int) profiles = std::max<std::int64_t>(profiles, std::clamp(q.N_Add_Back, 0, Run_Model::N_ADD_BACK));
    }
    // Four bytes per float: 5000 points, 3 profiles and 2 patterns count as 4 * 5000 * 3 * 2 =
    // 120000 bytes.
    const std::int64_t bytes = 4 * points * profiles * std::max(m.Npatt, 1);
    counted.emplace_back("BKPROF", bytes);
    m.Allocated_Memory += bytes;
  }
  std::vector<std::string> names;
  for (int k = 1; k <= count; ++k) {
    std::string code = text::strip(p.Add_Back_File[at(k)]);
    // Without a name of its own, profile k uses the data name and its number, so the third one
    // ends in "_3.bac".
    if (code.empty()) code = text::rtrim(p.Dat_Name) + "_" + std::to_string(k);
    const std::string name = code + ".bac";
    names.push_back(name);
    if (!fio::open_unit(Profile_Unit, name, fio::UnitMode::Read)) {
      Run_Model::Write_Screen_Line(m, " Error opening the file: " + name);
      return Stop_Run(m, " Error opening additional background file: " + name);
    }
    std::vector<float>& prof = p.BKPROF[at(k)];
    std::string line;
    // This layout has six heading lines and then one row per point, whose second number is the
    // intensity. A bad or absent row is reported and stays 0, whereas in the other layout a failed
    // read stops the run.
    if (p.Ins == 10) {
      for (int h = 0; h < 6; ++h) fio::read_line(Profile_Unit, line);
      for (int i = 1; i <= p.NPTS; ++i) {
        float v[2] = {0.0f, 0.0f};
        bool bad = false;
        if (fio::read_line(Profile_Unit, line) != 0 ||
            TELK_Pattern_Files::scan::read_reals(line, v, &bad) != 2) {
          Run_Model::Write_Screen_Line(m, " Read background has been nullified at point: " + fio::write_I(i, 6));
          continue;
        }
        prof[at(i)] = v[1];
      }
    } else {
      if (fio::read_line(Profile_Unit, line) != 0 || !Observed_Data::Read_Free_Values(Profile_Unit, prof)) {
        fio::close_unit(Profile_Unit);
        Run_Model::Write_Screen_Line(m, " Error reading background profile in the file: " + name);
        return Stop_Run(m, " Error reading background profile in the file: " + name);
      }
    }
    fio::close_unit(Profile_Unit);
  }
  Listing("");
  Listing(" => Additional background profiles read : " + fio::write_I(count, 2));
  Listing("    Coefficients of the linear combination and codes : ");
  std::string vals, codes;
  for (int k = 1; k <= count; ++k) {
    // Entries 291 on hold the coefficients, and Glb_Code holds their codes at the same indices.
    vals += fio::write_F(glb(p, 290 + k), 12, 4);
    codes += fio::write_F(p.Glb_Code[at(290 + k)], 12, 4);
  }
  Listing(vals);
  Listing(codes);
  Listing("");
  for (int k = 1; k <= count; ++k)
    Listing("    Background profile #" + std::to_string(k) + " read from file: " + names[at(k)]);
  Listing(" ");
  return true;
}

bool Starting_Background(Control_File_Model& m, int n) {
  Pattern_Record& p = m.Pattern(n);
  if (p.Int || p.NPTS < 1) return true;
  // BK is only ever enlarged here. The fillers index it up to NPTS without a check, so this must
  // come first.
  if (p.BK.size() < static_cast<std::size_t>(p.NPTS)) p.BK.resize(static_cast<std::size_t>(p.NPTS), 0.0f);
  const int nb = signed_nba(p);
  if (nb == 0 || nb == -1 || nb == -3) {
    polynomial(p);
    if (nb == -1) debye_terms(p);
  } else if (nb == -4) {
    cosine_series(p);
  } else if (nb == -5) {
    chebyshev_series(p);
  } else if (nb == 1 || nb == -2) {
    if (!background_file(m, n)) return false;
  } else if (nb >= 2) {
    linear_interpolation(p);
  } else {
    // Only numbers of -6 and below reach this branch, as the tests above take all the others.
    cubic_splines(p);
  }
  // A table read from a file keeps the profiles apart (Background_At_Point adds them).
  if ((p.MORE == 2 || p.MORE == 3) && nb != 1) {
    for (int k = 1; k <= static_cast<int>(p.BKPROF.size()); ++k) {
      const float c = glb(p, 290 + k);
      const auto& prof = p.BKPROF[at(k)];
      // Adds the scaled profile point by point: coefficient 0.5 and profile value 40 raise BK by
      // 20. It must follow the filler, which would overwrite the sum.
      for (int i = 1; i <= p.NPTS && i <= static_cast<int>(prof.size()); ++i) p.BK[at(i)] += c * prof[at(i)];
    }
  }
  return true;
}

}  // namespace Prelim_Setup

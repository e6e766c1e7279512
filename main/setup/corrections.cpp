// Numerical-profile and intensity-correction files, and the corrections of
// observed intensities and variances.
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "lib/io/pattern_files/pattern_files.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/data/observed_data.h"
#include "main/setup/corrections.h"
#include "main/setup/setup_report.h"
#include "platform/os.h"

namespace Glb_Slot = Run_Model::Glb_Slot;

namespace Prelim_Setup {

namespace fio = fortran_io;
using Observed_Data::Read_Free_Values;
using Observed_Data::Stop_Run;
using Run_Model::Pattern_Record;

namespace {

constexpr int Shape_Unit = 24, Cor_Unit = 25, Wgt_Unit = 43;
// Turns the 1-based numbers used for points, profiles and coefficients into vector indices; 0 is
// not a valid argument.
std::size_t at(int i) { return static_cast<std::size_t>(i - 1); }

// The unit is closed before the run is stopped, so that no error path leaves the file open; the
// result of Stop_Run is passed on as the caller's own.
bool stop_closing(Control_File_Model& m, int unit, const std::string& text) {
  fio::close_unit(unit);
  return Stop_Run(m, text);
}

}  // namespace

bool Read_Numerical_Profile(Control_File_Model& m) {
  auto& t = m.Shape_Table;
  // The job's own CODE.shp, else the shared global.shp.
  std::string name = text::rtrim(m.Job_Code) + ".shp";
  // An empty job code would give the bare name ".shp", so it goes straight to the shared file.
  if (text::rtrim(m.Job_Code).empty() || !platform::file_exists(name)) name = "global.shp";
  if (!fio::open_unit(Shape_Unit, name, fio::UnitMode::Read)) return Stop_Run(m, " ==> Error opening file " + name);
  std::string title;
  // NP, M and the M positions in one free-format read over as many records
  // as they take.
  std::vector<float> head;
  // Appends whole records to head until it holds at least the wanted count. Values beyond that
  // count stay in head and serve the next call, so NP, M and the positions may be split over
  // records in any way.
  auto more = [&](std::size_t want) {
    std::string line;
    while (head.size() < want) {
      if (fio::read_line(Shape_Unit, line) != 0) return false;
      // Numbers need a separator between them, so a record of n characters holds at most n / 2 + 1
      // of them: "1 2 3" has 5 characters and room is made for 3.
      std::vector<float> v(line.size() / 2 + 1);
      bool bad = false;
      const int k = TELK_Pattern_Files::scan::read_reals(line, v, &bad);
      head.insert(head.end(), v.begin(), v.begin() + k);
      // Unreadable text after the last wanted number is tolerated; before it, the read fails.
      if (bad && head.size() < want) return false;
    }
    return true;
  };
  if (fio::read_line(Shape_Unit, title) != 0 || !more(2))
    return stop_closing(m, Shape_Unit, " => End of file in the numerical profile file " + name);
  t.NP = static_cast<int>(head[0]);
  t.M = static_cast<int>(head[1]);
  // The limits are tested before anything is sized from NP and M: 1 to 150 points and 1 to 25
  // profiles are accepted.
  if (t.NP >= 151) return stop_closing(m, Shape_Unit, " => Too many points in numerical profile!");
  if (t.M > 25) return stop_closing(m, Shape_Unit, " => Too many profiles in numerical profile!");
  if (t.NP < 1 || t.M < 1) return stop_closing(m, Shape_Unit, " => No points in the numerical profile file " + name);
  // The count includes NP and M themselves, which are already in head: M = 3 asks for 5 values in
  // total.
  if (!more(static_cast<std::size_t>(2 + t.M)))
    return stop_closing(m, Shape_Unit, " => End of file in the numerical profile file " + name);
  t.T.assign(head.begin() + 2, head.begin() + 2 + t.M);
  t.X.assign(static_cast<std::size_t>(t.NP), 0.0f);
  // P and Q are indexed by profile first and by point second, while the file runs point by point.
  t.P.assign(static_cast<std::size_t>(t.M), std::vector<float>(static_cast<std::size_t>(t.NP), 0.0f));
  t.Q = t.P;
  // A row is X followed by a P, Q pair for each profile. With M = 3 it has 7 numbers, and profile
  // 3 takes row[5] and row[6].
  std::vector<float> row(static_cast<std::size_t>(1 + 2 * t.M));
  bool ok = true;
  for (int i = 1; ok && i <= t.NP; ++i) {
    ok = Read_Free_Values(Shape_Unit, row);
    t.X[at(i)] = row[0];
    for (int j = 1; ok && j <= t.M; ++j) {
      t.P[at(j)][at(i)] = row[static_cast<std::size_t>(2 * j - 1)];
      t.Q[at(j)][at(i)] = row[static_cast<std::size_t>(2 * j)];
    }
  }
  fio::close_unit(Shape_Unit);
  if (!ok) return Stop_Run(m, " => End of file in the numerical profile file " + name);
  // Set only after the last point has been read, so a table cut short by the end of the file is
  // not marked as read here.
  t.Read = true;
  return true;
}

bool Read_Corrections(Control_File_Model& m, int n) {
  Pattern_Record& p = m.Pattern(n);
  auto& c = p.Corrections;
  std::string name;
  bool opened = false;
  // The first candidate that exists and opens is used; name keeps the last one tried for the
  // messages.
  for (const std::string& f : Observed_Data::Correction_File_Tries(m, n)) {
    name = f;
    if ((opened = platform::file_exists(f) && fio::open_unit(Cor_Unit, f, fio::UnitMode::Read))) break;
  }
  if (!opened) return Stop_Run(m, " => Error opening file: " + name + " Unit:" + fio::write_I(Cor_Unit, 2));
  std::string line;
  // The first record is passed over: its text is not used, and the next read replaces it.
  if (fio::read_line(Cor_Unit, line) != 0)
    return stop_closing(m, Cor_Unit, " End of file in the intensity-correction file " + name);
  if (p.Cor == 1) {
    c.N = 0;
    // Reading ends quietly at the end of the file or at N_CORR records; further records are
    // ignored.
    while (c.N < Run_Model::N_CORR && fio::read_line(Cor_Unit, line) == 0) {
      float v[2] = {0.0f, 0.0f};
      bool bad = false;
      TELK_Pattern_Files::scan::read_reals(line, v, &bad);
      ++c.N;  // a record counts even when its numbers cannot be read
      c.S[at(c.N)] = v[0];
      c.A[at(c.N)] = v[1];
    }
  } else if (p.Cor == 2) {
    float h[3];
    if (!Read_Free_Values(Cor_Unit, h))
      return stop_closing(m, Cor_Unit, " End of file in the intensity-correction file " + name);
    c.Kind = static_cast<int>(h[0]);
    c.Function = static_cast<int>(h[1]);
    c.N = static_cast<int>(h[2]);
    // N is checked before it sizes the buffer and indexes A and S.
    if (c.N < 0 || c.N > Run_Model::N_CORR)
      return stop_closing(m, Cor_Unit, " More than 150 correction coefficients in the file " + name);
    // Kind 2 alternates a coefficient and its S value, so N = 3 needs 6 numbers in the order A1,
    // S1, A2, S2, A3, S3. Kind 1 holds the N coefficients alone, and for other kinds no values are
    // read.
    std::vector<float> v(static_cast<std::size_t>(c.Kind == 2 ? 2 * c.N : c.N));
    if ((c.Kind == 1 || c.Kind == 2) && !Read_Free_Values(Cor_Unit, v))
      return stop_closing(m, Cor_Unit, " End of file in the intensity-correction file " + name);
    for (int k = 1; k <= c.N; ++k) {
      if (c.Kind == 1) c.A[at(k)] = v[at(k)];
      if (c.Kind == 2) {
        c.A[at(k)] = v[static_cast<std::size_t>(2 * (k - 1))];
        c.S[at(k)] = v[static_cast<std::size_t>(2 * k - 1)];
      }
    }
  }
  fio::close_unit(Cor_Unit);
  return true;
}

bool Correct_Intensities_By_Function(Control_File_Model& m, int n) {
  Pattern_Record& p = m.Pattern(n);
  const auto& c = p.Corrections;
  if (c.Kind != 2 || (c.Function != 1 && c.Function != 2) || p.NPTS < 1) return true;
  // Function 2 uses three leading coefficients and then pairs, hence N = 3, 5, 7 and so on.
  if (c.Function == 2 && c.N % 2 == 0)
    return Stop_Run(m, " The exponential correction function needs an odd number of coefficients, pattern " +
                           std::to_string(n));
  const auto A = [&](int j) { return c.A[at(j)]; };
  const auto S = [&](int j) { return c.S[at(j)]; };
  int left = 0;
  for (int i = 1; i <= p.NPTS; ++i) {
    const float t = p.TXV[at(i)];
    float P = 0.0f, W = 0.0f;
    if (c.Function == 1) {
      float tp = 1.0f;
      // Function 1 is a polynomial whose first coefficient is the constant term, with tp holding t
      // to the power j - 1. With A = (1, 0.1) and t = 20, P = 1 + 0.1 * 20 = 3.
      for (int j = 1; j <= c.N; ++j, tp *= t) {
        P += A(j) * tp;
        W += S(j) * S(j) * tp * tp;
      }
    } else {
      const float g = std::exp(-A(3) / (t * t)) / std::pow(t, 5.0f);
      P = A(1) + A(2) * g;
      W = S(1) * S(1) + g * g * (S(2) * S(2) - S(3) * S(3) * A(2) * A(2) / (t * t));
      // One turn for each pair after the third coefficient: N = 3 gives none, N = 5 gives one with
      // A(4) and A(5), N = 7 gives two.
      for (int k = 0; k <= (c.N - 2) / 2 - 1; ++k) {
        const float e = std::exp(-A(5 + 2 * k) * t * t);
        P += A(4 + 2 * k) * e;
        W += e * e * (S(4 + 2 * k) * S(4 + 2 * k) - A(4 + 2 * k) * A(4 + 2 * k) * t * t);
      }
    }
    // The uncorrected intensity is kept aside because Y is overwritten before the variance line
    // uses it.
    const float y0 = p.Y[at(i)];
    // Both values serve as divisors below, so a zero in either leaves the point untouched and adds
    // it to the count for the warning.
    if (P == 0.0f || y0 == 0.0f) {
      ++left;
      continue;
    }
    p.Y[at(i)] = y0 / P;
    p.VAR[at(i)] = p.VAR[at(i)] / (P * P) + W / y0;
  }
  if (left > 0)
    Run_Model::Write_Screen_Line(m, " => WARNING: " + std::to_string(left) +
                                        " points left uncorrected (correction function or intensity zero), pattern " +
                                        std::to_string(n));
  return true;
}

// Every failure returns before the loop over the points, so the variances are then exactly as they
// came in. The optional file is looked for under the data name first and under the shared name
// second.
void Read_Variance_Corrections(Control_File_Model& m, int n) {
  Pattern_Record& p = m.Pattern(n);
  const int npts = p.NPTS;
  std::string name = text::rtrim(p.Dat_Name) + ".wgt";
  if (!fio::open_unit(Wgt_Unit, name, fio::UnitMode::Read)) {
    name = "corr_var.wgt";
    if (!fio::open_unit(Wgt_Unit, name, fio::UnitMode::Read)) {
      W7("");
      W7(" => WARNING: File corr_var.wgt, for correcting variances, not found!");
      W7(" => WARNING: corrected variances are not used!");
      W7("");
      return;
    }
  }
  std::string header, line;
  float h[2] = {0.0f, 0.0f};
  bool bad = false;
  // The second record must give both the code of the scattering variable and the factor; one
  // number alone counts as an error.
  if (fio::read_line(Wgt_Unit, header) != 0 || fio::read_line(Wgt_Unit, line) != 0 ||
      TELK_Pattern_Files::scan::read_reals(line, h, &bad) != 2) {
    fio::close_unit(Wgt_Unit);
    W7("");
    W7(" => WARNING: error reading file => " + name);
    W7(" => WARNING: corrected variances are not used!");
    W7("");
    return;
  }
  header = header.substr(0, 120);
  const int code = static_cast<int>(h[0]);
  const float fact = h[1];
  W7("");
  W7(" => File for modifying variances => " + name);
  W7(" => Variances are modified according to Var= Var(statistics) - fact * corr ");
  W7("    Where corr is interpolated between the SQUARES of the given values ");
  W7(" => Header: " + header);
  W7("    Multiplier factor: " + fio::write_F(fact, 10, 4));
  const char* variable[4] = {"    Scattering variable: 2Theta ", "    Scattering variable: T.O.F. ",
                             "    Scattering variable: s=1/d ", "    Scattering variable: Q= 2pi/d "};
  if (code >= 0 && code <= 3) W7(variable[code]);
  std::vector<float> pos, q;
  // No more records are taken than the pattern has points.
  while (static_cast<int>(pos.size()) < npts && fio::read_line(Wgt_Unit, line) == 0) {
    float v[2] = {0.0f, 0.0f};
    const bool ok = TELK_Pattern_Files::scan::read_reals(line, v, &bad) == 2;
    pos.push_back(v[0]);
    // Squares are stored, so the interpolation runs between squares: a file value of 3 enters as
    // 9.
    q.push_back(v[1] * v[1]);
    if (!ok) break;  // the failing line still counts
  }
  fio::close_unit(Wgt_Unit);
  const int np = static_cast<int>(pos.size());
  if (np < 6) {
    W7("");
    W7(" => WARNING: too small number of points in file => " + name);
    W7(" => WARNING: corrected variances are not used!");
    W7("");
    return;
  }
  fio::open_unit(93, "test_var.xy", fio::UnitMode::Replace);
  fio::open_unit(94, "test_var2.xy", fio::UnitMode::Replace);
  int k = 1;
  for (int i = 1; i <= npts; ++i) {
    const float x = p.TXV[at(i)];
    float s = x;
    // The table may be in 1/d or Q while the pattern is in its own variable. For an angle,
    // 114.59156 is 2 * 180 / pi and gives theta in radians: x - Zero = 60 and a wavelength of 2
    // yield 2 * 0.5 / 2 = 0.5, or 3.1416 after the factor 2 pi of code 3.
    if (code == 2 || code == 3) {
      s = p.Uni == 1 ? p.Dtt1_Eff / x : 2.0f * std::sin((x - p.Glb[Glb_Slot::Zero]) / 114.59156f) / p.Lambda[0];
      if (code == 3) s *= 6.2831855f;
    }
    // A point for which no interval is found keeps c = 0; the divisor below is then 1 and its
    // variance does not change.
    float c = 0.0f;
    if ((p.Uni == 0 || p.Uni == 1) && pos[0] <= s && s <= pos[at(np - 1)]) {
      for (int j = k; j <= np - 2; ++j) {
        if (pos[at(j)] <= s && s <= pos[at(j + 1)]) {
          k = j;
          // Linear interpolation: squares 4 at position 10 and 8 at position 20 give 6 at s = 15.
          c = q[at(j)] + (s - pos[at(j)]) * (q[at(j + 1)] - q[at(j)]) / (pos[at(j + 1)] - pos[at(j)]);
          break;
        }
      }
    }
    float& v = p.VAR[at(i)];
    if (c > 0.0f)
      Observed_Data::Write_Unit_Line(94, fio::write_F(v - fact * c, 20, 5) + fio::write_F(x, 20, 5) +
                                             fio::write_F(v / (fact * c), 20, 5));
    const float vn = v / (1.0f + std::abs(c) / 3.0e7f);
    Observed_Data::Write_Unit_Line(93, fio::write_F(x, 20, 5) + fio::write_F(v, 20, 5) + fio::write_F(c, 20, 5) +
                                           fio::write_F(vn, 20, 5));
    // Stored last, since the lines written above still need the variance as it was.
    v = vn;
  }
  fio::close_unit(93);
  fio::close_unit(94);
}

}  // namespace Prelim_Setup

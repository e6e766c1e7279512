/*
 * Formats two kinds of result text from a finished model and passes each to Write_Result_Text,
 * which puts it in a file named after the job or the data file. For each output, one function
 * builds the text from a const model and a second one names the file and writes it, so the text
 * can be produced without touching the disk. The sequential writer also changes the model: Rpa
 * decides between starting the file and appending to it, and is altered only after a successful
 * write. Array sizes are checked before indexing, because the counts held in the model may exceed
 * what the arrays hold.
 */
#include "main/outputs/series_files.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/outputs/final_outputs.h"

namespace Final_Outputs {

namespace fio = fortran_io;

namespace {

std::string G18(double v) { return fio::write_G(v, 18, 8); }

}  // namespace

std::string Seq_Block_Text(const Run_Model::Control_File_Model& m, const std::vector<Seq_Phase>& phases) {
  std::ostringstream o;
  const int n = m.N_Refined;
  // The N_PATT line still gives m.Npatt; only the loop over temperatures is limited to patterns
  // that exist.
  const int np = std::min(m.Npatt, m.Pattern_Count());
  o << "NEW_REFINEMENT       " << text::rtrim(m.Pattern(1).Dat_Name) << '\n'
    << "NUMPAR " << fio::write_I(n, 5) << '\n'
    << "N_PATT " << fio::write_I(m.Npatt, 5) << '\n'
    << "NPHASE " << fio::write_I(m.Nph, 5) << '\n';
  o << "PARVAL " << fio::write_I(m.Processed_File_Count, 5) << "  ";
  for (int p = 1; p <= np; ++p) {
    // Twenty-five patterns go on a line, so the break comes before patterns 26, 51 and so on, and
    // no empty line follows a full last row.
    if (p > 1 && (p - 1) % 25 == 0) o << '\n';
    o << fio::write_F(m.Pattern(p).TSAMP, 10, 4) << fio::write_I(m.Pattern(p).Numor, 9);
  }
  o << '\n' << "GLOBAL_CHI_2 " << fio::write_G(m.Global_Chi2, 17, 6) << '\n';
  // Phase numbers come from the position in `phases`, so the caller must pass the entries in phase
  // order with no gaps.
  for (std::size_t j = 0; j < phases.size(); ++j) {
    const auto& f = phases[j];
    const std::string ph = fio::write_I(static_cast<long long>(j + 1), 6);
    o << ph << "         R_Bragg(%):" << G18(f.R_Bragg) << G18(f.R_F) << '\n'
      << ph << "   Unit_Cell_Volume:" << G18(f.Volume) << G18(f.Sigma_Volume) << '\n'
      << ph << "    Weight_Fraction:" << G18(f.Fraction) << G18(f.Sigma_Fraction) << '\n';
  }
  // A value smaller than half its standard deviation is written as 0, its
  // magnitude taking the second column.
  const auto& a = m.Arrays;
  for (int k = 1; k <= n; ++k) {
    // NAMPAR is indexed from 0 while VALX and SVALX are indexed from 1: parameter 1 has its name
    // in element 0 and its value in element 1.
    const auto u = static_cast<std::size_t>(k);
    const std::string name = u - 1 < a.NAMPAR.size() ? a.NAMPAR[u - 1] : std::string();
    double v = u < a.VALX.size() ? a.VALX[u] : 0.0, sv = u < a.SVALX.size() ? a.SVALX[u] : 0.0;
    // The second column must take the magnitude before v is cleared. With v = 0.003 and sv = 0.01,
    // 0.006 < 0.01 holds and the line shows 0 and 0.003.
    if (2.0 * std::abs(v) < sv) sv = std::abs(v), v = 0.0;
    // The number and the name are two words (the name keeps its column).
    o << fio::write_I(k, 5) << ' ' << name << G18(v) << G18(sv) << '\n';
  }
  return o.str();
}

void Write_Seq_File(Run_Model::Control_File_Model& m, const std::vector<Seq_Phase>& phases) {
  // Both codes replace an existing file; with any other Rpa the block is added at its end.
  const bool fresh = m.Rpa == -5 || m.Rpa == -3;
  const std::string name = text::rtrim(m.Job_Code) + ".seq";
  if (!Write_Result_Text(m, 35, name, "The sequential results file", Seq_Block_Text(m, phases),
                  fresh ? fio::UnitMode::Replace : fio::UnitMode::Append))
    return;
  // Reached only when the write succeeded, so after a failure the next attempt still starts the
  // file afresh.
  if (fresh) m.Rpa = -2;  // the next run of the series appends
}

std::string Calc_File_Text(const Run_Model::Control_File_Model& m, int n, float ymax) {
  const auto& p = m.Pattern(n);
  // Points past the end of either array are left out, which keeps the indexing below in bounds.
  const int npt = std::min<int>(p.NPTS, static_cast<int>(std::min(p.TXV.size(), p.YC.size())));
  const std::string data = text::rtrim(p.Dat_Name);
  std::ostringstream o;
  int i1 = 1, i2 = npt;
  // On a constant step the indices follow by arithmetic: Thmin 10, step 0.05 and Plot_Min 10.5
  // give 10 + 1.05 = 11.05, hence point 11. The extra 0.05 keeps a quotient that rounds to just
  // under a whole number from losing a point. A zero step would divide by zero, so it takes the
  // search instead.
  if (p.Const_Step != 0 && p.Step != 0.0f) {
    i1 = static_cast<int>((p.Plot_Min - p.Thmin) / p.Step + 1.05f);
    i2 = static_cast<int>((p.Plot_Max - p.Thmin) / p.Step + 1.05f);
  } else {
    const std::span<const float> x(p.TXV.data(), static_cast<std::size_t>(npt));
    i1 = TELK_Math_General::Locate_R(x, npt, p.Plot_Min);
    i2 = TELK_Math_General::Locate_R(x, npt, p.Plot_Max);
  }
  // Plot limits beyond the data select the first or the last point.
  i1 = std::clamp(i1, 1, std::max(npt, 1));
  i2 = std::clamp(i2, 1, std::max(npt, 1));
  // With no points both limits are clamped to 1, so the npt test is what keeps the loops from
  // reading an empty array.
  const bool any = npt >= 1 && i2 >= i1;
  const auto x_at = [&](int i) { return npt >= 1 ? p.TXV[static_cast<std::size_t>(i - 1)] : 0.0f; };
  if (p.Const_Step != 0) {
    o << "! Calculated Pattern for " << data << '\n'
      << "! TITLE: " << text::rtrim(m.Title) << '\n'
      << fio::write_F(x_at(i1), 15, 6) << fio::write_F(p.Step, 15, 6) << fio::write_F(x_at(any ? i2 : i1), 15, 6)
      << "   TSAMP " << fio::write_F(p.TSAMP, 10, 3) << '\n';
    // The decimals shrink as ymax grows so that values up to ymax fit the width of 7: 99.5 is
    // written as 99.5000 and 2500 as 2500.00. From 100000 on the width becomes 9 with no decimals.
    int w = 7, d = 0;
    if (ymax < 100.0f) d = 4;
    else if (ymax < 1000.0f) d = 3;
    else if (ymax < 10000.0f) d = 2;
    else if (ymax < 100000.0f) d = 1;
    else w = 9;
    int k = 0;
    if (any)
      for (int i = i1; i <= i2; ++i) {
        o << fio::write_F(p.YC[static_cast<std::size_t>(i - 1)], w, d) << ' ';
        // No break follows the last point even when it fills a row, because the line end after the
        // loop closes it.
        if (++k % 8 == 0 && i < i2) o << '\n';
      }
    o << '\n';
  } else {
    o << "XYDATA\n"
      << "! Calculated pattern for data  file: " << data << '\n'
      << "! Calculated pattern using PCR file: " << text::rtrim(m.Job_Code) << '\n'
      << "! Step size is not constant\n"
      << "! TITLE: " << text::rtrim(m.Title) << '\n'
      << "TEMP  " << fio::write_F(p.TSAMP, 10, 3) << '\n';
    if (any)
      for (int i = i1; i <= i2; ++i)
        o << fio::write_F(p.TXV[static_cast<std::size_t>(i - 1)], 14, 4) << fio::write_F(p.YC[static_cast<std::size_t>(i - 1)], 14, 4)
          << '\n';
  }
  return o.str();
}

void Write_Calc_File(Run_Model::Control_File_Model& m, int n, float ymax) {
  const std::string name = text::rtrim(m.Pattern(n).Dat_Name) + ".calc";
  Write_Result_Text(m, 36, name, "The calculated-pattern file", Calc_File_Text(m, n, ymax), fio::UnitMode::Replace);
}

}  // namespace Final_Outputs

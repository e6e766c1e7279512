// The block of a pattern of intensity sets (Uni 10) in the listing: its
// files, the sin(theta)/lambda range and the models of the incident
// spectrum, the absorption and the detector efficiency with their
// coefficients; the histogram file of a fixed spectrum is read here.
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/data/observed_data.h"
#include "main/setup/setup_report.h"

namespace Prelim_Setup {

namespace fio = fortran_io;
using Run_Model::Pattern_Record;

namespace {

std::string I(long long v, int w) { return fio::write_I(v, w); }
std::string F(double v, int w, int d) { return fio::write_F(v, w, d); }

// Prints count consecutive elements of Glb on one line and their codes on the next, column under
// column. The argument first is 1-based: rows(p, 13, 4) shows elements 13 to 16, which are Glb[12]
// to Glb[15].
void rows(const Pattern_Record& p, int first, int count) {
  std::string v, c;
  for (int e = first; e < first + count; ++e) {
    v += F(p.Glb[static_cast<std::size_t>(e - 1)], 12, 5);
    c += F(p.Glb_Code[static_cast<std::size_t>(e - 1)], 12, 2);
  }
  W7(v);
  W7(c);
}

// The wavelengths and fluxes of a histogram file: comment records ("!",
// "XY", "TIT") skipped, every other record two numbers.  The wavelengths
// ascend; an unreadable record or fewer than two points stop the run with
// the file and the line.
bool read_histogram(Control_File_Model& m, Run_Model::Intensity_Sets& s) {
  const std::string& name = s.Histogram_File;
  std::ifstream in(name);
  if (!in) return Observed_Data::Stop_Run(m, " => Error opening the F(L) histogram file: " + name);
  // Cleared first, so that reading a file again replaces the earlier points instead of adding to
  // them.
  s.Spectrum_Lambda.clear(), s.Fixed_Flux.clear();
  std::string l;
  int line = 0;
  while (std::getline(in, l)) {
    ++line;
    const std::string t = text::strip(l);
    // The marks are looked for at the start of the stripped record and in upper case only, so a
    // comment may be indented but "xy" would be read as data and stop the run. Blank records are
    // skipped too, though they count in the line number of a message.
    if (t.empty() || t[0] == '!' || t.rfind("XY", 0) == 0 || t.rfind("TIT", 0) == 0) continue;
    std::vector<float> v(2, 0.0f);
    const auto r = fio::read_list_reals(t, v);
    const std::string where = " (file " + name + ", line " + std::to_string(line) + ")";
    if (r.status != 0 || r.count < 2)
      return Observed_Data::Stop_Run(m, " Error reading the wavelength and flux of the F(L) histogram" + where);
    // Equal wavelengths are refused as well as falling ones. The first point has nothing to be
    // compared with.
    if (!s.Spectrum_Lambda.empty() && v[0] <= s.Spectrum_Lambda.back())
      return Observed_Data::Stop_Run(m, " The wavelengths of the F(L) histogram do not ascend" + where);
    s.Spectrum_Lambda.push_back(v[0]);
    s.Fixed_Flux.push_back(v[1]);
  }
  if (s.Spectrum_Lambda.size() < 2)
    return Observed_Data::Stop_Run(m, " The F(L) histogram file holds fewer than two points: " + name);
  // With ascending wavelengths the two ends are the smallest and the largest. Lambda_Norm is the
  // middle of the range: 0.8 to 4.0 gives 2.4.
  s.Lambda_Min = s.Spectrum_Lambda.front(), s.Lambda_Max = s.Spectrum_Lambda.back();
  s.Lambda_Norm = 0.5f * (s.Lambda_Min + s.Lambda_Max);
  return true;
}

}  // namespace

// The models print slices of the one Glb array that do not overlap: elements 1 to 12 for the
// detector, 13 to 40 for the absorption and from 41 on for the spectrum. A change in one slice
// must respect its neighbours. The result is false only when the histogram file of a fixed
// spectrum fails; the lines printed before that remain in the listing.
bool Report_Laue_Block(Control_File_Model& m, int n) {
  Pattern_Record& p = m.Pattern(n);
  auto& s = p.Sets;
  W7("");
  W7(" =>--------------------------->");
  W7(" =>------->  PATTERN number:" + I(n, 3));
  W7(" =>--------------------------->");
  W7("");
  W7(" => Number of Integrated intensity files to be read: " + I(static_cast<long long>(s.Files.size()), 4));
  for (std::size_t i = 0; i < s.Files.size(); ++i)
    W7("      -> File #" + I(static_cast<long long>(i + 1), 4) + ":" + text::rtrim(s.Files[i]));
  W7("");
  W7(" => Calculated intensities to be generated in the sinTheta/Lambda range: " + F(s.Stl_Min, 9, 5) + F(s.Stl_Max, 9, 5) +
     " reciprocal angstroms");
  W7(" => The width for indexing is Delta(sinTheta/Lambda): " + F(s.Delta_Stl, 9, 5) + " reciprocal angstroms");
  W7("");
  if (s.Inc_Spect == 0) {
    W7(" => Incident spectrum assumed to be constant and equal to 1.0 for all wavelegths");
  } else if (s.Inc_Spect == 1) {
    W7(" => Modelling of incident spectrum with exponential of Chebychev polynomials");
    W7("           Lambda_min          Lambda_max         Lambda_norm  (in angstroms)");
    W7(F(s.Lambda_Min, 20, 5) + F(s.Lambda_Max, 20, 5) + F(s.Lambda_Norm, 20, 5));
    W7(" -> Chebychev coefficients and refinement codes:  ");
    // Ten rows of six cover elements 41 to 100; the last one starts at 41 + 6 * 9 = 95.
    for (int i = 0; i < 10; ++i) rows(p, 41 + 6 * i, 6);
  } else if (s.Inc_Spect == 2) {
    // The file is read before its description is written, because the number of points and the
    // wavelength range come from it.
    if (!read_histogram(m, s)) return false;
    W7(" => Modelling of incident spectrum with FIXED Histogram");
    W7("    The histogram is stored in file: " + text::rtrim(s.Histogram_File));
    W7("    It contains " + I(static_cast<long long>(s.Spectrum_Lambda.size()), 5) + " points between Lambda_min =" +
       F(s.Lambda_Min, 10, 5) + " and lambda_max =" + F(s.Lambda_Max, 10, 5) + " angstroms");
  } else if (s.Inc_Spect >= 3) {
    W7("=> Histogram coefficients for interpolating the incident spectrum ");
    W7("    Wavelength       Flux             Code ");
    // Flux i belongs to wavelength i and is element 41 + i of Glb counted from 1, which is index
    // 40 + i here.
    for (std::size_t i = 0; i < s.Spectrum_Lambda.size(); ++i)
      W7(F(s.Spectrum_Lambda[i], 15, 5) + F(p.Glb[40 + i], 15, 5) + F(p.Glb_Code[40 + i], 15, 2));
    // The range is taken from the first and last wavelength, which an empty list does not have; in
    // that case the earlier limits stay.
    if (!s.Spectrum_Lambda.empty()) {
      s.Lambda_Min = s.Spectrum_Lambda.front(), s.Lambda_Max = s.Spectrum_Lambda.back();
      s.Lambda_Norm = 0.5f * (s.Lambda_Min + s.Lambda_Max);
    }
  }
  if (s.Abs_Model == 0) {
    W7("");
    W7(" => No absorption correction (Transmission factor A=1)");
  } else if (s.Abs_Model == 1) {
    W7("!");
    W7(" => Coefficients for modelling the absorption correction");
    W7(" -> A, B, C, D coefficients (exponential) and codes");
    // Elements 13 to 16 are the exponential coefficients; the horizontal polynomial follows in 17
    // to 28 and the vertical one in 29 to 40.
    rows(p, 13, 4);
    W7(" -> Absorption Chebychev coefficients for horizontal variable ");
    // Each row of six with its codes (switched by VARY and FIX abs_n).
    rows(p, 17, 6), rows(p, 23, 6);
    W7(" -> Absorption Chebychev coefficients for vertical variable ");
    rows(p, 29, 6), rows(p, 35, 6);
    W7("");
  } else if (s.Abs_Model == 2) {
    W7("");
    W7(" =>  Absorption Coefficients for pseudo-spherical correction ");
    // This model uses the same start, element 13, for its six coefficients, so the meaning of
    // elements 13 to 18 depends on Abs_Model.
    rows(p, 13, 6);
  }
  if (s.Det_Eff == 0) {
    W7("");
    W7(" => No Efficiency correction (just use 1/cos(Nu))");
  } else if (s.Det_Eff == 1) {
    W7("");
    W7(" => Detector Efficiency correction coefficients and codes");
    // Only for Job 0 and 2 does the listing give element 1 this meaning; the two rows of
    // coefficients are printed alike for every job.
    if (p.Job == 0 || p.Job == 2) W7(" -> The First coefficient is the synchrotron polarisation: rho ");
    rows(p, 1, 6), rows(p, 7, 6);
  }
  return true;
}

}  // namespace Prelim_Setup

/*
 * Reads the data-set files of a pattern line by line into reflection rows of one phase and sums up
 * the observed ones in the phase's integrated set. Rows of a pattern share one table, phase after
 * phase, so phases must be read in ascending order. A line first meets tests that drop it (phase
 * code, d limit), then tests that keep its row but set ICOD to 0 (forbidden, outside the
 * wavelength window). The counts, the mean variance and the listing totals are made after the last
 * file, from what the loop gathered.
 */
#include "main/reflections/laue_sets.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <ostream>
#include <sstream>
#include <vector>

#include "lib/crystal/reflct_util/reflections_utilities.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/reflections/intensity_file.h"
#include "main/model/job_error.h"

namespace Laue_Sets {

namespace {

namespace fio = fortran_io;

// Returns void so that a caller can report and leave in one statement, "return fail(...)".
void fail(Run_Model::Control_File_Model& m, const std::string& text) { Run_Model::Set_Main_Error(m, text); }

}  // namespace

// The set is cleared on entry and Read becomes true only near the end, so any failure on the way
// leaves Read false for the phases that test it.
void Read_Raw_Intensities(Run_Model::Control_File_Model& m, int pattern, int phase, int MaxREFLX, std::ostream* listing) {
  auto& pat = m.Pattern(pattern);
  auto& ph = m.Phase(phase);
  auto& pp = m.In_Pattern(phase, pattern);
  const auto& sets = pat.Sets;
  auto& st = pp.Int_Set;
  st = Run_Model::Integrated_Set{};
  // Takes the listing text when no listing is given, so the code below can write without testing
  // the pointer.
  std::ostringstream none;
  std::ostream& out = listing ? *listing : none;
  out << "\n => Reading Laue (or monochromatic) raw intensity data:\n\n";
  if (pp.Dlim > 0.001f)
    out << " => Only reflections with d > dmin: " << fio::write_F(pp.Dlim, 7, 4) << " Angstroms are considered\n";
  if (static_cast<int>(m.Reflections.size()) < pattern) m.Reflections.resize(static_cast<std::size_t>(pattern));
  auto& tab = m.Reflections[static_cast<std::size_t>(pattern - 1)];
  if (static_cast<int>(tab.NREF.size()) < Run_Model::NPHT) tab.NREF.resize(Run_Model::NPHT, 0);
  // Cuts the table at this phase's first row: a repeated read replaces its rows instead of adding
  // to them. Rows of later phases go too and have to be read again afterwards.
  tab.Rows.resize(static_cast<std::size_t>(tab.First_Row(phase)));
  // The data-set files of a pattern are read once, by its first phase with
  // intensities; without "multiphase" later phases hold no observation.
  bool read_before = false;
  if (!sets.Multiphase)
    for (int j = 1; j < phase; ++j) {
      const auto& q = m.In_Pattern(j, pattern);
      read_before = read_before || (q.Phase_Contrib != 0 && std::abs(q.Irf) == 4 && q.Int_Set.Read);
    }
  const bool spectrum = sets.Inc_Spect != 0;
  const int nvk = std::max(0, ph.Nvk);
  const int jbt = std::abs(ph.Jbt);
  int stored = 0;
  // With read_before no file is opened; the phase then ends with 0 rows and still counts as read.
  for (std::size_t i = 0; i < (read_before ? 0 : sets.Files.size()); ++i) {
    const std::string& name = sets.Files[i];
    std::ifstream in(name);
    if (!in) return fail(m, " => Error opening the Laue reflection file: " + name);
    Run_Model::Write_Screen_Line(m, " => Reading Laue intensities from file " + name);
    std::string l;
    int line = 0;
    if (std::getline(in, l)) ++line;  // title
    while (std::getline(in, l)) {
      ++line;
      if (!l.empty() && l.back() == '\r') l.pop_back();
      const std::string t = text::strip(l);
      if (t.empty() || t[0] == '!' || t[0] == '#') continue;
      // Numbers per line: h k l, the vector number if the phase has propagation vectors, nine
      // values, and the phase code with "multiphase". With both extras that is 3 + 1 + 9 + 1 = 14,
      // without them 12.
      const int nr = 3 + (nvk > 0 ? 1 : 0) + 9 + (sets.Multiphase ? 1 : 0);
      std::vector<float> v(static_cast<std::size_t>(nr), 0.0f);
      const auto r = fio::read_list_reals(l.substr(0, std::min<std::size_t>(l.size(), 200)), v);
      const bool zero = v[0] == 0.0f && v[1] == 0.0f && v[2] == 0.0f && (nvk == 0 || v[3] == 0.0f);
      // Must come before the count test, since an end line "0 0 0" has fewer than nr numbers. The
      // condition on count keeps an unreadable line, whose v is still all zeros, from passing as
      // the end. Only this file ends here; the next one is still read.
      if (r.count >= 3 && zero) break;
      if (r.status != 0 || r.count < nr)
        return fail(m, " Error reading a reflection of the Laue reflection file (" + std::to_string(nr) +
                           " numbers expected) (file " + name + ", line " + std::to_string(line) + ")");
      std::size_t c = 0;
      // The order of these declarations is the column order of the file, because each v[c++] moves
      // on by one column; they cannot be rearranged freely.
      const int h = static_cast<int>(v[c++]), k = static_cast<int>(v[c++]), q = static_cast<int>(v[c++]);
      const int ivk = nvk > 0 ? static_cast<int>(v[c++]) : 0;
      const float F2 = v[c++];
      float sig0 = v[c++];
      const float c3 = v[c++], d = v[c++], c5 = v[c++], c6 = v[c++], lam = v[c++],
                  c8 = v[c++], c9 = v[c++];
      // v[c] exists only with "multiphase"; otherwise c has already reached nr, one past the last
      // element.
      const int code = sets.Multiphase ? static_cast<int>(v[c]) : phase;
      if (sets.Multiphase && code != phase) continue;
      if (d < pp.Dlim) continue;
      // The negated test also catches a NaN. Sigma is a divisor in the sums below, so it may not
      // stay at 0.
      if (!(sig0 >= 1.0e-8f)) sig0 = 2.0f;
      // d divides in REFS[3] below. When Dlim is positive, a line with d = 0 has already been
      // skipped above and does not get here.
      if (!(d > 0.0f))
        return fail(m, " A d-spacing of 0 on a reflection line of the Laue reflection file (file " + name + ", line " +
                           std::to_string(line) + ")");
      // The limit applies to the rows of the whole pattern, earlier phases included; a MaxREFLX of
      // 0 or less means no limit.
      if (MaxREFLX > 0 && static_cast<int>(tab.Rows.size()) >= MaxREFLX)
        return fail(m, " Too many reflections, more than :" + std::to_string(MaxREFLX));
      Run_Model::Reflection_Row row;
      row.H = {h, k, q};
      row.H_Eff = {static_cast<float>(h), static_cast<float>(k), static_cast<float>(q)};
      // ivk counts from 1, and 0 means a reflection without propagation vector. H = (1 0 0) with a
      // vector (0.5 0 0) gives H_Eff = (1.5 0 0), while H keeps the integers.
      if (ivk > 0 && ivk <= nvk)
        for (int a = 0; a < 3; ++a) row.H_Eff[static_cast<std::size_t>(a)] += ph.Kvec[static_cast<std::size_t>(ivk - 1)][static_cast<std::size_t>(a)];
      row.Phase = phase;
      row.IHKL = ivk;
      row.FOBS = F2, row.SIGM = sig0;
      // Set numbers start at 1, which leaves 0 free to mark an excluded row and the sign free to
      // mark a forbidden one kept for its magnetic part.
      row.ICOD = row.SPEC_REF = static_cast<int>(i) + 1;
      ++st.Lines;
      if ((jbt == 0 || jbt == 4 || jbt == 10) && TELK_Reflections_Utilities::Hkl_AbsentI({h, k, q}, ph.SpG)) {
        if (ph.Mag_Below == 1 || ph.MagMat != 0) {
          row.ICOD = -row.ICOD;  // kept for its magnetic part
        } else {
          out << " -> Reflection: (" << fio::write_I(h, 4) << fio::write_I(k, 4) << fio::write_I(q, 4) << ") with intensity:"
              << fio::write_F(F2, 12, 2) << "(" << fio::write_F(sig0, 12, 2) << ")  of set " << fio::write_I(static_cast<int>(i) + 1, 2)
              << " is forbidden (excluded)\n";
          row.ICOD = 0;
          ++st.Excluded_Absent;
        }
      }
      // Both limits belong to the window. A row outside it gets ICOD 0 even if it was just given a
      // negative code.
      if (spectrum && (lam < sets.Lambda_Min || lam > sets.Lambda_Max)) {
        out << " -> Reflection: (" << fio::write_I(h, 4) << fio::write_I(k, 4) << fio::write_I(q, 4) << ") with intensity:"
            << fio::write_F(F2, 12, 2) << "(" << fio::write_F(sig0, 12, 2) << ")  of set " << fio::write_I(static_cast<int>(i) + 1, 2)
            << " is excluded\n    because it is outside then considered wavelength range. Observed Lambda ="
            << fio::write_F(lam, 8, 5) << '\n';
        row.ICOD = 0;
        ++st.Excluded_Domain;
      }
      // Bragg's law gives sin(theta)/lambda = 1/(2d): d = 2 gives 0.25.
      row.REFS[3] = 0.5f / d;
      row.REFS[4] = lam;
      row.HALFG = c3, row.HALFL = d, row.ALFI = c5, row.BETI = c6, row.SL_I = c8, row.DL_I = c9;
      // From sin(theta) = lambda/(2d): d = 2 and lambda = 2 give 4, that is sin(theta) = 0.5. A
      // wavelength that is not positive gives 0 instead of a division by zero.
      row.GGI = lam > 0.0f ? 4.0f * (d / lam) * (d / lam) : 0.0f;  // 1/sin^2(theta)
      // Only the sums depend on the threshold; a weaker row is stored all the same. With Rmub = 3
      // and sigma = 2, F2 must reach 6. Rows with a negative ICOD count as observed.
      if (row.ICOD != 0 && F2 >= pp.Rmub * sig0) {
        ++st.Nobs;
        st.SumF2 += F2;
        st.SumF2w += (F2 / sig0) * (F2 / sig0);
        // F2 can be negative when Rmub is 0 or less; it then adds nothing here, where the square
        // root would give a NaN.
        st.SumF += std::sqrt(std::max(F2, 0.0f));
        st.MeanVar += static_cast<double>(sig0) * sig0;
      }
      tab.Rows.push_back(row);
      ++stored;
    }
  }
  tab.NREF[static_cast<std::size_t>(phase - 1)] = stored;
  st.Nref = stored;
  // An empty result is an error unless an earlier phase has taken the files. With "multiphase"
  // this also stops a phase whose code stands on no accepted line.
  if (stored == 0 && !read_before) {
    Run_Model::Write_Screen_Line(m, " No reflection read: Probably the format given in the INT file is wrong");
    return fail(m, " Zero reflections!! (pattern " + std::to_string(pattern) + ")");
  }
  // Turns the sum of sigma^2 into its mean; 1 stands in when nothing was observed.
  st.MeanVar = st.Nobs > 0 ? st.MeanVar / st.Nobs : 1.0;
  if (pat.Iwg == 1 && st.MeanVar > 0.0) st.SumF2w /= st.MeanVar;
  st.Read = true;
  st.File = sets.Files.empty() ? std::string() : sets.Files.front();
  Intensity_File::Write_Threshold_Line(out, pp.Rmub);
  out << " -> Nobserv (I>n*sigma): " << fio::write_I(st.Nobs, 6) << " -> Total Number of reflections: "
      << fio::write_I(stored, 10) << '\n';
  out << " -> Lines read: " << fio::write_I(st.Lines, 8) << "  kept: " << fio::write_I(stored - st.Excluded_Absent - st.Excluded_Domain, 8)
      << "  excluded: forbidden " << fio::write_I(st.Excluded_Absent, 6) << ", outside the wavelength range "
      << fio::write_I(st.Excluded_Domain, 6) << '\n';
  Intensity_File::Write_Sums_And_Weighting(out, st, pat.Iwg);
}

}  // namespace Laue_Sets

/*
 * Writes the per-reflection results of one phase in one pattern, partly to a caller's stream and
 * partly to separate files. The writers walk the phase's rows of m.Reflections[pattern - 1] and,
 * where they need the cycle's results, pair row q with entry q of the arrays in
 * Integrated_Cycle::Work, so Work must belong to that same table. File contents are built in
 * memory and handed whole to platform::replace_file; a failure fills why and returns false. Two of
 * the writers pass their rows through Sx_Merge to average equivalent reflections first.
 */
#include "main/results/sx_reflections.h"

#include <cmath>
#include <algorithm>
#include <ostream>
#include <sstream>
#include <vector>

#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/crystal/reflct_util/reflections_utilities.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/symmetry/spacegroups/sg_settings.h"
#include "main/results/sx_merge.h"
#include "platform/os.h"

namespace Sx_Reflections {

namespace fio = fortran_io;

// Removes from the row's magnetic vector Mhv its component along the scattering vector, leaving
// the perpendicular part. Components are along the cell axes: dividing by the cell lengths turns
// them into fractional ones for the projection, and the last step multiplies back.
std::array<std::complex<float>, 3> Magnetic_Interaction(const Run_Model::Phase_Record& ph, const Run_Model::Reflection_Row& row) {
  const auto& l = ph.Cell_Rec.Cell_Len;
  const auto& G = ph.Cell_Rec.GR;
  const auto& Q = row.H_Eff;
  const float s = TELK_Reflections_Utilities::Hs_R(Q, ph.Cell_Rec);
  // For a zero scattering vector d stays 0, which makes e and t 0 as well, and Mhv is returned
  // unprojected.
  const float d = s > 0.0f ? 0.5f / s : 0.0f;
  // Unit scattering vector in fractional direct components: d G* Q.
  std::array<float, 3> e{};
  for (int a = 0; a < 3; ++a) e[a] = d * (G[a][0] * Q[0] + G[a][1] * Q[1] + G[a][2] * Q[2]);
  std::complex<float> t{};
  // The scalar product of the moment with the unit scattering vector. The moment is in direct
  // components and d * Q in reciprocal ones, so no metric tensor is needed, even in an oblique
  // cell.
  for (int a = 0; a < 3; ++a) t += row.Mhv[a] / l[a] * d * Q[a];
  std::array<std::complex<float>, 3> mi{};
  // In an orthogonal cell with a = 5 and Q = (1, 0, 0), d is 5 and e is (0.2, 0, 0). A moment (2,
  // 0, 0) gives t = 2 and (0.4 - 2 * 0.2) * 5 = 0, while a moment along b passes unchanged.
  for (int a = 0; a < 3; ++a) mi[a] = (row.Mhv[a] / l[a] - t * e[a]) * l[a];
  return mi;
}

// Writes the reflection table of one phase to out and, for flipping ratios with Hkl 2, a separate
// .hkl file. A pattern without a reflection table is no error and returns true. False can come
// only from the .hkl file, when the listing on out is already complete.
bool Write_Reflection_Listing(const Run_Model::Control_File_Model& m, int pattern, int phase, const Integrated_Cycle::Work& w,
                              std::ostream& out, std::string& why) {
  if (static_cast<int>(m.Reflections.size()) < pattern) return true;
  const auto& tab = m.Reflections[static_cast<std::size_t>(pattern - 1)];
  const auto& pat = m.Pattern(pattern);
  const auto& pp = m.In_Pattern(phase, pattern);
  const auto& set = pp.Int_Set;
  const auto& ph = m.Phase(phase);
  const bool laue = pat.Uni == 10;
  const bool flipping = !laue && set.Itypdata == 2;
  const bool powder = std::abs(pp.ipow) >= 2;  // the pass's groups of reflections observed together
  // Two settings act here: set.iPow picks the layout of the lines, while pp.ipow above decides
  // whether a negative observation marks a member of a group. The order of the heading tests below
  // must agree with that of the row branches in the loop.
  const int ipow = set.iPow;
  const std::string ms_head = "    RMsFx       IMsFx       RMsFy       IMsFy       RMsFz       IMsFz";
  const std::string mi_head = "         RMiVx       IMiVx       RMiVy       IMiVy       RMiVz       IMiVz";
  const std::string flip_head = "      Mag(A)      Mag(B)   Extinction(y)     Sinthet/lamb    q2=sin^2(alpha)";
  if (laue)
    out << " => Ical= scale*Corr*F2=scale*Lp*Flux*Abs*Eff*Ext*F2\n   h   k   l ivk   cod      Iobs         Ical       Ical(mag)"
        << "     Dif/sig  Flux.Ext.Abs.Eff    Sinthet/lamb     Lambda \n";
  else if (ipow == 2)
    out << " => Ical= scale*j*LP*Corr*F2  (C.W.)\n   h   k   l ivk   Mult       Iobs         Ical       Ical(mag)"
        << "      Dif/sig        F2cal(Nuc+Mag)        jLP     Sinthet/lamb" << ms_head << mi_head << '\n';
  else if (ipow == -2)
    out << " => Ical=  j*F2  (T.O.F.)\n   h   k   l ivk   Mult       Iobs         Ical       Ical(mag)"
        << "      Dif/sig        F2cal(Nuc+Mag)        j      Sinthet/lamb" << ms_head << mi_head << '\n';
  else if (flipping)
    out << " => Flipping Ratios (I+/I-):\n   h   k   l ivk   cod  (I+/I-)obs  (I+/I-)cal    Dif/sig      Nucl(A)     Nucl(B)" << flip_head
        << '\n';
  else
    out << " => F2cal= scale*Corr*F2\n   h   k   l ivk   cod      F2obs         F2cal      F2cal(mag)"
        << "     Dif/sig   Extinction(y)      Sinthet/lamb  Lambda/2-Contr" << ms_head << mi_head << '\n';
  std::string hkl;
  const bool hkl_file = flipping && pat.Hkl == 2;
  if (hkl_file)
    hkl = " => Flipping Ratios (I+/I-):\n   h   k   l   cod  (I+/I-)obs  (I+/I-)cal    Dif/sig      Nucl(A)     Nucl(B)" + flip_head + "\n";
  // The factor that is divided out of the weights again when dsig is formed.
  const float scale_w = pat.W_PAT * pp.Rmua;
  // A row beyond the end of a work array counts as 0; for the weight this lists the row as
  // excluded.
  auto at = [](const std::vector<float>& v, std::size_t q) { return q < v.size() ? v[q] : 0.0f; };
  // Real and imaginary parts of the three components of Mhv, then of the interaction vector, in
  // the column order of ms_head and mi_head.
  auto vectors = [&](const Run_Model::Reflection_Row& row) {
    std::string t = "  ";
    for (const auto& c : row.Mhv) t += fio::write_F(c.real(), 12, 5) + fio::write_F(c.imag(), 12, 5);
    t += "  ";
    for (const auto& c : Magnetic_Interaction(ph, row)) t += fio::write_F(c.real(), 12, 5) + fio::write_F(c.imag(), 12, 5);
    return t;
  };
  const int first = tab.First_Row(phase), n = tab.Nref(phase);
  for (int r = first; r < first + n; ++r) {
    const auto q = static_cast<std::size_t>(r);
    const auto& row = tab.Rows[q];
    const float H = at(w.Row_Scale, q), half = at(w.Half_Ic, q);
    // Ical is this row's own intensity with the lambda/2 contribution added; the magnetic part
    // Imag is listed without it.
    const float Ical = H * row.CORR * row.FF + half, Imag = H * row.Mag_F2 * row.CORR;
    const float wt = at(w.Weight, q), U = at(w.Ic, q);
    const bool used = wt > 0.0f;
    const std::string remark = used ? "     " : " Excl";
    const float stl = row.REFS[Run_Model::Refs_Slot::Stl];
    const std::string head = fio::write_I(row.H[0], 4) + fio::write_I(row.H[1], 4) + fio::write_I(row.H[2], 4) + fio::write_I(row.IHKL, 4);
    // These rows carry no observation of their own, so only calculated values are printed and the
    // observed columns stay blank. The negated test for Laue data catches a NaN as well as a
    // negative value.
    if ((powder && row.FOBS < 0.0f) || (laue && !(row.FOBS >= 0.0f))) {
      if (!laue && std::abs(ipow) == 2)
        out << head << fio::write_I(row.MLT, 6) << std::string(13, ' ') << fio::write_F(Ical, 13, 4) << fio::write_F(Imag, 14, 4)
            << std::string(20, ' ') << fio::write_F(row.FF, 14, 4) << fio::write_F(row.CORR, 14, 4) << fio::write_F(stl, 14, 5)
            << vectors(row) << '\n';
      else
        out << head << fio::write_I(row.ICOD, 6) << std::string(13, ' ') << fio::write_F(Ical, 13, 4) << fio::write_F(Imag, 14, 4)
            << std::string(14, ' ') << fio::write_F(row.CORR, 12, 5) << remark << fio::write_F(stl, 14, 5)
            << (laue ? fio::write_F(row.REFS[Run_Model::Refs_Slot::Own_Lambda], 14, 5) : fio::write_F(half, 14, 5) + vectors(row)) << '\n';
      continue;
    }
    // Expresses the misfit in units of sigma with the pattern and phase factors taken out of the
    // weight. With wt 0.5 and scale_w 2 the root is 0.5, so a difference of 4 is listed as 2.
    // Excluded rows show 0.
    const float dsig = used && scale_w > 0.0f ? (row.FOBS - U) * std::sqrt(wt / scale_w) : 0.0f;
    const std::string tail = laue ? fio::write_F(stl, 14, 5) + fio::write_F(row.REFS[Run_Model::Refs_Slot::Own_Lambda], 14, 5)
                                  : fio::write_F(stl, 14, 5) + fio::write_F(half, 14, 5) + vectors(row);
    // Two lines per observation: the first holds the row's own calculated intensity, the second
    // the observation beside U, the value it is compared with.
    if (ipow == 1) {
      out << head << fio::write_I(row.ICOD, 6) << std::string(13, ' ') << fio::write_F(Ical, 13, 4) << fio::write_F(Imag, 14, 4)
          << std::string(14, ' ') << fio::write_F(row.CORR, 12, 5) << remark << tail << '\n'
          << std::string(22, ' ') << fio::write_F(row.FOBS, 13, 4) << fio::write_F(U, 13, 4) << std::string(14, ' ')
          << fio::write_F(dsig, 14, 4) << '\n';
    } else if (!laue && std::abs(ipow) == 2) {
      out << head << fio::write_I(row.MLT, 6) << std::string(13, ' ') << fio::write_F(Ical, 13, 4) << fio::write_F(Imag, 14, 4)
          << std::string(20, ' ') << fio::write_F(row.FF, 14, 4) << fio::write_F(row.CORR, 14, 4) << fio::write_F(stl, 14, 5)
          << vectors(row) << '\n'
          << std::string(22, ' ') << fio::write_F(row.FOBS, 13, 4) << fio::write_F(U, 13, 4) << std::string(14, ' ')
          << fio::write_F(dsig, 14, 4) << remark << '\n';
    } else if (flipping) {
      // For flipping ratios FF is already the calculated ratio, so it is compared directly with
      // the observation, without scale or correction, and the difference is divided by SIGM
      // instead of using the weight.
      const float d = row.SIGM > 0.0f ? (row.FOBS - row.FF) / row.SIGM : 0.0f;
      std::string v = fio::write_I(row.ICOD, 6);
      // The order must follow the heading: observed and calculated ratio, Dif/sig, the nuclear A
      // and B parts, the magnetic A and B parts, and the extinction.
      for (float x : {row.FOBS, row.FF, d, row.GGI, row.CCI, row.ASFA, row.BSFA, row.CORR}) v += fio::write_F(x, 12, 4);
      v += remark + fio::write_F(stl, 14, 5) + fio::write_F(row.GAM, 14, 5) + "\n";
      out << head << v;
      // The file has no ivk column, so the indices are written anew here and head is not reused.
      if (hkl_file) hkl += fio::write_I(row.H[0], 4) + fio::write_I(row.H[1], 4) + fio::write_I(row.H[2], 4) + v;
    } else {
      out << head << fio::write_I(row.ICOD, 6) << fio::write_F(row.FOBS, 13, 4) << fio::write_F(Ical, 13, 4)
          << fio::write_F(Imag, 14, 4) << fio::write_F(dsig, 14, 4) << fio::write_F(row.CORR, 12, 5) << remark << tail << '\n';
    }
  }
  if (!hkl_file) return true;
  // The pattern number enters the name only when there are several: job abc gives abc.hkl for one
  // pattern and abc_2.hkl for the second of two.
  const std::string path = text::rtrim(m.Job_Code) + (m.Npatt > 1 ? "_" + std::to_string(pattern) : std::string()) + ".hkl";
  // The ratios were perhaps read from a file of this name: it is kept.
  if (text::strip(set.File) == path) {
    why = " => The flipping ratios are not written to " + path + ": it is the file they were read from";
    return false;
  }
  std::string error;
  if (platform::replace_file(path, hkl, &error)) return true;
  why = " => Error opening file: " + path + (error.empty() ? "" : " (" + error + ")");
  return false;
}

// Lists every row of the phase, used or not, numbered from 1 within the phase, then appends the
// agreement factors of the pattern. Without a reflection table nothing is written.
void Write_Integrated_List(const Run_Model::Control_File_Model& m, int pattern, int phase, const Integrated_Cycle::Work& w,
                           std::ostream& out) {
  if (static_cast<int>(m.Reflections.size()) < pattern) return;
  const auto& tab = m.Reflections[static_cast<std::size_t>(pattern - 1)];
  const auto& set = m.In_Pattern(phase, pattern).Int_Set;
  out << "\n => List of integrated intensities of phase " << fio::write_I(phase, 2) << " in pattern " << fio::write_I(pattern, 2)
      << " (file " << set.File << ")\n";
  out << "    No.   h   k   l Code      Fo2        sFo2         Fc2          F2       Corr      Weight  Used  (Fo2-Fc2)/s\n";
  const int first = tab.First_Row(phase), n = tab.Nref(phase);
  for (int r = first; r < first + n; ++r) {
    const auto q = static_cast<std::size_t>(r);
    const auto& row = tab.Rows[q];
    // Rows that the work arrays do not reach show 0 for both values and are marked as not used.
    const float ic = q < w.Ic.size() ? w.Ic[q] : 0.0f, wt = q < w.Weight.size() ? w.Weight[q] : 0.0f;
    out << ' ' << fio::write_I(r - first + 1, 6) << fio::write_I(row.H[0], 4) << fio::write_I(row.H[1], 4)
        << fio::write_I(row.H[2], 4) << fio::write_I(row.ICOD, 5) << fio::write_F(row.FOBS, 12, 3)
        << fio::write_F(row.SIGM, 12, 3) << fio::write_F(ic, 12, 3) << fio::write_F(row.FF, 12, 3)
        << fio::write_F(row.CORR, 11, 5) << fio::write_E(wt, 12, 4) << (wt > 0.0f ? "   yes" : "    no")
        << fio::write_F(row.SIGM > 0.0f ? (row.FOBS - ic) / row.SIGM : 0.0f, 12, 3) << '\n';
  }
  Integrated_Cycle::Write_Agreement(m, pattern, out);
}

// Writes in turn the .prf file, the list of bad reflections, the Laue correction file and the
// magnetic merge, each under its own condition. The first failure ends the sequence with why set,
// and files already written stay in place.
bool Write_Reflection_Files(const Run_Model::Control_File_Model& m, int pattern, int phase, const Integrated_Cycle::Work& w,
                            std::string& why) {
  if (static_cast<int>(m.Reflections.size()) < pattern) return true;
  const auto& tab = m.Reflections[static_cast<std::size_t>(pattern - 1)];
  const auto& pat = m.Pattern(pattern);
  const auto& set = m.In_Pattern(phase, pattern).Int_Set;
  const bool laue = pat.Uni == 10, flipping = !laue && set.Itypdata == 2;
  const int ipow = set.iPow;
  const std::string code = text::rtrim(m.Job_Code);
  const std::string P = m.Npatt > 1 ? "_" + std::to_string(pattern) : std::string();
  const std::string F = m.Nph > 1 ? std::to_string(phase) : std::string();
  struct Used {
    int r;
    float d;
  };
  std::vector<Used> used;
  float max_d = 0.0f;
  const int first = tab.First_Row(phase), n = tab.Nref(phase);
  for (int r = first; r < first + n; ++r) {
    const auto q = static_cast<std::size_t>(r);
    // Only observations with a positive weight go into the .prf file and the list of bad
    // reflections. For these rows w.Ic must be at least as long as w.Weight.
    if (q >= w.Weight.size() || w.Weight[q] <= 0.0f) continue;
    const auto& row = tab.Rows[q];
    const float d = row.SIGM > 0.0f ? (row.FOBS - w.Ic[q]) / row.SIGM : 0.0f;
    used.push_back({r, d});
    max_d = std::max(max_d, std::abs(d));
  }
  auto put = [&](const std::string& path, const std::string& text) {
    std::string error;
    if (platform::replace_file(path, text, &error)) return true;
    why = " => Error opening file: " + path + (error.empty() ? "" : " (" + error + ")");
    return false;
  };
  if (pat.Prf != 0) {
    // Sorting a copy leaves used in row order, which the list of bad reflections keeps.
    std::vector<Used> by_s = used;
    std::stable_sort(by_s.begin(), by_s.end(), [&](const Used& a, const Used& b) {
      return tab.Rows[static_cast<std::size_t>(a.r)].REFS[3] < tab.Rows[static_cast<std::size_t>(b.r)].REFS[3];
    });
    std::string title = text::rtrim(m.Title);
    // Only the keyword is cut, so COMM Nickel leaves a leading blank before Nickel.
    if (title.rfind("COMM", 0) == 0) title = title.substr(4);
    std::string t = title + "\n Sinthet/lamb       Gobs        Gcal      Sigma     DIF/Sigma  h   k   l   iv        Additional information            \n";
    // Flipping ratios near 1 keep six decimals.
    const int dec = flipping ? 6 : 2;
    for (const auto& u : by_s) {
      const auto& row = tab.Rows[static_cast<std::size_t>(u.r)];
      t += fio::write_F(row.REFS[Run_Model::Refs_Slot::Stl], 12, 5) + fio::write_F(row.FOBS, 12, dec) +
           fio::write_F(w.Ic[static_cast<std::size_t>(u.r)], 12, dec) + fio::write_F(row.SIGM, 12, dec) +
           fio::write_F(u.d, 12, dec) + fio::write_I(row.H[0], 4) + fio::write_I(row.H[1], 4) +
           fio::write_I(row.H[2], 4) + fio::write_I(row.IHKL, 5) + "\n";
    }
    // The phase number follows the pattern number and is left out for the first phase: job abc
    // with two phases gives abc.prf and abc2.prf. The other names put the phase first and number
    // every phase once there are several, as in abc2_1_bad_refl.hkl.
    if (!put(code + P + (phase > 1 ? std::to_string(phase) : std::string()) + ".prf", t)) return false;
  }
  if (m.Cry != 4) {
    std::string t = "  LIST OF REFLECTIONS WITH DELTA/SIGMA > 0.60*max(DELTA/SIGMA)\n"
                    "  ------------------------------------------------------------\n"
                    "  => PCR-file:" + code + ".pcr\n";
    t += pat.Uni == 10 ? "  => Ical= scale*Corr*F2=scale*Lp*Flux*Abs*Eff*Ext*F2\n   h   k   l ivk   cod       Iobs          Ical       Dif/sig   \n"
                       : "  => F2cal= scale*Corr*F2\n   h   k   l ivk   cod      F2obs         F2cal       Dif/sig   \n";
    // Only the listing layouts of flipping ratios and of plain intensities
    // (every Laue layout but iPow 1) name the bad reflections.
    const bool named = ipow != 1 && (laue || std::abs(ipow) != 2);
    for (const auto& u : used) {
      // The limit is relative to the worst misfit: with max_d 5 only rows with |d| above 3 are
      // named. The strict comparison names nothing when every misfit is 0. For the other layouts
      // the file is still written, with its heading alone.
      if (!named || !(std::abs(u.d) > 0.6f * max_d)) continue;
      const auto& row = tab.Rows[static_cast<std::size_t>(u.r)];
      t += fio::write_I(row.H[0], 4) + fio::write_I(row.H[1], 4) + fio::write_I(row.H[2], 4) + fio::write_I(row.IHKL, 4) +
           fio::write_I(row.ICOD, 6) + fio::write_F(row.FOBS, 13, 4) + fio::write_F(w.Ic[static_cast<std::size_t>(u.r)], 13, 4) +
           fio::write_F(u.d, 14, 4) + "\n";
    }
    if (!put(code + F + P + "_bad_refl.hkl", t)) return false;
  }
  if (pat.Uni == 10) {
    // The factors of every observation in use (inside the sin(theta)/lambda
    // limits), by increasing wavelength.
    std::vector<int> rows;
    // The selection does not look at the weight, so a row with weight 0 is still listed if it has
    // a code and lies inside the limits.
    for (int r = first; r < first + n; ++r)
      if (const auto& row = tab.Rows[static_cast<std::size_t>(r)];
          row.ICOD != 0 && row.REFS[3] >= pat.Sets.Stl_Min && row.REFS[3] <= pat.Sets.Stl_Max)
        rows.push_back(r);
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
      return tab.Rows[static_cast<std::size_t>(a)].REFS[4] < tab.Rows[static_cast<std::size_t>(b)].REFS[4];
    });
    // A factor that was not computed counts as 1, the neutral value of a multiplier, where the
    // listing above uses 0 for absent values.
    auto at = [](const std::vector<float>& v, std::size_t q) { return q < v.size() ? v[q] : 1.0f; };
    std::string t = "   h   k   l      Lambda        Flux   Absorption   Efficiency   Extinction\n";
    for (int r : rows) {
      const auto q = static_cast<std::size_t>(r);
      const auto& row = tab.Rows[q];
      t += fio::write_I(row.H[0], 4) + fio::write_I(row.H[1], 4) + fio::write_I(row.H[2], 4) + fio::write_F(row.REFS[4], 12, 5) +
           fio::write_F(at(w.Flux, q), 12, 5) + fio::write_F(1.0f, 12, 5) + fio::write_F(at(w.Eff, q), 12, 5) +
           fio::write_F(at(w.Ext, q), 12, 5) + "\n";
    }
    if (!put(Correction_File_Name(m, pattern, phase), t)) return false;
  }
  // The sign of Jbt is ignored; the merge is done for types 1 and 5 only, and its result becomes
  // the result of this function.
  const int jbt = std::abs(m.Phase(phase).Jbt);
  if (m.Phase(phase).Mag_Merge != 0 && (jbt == 1 || jbt == 5)) return Write_Magnetic_Merge(m, pattern, phase, w, why);
  return true;
}

// Averages the observations that share sin(theta)/lambda and calculated intensity, then writes the
// reduction listing (.mrg) and the merged intensity file (_merged.int). Both texts are complete
// before the first file is replaced, so a refused merge leaves both files untouched.
bool Write_Magnetic_Merge(const Run_Model::Control_File_Model& m, int pattern, int phase, const Integrated_Cycle::Work& w,
                          std::string& why) {
  if (static_cast<int>(m.Reflections.size()) < pattern) return true;
  const auto& tab = m.Reflections[static_cast<std::size_t>(pattern - 1)];
  const auto& ph = m.Phase(phase);
  const auto& set = m.In_Pattern(phase, pattern).Int_Set;
  // A negative Nvk counts as 0, which drops the ivk column and the propagation vectors from both
  // files.
  const int nvk = std::max(ph.Nvk, 0);
  std::vector<Sx_Merge::Record> rec;
  for (int r = tab.First_Row(phase); r < tab.First_Row(phase) + tab.Nref(phase); ++r) {
    const auto q = static_cast<std::size_t>(r);
    const auto& row = tab.Rows[q];
    if (row.ICOD == 0) continue;
    Sx_Merge::Record x;
    x.H = row.H, x.Ivk = row.IHKL, x.Cod = row.ICOD;
    // Merge_Magnetic groups by this value, so it decides which observations are averaged together
    // and is not merely carried along.
    x.Fcalc = q < w.Ic.size() ? w.Ic[q] : 0.0f;  // the calculated intensity of the cycle's model
    x.Fobs = row.FOBS, x.Sigma = row.SIGM, x.Stl = row.REFS[3];
    rec.push_back(x);
  }
  std::ostringstream mrg;
  mrg << " DATA REDUCTION FILE \n\n\n";
  // Merge_Magnetic sorts its own copy; rec keeps its row order, and its size later gives the
  // number of reflections read.
  const auto res = Sx_Merge::Merge_Magnetic(rec, nvk > 0, &mrg);
  if (!res.Error.empty()) {
    why = res.Error;
    return false;
  }
  // The merged reflections in the layout of an intensity file, which reads
  // back: h, k, l, (ivk,) mean, sigma, the scale group, three extinction
  // terms 0, then Icalc and sin(theta)/lambda beyond the declared columns.
  std::string title = text::rtrim(m.Title);
  // Here the character after the keyword goes too, so COMM Nickel becomes Nickel. The min covers a
  // title of just COMM, where substr(5) would throw.
  if (title.rfind("COMM", 0) == 0) title = title.substr(std::min<std::size_t>(title.size(), 5));
  // This format describes the records built below: indices (with ivk), mean and sigma in 13.4, the
  // code in i3 and three terms in 8.4. A change of width there must be made here too.
  std::string mi = title + "\n" + (nvk > 0 ? "(4i4,2f13.4,i3,3f8.4)\n" : "(3i4,2f13.4,i3,3f8.4)\n");
  if (ph.UB_mat) {
    mi += "!  Lambda  Itypdata  iPow  polarp  polarm  UB_mat \n" + fio::write_F(set.Lambda, 8, 4) + fio::write_I(set.Itypdata, 8) +
          fio::write_I(set.iPow, 8) + fio::write_F(set.Polarp, 10, 5) + fio::write_F(set.Polarm, 10, 5) + fio::write_I(1, 5) + "\n";
    for (const auto& u : ph.UB_Matrix) mi += fio::write_F(u[0], 9, 4) + fio::write_F(u[1], 9, 4) + fio::write_F(u[2], 9, 4) + "\n";
  } else {
    mi += "!  Lambda  Itypdata  iPow \n" + fio::write_F(set.Lambda, 8, 4) + fio::write_I(set.Itypdata, 8) + fio::write_I(set.iPow, 8) + "\n";
  }
  if (nvk > 0) {
    mi += fio::write_I(nvk, 5) + "\n";
    for (int v = 0; v < nvk && v < static_cast<int>(ph.Kvec.size()); ++v) {
      const auto& k = ph.Kvec[static_cast<std::size_t>(v)];
      mi += fio::write_I(v + 1, 5) + fio::write_F(k[0], 10, 5) + fio::write_F(k[1], 10, 5) + fio::write_F(k[2], 10, 5) + "\n";
    }
  }
  mrg << "\n  FINAL LIST OF UNIQUE REFLECTIONS\n  ================================\n\n"
      << (nvk > 0 ? "   h   k   l ivk        Fobs     SigmaFobs cod    Fcalc    SinT/L     h1      h2      h3\n"
                  : "   h   k   l     Fobs        SigmaFobs cod      Fcalc     Sin(Theta)/Lambda\n");
  double SR = 0.0, SM = 0.0;
  // One pass fills both outputs: every group goes to the listing, while the intensity file takes a
  // selection.
  for (const auto& g : res.Groups) {
    const auto& f = g.First;
    SR += std::abs(g.Mean - f.Fcalc), SM += g.Mean;
    std::string head = fio::write_I(f.H[0], 4) + fio::write_I(f.H[1], 4) + fio::write_I(f.H[2], 4);
    if (nvk > 0) head += fio::write_I(f.Ivk, 4);
    head += fio::write_F(g.Mean, 13, 4) + fio::write_F(g.Sigma, 13, 4) + fio::write_I(f.Cod, 3);
    std::string tail = fio::write_F(f.Fcalc, 10, 4) + fio::write_F(f.Stl, 10, 4);
    // The last columns give the indices with the propagation vector added: (1, 0, 2) with k =
    // (0.5, 0, 0) prints 1.50 0.00 2.00. Ivk counts from 1, and a value without a matching vector
    // leaves the columns blank.
    if (nvk > 0 && f.Ivk >= 1 && f.Ivk <= static_cast<int>(ph.Kvec.size())) {
      const auto& k = ph.Kvec[static_cast<std::size_t>(f.Ivk - 1)];
      for (int c = 0; c < 3; ++c) tail += fio::write_F(static_cast<float>(f.H[static_cast<std::size_t>(c)]) + k[static_cast<std::size_t>(c)], 8, 2);
    }
    mrg << head << tail << '\n';
    // Groups calculated as practically absent stay out of the intensity file but still count in
    // the listing and in the RF-factor.
    if (f.Fcalc > 0.01f) mi += head + fio::write_F(0.0, 8, 4) + fio::write_F(0.0, 8, 4) + fio::write_F(0.0, 8, 4) + tail + "\n";
  }
  // A record of zero indices closes the list, with a fourth zero when there is an ivk column.
  mi += nvk > 0 ? "   0   0   0   0\n" : "   0   0   0\n";
  // Means 100 and 50 against calculated 90 and 55 give 100 * 15 / 150 = 10 percent. The floor
  // avoids a division by zero for an empty list or a sum of means that is not positive.
  const double RF = 100.0 * SR / std::max(SM, 1.0e-4);
  Sx_Merge::Write_Summary(mrg, static_cast<int>(rec.size()), res);
  mrg << " => RF-factor (obs-calc) after averaging     : " << fio::write_F(RF, 6, 2) << '\n';
  const std::string base = text::rtrim(m.Job_Code) + "_" + std::to_string(phase) + "_" + std::to_string(pattern);
  // The listing is written first, so a failure on the intensity file leaves the new .mrg in place.
  for (const auto& [name, text] : {std::pair{base + ".mrg", mrg.str()}, std::pair{base + "_merged.int", mi}}) {
    std::string error;
    if (!platform::replace_file(name, text, &error)) {
      why = " => Error opening file: " + name + (error.empty() ? "" : " (" + error + ")");
      return false;
    }
  }
  return true;
}

// The name does not contain the job code: a single phase and pattern give correction_file.inf,
// phase 2 of pattern 1 among several gives correction_file2_1.inf.
std::string Correction_File_Name(const Run_Model::Control_File_Model& m, int pattern, int phase) {
  return "correction_file" + (m.Nph > 1 ? std::to_string(phase) : std::string()) +
         (m.Npatt > 1 ? "_" + std::to_string(pattern) : std::string()) + ".inf";
}

namespace {

// The Fourier-file lines of one phase of integrated intensities (Fou not 0
// or 5): every observation closing its group gives one entry per member of
// the group with a code, its F_Obs scaled from F_Calc by sqrt(Iobs/U).
std::string fourier_lines(const Run_Model::Control_File_Model& m, int pattern, int phase, const Integrated_Cycle::Work& w) {
  const auto& pat = m.Pattern(pattern);
  // The index relies on the test for a reflection table in Fourier_File_Written, which
  // Write_Fourier_Files makes first.
  const auto& tab = m.Reflections[static_cast<std::size_t>(pattern - 1)];
  const auto& pp = m.In_Pattern(phase, pattern);
  const auto& ph = m.Phase(phase);
  const int fou = std::abs(pat.Fou);
  const bool laue = pat.Uni == 10;
  const bool powder = std::abs(pp.ipow) >= 2;
  const bool flipping = !laue && pp.Int_Set.Itypdata == 2;
  constexpr float deg = 57.29578f;
  auto at = [](const std::vector<float>& v, std::size_t q) { return q < v.size() ? v[q] : 0.0f; };
  auto hkl = [](const std::array<int, 3>& h, int width) {
    return fio::write_I(h[0], width) + fio::write_I(h[1], width) + fio::write_I(h[2], width);
  };
  std::string out;
  if (fou == 1 || fou == 2) out += " Phase no.: " + fio::write_I(phase, 3) + " " + text::fit(ph.Phase_Name, 30) + "\n";
  const int first = tab.First_Row(phase), n = tab.Nref(phase);
  int group = first;  // the first row of the group being gathered
  for (int r = first; r < first + n; ++r) {
    const auto q = static_cast<std::size_t>(r);
    const auto& row = tab.Rows[q];
    // Laue observations outside the sin(theta)/lambda limits take no part.
    if (laue && (row.REFS[3] < pat.Sets.Stl_Min || row.REFS[3] > pat.Sets.Stl_Max)) continue;
    if ((powder || laue) && !(row.FOBS >= 0.0f)) continue;  // a member: its group goes on
    // The mark comes from the weight of the closing observation, so all members of its group carry
    // the same one. Laue lines have none.
    const std::string remark = at(w.Weight, q) > 0.0f ? "     " : " Excl";
    const std::string t9 = laue ? std::string() : "    " + remark;
    if (flipping) {
      // FHASEN is in radians and phi in degrees, hence the division by deg before the cosine and
      // sine. The amplitude comes from ASFA and BSFA alone; the ratio itself is not turned into an
      // amplitude, so layouts with both columns repeat F as observed and calculated, and those
      // with a sigma get a fixed small value.
      const float F = std::sqrt(row.ASFA * row.ASFA + row.BSFA * row.BSFA), phi = row.FHASEN * deg;
      const float c = F * std::cos(phi / deg), sn = F * std::sin(phi / deg);
      switch (fou) {
        case 1: out += hkl(row.H, 5) + fio::write_F(F, 10, 4) + fio::write_F(phi, 10, 4) + fio::write_F(F, 10, 4) + fio::write_F(1.0e-6f, 10, 4); break;
        case 2: out += hkl(row.H, 4) + fio::write_F(F, 8, 2) + fio::write_F(0.0f, 8, 2); break;
        case 3: out += hkl(row.H, 4) + fio::write_F(row.ASFA, 10, 4) + fio::write_F(row.BSFA, 10, 4) + fio::write_F(F, 10, 4) + fio::write_F(row.REFS[3], 8, 5); break;
        case 4: out += hkl(row.H, 4) + fio::write_F(F, 12, 4) + fio::write_F(F, 12, 4) + fio::write_F(phi, 12, 4) + t9; break;
        case 6: out += hkl(row.H, 4) + fio::write_F(c, 14, 6) + fio::write_F(sn, 14, 6) + fio::write_F(1.0e-6f, 14, 6) + t9; break;
        default: out += hkl(row.H, 4) + fio::write_F(F, 14, 6) + fio::write_F(phi, 14, 6) + fio::write_F(F, 14, 6) + fio::write_F(1.0e-6f, 14, 6) + fio::write_F(row.REFS[3], 14, 6) + t9; break;
      }
      out += "\n";
      group = r + 1;
      continue;
    }
    const float Iobs = row.FOBS, sigma = row.SIGM, U = at(w.Ic, q);
    // An observation below zero has no amplitude: F_Obs 0.
    const float a = U > 0.0f ? std::sqrt(std::max(Iobs, 0.0f) / U) : 1.0f;
    for (int e = group; e <= r; ++e) {
      const auto qe = static_cast<std::size_t>(e);
      const auto& x = tab.Rows[qe];
      if (x.ICOD == 0) continue;
      // Rows skipped in the outer loop do not move group, so they still lie between group and r
      // and must be tested again here.
      if (laue && (x.REFS[3] < pat.Sets.Stl_Min || x.REFS[3] > pat.Sets.Stl_Max)) continue;
      // The phase is that of the model, also for the observed amplitude, and a negative FF counts
      // as amplitude 0.
      const float Fc = std::sqrt(std::max(x.FF, 0.0f)), Fo = Fc * a, phi = x.FHASEN * deg;
      const float sc = at(w.Row_Scale, qe) * x.CORR;
      float sF = 0.0f;
      if (sc > 0.0f) sF = Iobs > 0.0f ? sigma / (2.0f * Iobs) * a / sc : std::sqrt(std::max(sigma, 0.0f) / sc);
      // The sigma is at least 0.1 percent of F_Obs: for F_Obs 50 it cannot fall below 0.05. This
      // also covers a scale that is not positive, where sF is still 0.
      sF = std::max(0.001f * Fo, sF);
      switch (fou) {
        case 1: out += hkl(x.H, 5) + fio::write_F(Fc, 10, 4) + fio::write_F(phi, 10, 4) + fio::write_F(Fo, 10, 4) + fio::write_F(sF, 10, 4); break;
        case 2: out += hkl(x.H, 4) + fio::write_F(Fo, 8, 2) + fio::write_F(sF, 8, 2); break;
        case 3: out += hkl(x.H, 4) + fio::write_F(x.ASFA, 10, 4) + fio::write_F(x.BSFA, 10, 4) + fio::write_F(Fo, 10, 4) + fio::write_F(x.REFS[3], 8, 5); break;
        case 4: out += hkl(x.H, 4) + fio::write_F(Fo, 12, 4) + fio::write_F(Fc, 12, 4) + fio::write_F(phi, 12, 4) + t9; break;
        case 6:
          out += hkl(x.H, 4) + fio::write_F(Fo * std::cos(phi / deg), 14, 6) + fio::write_F(Fo * std::sin(phi / deg), 14, 6) +
                 fio::write_F(sF, 14, 6) + t9;
          break;
        default:
          out += hkl(x.H, 4) + fio::write_F(Fc, 14, 6) + fio::write_F(phi, 14, 6) + fio::write_F(Fo, 14, 6) + fio::write_F(sF, 14, 6) +
                 fio::write_F(x.REFS[3], 14, 6) + t9;
          break;
      }
      out += "\n";
    }
    // The next group starts after the closing observation. Members after the last closing row of
    // the phase have no observation to scale them and give no lines.
    group = r + 1;
  }
  return out;
}

}  // namespace

// Tells whether Write_Fourier_Files will write anything for this pattern; that function asks it
// first, so the two cannot disagree.
bool Fourier_File_Written(const Run_Model::Control_File_Model& m, int pattern) {
  const auto& pat = m.Pattern(pattern);
  if (pat.Fou == 0 || static_cast<int>(m.Reflections.size()) < pattern) return false;
  // A Laue set writes only in a single-crystal job, and has no layout 6.
  return !(pat.Uni == 10 && (m.Cry == 0 || std::abs(pat.Fou) == 6));
}

// Job abc gives abc.fou for one phase and pattern, and abc2_1.fou for phase 2 of pattern 1 when
// there are several of both.
std::string Fourier_File_Name(const Run_Model::Control_File_Model& m, int pattern, int phase) {
  return text::rtrim(m.Job_Code) + (m.Nph > 1 ? std::to_string(phase) : std::string()) +
         (m.Npatt > 1 ? "_" + std::to_string(pattern) : std::string()) + ".fou";
}

bool Write_Fourier_Files(const Run_Model::Control_File_Model& m, int pattern, int phase, const Integrated_Cycle::Work& w,
                         std::string& why) {
  if (!Fourier_File_Written(m, pattern)) return true;
  const auto& pat = m.Pattern(pattern);
  const auto& tab = m.Reflections[static_cast<std::size_t>(pattern - 1)];
  const auto& ph = m.Phase(phase);
  const std::string fou_name = Fourier_File_Name(m, pattern, phase);
  // Drops the four characters of .fou, so that the .mrg listing takes the same stem; the extension
  // in Fourier_File_Name must keep that length.
  const std::string base = fou_name.substr(0, fou_name.size() - 4);
  std::string fou;
  // Layout 5 merges the equivalents under the space group and writes one line per unique
  // reflection, while the other layouts write theirs directly from the rows.
  if (pat.Fou == 5) {
    std::vector<Sx_Merge::Record> rec;
    const int first = tab.First_Row(phase), n = tab.Nref(phase);
    for (int r = first; r < first + n; ++r) {
      const auto& row = tab.Rows[static_cast<std::size_t>(r)];
      if (row.ICOD == 0) continue;
      Sx_Merge::Record x;
      x.H = row.H;
      // Fcalc is an amplitude here while Fobs stays as observed. It plays no part in the grouping,
      // which goes by sin(theta)/lambda and the indices, so the calculated values written are
      // those of each group's first member.
      x.Fcalc = std::sqrt(std::max(row.FF, 0.0f));
      x.Phase = row.FHASEN * 57.29578f;
      x.Fobs = row.FOBS, x.Sigma = row.SIGM, x.Stl = row.REFS[3];
      rec.push_back(x);
    }
    std::ostringstream mrg;
    mrg << " DATA REDUCTION FILE \n\n";
    TELK_Crystallographic_Symmetry::Write_SpaceGroup(ph.SpG, &mrg, true);
    TELK_Crystal_Metrics::Write_Crystal_Cell(ph.Cell_Rec, mrg);
    mrg << '\n';
    // Friedel's law is applied when the Job of the first pattern is not 0, whichever pattern is
    // being written.
    const auto res = Sx_Merge::Merge_Equivalents(rec, ph.SpG, std::abs(m.Pattern(1).Job) != 0, &mrg);
    if (!res.Error.empty()) {
      why = res.Error;
      return false;
    }
    for (const auto& g : res.Groups)
      fou += fio::write_I(g.First.H[0], 4) + fio::write_I(g.First.H[1], 4) + fio::write_I(g.First.H[2], 4) +
             fio::write_F(g.Mean, 14, 8) + fio::write_F(g.First.Fcalc, 14, 8) + fio::write_F(g.First.Phase, 12, 4) + "\n";
    std::string error;
    // The listing goes out before the .fou file, so a failure here leaves the previous .fou
    // untouched.
    if (!platform::replace_file(base + ".mrg", mrg.str(), &error)) {
      why = " => Error opening file: " + base + ".mrg " + error;
      return false;
    }
  } else {
    fou = fourier_lines(m, pattern, phase, w);
  }
  std::string error;
  if (!platform::replace_file(base + ".fou", fou, &error)) {
    why = " => Error opening file: " + base + ".fou " + error;
    return false;
  }
  return true;
}

}  // namespace Sx_Reflections

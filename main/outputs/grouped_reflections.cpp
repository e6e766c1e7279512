/*
 * Regroups the reflections of one phase into clusters of overlapped peaks and builds the texts of
 * the files made from them. Write_Grouped_Reflections drives the work: it settles the two limits,
 * has Grouping_Entries extract Obs and Sigma, has Group_Reflections merge neighbours, and hands
 * both results to the text builder that Jvi selects. The arrays of Clusters run parallel to the
 * entries, so one index serves both. Entries point into the Phase_Pass, which must therefore
 * outlive them unchanged.
 */
#include "main/outputs/grouped_reflections.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/outputs/final_outputs.h"

namespace Final_Outputs {

namespace fio = fortran_io;

namespace {

std::string I(long long v, int w) { return fio::write_I(v, w); }
std::string F(double v, int w, int d) { return fio::write_F(v, w, d); }


bool time_of_flight(const Control_File_Model& m, int p, int ph) { return m.In_Pattern(ph, p).Jtyp == -1; }

}  // namespace

// Reflections whose Code is not 1 are dropped, so an index into the result is not an index into
// pass.Refl. The floors of 1e-4 on the observed value and 2e-4 on sigma keep both above zero, also
// for a zero or negative F2.
std::vector<Grouped_Entry> Grouping_Entries(const Control_File_Model& m, int p, int ph, const Phase_Pass& pass) {
  const int jvi = m.Phase(ph).Jvi;
  const bool tof = time_of_flight(m, p, ph);
  const float s = m.In_Pattern(ph, p).Slots.Par(1);
  std::vector<Grouped_Entry> out;
  for (const auto& r : pass.Refl) {
    if (r.Code != 1) continue;
    // A stored k of zero counts as 1, because F2 is divided by it below.
    const float k = r.I.k != 0.0f ? r.I.k : 1.0f;
    // q is the factor between F2 and the intensity scale: dividing Sigma_Iobs by it gives the
    // sigma of F2. When q is zero the sigma falls to its floor instead of dividing by zero.
    const float q = r.R3 * s * r.Corr;
    const float sig_f2 = std::max(q != 0.0f ? r.I.Sigma_Iobs / q : 0.0f, 2e-4f);
    const float f2 = std::max(r.F2 / k, 1e-4f);
    Grouped_Entry e;
    e.R = &r;
    // This test comes first, so a time-of-flight phase gets plain F2 values whatever its Jvi is.
    if (tof) {
      e.Obs = f2, e.Sigma = sig_f2;
    } else if (jvi == -11) {
      // The sigma of a square root is sigma(F2) / (2 F): F2 = 4 with sigma 0.4 gives Obs 2 and
      // Sigma 0.1. The floor on f2 keeps the divisor at 0.01 or more.
      e.Obs = std::sqrt(f2), e.Sigma = sig_f2 * 0.5f / e.Obs;
    } else if (std::abs(jvi) == 12) {
      e.Obs = static_cast<float>(r.Mult) * f2, e.Sigma = static_cast<float>(r.Mult) * sig_f2;
    } else {
      // j LP F^2 as the title says: the texture, overall B and other factors
      // of CORR, which a reader of clusters cannot apply, are taken out.
      const float c = r.Corr > 0.0f ? r.Corr : 1.0f;
      e.Obs = std::max(std::abs(s * r.R3 * r.F2) / k, 1e-4f);
      e.Sigma = std::max(r.I.Sigma_Iobs / c, 2e-4f);
    }
    out.push_back(e);
  }
  return out;
}

// One walk adds up Obs and the squared sigmas until the next entry no longer overlaps, then closes
// the cluster. With T 10.00, 10.05 and 10.30, widths of 0.1 and cw 1 the limit is 0.1: the first
// two merge (0.05), the third stands alone (0.25). Obs 30 and 50 with sigmas 3 and 4 become -1 and
// 80, the latter with sigma 5. The entries must come in ascending T, since a negative distance
// counts as an overlap.
Clusters Group_Reflections(const std::vector<Grouped_Entry>& e, float cw, float ci) {
  const std::size_t n = e.size();
  Clusters c;
  c.Obs.resize(n), c.Sigma.resize(n), c.Sum.assign(n, 0.0f), c.Size.assign(n, 0), c.Number.assign(n, 0);
  c.Closes.assign(n, false), c.First.assign(n, false);
  double isum = 0.0, vsum = 0.0;
  int size = 0, clusters = 0;
  for (std::size_t u = 0; u < n; ++u) {
    isum += e[u].Obs, vsum += static_cast<double>(e[u].Sigma) * e[u].Sigma, ++size;
    bool merged = false;
    if (u + 1 < n) {
      const float delta = e[u + 1].R->T - e[u].R->T;
      const float w = e[u].R->Fwhm + e[u + 1].R->Fwhm;
      // Distances are taken between neighbours only, so a chain of close peaks can grow wider than
      // the limit. The ci condition compares the next peak with the sum so far; for positive
      // widths it matters only when cw is below 1, as otherwise the first condition already covers
      // it.
      merged = delta < w * cw / 2.0f || (delta < w / 2.0f && e[u + 1].Obs < isum * ci);
    }
    if (merged) {
      c.Obs[u] = -1.0f, c.Sigma[u] = e[u].Sigma;
      continue;
    }
    // u closes its cluster (the last entry closes the last one).
    ++clusters;
    c.Obs[u] = static_cast<float>(isum), c.Sigma[u] = static_cast<float>(std::sqrt(vsum));
    c.Closes[u] = true;
    // The total is known only now, so it is written back to all members: with u = 4 and size = 3
    // these are entries 2 to 4.
    for (std::size_t j = u + 1 - static_cast<std::size_t>(size); j <= u; ++j) {
      c.Sum[j] = static_cast<float>(isum), c.Size[j] = size, c.Number[j] = clusters;
      c.First[j] = j == u + 1 - static_cast<std::size_t>(size);
    }
    isum = 0.0, vsum = 0.0, size = 0;
  }
  return c;
}

// Each entry gives one row; only the row that closes a cluster carries its sum, the others show
// -1. Rows of m.Reflections supply ASFA and BSFA through r.Row, so the pass must belong to the
// same pattern p.
std::string Cluster_File_Text(const Control_File_Model& m, int p, int ph, const std::vector<Grouped_Entry>& e,
                              const Clusters& c) {
  const auto& phase = m.Phase(ph);
  const auto& pat = m.Pattern(p);
  const int jvi = phase.Jvi;
  const bool tof = time_of_flight(m, p, ph);
  // Limited to the vectors actually stored, as the loop below indexes Kvec up to nvk.
  const int nvk = std::min<int>(phase.Nvk, static_cast<int>(phase.Kvec.size()));
  const auto& rows = m.Reflections[static_cast<std::size_t>(p - 1)].Rows;
  std::ostringstream o;
  o << "! Phase No: " << I(ph, 3) << ' ' << text::fit(phase.Phase_Name, 30) << "  Overlapped reflections re-grouped "
    << text::fit(jvi == -11 ? " -> Obs = |F|" : " -> Obs = j LP F^2", 40) << '\n';
  // The count of indices has to agree with the rows written by line(): Ivk follows H exactly when
  // nvk is above zero.
  std::string form = std::string("(") + (nvk > 0 ? "4" : "3") + "i4,2f16.5,i4," + (tof ? "4" : "3") + "f14.4)";
  o << text::fit(form, 40) << '\n';
  if (tof) {
    // The sine of half the bank angle takes the place of the wavelength; 57.29578 turns degrees
    // into radians. A bank of 90 degrees gives 0.70711.
    const float w = pat.TwoTheta_Bank != 0.0f ? pat.TwoTheta_Bank : pat.TwoThetaBank_i;
    o << F(std::sin(w / 2.0f / 57.29578f), 9, 5) << I(0, 4) << I(-2, 4) << '\n';
  } else {
    o << F(pat.Lambda[0], 9, 5) << I(0, 4) << I(jvi == -11 ? 1 : 2, 4) << F(pat.muR[0], 10, 4) << '\n';
    if (m.In_Pattern(ph, p).Jtyp == 0 && jvi == 11) o << F(pat.Cthm, 10, 4) << F(pat.Rpolarz, 10, 4) << '\n';
  }
  if (nvk > 0) {
    o << I(nvk, 4) << '\n';
    for (int j = 1; j <= nvk; ++j) {
      o << I(j, 3);
      for (float v : phase.Kvec[static_cast<std::size_t>(j - 1)]) o << F(v, 10, 5);
      o << '\n';
    }
  }
  const auto line = [&](std::size_t u) {
    const Pass_Reflection& r = *e[u].R;
    float obs = c.Obs[u], sig = c.Sigma[u];
    // An almost zero observation with an almost zero sigma would get a huge weight, so its sigma
    // becomes 1. The test for obs >= 0 leaves the -1 of cluster members alone.
    if (obs >= 0.0f && obs < 0.001f && sig < 0.001f) sig = 1.0f;
    const auto& row = rows[static_cast<std::size_t>(r.Row)];
    for (int h : r.H) o << I(h, 4);
    if (nvk > 0) o << I(r.Ivk, 4);
    o << F(obs, 16, 5) << F(sig, 16, 5) << I(nvk > 0 ? r.Mult : 1, 4) << F(row.ASFA, 14, 4) << F(row.BSFA, 14, 4)
      << F(r.T, 14, 4) << '\n';
  };
  if (!tof) {
    for (std::size_t u = 0; u < e.size(); ++u) line(u);
  } else {
    // Descending time of flight: every member before the reflection that
    // carries its cluster's sum.
    std::size_t held = e.size();
    // Walking down meets the closing entry before its members, so it is held back until the next
    // closing entry or the end. Clusters {0,1} and {2} come out as 2, 0, 1; held equal to e.size()
    // means that nothing is waiting.
    for (std::size_t u = e.size(); u-- > 0;) {
      if (!c.Closes[u]) {
        line(u);
        continue;
      }
      if (held < e.size()) line(held);
      held = u;
    }
    if (held < e.size()) line(held);
  }
  return o.str();
}

// Unlike the cluster file, every member's row shows the full sum and the cluster size. The next
// column is the cluster number, or for Jvi -12 a flag that is 1 on the first member and 0 on the
// others, with the width added at the end.
std::string Pow_File_Text(const Control_File_Model& m, int p, int ph, const std::vector<Grouped_Entry>& e,
                          const Clusters& c) {
  (void)m, (void)p;
  const bool flags = m.Phase(ph).Jvi == -12;
  std::ostringstream o;
  for (std::size_t u = 0; u < e.size(); ++u) {
    const Pass_Reflection& r = *e[u].R;
    for (int h : r.H) o << I(h, 4);
    o << F(c.Sum[u], 16, 4) << I(r.Mult, 3) << I(c.Size[u], 3) << I(flags ? (c.First[u] ? 1 : 0) : c.Number[u], 5)
      << F(r.T, 12, 3) << F(r.d, 11, 5);
    if (flags) o << F(r.Fwhm, 12, 5);
    o << '\n';
  }
  return o.str();
}

std::string Cdr_File_Text(const Control_File_Model& m, int p, int ph) {
  const auto& phase = m.Phase(ph);
  const auto& sg = phase.SpG;
  const auto& cell = m.In_Pattern(ph, p).Phase_Cell;
  std::ostringstream o;
  o << " Template of CDR-file generated by Zandrovi: " << text::rtrim(m.Title) << '\n' << "CELL \n";
  for (int k = 0; k < 3; ++k) o << F(cell[static_cast<std::size_t>(k)], 8, 4);
  for (int k = 3; k < 6; ++k) o << F(cell[static_cast<std::size_t>(k)], 8, 2);
  o << "\nLATTICE\n";
  static const std::string letters = "PABCFIR";
  const std::string letter = text::upper(text::strip(sg.Lattice_Letter));
  // The code is the 1-based place in the letters, so C gives 4, and -4 when Centred is 2; an
  // unknown or longer symbol gives 0.
  int code = letter.size() == 1 && letters.find(letter[0]) != std::string::npos ? static_cast<int>(letters.find(letter[0])) + 1 : 0;
  if (sg.Centred == 2) code = -code;
  o << I(code, 2) << "\nSYMMETRY\n";
  // General_Multip stands in when Num_Ops is not set, and the size of SymopSymb caps both so that
  // the loop stays inside the list.
  const int nops = std::min<int>(sg.Num_Ops > 0 ? sg.Num_Ops : sg.General_Multip, static_cast<int>(sg.SymopSymb.size()));
  for (int i = 0; i < nops; ++i) o << text::fit(text::upper(text::strip(sg.SymopSymb[static_cast<std::size_t>(i)])), 50) << '\n';
  o << "CONTENT\n";
  // The cell content of a CONTENT command: atomic number and atoms in the
  // cell of each species; without one, the lines for the user to fill.
  if (phase.Content_Flag != 0 && m.N_Content > 0) {
    for (int k = 0; k < std::min(m.N_Content, 16); ++k)
      o << I(m.Content_Z[static_cast<std::size_t>(k)], 5) << I(m.Content_Count[static_cast<std::size_t>(k)], 5) << '\n';
  } else {
    o << "  7   22     <--- Put here the correct numbers\n"
      << "  6   44     <--- Put here the correct numbers\n"
      << "  1  100     <--- Put here the correct numbers\n";
  }
  o << "&CONTROL  IPOW=1, RVMIN=1 /\n";
  return o.str();
}

void Write_Grouped_Reflections(Control_File_Model& m, int p, int ph, const Phase_Pass& pass) {
  const auto& phase = m.Phase(ph);
  const int jvi = phase.Jvi;
  if (std::abs(jvi) != 11 && std::abs(jvi) != 12) return;
  // Checked before anything is built, because Cluster_File_Text indexes Reflections with p - 1.
  if (p < 1 || p > static_cast<int>(m.Reflections.size())) return;
  const auto& pp = m.In_Pattern(ph, p);
  // Limits below 0.01 count as not given and are replaced by 1 for cw and 0.2 for ci.
  const float cw = pp.Rmub < 0.01f ? 1.0f : pp.Rmub;
  const float ci = pp.Rmuc < 0.01f ? 0.2f : pp.Rmuc;
  if (std::ostream* out = fio::unit_stream(7)) {
    *out << "\n ==> conditions (\"a\" or \"b\") to group peaks in codfiln.int:\n\n"
         << "   a) twth(i+1)-twth(i) < (fwhm(i)+fwhm(i+1))*cw/2  cw = " << F(cw, 5, 2) << '\n'
         << "   b) twth(i+1)-twth(i) < (fwhm(i)+fwhm(i+1))/2 and io(i+1)<isum*ci  ci = " << F(ci, 5, 2) << '\n';
  }
  const auto entries = Grouping_Entries(m, p, ph, pass);
  const Clusters c = Group_Reflections(entries, cw, ci);
  const std::string code = text::rtrim(m.Job_Code);
  if (std::abs(jvi) == 11) {
    // The pattern number is added from the second pattern on: job ab, phase 2 gives ab2_cltr.int
    // for pattern 1 and ab2_3_cltr.int for pattern 3.
    const std::string name = code + std::to_string(ph) + (p > 1 && m.Pattern_Count() > 1 ? "_" + std::to_string(p) : "") +
                             "_cltr.int";
    Write_Result_Text(m, 26, name, "The cluster file", Cluster_File_Text(m, p, ph, entries, c));
  } else {
    Write_Result_Text(m, 37, code + ".cdr", "The structure-solution template", Cdr_File_Text(m, p, ph));
    Write_Result_Text(m, 26, code + ".pow", "The structure-solution reflection file", Pow_File_Text(m, p, ph, entries, c));
  }
}

}  // namespace Final_Outputs

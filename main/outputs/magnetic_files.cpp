#include "main/outputs/magnetic_files.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <vector>

#include "lib/crystal/reflct_util/reflections_utilities.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/io/magnetic_cif/magnetic_cif.h"
#include "main/kernels/magnetic_kernels.h"

namespace Final_Outputs {

namespace {

namespace fio = fortran_io;
using Run_Model::Reflection_Row;

struct Entry {
  int rep = 0, members = 0;
  float obs = 0.0f, calc = 0.0f;
};

float d_of(const Run_Model::Phase_Record& ph, const Reflection_Row& r) {
  const float s = TELK_Reflections_Utilities::Hs_R(r.H_Eff, ph.Cell_Rec);
  return s > 0.0f ? 0.5f / s : 0.0f;
}

bool excluded(const Run_Model::Pattern_Record& pat, float x) {
  if (x >= pat.Thmax || x <= pat.Thmin) return true;
  for (std::size_t i = 0; i < pat.Excl_Low.size() && i < pat.Excl_High.size(); ++i)
    if (x >= pat.Excl_Low[i] && x <= pat.Excl_High[i]) return true;
  return false;
}

// Magnetic structure-factor and interaction vectors of the phase's rows of pattern 1.
std::string write_vectors(const Run_Model::Control_File_Model& m, int ph, const std::string& code,
                          const std::vector<int>& rows) {
  const auto& phase = m.Phase(ph);
  const auto& tab = m.Reflections[0].Rows;
  const std::string name = text::strip(code) + "_ph" + std::to_string(ph) + ".mstf";
  const int unit = 61;
  std::string why;
  if (!fio::open_unit(unit, name, fio::UnitMode::Replace, &why)) return "The magnetic structure-factor file " + name + " is not written: " + why;
  std::ostream& o = *fio::unit_stream(unit);
  o << "   Magnetic structure factor and Magnetic Interaction vector from Zandrovi  \n"
    << "   They are calculated per a volume corresponding to the conventional crystallographic cell\n\n"
    << "                                                  Real-Magnetic Structure Factor      Imag-Magnetic Structure Factor       Real-Magnetic Interaction Vector    "
    << "Imag-Magnetic Interaction Vector\n"
    << "   h   k   l   n      Qx       Qy       Qz        MRx         MRy         MRz         MIx         MIy         MIz           MpRx        MpRy        MpRz        MpIx        MpIy"
    << "        MpIz        d-spacing\n";
  const auto& l = phase.Cell_Rec.Cell_Len;
  const auto& G = phase.Cell_Rec.GR;
  for (int e : rows) {
    const auto& r = tab[static_cast<std::size_t>(e)];
    const int n = phase.Nvk != 0 ? r.IHKL : 0;
    const auto& Q = r.H_Eff;
    const float d = d_of(phase, r);
    // Unit scattering vector in fractional direct components: d G* Q.
    std::array<float, 3> w{};
    for (int a = 0; a < 3; ++a) w[a] = d * (G[a][0] * Q[0] + G[a][1] * Q[1] + G[a][2] * Q[2]);
    float tR = 0.0f, tI = 0.0f;
    for (int a = 0; a < 3; ++a) {
      tR += r.Mhv[a].real() / l[a] * d * Q[a];
      tI += r.Mhv[a].imag() / l[a] * d * Q[a];
    }
    o << fio::write_I(r.H[0], 4) << fio::write_I(r.H[1], 4) << fio::write_I(r.H[2], 4) << fio::write_I(n, 4) << "  ";
    for (int a = 0; a < 3; ++a) o << fio::write_F(Q[a], 9, 4);
    for (int a = 0; a < 3; ++a) o << fio::write_F(r.Mhv[a].real(), 12, 5);
    for (int a = 0; a < 3; ++a) o << fio::write_F(r.Mhv[a].imag(), 12, 5);
    o << "  ";
    for (int a = 0; a < 3; ++a) o << fio::write_F((r.Mhv[a].real() / l[a] - tR * w[a]) * l[a], 12, 5);
    for (int a = 0; a < 3; ++a) o << fio::write_F((r.Mhv[a].imag() / l[a] - tI * w[a]) * l[a], 12, 5);
    o << "  " << fio::write_F(d, 12, 5) << '\n';
  }
  if (!fio::close_unit(unit, &why)) return "The magnetic structure-factor file " + name + " is not written: " + why;
  return {};
}

}  // namespace

std::string Write_Mstf_File(const Run_Model::Control_File_Model& m, int p, int ph, const std::string& code) {
  if (static_cast<int>(m.Reflections.size()) < p) return {};
  const auto& phase = m.Phase(ph);
  const auto& pat = m.Pattern(p);
  const auto& tab = m.Reflections[static_cast<std::size_t>(p - 1)].Rows;
  std::vector<int> all;
  for (int e = 0; e < static_cast<int>(tab.size()); ++e)
    if (tab[static_cast<std::size_t>(e)].Phase == ph && tab[static_cast<std::size_t>(e)].Component == 1) all.push_back(e);
  std::string report;
  if (p == 1 && phase.Save_Mag_Strf != 0) report = write_vectors(m, ph, code, all);
  // Reflection file: FF >= 0.001, groups at one position, merged when equal.
  std::vector<int> sel;
  for (int e : all)
    if (tab[static_cast<std::size_t>(e)].FF >= 0.001f) sel.push_back(e);
  const auto pos = [&](int e) { return tab[static_cast<std::size_t>(e)].REFS[1]; };
  const auto ff = [&](int e) { return tab[static_cast<std::size_t>(e)].FF; };
  for (std::size_t i = 0; i < sel.size();) {
    std::size_t j = i + 1;
    while (j < sel.size() && std::fabs(pos(sel[j]) - pos(sel[i])) <= 0.001f) ++j;
    std::stable_sort(sel.begin() + static_cast<long>(i), sel.begin() + static_cast<long>(j), [&](int a, int b) { return ff(a) > ff(b); });
    i = j;
  }
  std::vector<Entry> entries;
  Entry cur;
  for (std::size_t i = 0; i < sel.size(); ++i) {
    const int e = sel[i];
    cur.rep = e, ++cur.members, cur.calc += ff(e), cur.obs += tab[static_cast<std::size_t>(e)].BSFA;
    bool merge = false;
    if (i + 1 < sel.size()) {
      const int nx = sel[i + 1];
      const float a = ff(e), b = ff(nx);
      merge = pos(nx) - pos(e) < 0.001f && std::fabs(a - b) * 200.0f / (a + b) < 0.1f;
    }
    if (!merge) entries.push_back(cur), cur = Entry{};
  }
  const std::string name = code + std::to_string(ph) + (m.Pattern_Count() > 1 ? "_" + std::to_string(p) : std::string()) + ".hkl";
  const int unit = 16;
  std::string why;
  if (!fio::open_unit(unit, name, fio::UnitMode::Replace, &why)) {
    return report + (report.empty() ? "" : "\n") + "The reflection file " + name + " is not written: " + why;
  }
  std::ostream& o = *fio::unit_stream(unit);
  o << "! Phase No: " << fio::write_I(ph, 3) << ' ' << text::rtrim(phase.Phase_Name) << '\n';
  double num = 0.0, den = 0.0;
  std::vector<bool> out(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    out[i] = excluded(pat, pos(entries[i].rep) + pat.Glb[0]);
    if (out[i]) continue;
    num += std::fabs(entries[i].calc - entries[i].obs), den += entries[i].obs;
  }
  const double rf2 = 100.0 * num / (den < 1e-20 ? 1.0 : den);
  o << fio::write_I(static_cast<long long>(entries.size()), 8) << fio::write_I(pat.Numor, 8) << fio::write_F(pat.TSAMP, 8, 2)
    << " RF2 = Sum{|F2obs-F2cal|}/Sum{F2obs} = " << fio::write_F(static_cast<float>(rf2), 6, 2) << '\n';
  const int nvk = std::min<int>(phase.Nvk, static_cast<int>(phase.Kvec.size()));
  if (phase.Nvk != 0) {
    o << " Number of propagation vectors:" << fio::write_I(phase.Nvk, 3) << "\n          Kx        Ky        Kz \n";
    for (int u = 1; u <= nvk; ++u) {
      o << fio::write_I(u, 3) << "  ";
      for (float c : phase.Kvec[static_cast<std::size_t>(u - 1)]) o << fio::write_F(c, 10, 5);
      o << '\n';
    }
    o << "   h   k   l   n  Mult      F2(obs)       F2(calc)      Qx     Qy      Qz     d-spacing\n";
  } else {
    o << "   h   k   l  Mult       F2(obs)      F2(calc)     d-spacing\n";
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& en = entries[i];
    const auto& r = tab[static_cast<std::size_t>(en.rep)];
    const long long mult = static_cast<long long>(en.members) * r.MLT;
    const std::string flag = out[i] ? "Excluded from RF2" : std::string(17, ' ');
    for (int a = 0; a < 3; ++a) o << fio::write_I(r.H[static_cast<std::size_t>(a)], 4);
    if (phase.Nvk != 0) {
      o << fio::write_I(r.IHKL, 4) << fio::write_I(mult, 5) << fio::write_F(en.obs, 14, 3) << fio::write_F(en.calc, 14, 3) << "  ";
      for (float q : r.H_Eff) o << fio::write_F(q, 8, 4);
    } else {
      o << fio::write_I(mult, 5) << fio::write_F(en.obs, 14, 3) << fio::write_F(en.calc, 14, 3);
    }
    o << fio::write_F(d_of(phase, r), 12, 5) << "   " << flag << '\n';
  }
  if (!fio::close_unit(unit, &why)) return report + (report.empty() ? "" : "\n") + "The reflection file " + name + " is not written: " + why;
  return report;
}

namespace {

// Number of distinct positions of the orbit of x under the group.
int orbit_size(const TELK_Magnetic_Symmetry::Magnetic_Space_Group_Type& g, const Run_Model::Vec3& x) {
  std::vector<Run_Model::Vec3> seen;
  for (const auto& op : g.SymOp) {
    Run_Model::Vec3 p{};
    for (int i = 0; i < 3; ++i) {
      const float v = op.Rot[i][0] * x[0] + op.Rot[i][1] * x[1] + op.Rot[i][2] * x[2] + op.Tr[i];
      p[i] = v - std::floor(v);
    }
    const bool known = std::any_of(seen.begin(), seen.end(), [&](const Run_Model::Vec3& q) {
      for (int i = 0; i < 3; ++i) {
        const float d = std::fabs(p[i] - q[i]);
        if (std::min(d, 1.0f - d) > 1e-4f) return false;
      }
      return true;
    });
    if (!known) seen.push_back(p);
  }
  return std::max(1, static_cast<int>(seen.size()));
}

// A setting text as read, without the comment that followed it on its line.
std::string setting_text(const std::string& s) {
  const auto c = s.find("<--");
  return text::strip(c == std::string::npos ? s : s.substr(0, c));
}

}  // namespace

std::string Write_Mcif_File(const Run_Model::Control_File_Model& m, int ph, const std::string& name) {
  const auto& phase = m.Phase(ph);
  const auto& a = m.Arrays;
  const auto sigma = [&](const Run_Model::Atom_Record& at, int slot) {
    const int n = at.Slots.Num(slot);
    return n >= 1 && static_cast<std::size_t>(n) < a.SVALX.size() ? std::fabs(at.Slots.Code(slot)) * a.SVALX[static_cast<std::size_t>(n)] : 0.0f;
  };
  const Structure_Kernels::Moment_Record mom = Structure_Kernels::Convert_Moments(m, ph);
  TELK_Atoms::MAtom_List_Type list;
  const int off = m.Atom_Offset(ph);
  for (int j = 1; j <= phase.Nat; ++j) {
    const auto& at = m.Atom(off + j);
    TELK_Atoms::MAtom_Type x;
    x.Label = text::strip(at.Atom_Lab);
    x.Sfac_Symbol = text::strip(at.Atom_Typ);
    x.Chem_Symbol = x.Sfac_Symbol;
    for (int k = 0; k < 3; ++k) x.Coord[k] = at.Slots.Par(k + 1), x.Coord_Sigma[k] = sigma(at, k + 1);
    x.Biso = at.Slots.Par(4), x.Biso_Sigma = sigma(at, 4);
    x.Occ = at.Slots.Par(5), x.Occ_Sigma = sigma(at, 5);
    x.Mult = orbit_size(phase.MSpG, x.Coord);
    const auto& q = mom.Atom[static_cast<std::size_t>(j - 1)];
    if (q.Magnetic) {
      x.Num_K = 1;
      for (int k = 0; k < 3; ++k) {
        x.Fourier_Re[0][k] = q.R[k];
        x.Fourier_Re_Sigma[0][k] = phase.Jbt > 0 ? sigma(at, 6 + k) : 0.0f;
      }
      x.Moment = std::max(0.01f, std::sqrt(q.R[0] * q.R[0] + q.R[1] * q.R[1] + q.R[2] * q.R[2]));
    }
    list.Atoms.push_back(x);
  }
  list.Natoms = static_cast<int>(list.Atoms.size());
  const int unit = 61;
  std::string why;
  if (!fio::open_unit(unit, name, fio::UnitMode::Replace, &why)) return "The magnetic CIF " + name + " is not written: " + why;
  TELK_Magnetic_Symmetry::Init_Err_MagSym();
  auto group = phase.MSpG;
  group.trn_from_parent = setting_text(group.trn_from_parent);
  group.trn_to_standard = setting_text(group.trn_to_standard);
  group.trn_from_standard = setting_text(group.trn_from_standard);
  TELK_Magnetic_Symmetry::Write_Magnetic_CIF(*fio::unit_stream(unit), phase.Cell_Rec, group, list, &phase.Cell_Rec);
  if (!fio::close_unit(unit, &why)) return "The magnetic CIF " + name + " is not written: " + why;
  return {};
}

}  // namespace Final_Outputs

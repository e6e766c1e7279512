// Least-squares fit of G(r): the refinable parameters of patterns and
// phases, the Jacobian of the calculated patterns and the cost function
// handed to the Levenberg-Marquardt driver.
#include <cmath>
#include <ostream>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/refinement/optimization_lsq/optimization_lsq.h"
#include "lib/refinement/refinement_codes/refinement_codes.h"
#include "tools/harvend/model/pdf_model.h"

namespace Harvend {
namespace {

namespace LSQ = TELK_Optimization_LSQ;

float& value_of(PDF_Model& m, const Fit_Parameter& p) {
  PDF_Pattern& pat = m.Pattern[static_cast<std::size_t>(p.Pattern)];
  PDF_Phase& ph = m.Phase[static_cast<std::size_t>(p.Phase)];
  switch (p.Kind) {
    case Fit_Kind::Scale: return pat.Scalef;
    case Fit_Kind::Qdamp: return pat.Qdamp;
    case Fit_Kind::Qbroad: return pat.Qbroad;
    case Fit_Kind::Fraction: return ph.Xfract;
    case Fit_Kind::Delta1: return ph.Delta1;
    case Fit_Kind::Delta2: return ph.Delta2;
    case Fit_Kind::Cell_A: case Fit_Kind::Cell_B: case Fit_Kind::Cell_C:
      return m.Cell_Read[static_cast<std::size_t>(p.Phase)].Cell_Len[static_cast<std::size_t>(static_cast<int>(p.Kind) - static_cast<int>(Fit_Kind::Cell_A))];
    case Fit_Kind::Alpha: case Fit_Kind::Beta: case Fit_Kind::Gamma:
      return m.Cell_Read[static_cast<std::size_t>(p.Phase)].Cell_Ang[static_cast<std::size_t>(static_cast<int>(p.Kind) - static_cast<int>(Fit_Kind::Alpha))];
  }
  return pat.Scalef;
}

float& std_of(PDF_Model& m, const Fit_Parameter& p) {
  PDF_Pattern& pat = m.Pattern[static_cast<std::size_t>(p.Pattern)];
  PDF_Phase& ph = m.Phase[static_cast<std::size_t>(p.Phase)];
  switch (p.Kind) {
    case Fit_Kind::Scale: return pat.Scalef_Std;
    case Fit_Kind::Qdamp: return pat.Qdamp_Std;
    case Fit_Kind::Qbroad: return pat.Qbroad_Std;
    case Fit_Kind::Fraction: return ph.Xfract_Std;
    case Fit_Kind::Delta1: return ph.Delta1_Std;
    case Fit_Kind::Delta2: return ph.Delta2_Std;
    default: break;
  }
  const int c = static_cast<int>(p.Kind) - static_cast<int>(Fit_Kind::Cell_A);
  Cell_Type& cell = m.Cell_Read[static_cast<std::size_t>(p.Phase)];
  return c < 3 ? cell.Len_Sigma[static_cast<std::size_t>(c)] : cell.Ang_Sigma[static_cast<std::size_t>(c - 3)];
}

bool active(const PDF_Model& m, int k) {
  return m.Patt_Active[static_cast<std::size_t>(k)] && m.Pattern[static_cast<std::size_t>(k)].Npts > 0;
}

// Gcalc of pattern k as the sum of its phases; per phase when asked.
void pattern_gr(PDF_Model& m, int k, std::vector<std::vector<float>>* phases) {
  PDF_Pattern& p = m.Pattern[static_cast<std::size_t>(k)];
  std::vector<float> total(static_cast<std::size_t>(p.Npts), 0.0f);
  if (phases) phases->assign(static_cast<std::size_t>(m.N_Phases), {});
  for (int f = 0; f < m.N_Phases; ++f) {
    Build_Pairs_PDF(m, k, f, p, nullptr);
    for (std::size_t i = 0; i < total.size(); ++i) total[i] += p.Gcalc[i];
    if (phases) (*phases)[static_cast<std::size_t>(f)] = p.Gcalc;
  }
  p.Gcalc = total;
}

bool is_cell(Fit_Kind k) { return static_cast<int>(k) >= static_cast<int>(Fit_Kind::Cell_A); }

}  // namespace

void Cell_Constraints_By_System(PDF_Model& m, int phase) {
  const std::size_t f = static_cast<std::size_t>(phase);
  Cell_Type& c0 = m.Cell_Read[f];
  PDF_Phase& ph = m.Phase[f];
  auto& L = c0.Cell_Len;
  auto& A = c0.Cell_Ang;
  const std::string sys = text::upper(text::strip(m.SpG[f].Crystal_Sys));
  const bool rhombohedral_axes = sys.rfind("TRIG", 0) == 0 && std::fabs(A[2] - 120.0f) > 0.01f;
  if (sys.rfind("CUB", 0) == 0 || rhombohedral_axes) {
    L[1] = L[2] = L[0];
    if (sys.rfind("CUB", 0) == 0) A = {90.0f, 90.0f, 90.0f};
    else A[1] = A[2] = A[0];
  } else if (sys.rfind("TETR", 0) == 0) {
    L[1] = L[0];
    A = {90.0f, 90.0f, 90.0f};
  } else if (sys.rfind("TRIG", 0) == 0 || sys.rfind("HEX", 0) == 0) {
    L[1] = L[0];
    A = {90.0f, 90.0f, 120.0f};
  } else if (sys.rfind("ORTH", 0) == 0) {
    A = {90.0f, 90.0f, 90.0f};
  }
  // Atoms in the cell are kept: the number density follows the volume.
  const float atoms = ph.Num_Dens * c0.Cell_Vol;
  const auto ls = c0.Len_Sigma, as = c0.Ang_Sigma;
  const auto len = L, ang = A;
  TELK_Crystal_Metrics::Set_Crystal_Cell(len, ang, c0, std::nullopt, ls, as);
  if (ph.Dns < 0.0f && c0.Cell_Vol > 0.0f) ph.Num_Dens = atoms / c0.Cell_Vol;
  TELK_Crystal_Metrics::Set_Crystal_Cell({L[0] * static_cast<float>(ph.Supcel[0]), L[1] * static_cast<float>(ph.Supcel[1]),
                                          L[2] * static_cast<float>(ph.Supcel[2])},
                                         A, m.Cell[f]);
}

std::string Fit_Parameter_Name(const Fit_Parameter& p) {
  const std::string np = fortran_io::write_I(p.Pattern + 1, 2, 2);
  const std::string nf = fortran_io::write_I(p.Phase + 1, 2, 2);
  switch (p.Kind) {
    case Fit_Kind::Scale: return "Scalef_" + np;
    case Fit_Kind::Qdamp: return "Qdamp_" + np;
    case Fit_Kind::Qbroad: return "Qbroad_" + np;
    case Fit_Kind::Fraction: return "xfract_" + nf;
    case Fit_Kind::Delta1: return "delta1_" + nf;
    case Fit_Kind::Delta2: return "delta2_" + nf;
    case Fit_Kind::Cell_A: return "Cell-a_" + nf;
    case Fit_Kind::Cell_B: return "Cell-b_" + nf;
    case Fit_Kind::Cell_C: return "Cell-c_" + nf;
    case Fit_Kind::Alpha: return "Cell-alpha_" + nf;
    case Fit_Kind::Beta: return "Cell-beta_" + nf;
    case Fit_Kind::Gamma: return "Cell-gamma_" + nf;
  }
  return {};
}

void Calculate_Gr(PDF_Model& m, const std::vector<Fit_Parameter>& params, std::vector<std::vector<float>>* jac) {
  const std::size_t n = params.size();
  for (const auto& q : params)
    if (is_cell(q.Kind)) Cell_Constraints_By_System(m, q.Phase);
  if (!jac) {
    for (int k = 0; k < m.N_Patt; ++k)
      if (active(m, k)) pattern_gr(m, k, nullptr);
    return;
  }
  std::vector<std::vector<std::vector<float>>> by_phase(static_cast<std::size_t>(m.N_Patt));
  for (int k = 0; k < m.N_Patt; ++k)
    if (active(m, k)) pattern_gr(m, k, &by_phase[static_cast<std::size_t>(k)]);
  std::vector<std::vector<float>> g0(static_cast<std::size_t>(m.N_Patt));
  for (int k = 0; k < m.N_Patt; ++k) g0[static_cast<std::size_t>(k)] = m.Pattern[static_cast<std::size_t>(k)].Gcalc;
  jac->assign(n, {});
  for (std::size_t j = 0; j < n; ++j) {
    const Fit_Parameter& q = params[j];
    auto& col = (*jac)[j];
    for (int k = 0; k < m.N_Patt; ++k) {
      if (!active(m, k)) continue;
      const PDF_Pattern& p = m.Pattern[static_cast<std::size_t>(k)];
      const auto& ph = by_phase[static_cast<std::size_t>(k)];
      const std::size_t off = col.size();
      col.resize(off + static_cast<std::size_t>(p.Npts), 0.0f);
      // G is linear in the scale and in each phase's fraction.
      if (q.Kind == Fit_Kind::Scale && q.Pattern == k) {
        for (int f = 0; f < m.N_Phases; ++f) {
          const auto& g = ph[static_cast<std::size_t>(f)];
          const float s = p.Scalef;
          if (s != 0.0f)
            for (int i = 0; i < p.Npts; ++i) col[off + static_cast<std::size_t>(i)] += g[static_cast<std::size_t>(i)] / s;
        }
      } else if (q.Kind == Fit_Kind::Fraction) {
        const auto& g = ph[static_cast<std::size_t>(q.Phase)];
        const float x = m.Phase[static_cast<std::size_t>(q.Phase)].Xfract;
        if (x != 0.0f)
          for (int i = 0; i < p.Npts; ++i) col[off + static_cast<std::size_t>(i)] = g[static_cast<std::size_t>(i)] / x;
      }
    }
    if (q.Kind == Fit_Kind::Scale || q.Kind == Fit_Kind::Fraction) continue;
    // Widths and damping: central differences of the whole calculation.
    float& v = value_of(m, q);
    const float v0 = v;
    const float h = std::max(1.0e-3f * std::fabs(v0), 1.0e-4f);
    std::vector<float> plus;
    v = v0 + h;
    Calculate_Gr(m, params, nullptr);
    for (int k = 0; k < m.N_Patt; ++k)
      if (active(m, k)) plus.insert(plus.end(), m.Pattern[static_cast<std::size_t>(k)].Gcalc.begin(), m.Pattern[static_cast<std::size_t>(k)].Gcalc.end());
    v = v0 - h;
    Calculate_Gr(m, params, nullptr);
    std::size_t e = 0;
    for (int k = 0; k < m.N_Patt; ++k)
      if (active(m, k))
        for (float g : m.Pattern[static_cast<std::size_t>(k)].Gcalc) {
          col[e] = (plus[e] - g) / (2.0f * h);
          ++e;
        }
    v = v0;
    if (is_cell(q.Kind)) Cell_Constraints_By_System(m, q.Phase);
  }
  for (int k = 0; k < m.N_Patt; ++k) m.Pattern[static_cast<std::size_t>(k)].Gcalc = g0[static_cast<std::size_t>(k)];
}

bool Read_Fit_Conditions(const Line_List_Type& lines, Fit_Conditions& c, std::string& error) {
  c = Fit_Conditions{};
  const int n = static_cast<int>(lines.line.size());
  auto lower = [](std::string t) {
    t = t.substr(0, 132);
    for (auto& ch : t) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return t;
  };
  for (int i = 0; i < n; ++i) {
    if (text::ltrim(lower(lines.line[static_cast<std::size_t>(i)])).rfind("lsq_conditions", 0) != 0) continue;
    for (int k = i + 1; k < n && k <= i + 6; ++k) {
      const std::string t = lower(lines.line[static_cast<std::size_t>(k)]);
      if (t.rfind("end", 0) == 0) break;
      static const char* const keys[5] = {"boxp", "corrmax", "maxfun", "maxcyc", "tol"};
      for (int w = 0; w < 5; ++w) {
        const auto at = t.find(keys[w]);
        if (at == std::string::npos) continue;
        float v[1]{};
        const auto res = fortran_io::read_list_reals(t.substr(at + std::string(keys[w]).size()), std::span<float>(v, 1));
        if (res.count < 1 || res.status > 0) {
          error = "line " + std::to_string(k + 1) + ": no number after " + keys[w] + ": '" + text::rtrim(lines.line[static_cast<std::size_t>(k)]) + "'";
          return false;
        }
        if (w == 0) {
          c.Boxp = v[0];
          c.Box = v[0] > 0.0f && v[0] < 300.0f;
        } else if (w == 1) {
          c.Corrmax = static_cast<int>(v[0]);
        } else if (w <= 3) {
          c.Maxfun = static_cast<int>(v[0]);
        } else {
          c.Tol = v[0];
        }
        break;
      }
    }
  }
  return true;
}

void Write_Fit_Conditions(std::ostream& out, const Fit_Conditions& c, int n_free) {
  out << "\n => CONDITIONS of refinement:\n"
      << "      Number of free parameters:" << fortran_io::write_I(n_free, 4) << '\n'
      << "      Output correlations higher than " << fortran_io::write_I(c.Corrmax, 4) << "%\n"
      << "      Tolerance for convergence: " << fortran_io::write_G(c.Tol, 12, 5) << '\n'
      << "      Number of cycles/function evaluations: " << fortran_io::write_I(c.Maxfun, 6) << '\n';
  if (c.Box)
    out << "      Box constraints applied for a percentage +/-" << fortran_io::write_F(c.Boxp, 6, 1) << " of the initial values\n";
  else
    out << "      NO Box constraints applied \n";
}

bool Refine_Gr(PDF_Model& m, const std::vector<Fit_Parameter>& params, const Fit_Conditions& cond, float& chi2,
               std::string& info, std::ostream* lun) {
  const int n = static_cast<int>(params.size());
  int nobs = 0;
  for (int k = 0; k < m.N_Patt; ++k) {
    if (!active(m, k)) continue;
    const PDF_Pattern& p = m.Pattern[static_cast<std::size_t>(k)];
    for (int i = 0; i < p.Npts; ++i)
      if (!(p.Sigma[static_cast<std::size_t>(i)] > 0.0f)) {
        info = "Zero sigma at point " + std::to_string(i + 1) + " of pattern " + std::to_string(k + 1);
        return false;
      }
    nobs += p.Npts;
  }
  if (n < 1 || nobs <= n) {
    info = "NO parameter to refine or too few observations";
    return false;
  }
  LSQ::LSQ_Conditions_Type c;
  c.Free_Count = n;
  c.Maxfun = std::max(0, cond.Maxfun);
  c.Tol = cond.Tol;
  c.Corrmax = cond.Corrmax;
  c.Box_Constrained = cond.Box;
  c.Box_Percent = cond.Boxp;
  // Start values: a trial that leaves the box takes them back.
  LSQ::LSQ_State_Vector_Type start;
  start.Param_Count = n;
  for (int j = 0; j < n; ++j) {
    start.Values[static_cast<std::size_t>(j)] = value_of(m, params[static_cast<std::size_t>(j)]);
    start.Codes[static_cast<std::size_t>(j)] = 1;
  }
  auto boxed = [&](std::span<const float> x, std::span<float> sx) {
    std::vector<float> b(x.begin(), x.begin() + n);
    if (c.Box_Constrained) {
      bool restored = false;
      std::vector<float> none(static_cast<std::size_t>(n));
      LSQ::Box_Constraints(b, sx.empty() ? std::span<float>(none) : sx, restored, c, start);
    }
    return b;
  };
  auto put = [&](std::span<const float> x) {
    const std::vector<float> b = boxed(x, {});
    for (int j = 0; j < n; ++j) value_of(m, params[static_cast<std::size_t>(j)]) = b[static_cast<std::size_t>(j)];
  };
  // Residuals sqrt(w)(Gcalc - Gobs)/sigma, the points of the active patterns in order.
  auto cost = [&](int mm, int nn, std::span<const float> x, std::span<float> fvec, TELK_Math_General::Matrix<float>& fjac,
                  int& iflag) {
    if (iflag == 0) return;
    put(x);
    std::vector<std::vector<float>> jac;
    Calculate_Gr(m, params, iflag == 2 ? &jac : nullptr);
    int e = 0;
    for (int k = 0; k < m.N_Patt; ++k) {
      if (!active(m, k)) continue;
      const PDF_Pattern& p = m.Pattern[static_cast<std::size_t>(k)];
      const float sw = std::sqrt(p.Weight);
      for (int i = 0; i < p.Npts && e < mm; ++i, ++e) {
        const std::size_t s = static_cast<std::size_t>(i);
        const float w = sw / p.Sigma[s];
        if (iflag == 1) fvec[static_cast<std::size_t>(e)] = w * (p.Gcalc[s] - p.Gobs[s]);
        else
          for (int j = 0; j < nn; ++j) fjac(e, j) = w * jac[static_cast<std::size_t>(j)][static_cast<std::size_t>(e)];
      }
    }
  };
  std::vector<float> x(static_cast<std::size_t>(n)), sx(static_cast<std::size_t>(n));
  std::vector<std::string> names(static_cast<std::size_t>(n));
  for (int j = 0; j < n; ++j) {
    x[static_cast<std::size_t>(j)] = value_of(m, params[static_cast<std::size_t>(j)]);
    names[static_cast<std::size_t>(j)] = Fit_Parameter_Name(params[static_cast<std::size_t>(j)]);
  }
  LSQ::LM_DerV(cost, nobs, c, x, sx, chi2, true, info);
  x = boxed(x, sx);
  put(x);
  for (int j = 0; j < n; ++j) std_of(m, params[static_cast<std::size_t>(j)]) = sx[static_cast<std::size_t>(j)];
  Calculate_Gr(m, params, nullptr);
  if (lun) LSQ::Info_LSQ_LM_V(chi2, *lun, c, x, sx, names);
  return !LSQ::Err_LSQ;
}

std::vector<Fit_Parameter> Read_Fit_Parameters(const PDF_Model& m, bool& fit, std::vector<std::string>& unsupported) {
  namespace RC = TELK_Refinement_Codes;
  fit = false;
  unsupported.clear();
  RC::NonAtomic_Parameter_List_Type list;
  std::vector<Fit_Parameter> where;
  static const char* const pattern_stems[3] = {"Scalef_", "Qdamp_", "Qbroad_"};
  static const char* const phase_stems[11] = {"xfract_", "delta1_", "delta2_", "Cell-a_", "Cell-b_", "Cell-c_",
                                              "Cell-alpha_", "Cell-beta_", "Cell-gamma_", "Size_", "Sharpf_"};
  static const Fit_Kind pattern_kinds[3] = {Fit_Kind::Scale, Fit_Kind::Qdamp, Fit_Kind::Qbroad};
  std::vector<int> kind_of;  // -1: no fit of that parameter yet
  for (int k = 0; k < m.N_Patt; ++k)
    for (int e = 0; e < 3; ++e) {
      const PDF_Pattern& p = m.Pattern[static_cast<std::size_t>(k)];
      const float v = e == 0 ? p.Scalef : e == 1 ? p.Qdamp : p.Qbroad;
      list.Par.push_back({v, 0.0f, 0, 0.0f, pattern_stems[e] + fortran_io::write_I(k + 1, 2, 2)});
      where.push_back({pattern_kinds[e], k, 0});
      kind_of.push_back(1);
    }
  for (int f = 0; f < m.N_Phases; ++f)
    for (int e = 0; e < 11; ++e) {
      const PDF_Phase& ph = m.Phase[static_cast<std::size_t>(f)];
      const float v = e == 0 ? ph.Xfract : e == 1 ? ph.Delta1 : e == 2 ? ph.Delta2 : 0.0f;
      list.Par.push_back({v, 0.0f, 0, 0.0f, phase_stems[e] + fortran_io::write_I(f + 1, 2, 2)});
      where.push_back({e == 0 ? Fit_Kind::Fraction : e == 1 ? Fit_Kind::Delta1 : Fit_Kind::Delta2, 0, f});
      if (e >= 3 && e <= 8) {
        const Cell_Type& c0 = m.Cell_Read[static_cast<std::size_t>(f)];
        list.Par.back().Value = e <= 5 ? c0.Cell_Len[static_cast<std::size_t>(e - 3)] : c0.Cell_Ang[static_cast<std::size_t>(e - 6)];
        where.back().Kind = static_cast<Fit_Kind>(static_cast<int>(Fit_Kind::Cell_A) + e - 3);
      }
      kind_of.push_back(e <= 8 ? 1 : -1);
    }
  list.NPar = static_cast<int>(list.Par.size());
  RC::Allocate_Refinable_Parameters(list.NPar);
  for (const auto& l : m.Tkr_Lines.line) {
    const std::string t = text::upper(text::ltrim(l)).substr(0, 14);
    if (t.rfind("GVARY", 0) == 0 || t == "LSQ_CONDITIONS") fit = true;
  }
  RC::Read_Global_Refinement_Codes(m.Tkr_Lines, 1, m.Tkr_Lines.nlines, list);
  std::vector<Fit_Parameter> out;
  for (std::size_t e = 0; e < list.Par.size(); ++e) {
    if (list.Par[e].Code == 0) continue;
    if (kind_of[e] < 0) unsupported.push_back(text::rtrim(list.Par[e].Name));
    else out.push_back(where[e]);
  }
  return out;
}

}  // namespace Harvend

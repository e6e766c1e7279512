/*
 * Evaluates one reflection at one point from the set-ups held in `work`, and converts mixing
 * derivatives to a Gaussian variance. Both evaluators resolve the row, then the abscissa, and give
 * 0 when either fails or the row is of the other kind. Otherwise they scale the row's shape value
 * by REFS[2] and CORR.
 */
#include "main/cycle/peak_values.h"

#include <cmath>
#include <cstddef>

#include "main/cycle/profile_tof.h"

namespace Peak_Values {

namespace {

// The row and its set-up, or null when either is missing.
const Run_Model::Reflection_Row* row_of(const Control_File_Model& m, const Profile_Cw::Pattern_Work& work, int r,
                                        int n) {
  if (n < 1 || n > static_cast<int>(m.Reflections.size()) || r < 0) return nullptr;
  const auto& rows = m.Reflections[static_cast<std::size_t>(n - 1)].Rows;
  const auto u = static_cast<std::size_t>(r);
  // The set-ups are sized by a pass, apart from the row list, so r is checked against both.
  if (u >= rows.size() || u >= work.Refl.size() || !work.Refl[u].Usable) return nullptr;
  return &rows[u];
}

bool point_of(const Control_File_Model& m, int i, int n, float& x) {
  const auto& tx = m.Pattern(n).TXV;
  if (i < 1 || static_cast<std::size_t>(i) > tx.size()) return false;
  x = tx[static_cast<std::size_t>(i - 1)];
  return true;
}

}  // namespace

float Tof_Peak_Value(const Control_File_Model& m, const Profile_Cw::Pattern_Work& work, int i, int r, int n) {
  const auto* row = row_of(m, work, r, n);
  float x = 0.0f;
  // row_of must come first: its range check on n precedes the m.Pattern(n) read in point_of.
  if (!row || !point_of(m, i, n, x)) return 0.0f;
  const auto& s = work.Refl[static_cast<std::size_t>(r)];
  if (!s.Tof) return 0.0f;
  return row->REFS[2] * Profile_Tof::Row_Value(s, x, m.Pattern(n).Wdt) * row->CORR;
}

float Cw_Peak_Value(const Control_File_Model& m, const Profile_Cw::Pattern_Work& work, int i, int r, int n,
                    Peak_Shapes::Peak_Eval_State& st) {
  const auto* row = row_of(m, work, r, n);
  float x = 0.0f;
  if (!row || !point_of(m, i, n, x)) return 0.0f;
  const auto& s = work.Refl[static_cast<std::size_t>(r)];
  if (s.Tof) return 0.0f;
  // Row_Profile_Value leaves st untouched for codes 7 and 12 and outside the window, so the state
  // is filled here.
  st.X_Point = x;
  st.Cur_Phase = row->Phase;
  st.Fwhm = s.H;
  st.Asym_On = s.Asym;
  st.X_Peak = s.Pos;
  st.Delta = x - s.Pos;
  st.Axial_SL = s.SL, st.Axial_DL = s.DL;
  st.Cur_Shape1 = s.Eta;
  return row->REFS[2] * Profile_Cw::Row_Profile_Value(s, x, m.Pattern(n).Wdt, st) * row->CORR;
}

void Tch_Derivatives_Variance(float sigma2, float HL, float H, float& dH_dHG, float& dH_dHL, float& deta_dsigma2,
                              float& deta_dHL, float& deta_dH) {
  const float HG = std::sqrt(5.5451775f * std::fmax(sigma2, 0.0f));
  float deta_dHG = 0.0f;
  Peak_Shapes::Tch_Derivatives(HG, HL, H, dH_dHG, dH_dHL, deta_dHG, deta_dHL);
  const float q = HL / H;
  // e is deta/dq: HL = 1 and H = 2 give q = 0.5, e = 0.972 and deta/dH = -0.243.
  const float e = 1.36603f - (0.95438f - 0.33348f * q) * q;
  deta_dH = -e * q / H;
  // d(HG)/d(sigma2) = 4 ln2 / HG.
  deta_dsigma2 = HG > 0.0f ? deta_dHG * 2.7725887f / HG : 0.0f;
}

}  // namespace Peak_Values

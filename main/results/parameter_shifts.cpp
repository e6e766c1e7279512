/*
 * Turns the solution vector and the diagonal of the inverse into a shift and a sigma for a value,
 * and holds limited parameters at their bounds. Begin_Cycle has to run first in a cycle, because
 * the IANA and Param_Stored flags it clears steer the later calls. The first value of a limited
 * number settles the shift in SHF, and later values of that number follow it. Limits that were hit
 * gather in Out_Of_Limits_List, from which Write_Out_Of_Limits prints.
 */
#include "main/results/parameter_shifts.h"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "lib/maths/strings/fortran_io.h"

namespace Cycle_Shifts {

void Begin_Cycle(Shift_State& st) {
  st.Out_Of_Limits_List.clear();
  st.Out_Of_Limits_Count = 0;
  st.Param_Stored.assign(static_cast<std::size_t>(std::max(0, st.NFIT)), 0);
  if (st.Nre != 0 && st.arrays)
    for (int k = 0; k < st.NFIT && k < static_cast<int>(st.arrays->IANA.size()); ++k) st.arrays->IANA[k] = 0;
}

void Apply_Limited_Shift(Shift_State& st, float& value, float change, float multiplier, int k, int& count) {
  auto& a = *st.arrays;
  const std::size_t i = static_cast<std::size_t>(k - 1);
  if (a.NUMPAR[i] == 0) {
    value += change;
    return;
  }
  // Number k is already settled in this cycle, so change is ignored and the value follows the
  // stored shift.
  if (a.IANA[i] == 1) {
    value += a.SHF[i] * multiplier;
    return;
  }
  const float fresh = value + change;
  float settled = change;
  if (fresh < a.VLIM1[i] || fresh > a.VLIM2[i]) {
    const bool low = fresh < a.VLIM1[i];
    const float limit = low ? a.VLIM1[i] : a.VLIM2[i];
    ++count;
    st.Out_Of_Limits_List.push_back(low ? -k : k);
    settled = limit - value;
    value = limit;
  } else {
    value = fresh;
  }
  // With value 0.95, change 0.2, multiplier 0.5 and upper limit 1.0, settled is 0.05 and SHF
  // becomes 0.1; a later value with multiplier 1 then moves by 0.1. A zero multiplier stores the
  // change undivided.
  a.SHF[i] = multiplier != 0.0f ? settled / multiplier : settled;
  a.IANA[i] = 1;
}

void Write_Out_Of_Limits(const Shift_State& st, bool final, int count, std::ostream& listing, std::ostream* summary) {
  std::ostream* sum = final ? summary : nullptr;
  const char* head = "\n => WARNING!! the following parameters have gone out of limits!\n\n";
  listing << head;
  if (sum) *sum << head;
  const auto& a = *st.arrays;
  for (int e = 0; e < count && e < static_cast<int>(st.Out_Of_Limits_List.size()); ++e) {
    const int entry = st.Out_Of_Limits_List[e];
    const int k = std::abs(entry);
    const float limit = entry <= 0 ? a.VLIM1[k - 1] : a.VLIM2[k - 1];
    const std::string text =
        "  -> Parameter no.: " + fortran_io::write_I(k, 3) + " Fixed to: " + fortran_io::write_F(limit, 10, 4) + "\n";
    if (sum) *sum << text;
    listing << text;
  }
  listing << " \n";
  if (sum) *sum << " \n";
}

Shift_Result Peek_Parameter_Shift(const Shift_State& st, float value, int k, float m, float r, float& shifted) {
  Shift_Result res;
  shifted = value;
  if (k == 0) return res;
  const auto& a = *st.arrays;
  const std::size_t i = static_cast<std::size_t>(k - 1);
  const float* rjac = st.rjac ? st.rjac : a.RJAC.data();
  const float* vx = st.vx ? st.vx : a.VX.data();
  // Diagonal element of number k: with ld = 10 and k = 3, i is 2 and the index is 22.
  res.sigma = std::fabs(m * std::sqrt(std::fabs(rjac[i * static_cast<std::size_t>(st.ld) + i])));
  res.shift = m * r * vx[i];
  shifted = value + res.shift;
  if (st.Nre != 0 && k <= st.NFIT && a.NUMPAR[i] != 0) {
    // Follows the settled shift if there is one, else clamps locally, so that st stays untouched.
    if (a.IANA[i] == 1) shifted = value + a.SHF[i] * m;
    else shifted = std::min(std::max(shifted, a.VLIM1[i]), a.VLIM2[i]);
  }
  return res;
}

Shift_Result Apply_Parameter_Shift(Shift_State& st, float& value, int k, float m, float r, bool atom_table) {
  Shift_Result res;
  if (k == 0) return res;
  auto& a = *st.arrays;
  const std::size_t i = static_cast<std::size_t>(k - 1);
  const float* rjac = st.rjac ? st.rjac : a.RJAC.data();
  const float* vx = st.vx ? st.vx : a.VX.data();
  res.sigma = std::fabs(m * std::sqrt(std::fabs(rjac[i * static_cast<std::size_t>(st.ld) + i])));
  res.shift = m * r * vx[i];
  if (st.Nre != 0 && k <= st.NFIT)
    Apply_Limited_Shift(st, value, res.shift, m, k, st.Out_Of_Limits_Count);
  else
    value += res.shift;
  // A zero or negative multiplier leaves the flag clear, so a later value of k can still be
  // recorded.
  if (i < st.Param_Stored.size() && !st.Param_Stored[i] && m > 0.0f) {
    if (static_cast<std::size_t>(k) < a.VALX.size()) a.VALX[k] = value;  // VALX, SVALX start at 0
    if (static_cast<std::size_t>(k) < a.SVALX.size()) a.SVALX[k] = res.sigma;
    a.DVX[i] = res.shift;
    st.Param_Stored[i] = 1;
  }
  // Capped after the recording above, so SVALX keeps the full sigma.
  if (atom_table && res.sigma >= 1.0f) res.sigma = 0.99999899f;
  return res;
}

}  // namespace Cycle_Shifts

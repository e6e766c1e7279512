// The refined items: built from the numbered codes, applied to the model and
// the engine by their kind and indices.
#include "tools/stacking-faults/refinement/refinement.h"

#include <cstdio>

#include "tools/stacking-faults/engine/engine.h"

namespace Strafex_Control {

namespace {

// The order is the slot number used by Moves_Spectrum, Kinds_Of and the switch in
// Apply_Refined_Values, so an entry cannot be moved here alone: cell_a at slot 10 is case 10
// there.
const char* const GLOBAL_NAMES[FIXED_GLOBALS] = {"Scale_Factor", "zero_shift", "sycos",      "sysin",      "U",
                                                 "V",            "W",          "x",          "Dg",         "Dl",
                                                 "cell_a",       "cell_b",     "cell_c",     "cell_gamma", "diameter_a",
                                                 "diameter_b",   "num_layers"};
const char* const ATOM_NAMES[5] = {"pos_x", "pos_y", "pos_z", "Biso", "Occ"};
// Slot 0 goes to Alpha, 1 to 3 to Transition_Vector and 4 to 9 to FW; the last six must keep the
// order of the table of pointers in Apply_Refined_Values.
const char* const PAIR_NAMES[10] = {"alpha", "tx", "ty", "tz", "FW_11", "FW_22", "FW_33", "FW_12", "FW_31", "FW_23"};

// Callers pass indices counted from 1, padded here to two digits each: atom 3 of layer 1 gives
// 0301, so its first coordinate is named pos_x0301.
std::string two(int a, int b) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d%02d", a, b);
  return buf;
}

}  // namespace

// Scans the codes once per parameter number, so Refined is sorted by number, and within a number
// holds globals, then atoms, then transitions. Items sharing a number are tied, and the last one
// added leaves its value in Parameter_Value as the parameter's start. Number 0 matches no pass, so
// such items are not refined.
void Build_Refinable_Parameters(Stacking_Model_Type& m) {
  m.Refined.clear();
  m.Parameter_Value.assign(m.Parameter_Count, 0.0);
  for (int p = 1; p <= m.Parameter_Count; ++p) {
    auto add = [&](Refined_Entry e) {
      e.number = p;
      m.Parameter_Value[p - 1] = e.value;
      m.Refined.push_back(e);
    };
    for (int k = 0; k < m.Global_Count; ++k) {
      if (m.Global_Numbers[k] != p) continue;
      Refined_Entry e;
      e.kind = Refined_Kind::Global, e.slot = k;
      e.value = m.Global_Values[k], e.multiplier = m.Global_Codes[k];
      char buf[32];
      // After the fixed globals come the N_Cheb coefficients and then the background scales. With
      // N_Cheb = 6, slot 17 is ChebCoeff_01 and slot 23 is Bkg_Scale_01.
      if (k < FIXED_GLOBALS) e.name = GLOBAL_NAMES[k];
      else if (k < FIXED_GLOBALS + m.N_Cheb) std::snprintf(buf, sizeof buf, "ChebCoeff_%02d", k - FIXED_GLOBALS + 1), e.name = buf;
      else std::snprintf(buf, sizeof buf, "Bkg_Scale_%02d", k - FIXED_GLOBALS - m.N_Cheb + 1), e.name = buf;
      add(e);
    }
    for (int d = 0; d < m.N_Distinct_Layers; ++d)
      for (int a = 0; a < static_cast<int>(m.atoms[d].size()); ++a) {
        const auto& at = m.atoms[d][a];
        for (int k = 0; k < 5; ++k) {
          if (at.numbers[k] != p) continue;
          Refined_Entry e;
          e.kind = Refined_Kind::Atom, e.slot = k, e.first = a, e.second = d;
          e.value = k < 3 ? at.pos[k] : k == 3 ? at.Biso : at.occ;
          e.multiplier = at.codes[k];
          e.name = ATOM_NAMES[k] + two(a + 1, d + 1);
          add(e);
        }
      }
    for (int i = 0; i < m.N_Layer_Types; ++i)
      for (int j = 0; j < m.N_Layer_Types; ++j)
        for (int k = 0; k < 10; ++k) {
          if (m.Transition_Numbers[i][j][k] != p) continue;
          Refined_Entry e;
          e.kind = Refined_Kind::Transition, e.slot = k, e.first = i, e.second = j;
          e.value = k == 0 ? m.Alpha[i][j] : k < 4 ? m.Transition_Vector[i][j][k - 1] : m.FW[i][j][k - 4];
          e.multiplier = m.Transition_Codes[i][j][k];
          e.name = PAIR_NAMES[k] + two(i + 1, j + 1);
          add(e);
        }
  }
}

// Picks the same items for which Kinds_Of sets structure; the two must change together, or
// Calculate could reuse a stored spectrum that no longer fits the model.
bool Moves_Spectrum(const Refined_Entry& r) { return r.kind != Refined_Kind::Global || (r.slot >= 10 && r.slot <= 16); }

// The scale, zero_shift, sycos, sysin and the background items set no flag, so refining them alone
// repeats none of the conditional engine stages in Calculate.
Refined_Kinds Kinds_Of(const Stacking_Model_Type& m) {
  Refined_Kinds r;
  for (const auto& e : m.Refined) {
    if (e.kind == Refined_Kind::Global) {
      const int k = e.slot;
      if (k >= 4 && k <= 9) r.profile = true;
      else if (k >= 10 && k <= 13) r.cell = r.structure = true;
      else if (k == 14 || k == 15) r.structure = true;
      else if (k == 16) r.layer_number = r.structure = true;
    } else {
      r.structure = true;
      if (e.kind == Refined_Kind::Transition && e.slot == 0) r.alpha = true;
    }
  }
  return r;
}

// Writes each value to the model and, where the engine has its own copy, to the engine as well, so
// that both agree before Calculate runs. Items beyond the end of values keep what they had.
void Apply_Refined_Values(Stacking_Model_Type& m, Strafex_Engine::Engine& e, const std::vector<double>& values) {
  const double two_pi = 2.0 * 3.14159265358979323846, d2r = 3.14159265358979323846 / 180.0;
  for (std::size_t n = 0; n < m.Refined.size() && n < values.size(); ++n) {
    const auto& r = m.Refined[n];
    const double v = values[n];
    if (r.kind == Refined_Kind::Global) {
      const int k = r.slot;
      m.Global_Values[k] = v;
      switch (k) {
        case 0: m.Scale_Factor = v; break;
        case 1: m.zero_shift = v; break;
        case 2: m.sycos = v; break;
        case 3: m.sysin = v; break;
        case 4: m.u = e.pv_u = v; break;
        case 5: m.v = e.pv_v = v; break;
        case 6: m.w = e.pv_w = v; break;
        case 7: m.x = v, e.pv_x = static_cast<float>(v); break;
        case 8: m.Dg = v, e.pv_dg = static_cast<float>(v); break;
        case 9: m.Dl = v, e.pv_dl = static_cast<float>(v); break;
        case 10: m.cell_a = e.cell_a = v; break;
        case 11: m.cell_b = e.cell_b = v; break;
        case 12: m.cell_c = e.cell_c = v; break;
        // The model keeps the angle in degrees and in radians, the engine takes radians: 120
        // becomes about 2.0944.
        case 13: m.cell_gamma_deg = v, m.cell_gamma = e.cell_gamma = v * d2r; break;
        case 14: m.width_a = e.diameter_a = v; break;
        case 15: m.width_b = e.diameter_b = v; break;
        case 16: m.Layer_Count = v, e.l_cnt = static_cast<float>(v); break;
        default:
          if (k < FIXED_GLOBALS + m.N_Cheb) m.Cheb_Coeff[k - FIXED_GLOBALS] = v;
          else m.Bgr_Pattern_Scale[k - FIXED_GLOBALS - m.N_Cheb] = v;
      }
    } else if (r.kind == Refined_Kind::Atom) {
      auto& a = m.atoms[r.second][r.first];
      auto& ea = e.atoms[r.second][r.first];
      if (r.slot < 3) {
        a.pos[r.slot] = v;
        // The engine's positions may already carry the factor 2 pi, and then a new one needs it
        // too: 0.25 is stored as about 1.5708, while the model keeps 0.25.
        ea.pos[r.slot] = e.pos_scaled ? v * two_pi : v;
      } else if (r.slot == 3) {
        a.Biso = ea.Biso = v;
      } else {
        a.occ = ea.occ = v;
      }
    } else {
      const int i = r.first, j = r.second, k = r.slot;
      if (k == 0) {
        m.Alpha[i][j] = e.alpha_ij[i][j] = v;
      } else if (k < 4) {
        m.Transition_Vector[i][j][k - 1] = e.R_ij[i][j][k - 1] = v;
      } else {
        m.FW[i][j][k - 4] = v;
        Strafex_Engine::Layer_Table<double>* t[6] = {&e.FW_11, &e.FW_22, &e.FW_33, &e.FW_12, &e.FW_31, &e.FW_23};
        (*t[k - 4])[i][j] = v;
      }
    }
  }
}

// Unlike Values_At, this adds the shift to the stored value of each item. Parameter_Value is left
// unchanged, so the caller has to move it to state before a further call, or the same shift is
// added again. A parameter missing from either vector has no shift.
void Apply_Fitted_State(Stacking_Model_Type& m, Strafex_Engine::Engine& e, const std::vector<double>& state) {
  std::vector<double> values(m.Refined.size());
  for (std::size_t k = 0; k < m.Refined.size(); ++k) {
    auto& r = m.Refined[k];
    const std::size_t p = static_cast<std::size_t>(r.number - 1);
    const double shift = p < state.size() && p < m.Parameter_Value.size() ? state[p] - m.Parameter_Value[p] : 0.0;
    r.value += r.multiplier * shift;
    values[k] = r.value;
  }
  Apply_Refined_Values(m, e, values);
}

}  // namespace Strafex_Control

// The model copied into the diffraction engine.
#include <algorithm>

#include "tools/stacking-faults/control/model.h"
#include "tools/stacking-faults/engine/engine.h"

namespace Strafex_Control {

// Copies the model field by field, converting where the engine keeps a narrower type, and works
// out the height range of each layer on the way. The engine's arrays are filled by index and not
// resized here, so they must already have room for the model's layers, atoms and sequence. Entries
// past the model's counts keep what they held before.
void Load_Model_Into_Engine(const Stacking_Model_Type& m, Strafex_Engine::Engine& e) {
  e.title = m.Title;
  // Instrument
  e.radiation_type = m.Radiation;
  e.lambda = m.Lambda1, e.lambda2 = m.Lambda2, e.ratio = m.Ratio;
  e.broadening = m.Profile_Kind;
  e.pv_u = m.u, e.pv_v = m.v, e.pv_w = m.w;
  e.pv_x = static_cast<float>(m.x), e.pv_dg = static_cast<float>(m.Dg), e.pv_dl = static_cast<float>(m.Dl);
  e.ignore_origin = m.Trim_Origin;
  // Cell and symmetry
  e.cell_a = m.cell_a, e.cell_b = m.cell_b, e.cell_c = m.cell_c, e.cell_gamma = m.cell_gamma;
  e.sym_group_no = m.Laue_Code;
  e.point_group = m.Laue_Symbol.substr(0, std::min<std::size_t>(12, m.Laue_Symbol.size()));
  e.sym_tolerance = m.Symmetry_Tolerance;
  // Layers
  e.n_layers = m.N_Layer_Types;
  e.n_unique_layers = m.N_Distinct_Layers;
  // Leads from a layer type to the distinct layer that holds its atoms, so equal types can share
  // one atom list.
  for (int t = 0; t < m.N_Layer_Types; ++t) e.l_unique[t] = m.Layer_Of_Type[t];
  for (int d = 0; d < m.N_Distinct_Layers; ++d) {
    const auto& list = m.atoms[d];
    e.l_atom_count[d] = static_cast<int>(list.size());
    e.l_symm[d] = m.Layer_Symmetry[d] == 1 ? Strafex_Engine::CENTRO : 0;
    // The highest and lowest z of the layer, its inversion images included.
    double top = list.empty() ? 0.0 : -1.0e30, bottom = list.empty() ? 0.0 : 1.0e30;
    // The extreme starting values give way to the first atom; a layer without atoms keeps 0 for
    // both.
    for (std::size_t k = 0; k < list.size(); ++k) {
      auto& a = e.atoms[d][k];
      a.name = list[k].name;
      a.number = list[k].number;
      a.pos = list[k].pos;
      a.Biso = list[k].Biso;
      a.occ = list[k].occ;
      top = std::max(top, a.pos[2]);
      bottom = std::min(bottom, a.pos[2]);
      // Inversion puts an image of each atom at -z. Atoms at 0.1 and 0.3 span 0.1 to 0.3 without a
      // centre, but -0.3 to 0.3 with one.
      if (e.l_symm[d] == Strafex_Engine::CENTRO) {
        top = std::max(top, -a.pos[2]);
        bottom = std::min(bottom, -a.pos[2]);
      }
    }
    e.l_top_z[d] = top;
    e.l_bottom_z[d] = bottom;
  }
  // The positions have just been replaced by the model's own, so a mark left from an earlier load
  // must not stand.
  e.pos_scaled = false;
  e.finite_lateral = m.Finite_Width;
  e.diameter_a = m.width_a, e.diameter_b = m.width_b;
  // Transitions
  for (int i = 0; i < m.N_Layer_Types; ++i)
    for (int j = 0; j < m.N_Layer_Types; ++j) {
      e.alpha_ij[i][j] = m.Alpha[i][j];
      e.R_ij[i][j] = m.Transition_Vector[i][j];
      const auto& f = m.FW[i][j];
      // The model's order is 11, 22, 33, 12, 31, 23; the writer heads the fifth of these FW13.
      e.FW_11[i][j] = f[0], e.FW_22[i][j] = f[1], e.FW_33[i][j] = f[2];
      e.FW_12[i][j] = f[3], e.FW_31[i][j] = f[4], e.FW_23[i][j] = f[5];
    }
  // Stacking
  e.recursive_stacking = m.Recursive_Stacking;
  e.infinite_stacking = m.Infinite_Thickness;
  e.explicit_stacking = m.Explicit_Stacking;
  e.generate_sequence = m.Generate_Sequence;
  e.random_sequence = m.Random_Sequence;
  e.semirandom_sequence = m.Semirandom_Sequence;
  e.l_cnt = static_cast<float>(m.Layer_Count);
  // Copies the whole stored sequence whatever Layer_Count says, so the engine's array must be at
  // least as long as the model's.
  std::copy(m.Layer_Sequence.begin(), m.Layer_Sequence.end(), e.layer_sequence.begin());
  // Run settings
  e.simulation_type = m.Calculation_Type;
  e.calculation_type = m.Run_Mode;
  e.lopt_name = m.Local_Optimizer.Method;
  e.lopt_mxfun = m.Local_Optimizer.Mxfun, e.lopt_iout = m.Local_Optimizer.Iout;
  e.lopt_eps = m.Local_Optimizer.Eps, e.lopt_acc = m.Local_Optimizer.Acc;
  // The least-squares settings and the experimental file, for the listing.
  e.lma_corrmax = m.corrmax, e.lma_maxfun = m.maxfun, e.lma_nprint = m.nprint, e.lma_tol = m.tol;
  e.exp_file = m.Data_File, e.exp_format = m.File_Format;
  e.excluded_regions = m.Excluded;
  // These are fields apart from Th2_Min_Deg, Th2_Max_Deg and Step_Deg, which the writer prints; a
  // change to one set does not reach the other here.
  e.th2_min = m.th2_min, e.th2_max = m.th2_max, e.d_theta = m.d_theta;
  e.n_points = m.N_Points;
  e.i_plane = m.i_plane, e.loglin = m.loglin, e.l_upper = m.l_upper, e.brightness = m.brightness;
  e.replace_files = m.Replace_Files;
  e.adapt_quad = m.adapt_quad;
  e.unbroaden = m.Unbroaden;
  e.Scale_Factor = m.Scale_Factor, e.Bckg_Level = m.Bckg_Level;
  // Streaks are appended below, so a second load would otherwise keep the old ones. The k, l0, l1
  // and dl lists must be as long as h_streak.
  e.streaks.clear();
  for (std::size_t s = 0; s < m.h_streak.size(); ++s)
    e.streaks.push_back({m.h_streak[s], m.k_streak[s], m.l0_streak[s], m.l1_streak[s], m.dl_streak[s]});
  e.streak_first = m.Streak_Points;
}

}  // namespace Strafex_Control

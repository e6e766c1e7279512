// A stacking model from a CIF: the atoms of its atom loop, as listed, cut
// along c into layer types of equal thickness, stacked 1, 2, ..., n, 1.
#include <algorithm>
#include <cmath>

#include "lib/io/structure_files/structure_files.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "platform/os.h"
#include "tools/stacking-faults/control/model.h"

namespace Strafex_Control {

// Checks the arguments, reads the CIF, sets a default X-ray powder simulation, then sorts the
// atoms into layers and derives the transitions between them. On false, error holds the reason and
// m may be partly filled, so the caller must not use it.
bool Template_From_CIF(const std::string& cif_name, int n_layers, double thickness, Stacking_Model_Type& m,
                       std::string& error) {
  namespace sf = TELK_Structure_Files;
  namespace cs = TELK_Crystallographic_Symmetry;
  Allocate_Stacking_Model(m);
  if (n_layers < 1 || n_layers > MAX_LAYER_TYPES) {
    error = "ERROR: the number of layer types must be 1 to 20, not " + std::to_string(n_layers);
    return false;
  }
  // Written as a negated test so that a NaN, which fails every comparison, is refused too.
  if (!(thickness > 0.0) || !std::isfinite(thickness)) {
    error = "ERROR: the layer thickness (a fraction of c) must be positive";
    return false;
  }
  if (!platform::file_exists(cif_name)) {
    error = "ERROR :  The file " + cif_name + " doesn't exist";
    return false;
  }
  TELK_Crystal_Metrics::Cell_Type cell;
  cs::Space_Group_Type spg;
  TELK_Atoms::Atom_List_Type atoms;
  const std::string mode = "cif";
  // The reader reports failure through shared state, so that is cleared before the call and tested
  // after it.
  sf::Init_Err_XtalFile();
  sf::Read_Xtal_Structure(cif_name, cell, spg, atoms, &mode);
  if (sf::Err_XtalFile || atoms.Natoms < 1 || spg.General_Multip < 1) {
    error = "ERROR reading the CIF file " + cif_name + ": " +
            (sf::Err_XtalFile ? text::strip(sf::Err_XtalFile_Mess) : std::string("no cell, symmetry or atoms"));
    return false;
  }
  m.Title = " Template from CIF file: " + cif_name;
  m.Radiation = 0, m.Lambda1 = 1.54056, m.Lambda2 = 1.54439, m.Ratio = 0.5;
  m.Profile_Kind = 3, m.u = 0.004133, m.v = -0.007618, m.w = 0.006255, m.x = 0.018961, m.Dg = 50000, m.Dl = 50000;
  m.Trim_Origin = true;
  m.Scale_Factor = 1, m.Bckg_Level = 100;
  m.cell_a = cell.Cell_Len[0], m.cell_b = cell.Cell_Len[1], m.cell_c = cell.Cell_Len[2];
  m.cell_gamma_deg = cell.Cell_Ang[2], m.cell_gamma = cell.Cell_Ang[2] * 3.14159265358979323846 / 180.0;
  m.Laue_Symbol = "-1", m.Laue_Code = 1;
  m.N_Layer_Types = m.N_Distinct_Layers = m.Layers_Read = n_layers;
  m.Recursive_Stacking = m.Infinite_Thickness = true;
  // Each type is its own distinct layer here. Own_Atoms only has to be non-zero for the writer to
  // list the atoms rather than an equal type.
  for (int j = 0; j < n_layers; ++j) m.Layer_Of_Type[j] = j, m.Own_Atoms[j] = -1;
  // The atoms as listed, without their symmetry images; layer j holds
  // (j - 1) t <= z < j t.
  const int gm = spg.General_Multip;
  for (const auto& a : atoms.Atoms) {
    const double z = a.Coord[2];
    // Undoes a weighting by site multiplicity: a stored 0.25 with Mult 2 and gm 8 gives 0.25 * 8 /
    // 2 = 1.
    const double occ = a.Mult > 0 ? a.Occ * gm / a.Mult : a.Occ;  // the occupancy as the CIF gives it
    for (int j = 0; j < n_layers; ++j) {
      // The upper bound of one layer is the same product as the lower bound of the next, so an
      // atom on a boundary goes to the upper layer alone. With two layers of 0.5, z = 0.5 falls in
      // layer 2, while z = 1.0 or -0.1 falls in none and is dropped.
      if (!(j * thickness <= z && z < (j + 1) * thickness)) continue;
      auto& list = m.atoms[j];
      if (static_cast<int>(list.size()) == MAX_ATOMS) {
        error = "ERROR: more than 200 atoms in layer " + std::to_string(j + 1) + " of " + cif_name;
        return false;
      }
      Layer_Atom_Entry e;
      // Names are exactly four characters, "Si" becoming "SI" and two blanks, because the writer
      // prints them without padding.
      e.name = text::upper(text::strip(a.Chem_Symbol)).substr(0, 4);
      e.name.resize(4, ' ');
      e.number = static_cast<int>(list.size()) + 1;
      e.pos = {a.Coord[0], a.Coord[1], z};
      e.occ = occ;
      list.push_back(e);
    }
  }
  // The reference atom of each layer: the lowest, the last of equals.
  std::vector<std::array<double, 3>> p(n_layers, {0, 0, 0});
  for (int j = 0; j < n_layers; ++j) {
    const auto& list = m.atoms[j];
    // An empty layer keeps the cell origin as its reference.
    if (list.empty()) continue;
    std::size_t r = 0;
    for (std::size_t k = 1; k < list.size(); ++k)
      if (list[k].pos[2] <= list[r].pos[2]) r = k;
    p[j] = list[r].pos;
  }
  for (int j = 0; j < n_layers; ++j) {
    const int next = (j + 1) % n_layers;
    m.Alpha[j][next] = 1.0;
    // The step from one reference atom to the next; the step back to layer 1 crosses into the next
    // cell, hence the added 1 along c. References at z = 0.1 and 0.6 give 0.5 and 0.1 - 0.6 + 1 =
    // 0.5. The steps of a full cycle add up to (0, 0, 1), also for a single layer, which follows
    // itself.
    for (int c = 0; c < 3; ++c) m.Transition_Vector[j][next][c] = p[next][c] - p[j][c] + (next == 0 && c == 2 ? 1.0 : 0.0);
    for (auto& a : m.atoms[j])
      for (int c = 0; c < 3; ++c) a.pos[c] -= p[j][c];
  }
  // Makes the writer add the A, B, C and ALPHA tables.
  for (int k = 0; k < 4; ++k) m.Table_Given[k] = true;
  m.Run_Mode = SIMULATION, m.Calculation_Type = POWDER;
  m.Th2_Min_Deg = 10, m.Th2_Max_Deg = 120, m.Step_Deg = 0.01f;
  m.Global_Values[0] = 1;
  return true;
}

}  // namespace Strafex_Control

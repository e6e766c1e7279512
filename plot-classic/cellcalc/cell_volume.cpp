// The volume of a unit cell typed in a dialog; the accepted cell is also
// the cell of the reflection list.
#include <cmath>

#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "plot-classic/cellcalc/cellcalc.h"
#include "plot-classic/dialogs/box_tools.h"

namespace cardomex {

using fortran_io::write_F;

// Takes the angles' cosines and refuses any set where 1 - ca² - cb² - cg² + 2·ca·cb·cg is not
// above zero. Three right angles give 1 and pass; three angles of 130 degrees give about -0.77 and
// fail. On false, volume keeps its old value. Lengths are not tested here.
bool volume_calculation(const std::array<float, 6>& g, float& volume) {
  const double r = 3.14159265358979 / 180.0;
  const double ca = std::cos(g[3] * r), cb = std::cos(g[4] * r), cg = std::cos(g[5] * r);
  if (1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg <= 0.0) return false;
  TELK_Crystal_Metrics::Cell_Type cell;
  TELK_Crystal_Metrics::Set_Crystal_Cell({g[0], g[1], g[2]}, {g[3], g[4], g[5]}, cell);
  volume = cell.Cell_Vol;
  return true;
}

// Values go into c.cell_parameters field by field, so a refusal at the fourth field leaves the
// first three already changed.
bool get_unit_cell_parameters(Cardomex& c) {
  using namespace box;
  DialogItems d;
  Builder b(d);
  static const char* const labels[6] = {"a (A):", "b (A):", "c (A):", "alpha (deg):", "beta (deg) :", "gamma (deg):"};
  int field[6];
  std::string shown[6];
  for (int i = 0; i < 6; ++i) {
    shown[i] = write_F(c.cell_parameters[static_cast<std::size_t>(i)], 10, i < 3 ? 5 : 3);
    field[i] = b.field(labels[i], shown[i]);
  }
  b.next_row(6);
  b.ok_cancel();
  if (show(c, d, "Enter unit cell parameters:") != 1) return false;
  for (int f : field)
    if (empty(d, f)) return false;
  for (int i = 0; i < 6; ++i) {
    // a field left as shown keeps the whole value its text stands for
    float v = c.cell_parameters[static_cast<std::size_t>(i)];
    // real_of runs only when the text was edited. A length of 5.4312345 is shown as 5.43123, and
    // leaving that text alone keeps the stored digits.
    if (trim(text(d, field[i])) != trim(shown[i]) && !real_of(d, field[i], v)) return false;
    // a value read stays, also the one refused: the next dialog shows it
    c.cell_parameters[static_cast<std::size_t>(i)] = v;
    if (v < 1.0e-6f) return false;
  }
  // Reached only when all six values passed. The angles have not yet been tested together;
  // uc_volume does that afterwards through volume_calculation.
  c.hkl_cell = c.cell_parameters;
  return true;
}

void uc_volume(Cardomex& c) {
  if (!get_unit_cell_parameters(c)) return;
  float v = 0;
  if (!volume_calculation(c.cell_parameters, v)) {
    box::say(c, "! The angles alpha, beta and gamma form no unit cell !");
    return;
  }
  c.cell_volume = v;
  static const char* const lengths[3] = {"     a (A) = ", "     b (A) = ", "     c (A) = "};
  static const char* const angles[3] = {"alpha (deg) = ", "beta  (deg) = ", "gamma (deg) = "};
  std::string text = std::string(25, ' ') + "--------- Unit cell volume calculation ---------------\n\n";
  for (int i = 0; i < 3; ++i)
    text += std::string(15, ' ') + lengths[i] + write_F(c.cell_parameters[static_cast<std::size_t>(i)], 12, 5) +
            std::string(15, ' ') + angles[i] + write_F(c.cell_parameters[static_cast<std::size_t>(i + 3)], 12, 3) + "\n";
  text += "\n" + std::string(30, ' ') + "           >>>> VOLUME (A3) = " + write_F(v, 15, 3);
  message(c, text, "");
}

}  // namespace cardomex

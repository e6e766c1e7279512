/*
 * Splits atom labels into a group prefix and sequence number, and uses the number to find which
 * coordinate slot of an atom follows the layer axis, 0 meaning none.
 */
#include "main/model/rigid_model.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "lib/maths/strings/text_helpers.h"
#include "main/model/control_model.h"

namespace Run_Model {

void Split_Label(const std::string& label, int length, std::string& prefix, int& seq) {
  const std::string w = text::rtrim(label.substr(0, std::min<std::size_t>(label.size(), static_cast<std::size_t>(length))));
  const auto i = w.find_first_of("0123456789");
  seq = 0;
  if (i == std::string::npos) {
    prefix = text::fit(w, 2);
    return;
  }
  prefix = text::fit(w.substr(0, i), 2);
  // For "C12A" the digit run ends at the A, so the prefix is "C " and seq is 12.
  std::size_t e = i;
  while (e < w.size() && std::isdigit(static_cast<unsigned char>(w[e]))) ++e;
  seq = std::atoi(w.substr(i, e - i).c_str());
}

int Layer_Slot(const Phase_Record& ph, const Atom_Record& a) {
  if (ph.Layer_Axis < 1 || ph.Layer_Axis > 3) return 0;
  // Without group atoms the label is not consulted: every atom gets the axis number, 1 to 3.
  if (std::abs(ph.Jbt) != 4) return ph.Layer_Axis;
  std::string prefix;
  int seq = 0;
  Split_Label(a.Atom_Lab, 6, prefix, seq);
  // Only the first atom of each body (its origin): the other atoms, free
  // atoms included, keep their coordinates.
  return seq == 1 ? Run_Model::Atom_Slot::X_RGB - 1 + ph.Layer_Axis : 0;
}

}  // namespace Run_Model

/*
 * Recycles array storage between reads: one static record is emptied, filled, then trades its
 * arrays with a pattern's, so the buffers circulate.
 */
#include "plot-classic/readers/library_record.h"

namespace cardomex {

namespace {

// The array of `from` emptied into `to`, its room kept.
template <class V>
void move_room(V& from, V& to) {
  to.swap(from);
  to.clear();
}

}  // namespace

float& mean_detector_number() {
  static float m = 1.0f;
  return m;
}

TELK_Pattern_Files::Diffraction_Pattern& library_record() {
  static TELK_Pattern_Files::Diffraction_Pattern d;
  // Members not moved into fresh return to their defaults; the emptied arrays pass through it
  // because assigning a plain new record would lose their capacity.
  TELK_Pattern_Files::Diffraction_Pattern fresh;
  move_room(d.x, fresh.x), move_room(d.y, fresh.y), move_room(d.sigma, fresh.sigma);
  move_room(d.status, fresh.status), move_room(d.y_calc, fresh.y_calc);
  move_room(d.background, fresh.background), move_room(d.contributions, fresh.contributions);
  d = std::move(fresh);
  return d;
}

void take_points(Pattern& p, TELK_Pattern_Files::Diffraction_Pattern& d, int n) {
  const auto m = static_cast<std::size_t>(n < 0 ? 0 : n);
  // Resizing before the swap gives all three tables the length m that nombre_de_points reports; a
  // negative n gives 0.
  d.x.resize(m), d.y.resize(m), d.sigma.resize(m);
  p.X.swap(d.x), p.Y.swap(d.y), p.sigY.swap(d.sigma);
  p.nombre_de_points = static_cast<int>(m);
}

void clear_pattern(Pattern& p) {
  Pattern fresh;
  move_room(p.X, fresh.X), move_room(p.Y, fresh.Y), move_room(p.sigY, fresh.sigY);
  p = std::move(fresh);
}

}  // namespace cardomex

// Many filled circles at once, each in its own colour, drawn in order as one
// batch, so thousands of points make one frame.
#include <algorithm>
#include <cmath>

#include "kits/wkit/kit_state.h"
#include "kits/wkit/wkit.h"
#include "kits/wkit/wkit_graphics.h"

namespace wkit {

bool filled_circles(const std::vector<float>& x, const std::vector<float>& y, float r, const std::vector<unsigned>& rgb,
                    float aspect) {
  if (x.size() != y.size() || x.size() != rgb.size()) {
    detail::set_error("filled_circles: x, y and the colours differ in length");
    return false;
  }
  if (!(r >= 0)) {
    detail::set_error("filled_circles: a negative radius");
    return false;
  }
  if (x.empty()) return true;
  // Units per pixel along x and y of the surface drawn on, so the circles stay round.
  const int h = selected_bitmap() ? 0 : selected_window();
  double px0 = 0, py0 = 0, px1 = 0, py1 = 0;
  units_to_pixels(h, 0, 0, px0, py0);
  units_to_pixels(h, 1, 1, px1, py1);
  const double ux = px1 != px0 ? 1.0 / std::fabs(px1 - px0) : 0, uy = py1 != py0 ? 1.0 / std::fabs(py1 - py0) : 0;
  if (!(aspect > 0)) {
    detail::set_error("filled_circles: an aspect that is not positive");
    return false;
  }
  if (selected_bitmap() || !(ux > 0) || !(uy > 0)) {  // no window units: one circle at a time
    for (std::size_t i = 0; i < x.size(); ++i) IGrColourN(rgb[i]), IGrCircle(x[i], y[i], r);
    return true;
  }
  const double pr = r / ux;  // radius in pixels
  const int n = std::clamp(int(pr * 2), 12, 180);
  std::vector<QPointF> unit(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k)
    unit[static_cast<std::size_t>(k)] = {pr * ux * std::cos(2 * M_PI * k / n), aspect * pr * uy * std::sin(2 * M_PI * k / n)};
  return detail::fill_polygon_batch(x, y, unit, rgb);
}

}  // namespace wkit

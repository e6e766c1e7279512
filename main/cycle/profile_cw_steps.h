// Steps of a constant-wavelength row's set-up that tests reach on their own.
#pragma once

#include <array>

#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "main/model/control_model.h"

namespace Profile_Cw::detail {

// The angles of one reflection: 1/d^2 = Q, s2 = Q/4, sin^2 theta, tan theta
// (t, t2 = t^2), 2theta in radians and the displacement cosine c1 (cos 2theta
// or cos theta); hp are the products of h that multiply the metric slots.
struct Row_Angles {
  std::array<float, 6> hp{};
  float lam = 0.0f, Q = 0.0f, s2 = 0.0f, st = 0.0f, sin2 = 0.0f, sinth = 0.0f, costh = 0.0f;
  float t = 0.0f, t2 = 0.0f, twoth = 0.0f, sin2t = 0.0f, c1 = 0.0f;
};

// Q from the refined metric coefficients A..F (slots 6..11), from the cell
// when they give none; false (angles past sin^2 theta left unset) when
// sin^2 theta is not inside (1e-10, 1).  cos2: the displacement goes with cos 2theta.
bool Row_Angles_Of(const std::array<float, 3>& h, const Run_Model::Slot_Table& sl, const TELK_Crystal_Metrics::Cell_Type& cell,
                   float lam, bool cos2, Row_Angles& a);

}  // namespace Profile_Cw::detail

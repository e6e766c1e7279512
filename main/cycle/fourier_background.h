// Fourier_Background: the background of a pattern with Nba = -2, built up
// after every cycle from the low-pass filtered residual Y - YC - BK.
//
// Patterns and points are 1-based.  The residual is cleared inside every
// excluded region, padded with zeros to a power of two, transformed, weighted
// by the parabolic window max(0, 1 - (k w / b)^2) (b the padded length, w the
// window in points) and transformed back; the result is added to BK.
#pragma once

#include <vector>

#include "main/model/control_model.h"

namespace Fourier_Background {

// True for a pattern whose background is Fourier filtered (Nba = -2): it has
// no coefficients, so the per-cycle evaluation leaves its BK alone.
bool Fourier_Filtered(const Run_Model::Pattern_Record& p);

// Filters v(1..n) in place (v holds at least `capacity` values, zero beyond
// n): on return v(j+1) = s_j / 2, s the filtered block of the M = b / 2
// leading values, b the smallest power of two, at least 2, not below
// trunc(n + 2 w).  False, with v unchanged, when b exceeds the capacity or
// v is shorter than it.
bool Fourier_Low_Pass(std::vector<float>& v, int n, float w, int capacity);

// Adds the filtered residual of pattern p to its BK; `work` is the length of
// the work vector, 4 x (N + nint(FWINDOW)) in the cycle report.  False with
// the job's error set ("=> Too many points for Fourier filtering!") when the
// padded length does not fit.
bool Fourier_Filter_Background(Run_Model::Control_File_Model& m, int p, int work);

}  // namespace Fourier_Background

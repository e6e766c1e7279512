// The state cardomex's readers start from in the fuzz targets: a run without
// a screen whose messages go nowhere, with room for 2000 points a pattern so
// that short inputs reach the point limit.  A target copies it for every
// input and checks after the read that what was stored is consistent; the
// patterns are empty and the time-of-flight fit, which no reader uses, holds
// no parameter tables, so that the copy is small.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "plot-classic/readers/readers.h"
#include "plot-classic/shell/cardomex.h"

namespace fuzz_cardomex {

inline const cardomex::Cardomex& fresh() {
  static const cardomex::Cardomex state = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::cerr.rdbuf(nullptr);
    cardomex::Cardomex c;
    c.command_file_mode = true;
    c.max_points = 2000;
    cardomex::allocate_arrays(c);
    cardomex::init_param(c);
    cardomex::definition_couleurs(c);
    TELK_Optimization_LSQ::LSQ_State_Vector_Type& v = c.tof.fit.Fit_Vector;
    v.Multipliers = v.Values = v.Sigmas = v.Derivatives = {};
    v.Codes = {};
    v.Param_Names = {};
    return c;
  }();
  return state;
}

// Every pattern held has its points inside its tables and within the point
// limit (a longer file keeps its first Max_Points points).
inline void check_patterns(const cardomex::Cardomex& c) {
  if (c.nb_patterns < 0 || c.nb_patterns > static_cast<int>(c.pat.size())) std::abort();
  for (int k = 0; k < c.nb_patterns; ++k) {
    const cardomex::Pattern& p = c.pat[static_cast<std::size_t>(k)];
    const auto n = static_cast<std::size_t>(p.nombre_de_points);
    if (p.nombre_de_points < 0 || p.nombre_de_points > std::max(c.max_points, c.max_refl) || p.X.size() < n || p.Y.size() < n) std::abort();
  }
}

}  // namespace fuzz_cardomex

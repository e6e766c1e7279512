// Background_Model: the refined background of a pattern (polynomial,
// Chebyshev, cosine series, interpolated points, Debye-like terms) with the
// derivatives of the value computed, and the background at a point.
//
// Patterns are 1-based, points 1-based; coefficients are the pattern
// parameters Bck_j (element 14 + j of the pattern block, 1-based).  A
// background term is the partial derivative of the background at a point with
// respect to one pattern parameter; the value is evaluated from the same
// terms, so value and derivatives always agree.
#pragma once

#include <vector>

#include "main/model/background_coefficients.h"
#include "main/model/control_model.h"

namespace Background_Model {

using Run_Model::Control_File_Model;

struct Term {
  int Slot = 0;        // pattern parameter slot (1-based)
  float Factor = 0.0f; // d(background)/d(parameter)
};

// The Chebyshev background: 24 coefficients whose argument runs over
// [Cheb_Low, Cheb_High] (Thmin..Thmax when not set).  The abscissa is held
// to Thmin..Thmax; beyond the argument's range the polynomials continue.
// Returns the value and fills the 24 terms T_k.
float Chebyshev_Terms(const Run_Model::Pattern_Record& p, float x, float terms[24]);

// A Chebyshev pattern's coefficients carried to the range its cycles fit,
// the first to the last point outside the excluded regions, where the
// polynomials keep a well-conditioned normal matrix; left in the control
// file's range when the fitted range is the whole pattern.
void Chebyshev_To_Fitted_Range(Run_Model::Pattern_Record& p);

// Whether the points that no reflection reaches take part in the cycles:
// the background has refined coefficients (Nba 0, a negative Nba of 1, 3, 4
// or 5, or points to interpolate), not one read from a file or filtered.
bool Refine_All_Points(const Run_Model::Pattern_Record& p);

// Background and its terms at abscissa x of the pattern's refined model.
float Background_Terms(const Control_File_Model& m, int pattern, float x, std::vector<Term>& terms);

// BK of every point from the current coefficients, clamped to 0 outside
// [0, Ymax] for |Job| < 2 (a clamped point keeps its derivatives).
void Evaluate_Background(Control_File_Model& m, int pattern);

// The inputs and values of the last evaluation: kept while no coefficient,
// model setting or abscissa changed and BK still holds the values.
struct Background_Cache {
  bool Valid = false;
  std::vector<float> Key, TXV, BK;
};

// As above; the values are reused while `keep` holds them.
void Evaluate_Background(Control_File_Model& m, int pattern, Background_Cache& keep);

// The background of point i: the stored value, or for a background read from
// a file the table resampled at (1 + Bck_2) x + Bck_3, scaled by Bck_0 and
// offset by Bck_1, plus the additional profiles.
float Background_At_Point(const Control_File_Model& m, int i, int pattern);

// The terms of a background read from a file at point i: the resampled table
// (Bck_0), 1 (Bck_1) and Bck_0 times the table's slope at the sampled
// abscissa, times x for Bck_2; the slope is the central difference of the
// table (one-sided at its ends).  Empty for other backgrounds.
void File_Background_Terms(const Control_File_Model& m, int i, int pattern, std::vector<Term>& terms);

// Appends the terms of the additional background profiles (MORE 2 or 3) at
// point i: profile j at slot 290 + j.  Their sum, times the coefficients, is
// part of BK for a refined model and of Background_At_Point for a file.
void Profile_Background_Terms(const Control_File_Model& m, int i, int pattern, std::vector<Term>& terms);

}  // namespace Background_Model

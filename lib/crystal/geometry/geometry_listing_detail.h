// Line pieces shared by the listings of the geometry module.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "lib/crystal/geometry/geometry_detail.h"
#include "lib/maths/strings/fortran_io.h"

namespace TELK_Geometry_Calc::detail {

void put(std::ostream& os, const char* fmt, const std::vector<fortran_io::Value>& v);
// Frac_Trans_1Dig text in a 40-character field.
std::string trans_text(const Vec3& t);
// Text of operator s (0-based) without trailing blanks.
std::string op_text(const Space_Group_Type& SpG, int s);
std::string f83(float v, int w, int d);
std::string pos_text(const Vec3& x, int w, int d);
void distance_header(std::ostream& os, float d_max, const std::string& label, const Vec3& x, const char* header4);
void angle_header(std::ostream& os, const std::string& label, const Vec3& x);
void inversion_operators(std::ostream& os, const Space_Group_Type& SpG, int r, bool blank_first);
int reduced_ops(const Space_Group_Type& SpG);

}  // namespace TELK_Geometry_Calc::detail

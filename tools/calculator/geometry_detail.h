// Console conventions shared by the geometry calculations.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "tools/calculator/calculator.h"

namespace TELK_Calculator::geometry {

enum class Answer { Ok, Exit, Error };

// Clear, the program title, the calculation's titles, the rule, two blank lines.
void title_block(Console& con, const std::string& title_line, std::initializer_list<const char*> titles,
                 const std::string& rule);
// True when there is a current cell; otherwise the message and a pause.
bool need_cell(Calculator& calc);
// A prompt answered by n free-format numbers: Exit on an empty answer, Error
// (after the error line and a pause) when they cannot be read.
Answer ask_values(Console& con, const std::string& prompt_text, int n, bool integers, std::vector<float>& v,
                  const std::string& error_line);
IVec3 ivec(const std::vector<float>& v);
std::string ints(const IVec3& v, int w);
std::string reals(const Vec3& v, int w, int d);
float length(const Vec3& v);
Vec3 times(const Mat3& g, const Vec3& x);

}  // namespace TELK_Calculator::geometry

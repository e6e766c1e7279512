// Text routines of kirenza's symbolic output: Seitz symbols of the operator
// table, and the rewriting of the Fourier-coefficient expressions.
#pragma once

#include <string>
#include <vector>

namespace TELK_Representations {

// {R|t} from an x,y,z text: R the rotation code (with its axis orientation,
// e.g. 2_00z, when kov, the Kovalev text of the rotation, is given), t one
// letter per common fraction (p for 1/2, q for 1/3, ...).  symb, when given,
// receives the geometric symbol of the operator.
void Seitz_Symbol(const std::string& xyz, std::string& seitz, const std::string* kov = nullptr,
                  std::string* symb = nullptr);

// Places (1-based) of the "+" and "-" of a text, up to its last non-blank.
std::vector<int> Sign_Positions(const std::string& text);

// Places (1-based) where sub, without its trailing blanks, starts in text
// (up to its last non-blank); overlapping places count.
std::vector<int> Substring_Positions(const std::string& text, const std::string& sub);

// "(x,y,z)" from three component texts, written "F.(x',y',z')" when every
// term carries the same two-character constant F.
std::string Factor_Common_Constant(const std::string& x, const std::string& y, const std::string& z);

// The real and the imaginary line of a coefficient joined, blanks removed,
// and rewritten as (c1+i.c2).(vector) or (c1-i.c2).(vector) when both parts
// are a constant times the same vector or times opposite vectors.
std::string Simplify_Coefficient(const std::string& real_line, const std::string& imag_line);

}  // namespace TELK_Representations

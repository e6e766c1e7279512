// Internals of the Fortran-style text engine shared by its source files.
#pragma once

#include <string>
#include <string_view>

namespace fortran_io::detail {

void put_stars(std::string& out, int w);
void put_I(std::string& out, long long v, int w, int m);
void put_F(std::string& out, double v, int w, int d);
void put_E(std::string& out, double v, int w, int d, int e);
void put_ES(std::string& out, double v, int w, int d, int e);
void put_G(std::string& out, double v, int w, int d, int e);
void put_G(std::string& out, float v, int w, int d, int e);
void put_list_real(std::string& out, double v);
void put_list_real(std::string& out, float v);
void put_A(std::string& out, std::string_view s, int w);
void put_L(std::string& out, bool v, int w);

// Input conversions.  fixed: blanks inside the field count as nothing and
// d implied decimals apply; otherwise (list-directed) the text must be one
// number.  False when the text is not a number of the kind.
bool parse_int(std::string_view f, long long& v);
bool parse_real(std::string_view f, int d, bool fixed, double& v);
bool parse_real(std::string_view f, int d, bool fixed, float& v);
bool parse_logical(std::string_view f, bool& v);

std::string cut_message(std::string m);

}  // namespace fortran_io::detail

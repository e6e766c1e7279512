// The site block of a multipolar form-factor atom: six radial integers, then
// either the angle and axis of the rotation to the local frame or the line
// "Ia Ip Atom1 Atom2 Atom3 Atom4" naming the frame by atoms.  The radial
// model is checked here, so that the cycles never meet an undefined
// normalisation.
#include <algorithm>
#include <cmath>
#include <string>

#include "lib/maths/strings/string_utilities.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/reader/reader_state.h"

namespace Pcr_Reader::detail {

namespace SU = TELK_String_Utilities;

namespace {

constexpr int max_hydrogen_n = 9;  // principal numbers of hydrogen-like functions
constexpr int max_slater_m = 10;   // powers r^m of Slater-type functions
constexpr int max_mult_n = 16;     // powers r^n of the multipole densities

bool block_error(Reader& r, const Run_Model::Atom_Record& a, const std::string& what) {
  set_error(100, {" Atom " + text::strip(a.Atom_Lab) + " (" + text::strip(a.Atom_Typ) + "): " + what,
                  " => Please check your input file " + text::rtrim(r.m.Job_Code) + ".pcr at line: " +
                      I(SU::FindFMT_LineNum, 6) + " !"});
  return false;
}

std::string F(float v) { return text::strip(fortran_io::write_F(v, 10, 4)); }

// One orbital of order l: radial code R (table 0..l, hydrogen-like above,
// Slater-type below 0) and its Zeff in slot z.
bool check_orbital(Reader& r, const Run_Model::Atom_Record& a, int l, int R, int z, const std::string& which) {
  const float Z = a.Slots.Par(z);
  if (R > l) {
    if (R > max_hydrogen_n)
      return block_error(r, a, "hydrogen-like " + which + "function with n =" + I(R, 3) + ": at most" +
                                   I(max_hydrogen_n, 2) + " is allowed");
    if (!(Z > 0.0f)) return block_error(r, a, "Zeff = " + F(Z) + " of a hydrogen-like " + which + "function: it must be positive");
  } else if (R < 0) {
    if (-R > max_slater_m)
      return block_error(r, a, "Slater-type " + which + "density with power" + I(-2 * R, 3) + ": the radial code must be -1 to -" +
                                   std::to_string(max_slater_m));
    if (-R < l)
      return block_error(r, a, "Slater-type " + which + "function r^" + std::to_string(-R) + " of an orbital with l =" + I(l, 2) +
                                   ": the power must be at least l");
    if (!(Z > 0.0f)) return block_error(r, a, "Slater exponent " + F(Z) + " of the " + which + "function: it must be positive");
  }
  return true;
}

bool zero_norm(const Run_Model::Atom_Record& a, std::initializer_list<int> slots) {
  double n = 0.0;
  for (int s : slots) n += static_cast<double>(a.Slots.Par(s)) * a.Slots.Par(s);
  return std::sqrt(n) <= 1e-5;
}

bool check_radial(Reader& r, const Run_Model::Atom_Record& a, const Run_Model::Multipolar_Site_Record& s) {
  const std::string t = text::rtrim(a.Atom_Typ);
  const auto& n = s.Radial;
  const std::string zero = "zero norm of the orbital amplitudes, nothing can be calculated";
  if (t == "DIPO") {
    if (zero_norm(a, {20, 21, 23})) return block_error(r, a, zero);
    return check_orbital(r, a, 1, n[1], 25, "");
  }
  if (t == "QUAD") {
    if (zero_norm(a, {20, 21, 23, 25, 27})) return block_error(r, a, zero);
    return check_orbital(r, a, 2, n[1], 29, "");
  }
  if (t == "HXAP") {
    if (zero_norm(a, {20, 21, 23, 25, 27, 29, 31})) return block_error(r, a, zero);
    return check_orbital(r, a, 3, n[1], 33, "");
  }
  if (t == "DISP") {
    if (zero_norm(a, {20, 21, 23, 25})) return block_error(r, a, zero);
    const int np = std::abs(n[0]), ns = std::abs(n[1]), R = n[2];
    if (R < 0 && np < 1) return block_error(r, a, "Slater-type p function r^0: the power must be at least 1");
    if (R < 0)
      return check_orbital(r, a, 1, -np, 27, "p ") && check_orbital(r, a, 0, -ns, 28, "s ") &&
             (a.Slots.Par(28) > 0.0f || block_error(r, a, "Slater exponent of the s function: it must be positive"));
    if (np < 2) return block_error(r, a, "hydrogen-like p function with n =" + I(np, 3) + ": n must be 2 or more");
    if (ns < 1) return block_error(r, a, "hydrogen-like s function with n =" + I(ns, 3) + ": n must be 1 or more");
    return check_orbital(r, a, 1, np, 27, "p ") && check_orbital(r, a, 0, ns, 28, "s ");
  }
  // MULT: a non-positive exponent removes its block.
  // Order l of power k (ns1, ns2, n1..n4): the density r^n needs n >= l - 1.
  for (int k = 0; k < 6; ++k) {
    const int l = std::max(0, k - 1), p = n[static_cast<std::size_t>(k)];
    if (p < std::max(0, l - 1) || p > max_mult_n)
      return block_error(r, a, "Slater power" + I(p, 4) + " of the order-" + std::to_string(l) + " multipole density: " +
                                   std::to_string(std::max(0, l - 1)) + " to " + std::to_string(max_mult_n) + " are allowed");
  }
  return true;
}

}  // namespace

bool Read_Multipolar_Block(Reader& r, Run_Model::Atom_Record& a) {
  Run_Model::Multipolar_Site_Record s;
  auto& n = s.Radial;
  if (!read_data(r, "iiiiii", {&n[0], &n[1], &n[2], &n[3], &n[4], &n[5]})) return false;
  auto& ax = s.Axis;
  if (!read_data(r, "ffff", {&s.Angle, &ax[0], &ax[1], &ax[2]})) {
    if (SU::FindFMT_Status == -1) return false;
    const std::string line = r.line;
    set_error(0, {});
    int ia = 0, ip = 0;
    std::string l1, l2, l3, l4;
    if (!decode_text(r, line, "ii6666", {&ia, &ip, &l1, &l2, &l3, &l4})) return false;
    s.Frame_Flag = -1;
    s.Frame_Text = text::rtrim(line).substr(0, 80);
    s.Angle = 0.0f, ax = {0.0f, 0.0f, 1.0f};
  }
  if (std::fabs(ax[0]) + std::fabs(ax[1]) + std::fabs(ax[2]) <= 1e-7f) ax = {0.0f, 0.0f, 1.0f};
  if (!check_radial(r, a, s)) return false;
  r.m.Multipolar_Sites.push_back(s);
  a.Spc = static_cast<int>(r.m.Multipolar_Sites.size());
  return true;
}

}  // namespace Pcr_Reader::detail

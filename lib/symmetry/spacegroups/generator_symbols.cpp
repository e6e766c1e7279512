// Generator symbol of a list of generators: the lattice part, the shortened
// geometric symbol of every generator and the position of an inversion
// centre that lies off the origin.
#include <cmath>
#include <string>
#include <vector>

#include "lib/maths/strings/string_utilities.h"
#include "lib/symmetry/spacegroups/sg_builders_detail.h"

namespace TELK_Crystallographic_Symmetry {

void Get_GenSymb_from_Gener(std::span<const std::string> gen, int n, std::string& symb) {
  symb.clear();
  std::string inv_piece;
  const std::string text1 = gen.empty() ? std::string() : gen[0];
  static const char* kCentred[] = {"-I", "-A", "-B", "-C", "-R", "-F", "-Z", "-P"};
  static const char* kPlain[] = {"I", "A", "B", "C", "R", "F", "P", "Z"};
  std::string lattice;
  for (const char* s : kCentred)
    if (text1.find(s) != std::string::npos) {
      lattice = s;
      break;
    }
  if (lattice.empty())
    for (const char* s : kPlain)
      if (text1.find(s) != std::string::npos) {
        lattice = s;
        break;
      }
  const bool has_lattice = !lattice.empty();
  symb = lattice;
  std::string L = has_lattice ? std::string(1, lattice.back()) : std::string("P");
  const int first = has_lattice ? 1 : 0;
  const int count = std::min(n, static_cast<int>(gen.size()));
  if (count - first < 1) {
    if (!has_lattice) symb = "P";
    symb = detail::rtrim(symb);
    return;
  }
  std::vector<Sym_Oper_Type> ops;
  for (int k = first; k < count; ++k) {
    Sym_Oper_Type op;
    Read_Xsym(gen[k], 1, op.Rot, op.Tr);
    ops.push_back(op);
  }
  const IMat3 ident = sgb::identity_rot();
  const IMat3 minus = sgb::minus_identity_rot();
  if (!has_lattice) {
    std::vector<Vec3> cent;
    for (Sym_Oper_Type& op : ops)
      if (op.Rot == ident) {
        if (cent.size() < static_cast<std::size_t>(Max_Lattice_Vectors)) cent.push_back(op.Tr);
        op.Rot = IMat3{};
      }
    if (!cent.empty()) {
      int nc = static_cast<int>(cent.size());
      cent.resize(Max_Lattice_Vectors, Vec3{0, 0, 0});
      std::string letter;
      Get_Centring_Vectors(nc, cent, letter);
      if (!detail::rtrim(letter).empty()) L = letter.substr(0, 1);
    }
  }
  bool found_inv = false;
  for (Sym_Oper_Type& op : ops) {
    if (op.Rot != minus) continue;
    op.Rot = IMat3{};
    const Vec3 t = op.Tr;
    found_inv = true;
    if (std::fabs(t[0]) + std::fabs(t[1]) + std::fabs(t[2]) < 2e-4f) {
      symb = "-" + L;
    } else {
      std::string pos;
      TELK_String_Utilities::Frac_Trans_2Dig({0.5f * t[0], 0.5f * t[1], 0.5f * t[2]}, pos);
      inv_piece = "-1" + detail::rtrim(pos);
      if (!has_lattice) symb = L;
    }
    break;
  }
  if (!found_inv && !has_lattice) symb = L;
  for (const Sym_Oper_Type& op : ops) {
    if (sgb::is_zero_rot(op.Rot)) continue;
    std::string s;
    Symmetry_Symbol_Str(op.Rot, op.Tr, s);
    s = detail::rtrim(s);
    std::size_t rp = s.find(')');
    if (rp != std::string::npos) {
      s = s.substr(0, rp + 1);
      std::size_t plus = s.find('+');
      if (plus != std::string::npos) s[plus] = ' ';
      s = detail::rtrim(TELK_String_Utilities::Pack_String(s));
    } else if (!detail::trim(s).empty()) {
      s = detail::trim(s);
      s = s.substr(0, s.find(' '));
      std::size_t plus = s.find('+');
      if (plus != std::string::npos) s = s.substr(0, plus);
    } else {
      s = std::to_string(Axes_Rotation(op.Rot)) + "[]";
    }
    symb = detail::rtrim(symb) + " " + s;
  }
  symb = detail::rtrim(detail::rtrim(symb) + " " + inv_piece);
}

}  // namespace TELK_Crystallographic_Symmetry

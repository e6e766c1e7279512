// Generator symbol of a list of generators: the lattice part, the shortened
// geometric symbol of every generator and the position of an inversion
// centre that lies off the origin.
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "lib/maths/strings/string_utilities.h"
#include "lib/symmetry/spacegroups/sg_builders_detail.h"

namespace TELK_Crystallographic_Symmetry {

namespace {

// Symmetry_Symbol_Str of an operator, remembered with the error state it
// leaves: the operators of a group recur from one file to the next.  The
// text returned stands until the next call.
const std::string& geometric_symbol(const IMat3& rot, const Vec3& tr) {
  struct Key {
    IMat3 r;
    Vec3 t;
    // Bit for bit: -0 and 0 may not give the same text.
    bool operator==(const Key& o) const {
      for (int i = 0; i < 3; ++i)
        if (std::bit_cast<std::uint32_t>(t[i]) != std::bit_cast<std::uint32_t>(o.t[i])) return false;
      return r == o.r;
    }
  };
  struct Hash {
    std::size_t operator()(const Key& k) const {
      std::size_t h = 1469598103934665603ull;
      const auto mix = [&h](std::uint32_t v) { h = (h ^ v) * 1099511628211ull; };
      for (const auto& row : k.r)
        for (int e : row) mix(static_cast<std::uint32_t>(e));
      for (float v : k.t) mix(std::bit_cast<std::uint32_t>(v));
      return h;
    }
  };
  struct Symbol {
    std::string text;
    bool flag;
    std::string error;
  };
  thread_local std::unordered_map<Key, Symbol, Hash> seen;
  const Key key{rot, tr};
  if (const auto it = seen.find(key); it != seen.end()) {
    Symm_Error_Flag = it->second.flag;
    Symm_Error_Text = it->second.error;
    return it->second.text;
  }
  std::string s;
  Symmetry_Symbol_Str(rot, tr, s);
  if (seen.size() > 4096) seen.clear();
  return seen.emplace(key, Symbol{s, Symm_Error_Flag, Symm_Error_Text}).first->second.text;
}

}  // namespace

void Get_GenSymb_from_Gener(std::span<const std::string> gen, int n, std::string& symb) {
  symb.clear();
  const std::string text1 = gen.empty() ? std::string() : gen[0];
  static const char* kCentred[] = {"-I", "-A", "-B", "-C", "-R", "-F", "-Z", "-P"};
  static const char* kPlain[] = {"I", "A", "B", "C", "R", "F", "P", "Z"};
  // An operator text ("X,Y,Z" in capitals too) is no lattice symbol.
  const bool operator_text = text1.find(',') != std::string::npos;
  std::string lattice;
  for (const char* s : kCentred)
    if (!operator_text && text1.find(s) != std::string::npos) {
      lattice = s;
      break;
    }
  if (lattice.empty() && !operator_text)
    for (const char* s : kPlain)
      if (text1.find(s) != std::string::npos) {
        lattice = s;
        break;
      }
  const bool has_lattice = !lattice.empty();
  const int first = has_lattice ? 1 : 0;
  const int count = std::min(n, static_cast<int>(gen.size()));
  std::vector<Sym_Oper_Type> ops;
  for (int k = first; k < count; ++k) {
    Sym_Oper_Type op;
    Read_Xsym(gen[k], 1, op.Rot, op.Tr);
    ops.push_back(op);
  }
  detail::generator_symbol(lattice, ops, symb);
}

void detail::generator_symbol(const std::string& lattice, std::vector<Sym_Oper_Type>& ops, std::string& symb) {
  std::string inv_piece;
  const bool has_lattice = !lattice.empty();
  symb = lattice;
  std::string L = has_lattice ? std::string(1, lattice.back()) : std::string("P");
  if (ops.empty()) {
    if (!has_lattice) symb = "P";
    symb = detail::rtrim(symb);
    return;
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
  // Each piece is cut from the geometric symbol where it stands and added to
  // the symbol, which grows in place: up to the ")" of the intrinsic
  // translation without its first "+" and without blanks, else the first
  // word up to a "+", else the rotation's order and "[]".
  for (const Sym_Oper_Type& op : ops) {
    if (sgb::is_zero_rot(op.Rot)) continue;
    const std::string& g = geometric_symbol(op.Rot, op.Tr);
    std::string_view v(g);
    v = v.substr(0, text::len_trim(v));
    while (!symb.empty() && symb.back() == ' ') symb.pop_back();
    symb += ' ';
    if (const std::size_t rp = v.find(')'); rp != std::string_view::npos) {
      v = v.substr(0, rp + 1);
      const std::size_t plus = v.find('+');
      for (std::size_t i = 0; i < v.size(); ++i)
        if (v[i] != ' ' && i != plus) symb += v[i];
    } else if (const std::size_t b = v.find_first_not_of(' '); b != std::string_view::npos) {
      v = v.substr(b);
      v = v.substr(0, v.find(' '));
      symb += v.substr(0, v.find('+'));
    } else {
      symb += std::to_string(Axes_Rotation(op.Rot));
      symb += "[]";
    }
  }
  symb = detail::rtrim(detail::rtrim(symb) + " " + inv_piece);
}

}  // namespace TELK_Crystallographic_Symmetry

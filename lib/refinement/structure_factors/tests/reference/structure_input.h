// One structure per block of text lines, for the reference driver and the
// benchmark:
//
//   group SYMBOL            (Hermann-Mauguin, Hall or number)
//   mode XRA|ELE|NUC        lambda L        (optional lines)
//   atom LABEL SFAC x y z occ biso [b11 b22 b33 b12 b13 b23]
//   ref h k l s
//   end
#pragma once

#include <cctype>
#include <istream>
#include <optional>
#include <sstream>
#include <string>

#include "lib/refinement/structure_factors/structure_factors.h"

namespace sf_input {

struct Block {
  std::string group, mode = "XRA";
  std::optional<float> lambda;
  TELK_Structure_Factors::Atom_List_Type atoms;
  TELK_Structure_Factors::Reflection_List_Type refs;
};

// Reads up to the next "end"; false at the end of the input.
inline bool read_block(std::istream& in, Block& b) {
  b = Block{};
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream is(line);
    std::string key;
    is >> key;
    if (key == "group") {
      std::getline(is >> std::ws, b.group);
    } else if (key == "mode") {
      is >> b.mode;
    } else if (key == "lambda") {
      float l = 0.0f;
      is >> l;
      b.lambda = l;
    } else if (key == "atom") {
      TELK_Atoms::Atom_Type a;
      is >> a.Label >> a.Sfac_Symbol >> a.Coord[0] >> a.Coord[1] >> a.Coord[2] >> a.Occ >> a.Biso;
      const bool two = a.Sfac_Symbol.size() > 1 && std::isalpha(static_cast<unsigned char>(a.Sfac_Symbol[1]));
      a.Chem_Symbol = a.Sfac_Symbol.substr(0, two ? 2 : 1);
      float v[6];
      if (is >> v[0] >> v[1] >> v[2] >> v[3] >> v[4] >> v[5]) {
        a.Therm_Type = "aniso";
        for (int n = 0; n < 6; ++n) a.Aniso[n] = v[n];
      }
      b.atoms.Atoms.push_back(a);
    } else if (key == "ref") {
      TELK_Reflections_Utilities::Reflection_Type r;
      is >> r.H[0] >> r.H[1] >> r.H[2] >> r.S;
      b.refs.Ref.push_back(r);
    } else if (key == "end") {
      b.atoms.Natoms = static_cast<int>(b.atoms.Atoms.size());
      b.refs.NRef = static_cast<int>(b.refs.Ref.size());
      return true;
    }
  }
  return false;
}

}  // namespace sf_input

// The space-group record: its constant texts and the equality test.
#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/symmetry/spacegroups/sym_detail.h"

namespace TELK_Crystallographic_Symmetry {

const std::array<std::string_view, 9> Bravais_Text = {
    "",
    "  P: { 000 }",
    "  A: { 000;  0  1/2 1/2 }+",
    "  B: { 000; 1/2  0  1/2 }+",
    "  C: { 000; 1/2 1/2  0  }+",
    "  I: { 000; 1/2 1/2 1/2 }+",
    "  R: { 000; 2/3 1/3 1/3; 1/3 2/3 2/3   }+",
    "  F: { 000;  0  1/2 1/2; 1/2  0  1/2; 1/2 1/2  0 }+",
    "  Z: { 000;  Unconventional Z-centering vectors  }+"};

const std::array<std::string_view, 3> Centro_Text = {"Centric (-1 not at origin)", "Acentric",
                                                     "Centric (-1 at origin)"};

const std::array<std::string_view, 8> Sys_Cry_Text = {"",           "Triclinic", "Monoclinic", "Orthorhombic",
                                                      "Tetragonal", "Trigonal",  "Hexagonal",  "Cubic"};

const std::vector<Wyckoff_Orbit_Entry>& Wyckoff_Orbit_List::view() const {
  static const std::vector<Wyckoff_Orbit_Entry> none(size());
  return e_.empty() ? none : e_;
}

bool Spgr_Equal(const Space_Group_Type& sg1, const Space_Group_Type& sg2) {
  if (sg1.General_Multip <= 0 || sg2.General_Multip <= 0) return false;
  if (sg1.General_Multip != sg2.General_Multip) return false;
  if (sg1.SymopSymb.size() < static_cast<std::size_t>(sg1.General_Multip) ||
      sg2.SymopSymb.size() < static_cast<std::size_t>(sg2.General_Multip))
    return false;
  // both lists as sets of texts, trailing blanks ignored: sorted without
  // repeats, by a hash of the text first so that most comparisons are of
  // two integers
  using Keyed = std::pair<std::uint64_t, std::string_view>;
  auto as_set = [](const Space_Group_Type& g) {
    std::vector<Keyed> s;
    const std::size_t n = static_cast<std::size_t>(g.General_Multip);
    s.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
      std::string_view t = g.SymopSymb[i];
      const std::size_t e = t.find_last_not_of(' ');
      t = e == std::string_view::npos ? std::string_view() : t.substr(0, e + 1);
      std::uint64_t h = 14695981039346656037ull;  // FNV-1a
      for (const char c : t) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
      s.emplace_back(h, t);
    }
    std::sort(s.begin(), s.end());
    s.erase(std::unique(s.begin(), s.end()), s.end());
    return s;
  };
  return as_set(sg1) == as_set(sg2);
}

}  // namespace TELK_Crystallographic_Symmetry

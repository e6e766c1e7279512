// DFIX, AFIX and TFIX: distance, angle and torsion restraints.
#include <algorithm>

#include "lib/maths/strings/text_helpers.h"
#include "lib/refinement/refinement_codes/refinement_codes_detail.h"

namespace TELK_Refinement_Codes {

using namespace detail;

namespace {

struct RestraintKind {
  const char* keyword;
  float default_sigma;
  float smallest_sigma;
  const char* first_atom_message;
};

// Reads value, sigma and atom groups of N atoms; appends to array.
template <std::size_t N, class R>
void read_restraints(const std::string& text, const Atom_List_Type& atoms, std::vector<R>& array, int& count,
                     const RestraintKind& kind) {
  if (text::len_trim(text) == 0 || array.empty()) return;
  const std::string instruction = text::rtrim(text);
  std::vector<std::string> words = text::words_of(text);
  for (std::string& w : words) w = w.substr(0, 30);
  float target = 0.0f;
  if (words.empty() || !single_number(words[0], target)) {
    set_error(std::string("Error in ") + kind.keyword + " line: " + instruction);
    return;
  }
  float sigma = kind.default_sigma;
  std::size_t first_atom = 1;
  float v = 0.0f;
  if (words.size() > 1 && single_number(words[1], v)) {
    sigma = std::max(v, kind.smallest_sigma);
    first_atom = 2;
  }
  if (words.size() <= first_atom) {
    set_error(std::string("Illegal ") + kind.keyword + " command  " + instruction);
    return;
  }
  const int na = std::clamp(atoms.Natoms, 0, static_cast<int>(atoms.Atoms.size()));
  std::vector<R> groups;
  for (std::size_t g = first_atom; g < words.size(); g += N) {
    R r;
    std::array<std::string, N> names;
    for (std::size_t k = 0; k < N; ++k) names[k] = g + k < words.size() ? words[g + k] : std::string();
    if (names[0].find('_') != std::string::npos) {
      set_error(kind.first_atom_message + instruction);
      return;
    }
    for (std::size_t k = 1; k < N; ++k) {
      const auto us = names[k].find('_');
      if (us == std::string::npos) continue;
      r.Sym_Codes[k - 1] = text::rtrim(names[k].substr(us, 8));
      names[k].resize(us);
    }
    std::array<bool, N> found{};
    for (int i = 0; i < na; ++i) {
      const std::string& label = atoms.Atoms[static_cast<std::size_t>(i)].Label;
      for (std::size_t k = 0; k < N; ++k)
        if (text::len_trim(names[k]) > 0 && same_label(label, names[k])) {
          r.Atoms[k] = i + 1;
          found[k] = true;
        }
      if (std::all_of(found.begin(), found.end(), [](bool b) { return b; })) break;
    }
    if (!std::all_of(found.begin(), found.end(), [](bool b) { return b; })) {
      set_error("  Some atom names in " + instruction + " not found in the asymmetric unit");
      return;
    }
    r.Target = target;
    r.Sigma = sigma;
    groups.push_back(r);
  }
  for (const R& r : groups) {
    if (static_cast<std::size_t>(count) >= array.size()) array.resize(static_cast<std::size_t>(count) + 1);
    array[static_cast<std::size_t>(count)] = r;
    ++count;
  }
}

const RestraintKind kDistance = {"DFIX", 0.02f, 0.0001f,
                                 " The first atom in DFIX command must belong to the asymmetric unit: "};
const RestraintKind kAngle = {"AFIX", 0.2f, 0.001f,
                              " The first atom in AFIX command must belong to the asymmetric unit: "};
const RestraintKind kTorsion = {"TFIX", 0.5f, 0.02f, " The first atom in TFIX must belong to the asymmetric unit: "};

}  // namespace

void Read_Distance_Restraints(const std::string& text, const Atom_List_Type& atoms) {
  read_restraints<2>(text, atoms, Distance_Restraints, Distance_Restraint_Count, kDistance);
}

void Read_Angle_Restraints(const std::string& text, const Atom_List_Type& atoms) {
  read_restraints<3>(text, atoms, Angle_Restraints, Angle_Restraint_Count, kAngle);
}

void Read_Torsion_Restraints(const std::string& text, const Atom_List_Type& atoms) {
  read_restraints<4>(text, atoms, Torsion_Restraints, Torsion_Restraint_Count, kTorsion);
}

}  // namespace TELK_Refinement_Codes

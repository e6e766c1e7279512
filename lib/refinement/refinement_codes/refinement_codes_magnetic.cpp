// Fix, vary and EQUAL instructions for magnetic atoms and magnetic-domain
// populations.  Every instruction on a magnetic atom addresses its last
// propagation vector (set Num_K).
#include <algorithm>

#include "lib/maths/strings/text_helpers.h"
#include "lib/refinement/refinement_codes/refinement_codes_detail.h"

namespace TELK_Refinement_Codes {

using namespace detail;

namespace {

// Num_K is held against this limit in two ways: set_ok refuses a number outside 1..kMaxK with an
// error, while removal clamps it silently. Either way k - 1 stays within 0..kMaxK - 1.
constexpr int kMaxK = TELK_Atoms::Max_Mag_K;
// The last code-name index with a parameter ("C9_"); "C10_" to "C12_" have none.
constexpr int kLastNamed = 22;

// Zero fails as well, so an atom without propagation vectors gives an error instead of an index
// made from -1.
bool set_ok(int k) { return k >= 1 && k <= kMaxK; }

// The pointers lead into the atom itself, so a write through them changes the atom. They hold only
// while the atom stays at its place in the list.
struct MagField {
  float* value;
  float* mult;
  int* code;
};

// The field of code-name index 1..25 for set k (1..12).
MagField mag_field(MAtom_Type& a, int index, int k) {
  // No range is checked here. With k = 0 the cast would turn -1 into a huge index, so callers test
  // or clamp Num_K first.
  const auto s = static_cast<std::size_t>(k - 1);
  if (index <= 3) {
    const auto c = static_cast<std::size_t>(index - 1);
    return {&a.Fourier_Re[s][c], &a.Fourier_Re_Multiplier[s][c], &a.Fourier_Re_Code[s][c]};
  }
  if (index <= 6) {
    const auto c = static_cast<std::size_t>(index - 4);
    return {&a.Fourier_Im[s][c], &a.Fourier_Im_Multiplier[s][c], &a.Fourier_Im_Code[s][c]};
  }
  // The spherical components 7 to 12 have values of their own but share multiplier and code with 1
  // to 6. Index 8 with k = 2 gives the value Fourier_Re_Spher[1][1] and the code
  // Fourier_Re_Code[1][1], the same code as index 2. Refining one form therefore marks the other
  // as refined too.
  if (index <= 9) {
    const auto c = static_cast<std::size_t>(index - 7);
    return {&a.Fourier_Re_Spher[s][c], &a.Fourier_Re_Multiplier[s][c], &a.Fourier_Re_Code[s][c]};
  }
  if (index <= 12) {
    const auto c = static_cast<std::size_t>(index - 10);
    return {&a.Fourier_Im_Spher[s][c], &a.Fourier_Im_Multiplier[s][c], &a.Fourier_Im_Code[s][c]};
  }
  if (index == 13) return {&a.Phase[s], &a.Phase_Multiplier[s], &a.Phase_Code[s]};
  // Whatever is left counts as 14 to 25 and maps to coefficient 0 to 11. A larger index is not
  // caught here.
  const auto c = static_cast<std::size_t>(index - 14);
  return {&a.Basis_Coef[s][c], &a.Basis_Coef_Multiplier[s][c], &a.Basis_Coef_Code[s][c]};
}

// The code-name indexes of option 1 (real parts), 2 (imaginary) or 3 (both).
std::vector<int> moment_indexes(int option) {
  // The real parts come before the imaginary ones, and this is the order in which a caller gives
  // out new parameters. A value other than 1 or 2 gives both groups.
  std::vector<int> indexes;
  if (option != 2) indexes.insert(indexes.end(), {1, 2, 3});
  if (option != 1) indexes.insert(indexes.end(), {4, 5, 6});
  return indexes;
}

// The result is 1-based so that 0 can mean an unknown name. The first match in the table wins.
int magnetic_code_index(const std::string& code_name) {
  for (std::size_t k = 0; k < Magnetic_Code_Names.size(); ++k)
    if (same_label(Magnetic_Code_Names[k], code_name)) return static_cast<int>(k) + 1;
  return 0;
}

std::string k_error(const MAtom_Type& a) {
  return "Number of propagation vectors out of range for " + text::rtrim(a.Label);
}

// The domain population whose label matches the word up to eight characters
// past its first "d"; a later domain replaces an earlier one.
struct Population {
  int d = 0, c = 0;  // 1-based; 0 when none matched
};

Population find_population(const Magnetic_Domain_Set_Type& dom, const std::string& word) {
  Population p;
  // Only a lower-case "d" is looked for, although the comparison below ignores case. A word
  // without one matches nothing.
  const auto i = word.find('d');
  if (i == std::string::npos) return p;
  // The key keeps what stands before the "d". With the "d" at position 3 it is the first 11
  // characters of the word, and it is never longer than 20.
  const std::string key = text::upper(text::rtrim(word.substr(0, std::min<std::size_t>(i + 8, 20))));
  const int nd = std::clamp(dom.N_Domains, 0, TELK_Magnetic_Symmetry::Max_Domains);
  // The second label column takes part only when the set has chirality. Otherwise its contents are
  // ignored.
  const int nc = dom.Chirality ? 2 : 1;
  for (int d = 1; d <= nd; ++d)
    for (int c = 1; c <= nc; ++c)
      if (text::upper(text::rtrim(dom.Domain_Label[static_cast<std::size_t>(d - 1)][static_cast<std::size_t>(c - 1)])) ==
          key) {
        // The break leaves the component loop alone. Within a domain the first matching component
        // wins, while the search goes on to the next domain.
        p = {d, c};
        break;
      }
  return p;
}

// The population must have been found: with d = 0 the index would wrap. Callers therefore test d,
// or build the pair from numbers already checked.
int& pop_code(Magnetic_Domain_Set_Type& dom, const Population& p) {
  return dom.Population_Code[static_cast<std::size_t>(p.d - 1)][static_cast<std::size_t>(p.c - 1)];
}
float& pop_mult(Magnetic_Domain_Set_Type& dom, const Population& p) {
  return dom.Population_Mult[static_cast<std::size_t>(p.d - 1)][static_cast<std::size_t>(p.c - 1)];
}

}  // namespace

// Takes parameter n out of the magnetic atoms by handing each of their codes to drop_code, without
// stopping at the first hit, since EQUAL can give several terms the same number. n must stay a
// copy: callers pass the very code that this scan may change.
void Remove_Magnetic_Atom_Parameter(int n, MAtom_List_Type& atoms) {
  // Code 0 marks a term that is not refined, so fixing such a term ends here without an error.
  if (n < 1) return;
  bool found = false;
  const int na = list_count(atoms);
  for (int i = 0; i < na; ++i) {
    MAtom_Type& a = atoms.Atoms[static_cast<std::size_t>(i)];
    const int nk = std::clamp(a.Num_K, 0, kMaxK);
    for (int k = 1; k <= nk; ++k) {
      // Indexes 7 to 12 are left out on purpose. They share their codes with 1 to 6, and visiting
      // them would process the same code twice.
      for (int index : {1, 2, 3, 4, 5, 6, 13}) {
        MagField f = mag_field(a, index, k);
        drop_code(*f.code, *f.mult, n, found);
      }
      for (int index = 14; index <= 25; ++index) {
        MagField f = mag_field(a, index, k);
        drop_code(*f.code, *f.mult, n, found);
      }
    }
  }
  // The general parameter list is touched only when one of these atoms held the number. A number
  // used elsewhere alone stays as it is.
  if (found) Remove_Refinable_Parameter(n);
}

void Fix_Vary_Magnetic_Atom_Parameters(int option, const std::string& mode, int atom, int code_index,
                                       float lower, float upper, float step, int condition,
                                       MAtom_List_Type& atoms) {
  Init_Err_Refinement_Codes();
  bool fix = false;
  // This test comes before the atom is fetched because atom - 1 is used as an index without a
  // further check.
  if (!fix_or_vary(atom, list_count(atoms), mode, fix)) return;
  MAtom_Type& a = atoms.Atoms[static_cast<std::size_t>(atom - 1)];
  // "C10_" to "C12_" name no parameter: C10_ is refused, fixing C11_ or C12_ does nothing.
  if (fix && option == 0 && code_index > kLastNamed + 1 && code_index <= 25) return;
  std::vector<int> indexes;
  // With option 0 the code name selects the term. With another option the list comes from
  // moment_indexes.
  if (!selected_indexes(option, fix, code_index, kLastNamed, 4, moment_indexes, indexes)) return;
  const int k = a.Num_K;
  // The check has to precede mag_field, which trusts k. Nothing has been changed yet when the
  // error is set.
  if (!set_ok(k)) {
    set_error(k_error(a));
    return;
  }
  for (int index : indexes) {
    MagField f = mag_field(a, index, k);
    // Fixing works by parameter number, so terms tied to the same number go through the same scan.
    // Varying leaves a term with a non-zero code alone, which keeps its number and multiplier when
    // an instruction is repeated.
    if (fix) {
      Remove_Magnetic_Atom_Parameter(*f.code, atoms);
    } else if (*f.code == 0) {
      *f.mult = 1.0f;
      *f.code = add_refinable(*f.value, param_name(Magnetic_Code_Names[static_cast<std::size_t>(index - 1)], a.Label),
                              lower, upper, step, condition, atom);
    }
  }
}

void Read_Magnetic_Atom_Code_Names(int option, const std::string& mode, const std::string& text,
                                   MAtom_List_Type& atoms) {
  Init_Err_Refinement_Codes();
  // The shared reader splits the text and finds atom and code name through the two lookups, both
  // of which return 0 for no match. The last callback then does the work for one atom and one
  // index.
  read_code_names(
      text, list_count(atoms), magnetic_code_index,
      [&](const std::string& label) { return find_label(atoms, label); },
      [&](int atom, int index, const Bounds& b) {
        Fix_Vary_Magnetic_Atom_Parameters(option, mode, atom, index, b.lower, b.upper, b.step, b.condition, atoms);
      });
}

void Apply_Equal_Magnetic_Atoms(const std::string& text, MAtom_List_Type& atoms) {
  Init_Err_Refinement_Codes();
  const std::vector<std::string> words = equal_words(text);
  if (words.empty()) return;
  int master = 0, mindex = 0;
  const auto atom_of = [&](const std::string& l) { return find_label(atoms, l); };
  if (!equal_master(words, text, atom_of, magnetic_code_index, master, mindex)) return;
  // The names past this index have no parameter that could lead others, so they are refused as
  // master, although they are accepted as dependents below.
  if (mindex > kLastNamed) {
    set_error("Incompatible Code-name for parameter name: " + words[0]);
    return;
  }
  MAtom_Type& m = atoms.Atoms[static_cast<std::size_t>(master - 1)];
  const int k1 = m.Num_K;
  if (!set_ok(k1)) {
    set_error(k_error(m));
    return;
  }
  // Pointers are kept here, not values. The master's code is read anew for each dependent, so a
  // change made while an earlier dependent was released is seen by the next one.
  const MagField mf = mag_field(m, mindex, k1);
  // The multiplier, unlike the code, is copied once, so the factors of all dependents start from
  // the same value.
  const float g = *mf.mult;
  if (*mf.code == 0) {
    set_error("No refinable parameter was selected for " + words[0]);
    return;
  }
  each_dependent(words, '_', [&](const std::string& word, std::size_t& j) {
    int dep = 0, index = 0;
    if (!equal_dependent(word, atom_of, magnetic_code_index, dep, index)) return false;
    // The factor is taken before the index is tested, so a number written after a name without a
    // parameter is still used up and not left as the next word.
    const float f = take_factor(words, j, g);
    if (index > kLastNamed) {  // a name without a parameter: counted, nothing tied
      ++Constraint_Count;
      return true;
    }
    MAtom_Type& d = atoms.Atoms[static_cast<std::size_t>(dep - 1)];
    // The dependent uses the master's vector number, not its own last one. If the master has 1
    // vector and the dependent 3, set 1 of the dependent is tied. With fewer vectors than the
    // master that set does not exist.
    if (d.Num_K < k1) return fail("Not enough propagation vectors for " + word);
    MagField df = mag_field(d, index, k1);
    // The callback releases the parameter the dependent had before, through the same full scan as
    // a fix instruction.
    follow_master(*df.code, *df.mult, *mf.code, f, [&](int code) { Remove_Magnetic_Atom_Parameter(code, atoms); });
    return true;
  });
}

// ---- Domains

void Fix_Vary_Domain_Population(int option, const std::string& mode, int domain, int component, float lower,
                                float upper, float step, int condition, Magnetic_Domain_Set_Type& domains) {
  Init_Err_Refinement_Codes();
  const int nd = std::clamp(domains.N_Domains, 0, TELK_Magnetic_Symmetry::Max_Domains);
  if (domain < 1 || domain > nd) {
    set_error("Number of domains no defined");
    return;
  }
  // Component 2 exists only with chirality. These range checks allow the unchecked indexing
  // further down.
  if (component < 1 || component > (domains.Chirality ? 2 : 1)) {
    set_error("Number of the domain component not defined");
    return;
  }
  // The mode must match exactly. Any other word ends the call without an error.
  const bool fix = mode == "fix";
  if (!fix && mode != "var") return;
  // Option 1 (real moment parts) names no population: nothing to do.
  if (option == 1 || option < 0) return;
  // From here only option 4 goes on. Options 0, 2 and 3 give an error, in contrast to option 1
  // above.
  if (option != 4) {
    set_error("Option not defined");
    return;
  }
  const Population p{domain, component};
  // As with atoms, a population that already has a code is left unchanged by "var".
  if (fix) {
    Remove_Domain_Parameter(pop_code(domains, p), domains);
  } else if (pop_code(domains, p) == 0) {
    const auto dd = static_cast<std::size_t>(domain - 1);
    const auto cc = static_cast<std::size_t>(component - 1);
    pop_mult(domains, p) = 1.0f;
    // The final argument is 0, where magnetic atoms pass their atom number, because a population
    // belongs to no atom.
    pop_code(domains, p) = add_refinable(domains.Population[dd][cc], domains.Domain_Label[dd][cc], lower, upper,
                                         step, condition, 0);
  }
}

void Read_Domain_Population_Labels(int option, const std::string& mode, const std::string& text,
                                   Magnetic_Domain_Set_Type& domains) {
  Init_Err_Refinement_Codes();
  const int nd = std::clamp(domains.N_Domains, 0, TELK_Magnetic_Symmetry::Max_Domains);
  const int nc = domains.Chirality ? 2 : 1;
  // Blank text selects every population of the set, with limits, step and condition all 0.
  const bool all = text::len_trim(text) == 0;
  const std::vector<std::string> words = all ? std::vector<std::string>{} : text::words_of(text);
  for (int d = 1; d <= nd; ++d)
    for (int c = 1; c <= nc; ++c) {
      if (all) {
        Fix_Vary_Domain_Population(option, mode, d, c, 0, 0, 0, 0, domains);
        continue;
      }
      const std::string& label = domains.Domain_Label[static_cast<std::size_t>(d - 1)][static_cast<std::size_t>(c - 1)];
      // Populations named one by one get the limits 0 to 1, a step of 0.01 and condition 1. A word
      // that matches no label sets no error here.
      for (const std::string& w : words)
        if (same_label(label, w)) Fix_Vary_Domain_Population(option, mode, d, c, 0.0f, 1.0f, 0.01f, 1, domains);
    }
}

void Apply_Equal_Domains(const std::string& text, Magnetic_Domain_Set_Type& domains) {
  Init_Err_Refinement_Codes();
  const std::vector<std::string> words = equal_words(text, 'd');
  if (words.empty()) return;
  const Population master = find_population(domains, words[0]);
  // A master that names no population has code 0: its dependents become fixed.
  int no_code = 0;
  const float M = master.d == 0 ? 0.0f : pop_mult(domains, master);
  each_dependent(words, 'd', [&](const std::string& word, std::size_t& j) {
    const Population dep = find_population(domains, word);
    // A missing dependent is an error, unlike a missing master.
    if (dep.d == 0) return fail("Domain label not found for " + word);
    const float f = take_factor(words, j, M);
    // The conditional yields a reference to either no_code or the stored code, so the master's
    // present number is read at each dependent.
    follow_master(pop_code(domains, dep), pop_mult(domains, dep), master.d == 0 ? no_code : pop_code(domains, master),
                  f, [&](int code) { Remove_Domain_Parameter(code, domains); });
    return true;
  });
}

// ---- The reader

void Split_Magnetic_Code_Options(const std::string& text, int& count, std::vector<std::string>& pieces) {
  // The copy is never shorter than the text, so positions found in it are valid for the text as
  // well. Upper case on both sides makes the search ignore case.
  const std::string copy = text::upper(text::fit(text, std::max<std::size_t>(150, text.size())));
  std::vector<int> positions;
  for (const std::string& opt : Magnetic_Code_Options) {
    int found = 0;
    const auto p = copy.find(text::upper(opt));
    if (p != std::string::npos && p < text.size()) {
      const auto end = copy.find(' ', p);
      // The word runs to the next blank, ten characters at most. An underscore in it marks a code
      // name or label that merely contains the option letters, and it is then not taken as an
      // option.
      const std::string word = copy.substr(p, std::min<std::size_t>(10, (end == std::string::npos ? copy.size() : end) - p));
      if (word.find('_') == std::string::npos) found = static_cast<int>(p) + 1;
    }
    // An option that was not found still adds a 0, which the test for all four below relies on.
    // Found positions are 1-based, so an option at the very start gives 1 and not 0.
    positions.push_back(found);
  }
  pieces = split_at_positions(text, positions);
  // With all four option words found, the text ahead of the first is dropped.
  const bool all_four = std::all_of(positions.begin(), positions.end(), [](int p) { return p > 0; });
  // With positions 5, 12, 20 and 28 the smallest is 5, so characters 1 to 4 form a piece of their
  // own, which is removed. A smallest position of 1 leaves nothing to drop.
  if (all_four && *std::min_element(positions.begin(), positions.end()) > 1) pieces.erase(pieces.begin());
  count = static_cast<int>(pieces.size());
}

void Read_Magnetic_Refinement_Codes_File(const Line_List_Type& lines, int first, int last, MAtom_List_Type& atoms,
                                         Magnetic_Domain_Set_Type& domains) {
  Init_Err_Refinement_Codes();
  // Keeps its value from one line to the next, because an EQUAL line does not say whether it means
  // atoms or domains.
  int last_option = 0;
  const auto magnetic_option = [](const std::string& piece) {
    const std::string opt = text::lower(text::fit(piece, 4));
    if (opt == "rxyz") return 1;
    if (opt == "ixyz") return 2;
    if (opt == "mxyz") return 3;
    if (opt == "magd") return 4;
    // Anything else is option 0, whose text is read as single code names.
    return 0;
  };
  const auto read_names = [&](int option, const std::string& mode, const std::string& piece) {
    if (option == 4)
      Read_Domain_Population_Labels(4, mode, piece, domains);
    else
      Read_Magnetic_Atom_Code_Names(option, mode, piece, atoms);
    // Option 0 is stored too, so a later atom instruction turns EQUAL lines back from domains to
    // atoms. On a line with several pieces the last one read decides.
    last_option = option;
  };
  walk_instructions(lines, first, last, {}, [&](const Instruction& in, std::string line) {
    line = text::rtrim(line);
    if (in.fix || in.vary)
      return read_pieces(line, in.fix, Split_Magnetic_Code_Options, magnetic_option, read_names);
    // An EQUAL line after domain populations ties domains.
    if (last_option == 4)
      Apply_Equal_Domains(line, domains);
    else
      Apply_Equal_Magnetic_Atoms(line, atoms);
    return true;
  });
}

}  // namespace TELK_Refinement_Codes

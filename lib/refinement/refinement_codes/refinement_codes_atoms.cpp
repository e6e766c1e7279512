// Fix, vary and EQUAL instructions for atom lists, and the reader of an
// instruction range.
#include <algorithm>
#include <map>

#include "lib/maths/strings/text_helpers.h"
#include "lib/refinement/refinement_codes/refinement_codes_detail.h"

namespace TELK_Refinement_Codes {

using namespace detail;

namespace {

// The eleven refinable numbers of an atom by code-name index 1..11.
struct AtomField {
  float* value;
  float* mult;
  int* code;
};
// Index 1..3 is a coordinate, 4 Biso, 5 Occ and 6..11 a tensor term, so 8 gives Aniso[2]. The
// caller must keep the index within 1..11 and expand 12, the whole tensor, itself. The pointers
// lead into the atom record, so they hold as long as its list is not resized.
AtomField atom_field(Atom_Type& a, int index) {
  if (index <= 3) {
    const auto i = static_cast<std::size_t>(index - 1);
    return {&a.Coord[i], &a.Coord_Multiplier[i], &a.Coord_Code[i]};
  }
  if (index == 4) return {&a.Biso, &a.Biso_Multiplier, &a.Biso_Code};
  if (index == 5) return {&a.Occ, &a.Occ_Multiplier, &a.Occ_Code};
  const auto t = static_cast<std::size_t>(index - 6);
  return {&a.Aniso[t], &a.Aniso_Multiplier[t], &a.Aniso_Code[t]};
}

std::array<std::string, 3> coord_names(const std::string& label) {
  return {param_name("X_", label), param_name("Y_", label), param_name("Z_", label)};
}

// A term of 1..6 frees one tensor term, 0 the whole tensor. A single term that already has a code
// is left alone, so varying it twice adds no second parameter.
void vary_tensor(Atom_Type& a, int atom, int term, const Space_Group_Type* spg, const Bounds& b) {
  const int old = Refinable_Count;
  if (term > 0) {
    const auto k = static_cast<std::size_t>(term - 1);
    if (a.Aniso_Code[k] != 0) return;
    a.Aniso_Multiplier[k] = 1.0f;
  } else {
    a.Aniso_Multiplier.fill(1.0f);
  }
  // Provisional codes are counted on a local copy: Refinable_Count must still equal old when
  // close_up starts, because add_refinable numbers the new entries from it.
  int counter = old;
  if (spg) {
    TELK_Atoms::Get_Tensor_Site_Constraints(a.Coord, a.Aniso, *spg, counter, a.Aniso_Code, a.Aniso_Multiplier);
  } else {
    // drop_code sets the multiplier of a removed term to 0, so the threshold keeps such terms
    // fixed when a single other term is varied.
    for (std::size_t t = 0; t < 6; ++t)
      if (a.Aniso_Code[t] < 1 && std::abs(a.Aniso_Multiplier[t]) > 0.01f) a.Aniso_Code[t] = ++counter;
  }
  std::vector<Field> fields;
  for (int index = 6; index <= 11; ++index) {
    AtomField f = atom_field(a, index);
    fields.push_back({f.value, f.mult, f.code, param_name(Atom_Code_Names[static_cast<std::size_t>(index - 1)], a.Label)});
  }
  close_up(fields, old, b, atom);
}


// The code-name indexes an option selects (the order of the option table).
std::vector<int> option_indexes(int option) {
  // Index 12 is the whole tensor. The order matters when varying, as parameters are numbered in
  // this sequence: option 5 numbers the occupancy ahead of Biso.
  switch (option) {
    case 1: return {1, 2, 3};
    case 2: return {5};
    case 3: return {4};
    case 4: return {12};
    case 5: return {1, 2, 3, 5, 4, 12};
    default: return {};
  }
}

void fix_index(Atom_List_Type& atoms, int atom, int index) {
  Atom_Type& a = atoms.Atoms[static_cast<std::size_t>(atom - 1)];
  if (index == 12) {
    // The code is read afresh for each term because a removal renumbers the rest. With codes 7, 7,
    // 8 the first pass leaves 0, 0, 7; the second finds 0 and does nothing, the third removes 7.
    for (int t = 6; t <= 11; ++t) Remove_Atom_Parameter(*atom_field(a, t).code, atoms);
    return;
  }
  Remove_Atom_Parameter(*atom_field(a, index).code, atoms);
}

void vary_index(Atom_List_Type& atoms, int atom, int index, float lower, float upper, float step, int condition,
                const Space_Group_Type* spg) {
  vary_atom_index(atoms.Atoms[static_cast<std::size_t>(atom - 1)], atom, index, spg,
                  Bounds{lower, upper, step, condition});
}


}  // namespace

namespace detail {

// The map leads from a provisional code to its final number. With old_count 10 and Refinable_Count
// also 10, the codes 12, 3, 12, 11 become 11, 3, 11, 12: the tie between the first and third
// survives, and 3 belongs to an earlier parameter and stays.
void close_up(std::span<const Field> fields, int old_count, const Bounds& b, int owner) {
  std::map<int, int> renumber;
  for (const Field& f : fields) {
    if (*f.code <= old_count) continue;
    auto it = renumber.find(*f.code);
    if (it == renumber.end())
      it = renumber.emplace(*f.code, add_refinable(*f.value, f.name, b.lower, b.upper, b.step, b.condition, owner)).first;
    *f.code = it->second;
  }
}

void vary_position(Vec3& x, IVec3& codes, Vec3& mult, int i, const Space_Group_Type* spg,
                   const std::array<std::string, 3>& names, const Bounds& b, int owner) {
  const auto k = static_cast<std::size_t>(i - 1);
  if (codes[k] != 0) return;
  mult[k] = 1.0f;
  const int old = Refinable_Count;
  if (spg) {
    int counter = old;
    Get_Position_Site_Constraints(x, *spg, counter, codes, mult);
  } else {
    // Any code above old marks the coordinate as new for close_up, which then makes the entry.
    codes[k] = old + 1;
  }
  std::vector<Field> fields;
  // All three coordinates go to close_up, since the constraint routine receives the whole arrays
  // and can code more than coordinate i.
  for (std::size_t c = 0; c < 3; ++c) fields.push_back({&x[c], &mult[c], &codes[c], names[c]});
  close_up(fields, old, b, owner);
}

int& atom_code(Atom_Type& a, int index) { return *atom_field(a, index).code; }
float& atom_mult(Atom_Type& a, int index) { return *atom_field(a, index).mult; }

void vary_atom_index(Atom_Type& a, int owner, int index, const Space_Group_Type* spg, const Bounds& b) {
  if (index <= 3) {
    vary_position(a.Coord, a.Coord_Code, a.Coord_Multiplier, index, spg, coord_names(a.Label), b, owner);
  } else if (index <= 5) {
    // Biso and occupancy pass through no site constraints, so their entry is made directly,
    // without provisional codes.
    AtomField f = atom_field(a, index);
    if (*f.code != 0) return;
    *f.mult = 1.0f;
    *f.code = add_refinable(*f.value, param_name(Atom_Code_Names[static_cast<std::size_t>(index - 1)], a.Label),
                            b.lower, b.upper, b.step, b.condition, owner);
  } else {
    // Index 6..11 becomes term 1..6, and 12 becomes 0 for the whole tensor.
    vary_tensor(a, owner, index <= 11 ? index - 5 : 0, spg, b);
  }
}

}  // namespace detail

// The whole list is searched because a parameter can be shared between atoms; removing it fixes
// all fields tied to it. Removing 5 turns the codes 3, 5, 6, 5 into 3, 0, 5, 0. n is taken by
// value, as the field it came from is itself zeroed on the way.
void Remove_Atom_Parameter(int n, Atom_List_Type& atoms) {
  // Code 0 means fixed; without this exit n = 0 would match the fixed fields and shift the codes
  // of the refined ones.
  if (n < 1) return;
  bool found = false;
  const int na = list_count(atoms);
  for (int i = 0; i < na; ++i) {
    Atom_Type& a = atoms.Atoms[static_cast<std::size_t>(i)];
    for (int index = 1; index <= 11; ++index) {
      AtomField f = atom_field(a, index);
      drop_code(*f.code, *f.mult, n, found);
    }
  }
  if (found) Remove_Refinable_Parameter(n);
}

void Fix_Vary_Atom_Parameters(int option, const std::string& mode, int atom, int code_index, float lower,
                              float upper, float step, int condition, Atom_List_Type& atoms,
                              const Space_Group_Type* spg) {
  Init_Err_Refinement_Codes();
  bool fix = false;
  if (!fix_or_vary(atom, list_count(atoms), mode, fix)) return;
  std::vector<int> indexes;
  // Option 0 takes code_index alone, up to 12; options 1 to 5 get their indexes from
  // option_indexes.
  if (!selected_indexes(option, fix, code_index, 12, 6, option_indexes, indexes)) return;
  for (int index : indexes) {
    if (fix)
      fix_index(atoms, atom, index);
    else
      vary_index(atoms, atom, index, lower, upper, step, condition, spg);
  }
}

void Read_Atom_Code_Names(int option, const std::string& mode, const std::string& text, Atom_List_Type& atoms,
                          const Space_Group_Type* spg) {
  Init_Err_Refinement_Codes();
  read_code_names(
      text, list_count(atoms), atom_code_index, [&](const std::string& label) { return find_label(atoms, label); },
      [&](int atom, int index, const Bounds& b) {
        Fix_Vary_Atom_Parameters(option, mode, atom, index, b.lower, b.upper, b.step, b.condition, atoms, spg);
      });
}

void Split_Code_Options(const std::string& text, int& count, std::vector<std::string>& pieces) {
  // The copy is at least one blank longer than the text, so an option word that ends in a blank is
  // still found at the very end of the line.
  const std::string copy = text::upper(text::fit(text, std::max<std::size_t>(150, text.size() + 1)));
  std::vector<int> positions;
  for (const std::string& opt : Code_Options) {
    const auto p = copy.find(opt);
    // Positions are 1-based with 0 for an absent option; a match that starts in the padding counts
    // as absent.
    positions.push_back(p == std::string::npos || p >= text.size() ? 0 : static_cast<int>(p) + 1);
  }
  pieces = split_at_positions(text, positions);
  count = static_cast<int>(pieces.size());
}

void Apply_Equal_Atoms(const std::string& text, Atom_List_Type& atoms) {
  Init_Err_Refinement_Codes();
  const std::vector<std::string> words = equal_words(text);
  if (words.empty()) return;
  int master = 0, mindex = 0;
  const auto atom_of = [&](const std::string& l) { return find_label(atoms, l); };
  if (!equal_master(words, text, atom_of, atom_code_index, master, mindex)) return;
  if (mindex > 12) {
    set_error("Incompatible Code-name for parameter name: " + words[0]);
    return;
  }
  int K = 0;
  float M = 0.0f;
  // Index 12 stands for six codes and has no single K, so a master given as the whole tensor ends
  // in the error below.
  if (mindex <= 11) {
    AtomField f = atom_field(atoms.Atoms[static_cast<std::size_t>(master - 1)], mindex);
    K = *f.code;
    M = *f.mult;
  }
  if (K == 0) {
    set_error("No refinable parameter was selected for " + words[0]);
    return;
  }
  // A dependent gives up its own parameter unless it already follows K.
  auto release = [&](int dep_code, int keep) {
    // A dependent already on the kept code must not be released, as that would remove the master's
    // parameter.
    if (dep_code < 1 || dep_code == keep) return;
    Remove_Atom_Parameter(dep_code, atoms);
    // K is a copy and misses the renumbering done in the list: with K = 7, releasing 4 moves the
    // master to 6.
    if (K > dep_code) --K;
  };
  each_dependent(words, '_', [&](const std::string& word, std::size_t& w) {
    int dep = 0, index = 0;
    if (!equal_dependent(word, atom_of, atom_code_index, dep, index)) return false;
    if (index > 12) return fail("Incompatible Code-name for parameter name: " + word);
    // Without a number after it the dependent takes the master's multiplier M. The call also moves
    // w on, which the walk needs to reach the next word.
    const float factor = take_factor(words, w, M);
    Atom_Type& d = atoms.Atoms[static_cast<std::size_t>(dep - 1)];
    if (index <= 11) {
      AtomField f = atom_field(d, index);
      // The release comes before the assignment, since it may lower K.
      release(*f.code, K);
      *f.code = K;
      *f.mult = factor;
      ++Constraint_Count;
    } else {
      const Atom_Type& m = atoms.Atoms[static_cast<std::size_t>(master - 1)];
      for (std::size_t t = 0; t < 6; ++t) {
        release(d.Aniso_Code[t], m.Aniso_Code[t]);
        // The master's code is read again here because the release may just have renumbered it.
        d.Aniso_Code[t] = m.Aniso_Code[t];
        d.Aniso_Multiplier[t] = factor;
        ++Constraint_Count;
      }
    }
    return true;
  });
}

void Read_Refinement_Codes_File(const Line_List_Type& lines, int first, int last, Atom_List_Type& atoms,
                                const Space_Group_Type* spg) {
  Init_Err_Refinement_Codes();
  const auto atom_option = [](const std::string& piece) {
    const int option = code_option(piece);
    // A negative option ends the whole walk without an error, whereas 0 means that the piece has
    // no option word.
    return option > 5 ? -1 : option;  // the molecule options: the molecular reader's
  };
  const auto read_names = [&](int option, const std::string& mode, const std::string& piece) {
    Read_Atom_Code_Names(option, mode, piece, atoms, spg);
  };
  walk_instructions(lines, first, last, {"afix", "dfix", "tfix"}, [&](const Instruction& in, std::string line) {
    line = text::rtrim(line);
    if (in.fix || in.vary) return read_pieces(line, in.fix, Split_Code_Options, atom_option, read_names);
    // The key is the lower-cased first four characters, hence "equa". The walk passes on just the
    // known keys, so the last branch can only be "tfix".
    if (in.key == "equa")
      Apply_Equal_Atoms(line, atoms);
    else if (in.key == "afix")
      Read_Angle_Restraints(line, atoms);
    else if (in.key == "dfix")
      Read_Distance_Restraints(line, atoms);
    else
      Read_Torsion_Restraints(line, atoms);
    return true;
  });
}

}  // namespace TELK_Refinement_Codes

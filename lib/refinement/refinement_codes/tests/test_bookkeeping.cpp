// Bookkeeping after random sequences of fix, vary and EQUAL lines on the atom
// lists of real CIF files and on a molecular crystal made from caffeine, and
// of gfix and gvary lines on a non-atomic list:
// codes stay dense, every entry is used, and each entry keeps the name,
// value and owner of the field that made it.
#include <random>

#include "lib/io/structure_files/structure_files.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/refinement/refinement_codes/tests/refinement_test_support.h"

namespace rc_test {
namespace {

namespace SF = TELK_Structure_Files;

// The group travels with its atoms because the reader is given both when a line is applied.
struct Structure {
  RC::Atom_List_Type atoms;
  CS::Space_Group_Type sg;
};

// A failed read shows up as an empty atom list, which the check below reports with the reader's
// message. The codes are cleared at the end so that all fields start out fixed.
Structure read_cif(const std::string& name) {
  SF::Line_List_Type f;
  SF::File_To_Line_List(std::string(TELK_TEST_DATA_DIR) + "/" + name, f);
  Structure s;
  TELK_Crystal_Metrics::Cell_Type cell;
  SF::Read_CIF_Structure(f.line, f.nlines, cell, s.sg, s.atoms);
  EXPECT_GT(s.atoms.Natoms, 0) << name << ": " << SF::Err_XtalFile_Mess;
  RC::Init_Refinement_Codes(&s.atoms);
  return s;
}

// One refinable field as the checks see it.
struct Seen {
  // This is the name expected from the field, built without looking at the parameter list, except
  // for molecule centres, which have two spellings.
  std::string name;  // the name a parameter made from it carries
  float value;
  int code;
  int owner;
};

// Gives eleven entries per atom, with the owner counted from 1. The name table holds the
// coordinate prefixes at 0 to 2 and the tensor prefixes at 5 to 10; the B and Occ prefixes are
// written out here.
std::vector<Seen> atom_fields(const RC::Atom_List_Type& l) {
  std::vector<Seen> v;
  for (int i = 0; i < l.Natoms; ++i) {
    const auto& a = l.Atoms[static_cast<std::size_t>(i)];
    const std::string lab = text::rtrim(a.Label);
    for (std::size_t k = 0; k < 3; ++k) v.push_back({RC::Atom_Code_Names[k] + lab, a.Coord[k], a.Coord_Code[k], i + 1});
    v.push_back({"B_" + lab, a.Biso, a.Biso_Code, i + 1});
    v.push_back({"Occ_" + lab, a.Occ, a.Occ_Code, i + 1});
    for (std::size_t k = 0; k < 6; ++k) v.push_back({RC::Atom_Code_Names[5 + k] + lab, a.Aniso[k], a.Aniso_Code[k], i + 1});
  }
  return v;
}

// Codes in 0..count, every entry used, and used by the field that made it.
void check_books(const std::vector<Seen>& fields, const std::string& context) {
  // One extra place lets a code be used directly as the index; place 0 stays unused because code 0
  // is skipped.
  std::vector<int> users(static_cast<std::size_t>(RC::Refinable_Count) + 1, 0);
  std::vector<bool> maker(users.size(), false);
  for (const Seen& f : fields) {
    // The range checks are fatal because the code is used as an index right after them. A fatal
    // check leaves only this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
    ASSERT_GE(f.code, 0) << context << " " << f.name;
    ASSERT_LE(f.code, RC::Refinable_Count) << context << " " << f.name;
    if (f.code == 0) continue;
    const auto n = static_cast<std::size_t>(f.code);
    ++users[n];
    // Several fields may share a code after EQUAL or a symmetry constraint, so only one of them
    // has to match name, owner and value. Names are compared over their first 20 characters, and
    // values exactly.
    if (RC::Refinable_Names[n - 1] == f.name.substr(0, 20) && RC::Refinable_Owners[n - 1] == f.owner &&
        RC::Refinable_Values[n - 1] == f.value)
      maker[n] = true;
  }
  for (int n = 1; n <= RC::Refinable_Count; ++n) {
    EXPECT_GT(users[static_cast<std::size_t>(n)], 0) << context << ": entry " << n << " " << name(n) << " unused";
    EXPECT_TRUE(maker[static_cast<std::size_t>(n)]) << context << ": entry " << n << " " << name(n);
  }
}

// The vector must not be empty, because size() - 1 would wrap round to a huge upper limit.
std::string pick(std::mt19937& rng, const std::vector<std::string>& v) {
  return v[std::uniform_int_distribution<std::size_t>(0, v.size() - 1)(rng)];
}

// Many of these lines can be refused, for instance an EQUAL whose master is fixed. That is useful,
// since the checks run after refused lines too and the books must balance either way.
std::string random_line(std::mt19937& rng, const RC::Atom_List_Type& l) {
  std::vector<std::string> labels;
  for (int i = 0; i < l.Natoms; ++i) labels.push_back(text::rtrim(l.Atoms[static_cast<std::size_t>(i)].Label));
  const std::vector<std::string> names = {"X_", "Y_", "Z_", "B_", "Occ_", "B11_", "B22_", "B33_", "B12_", "B13_", "B23_"};
  const std::vector<std::string> options = {"xyz", "occ", "biso", "bani", "all"};
  switch (std::uniform_int_distribution<int>(0, 5)(rng)) {
    case 0: return "vary " + pick(rng, names) + pick(rng, labels) + " 0 1";
    case 1: return "vary " + pick(rng, options) + " " + pick(rng, labels) + " " + pick(rng, labels);
    case 2: return "fix " + pick(rng, names) + pick(rng, labels);
    case 3: return "fix " + pick(rng, options) + " " + pick(rng, labels);
    case 4: return "vary Bns_" + pick(rng, labels);
    default: {
      const std::string n = pick(rng, names);
      // The master and first dependent share a prefix, and may even be the same field, while the
      // last label is free to name another kind of field.
      return "equal " + n + pick(rng, labels) + " " + n + pick(rng, labels) + " 0.5 " + pick(rng, names) + pick(rng, labels);
    }
  }
}

using Bookkeeping = ModuleTest;

TEST_F(Bookkeeping, RandomInstructionsOnRealAtomLists) {
  for (const std::string file : {"TiO2_rutile.cif", "ZnS_wurtzite.cif", "C_graphite_hex.cif", "caffeine.cif",
                                 "paracetamol_monomethanolate.cif"}) {
    // Without this reset, entries of the previous file would remain in the shared list with no
    // field of the new atoms using them.
    SetUp();
    Structure s = read_cif(file);
    std::mt19937 rng(1234);
    for (int step = 0; step < 300; ++step) {
      const std::string line = random_line(rng, s.atoms);
      // One line is read at a time, so a failure message can name the instruction that upset the
      // books.
      read({line}, s.atoms, &s.sg);
      ASSERT_NO_FATAL_FAILURE(check_books(atom_fields(s.atoms), file + " after " + line));
      // Non-fatal failures from check_books do not trip the macro above. Leaving here keeps one
      // broken step from being reported again by all later ones.
      if (HasFailure()) return;
    }
  }
}

// ---- A molecular crystal: two free atoms, the rest of caffeine in two
// molecules in fractional coordinates.

RC::Molecular_Crystal_Type caffeine_crystal() {
  Structure s = read_cif("caffeine.cif");
  RC::Molecular_Crystal_Type c;
  const int n = s.atoms.Natoms;
  // After the two free atoms the rest is halved, and an odd atom goes to the second molecule: 13
  // atoms would split into 2, 5 and 6.
  const int nfree = 2, n1 = (n - nfree) / 2, n2 = n - nfree - n1;
  TELK_Molecules::Init_Mol_Crys(c, nfree, 2);
  c.SpG = s.sg;
  for (int i = 0; i < nfree; ++i) c.Free_Atom[static_cast<std::size_t>(i)] = s.atoms.Atoms[static_cast<std::size_t>(i)];
  // The index runs on through both molecules, so each atom after the free ones is copied exactly
  // once.
  int next = nfree;
  for (int m = 0; m < 2; ++m) {
    auto& mol = c.Molecule[static_cast<std::size_t>(m)];
    const int na = m == 0 ? n1 : n2;
    TELK_Molecules::Init_Molecule(mol, na);
    mol.Coordinate_Type = "F";
    mol.Centre = {0.1f * static_cast<float>(m + 1), 0.2f, 0.3f};
    mol.Orientation = {10.0f, 20.0f * static_cast<float>(m + 1), 30.0f};
    for (int j = 0; j < na; ++j, ++next) {
      const auto& a = s.atoms.Atoms[static_cast<std::size_t>(next)];
      mol.Atom_Label[static_cast<std::size_t>(j)] = a.Label;
      mol.Atom_Coor[static_cast<std::size_t>(j)] = a.Coord;
      mol.Atom_Biso[static_cast<std::size_t>(j)] = a.Biso;
      mol.Atom_Occ[static_cast<std::size_t>(j)] = a.Occ;
    }
  }
  // The molecules are filled field by field above, so the codes of the whole crystal are cleared
  // in one go once everything is in place.
  RC::Init_Refinement_Codes(nullptr, nullptr, nullptr, &c);
  return c;
}

std::vector<Seen> crystal_fields(const RC::Molecular_Crystal_Type& c) {
  RC::Atom_List_Type free_atoms;
  free_atoms.Natoms = c.N_Free;
  free_atoms.Atoms = c.Free_Atom;
  std::vector<Seen> v = atom_fields(free_atoms);
  // Atom numbers run on from the free atoms through the molecules. With two free atoms and five in
  // the first molecule, the second molecule starts at number 8.
  int number = c.N_Free;
  for (int m = 0; m < c.N_Mol; ++m) {
    const auto& mol = c.Molecule[static_cast<std::size_t>(m)];
    for (int j = 0; j < mol.Natoms; ++j) {
      const auto a = static_cast<std::size_t>(j);
      const std::string lab = text::rtrim(mol.Atom_Label[a]);
      ++number;
      for (std::size_t k = 0; k < 3; ++k)
        v.push_back({RC::Atom_Code_Names[k] + lab, mol.Atom_Coor[a][k], mol.Atom_Coor_Code[a][k], number});
      v.push_back({"B_" + lab, mol.Atom_Biso[a], mol.Atom_Biso_Code[a], number});
      v.push_back({"Occ_" + lab, mol.Atom_Occ[a], mol.Atom_Occ_Code[a], number});
    }
    const std::string mn = std::to_string(m + 1);
    for (std::size_t k = 0; k < 3; ++k) {
      // Centre names take the long or the short infix.
      const std::string cell = RC::Atom_Code_Names[12 + k];
      const int code = mol.Centre_Code[k];
      // The recorded name decides which spelling is expected. If it is neither, the long form is
      // used and check_books reports the entry. The test on code keeps a fixed field from indexing
      // below the first name.
      const bool short_name = code >= 1 && RC::Refinable_Names[static_cast<std::size_t>(code - 1)] == cell + "Mol" + mn;
      // A negative owner marks a parameter of the molecule itself, -1 for the first and -2 for the
      // second, so it cannot be confused with an atom number.
      v.push_back({cell + (short_name ? "Mol" : "entre_Mol") + mn, mol.Centre[k], code, -(m + 1)});
    }
    for (std::size_t k = 0; k < 3; ++k)
      v.push_back({RC::Atom_Code_Names[15 + k] + "Orient_Mol" + mn, mol.Orientation[k], mol.Orientation_Code[k], -(m + 1)});
  }
  return v;
}

std::string random_molcrys_line(std::mt19937& rng, const RC::Molecular_Crystal_Type& c) {
  std::vector<std::string> free_labels, mol_labels[2];
  for (const auto& a : c.Free_Atom) free_labels.push_back(text::rtrim(a.Label));
  for (int m = 0; m < 2; ++m)
    for (const auto& l : c.Molecule[static_cast<std::size_t>(m)].Atom_Label) mol_labels[m].push_back(text::rtrim(l));
  const std::vector<std::string> names = {"X_", "Y_", "Z_", "B_", "Occ_"};
  const std::vector<std::string> options = {"xyz", "occ", "biso", "all"};
  const int m = std::uniform_int_distribution<int>(0, 1)(rng);
  const std::string sel = "MOL" + std::to_string(m + 1);
  // Fix is drawn one time in three, so parameters tend to build up and there is something to
  // renumber.
  const std::string key = std::uniform_int_distribution<int>(0, 2)(rng) == 0 ? "fix" : "vary";
  switch (std::uniform_int_distribution<int>(0, 6)(rng)) {
    case 0: return key + " " + sel + " " + pick(rng, names) + pick(rng, mol_labels[m]);
    case 1: return key + " " + sel + " " + pick(rng, options) + " " + pick(rng, mol_labels[m]);
    case 2: return key + " free " + pick(rng, options) + " " + pick(rng, free_labels);
    case 3: return key + " MOL" + std::string(std::uniform_int_distribution<int>(0, 1)(rng) ? "0" : "1") + " cent orie";
    case 4: return key + " free Bns_" + pick(rng, free_labels);
    // This ties occupancies across the two molecules and then a B of a free atom, so one code can
    // be shared by fields of three different containers.
    case 5: return "equal Occ_" + pick(rng, mol_labels[0]) + " Occ_" + pick(rng, mol_labels[1]) + " B_" + pick(rng, free_labels);
    default: return "equal Xc_MOL1 Yc_MOL 0.5 Zc_MOL2";
  }
}

TEST_F(Bookkeeping, RandomInstructionsOnAMolecularCrystal) {
  RC::Molecular_Crystal_Type c = caffeine_crystal();
  std::mt19937 rng(99);
  for (int step = 0; step < 400; ++step) {
    const std::string line = random_molcrys_line(rng, c);
    const auto l = lines({line});
    RC::Read_Molecular_Refinement_Codes_File(l, 1, 1, c);
    // The fields are collected afresh after each line, because their codes and the shared list may
    // both have changed.
    ASSERT_NO_FATAL_FAILURE(check_books(crystal_fields(c), "after " + line));
    if (HasFailure()) return;
  }
}

TEST_F(Bookkeeping, RandomGlobalInstructionsOnANonAtomicList) {
  RC::NonAtomic_Parameter_List_Type l;
  const std::vector<std::string> names = {"Scalef_01", "Cell-a_01", "Cell-b_01", "Cell-c_01", "C-alpha_01", "C-beta_01",
                                          "C-gamma_01", "Zero_01", "bkg_1_01", "bkg_2_01", "Size_01", "Ext11_01", "Up_01"};
  for (std::size_t i = 0; i < names.size(); ++i)
    l.Par.push_back({1.0f + static_cast<float>(i), 0.0f, 0, 0.0f, names[i]});
  // Loops over this list go by NPar, which push_back does not update.
  l.NPar = static_cast<int>(l.Par.size());
  const std::vector<std::string> systems = {"Triclinic P", "Monoclinic b", "Orthorhombic P", "Tetragonal P",
                                            "Hexagonal P", "Cubic F"};
  const std::vector<std::string> words = {"Scalef", "Cell-a", "Cell-b", "C-beta", "Zero", "Size", "Ext11", "Up",
                                          "cell", "bkg", "all", "uvw", "asize", "extinct", "scalefs"};
  std::mt19937 rng(5);
  for (int step = 0; step < 400; ++step) {
    const std::string line = (std::uniform_int_distribution<int>(0, 2)(rng) == 0 ? "gfix " : "gvary ") + pick(rng, words);
    // The crystal system is drawn anew at every step while the codes of earlier steps remain, so
    // cell words meet parameters left from another system.
    const std::string system = pick(rng, systems);
    RC::Read_Global_Refinement_Codes(lines({line}), 1, 1, l, &system, 1);
    std::vector<Seen> fields;
    // The owner of a non-atomic parameter is its place in the list, counted from 1.
    for (std::size_t i = 0; i < l.Par.size(); ++i)
      fields.push_back({l.Par[i].Name, l.Par[i].Value, l.Par[i].Code, static_cast<int>(i) + 1});
    ASSERT_NO_FATAL_FAILURE(check_books(fields, "after " + line + " (" + system + ")"));
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace rc_test

// Reports of the refinable parameters, constraints and restraints.
#include <algorithm>
#include <ostream>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/refinement/refinement_codes/refinement_codes_detail.h"

namespace TELK_Refinement_Codes {

using namespace detail;
namespace CS = TELK_Crystallographic_Symmetry;
using fortran_io::Value;

namespace {

// Writes text tables of the refinable parameters, constraints and restraints to a stream, reading
// the shared refinement tables without changing them. Atoms and molecules are first flattened into
// lists of named terms with a code and a multiplier, and the same lists then feed both the
// parameter rows and the constraint rows. A code is the 1-based number of a parameter, and terms
// whose code is out of range print nothing in the parameter table. Restraints are printed from
// their own tables, with atom numbers checked against the atom list before labels are looked up.
constexpr const char* kRowFormat = "(t5,a,t16,i3,t27,a,t33,4(tr6,f8.4),tr8,i2,tr6,f8.3,i9)";
// The columns are placed by absolute tabs, so a changed position here has to be matched in the
// heading given by constraint_opening.
constexpr const char* kConstraintFormat = "(t10,i3,t21,a,t31,a,t39,f8.4)";
// Stands above rows written with kRowFormat and has to stay aligned with its tab positions.
constexpr const char* kHeading =
    "    Name      N.Param   Code-Name       Value        L.Bound       U.Bound         Step    Condition   "
    "Multiplier    N.Atom";

void line(std::ostream& lun, const std::string& fmt, const std::vector<Value>& values) {
  lun << fortran_io::format(fmt, values) << '\n';
}

// Gives lead blanks followed by n equal signs, so rule(45, 4) is 49 characters wide.
std::string rule(int n, int lead = 1) { return std::string(static_cast<std::size_t>(lead), ' ') + std::string(static_cast<std::size_t>(n), '='); }

// The count in the title is the caller's total, not the number of rows that follow, since rows may
// be left out later.
void opening(std::ostream& lun, const std::string& title, int count, const std::string& heading, const std::string& rule_line,
             int blanks_after_title = 1) {
  lun << " \n";
  line(lun, "(a,i5)", {title, static_cast<long long>(count)});
  for (int i = 0; i < blanks_after_title; ++i) lun << " \n";
  lun << heading << '\n' << rule_line << '\n';
}

// Rejects 0, the code of a fixed term, and numbers beyond the current table, so that p - 1 can be
// used as an index.
bool valid(int p) { return p >= 1 && p <= Refinable_Count; }

// Callers pass their terms unfiltered, and the test here drops the fixed ones. Value, bounds,
// condition and owner belong to the parameter, while name and multiplier belong to the term, so
// two terms sharing a parameter give two rows that differ in those columns.
void parameter_row(std::ostream& lun, const std::string& name, int p, float mult) {
  if (!valid(p)) return;
  const auto i = static_cast<std::size_t>(p - 1);
  line(lun, kRowFormat,
       {text::rtrim(name.substr(0, 20)), static_cast<long long>(p), text::rtrim(Refinable_Names[i]), Refinable_Values[i],
        Refinable_Bounds[i][0], Refinable_Bounds[i][1], Refinable_Bounds[i][2],
        static_cast<long long>(Refinable_Conditions[i]), mult, static_cast<long long>(Refinable_Owners[i])});
}

// p is not tested here; the callers loop it over 1..Refinable_Count. The counter belongs to the
// caller and numbers the rows through the whole report.
void constraint_row(std::ostream& lun, int& counter, const std::string& name, int p, float mult) {
  ++counter;
  line(lun, kConstraintFormat,
       {static_cast<long long>(counter), text::rtrim(name.substr(0, 20)),
        text::rtrim(Refinable_Names[static_cast<std::size_t>(p - 1)]), mult});
}

// A parameter carries the name of the term it was created for. Equal names therefore mark that
// term as the father, and other terms with the same code are constrained to it. The term name is
// cut to 20 characters before comparing.
bool is_own(const std::string& name, int p) {
  return text::rtrim(name.substr(0, 20)) == text::rtrim(Refinable_Names[static_cast<std::size_t>(p - 1)]);
}

// A named refinable term of a record.
struct Term {
  std::string name;
  // Parameter number counted from 1, or 0 when the term is not refined.
  int code;
  float mult;
  bool ends_atom = false;  // after Biso or occupancy the constraint walk leaves the atom
};

// The eleven fields of an atom: parameter-table order (x, y, z, occ, Biso,
// betas) or constraint order (x, y, z, Biso, occ, betas).
std::vector<Term> atom_terms(const Atom_Type& a, bool constraint_order) {
  std::vector<Term> t;
  // Atom_Code_Names is used by position: 0 to 2 for the coordinates here and 5 to 10 for the betas
  // below. Reordering that table would mislabel the rows.
  for (std::size_t k = 0; k < 3; ++k) t.push_back({param_name(Atom_Code_Names[k], a.Label), a.Coord_Code[k], a.Coord_Multiplier[k]});
  const Term occ{param_name("Occ_", a.Label), a.Occ_Code, a.Occ_Multiplier, true};
  const Term biso{param_name("B_", a.Label), a.Biso_Code, a.Biso_Multiplier, true};
  // The order matters beyond layout. In the constraint walk, a Biso that owns the parameter ends
  // the atom, so the occupancy and betas after it are not looked at for that parameter.
  if (constraint_order) {
    t.push_back(biso);
    t.push_back(occ);
  } else {
    t.push_back(occ);
    t.push_back(biso);
  }
  for (std::size_t k = 0; k < 6; ++k)
    t.push_back({param_name(Atom_Code_Names[5 + k], a.Label), a.Aniso_Code[k], a.Aniso_Multiplier[k]});
  return t;
}

// Atom terms of a molecule: x, y, z, then occupancy and Biso in the order given.
std::vector<Term> molecule_atom_terms(const Molecule_Type& m, int atom, bool occ_first) {
  const auto a = static_cast<std::size_t>(atom);
  const std::string& label = m.Atom_Label[a];
  std::vector<Term> t;
  for (std::size_t k = 0; k < 3; ++k)
    t.push_back({param_name(Atom_Code_Names[k], label), m.Atom_Coor_Code[a][k], m.Atom_Coor_Mult[a][k]});
  const Term occ{param_name("Occ_", label), m.Atom_Occ_Code[a], m.Atom_Occ_Mult[a], true};
  const Term biso{param_name("B_", label), m.Atom_Biso_Code[a], m.Atom_Biso_Mult[a], true};
  // The term that comes first also decides which one can end the atom early in the constraint
  // walk.
  t.push_back(occ_first ? occ : biso);
  t.push_back(occ_first ? biso : occ);
  return t;
}

// Centre, orientation, L, T, S of a molecule.
std::vector<Term> molecule_own_terms(const Molecule_Type& m) {
  std::vector<Term> t;
  // The table name is trimmed before the suffix is added, so that padding cannot split the printed
  // name.
  for (std::size_t k = 0; k < 3; ++k) t.push_back({text::rtrim(Atom_Code_Names[12 + k]) + "entre", m.Centre_Code[k], m.Centre_Mult[k]});
  for (std::size_t k = 0; k < 3; ++k)
    t.push_back({text::rtrim(Atom_Code_Names[15 + k]) + "Orient", m.Orientation_Code[k], m.Orientation_Mult[k]});
  for (std::size_t k = 0; k < 6; ++k) t.push_back({"Th_L_", m.L_Code[k], m.L_Mult[k]});
  for (std::size_t k = 0; k < 6; ++k) t.push_back({"Th_T_", m.T_Code[k], m.T_Mult[k]});
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) t.push_back({"Th_S_", m.S_Code[i][j], m.S_Mult[i][j]});
  return t;
}

// Rows of the terms of several records sharing parameter p (groups are
// atoms: the walk may leave a group early).
void constraint_rows(std::ostream& lun, int& counter, int p, const std::vector<std::vector<Term>>& groups) {
  int count = 0;
  for (const auto& g : groups)
    for (const Term& t : g) count += t.code == p ? 1 : 0;
  // A parameter used once ties nothing together, so it gives no rows.
  if (count < 2) return;
  for (const auto& g : groups)
    for (const Term& t : g) {
      if (t.code != p) continue;
      if (is_own(t.name, p)) {
        // The break leaves only the current atom; the outer loop goes on with the next one.
        if (t.ends_atom) break;
        continue;
      }
      constraint_row(lun, counter, t.name, p, t.mult);
    }
}

void constraint_opening(std::ostream& lun) {
  opening(lun, " => Constraints relations: ", Constraint_Count, "       N.Constr     Name      Father    Factor",
          rule(45, 4));
}

// "O1: x,-y,z+1/2" for atom label and symmetry code; false when the code
// names no operator of the group.
bool atom_column(const std::string& label, const std::string& code, const Space_Group_Type& spg, std::string& out) {
  std::string op;
  if (text::len_trim(code) > 0) {
    // Operators are counted from 1. The number is tested before indexing because it comes from the
    // text of the code.
    int n = 1;
    Vec3 t{};
    CS::Read_SymTrans_Code(text::fit(code, 8), n, t);
    if (n < 1 || n > static_cast<int>(spg.SymOp.size())) return false;
    const CS::Sym_Oper_Type& so = spg.SymOp[static_cast<std::size_t>(n - 1)];
    // The translation in the code is added to the operator's own: a shift of 1 on top of 1/2 is
    // printed as 3/2.
    for (int k = 0; k < 3; ++k) t[k] += so.Tr[k];
    CS::Get_SymSymbI(so.Rot, t, op);
  }
  // The separator and symbol together are cut to 25 characters, which leaves 23 for the symbol and
  // keeps the columns bounded.
  out = text::rtrim(label) + text::rtrim((": " + op).substr(0, 25));
  return true;
}

template <std::size_t N>
bool atoms_in_list(const std::array<int, N>& numbers, const Atom_List_Type& atoms) {
  const int na = std::clamp(atoms.Natoms, 0, static_cast<int>(atoms.Atoms.size()));
  return std::all_of(numbers.begin(), numbers.end(), [na](int n) { return n >= 1 && n <= na; });
}

// Does no checking, so atoms_in_list must have accepted the numbers first. The reference stays
// tied to the atom list.
const std::string& label_of(const Atom_List_Type& atoms, int n) { return atoms.Atoms[static_cast<std::size_t>(n - 1)].Label; }

}  // namespace

// Fixed entries are passed over, so there may be fewer rows than the NPar shown in the title. The
// last column is headed differently from kHeading because the owner of a global parameter is its
// position in the list.
void Write_NonAtomic_Refinable_Parameters(const NonAtomic_Parameter_List_Type& list, std::ostream& lun) {
  if (Refinable_Count < 1) return;
  opening(lun, " => Non-atomic refinable Parameters: ", list.NPar,
          "    Name      N.Param   Code-Name       Value        L.Bound       U.Bound         Step    Condition   "
          "Multiplier   Order in Model",
          rule(125));
  const int n = std::clamp(list.NPar, 0, static_cast<int>(list.Par.size()));
  for (int i = 0; i < n; ++i) {
    const NonAtomic_Parameter_Type& p = list.Par[static_cast<std::size_t>(i)];
    parameter_row(lun, p.Name, p.Code, p.Multiplier);
  }
}

// Walks the parameter table itself rather than a model, so a parameter appears once however many
// terms share it, and no multiplier is shown.
void Write_Refinable_Parameter_List(std::ostream& lun) {
  if (Refinable_Count < 1) return;
  lun << " \n";
  line(lun, "(a,i5)", {std::string(" => Number of Refinable Parameters: "), static_cast<long long>(Refinable_Count)});
  lun << " \n";
  for (int p = 1; p <= Refinable_Count; ++p) {
    const auto i = static_cast<std::size_t>(p - 1);
    line(lun, "(i6,5x,a20,4f14.5,i4,i6)",
         {static_cast<long long>(p), text::fit(Refinable_Names[i], 20), Refinable_Values[i], Refinable_Bounds[i][0],
          Refinable_Bounds[i][1], Refinable_Bounds[i][2], static_cast<long long>(Refinable_Conditions[i]),
          static_cast<long long>(Refinable_Owners[i])});
  }
}

// Compares observed and calculated values of the three restraint kinds. It reads the stored
// Calculated values and computes no geometry, so they have to be up to date before the call.
void Write_Restraints_Report(const Atom_List_Type& atoms, std::ostream& lun) {
  struct Block {
    int count;
    int rule_width;
    std::string title, heading, cost_text;
  };
  // Shared by the three kinds; record maps a 1-based number to its restraint, and the length of
  // its Atoms array sets the number of atom columns.
  auto block = [&](const Block& b, auto&& record) {
    if (b.count < 1) return;
    lun << " \n" << rule(b.rule_width) << '\n' << b.title << '\n' << rule(b.rule_width) << "\n \n" << b.heading << '\n';
    float cost = 0.0f;
    for (int r = 1; r <= b.count; ++r) {
      const auto& x = record(r);
      // A zero Sigma would divide by zero below. Skipped restraints add nothing to the cost, and
      // the others keep their original numbers, so gaps can appear.
      if (x.Sigma == 0.0f || !atoms_in_list(x.Atoms, atoms)) continue;
      std::string row = fortran_io::write_I(r, 6) + "    " + text::fit(text::rtrim(label_of(atoms, x.Atoms[0])), 14);
      // The first atom has no symmetry code, hence the k - 1. The codes are printed as stored,
      // because no space group is available here to expand them.
      for (std::size_t k = 1; k < x.Atoms.size(); ++k)
        row += text::fit(text::rtrim(label_of(atoms, x.Atoms[k])) + text::fit(x.Sym_Codes[k - 1], 8), 14);
      const float delta = (x.Target - x.Calculated) / x.Sigma;
      row += fortran_io::format("(4f12.5)", {x.Target, x.Calculated, x.Sigma, delta});
      lun << row << '\n';
      // Adds the square of delta: target 1.50, calculated 1.54 and Sigma 0.02 give a delta of -2
      // and add 4.
      cost += (x.Target - x.Calculated) * (x.Target - x.Calculated) / (x.Sigma * x.Sigma);
    }
    lun << " \n" << b.cost_text << fortran_io::write_F(cost, 12, 5) << '\n';
  };
  block({Distance_Restraint_Count, 60, "   Distance Restraints: Atoms, Dobs, Dcalc, Sigma, delt/Sigma",
         " Rest#    Atom1         Atom2              Dobs        Dcalc       Sigma   (Do-Dc)/Sigma",
         "   Distance Restraints Cost = Sum{[(dobs-dcalc)/Sigma]^2} = "},
        [](int r) -> const Restraint_Distance_Type& { return Distance_Restraints[static_cast<std::size_t>(r - 1)]; });
  block({Angle_Restraint_Count, 61, "   Angle Restraints: Atoms, Angobs, Angcalc, Sigma, delt/Sigma",
         " Rest#    Atom1         Atom2          Atom3            Ang_obs    Ang_calc      Sigma   (Ao-Ac)/Sigma",
         "   Angle Restraints Cost = Sum{[(Ang_obs-Ang_calc)/Sigma]^2} = "},
        [](int r) -> const Restraint_Angle_Type& { return Angle_Restraints[static_cast<std::size_t>(r - 1)]; });
  block({Torsion_Restraint_Count, 69, "   Torsion Angle Restraints: Atoms, Angobs, Angcalc, Sigma, delt/Sigma",
         " Rest#    Atom1         Atom2          Atom3          Atom4            Ang_obs    Ang_calc      Sigma   "
         "(Ao-Ac)/Sigma",
         "   Torsion Angle Restraints Cost = Sum{[(Ang_obs-Ang_calc)/Sigma]^2} = "},
        [](int r) -> const Restraint_Torsion_Type& { return Torsion_Restraints[static_cast<std::size_t>(r - 1)]; });
}

// Reports a plain atom list in up to five parts, each written only if its own count is at least 1.
void Write_Refinable_Parameters(const Atom_List_Type& atoms, const Space_Group_Type& spg, std::ostream& lun) {
  const int na = std::clamp(atoms.Natoms, 0, static_cast<int>(atoms.Atoms.size()));
  if (Refinable_Count >= 1) {
    opening(lun, " => Refinable Parameters: ", Refinable_Count, kHeading, rule(123));
    for (int i = 0; i < na; ++i)
      for (const Term& t : atom_terms(atoms.Atoms[static_cast<std::size_t>(i)], false)) parameter_row(lun, t.name, t.code, t.mult);
  }
  if (Constraint_Count >= 1) {
    constraint_opening(lun);
    std::vector<std::vector<Term>> groups;
    for (int i = 0; i < na; ++i) groups.push_back(atom_terms(atoms.Atoms[static_cast<std::size_t>(i)], true));
    int counter = 0;
    // Parameters form the outer loop, so terms tied to the same one stand together wherever their
    // atoms are in the list. The counter runs on across parameters.
    for (int p = 1; p <= Refinable_Count; ++p) constraint_rows(lun, counter, p, groups);
  }
  // Restraints: rows whose atoms or operators are unknown are left out.
  if (Distance_Restraint_Count >= 1) {
    opening(lun, " => Distance Restraints relations: ", Distance_Restraint_Count,
            "   N.Rest  Distance    Sigma    Atom1     Atom2: Symmetry_Op", rule(63));
    for (int r = 1; r <= Distance_Restraint_Count; ++r) {
      const auto& x = Distance_Restraints[static_cast<std::size_t>(r - 1)];
      std::string a2;
      // The numbers are tested first, since label_of relies on them. Sym_Codes[0] belongs to the
      // second atom.
      if (!atoms_in_list(x.Atoms, atoms) || !atom_column(label_of(atoms, x.Atoms[1]), x.Sym_Codes[0], spg, a2)) continue;
      line(lun, "(i7,tr3,f8.4,tr4,f6.3,t34,a,t43,a)",
           {static_cast<long long>(r), x.Target, x.Sigma, text::rtrim(label_of(atoms, x.Atoms[0])), a2});
    }
  }
  if (Angle_Restraint_Count >= 1) {
    opening(lun, " => Angle Restraints relations: ", Angle_Restraint_Count,
            "   N.Rest   Atom1        Atom2: Symmetry_Op      Atom3: Symmetry_Op              Angle   Sigma", rule(94));
    for (int r = 1; r <= Angle_Restraint_Count; ++r) {
      const auto& x = Angle_Restraints[static_cast<std::size_t>(r - 1)];
      std::string a2, a3;
      // Both symmetry codes must name an operator of the group; otherwise the whole row is dropped
      // and its number is missing from the list.
      if (!atoms_in_list(x.Atoms, atoms) || !atom_column(label_of(atoms, x.Atoms[1]), x.Sym_Codes[0], spg, a2) ||
          !atom_column(label_of(atoms, x.Atoms[2]), x.Sym_Codes[1], spg, a3))
        continue;
      line(lun, "(i7,tr5,a,t22,a,t50,a,t75,f12.4,tr3,f7.4)",
           {static_cast<long long>(r), text::rtrim(label_of(atoms, x.Atoms[0])), a2, a3, x.Target, x.Sigma});
    }
  }
  if (Torsion_Restraint_Count >= 1) {
    opening(lun, " => Torsion Angle Restraints relations: ", Torsion_Restraint_Count,
            "   N.Rest   Atom1        Atom2: Symmetry_Op      Atom3: Symmetry_Op      Atom4: Symmetry_Op              "
            "Angle   Sigma",
            rule(118));
    for (int r = 1; r <= Torsion_Restraint_Count; ++r) {
      const auto& x = Torsion_Restraints[static_cast<std::size_t>(r - 1)];
      std::string a2, a3, a4;
      // The tests run from left to right and stop at the first failure, so the row is written only
      // when a2, a3 and a4 have all been filled.
      if (!atoms_in_list(x.Atoms, atoms) || !atom_column(label_of(atoms, x.Atoms[1]), x.Sym_Codes[0], spg, a2) ||
          !atom_column(label_of(atoms, x.Atoms[2]), x.Sym_Codes[1], spg, a3) ||
          !atom_column(label_of(atoms, x.Atoms[3]), x.Sym_Codes[2], spg, a4))
        continue;
      line(lun, "(i7,tr5,a,t26,a,t34,a,t52,a,t75,f12.4,tr3,f7.4)",
           {static_cast<long long>(r), text::rtrim(label_of(atoms, x.Atoms[0])), a2, a3, a4, x.Target, x.Sigma});
    }
  }
}

// Lists the free atoms first, then for each molecule its atoms followed by its own centre,
// orientation and L, T, S terms.
void Write_Refinable_Parameters_Molcrys(const Molecular_Crystal_Type& crystal, std::ostream& lun) {
  const int nf = std::clamp(crystal.N_Free, 0, static_cast<int>(crystal.Free_Atom.size()));
  const int nm = std::clamp(crystal.N_Mol, 0, static_cast<int>(crystal.Molecule.size()));
  if (Refinable_Count >= 1) {
    opening(lun, " =>  Refinable Parameters: ", Refinable_Count, kHeading, rule(123));
    for (int i = 0; i < nf; ++i)
      for (const Term& t : atom_terms(crystal.Free_Atom[static_cast<std::size_t>(i)], false))
        parameter_row(lun, t.name, t.code, t.mult);
    for (int m = 0; m < nm; ++m) {
      const Molecule_Type& mo = crystal.Molecule[static_cast<std::size_t>(m)];
      for (int a = 0; a < molecule_atoms(mo); ++a)
        for (const Term& t : molecule_atom_terms(mo, a, true)) parameter_row(lun, t.name, t.code, t.mult);
      // Written for each molecule even if none of its own terms is refined.
      lun << " \n";
      for (const Term& t : molecule_own_terms(mo)) parameter_row(lun, t.name, t.code, t.mult);
    }
  }
  if (Constraint_Count < 1) return;
  constraint_opening(lun);
  int counter = 0;
  std::vector<std::vector<Term>> free_groups;
  for (int i = 0; i < nf; ++i) free_groups.push_back(atom_terms(crystal.Free_Atom[static_cast<std::size_t>(i)], true));
  for (int p = 1; p <= Refinable_Count; ++p) constraint_rows(lun, counter, p, free_groups);
  // Each molecule is passed as a group of its own, so the minimum of two uses is counted within
  // one molecule. The row numbers continue from the free atoms.
  for (int p = 1; p <= Refinable_Count; ++p)
    for (int m = 0; m < nm; ++m) constraint_rows(lun, counter, p, {molecule_own_terms(crystal.Molecule[static_cast<std::size_t>(m)])});
}

// Here the table lists Biso before occupancy and the constraints list occupancy first, the reverse
// of the order used for free atoms.
void Write_Refinable_Parameters_Molec(const Molecule_Type& molecule, std::ostream& lun) {
  const int na = molecule_atoms(molecule);
  if (Refinable_Count >= 1) {
    opening(lun, " => Refinable Parameters: ", Refinable_Count, kHeading, rule(123), 2);
    for (int a = 0; a < na; ++a)
      for (const Term& t : molecule_atom_terms(molecule, a, false)) parameter_row(lun, t.name, t.code, t.mult);
    lun << " \n";
    for (const Term& t : molecule_own_terms(molecule)) parameter_row(lun, t.name, t.code, t.mult);
  }
  if (Constraint_Count < 1) return;
  constraint_opening(lun);
  int counter = 0;
  std::vector<std::vector<Term>> groups;
  for (int a = 0; a < na; ++a) groups.push_back(molecule_atom_terms(molecule, a, true));
  for (int p = 1; p <= Refinable_Count; ++p) constraint_rows(lun, counter, p, groups);
  // The molecule's own terms are walked after the atoms of all parameters, as a separate count
  // with the same running number.
  for (int p = 1; p <= Refinable_Count; ++p) constraint_rows(lun, counter, p, {molecule_own_terms(molecule)});
}

// Writes one parameter table in three passes: Fourier components with phase, basis coefficients,
// and domain populations. No constraint section is produced.
void Write_Refinable_Parameters_Magnetic(const MAtom_List_Type& atoms, const Magnetic_Domain_Set_Type& domains,
                                         const Magnetic_Structure_Type& model, std::ostream& lun) {
  if (Refinable_Count < 1) return;
  opening(lun, " => Refinable Parameters: ", Refinable_Count, kHeading, rule(123));
  const bool spherical = model.Coef_Frame == "Spherical_Frame";
  const int na = std::clamp(atoms.Natoms, 0, static_cast<int>(atoms.Atoms.size()));
  auto sets = [&](int i) { return atoms.Atoms[static_cast<std::size_t>(i)].Num_K; };
  for (int i = 0; i < na; ++i) {
    // Num_K - 1 becomes an array index below, so atoms with a value outside 1..Max_Mag_K are left
    // out.
    if (sets(i) < 1 || sets(i) > TELK_Atoms::Max_Mag_K) continue;
    const MAtom_Type& a = atoms.Atoms[static_cast<std::size_t>(i)];
    const auto k = static_cast<std::size_t>(a.Num_K - 1);
    for (std::size_t c = 0; c < 3; ++c)
      parameter_row(lun, param_name(Magnetic_Code_Names[(spherical ? 6 : 0) + c], a.Label), a.Fourier_Re_Code[k][c],
                    a.Fourier_Re_Multiplier[k][c]);
    for (std::size_t c = 0; c < 3; ++c)
      parameter_row(lun, param_name(Magnetic_Code_Names[(spherical ? 9 : 3) + c], a.Label), a.Fourier_Im_Code[k][c],
                    a.Fourier_Im_Multiplier[k][c]);
    parameter_row(lun, param_name("MagPh_", a.Label), a.Phase_Code[k], a.Phase_Multiplier[k]);
  }
  // A second loop over the atoms puts the basis coefficients after the Fourier rows of the whole
  // list. Their twelve names start at position 13 of the name table.
  for (int i = 0; i < na; ++i) {
    if (sets(i) < 1 || sets(i) > TELK_Atoms::Max_Mag_K) continue;
    const MAtom_Type& a = atoms.Atoms[static_cast<std::size_t>(i)];
    const auto k = static_cast<std::size_t>(a.Num_K - 1);
    for (std::size_t j = 0; j < 12; ++j)
      parameter_row(lun, param_name(Magnetic_Code_Names[13 + j], a.Label), a.Basis_Coef_Code[k][j],
                    a.Basis_Coef_Multiplier[k][j]);
  }
  // The limit keeps the index inside the fixed number of domains.
  const int nd = std::clamp(domains.N_Domains, 0, TELK_Magnetic_Symmetry::Max_Domains);
  for (int d = 0; d < nd; ++d)
    for (int c = 0; c < (domains.Chirality ? 2 : 1); ++c) {
      const auto dd = static_cast<std::size_t>(d);
      const auto cc = static_cast<std::size_t>(c);
      parameter_row(lun, domains.Domain_Label[dd][cc], domains.Population_Code[dd][cc], domains.Population_Mult[dd][cc]);
    }
}

}  // namespace TELK_Refinement_Codes

// The refinable vector back into atoms, molecules, non-atomic and magnetic
// records, and the clearing of codes.
#include "lib/refinement/refinement_codes/tests/refinement_test_support.h"

namespace rc_test {
namespace {

// Five parameters: value n, shift n/10, sigma n/100.
class Vectors : public ModuleTest {
 protected:
  // Fills the arrays directly, without reading any codes, so each test can enter codes by hand.
  // Parameter 5, for example, has value 5, shift 0.5 and sigma 0.05. The arrays must be allocated
  // before the loop writes to them.
  void SetUp() override {
    ModuleTest::SetUp();
    RC::Allocate_Refinable_Parameters(5);
    RC::Refinable_Count = 5;
    for (int n = 1; n <= 5; ++n) {
      RC::Refinable_Values[static_cast<std::size_t>(n - 1)] = static_cast<float>(n);
      RC::Refinable_Shifts[static_cast<std::size_t>(n - 1)] = 0.1f * static_cast<float>(n);
      RC::Refinable_Sigmas[static_cast<std::size_t>(n - 1)] = 0.01f * static_cast<float>(n);
    }
  }
};

// Value mode sets a coded quantity to multiplier times parameter value and scales the sigma
// likewise. Code 2 with multiplier 0.5 gives z = 1.0 and sigma 0.01, and the shared code 5 gives 5
// and -5. Code 0 leaves y at 0.2, whereas a code with multiplier 0 does overwrite, with 0.
TEST_F(Vectors, AtomsInValueAndShiftModes) {
  auto l = atoms({{"Fe1", {0.1f, 0.2f, 0.3f}}, {"O1", {0.4f, 0.1f, 0.7f}}});
  l.Atoms[0].Coord_Code = {5, 0, 2};
  l.Atoms[0].Coord_Multiplier = {1.0f, 0.0f, 0.5f};
  l.Atoms[1].Coord_Code[0] = 5;
  l.Atoms[1].Coord_Multiplier[0] = -1.0f;
  l.Atoms[1].Aniso_Code[3] = 3;
  l.Atoms[1].Aniso_Multiplier[3] = 0.0f;
  RC::Set_Atoms_From_Refinable_Vector(l, "Value");
  EXPECT_FALSE(RC::Err_RefCodes);
  EXPECT_FLOAT_EQ(l.Atoms[0].Coord[0], 5.0f);
  EXPECT_FLOAT_EQ(l.Atoms[1].Coord[0], -5.0f);
  EXPECT_FLOAT_EQ(l.Atoms[0].Coord[1], 0.2f);
  EXPECT_FLOAT_EQ(l.Atoms[0].Coord[2], 1.0f);
  EXPECT_FLOAT_EQ(l.Atoms[0].Coord_Sigma[2], 0.01f);
  EXPECT_FLOAT_EQ(l.Atoms[1].Aniso[3], 0.0f);
  // Without a mode the shifts are applied, just as with "S": 5 + 0.5 + 0.5 = 6, and the atom with
  // multiplier -1 goes to -6.
  RC::Set_Atoms_From_Refinable_Vector(l);
  RC::Set_Atoms_From_Refinable_Vector(l, "S");
  EXPECT_FLOAT_EQ(l.Atoms[0].Coord[0], 6.0f);
  EXPECT_FLOAT_EQ(l.Atoms[1].Coord[0], -6.0f);
  // A mode that is neither value nor shift leaves the coordinate at 6.
  RC::Set_Atoms_From_Refinable_Vector(l, "x");
  EXPECT_FLOAT_EQ(l.Atoms[0].Coord[0], 6.0f);
  EXPECT_FLOAT_EQ(l.Atoms[0].Coord_Sigma[0], 0.05f);
}

TEST_F(Vectors, CodeBeyondTheCountStopsTheUpdate) {
  auto l = atoms({{"Fe1", {0.1f, 0.2f, 0.3f}}, {"O1", {0.4f, 0.1f, 0.7f}}});
  l.Atoms[0].Coord_Code[0] = 5;
  l.Atoms[0].Coord_Multiplier[0] = 1.0f;
  // One more than the five parameters present, so this code is refused.
  l.Atoms[1].Occ_Code = 6;
  l.Atoms[1].Occ_Multiplier = 1.0f;
  l.Atoms[1].Aniso_Code[0] = 1;
  l.Atoms[1].Aniso_Multiplier[0] = 1.0f;
  RC::Set_Atoms_From_Refinable_Vector(l, "v");
  EXPECT_EQ(RC::Err_RefCodes_Mess, "Number of Refinable parameters is wrong");
  // The first atom was updated before the bad code was met and is not rolled back. The tensor of
  // the second comes after its occupancy, so it keeps 0.001 although its code is valid.
  EXPECT_FLOAT_EQ(l.Atoms[0].Coord[0], 5.0f);
  EXPECT_FLOAT_EQ(l.Atoms[1].Aniso[0], 0.001f);
  // A negative code is skipped without an error, and the new call clears the earlier one.
  l.Atoms[1].Occ_Code = -2;
  RC::Set_Atoms_From_Refinable_Vector(l, "v");
  EXPECT_FALSE(RC::Err_RefCodes);
}

TEST_F(Vectors, MolecularCrystalVisitsFreeAtomsThenMolecules) {
  RC::Molecular_Crystal_Type c;
  TELK_Molecules::Init_Mol_Crys(c, 1, 2);
  c.Free_Atom[0].Occ_Code = 1;
  c.Free_Atom[0].Occ_Multiplier = 1.0f;
  for (auto& m : c.Molecule) TELK_Molecules::Init_Molecule(m, 2);
  c.Molecule[0].Atom_Coor_Code[1] = {2, 2, 0};
  c.Molecule[0].Atom_Coor_Mult[1] = {1.0f, 2.0f, 0.0f};
  c.Molecule[0].S_Code[2][1] = 4;
  c.Molecule[0].S_Mult[2][1] = 1.0f;
  c.Molecule[1].Atom_Biso_Code[0] = 3;
  c.Molecule[1].Atom_Biso_Mult[0] = 1.0f;
  // Code 9 exceeds the count, but it sits in the last molecule and after its atoms, so the values
  // checked below have been set by the time the update stops.
  c.Molecule[1].Centre_Code[0] = 9;
  c.Molecule[1].Centre_Mult[0] = 1.0f;
  RC::Set_Molcrys_From_Refinable_Vector(c, "v");
  EXPECT_TRUE(RC::Err_RefCodes);
  EXPECT_FLOAT_EQ(c.Free_Atom[0].Occ, 1.0f);
  EXPECT_FLOAT_EQ(c.Free_Atom[0].Occ_Sigma, 0.0f);
  // Both coordinates share parameter 2, and the multiplier 2 makes this one 4.
  EXPECT_FLOAT_EQ(c.Molecule[0].Atom_Coor[1][1], 4.0f);
  EXPECT_FLOAT_EQ(c.Molecule[0].S_Tensor[2][1], 4.0f);
  EXPECT_FLOAT_EQ(c.Molecule[1].Atom_Biso[0], 3.0f);

  // Pointers select what is cleared, and null ones are passed over. Codes and multipliers go to
  // zero but the values stay. The update that follows thus finds no code 9 to refuse and leaves
  // the coordinate at 4.
  RC::Init_Refinement_Codes(nullptr, nullptr, nullptr, &c);
  EXPECT_EQ(c.Molecule[0].Atom_Coor_Code[1], (RC::IVec3{0, 0, 0}));
  EXPECT_EQ(c.Molecule[0].Atom_Coor_Mult[1][1], 0.0f);
  EXPECT_EQ(c.Molecule[1].Centre_Code[0], 0);
  EXPECT_EQ(c.Free_Atom[0].Occ_Code, 0);
  RC::Set_Molcrys_From_Refinable_Vector(c, "v");
  EXPECT_FALSE(RC::Err_RefCodes);
  EXPECT_FLOAT_EQ(c.Molecule[0].Atom_Coor[1][1], 4.0f);
}

TEST_F(Vectors, NonAtomicEntriesAndSigmas) {
  RC::NonAtomic_Parameter_List_Type l;
  l.NPar = 2;
  l.Par = {{1.0f, 0.0f, 2, 1.0f, "Scalef"}, {3.0f, 0.0f, 0, 0.0f, "Zero"}};
  RC::Set_NonAtomic_From_Refinable_Vector(l);
  // No mode means shifts: 1.0 + 1.0 * 0.2 = 1.2. The second entry has code 0 and keeps its value.
  EXPECT_FLOAT_EQ(l.Par[0].Value, 1.2f);
  EXPECT_FLOAT_EQ(l.Par[0].Sigma, 0.02f);
  EXPECT_FLOAT_EQ(l.Par[1].Value, 3.0f);
  RC::Init_Refinement_Codes(nullptr, nullptr, nullptr, nullptr, nullptr, &l);
  EXPECT_EQ(l.Par[0].Code, 0);
}

TEST_F(Vectors, MagneticAtomsUseTheirLastSetAndTheFrame) {
  RC::MAtom_List_Type m;
  m.Natoms = 2;
  m.Atoms.resize(2);
  // Num_K picks the one set that is visited, here index 1. Code 3 in set 0 is valid but ignored,
  // so that component stays 0.
  m.Atoms[0].Num_K = 2;
  m.Atoms[0].Fourier_Re[1][0] = 1.0f;
  m.Atoms[0].Fourier_Re_Spher[1][0] = 1.0f;
  m.Atoms[0].Fourier_Re_Code[1][0] = 1;
  m.Atoms[0].Fourier_Re_Multiplier[1][0] = 2.0f;
  m.Atoms[0].Fourier_Re_Code[0][0] = 3;
  m.Atoms[0].Fourier_Re_Multiplier[0][0] = 1.0f;
  m.Atoms[0].Basis_Coef_Code[1][11] = 4;
  m.Atoms[0].Basis_Coef_Multiplier[1][11] = 1.0f;
  m.Atoms[1].Num_K = 0;  // nothing to visit
  // Would raise the error if it were visited, so it proves that an atom with Num_K 0 is skipped.
  m.Atoms[1].Phase_Code[0] = 9;
  RC::Magnetic_Domain_Set_Type d;
  d.N_Domains = 2;
  d.Population_Code[1][0] = 5;
  d.Population_Mult[1][0] = 1.0f;
  d.Population_Code[1][1] = 9;  // no chirality: not visited
  RC::Magnetic_Structure_Type model;
  model.Coef_Frame = "Spherical_Frame";
  RC::Set_MAtoms_From_Refinable_Vector(m, model, d);
  EXPECT_FALSE(RC::Err_RefCodes) << RC::Err_RefCodes_Mess;
  // The spherical frame sends the shift to the spherical components, 1 + 2 * 0.1 = 1.2, and the
  // other set remains at 1.
  EXPECT_FLOAT_EQ(m.Atoms[0].Fourier_Re_Spher[1][0], 1.2f);
  EXPECT_FLOAT_EQ(m.Atoms[0].Fourier_Re[1][0], 1.0f);
  EXPECT_FLOAT_EQ(m.Atoms[0].Fourier_Re_Spher_Sigma[1][0], 0.02f);
  EXPECT_FLOAT_EQ(m.Atoms[0].Fourier_Re[0][0], 0.0f);
  EXPECT_FLOAT_EQ(m.Atoms[0].Basis_Coef[1][11], 0.4f);
  EXPECT_FLOAT_EQ(d.Population[1][0], 0.5f);
  EXPECT_FLOAT_EQ(d.Population_Std[1][0], 0.05f);
  // The frame name is compared with its case, so this spelling does not select the spherical
  // components; value mode then writes 2 * 1 = 2 to Fourier_Re.
  model.Coef_Frame = "spherical_frame";
  RC::Set_MAtoms_From_Refinable_Vector(m, "v", model, d);
  EXPECT_FLOAT_EQ(m.Atoms[0].Fourier_Re[1][0], 2.0f);

  RC::Init_Refinement_Codes(nullptr, &m, &d);
  // Clearing reaches further than the update does: set 0 and the unused second population are
  // reset too.
  EXPECT_EQ(m.Atoms[0].Fourier_Re_Code[0][0], 0);
  EXPECT_EQ(m.Atoms[0].Basis_Coef_Multiplier[1][11], 0.0f);
  EXPECT_EQ(d.Population_Code[1][1], 0);
}

}  // namespace
}  // namespace rc_test

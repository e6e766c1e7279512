// Molecule records, the block reader and the orientation and Z-matrix primitives.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "lib/maths/strings/fortran_io.h"
#include "lib/molecules/mol_types/molecules.h"
#include "tests/support/lines.h"

namespace mo = TELK_Molecules;

namespace {
using test_support::lines_of;

// The whole text is handed over as one range, with first counting from 1 and the last line given
// by lines.size(). The outcome stays in the shared mo::Err_Molec and mo::Err_Molec_Mess, so a test
// must check them before its next read. first_out receives the position at which the reader left
// first.
mo::Molecule_Type read(const std::string& text, int* first_out = nullptr) {
  const auto lines = lines_of(text);
  mo::Molecule_Type m;
  int first = 1;
  mo::Read_Molecule_From_Lines(lines, first, static_cast<int>(lines.size()), m);
  if (first_out) *first_out = first;
  return m;
}
}  // namespace

TEST(MoleculeRecords, Initialisers) {
  mo::Molecule_Type m;
  // The record is filled at a size of 10 and later initialised again at 3, so the checks show that
  // old contents do not survive a change of size.
  mo::Init_Molecule(m, 10);
  m.Name = "old";
  m.Atom_Coor[0] = {1, 2, 3};
  mo::Molecule_Type copy = m;
  mo::Init_Molecule(m, 3);
  EXPECT_EQ(m.Natoms, 3);
  EXPECT_EQ(m.Atom_Label.size(), 3u);
  EXPECT_TRUE(m.Name.empty());
  EXPECT_FLOAT_EQ(m.Atom_Occ[2], 0.0f);
  EXPECT_FALSE(m.Has_Orient_Matrix);
  EXPECT_FLOAT_EQ(m.Orient_Matrix[0][0], 0.0f);
  EXPECT_FLOAT_EQ(copy.Atom_Coor[0][1], 2.0f);  // the copy keeps its own atoms
  // A negative count is taken as zero atoms and leaves the per-atom arrays empty.
  mo::Init_Molecule(m, -1);
  EXPECT_EQ(m.Natoms, 0);
  EXPECT_TRUE(m.Conn.empty());
  mo::Molecular_Crystal_Type mc;
  // The arguments are the free atoms and then the molecules: 0 and 2 give an empty Free_Atom and
  // two molecules that themselves start with no atoms.
  mo::Init_Mol_Crys(mc, 0, 2);
  EXPECT_EQ(mc.N_Mol, 2);
  EXPECT_EQ(mc.Molecule[1].Natoms, 0);
  EXPECT_TRUE(mc.Free_Atom.empty());
}

TEST(MoleculePrimitives, EulerMatrixAndZmatrix) {
  mo::Mat3 m{};
  // With zero angles the result must be the identity under either convention, and a lower-case
  // code has to be accepted too.
  for (const char* code : {"E", "P", "e"}) {
    mo::Set_Euler_Matrix(code, 0, 0, 0, m);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(m[i][j], i == j ? 1.0f : 0.0f, 1e-6) << code;
  }
  // With the middle angle at zero the outer two turn about the same axis and add up: 30 + 20 = 50,
  // so m[0][0] is 0.643 and m[1][0] is +0.766. The positive sign in row 1, column 0 fixes the
  // sense of rotation.
  mo::Set_Euler_Matrix("P", 30, 0, 20, m);  // rotation about z by 50
  EXPECT_NEAR(m[0][0], std::cos(50 * M_PI / 180), 1e-6);
  EXPECT_NEAR(m[1][0], std::sin(50 * M_PI / 180), 1e-6);
  // "E" equals Rz(alp) Rx(-bet) Rz(gam)
  mo::Set_Euler_Matrix("E", 10, 20, 30, m);
  // The reference matrices are computed in double, so the tolerance of 1e-6 is left to the float
  // matrix under test.
  auto rz = [](double a) {
    a *= M_PI / 180;
    return std::array<std::array<double, 3>, 3>{{{std::cos(a), -std::sin(a), 0}, {std::sin(a), std::cos(a), 0}, {0, 0, 1}}};
  };
  auto rx = [](double a) {
    a *= M_PI / 180;
    return std::array<std::array<double, 3>, 3>{{{1, 0, 0}, {0, std::cos(a), -std::sin(a)}, {0, std::sin(a), std::cos(a)}}};
  };
  auto mul = [](auto a, auto b) {
    // The braces zero the matrix, which the innermost loop needs because it accumulates with +=.
    std::array<std::array<double, 3>, 3> c{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k) c[i][j] += a[i][k] * b[k][j];
    return c;
  };
  // The middle angle enters negated. For 10, 20, 30 the element [2][0] is sin(-20) * sin(30) =
  // -0.171; a positive middle rotation would give +0.171 and fail.
  const auto want = mul(mul(rz(10), rx(-20)), rz(30));
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(m[i][j], want[i][j], 1e-6);
  // The three reference atoms must not lie on one line, or the torsion would be undefined. A and B
  // lie on the x axis, and C is off it in both y and z.
  const mo::Vec3 A{0, 0, 0}, B{1.5f, 0, 0}, C{2.0f, 1.4f, 0.3f};
  // Entries hold a distance, an angle and a torsion in degrees. The torsion of 180 sits at the end
  // of the range and has to come back as +180, since -180 would miss the tolerance by 360.
  for (const mo::Vec3& zm : {mo::Vec3{1.2f, 109.5f, 60.0f}, mo::Vec3{1.0f, 95.0f, -150.0f}, mo::Vec3{2.0f, 120.0f, 180.0f}}) {
    mo::Vec3 p{};
    mo::Position_From_Zmatrix_Entry(zm, p, A, B, C);
    mo::Vec3 back{};
    mo::Zmatrix_Entry_From_Positions(back, p, A, B, C);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(back[k], zm[k], 2e-3) << zm[2];
  }
  // A torsion and the same less 360 are one position, on the other side from +160.
  mo::Vec3 p1{}, p2{}, p3{};
  // 200 - 360 = -160, so p1 and p2 must coincide while p3 has the opposite sign of torsion.
  mo::Position_From_Zmatrix_Entry({1.2f, 100.0f, 200.0f}, p1, A, B, C);
  mo::Position_From_Zmatrix_Entry({1.2f, 100.0f, -160.0f}, p2, A, B, C);
  mo::Position_From_Zmatrix_Entry({1.2f, 100.0f, 160.0f}, p3, A, B, C);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(p1[k], p2[k], 1e-5);
  // The torsion turns the atom about the line A-B, which is the x axis here, so y and z are the
  // coordinates that can tell the two signs apart.
  EXPECT_GT(std::abs(p1[2] - p3[2]) + std::abs(p1[1] - p3[1]), 0.1f);
  mo::Vec3 back{};
  mo::Zmatrix_Entry_From_Positions(back, p1, A, B, C);
  // The inverse reports torsions within -180..180, so an atom placed with 200 is read back as
  // -160.
  EXPECT_NEAR(back[2], -160.0f, 2e-3);
}

TEST(MoleculeReader, MolexWithTensorsAndCodes) {
  int first = 0;
  // The title before the header must be skipped, the quoted name holds a blank, and the comment
  // line between the atoms must not count as an atom. The atom C1 is followed by a line of codes
  // because its own line ends in vary.
  const auto m = read(
      "title\nmolex 3 \"my mol\" c\n0.1 0.2 0.3 10 20 30 euler TLS\n1 2 3 4 5 6\n"
      "0.01 0.02 0.03 0 0 0\n0 0 0 0 0 0\n0.1 0.2 0.3 0 0 0\n0 0 0 0 0 0\n1 2 3 4 5 6 7 8 9\n0 0 0 0 0 0 0 0 0\n"
      "C1 C 0 0 0 vary\n11 21 31 0 0\n! a comment\nO1 O 1.2 0 0 0 0 0 1.1 0.8 ! end\n\nnext line\n",
      &first);
  ASSERT_FALSE(mo::Err_Molec) << mo::Err_Molec_Mess;
  EXPECT_EQ(m.Name, "my mol");
  EXPECT_TRUE(m.In_Crystal);
  EXPECT_EQ(m.Rotation_Type, "E");
  EXPECT_EQ(m.Thermal_Type, "TLS");
  // The nine values 1 to 9 are stored row by row: row 1, column 2 is position 1 * 3 + 2 = 5
  // counted from zero, which holds 6.
  EXPECT_FLOAT_EQ(m.S_Tensor[1][2], 6.0f);
  EXPECT_FLOAT_EQ(m.Orientation_Mult[2], 6.0f);
  EXPECT_FLOAT_EQ(m.Atom_Coor_Mult[0][2], 31.0f);
  // C1 gives no value after its coordinates and gets the default 0.5. On the O1 line three
  // integers stand between the coordinates and the pair 1.1 0.8.
  EXPECT_FLOAT_EQ(m.Atom_Biso[0], 0.5f);
  EXPECT_FLOAT_EQ(m.Atom_Biso[1], 1.1f);
  EXPECT_FLOAT_EQ(m.Atom_Occ[1], 0.8f);
  EXPECT_EQ(m.Atom_Label[2], "");  // a blank line is an atom line
  EXPECT_EQ(first, 15);
}

TEST(MoleculeReader, ZmatrixAndFailures) {
  const auto z = read("MOLE 3 w z\nO1 O 0 0 0\nH1 H 0.96 0 0\nH2 H 0.96 104.5 0 1 2\n");
  ASSERT_FALSE(mo::Err_Molec) << mo::Err_Molec_Mess;
  // The H1 line names no reference atom; the second atom is tied to atom 1 without being told.
  EXPECT_EQ(z.Conn[1][0], 1);
  EXPECT_FALSE(z.In_Crystal);
  // From the third atom on, a Z-matrix line needs its references. This one has none, and the
  // message quotes its numbers as they were written.
  read("MOLE 3 w z\nO1 O 0 0 0\nH1 H 0.96 0 0\nH2 H 1.5 109.5 120.0\n");
  EXPECT_EQ(mo::Err_Molec_Mess, "The Z-matrix connectivity is wrong: 1.5 109.5 120.0");
  // Atom 5 does not exist in a molecule of two, yet the line is accepted because the coordinates
  // are not a Z-matrix. The good result also shows that a new read clears the error left by the
  // failed one before it.
  const auto c = read("MOLE 2 c c\nA A 0 0 0 5 0 0\nB B 1 1 1\n");
  EXPECT_FALSE(mo::Err_Molec);
  EXPECT_FALSE(c.Has_Connectivity);
  struct Case {
    const char* text;
    const char* msg;
  };
  // The texts break at successive stages: finding the header, reading its fields, the position
  // line, the atom lines and the code lines. A code line takes five numbers in the test above, so
  // four are refused here.
  const Case cases[] = {
      {"no block here\n", "Not found Molecule"},
      {"MOLE 2 x\n", "Instruction: MOLE[X] N_Atoms Molecule_Name Coordinates_Type, not found!"},
      {"MOLE two x c\n", "Error reading the number of atoms in a molecule: MOLE two x c"},
      {"MOLE 2 x q\n", "Coordinates Type for Molecule Unknown!"},
      {"MOLEX 1 x c\n\n", "Error reading the position and angles of the molecule: x"},
      {"MOLE 2 x c\nA A 1 2 3 1 0 0 1 1 9\n", "Error reading the atoms in the molecule: x"},
      {"MOLE 1 x c\nA A vary\n", "Error reading Molecule information (II)!"},
      {"MOLE 1 x c\nA A 1 2 3 vary\n1 2 3 4\n", "Error reading the refinement codes of atoms in the molecule: x"},
      {"MOLE 3 x c\nA A 1 2 3\n", "Error reading Molecule information!"},
  };
  for (const auto& cs : cases) {
    read(cs.text);
    EXPECT_TRUE(mo::Err_Molec) << cs.text;
    EXPECT_EQ(mo::Err_Molec_Mess, cs.msg) << cs.text;
  }
  std::vector<std::string> lines{"MOLE 1 x c", "A A 0 0 0"};
  mo::Molecule_Type m;
  // The start lies beyond the last line, so nothing is searched and first must keep its value.
  int first = 5;
  mo::Read_Molecule_From_Lines(lines, first, 2, m);
  EXPECT_EQ(mo::Err_Molec_Mess, "Not found Molecule");
  EXPECT_EQ(first, 5);
}

TEST(MoleculeReader, AtomCountBeyondTheLines) {
  // A count far beyond the lines given is refused when the lines run out,
  // without arrays of that size.
  mo::Molecule_Type m = read("MOLE 2000000000 x c\nA A 1 2 3\nB B 4 5 6\n");
  EXPECT_TRUE(mo::Err_Molec);
  EXPECT_EQ(mo::Err_Molec_Mess, "Error reading Molecule information!");
  EXPECT_LT(m.Atom_Label.size(), 2000u);
  // Natoms is brought down to the atoms actually stored even after a failure, so a loop up to
  // Natoms stays inside the arrays.
  EXPECT_EQ(static_cast<std::size_t>(m.Natoms), m.Atom_Label.size());
  // More atoms than the first allocation: all kept, in order.
  std::string text = "MOLE 2500 big c\n";
  // The x coordinate equals the atom's index, so a block lost or moved while the arrays grow would
  // show up as a wrong coordinate.
  for (int a = 0; a < 2500; ++a) text += "A" + std::to_string(a) + " C " + std::to_string(a) + " 0 0\n";
  m = read(text);
  ASSERT_FALSE(mo::Err_Molec) << mo::Err_Molec_Mess;
  EXPECT_EQ(m.Natoms, 2500);
  ASSERT_EQ(m.Conn.size(), 2500u);
  EXPECT_EQ(m.Atom_Label[2499], "A2499");
  EXPECT_FLOAT_EQ(m.Atom_Coor[1500][0], 1500.0f);
  // The default occupancy of 1 must also reach atoms that were added when the arrays grew.
  EXPECT_FLOAT_EQ(m.Atom_Occ[2499], 1.0f);
}

TEST(MoleculeReader, FromUnitConsecutiveBlocks) {
  // The process number keeps test processes that run at the same time from writing to the same
  // file.
  const auto path = std::filesystem::temp_directory_path() / ("telk_mol_unit_" + std::to_string(::getpid()) + ".txt");
  // The stream is a temporary and closes at the end of the statement, so the text is on disk
  // before the unit is opened.
  std::ofstream(path) << "MOLE 4 zz z\nA A 0 0 0\nB B 1.0 0 0\nC C 1.0 100 0 2 1\nD D 1.0 100 270 3 2 1\n"
                         "MOLE 4 kept z\nA A 0 0 0\nB B 1.0 0 0\nC C 1.0 100 0 2 1\nD D 1.0 100 -200 3 2 1\n"
                         "junk\n";
  ASSERT_TRUE(fortran_io::open_unit(77, path.string(), fortran_io::UnitMode::Read));
  mo::Molecule_Type m;
  mo::Read_Molecule_From_Unit(77, m);
  ASSERT_FALSE(mo::Err_Molec) << mo::Err_Molec_Mess;
  EXPECT_FLOAT_EQ(m.Atom_Coor[3][2], -90.0f);  // the torsion shifted once into -180..180
  // The unit stays where the first call stopped, so the same call now reads the second block. Its
  // torsion is shifted the other way: -200 + 360 = 160.
  mo::Read_Molecule_From_Unit(77, m);
  ASSERT_FALSE(mo::Err_Molec) << mo::Err_Molec_Mess;
  EXPECT_EQ(m.Name, "kept");
  EXPECT_FLOAT_EQ(m.Atom_Coor[3][2], 160.0f);
  // Only the junk line is left, so the search reaches the end of the file.
  mo::Read_Molecule_From_Unit(77, m);
  EXPECT_EQ(mo::Err_Molec_Mess, "Molecule not found in file!");
  fortran_io::close_unit(77);
  // the line reader keeps the torsion as read
  const auto lm = read("MOLE 4 zz z\nA A 0 0 0\nB B 1.0 0 0\nC C 1.0 100 0 2 1\nD D 1.0 100 270 3 2 1\n");
  EXPECT_FLOAT_EQ(lm.Atom_Coor[3][2], 270.0f);
}

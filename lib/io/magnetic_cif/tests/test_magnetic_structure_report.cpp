// Report of a magnetic structure with the copies in the primitive cell.
#include <gtest/gtest.h>

#include <sstream>

#include "lib/io/magnetic_cif/magnetic_structure_block.h"
#include "lib/io/magnetic_cif/magnetic_structure_report.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/symmetry/magnetic/magnetic_symmetry.h"

namespace {

namespace ms = TELK_Magnetic_Symmetry;

// Builds its input by reading a block, so these tests run the reader and the report together. The
// data stay open to change before the report is written, as the induced-moment test does.
struct Model {
  ms::Magnetic_Structure_Type MS;
  TELK_Atoms::MAtom_List_Type A;
  ms::Magnetic_Domain_Set_Type D;
  explicit Model(std::string_view text) {
    TELK_Structure_Files::Line_List_Type l;
    l.line = text::split_lines(text);
    l.nlines = static_cast<int>(l.line.size());
    int ni = 0, ne = 0;
    ms::Read_Magnetic_Structure_Block(l, ni, ne, MS, A, nullptr, &D);
    // A constructor cannot use ASSERT, which returns from the function, so a failed read is
    // recorded and the test goes on.
    EXPECT_FALSE(ms::Err_MagSym) << ms::Err_MagSym_Mess;
  }
  // The cell is left out here, which rules out the induced-moment form whatever the atom list
  // says.
  std::string report(bool domains = false) {
    std::ostringstream o;
    ms::Write_Magnetic_Structure_Report(o, MS, A, domains ? &D : nullptr);
    return o.str();
  }
};

TEST(MagneticStructureReport, MagneticOperatorForm) {
  Model m(R"(mag_structure
magmod afm
lattice P
kvect 0.5 0 0
kvect 0.1 0 0
symm x,y,z
msym u,v,w,0.0
symm -x,-y,z
msym -u,-v,w,0.25
symm x+1,y,z
msym u,v,w,0.0
matom Fe1 MFE3 0.1 0.2 0.3 0.5 1.0
skp 1 1 1 0 0 0 0 0 0
skp 2 1 0 1 0 0 0 1 0.5
matom Fe2 MFE3 0 0 0 0.5 1.0
skp 1 1 0 0 2 0 0 0 0
magdom u,v,w,0: 0.6
end_mag
)");
  const std::string r = m.report(true);
  // The ruled lines are as long as the title between them, 35 characters. The head is compared
  // from position 0, so nothing may be written before it.
  const std::string head = "\n" + std::string(35, '=') + "\n== Magnetic Symmetry Information ==\n" +
                           std::string(35, '=') + "\n\n => Magnetic  model name: afm\n => Crystal lattice type: P\n";
  EXPECT_EQ(r.substr(0, head.size()), head);
  // Each piece is searched for in the whole report, so the order of the pieces is not checked. The
  // vector 0.5 0 0 differs from its negative by a lattice vector, so Sk( 1) of the input list is
  // real and has no factor 1/2, while 0.1 0 0 needs the complex form.
  for (const char* line : {
           " => The magnetic structure is acentric  \n",
           " => Propagation vectors # 2 = (  0.1000  0.0000  0.0000 )\n",
           "    MSYMM( 2, 1):  -u,-v,w,0.25\n",
           "   Atom Fe1       MFE3   0.10000   0.20000   0.30000   0.50000   1.00000\n",
           "     Sk( 1) =  (    1.00000    0.00000    0.00000)  -> MagMatrix #   1\n",
           "     Sk( 2) = 1/2 {(    0.00000    1.00000    0.00000) + i (    0.00000    0.00000    1.00000)}"
           "  exp { -2pi i   0.50000}  -> MagMatrix #   1\n",
           // copy 2 of Fe1: -R, times exp(2pi i 0.25) = i
           " =>  Atom Fe1       ( 2) :-0.10000-0.20000 0.30000\n"
           "     Sk( 1) = 1/2 {(  -0.00000   0.00000   0.00000) + i (  -1.00000   0.00000   0.00000)}\n",
           "      Matrix of Magnetic Domain #: 1 -> Population:       0.6000\n",
       })
    EXPECT_NE(r.find(line), std::string::npos) << line << "\n---\n" << r;
  // x+1,y,z repeats copy 1 by a lattice translation; Fe2 on the axis has one copy
  EXPECT_EQ(r.find("Atom Fe1       ( 3)"), std::string::npos);
  // The operator -x,-y,z maps the origin onto itself, and x+1,y,z moves it by a whole cell, so
  // neither gives a new copy.
  EXPECT_EQ(r.find("Atom Fe2       ( 2)"), std::string::npos);
  EXPECT_NE(r.find("Atom Fe2       ( 1)"), std::string::npos);
  // one line of two blanks after the last copy of each atom
  EXPECT_NE(r.find(":-0.10000-0.20000 0.30000\n     Sk( 1)"), std::string::npos);
  EXPECT_NE(r.find(")}\n  \n =>  Atom Fe2       ( 1)"), std::string::npos) << r;
  EXPECT_EQ(r.find(")}\n  \n =>  Atom Fe1       ( 2)"), std::string::npos) << r;
}

TEST(MagneticStructureReport, NoAtomsKeepsSymmetryAndDomains) {
  Model m("mag_structure\nlattice F\nsymm x,y,z\nmsym u,v,w,0\nmagdom -u,-v,-w,0.5: 0.3 0.2\nend_mag\n");
  const std::string r = m.report(true);
  // The word "centric" is part of "acentric" too, so this one search rules out both lines.
  EXPECT_EQ(r.find("centric"), std::string::npos);
  EXPECT_EQ(r.find("Magnetic Structure Information"), std::string::npos);
  // F has four translations, but the zero one is not listed, which leaves 3.
  EXPECT_NE(r.find(" => Centring vectors:  3\n"), std::string::npos);
  EXPECT_NE(r.find("Chir-1      Chir-2\n      Matrix of Magnetic Domain #: 1 -> Populations:       0.3000      0.2000\n"
                   "                      -1   0   0\n"),
            std::string::npos)
      << r;
  // four centring vectors would need two lines of 100 characters: the second holds only vector 3
  const auto p = r.find(" => Latt( 1)");
  // Without this stop a missing text would make p the largest position, and the lengths worked out
  // below would mean nothing.
  ASSERT_NE(p, std::string::npos);
  const auto e1 = r.find('\n', p), e2 = r.find('\n', e1 + 1);
  // Both lines are filled up to 100 characters. The first length is counted from p to the line
  // end, the second leaves out the line end at e1.
  EXPECT_EQ(e1 - p, 100u);
  EXPECT_EQ(e2 - e1 - 1, 100u);
  EXPECT_EQ(r.substr(e1 + 1, 12), " => Latt( 3)");
}

TEST(MagneticStructureReport, BasisFunctionForm) {
  // icomp 0 1 makes the first coefficient real and the second imaginary. With f2 = (0,1,0) +
  // i(0,0,1), the sum 2 f1 + 3i f2 has z = 3i * i = -3. Operator 2 reverses f1 and the imaginary
  // part of f2, so x becomes -2 and z becomes +3.
  Model m(R"(mag_structure
kvect 0 0 0
irreps 1 -2
icomp 0 1
symm x,y,z
basr 1 0 0 0 1 0
basi 0 0 0 0 0 1
symm -x,y,z
basr -1 0 0 0 1 0
basi 0 0 0 0 0 -1
matom Fe1 MFE3 0.1 0 0 0.5 1.0
bfcoef 1 1 2.0 3.0 0.0
end_mag
)");
  const std::string r = m.report();
  for (const char* line : {
           " => Number of basis functions of Irreducible Representation #  1 : -2"
           "  Indicators for real(0)/imaginary(1):  0 1\n",
           "    BASR( 2, 1):   -1.0000   0.0000   0.0000     0.0000   1.0000   0.0000  \n"
           "    BASI( 2, 1):    0.0000   0.0000   0.0000     0.0000   0.0000  -1.0000  \n",
           "  Coef_BasF( 1) = 1/2 {(    2.00000    3.00000)}  exp { -2pi i   0.00000}  -> Irrep #   1\n",
           // 2 f1 + 3i f2; the line of two blanks only after the atom's last copy
           " =>  Atom Fe1       ( 1) :  0.10000  0.00000  0.00000\n"
           "     Sk( 1) = 1/2 {(    2.00000    0.00000   -3.00000) + i (    0.00000    3.00000    0.00000)}\n"
           " =>  Atom Fe1       ( 2) : -0.10000  0.00000  0.00000\n"
           "     Sk( 1) = 1/2 {(   -2.00000    0.00000    3.00000) + i (    0.00000    3.00000    0.00000)}\n  \n",
       })
    EXPECT_NE(r.find(line), std::string::npos) << line << "\n---\n" << r;
}

TEST(MagneticStructureReport, InducedMoments) {
  Model m("mag_structure\nsymm x,y,z\nmsym u,v,w,0\nsymm -y,x,z\nmsym -v,u,w,0\n"
          "matom Fe1 MFE3 0.1 0.2 0.3 0.5 1.0\nchi 1 1 2 0 0.5 0\nend_mag\n");
  // The field is set by hand because the block has no mag_field line. The induced form needs this
  // flag as well as the cell passed below.
  m.A.Suscept = true;
  m.A.Field_Value = 2.0f;
  m.A.Field_Dir = {0, 0, 3};
  TELK_Crystal_Metrics::Cell_Type cell;
  TELK_Crystal_Metrics::Set_Crystal_Cell({5, 5, 5}, {90, 90, 90}, cell);
  std::ostringstream o;
  ms::Write_Magnetic_Structure_Report(o, m.MS, m.A, nullptr, &cell);
  // For copy 1 the moment is Chi times H: 0.5 * 0.4 = 0.2 along x and 2 * 0.4 = 0.8 along z. In
  // this form positions are brought into the cell: -y = -0.2 is printed as 0.8.
  const std::string r = o.str();
  // H = 2 T x (0, 0, 3) / 15 A = (0, 0, 0.4); the 4-fold turns Chi13 into Chi23
  EXPECT_NE(r.find(" =>  Atom Fe1       ( 2) :    0.80000    0.10000    0.30000   Induced moment: [    0.00000"
                   "    0.20000    0.80000 ]\n             Local Susceptibility Tensor: \n"),
            std::string::npos)
      << r;
  EXPECT_NE(r.find("Induced moment: [    0.20000    0.00000    0.80000 ]"), std::string::npos);
  EXPECT_NE(r.find("     Chi-Tensor( Chi11,Chi22,Chi33,Chi12,Chi13,Chi23) =  (   1.00000"), std::string::npos);
  // without the cell the list takes the magnetic-operator form
  EXPECT_EQ(m.report().find("Induced moment"), std::string::npos);
}

}  // namespace

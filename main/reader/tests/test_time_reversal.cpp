// The time-reversal line of a magnetic phase given by a symbol, read by the
// symmetry reader directly (its phases need atom layouts of a later reader).
#include <gtest/gtest.h>

#include <fstream>
#include <iomanip>

#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "main/reader/reader_state.h"
#include "main/reader/tests/pcr_fixture.h"

namespace {

using Run_Model::Control_File_Model;

int read_signs(Control_File_Model& m, const std::string& symbol, const std::string& line) {
  const std::string path = pcr_test::test_dir() + "signs.txt";
  std::ofstream(path) << line << "\n";
  auto& ph = m.Phase(1);
  ph.Jbt = 10;
  ph.Isy = 0;
  ph.Mag_Below = 1;
  ph.SpG_Symbol = symbol;
  TELK_Crystallographic_Symmetry::Set_SpaceGroup(symbol, ph.SpG);
  fortran_io::open_unit(1, path, fortran_io::UnitMode::Read);
  TELK_String_Utilities::Init_FindFMT(0);
  Pcr_Reader::detail::Reader r(m);
  Pcr_Reader::detail::Read_Phase_Symmetry(r, 1, symbol);
  fortran_io::close_unit(1);
  return TELK_String_Utilities::FindFMT_Status;
}

TEST(TimeReversal, SignsOfTheOperatorsAndOfTheCentre) {
  Control_File_Model m;
  ASSERT_EQ(read_signs(m, "P -1", "  1 -1"), 0);
  const auto& ph = m.Phase(1);
  EXPECT_EQ(ph.Nsym, 1);
  EXPECT_EQ(ph.MagMat, 1);
  EXPECT_EQ(ph.Op_Matrices[0].Mag_Rot[0], 1);
  EXPECT_EQ(ph.Op_Matrices[1].Mag_Rot[0], -1);  // the last sign -1 fills the centred half
  // A centre off the origin keeps all 48 operators: 48 signs, all read.
  Control_File_Model b;
  std::string signs;
  for (int i = 0; i < 48; ++i) signs += i == 47 ? " -1" : "  1";
  ASSERT_EQ(read_signs(b, "P n -3 n:1", signs), 0) << pcr_test::messages();
  EXPECT_EQ(b.Phase(1).Nsym, 48);
  ASSERT_EQ(b.Phase(1).Time_Rev.size(), 48u);
  EXPECT_EQ(b.Phase(1).Time_Rev[47], -1);
  // A zero sign (or a missing one) fails.
  Control_File_Model c;
  EXPECT_EQ(read_signs(c, "P -1", "  1"), 100);
  EXPECT_TRUE(pcr_test::messages().find("please provide +1 or -1 for the first  2 symmetry operators") != std::string::npos)
      << pcr_test::messages();
}

// Operators given as text for a crystal-and-magnetic phase of an I lattice:
// with magnetic matrices the factor is the centring count and an operator
// that repeats another by the centring is dropped; without them Cen enters
// the factor and every operator is kept.
TEST(PhaseOperators, CentringFactorAndDuplicatesFollowTheMagneticMatrices) {
  for (const int magmat : {1, 0}) {
    Control_File_Model m;
    const std::string mat = magmat ? "MSYM u,v,w,0.0\n" : "";
    const std::string path = pcr_test::test_dir() + "ops.txt";
    std::ofstream(path) << "   2   2   1" << std::setw(4) << magmat << "\nSYMM x,y,z\n"
                        << mat << "SYMM x+1/2,y+1/2,z+1/2\n" << mat;
    auto& ph = m.Phase(1);
    ph.Jbt = 10, ph.Isy = -1, ph.SpG_Symbol = "I -1";
    fortran_io::open_unit(1, path, fortran_io::UnitMode::Read);
    TELK_String_Utilities::Init_FindFMT(0);
    Pcr_Reader::detail::Reader r(m);
    Pcr_Reader::detail::Read_Phase_Symmetry(r, 1, "I -1");
    fortran_io::close_unit(1);
    ASSERT_EQ(TELK_String_Utilities::FindFMT_Status, 0) << pcr_test::messages();
    EXPECT_EQ(ph.Nsym, magmat ? 1 : 2) << "MagMat " << magmat;
    EXPECT_FLOAT_EQ(ph.Fac_SF, magmat ? 2.0f : 4.0f) << "MagMat " << magmat;
    EXPECT_EQ(ph.Fac_SF2, magmat ? 4 : 16) << "MagMat " << magmat;
  }
}

}  // namespace

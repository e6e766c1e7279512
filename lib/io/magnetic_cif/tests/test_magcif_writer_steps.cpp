// Rows of the magnetic CIF writer on their own.
#include <gtest/gtest.h>

#include "lib/io/magnetic_cif/magnetic_cif_writer_steps.h"

namespace {

namespace MS = TELK_Magnetic_Symmetry;

TEST(MagcifWriterSteps, IrrepRows) {
  MS::Magnetic_Space_Group_Type g;
  g.Irrep_id = {"mGM2+", "mX2"};
  g.Irrep_dim = {1, 2};
  g.Small_irrep_dim = {0, 1};
  g.Irrep_direction = {"(a)", "(a,b)"};
  g.Irrep_action = {"primary", "secondary"};
  g.Irrep_modes_number = {0, 3};
  // the third row has no entries at all: its texts are empty, its numbers 0
  const char* want[] = {"mGM2+  1   (a)  primary", "mX2  2   1   (a,b)  secondary   3", "  0"};
  for (std::size_t l = 0; l < 3; ++l) EXPECT_EQ(MS::detail::irrep_row(g, l), want[l]) << l;
}

TEST(MagcifWriterSteps, OperatorRows) {
  MS::Magnetic_Space_Group_Type g;
  g.SymopSymb = {"x,y,z", "-x+1/2,y+1/2,-z  "};
  g.MSymopSymb = {"mx,my,mz", "  mx,-my,mz"};
  g.MSymOp.resize(2);
  g.MSymOp[0].Phas = 1.0f;
  g.MSymOp[1].Phas = -1.0f;
  EXPECT_EQ(MS::detail::operator_row(g, 0), "  1 x,y,z,+1 mx,my,mz");
  EXPECT_EQ(MS::detail::operator_row(g, 1), "  2 -x+1/2,y+1/2,-z,-1 mx,-my,mz");
}

TEST(MagcifWriterSteps, AtomSiteRows) {
  TELK_Atoms::MAtom_Type a;
  a.Label = "Fe1";
  a.Sfac_Symbol = "Fe3+";
  a.Coord = {0.25f, -0.1f, 0.3f};
  a.Coord_Sigma = {0.0f, 0.002f, 0.0f};
  a.Biso = 0.012f * 78.95683f;
  a.Occ = 0.5f;
  a.Mult = 4;
  a.Wyckoff = "e";
  // label A6, species right-aligned in 6, numbers with a blank before them
  // in 13 and 11 columns; occupancy scaled by 8/4
  EXPECT_EQ(MS::detail::atom_site_row(a, 8), "Fe1     Fe3+ 0.25000      -0.100(2)    0.30000      0.01200    1.00000      4 e");
  a.Label = "AVeryLongLabel";
  a.Mult = 0;
  a.Wyckoff.clear();
  EXPECT_EQ(MS::detail::atom_site_row(a, 8), "AVeryLongLabel   Fe3+ 0.25000      -0.100(2)    0.30000      0.01200    0.00000      0");
}

}  // namespace

// Steps of the magnetic-structure block reader on their own.
#include <gtest/gtest.h>

#include "lib/io/magnetic_cif/magnetic_structure_block_steps.h"
#include "lib/maths/strings/text_helpers.h"

namespace {

namespace ms = TELK_Magnetic_Symmetry;

TEST(MagneticStructureBlockSteps, CountBlock) {
  // msym lines count only in the run right after the first symm; comments
  // inside the run do not break it; lines outside N_Ini..N_End do not count
  const std::vector<std::string> L = text::split_lines(
      "matom X\nmag_structure\nsymm x,y,z\nmsym u,v,w,0\n# note\nMSYM -u,v,w,0\nsymm -x,y,z\nmsym u,v,w,0\n"
      "msym u,v,w,0\nmsym u,v,w,0\n  matom Fe1\nkvect 0 0 0\nmatom Fe2\nend_mag\nmatom Y\n");
  const ms::detail::Block_Counts c = ms::detail::count_block(L, 2, 14);
  EXPECT_EQ(c.nsym, 2);
  EXPECT_EQ(c.nmsym, 2);
  EXPECT_EQ(c.natom, 2);
  const ms::detail::Block_Counts none = ms::detail::count_block(L, 12, 12);
  EXPECT_EQ(none.nsym + none.nmsym + none.natom, 0);
}

TEST(MagneticStructureBlockSteps, SplitDomainPhase) {
  struct Case {
    std::string op, left;
    float phase;
  };
  // Only a fourth field is cut off as the phase, and it is cut even if it is no number, with phase
  // 0. Five fields leave the text untouched.
  const Case cases[] = {
      {"-x,y,-z+1/2,0.5", "-x,y,-z+1/2", 0.5f},
      {"x,y,z", "x,y,z", 0.0f},
      {"x,y,z,abc", "x,y,z", 0.0f},
      {"x,y,z,0.25,1", "x,y,z,0.25,1", 0.0f},
  };
  for (const Case& c : cases) {
    // The function shortens its argument in place, so it works on a copy and c.op stays whole for
    // the messages.
    std::string op = c.op;
    EXPECT_FLOAT_EQ(ms::detail::split_domain_phase(op), c.phase) << c.op;
    EXPECT_EQ(op, c.left) << c.op;
  }
}

TEST(MagneticStructureBlockSteps, LatticeTranslations) {
  struct Case {
    std::string lattice;
    int centred, num_lat, multip;
    ms::Vec3 last;
  };
  const Case cases[] = {
      {"P", 1, 1, 4, {0, 0, 0}},         {"", 2, 1, 8, {0, 0, 0}},
      {"C", 1, 2, 8, {0.5f, 0.5f, 0}},   {"I", 2, 2, 16, {0.5f, 0.5f, 0.5f}},
      {"R", 1, 3, 12, {1.0f / 3, 2.0f / 3, 2.0f / 3}}, {"F", 1, 4, 16, {0.5f, 0.5f, 0}},
      {"F", 0, 4, -1, {0.5f, 0.5f, 0}},
  };
  for (const Case& c : cases) {
    ms::Magnetic_Structure_Type MS;
    MS.Lattice = c.lattice;
    MS.Centred = c.centred;
    MS.NumOps = 4;
    // The -1 and the 9s are marks: they show whether Multip was written and whether the unused
    // translations were cleared.
    MS.Multip = -1;
    MS.Latt_trans[3] = {9, 9, 9};
    ms::detail::set_lattice_translations(MS);
    EXPECT_EQ(MS.Num_Lat, c.num_lat) << c.lattice;
    EXPECT_EQ(MS.Multip, c.multip) << c.lattice;
    EXPECT_EQ(MS.Latt_trans[0], (ms::Vec3{0, 0, 0})) << c.lattice;
    EXPECT_EQ(MS.Latt_trans[static_cast<std::size_t>(c.num_lat - 1)], c.last) << c.lattice;
    if (c.num_lat < 4) {
      EXPECT_EQ(MS.Latt_trans[3], (ms::Vec3{0, 0, 0})) << c.lattice;
    }
  }
}

}  // namespace

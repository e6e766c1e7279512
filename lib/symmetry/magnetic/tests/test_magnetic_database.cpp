// Loader of magnetic_data.txt: the committed database, the path rules and
// faulty files.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "lib/symmetry/magnetic/magnetic_database.h"
#include "lib/symmetry/magnetic/tests/magnetic_test_support.h"

namespace db = TELK_Magnetic_Database;
using magnetic_test::Env_Guard;

TEST(MagneticDatabase, LoadsTheCommittedFile) {
  db::read_magnetic_data();
  ASSERT_FALSE(db::err_magnetic_db) << db::err_magnetic_db_mess;
  ASSERT_TRUE(db::magnetic_db_allocated);
  ASSERT_EQ(db::magnetic_groups.size(), 1651u);
  EXPECT_EQ(db::point_symbol[1], "2x");
  EXPECT_EQ(db::point_xyz[1], "x,-y,-z");
  EXPECT_EQ(db::point_symbol_hex[1], "6z");
  // 6z is x-y,x,z: row 1 (1,-1,0), row 2 (1,0,0)
  EXPECT_EQ(db::point_matrix_hex[1][0][1], -1);
  EXPECT_EQ(db::point_matrix_hex[1][1][0], 1);
  const auto& g1 = db::magnetic_groups[0];
  EXPECT_EQ(g1.bns_number, "1.1");
  EXPECT_EQ(g1.bns_symbol, "P1");
  EXPECT_EQ(g1.og_number, "1.1.1");
  EXPECT_EQ(g1.magnetic_type, 1);
  EXPECT_EQ(g1.bns_lattice_count, 3);
  const auto& last = db::magnetic_groups[1650];
  EXPECT_EQ(last.bns_number, "230.149");
  // A type 4 group: P_S1 carries its OG block.
  const auto& g3 = db::magnetic_groups[2];
  EXPECT_EQ(g3.magnetic_type, 4);
  EXPECT_EQ(g3.og_symbol, "P_2s1");
  EXPECT_EQ(g3.og_op_point.size(), 2u);
  EXPECT_EQ(g3.og_bns_den, 1);
}

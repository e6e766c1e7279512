// The binary cache magnetic_data.bin: write-then-read equality, the byte
// layout, and damaged caches.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "lib/symmetry/magnetic/magnetic_database.h"
#include "lib/symmetry/magnetic/tests/magnetic_test_support.h"
#include "platform/os.h"

namespace db = TELK_Magnetic_Database;

namespace {

int int_at(const std::string& b, std::size_t off) {
  std::uint32_t u = 0;
  for (int k = 3; k >= 0; --k) u = (u << 8) | static_cast<unsigned char>(b[off + k]);
  return static_cast<int>(u);
}

// Runs the test body in a scratch directory (the cache lives in the
// current directory).
class MagneticCache : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = platform::current_directory();
    dir_ = std::filesystem::temp_directory_path() / ("telk_magdb_cache_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    platform::change_directory(dir_.string());
  }
  void TearDown() override {
    platform::change_directory(old_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string old_;
  std::filesystem::path dir_;
};

}  // namespace

TEST_F(MagneticCache, WriteThenReadGivesTheSameTablesAndTheLayout) {
  db::read_magnetic_data();
  ASSERT_FALSE(db::err_magnetic_db) << db::err_magnetic_db_mess;
  const auto groups = db::magnetic_groups;
  const auto symbols = db::point_symbol;
  const auto hex = db::point_matrix_hex;
  db::write_magnetic_cache();
  ASSERT_FALSE(db::err_magnetic_db) << db::err_magnetic_db_mess;
  const std::string bin = magnetic_test::read_file("magnetic_data.bin");
  ASSERT_GT(bin.size(), 4176u);
  EXPECT_EQ(int_at(bin, 0), 1);
  EXPECT_EQ(int_at(bin, 58), 2);
  EXPECT_EQ(int_at(bin, 2784), 1);
  EXPECT_EQ(bin.substr(4, 8), "1       ");
  EXPECT_EQ(bin.substr(12, 10), "x,y,z     ");
  // Group 1 (P1, type 1) at 4176: header, type, one operator, three lattice
  // vectors, one site with one position.
  EXPECT_EQ(int_at(bin, 4176), 1);
  EXPECT_EQ(bin.substr(4176 + 8, 12), "1.1         ");
  EXPECT_EQ(bin.substr(4176 + 20, 14), "P1            ");
  EXPECT_EQ(int_at(bin, 4176 + 34 + 8), 1);  // third OG part
  EXPECT_EQ(int_at(bin, 4176 + 72), 1);      // type
  const std::size_t size1 = 72 + 4 + 4 + 24 * 1 + 4 + 16 * 3 + 4 + (9 + 88 * 1);
  const std::size_t g2 = 4176 + size1;
  EXPECT_EQ(int_at(bin, g2), 1);
  EXPECT_EQ(int_at(bin, g2 + 4), 2);
  EXPECT_EQ(bin.substr(g2 + 20, 14), "P11'          ");
  // The site record of group 1: counts, then the letter, then the position
  // at the very next byte.
  const std::size_t site = 4176 + 72 + 4 + 4 + 24 + 4 + 48 + 4;
  EXPECT_EQ(int_at(bin, site), 1);
  EXPECT_EQ(bin[site + 8], 'a');
  EXPECT_EQ(int_at(bin, site + 9 + 12), 1);  // denominator of the position

  db::release_magnetic_tables();
  db::read_magnetic_cache();  // allocates the tables itself
  ASSERT_FALSE(db::err_magnetic_db) << db::err_magnetic_db_mess;
  EXPECT_TRUE(db::magnetic_db_allocated);
  EXPECT_TRUE(db::magnetic_groups == groups);
  EXPECT_EQ(db::point_symbol, symbols);
  EXPECT_EQ(db::point_matrix_hex, hex);

  // A damaged count and a short file are refused; the tables stay.
  std::string bad = bin;
  bad[4176 + 76] = 99;  // operator count of group 1
  std::ofstream("magnetic_data.bin", std::ios::binary) << bad;
  db::read_magnetic_cache();
  EXPECT_TRUE(db::err_magnetic_db);
  EXPECT_NE(db::err_magnetic_db_mess.find("group 1,"), std::string::npos) << db::err_magnetic_db_mess;
  EXPECT_TRUE(db::magnetic_groups == groups);
  std::ofstream("magnetic_data.bin", std::ios::binary | std::ios::trunc) << bin.substr(0, bin.size() - 3);
  db::read_magnetic_cache();
  EXPECT_TRUE(db::err_magnetic_db);
  EXPECT_NE(db::err_magnetic_db_mess.find("damaged or short"), std::string::npos);
  std::filesystem::remove("magnetic_data.bin");
  db::read_magnetic_cache();
  EXPECT_EQ(db::err_magnetic_db_mess, "Error opening the binary data base magnetic_data.bin");
  // Tables read from the cache are not mistaken for the parsed text file.
  db::magnetic_groups[0].bns_symbol = "changed";
  db::detail::tables_changed();
  db::read_magnetic_data();
  EXPECT_EQ(db::magnetic_groups[0].bns_symbol, "P1");
}

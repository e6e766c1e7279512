// Report and listings of one database group.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "lib/symmetry/magnetic/magnetic_database.h"

namespace db = TELK_Magnetic_Database;

namespace {

// Compares the reports and listings of single database groups with their expected text, often
// column by column, because the layout has fixed widths. Reports go to a string stream, or to
// std::cout when no stream is given, and screen_report catches the latter. The captured text is
// split into lines or searched whole. The fixture loads the database tables once for the suite,
// and the tests share them along with the error flag and the switch for the moment notation.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) out.push_back(l);
  return out;
}

// A null stream makes write_magnetic_data print to std::cout, so its buffer is swapped for the
// length of the call. The old buffer has to go back before cap is destroyed, or std::cout would be
// left writing into a dead object.
std::string screen_report(int k, const db::RMat3* m = nullptr, const db::Vec3* o = nullptr, bool direct = true,
                          const std::string& desc = "BNS") {
  std::ostringstream cap;
  std::streambuf* old = std::cout.rdbuf(cap.rdbuf());
  db::write_magnetic_data(k, nullptr, m, o, direct, desc);
  std::cout.rdbuf(old);
  return cap.str();
}

class MagneticReport : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite. A load failure does not stop the suite here; it
  // shows in err_magnetic_db, which the first two tests assert on.
  static void SetUpTestSuite() { db::read_magnetic_data(); }
};

}  // namespace

TEST_F(MagneticReport, CommonDescriptionOfATypeOneGroup) {
  ASSERT_FALSE(db::err_magnetic_db) << db::err_magnetic_db_mess;
  std::ostringstream out;
  db::write_magnetic_data(4, &out);  // P-1
  const auto l = lines_of(out.str());
  ASSERT_GE(l.size(), 20u);
  EXPECT_EQ(l[0], " ");
  EXPECT_EQ(l[1], "");
  EXPECT_EQ(l[2], " Group Ordering Number (BNS):    4");
  EXPECT_EQ(l[3], "         Magnetic Group type:    1");
  EXPECT_EQ(l[4], "      Magnetic Group Symbols: BNS:2.4          P-1" + std::string(14, ' ') + " OG:2.1.4        P-1" +
                      std::string(14, ' '));
  // 30 characters of heading plus two fields of 34, one for BNS and one for OG.
  EXPECT_EQ(l[4].size(), 98u);
  EXPECT_EQ(l[5], "");
  EXPECT_EQ(l[6], "   ------------------------- ");
  EXPECT_EQ(l[7], "   Common BNS-OG Description ");
  EXPECT_EQ(l[9], "");
  EXPECT_EQ(l[10], "   Number of operators:   2");
  EXPECT_EQ(l[11], "   #  1: " + std::string(16, ' ') + "(1|0,0,0)   #  2: " + std::string(15, ' ') + "(-1|0,0,0)  ");
  EXPECT_EQ(l[12], "  Number of lattice translations:   3");
  // "   #", I3, ": ", A20, 4X, 3F8.4
  EXPECT_EQ(l[13].size(), 9u + 20 + 4 + 24);
  // Column 29 is where the 9 characters of numbering and the 20 of the label end. The six blanks
  // are the 4X gap and the two that pad 1.0000 to a width of 8.
  EXPECT_EQ(l[13].substr(29), "      1.0000  0.0000  0.0000");
  EXPECT_EQ(l[16], "  ");
  EXPECT_EQ(l[17], "  Number of Wyckoff positions:   9");
  EXPECT_EQ(l[18], "  ");
  EXPECT_EQ(l[19], "   Wyckoff site #  1:    2   2i");
  EXPECT_EQ(l[20], "   #  1: (x,y,z;u,v,w)");
  // The screen layout differs only in translations and positions.
  const auto s = lines_of(screen_report(4));
  EXPECT_EQ(s[11], l[11]);
  // On screen the numeric vectors are left out, so an entry is 9 + 20 = 29 wide and three of them
  // with the two closing blanks make 89.
  EXPECT_EQ(s[13].size(), 3 * 29 + 2u);  // three entries on one line, closed by the next line
  EXPECT_EQ(s[13].substr(s[13].size() - 2), "  ");
  EXPECT_EQ(s[16], "   Wyckoff site #  1:    2   2i");
  EXPECT_EQ(s[17], "   #  1: " + std::string(22, ' ') + "(x,y,z;u,v,w)   #  2: " + std::string(19, ' ') +
                       "(-x,-y,-z;u,v,w)  ");
}

TEST_F(MagneticReport, MomentPartsAsMxMyMz) {
  ASSERT_FALSE(db::err_magnetic_db) << db::err_magnetic_db_mess;
  // This switch is global. It is put back right after the call, before any assertion can leave the
  // test, since the other tests expect u,v,w.
  db::Mxmymz_Operators = true;
  std::ostringstream out;
  db::write_magnetic_data(4, &out);
  db::Mxmymz_Operators = false;
  const auto l = lines_of(out.str());
  ASSERT_GE(l.size(), 22u);
  EXPECT_EQ(l[20], "   #  1: (x,y,z;mx,my,mz)");
  EXPECT_EQ(l[21], "   #  2: (-x,-y,-z;mx,my,mz)");
}

TEST_F(MagneticReport, TypeFourDescriptionsAndSettings) {
  std::ostringstream bns, og, low;
  db::write_magnetic_data(3, &bns);  // P_S1
  // The description word picks which Wyckoff list is printed. The operators of the OG description
  // appear under "BNS" as well, as the checks on b show.
  db::write_magnetic_data(3, &og, nullptr, nullptr, true, "OG");
  db::write_magnetic_data(3, &low, nullptr, nullptr, true, "og");
  const std::string b = bns.str(), o = og.str(), w = low.str();
  EXPECT_NE(b.find("       OG-BNS transformation: "), std::string::npos);
  EXPECT_NE(b.find("   Belov-Neronova-Smirnova Description "), std::string::npos);
  EXPECT_NE(b.find("  Number of BNS Wyckoff positions:"), std::string::npos);
  EXPECT_EQ(b.find("  Number of OG Wyckoff positions:"), std::string::npos);
  EXPECT_NE(b.find("   Opechowski-Guccione Description "), std::string::npos);
  EXPECT_NE(o.find("  Number of OG Wyckoff positions:"), std::string::npos);
  EXPECT_EQ(o.find("  Number of BNS Wyckoff positions:"), std::string::npos);
  EXPECT_EQ(w.find("Wyckoff"), std::string::npos);  // lower case is neither word
  EXPECT_EQ(b.substr(b.size() - 3), "  \n");

  // A change of setting: the transformed positions only.
  const db::RMat3 m{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  const db::Vec3 shift{0.25f, 0, 0};
  std::ostringstream ch;
  db::write_magnetic_data(4, &ch, &m, &shift);
  const std::string c = ch.str();
  EXPECT_NE(c.find("   Common BNS/OG Description in non-standard setting "), std::string::npos);
  EXPECT_NE(c.find("   The operators are transformed from the standard setting to: (a,b,c; 1/4,0,0)"),
            std::string::npos)
      << c;
  EXPECT_EQ(c.find("Number of operators"), std::string::npos);
  EXPECT_NE(c.find("   #  2: (-x+1/2,-y,-z;u,v,w)"), std::string::npos) << c;
  // The inverse direction: (Q, q) from the new setting back, so the setting
  // is (Q^-1, -Q^-1 q), its text from the rounded matrix.
  const db::RMat3 twice{{{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  const db::Vec3 half{0.5f, 0, 0};
  std::ostringstream inv;
  db::write_magnetic_data(4, &inv, &twice, &half, false);
  EXPECT_NE(inv.str().find("standard setting to: (a,b,c; -1/4,0,0)"), std::string::npos) << inv.str();
  // x' = 2 x + 1/2: the image of the inversion has translation 1, reduced to 0.
  EXPECT_NE(inv.str().find("   #  2: (-x,-y,-z;u,v,w)"), std::string::npos) << inv.str();
  std::ostringstream one;
  // Matrix and origin must both be given for the change of setting to take place.
  db::write_magnetic_data(4, &one, &m, nullptr);  // one of the two alone: no change
  EXPECT_NE(one.str().find("   Common BNS-OG Description "), std::string::npos);
  // All zeros, so the determinant is 0 and there is no inverse. The message goes to the screen,
  // and a stream that was passed in gets nothing, not even the heading.
  const db::RMat3 singular{};
  std::ostringstream none;
  const std::string screen = screen_report(4, &singular, &shift);
  db::write_magnetic_data(4, &none, &singular, &shift);
  EXPECT_TRUE(none.str().empty());
  EXPECT_EQ(screen, " => Inversion Matrix Failed in: write_magnetic_data!\n");
}

TEST_F(MagneticReport, Listings) {
  std::ostringstream txt;
  db::write_magnetic_group_txt(3, txt);
  const auto l = lines_of(txt.str());
  ASSERT_GE(l.size(), 8u);
  EXPECT_EQ(l[0], "Group Number:    3 BNS:1.3 P_S1  OG:1.3.3 P_2s1");
  EXPECT_EQ(l[1], "Group Type:    4");
  EXPECT_EQ(l[3], "# Operators:   2");
  EXPECT_EQ(l[4], "(1|0,0,0)");
  // The prime marks time reversal: half of c is the anti-translation of this type 4 group.
  EXPECT_EQ(l[5], "(1|0,0,1/2)'");
  EXPECT_NE(txt.str().find("# Operators (OG) :   2"), std::string::npos);
  EXPECT_NE(txt.str().find("Wyckoff site #  1:    2   2a"), std::string::npos);

  std::ostringstream bin;
  db::write_magnetic_group_bin(1, bin);
  const std::string b = bin.str();
  // Each record carries a 4-byte length before and after its data, hence the 8 added to every
  // payload. Two records hold a 4-byte integer and two hold 34 characters of text.
  ASSERT_GE(b.size(), 8u + 4 + 8 + 4 + 8 + 34 + 8 + 34);
  // The lowest byte of the length comes first, so byte 0 alone already reads 4.
  EXPECT_EQ(b[0], 4);                                // record length
  EXPECT_EQ(b[4], 1);                                // the group index
  // The first two records take 12 bytes each, so the third starts at 24 and its text follows 4
  // bytes later.
  EXPECT_EQ(b.substr(24 + 4, 34), "BNS:1.1          P1               ");
  std::ostringstream bad;
  // One past the last group: nothing is written and err_magnetic_db is raised. The tests above
  // that assert the flag is down come earlier in declaration order.
  db::write_magnetic_group_txt(1652, bad);
  EXPECT_TRUE(bad.str().empty());
  EXPECT_TRUE(db::err_magnetic_db);
}

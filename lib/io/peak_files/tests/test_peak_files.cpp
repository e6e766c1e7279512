// The background points file and the peak files of the plotting programs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "lib/io/peak_files/peak_files.h"
#include "platform/os.h"

namespace {

using namespace TELK_Peak_Files;

TEST(BackgroundPointsFile, LayoutRoundTripAndBadLines) {
  // The two y values sit on either side of the field's limit: 1000.00000 fits F15.5, while 1.0e9
  // needs 16 characters and so becomes fifteen asterisks. 12.3456789 shows the rounding to
  // 12.34568.
  const std::string t = Background_Points_Text("/data/nacl.dat", "  4  - NLS   ", {{12.3456789f, 1000.0f}, {20, 1.0e9f}});
  EXPECT_EQ(t,
            "! Data file : /data/nacl.dat\n! Format    :   4  - NLS\n! Position      Background_value\n"
            "       12.34568     1000.00000\n       20.00000***************\n");
  // The process number in the name keeps test runs going on at the same time out of each other's
  // directory.
  const std::string dir = std::filesystem::temp_directory_path().string() + "/bgr_" + std::to_string(::getpid());
  platform::make_directory(dir);
  const std::string path = dir + "/b.bgr";
  const std::vector<Background_Point> pts{{5.5f, 120.25f}, {70.0f, 80.5f}};
  ASSERT_TRUE(Write_Background_Points_File(path, "/data/a.xy", "XYSIGMA", pts));
  std::vector<Background_Point> back;
  std::string message;
  ASSERT_TRUE(Read_Background_Points_File(path, back, message)) << message;
  ASSERT_EQ(back.size(), 2u);
  EXPECT_FLOAT_EQ(back[1].x, 70.0f);
  EXPECT_FLOAT_EQ(back[0].y, 120.25f);
  platform::replace_file(path, "! a comment\n\n  10 20\n  11 x\n");
  EXPECT_FALSE(Read_Background_Points_File(path, back, message));
  EXPECT_EQ(message.rfind(path + ", line 4: ", 0), 0u) << message;
  // A position without a background value must fail as well, though its one number is readable.
  platform::replace_file(path, "10\n");
  EXPECT_FALSE(Read_Background_Points_File(path, back, message));
  EXPECT_FALSE(Read_Background_Points_File(dir + "/none.bgr", back, message));
  std::filesystem::remove_all(dir);
}

TEST(PeakFiles, PlainListAndTreorInput) {
  const std::vector<Peak_Entry> peaks{{31.7f, 5000.0f, 120.0f}, {45.45f, 2500.5f, 110.0f}};
  EXPECT_EQ(Peak_List_Text("/d/x.xy", "XYSIGMA", peaks),
            "! Data file : /d/x.xy\n! Format    : XYSIGMA\n! peak_position   peak_intensity    peak_background\n"
            "       31.70000     5000.00000      120.00000\n       45.45000     2500.50000      110.00000\n");
  Treor_Input in;
  in.file_name = "x.xy";
  in.instrument = "XYSIGMA";
  in.wave1 = 1.540599f, in.wave2 = 1.54439f, in.ratio = 0.5f;
  // Near-zero values act in two ways: cem falls back to 20, while mono and merit make their lines
  // vanish from the expected text. choice stays at its default 2, hence CHOICE=3.
  in.cem = 0;
  in.merit = 0;
  in.mono = 0;
  EXPECT_EQ(Treor_Text(in, peaks),
            "! DATA FILE: x.xy\n! INSTRM: XYSIGMA\n! WAVE:   1.54060  1.54439  0.50000\nTreor input parameters\n"
            "      31.70000    5000.00000     120.00000\n      45.45000    2500.50000     110.00000\n \n"
            "  CHOICE=3,\n  WAVE= 1.54060,\n  VOL=  1500.,\n  CEM=  20.,\n  END*\n");
  // The first 30 characters end inside "title", so the expected line stops at "a ti".
  in.title = "NaCl at room temperature, a title longer than thirty";
  in.mono = 125, in.merit = 10, in.cem = 25;
  const std::string t = Treor_Text(in, peaks);
  EXPECT_NE(t.find("\nNaCl at room temperature, a ti\n"), std::string::npos);
  // 125.00 fills all six columns, so no blank follows the equals sign.
  EXPECT_NE(t.find("  MONO=125.00,\n"), std::string::npos);
  EXPECT_NE(t.find("  CEM=  25.,\n  MERIT=  10.,\n  END*\n"), std::string::npos);
}

}  // namespace

namespace {

using namespace TELK_Peak_Files;

TEST(PeakFiles, ItoAndPropagationVectorInputs) {
  const std::vector<Peak_Entry> peaks{{31.7f, 5000.0f, 120.0f}, {45.45f, 2500.5f, 110.0f}};
  Ito_Input ito;
  ito.wave = 1.540599f;
  EXPECT_EQ(Ito_Text(ito, peaks),
            "ITO input parameters\n00 4 0 0 0 3.00 4.50   1.54060 000 3 6 6 6 0\n   0.00000   4.00000  14.00000   0.00000\n"
            "  31.70000\n  45.45000\n0.0 \nEND\n");
  // A zero wavelength replaces the long parameter line by "9" alone.
  ito.wave = 0;
  EXPECT_NE(Ito_Text(ito, peaks).find("\n9\n"), std::string::npos);
  std::string name, lattice, cell;
  // CELL: stands before SPGR:, so the cell is the text between the tags. The expected strings keep
  // the blanks around each piece.
  Sat_Presets("HoMnO3 CELL: 6.1 6.1 11.4 90 90 120 SPGR: P 63 c m", name, lattice, cell);
  EXPECT_EQ(name, "HoMnO3 ");
  EXPECT_EQ(cell, " 6.1 6.1 11.4 90 90 120 ");
  EXPECT_EQ(lattice, " P 63 c m");
  // The same three strings are reused, so this also checks that the lattice left by the previous
  // call is overwritten with the default.
  Sat_Presets("plain", name, lattice, cell);
  EXPECT_EQ(lattice, " P");
  Sat_Input in;
  in.date = Peak_File_Date();
  in.data_file = "/d/x.dat";
  in.title = "HoMnO3", in.lattice = " P", in.cell = " 6 6 11 90 90 120";
  in.output = 2, in.commensurate = true, in.variable = "TOF";
  // The tolerance has blanks on both sides: the trailing one is trimmed and the leading one stays,
  // which together with the two separating blanks gives the three before 2000.00.
  in.wave = "7020.12", in.tolerance = " 2000.00 ", in.k_range = "0 0.5 0 0.5 0 0.5", in.points = "100 100 100";
  const struct {
    const char* plot;
    const char* key;
  } keys[] = {{"----", "2THETA_LIST      2\n"}, {"d-space", "D_LIST      2\n"}, {"s-space", "D*_LIST      2\n"}};
  // in.variable stays "TOF" while the plot's variable changes, so TOFTOL is expected beside each
  // of the list keywords.
  for (const auto& k : keys) {
    in.list_variable = k.plot;
    const std::string t = Sat_Text(in, peaks);
    // The newline before the key and the first peak after it pin the keyword to its own line,
    // directly above the list.
    EXPECT_NE(t.find(std::string("\n") + k.key + "       31.70000"), std::string::npos) << k.plot << "\n" << t;
    EXPECT_NE(t.find("LONG-OUTPUT\nK_COMMENSURATE\nTOFTOL 7020.12   2000.00\nK_RANGE 0 0.5"), std::string::npos) << t;
  }
  // The date comes from the running clock, so only its length and its separators can be checked:
  // slashes at 2 and 5, " at " from 10.
  EXPECT_EQ(in.date.size(), 23u);
  EXPECT_EQ(in.date.substr(2, 1) + in.date.substr(5, 1) + in.date.substr(10, 4), "// at ");
}

}  // namespace

namespace {

using namespace TELK_Peak_Files;

TEST(PeakFiles, IndexingInput) {
  std::vector<Peak_Entry> peaks(12, Peak_Entry{20.5f, 1000, 50});
  Dic_Input in;
  in.date = "29/12/2026 at  6:31:09 ";
  in.file_name = "x.xy", in.instrument = "XYSIGMA", in.title = "Brucite";
  in.wave1 = in.wave2 = 1.54056f, in.ratio = 1;
  in.lines = 20;
  // in and peaks are captured by reference, so a second call sees the changed in.lines. The split
  // keeps only text ended by a newline, which loses nothing because Dic_Text ends each line with
  // one.
  const auto l = [&] {
    std::vector<std::string> v;
    std::string t = Dic_Text(in, peaks);
    for (std::size_t a = 0, b; (b = t.find('\n', a)) != std::string::npos; a = b + 1) v.push_back(t.substr(a, b - a));
    return v;
  };
  auto lines = l();
  ASSERT_EQ(lines.size(), 22u);  // ten header lines, all twelve peaks
  // The date's closing blank is gone, as the writer trims it.
  EXPECT_EQ(lines[1], "# created by Cardomex-2006:29/12/2026 at  6:31:09");
  EXPECT_EQ(lines[4], "! WAVE:   1.54056  1.54056  1.00000");
  EXPECT_EQ(lines[5], " Brucite");
  EXPECT_EQ(lines[6], "  12   2   1   1   1   1   0   0                      ! N,ITYPE,JC,JT,JH,JO,JM,JTR");
  EXPECT_EQ(lines[7], "  25.0  25.0  25.0      0.0   2500.0  90.0 125.0      ! AMAX,BMAX,CMAX,VOLMIN,VOLMAX,BEMIN,BEMAX");
  EXPECT_EQ(lines[8], "  1.54060    0.000    0.000    0.000                  ! WAVE,POIMOL,DENS,DELDEN");
  // 38 characters cover the numbers alone: two of 9 and five of 4. The 1 among the flags is
  // zero_refinement, true by default.
  EXPECT_EQ(lines[9].substr(0, 38), "    0.030   10.000   0   0   1   0   2");
  EXPECT_EQ(lines[10], "      20.50000        1000.000          50.000");
  in.lines = 8;
  lines = l();
  EXPECT_EQ(lines.size(), 22u);  // N = 8, every peak still listed
  // N takes a blank and three digits, hence the four characters compared.
  EXPECT_EQ(lines[6].substr(0, 4), "   8");
}

}  // namespace

// The profile-file reader on small files written here: both layouts, the
// header forms, the tick rows that give the phases, labels and codes, and
// every refusal with its message.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "lib/io/profile_files/profile_files.h"
#include "lib/maths/strings/fortran_io.h"

namespace {

using namespace TELK_Profile_Files;
using fortran_io::write_F;
using fortran_io::write_I;

std::string temp_file(const std::string& name, const std::string& body) {
  const auto dir = std::filesystem::temp_directory_path() / ("prf_reader_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto path = (dir / name).string();
  std::ofstream(path, std::ios::binary) << body;
  return path;
}

std::string header2(int P, int N, float c1 = 0.0f, int flag = -1) {
  std::string s = write_I(P, 3) + write_I(N, 7) + write_F(1.54056, 12, 5) + write_F(1.54439, 12, 5) +
                  write_F(0.1, 12, 5) + write_F(c1, 12, 5) + write_F(0.0, 12, 5);
  // Eight words read as seven fields; nine words with the flag in columns 71-75.
  s += flag >= 0 ? write_I(flag, 5) + write_F(0.0, 12, 5) : write_I(0, 5);
  return s + "\n";
}

std::string point(float x, float yo, float yc, float bg) {
  return write_F(x, 12, 4) + "\t" + write_F(yo, 8, 2) + "\t" + write_F(yc, 8, 2) + "\t" + write_F(yo - yc, 8, 2) +
         "\t" + write_F(bg, 8, 2);
}

std::string tail(int marker, int h, int k, int l, int kv) {
  return write_I(marker, 8) + "\t(" + write_I(h, 3) + write_I(k, 3) + write_I(l, 3) + ")\t" + write_I(kv, 3) +
         write_I(1, 3);
}

// Two phases, four points, three reflections (phase 2 on the second tick
// row), one excluded region over the point of largest intensity.
std::string two_phase(bool side_by_side) {
  std::string s = "Title: test pattern  CELL: 1 2 3   TEMP:  295.50\n" + header2(2, 4);
  s += "     2     1     0     0     1\n";
  s += "0.00000  0.00000\n";  // a region read in two 14-character fields
  s.replace(s.size() - 17, 17, write_F(29.5, 14, 5) + write_F(30.5, 14, 5) + "\n");
  const int step = static_cast<int>(800.0f * 0.0625f);
  const float x[4] = {10, 20, 30, 40}, yo[4] = {100, 200, 800, 300}, yc[4] = {90, 210, 700, 310};
  const float pos[3] = {12, 25, 33};
  const int mk[3] = {0, 0, -step}, hkl[3][3] = {{1, 0, 0}, {1, 1, 0}, {-2, 0, 1}};
  if (!side_by_side) {
    s += " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK\n";
    for (int i = 0; i < 4; ++i) s += point(x[i], yo[i], yc[i], 5) + "\n";
    for (int j = 0; j < 3; ++j) {
      s += write_F(pos[j], 12, 4) + "\t";
      for (int c = 0; c < 4; ++c) s += "        \t";
      s += tail(mk[j], hkl[j][0], hkl[j][1], hkl[j][2], 0) + "\n";
    }
  } else {
    s += " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tBragg\tPosr\t(hkl)\tK\n";
    for (int i = 0; i < 4; ++i) {
      s += point(x[i], yo[i], yc[i], 5);
      if (i < 3) s += "\t" + write_F(pos[i], 12, 4) + "\t" + tail(mk[i], hkl[i][0], hkl[i][1], hkl[i][2], 0);
      s += "\n";
    }
  }
  return s;
}

TEST(PrfReader, BothLayoutsGiveTheSamePair) {
  for (bool side : {false, true}) {
    SCOPED_TRACE(side ? "Prf=-3" : "Prf=3");
    TELK_Pattern_Files::Diffraction_Pattern pat;
    PRF_Reflections r;
    bool error = true;
    std::string message = "kept";
    Read_Prf_File(temp_file(side ? "m3.prf" : "p3.prf", two_phase(side)), pat, r, error, message);
    ASSERT_FALSE(error) << message;
    EXPECT_EQ(message, "kept");
    EXPECT_EQ(pat.title, " test pattern  CELL: 1 2 3   TEMP:  295.50");
    EXPECT_FLOAT_EQ(pat.t_sample, 295.5f);
    EXPECT_EQ(pat.scat_var, "2theta");
    EXPECT_EQ(pat.npts, 4);
    EXPECT_EQ(r.Kind, "PRF");
    EXPECT_FALSE(r.Directory.empty());
    // Zero shift 0.1 removed from points, reflections and regions.
    EXPECT_NEAR(pat.x[0], 9.9f, 1e-5);
    EXPECT_NEAR(r.ref_pos[2], 32.9f, 1e-5);
    EXPECT_NEAR(r.Excluded_Low[0], 29.4f, 1e-5);
    EXPECT_FLOAT_EQ(pat.y_calc[2], 700.0f);
    // The point at 30 lies in the excluded region: y_max from the others.
    EXPECT_FLOAT_EQ(pat.y_max, 310.0f);
    EXPECT_FLOAT_EQ(pat.y_min, 90.0f);
    ASSERT_EQ(r.Num_Reflections, 3);
    EXPECT_EQ(r.Refl_Phase[0], 1);
    EXPECT_EQ(r.Refl_Phase[2], 2);
    EXPECT_EQ(r.ref_label[2], " ( -2  0  1) ph: 2  Lambda:  1");
    EXPECT_EQ(r.hkl_code[2], Pack_Reflection_Code(2, 1, -2, 0, 1));
  }
}

TEST(PrfReader, PackedCodesOfHighPhases) {
  EXPECT_EQ(static_cast<unsigned>(Pack_Reflection_Code(9, 1, 0, 0, 0)) >> 27, 0x1Fu);  // q = -1
  EXPECT_EQ(Pack_Reflection_Code(16, 1, 0, 0, 0) >> 27, -8);
  EXPECT_EQ(Pack_Reflection_Code(1, 1, 1, 2, 3), (1 << 27) + (1 << 24) + (129 << 16) + (130 << 8) + 131);
}

TEST(PrfReader, HeaderFormsChooseTheVariable) {
  struct Case {
    float c1;
    int flag;
    const char* var;
    float lambda1;
  } cases[] = {{10.0f, -1, "2theta", 1.54056f}, {10.00001f, -1, "TOF", 10.00001f},
               {20.0f, 0, "2theta", 1.54056f},  {5.0f, 1, "TOF", 5.0f}};
  for (const auto& c : cases) {
    std::string s = "t\n" + header2(1, 2, c.c1, c.flag) + "0 0 0\n";
    s += " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK\n" + point(1000, 1, 1, 0) + "\n" +
         point(1010, 2, 2, 0) + "\n";
    TELK_Pattern_Files::Diffraction_Pattern pat;
    PRF_Reflections r;
    bool error = true;
    std::string message;
    Read_Prf_File(temp_file("hdr.prf", s), pat, r, error, message);
    ASSERT_FALSE(error) << message;
    EXPECT_EQ(pat.scat_var, c.var) << c.c1;
    EXPECT_NEAR(pat.wavelengths[0], c.lambda1, 1e-5);
    // Time of flight: the zero alone comes off.
    if (std::string(c.var) == "TOF") {
      EXPECT_NEAR(pat.x[0], 999.9f, 1e-3);
    }
  }
}

// A reciprocal-lattice profile under a time-of-flight header: the regions
// before the headings lose the zero alone, the points and reflections after
// them the constant-wavelength shift.
TEST(PrfReader, ReciprocalLatticeProfileTakesTheAngularShift) {
  std::string s = "t\n" + header2(1, 2, 2.0f, 1) + "1 0 1\n" + write_F(29.5, 14, 5) + write_F(30.5, 14, 5) + "\n";
  s += " r.l.u.\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK\tthe rest of a long headings line\n";
  s += point(10, 1, 1, 0) + "\n" + point(20, 2, 2, 0) + "\n";
  s += write_F(12, 12, 4) + "\t";
  for (int c = 0; c < 4; ++c) s += "        \t";
  s += tail(0, 1, 0, 0, 0) + "\n";
  TELK_Pattern_Files::Diffraction_Pattern pat;
  PRF_Reflections r;
  bool error = true;
  std::string message;
  Read_Prf_File(temp_file("rlu.prf", s), pat, r, error, message);
  ASSERT_FALSE(error) << message;
  EXPECT_EQ(pat.scat_var, "r.l.u.");
  EXPECT_NEAR(r.Excluded_Low[0], 29.4f, 1e-4);
  EXPECT_NEAR(pat.x[0], 10.0f - Position_Shift(10.0f, 0.1f, 2.0f, 0.0f), 1e-4);
  EXPECT_NEAR(pat.x[0], 7.90761f, 1e-3);
  EXPECT_NEAR(r.ref_pos[0], 12.0f - Position_Shift(12.0f, 0.1f, 2.0f, 0.0f), 1e-4);
}

// A profile without phases: the counts line holds the number of excluded
// regions alone, and there are no reflections.
TEST(PrfReader, ProfileWithoutPhases) {
  std::string s = "t\n" + header2(0, 2) + "0\n";
  s += " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK\n" + point(10, 5, 4, 1) + "\n" + point(11, 7, 6, 1) + "\n";
  TELK_Pattern_Files::Diffraction_Pattern pat;
  PRF_Reflections r;
  bool error = true;
  std::string message;
  Read_Prf_File(temp_file("nophase.prf", s), pat, r, error, message);
  ASSERT_FALSE(error) << message;
  EXPECT_EQ(r.Num_Phases, 0);
  EXPECT_EQ(r.Num_Reflections, 0);
  EXPECT_EQ(pat.npts, 2);
  EXPECT_FLOAT_EQ(pat.y_max, 7.0f);
  EXPECT_FLOAT_EQ(pat.y_min, 4.0f);
}

TEST(PrfReader, RefusalsNameWhatWasWrong) {
  const std::string good = two_phase(false);
  const std::string heads = " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK\n";
  struct Case {
    const char* what;
    std::string body;
    std::string message_start;
  } cases[] = {
      {"empty", "", "ERROR: Reading line 1"},
      {"one line", "title\n", "ERROR: Reading line 2"},
      {"igor", "IGOR\n" + header2(1, 2), "ERROR: file type IGOR"},
      {"seven words", "t\n  1  2  3  4  5  6  7\n", "Error in number of columns"},
      {"no points", "t\n" + header2(1, 0), "ERROR Format Special: npts <= 0"},
      {"counts", "t\n" + header2(1, 2) + "a b c\n", "Error reading: ic, nvk"},
      {"regions", "t\n" + header2(1, 2) + "0 0 1\nxx\n" + heads, "Error reading excluded regions"},
      {"too many regions", "t\n" + header2(1, 2) + "0 0 101\n", "ERROR: at most 100 excluded regions"},
      {"phases", "t\n" + header2(17, 2) + "0 0 0\n", "ERROR: the number of phases"},
      {"headings", "t\n" + header2(1, 2) + "0 0 0\n Xx\tY\n1\n2\n", "Error! Prf is not => Prf=+3 or Prf=-3!\rLine read:  Xx\tY"},
      {"cut points", good.substr(0, good.find("30.0000")), "Error reading profile for Prf=+3"},
      // A file cut short fails where it ends, however many lines it lacks.
      {"points beyond the file", "t\n" + header2(1, 50) + "0 0 0\n" + heads + point(1, 1, 1, 1) + "\n",
       "Error reading profile for Prf=+3"},
      {"reflections beyond the file", "t\n" + header2(1, 2) + "50 0 0\n" + heads + point(1, 1, 1, 1) + "\n" +
       point(2, 1, 1, 1) + "\n", "Error reading reflections for Prf=+3"},
      {"vectors beyond the file", "t\n" + header2(1, 2) + "0 50 0\n" + heads, "Error reading propagation vectors"},
      {"bad point", "t\n" + header2(1, 2) + "0 0 0\n" + heads + point(1, 1, 1, 1) + "\nabc\tdef\n",
       "Error reading profile for Prf=+3"},
      {"binary", std::string("\x01\x02\x7f\n\xff\xfe\x00\x10\n", 9), "Error in number of columns"},
      {"fitted peaks", "t\nxrft\n", "ERROR: "},
  };
  for (const auto& c : cases) {
    TELK_Pattern_Files::Diffraction_Pattern pat;
    PRF_Reflections r;
    bool error = false;
    std::string message;
    Read_Prf_File(temp_file("bad.prf", c.body), pat, r, error, message);
    EXPECT_TRUE(error) << c.what;
    EXPECT_EQ(message.substr(0, c.message_start.size()), c.message_start) << c.what << ": " << message;
  }
  TELK_Pattern_Files::Diffraction_Pattern pat;
  PRF_Reflections r;
  bool error = false;
  std::string message;
  Read_Prf_File("/nonexistent/none.prf", pat, r, error, message);
  EXPECT_TRUE(error);
  EXPECT_EQ(message, "ERROR 00: File not found");
  EXPECT_EQ(pat.npts, 0);
}

TEST(PrfReader, LabelsOfMagneticAndVectorReflections) {
  // No vectors: kvec 1 and 2 name the kind.  With one vector: its components.
  for (int nvk : {0, 1}) {
    std::string s = "t\n" + header2(1, 2) + "     2     " + std::to_string(nvk) + "     0\n";
    if (nvk) s += write_F(0.5, 10, 5) + write_F(0.0, 10, 5) + write_F(0.25, 10, 5) + "\n";
    s += " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK\n" + point(10, 1, 1, 0) + "\n" +
         point(20, 1, 1, 0) + "\n";
    for (int kv : {1, 2}) {
      s += write_F(15, 12, 4) + "\t";
      for (int c = 0; c < 4; ++c) s += "        \t";
      s += tail(0, 1, 0, 0, nvk ? 1 : kv) + "\n";
    }
    TELK_Pattern_Files::Diffraction_Pattern pat;
    PRF_Reflections r;
    bool error = true;
    std::string message;
    Read_Prf_File(temp_file("mag.prf", s), pat, r, error, message);
    ASSERT_FALSE(error) << message;
    if (nvk == 0) {
      EXPECT_EQ(r.ref_label[0], " (  1  0  0) ph: 1 ->    Mag.");
      EXPECT_EQ(r.ref_label[1], " (  1  0  0) ph: 1 -> Nuc.+Mag.");
    } else {
      EXPECT_EQ(r.ref_label[0], " (  1  0  0) ph: 1, nvk[ 0.5000 0.0000 0.2500]  Lambda:  1");
      EXPECT_EQ(r.Kvector_Text, (std::vector<std::string>{"   0.50000   0.00000   0.25000"})) << "the vector's line as written";
    }
  }
}

}  // namespace

namespace {

using namespace TELK_Profile_Files;

TEST(PrfReader, FittedPeakFiles) {
  const std::string body =
      "Fit of brucite\nanything\n Scattering Variable:   Distance\n Number of points: 4\n Number of peaks : 2\n"
      "   x  yobs  ycal ...\n"
      " 10.0 100 98 2 10 10.05 0 1234.5 0.25 0.5 (0 0 1) first\n"
      " 10.1 200 205 -5 11 10.15 0 777.0 0.3 0.45\n"
      " 10.2 150 149 1 12\n 10.3 120 121 -1 13\n";
  struct Case {
    std::string name, second;
    bool fitted;
  } cases[] = {{"fit.xrf", "anything", true}, {"FIT.XRF", "xrft", true}, {"FIT.XRF", "anything", false}, {"fit.xrf~", "anything", true},
               {"fit.xr", "anything", false}, {"fit.xrf.bak", "anything", false}};
  for (const auto& c : cases) {
    std::string b = body;
    b.replace(b.find("anything"), 8, c.second);
    TELK_Pattern_Files::Diffraction_Pattern pat;
    PRF_Reflections r;
    bool error = true;
    std::string message;
    Read_Prf_File(temp_file(c.name, b), pat, r, error, message);
    if (!c.fitted) {
      EXPECT_TRUE(error) << c.name;
      continue;
    }
    ASSERT_FALSE(error) << message;
    EXPECT_EQ(pat.npts, 4);
    EXPECT_EQ(pat.scat_var, "Distance");
    EXPECT_EQ(pat.legend_x, "Distance (Pixels)");
    EXPECT_FLOAT_EQ(pat.y_calc[1], 205);
    EXPECT_FLOAT_EQ(pat.background[3], 13);
    EXPECT_FLOAT_EQ(pat.y_max, 205);
    EXPECT_FLOAT_EQ(pat.y_min, 98);
    ASSERT_EQ(r.Num_Reflections, 2);
    EXPECT_FLOAT_EQ(r.ref_pos[1], 10.15f);
    EXPECT_EQ(r.Refl_Phase[0], 1);
    EXPECT_EQ(r.ref_label[0], " (0 0 1) first Int.:    1234.5 Fwhm:    0.25 Eta:  0.500");
    EXPECT_EQ(r.ref_label[1], "  Int.:     777.0 Fwhm:    0.30 Eta:  0.450");
  }
  struct Bad {
    std::string body, message;
  } bad[] = {{"t\nxrft\n 3\n Number 4\n", "ERROR: Reading npts in XRF file, ':' is missing!"},
             {"t\nxrft\n\n Number of points: 4\n Peaks: 0\nh\n 1 2 3 4 5\n", "ERROR: Reading numeric line #     2 in XRF file"},
             {"t\nxrft\n\n Number of points: 0\n Peaks: 0\nh\n", "ERROR: Reading npts in XRF file: no points"},
             // counts far beyond the file: refused at its end, no table of that size
             {"t\nxrft\n\n Number of points: 2000000000\n Peaks: 0\nh\n 1 2 3 4 5\n",
              "ERROR: Reading numeric line #     2 in XRF file"},
             {"t\nxrft\n\n Number of points: 1\n Peaks: 2000000000\nh\n 1 2 3 4 5\n",
              "ERROR: Reading npeaks in XRF file"},
             // the file ends at the points line: the peaks are read from it too
             {"t\nxrft\n\n Number of points: 1\n", "ERROR: Reading numeric line #     1 in XRF file"}};
  {
    // More peaks than points: the N lines are all peak lines, and are read;
    // the peaks past them stay as allocated.
    TELK_Pattern_Files::Diffraction_Pattern pat;
    PRF_Reflections r;
    bool error = true;
    std::string message;
    Read_Prf_File(temp_file("more.xrf", "t\nxrft\n\n Number of points: 2\n Peaks: 3\nh\n"
                                        " 10 100 90 10 5 10.1 0 500 0.2 0.5 (1 0 0)\n"
                                        " 11 200 210 -10 6 11.2 0 700 0.3 0.4\n"),
                  pat, r, error, message);
    ASSERT_FALSE(error) << message;
    EXPECT_EQ(pat.npts, 2);
    ASSERT_EQ(r.Num_Reflections, 3);
    ASSERT_EQ(r.ref_label.size(), 3u);
    EXPECT_FLOAT_EQ(r.ref_pos[1], 11.2f);
    EXPECT_FLOAT_EQ(r.ref_pos[2], 0.0f);
    EXPECT_EQ(r.Refl_Phase[2], 1);
    EXPECT_EQ(r.Refl_Kvec[2], 0);
    EXPECT_EQ(r.ref_label[2], "");
    EXPECT_TRUE(pat.use_y && pat.use_y_calc && pat.use_background && pat.background_allocated);
    EXPECT_EQ(r.ref_label[0], " (1 0 0) Int.:     500.0 Fwhm:    0.20 Eta:  0.500");
  }
  {
    // A point line after the peaks is a free-format read of the file: its
    // values may go on over the next line (the older program reads one line).
    for (bool older : {false, true}) {
      TELK_Pattern_Files::Diffraction_Pattern pat;
      PRF_Reflections r;
      bool error = true;
      std::string message;
      Read_Prf_File(temp_file("split.xrf", "t\nxrft\n\n Number of points: 2\n Peaks: 0\nh\n"
                                           " 10 100 90\n 10 5\n 11 200 210 -10 6\n"),
                    pat, r, error, message, false, older);
      if (older) {
        EXPECT_TRUE(error);
        EXPECT_EQ(message, "ERROR: Reading numeric line #     1 in XRF file");
        continue;
      }
      ASSERT_FALSE(error) << message;
      ASSERT_EQ(pat.npts, 2);
      EXPECT_FLOAT_EQ(pat.background[0], 5);
      EXPECT_FLOAT_EQ(pat.x[1], 11);
      EXPECT_FLOAT_EQ(pat.background[1], 6);
      EXPECT_FLOAT_EQ(pat.x_max, 11);
    }
  }
  {
    // The text of a peak line keeps 60 characters, the label 80.
    TELK_Pattern_Files::Diffraction_Pattern pat;
    PRF_Reflections r;
    bool error = true;
    std::string message;
    const std::string text = "(" + std::string(70, 'x');
    Read_Prf_File(temp_file("long.xrf", "t\nxrft\n\n Number of points: 1\n Peaks: 1\nh\n"
                                        " 10 100 90 10 5 10.1 0 500 0.2 0.5 " + text + "\n"),
                  pat, r, error, message);
    ASSERT_FALSE(error) << message;
    ASSERT_EQ(r.Num_Reflections, 1);
    EXPECT_EQ(r.ref_label[0], (" " + text.substr(0, 60) + " Int.:     500.0 Fwhm:    0.20 Eta:  0.500").substr(0, 80));
  }
  {
    // A label is a text of 80 characters: a long peak text leaves no room for the width and mixing.
    const std::string text = "(1 0 0) " + std::string(52, 'a');
    const std::string b = "t\nxrft\n\n Number of points: 1\n Peaks: 1\nh\n 10 100 90 10 5 10.1 0 500 0.2 0.5 " + text + "\n";
    for (bool older : {false, true}) {
      TELK_Pattern_Files::Diffraction_Pattern pat;
      PRF_Reflections r;
      bool error = true;
      std::string message;
      Read_Prf_File(temp_file("long.xrf", b), pat, r, error, message, false, older);
      ASSERT_FALSE(error) << message;
      ASSERT_EQ(r.Num_Reflections, 1);
      const std::string whole = " " + text + " Int.:     500.0 Fwhm:    0.20 Eta:  0.500";
      EXPECT_EQ(r.ref_label[0], older ? whole : whole.substr(0, 80));
    }
  }
  for (const auto& c : bad) {
    TELK_Pattern_Files::Diffraction_Pattern pat;
    PRF_Reflections r;
    bool error = false;
    std::string message;
    Read_Prf_File(temp_file("bad.xrf", c.body), pat, r, error, message);
    EXPECT_TRUE(error);
    EXPECT_EQ(message, c.message);
  }
}

}  // namespace

namespace {

using namespace TELK_Profile_Files;

TEST(PrfReader, IntegratedIntensityAndPairDistributionKinds) {
  TELK_Pattern_Files::Diffraction_Pattern pat;
  PRF_Reflections r;
  bool error = false;
  std::string message = "kept";
  const std::string heads = " Sinthet/lamb       Gobs        Gcal      Sigma     DIF/Sigma  h   k   l   iv\n";
  Read_Prf_File(temp_file("int.prf", "NaCl\n" + heads + " 0.25 100.0 98.0 2.0 1.0 1 1 1 0\n 0.15 50.0 52.0 1.5 -1.3 2 0 0 0\n"),
                pat, r, error, message);
  ASSERT_FALSE(error) << message;
  EXPECT_EQ(r.Kind, "MONO");
  EXPECT_EQ(pat.scat_var, "mono");
  EXPECT_TRUE(pat.use_y && pat.use_y_calc && pat.use_sigma && !pat.use_background);  // no background
  EXPECT_EQ(pat.npts, 2);
  EXPECT_FLOAT_EQ(pat.x_min, 0.15f);
  EXPECT_FLOAT_EQ(pat.y_max, 100);
  EXPECT_FLOAT_EQ(pat.y_min, 50);
  EXPECT_EQ(r.ref_label[1], " (  2  0  0) ph: 1");
  EXPECT_EQ(r.hkl_code[0], Pack_Reflection_Code(1, 1, 1, 1, 1));
  Read_Prf_File(temp_file("empty_int.prf", "NaCl\n" + heads), pat, r, error, message);
  EXPECT_FALSE(error);
  EXPECT_EQ(pat.npts, 0);
  EXPECT_EQ(r.Kind, "PRF");
  // Pair distribution: two pairs files beside the profile (one missing), G(R) times 1000.
  temp_file("a.pairs", "x\n kinds: 2\nx\n       2\n       1\nx\n  Ni-Ni more\nx\n1 2.49 0 12\n2 3.52 0 6\nx\nNi-O\nx\n1 2.09 0 6\n");
  const std::string body = "Ni\n# R G(R)\n Pairs file: a.pairs\n Pairs file: missing.pairs\n Points: 4\nlegend\nlegend\n"
                           " 1.0 0.1 0.01 0.12\n 2.0 0.2 0.02 0.18\n 3.0 0.3 0.03 0.29\n";
  Read_Prf_File(temp_file("g.prf", body), pat, r, error, message);
  ASSERT_FALSE(error);
  EXPECT_EQ(pat.npts, 3);  // the data end before the four points
  EXPECT_FLOAT_EQ(pat.x_min, 0.0f);  // taken over the four places
  EXPECT_FLOAT_EQ(pat.y[1], 200.0f);
  EXPECT_FLOAT_EQ(pat.y_calc[2], 290.0f);
  EXPECT_EQ(pat.scat_var, "Distance");
  EXPECT_TRUE(pat.use_y_calc && pat.use_sigma && pat.sigma_allocated && !pat.use_background);
  ASSERT_EQ(r.Num_Reflections, 3);
  EXPECT_EQ(r.Num_Phases, 2);
  EXPECT_EQ(r.Phase_Num_Kvecs.size(), 2u);  // one vector count a phase
  EXPECT_FLOAT_EQ(r.ref_pos[1], 3.52f);
  EXPECT_EQ(r.ref_label[0], " d=  2.4900 Ni-Ni mult=  12");
  EXPECT_EQ(r.hkl_code[2], 2);
  EXPECT_EQ(r.ref_label[2], " d=  2.0900 Ni-O mult=   6");
  // A pair name that fills its 60 characters without a blank gives no name.
  temp_file("b.pairs", "x\n kinds: 1\nx\n       1\nx\n" + std::string(60, 'N') + "O\nx\n1 1.50 0 2\n");
  Read_Prf_File(temp_file("g3.prf", "Ni\n# R G(R)\n Pairs file: b.pairs\n Points: 1\nlegend\nlegend\n 1.0 0.1 0.01 0.12\n"),
                pat, r, error, message);
  ASSERT_FALSE(error);
  ASSERT_EQ(r.Num_Reflections, 1);
  EXPECT_EQ(r.ref_label[0], " d=  1.5000  mult=   2");
  // Leading blanks of a full name field move to its end: the name is kept.
  temp_file("b.pairs", "x\n kinds: 1\nx\n       1\nx\n  " + std::string(58, 'N') + "O\nx\n1 1.50 0 2\n");
  Read_Prf_File(temp_file("g3.prf", "Ni\n# R G(R)\n Pairs file: b.pairs\n Points: 1\nlegend\nlegend\n 1.0 0.1 0.01 0.12\n"),
                pat, r, error, message);
  ASSERT_FALSE(error);
  ASSERT_EQ(r.Num_Reflections, 1);
  EXPECT_EQ(r.ref_label[0], " d=  1.5000 " + std::string(58, 'N') + " mult=   2");
  // A label holds 80 characters: a longer one loses its end.
  temp_file("b.pairs", "x\n kinds: 1\nx\n       1\nx\n " + std::string(59, 'N') + "\nx\n1 1.50 0 2\n");
  Read_Prf_File(temp_file("g3.prf", "Ni\n# R G(R)\n Pairs file: b.pairs\n Points: 1\nlegend\nlegend\n 1.0 0.1 0.01 0.12\n"),
                pat, r, error, message);
  ASSERT_FALSE(error);
  ASSERT_EQ(r.Num_Reflections, 1);
  EXPECT_EQ(r.ref_label[0], " d=  1.5000 " + std::string(59, 'N') + " mult=   ");
  message = "kept";
  Read_Prf_File(temp_file("g2.prf", "Ni\n# R G(R)\n no count here\n"), pat, r, error, message);
  EXPECT_TRUE(error);
  EXPECT_EQ(message, "kept");
}

// Blank lines of an integrated-intensity list (one left at its end by an
// editor, one between reflections) hold no reflection; a line of asterisks
// is still refused with its number.
TEST(PrfReader, IntegratedIntensityListSkipsBlankLines) {
  TELK_Pattern_Files::Diffraction_Pattern pat;
  PRF_Reflections r;
  bool error = false;
  std::string message;
  const std::string heads = " Sinthet/lamb       Gobs        Gcal      Sigma     DIF/Sigma  h   k   l   iv\n";
  const std::string a = " 0.25 100.0 98.0 2.0 1.0 1 1 1 0\n", b = " 0.15 50.0 52.0 1.5 -1.3 2 0 0 0\n";
  for (const std::string& body : {a + "\n" + b + "\n", a + "   \n" + b + "\n\n"}) {
    Read_Prf_File(temp_file("int_blank.prf", "NaCl\n" + heads + body), pat, r, error, message);
    ASSERT_FALSE(error) << message;
    EXPECT_EQ(pat.npts, 2);
    ASSERT_EQ(r.Num_Reflections, 2);
    EXPECT_FLOAT_EQ(pat.x[1], 0.15f);
    EXPECT_EQ(r.ref_label[1], " (  2  0  0) ph: 1");
    EXPECT_EQ(r.Kind, "MONO");
  }
  // The points of a pair-distribution profile pass over a blank line too.
  Read_Prf_File(temp_file("g_blank.prf", "Ni\n# R G(R)\n Points: 3\nlegend\nlegend\n 1.0 0.1 0.01 0.12\n\n"
                                         " 2.0 0.2 0.02 0.18\n  \n 3.0 0.3 0.03 0.29\n"),
                pat, r, error, message);
  ASSERT_FALSE(error) << message;
  EXPECT_EQ(pat.npts, 3);
  EXPECT_FLOAT_EQ(pat.x[2], 3.0f);
  EXPECT_FLOAT_EQ(pat.y_calc[2], 290.0f);
  Read_Prf_File(temp_file("int_stars.prf", "NaCl\n" + heads + a + "\n ******* 50.0 52.0 1.5 -1.3 2 0 0 0\n"), pat, r,
                error, message);
  EXPECT_TRUE(error);
  EXPECT_NE(message.find("line 5"), std::string::npos) << message;
}

// A distance line that cannot be read keeps the values last read, those of
// the pairs file before it too; the distance is still counted.
TEST(PrfReader, UnreadableDistanceLineKeepsTheValuesBefore) {
  TELK_Pattern_Files::Diffraction_Pattern pat;
  PRF_Reflections r;
  bool error = false;
  std::string message;
  temp_file("c1.pairs", "x\n kinds: 1\nx\n       2\nx\n  Ni-Ni\nx\n1 2.49 0 12\n2 3.52 0 6\n");
  temp_file("c2.pairs", "x\n kinds: 1\nx\n       2\nx\n  O-O\nx\n unreadable\n2 2.80 0 4\n");
  Read_Prf_File(temp_file("c.prf", "NiO\n# R G(R)\n Pairs file: c1.pairs\n Pairs file: c2.pairs\n Points: 1\nlegend\nlegend\n"
                                   " 1.0 0.1 0.01 0.12\n"),
                pat, r, error, message);
  ASSERT_FALSE(error) << message;
  ASSERT_EQ(r.Num_Reflections, 4);
  EXPECT_FLOAT_EQ(r.ref_pos[2], 3.52f);
  EXPECT_EQ(r.Refl_Phase[2], 2);
  EXPECT_EQ(r.ref_label[2], " d=  3.5200 O-O mult=   6");
  EXPECT_EQ(r.ref_label[3], " d=  2.8000 O-O mult=   4");
}

}  // namespace

namespace {

using namespace TELK_Profile_Files;

TEST(PrfReader, OldFixedColumnFiles) {
  // Two phases, three points from 10 to 10.04, z = 0.01; codes of (1 1 1)
  // phase 1 and (2 0 0) phase 2 with wavelength 2; one excluded region.
  const int c1 = Pack_Reflection_Code(1, 1, 1, 1, 1), c2 = Pack_Reflection_Code(2, 2, 2, 0, 0);
  std::string t = "Old NaCl TEMP: 295.0\n3111 old\n  10.040  10.000  0.02000       3\n";
  t += write_I(2, 3) + write_I(3, 7) + write_F(1.54056, 10, 5) + write_F(1.54439, 10, 5) + write_F(0.01, 10, 5) +
       write_F(0.0, 10, 5) + write_F(0.0, 10, 5) + "\n";
  t += write_I(1, 5) + write_I(1, 5) + write_I(0, 3) + write_I(0, 3) + "\n";  // ic 1 1, nvk 0 0
  t += "  100.0   300.0   200.0 \n   98.0   310.0   190.0 \n";
  t += write_I(c1, 10) + write_I(c2, 10) + "\n";
  t += write_F(10.02, 8, 3) + write_F(10.03, 8, 3) + "\n";
  t += write_I(1, 8) + "\n" + write_F(10.03, 8, 3) + write_F(10.05, 8, 3) + "\n";
  TELK_Pattern_Files::Diffraction_Pattern pat;
  PRF_Reflections r;
  bool error = true;
  std::string message;
  Read_Prf_File(temp_file("old.prf", t), pat, r, error, message);
  ASSERT_FALSE(error) << message;
  EXPECT_EQ(pat.npts, 3);
  EXPECT_TRUE(pat.use_y && pat.use_y_calc && pat.use_background && pat.x_allocated);
  EXPECT_NEAR(pat.x[1], 10.01f, 1e-5);  // 10.02 less the zero shift
  EXPECT_FLOAT_EQ(pat.x_min, 10.0f);     // as read
  EXPECT_FLOAT_EQ(pat.y_calc[1], 310);
  EXPECT_FLOAT_EQ(pat.y_max, 310);       // the point at 10.03 lies in the region (10.02 to 10.04)
  EXPECT_EQ(pat.scat_var, "2theta");
  ASSERT_EQ(r.Num_Reflections, 2);
  EXPECT_EQ(r.Refl_Phase[1], 2);
  EXPECT_FLOAT_EQ(r.ref_pos[1], 10.03f);  // positions keep the file's values
  EXPECT_EQ(r.ref_label[1], " (  2  0  0) ph: 2  Lambda:  2");
  EXPECT_NEAR(r.Excluded_Low[0], 10.02f, 1e-5);
  // Cut files name what was missing.
  const std::pair<std::size_t, std::string> cuts[] = {{t.find("  100.0"), "ERROR: reading Yobs values"},
                                                      {t.find(write_I(c1, 10)), "ERROR: loading reflection codes"}};
  for (const auto& [at, says] : cuts) {
    Read_Prf_File(temp_file("old_cut.prf", t.substr(0, at)), pat, r, error, message);
    EXPECT_TRUE(error);
    EXPECT_EQ(message, says);
  }
}

TEST(PrfReader, OldFileWithNinePhases) {
  // Nine phases, one reflection of phase 9 written with a negative code; the
  // second counts line holds its count, its vector count and an excluded count.
  const int code = -((1 << 27) + (1 << 24) + 128 * 65793);
  std::string t = "Nine\n3111 old\n 200.040 200.000  0.02000       3\n";
  t += write_I(9, 3) + write_I(2, 7) + write_F(1.0, 10, 5) + write_F(1.0, 10, 5) + write_F(0.0, 10, 5) +
       write_F(0.0, 10, 5) + write_F(0.0, 10, 5) + "\n";
  for (int k = 0; k < 16; ++k) t += write_I(0, 5);  // phases 1-8: no reflections, no vectors
  t += "\n";
  t += write_I(1, 5) + write_I(0, 5) + write_I(7, 5) + "\n";
  t += "    1.0     2.0 \n    1.5     2.5 \n" + write_I(code, 10) + "\n" + write_F(200.02, 8, 3) + "\n";
  t += write_I(0, 8) + "\n";
  TELK_Pattern_Files::Diffraction_Pattern pat;
  PRF_Reflections r;
  bool error = true;
  std::string message;
  Read_Prf_File(temp_file("old9.prf", t), pat, r, error, message);
  ASSERT_FALSE(error) << message;
  ASSERT_EQ(r.Num_Reflections, 1);
  EXPECT_EQ(r.Refl_Phase[0], 9);
  EXPECT_EQ(r.Num_Excluded, 0);  // the count of the last line replaces the one of the counts line
  EXPECT_EQ(r.ref_label[0], " (  0  0  0) ph: 9  Lambda:  1");
  EXPECT_EQ(pat.scat_var, "TOF");
}

// Five phases whose vector counts were written five wide: values 9 and 10
// of the counts line come from 3-character fields, so the count written for
// phase 4 is read as phase 5's; its vector labels the reflection.
TEST(PrfReader, OldFileWithFivePhasesReadsLaterVectorCountsFromThreeColumns) {
  const int code = Pack_Reflection_Code(5, 1, 1, 0, 0);
  std::string t = "Five\n3111 old\n  10.020  10.000  0.02000       3\n";
  t += write_I(5, 3) + write_I(2, 7) + write_F(1.54056, 10, 5) + write_F(1.54056, 10, 5) + write_F(0.0, 10, 5) +
       write_F(0.0, 10, 5) + write_F(0.0, 10, 5) + "\n";
  for (int v : {0, 0, 0, 0, 1, 0, 0, 0, 1, 0}) t += write_I(v, 5);
  t += "\n    5.0     7.0 \n    4.0     6.0 \n" + write_I(code, 10) + "\n" + write_F(10.01, 8, 3) + "\n";
  t += write_I(0, 8) + "\n" + write_F(0.5, 10, 5) + write_F(0.0, 10, 5) + write_F(0.25, 10, 5) + "\n" + write_I(1, 3) +
       "\n";
  TELK_Pattern_Files::Diffraction_Pattern pat;
  PRF_Reflections r;
  bool error = true;
  std::string message;
  Read_Prf_File(temp_file("old5.prf", t), pat, r, error, message);
  ASSERT_FALSE(error) << message;
  EXPECT_EQ(r.Phase_Num_Kvecs, (std::vector<int>{0, 0, 0, 0, 1}));
  ASSERT_EQ(r.Num_Reflections, 1);
  EXPECT_EQ(r.Refl_Phase[0], 5);
  EXPECT_EQ(r.Refl_Kvec[0], 1);
  EXPECT_EQ(r.ref_label[0], " (  1  0  0) ph: 5, nvk[ 0.5000 0.0000 0.2500]    Lambda:  1");
}

// An old file of no phases: an empty counts line, no reflections; the same
// under the older program's rules.
TEST(PrfReader, OldFileWithoutPhases) {
  std::string t = "None\n3111 old\n  10.020  10.000  0.02000       3\n";
  t += write_I(0, 3) + write_I(2, 7) + write_F(1.54056, 10, 5) + write_F(1.54056, 10, 5) + write_F(0.0, 10, 5) +
       write_F(0.0, 10, 5) + write_F(0.0, 10, 5) + "\n";
  t += "\n    5.0     7.0 \n    4.0     6.0 \n" + write_I(0, 8) + "\n";
  TELK_Pattern_Files::Diffraction_Pattern pat;
  PRF_Reflections r;
  bool error = true;
  std::string message;
  const std::string name = temp_file("old0.prf", t);
  Read_Prf_File(name, pat, r, error, message);
  ASSERT_FALSE(error) << message;
  EXPECT_EQ(r.Num_Phases, 0);
  EXPECT_EQ(r.Num_Reflections, 0);
  ASSERT_EQ(pat.npts, 2);
  EXPECT_FLOAT_EQ(pat.y_calc[1], 6.0f);
  EXPECT_FLOAT_EQ(pat.y_max, 7.0f);
  Read_Prf_File(name, pat, r, error, message, false, true);
  ASSERT_FALSE(error) << message;
  EXPECT_EQ(r.Num_Reflections, 0);
  ASSERT_EQ(pat.npts, 2);
  EXPECT_FLOAT_EQ(pat.y[1], 7.0f);
}

// Lines 3 and 4 shorter than their fields read as if padded with blanks: a
// step written in 6 columns and no version, a count in 5 and no wavelengths.
TEST(PrfReader, OldFileWithShortFixedLines) {
  std::string t = "Short\n3111 old\n  10.040  10.000  0.02\n";
  t += write_I(0, 3) + "    2\n";
  t += "\n    5.0     7.0 \n    4.0     6.0 \n" + write_I(0, 8) + "\n";
  TELK_Pattern_Files::Diffraction_Pattern pat;
  PRF_Reflections r;
  bool error = true;
  std::string message;
  Read_Prf_File(temp_file("old_short.prf", t), pat, r, error, message);
  ASSERT_FALSE(error) << message;
  ASSERT_EQ(pat.npts, 2);
  EXPECT_NEAR(pat.x[1], 10.02f, 1e-5);
  EXPECT_FLOAT_EQ(pat.wavelengths[0], 0.0f);
  // A version field that holds no integer fails line 3.
  Read_Prf_File(temp_file("old_version.prf", "Bad\n3111 old\n  10.040  10.000  0.02000     3.5\n" + t.substr(t.find('\n', t.find("0.02\n")) + 1)),
                pat, r, error, message);
  EXPECT_TRUE(error);
  EXPECT_EQ(message, "ERROR: thmax,thmin,ste,ivers");
}

// A copy owns its arrays: changing the source afterwards leaves it as it was,
// and a longer target loses its extra points.
TEST(PrfReader, CopiesOfAnEntryAreDeep) {
  TELK_Pattern_Files::Diffraction_Pattern a, b;
  a.title = "run 12";
  a.npts = 2;
  a.x = {10.0f, 10.5f};
  a.y = {100.0f, 120.0f};
  b.npts = 3;
  b.x = {1.0f, 2.0f, 3.0f};
  Copy_Diffraction_Pattern(a, b);
  a.x[0] = -1.0f;
  a.title = "changed";
  EXPECT_EQ(b.title, "run 12");
  EXPECT_EQ(b.npts, 2);
  EXPECT_EQ(b.x, (std::vector<float>{10.0f, 10.5f}));
  EXPECT_EQ(b.y, (std::vector<float>{100.0f, 120.0f}));

  PRF_Reflections r, s;
  r.File_Name = "brucite.prf";
  r.Num_Reflections = 1;
  r.ref_pos = {18.6f};
  r.ref_label = {"(  0  0  1)"};
  r.Num_Excluded = 1;
  r.Excluded_Low[0] = 5.0f;
  r.Excluded_High[0] = 8.0f;
  Copy_Prf_Reflections(r, s);
  r.ref_pos[0] = 0.0f;
  r.Excluded_High[0] = 0.0f;
  EXPECT_EQ(s.File_Name, "brucite.prf");
  EXPECT_EQ(s.ref_pos, (std::vector<float>{18.6f}));
  EXPECT_EQ(s.ref_label.at(0), "(  0  0  1)");
  EXPECT_EQ(s.Num_Excluded, 1);
  EXPECT_FLOAT_EQ(s.Excluded_High[0], 8.0f);
}

}  // namespace

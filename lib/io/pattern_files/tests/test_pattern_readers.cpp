// Readers of the pattern formats on small fixtures that show their layouts
// and edge cases (the real files are compared with xylib by the reference test).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "lib/io/pattern_files/pattern_files.h"

namespace PF = TELK_Pattern_Files;
using PF::Diffraction_Pattern;
using PF::Pattern_Unit;

namespace {

// resize() cuts as well as pads, so a text longer than w loses its end. The callers rely on it
// only for lengthening, to give GSAS title and BANK lines their 80 columns.
std::string pad(const std::string& s, std::size_t w) {
  std::string r = s;
  r.resize(w, ' ');
  return r;
}

// Ten-number layout: fields of 8 columns.
std::string ten(const std::vector<float>& v) {
  std::string out;
  // Eight columns and the closing NUL fit easily. A number too wide for "%8.1f" widens its field
  // and would shift the ones after it, so keep the values below 1000000.
  char buf[16];
  for (std::size_t i = 0; i < v.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%8.1f", v[i]);
    out += buf;
    // The two conditions share one newline: with 20 values, i = 19 ends both a row and the list,
    // and no empty line follows. With 15 values the second row ends after five fields.
    if (i % 10 == 9 || i + 1 == v.size()) out += "\n";
  }
  return out;
}

// The reader is a template parameter because the readers differ in their arguments. One that takes
// just the unit and the pattern is passed by name. One with further defaulted parameters needs a
// lambda, since default arguments are lost when a function is passed as a value. The result
// carries no error: that stays in PF::ERR_Patt and PF::ERR_Patt_Mess, so check them before the
// next read.
template <class F>
Diffraction_Pattern read(const std::string& text, F reader) {
  Diffraction_Pattern p;
  Pattern_Unit u(text);
  reader(u, p);
  return p;
}

}  // namespace

TEST(PatternRecord, AllocateAndRelease) {
  PF::Init_Err_Patt();  // the allocation does not clear the state
  Diffraction_Pattern p;
  PF::Allocate_Diffraction_Pattern(p, 5);
  ASSERT_FALSE(PF::ERR_Patt);
  EXPECT_EQ(p.status, std::vector<int>(5, 1));
  EXPECT_EQ(p.x.size(), 5u);
  EXPECT_TRUE(p.use_y && p.use_sigma && p.sigma_allocated && p.sigma_is_variance);
  PF::Allocate_Diffraction_Pattern(p, 0);
  EXPECT_TRUE(PF::ERR_Patt);
  EXPECT_EQ(PF::ERR_Patt_Mess, " Attempt to allocate Diffraction_Pattern with 0-dimension ");
  EXPECT_EQ(p.x.size(), 5u);  // the earlier arrays stay
  PF::Deallocate_Diffraction_Pattern(p, "datasx");
  EXPECT_TRUE(p.status_allocated);  // only whole words count
  // "data" frees sigma, status and y_calc and turns use_sigma off, but leaves the five values of
  // y. After it, a filled y no longer means that sigma may be indexed.
  PF::Deallocate_Diffraction_Pattern(p, "data");
  EXPECT_TRUE(p.sigma.empty() && p.status.empty() && p.y_calc.empty() && !p.use_sigma);
  EXPECT_EQ(p.y.size(), 5u);
}

TEST(FreeFormat, StartLineTitleHeaderLinesAndCounts) {
  std::string body;
  // Eleven counts, 10 to 20, match the range 10 to 15 in steps of 0.5: (15 - 10) / 0.5 + 1 = 11.
  // Several ranges below reuse this body, so a change of its length changes what they test.
  for (int i = 0; i < 11; ++i) body += std::to_string(10 + i) + " ";
  auto p = read("10.0 0.5 15.0 my sample\n" + body + "\n", PF::Read_Pattern_Free);
  ASSERT_FALSE(PF::ERR_Patt) << PF::ERR_Patt_Mess;
  EXPECT_EQ(p.npts, 11);
  EXPECT_EQ(p.title, "my sample");
  EXPECT_FLOAT_EQ(p.x[10], 15.0f);
  // Without deviations in the file the variance is the count itself, here 10 + 3 = 13.
  EXPECT_FLOAT_EQ(p.sigma[3], 13.0f);

  // Seven plain lines are the most that may stand before the range line. A "!" line after them is
  // still accepted, while an eighth plain line is refused.
  const std::string seven = "a\nb\nc\nd\ne\nf\ng\n";
  read(seven + "! Title: from comment\n10 0.5 15 start\n" + body, PF::Read_Pattern_Free);
  EXPECT_FALSE(PF::ERR_Patt);
  p = read(seven + "h\n10 0.5 15\n" + body, PF::Read_Pattern_Free);
  EXPECT_EQ(PF::ERR_Patt_Mess, " Error on Intensity file, Number of Comment lines was exceeded ( > 7) !");
  // Three texts could be the title here: the plain first line, the comment and the words after the
  // range. The comment wins, and its keyword is found in capitals too.
  p = read("plain\n! TITLE wins\n10 0.5 15 start\n" + body, PF::Read_Pattern_Free);
  EXPECT_EQ(p.title, "wins");
  // The title keeps its leading blanks after the one skipped.
  p = read("! Title:   indented  \n10 0.5 15 start\n" + body, PF::Read_Pattern_Free);
  EXPECT_EQ(p.title, "  indented");
  // The range is refused for giving fewer than 11 points, before the number of counts matters: the
  // body holds more than enough of them.
  p = read("10 0.5 14.5\n" + body, PF::Read_Pattern_Free);  // 10 points
  EXPECT_EQ(PF::ERR_Patt_Mess, " Error in Intensity file, Problems reading 2Theta_ini, Step, 2Theta_end !");
  p = read("10 0.5 15\n1 2 3\n", PF::Read_Pattern_Free);
  EXPECT_EQ(PF::ERR_Patt_Mess, " Error in Intensity file, Number of intensities values is wrong!!");
  p = read("1000 5 1050\n" + body, PF::Read_Pattern_Free);
  EXPECT_EQ(p.scat_var, "TOF");
  // Negative intensities keep positive variances.
  p = read("10 0.5 15\n-4 1 2 3 4 5 6 7 8 9 10\n", PF::Read_Pattern_Free);
  EXPECT_FLOAT_EQ(p.sigma[0], 4.0f);
}

TEST(XYSigma, ColumnsTerminatorAndHeader) {
  std::string rows;
  // Row 3 alone has deviation 0, and it sits between rows with 2. This shows that the replacement
  // by unit variance is decided for each point and not for the whole file.
  for (int i = 1; i <= 12; ++i) rows += std::to_string(i) + " " + std::to_string(10 * i) + (i == 3 ? " 0\n" : " 2\n");
  std::string header;
  Diffraction_Pattern p;
  {
    Pattern_Unit u("Title line\nsome header\n! comment\n" + rows + "0 0 0\n");
    PF::Read_Pattern_XYSigma(u, p, false, &header);
  }
  ASSERT_FALSE(PF::ERR_Patt) << PF::ERR_Patt_Mess;
  EXPECT_EQ(p.npts, 12);  // the 0 0 0 line after the tenth point ends the data
  // The third column is a deviation and is stored squared: 2 becomes 4.
  EXPECT_FLOAT_EQ(p.sigma[0], 4.0f);
  EXPECT_FLOAT_EQ(p.sigma[2], 1.0f);  // a zero deviation on its own line
  EXPECT_EQ(header, std::string("some header") + '\0' + "! comment" + '\0');
  // The twelve x values are one apart, yet the flag is false: equal spacing in the file does not
  // by itself set constant_step.
  EXPECT_FALSE(p.constant_step);

  // A bare x y file: the first line is a point, the last line too.
  p = read("1 5\n2 7\n3 9", [](Pattern_Unit& u, Diffraction_Pattern& q) { PF::Read_Pattern_XYSigma(u, q); });
  EXPECT_EQ(p.npts, 3);
  EXPECT_FLOAT_EQ(p.y[2], 9.0f);
  // With two columns the variance is taken from the intensity, so the point (2, 7) gets 7.
  EXPECT_FLOAT_EQ(p.sigma[1], 7.0f);
  EXPECT_FLOAT_EQ(p.step, 1.0f);
  // One point: no division by zero for the step.
  p = read("1 5\n", [](Pattern_Unit& u, Diffraction_Pattern& q) { PF::Read_Pattern_XYSigma(u, q); });
  EXPECT_EQ(p.npts, 1);
  EXPECT_FLOAT_EQ(p.step, 0.0f);
}

TEST(XYSigma, XydataMultipliersAndResampling) {
  // The data start after the sixth line below XYDATA, which is why L5 and L6 fill up the header.
  // In the INTER line, 0.5 multiplies x and 2.0 multiplies both y and the deviation.
  const std::string head = "XYDATA\n# Legend_X 2theta\nTITLE t\nINTER 0.5 2.0 2 0.0\nTEMP 300\nL5\nL6\n";
  std::string header;
  auto p = read(head + "10 1 1\n12 2 1\n14 3 1\n",
                [&header](Pattern_Unit& u, Diffraction_Pattern& q) { PF::Read_Pattern_XYSigma(u, q, false, &header); });
  ASSERT_FALSE(PF::ERR_Patt) << PF::ERR_Patt_Mess;
  // Every header line after the first, each closed by a NUL.
  const char nul = '\0';
  EXPECT_EQ(header, std::string("# Legend_X 2theta") + nul + "TITLE t" + nul + "INTER 0.5 2.0 2 0.0" + nul + "TEMP 300" +
                        nul + "L5" + nul + "L6" + nul);
  EXPECT_EQ(p.legend_x, "2theta");
  EXPECT_FLOAT_EQ(p.t_sample, 300.0f);
  // The second row, 12 2 1, becomes x = 12 * 0.5 = 6 and y = 2 * 2 = 4. Its deviation 1 * 2 = 2 is
  // scaled before it is squared, which gives the variance 4.
  EXPECT_FLOAT_EQ(p.x[1], 6.0f);
  EXPECT_FLOAT_EQ(p.y[1], 4.0f);
  EXPECT_FLOAT_EQ(p.sigma[1], 4.0f);
  EXPECT_TRUE(p.constant_step);
  // Resampled on the grid: x holds the grid.
  std::string rows;
  // These are 21 rows from 10 to 20, 0.5 apart. The INTER line below asks for a step of 0.25,
  // which would need (20 - 10) / 0.25 + 1 = 41 points.
  for (int i = 0; i <= 20; ++i) rows += std::to_string(10.0 + 0.5 * i) + " " + std::to_string(i) + "\n";
  p = read("XYDATA\nINTER 1 1 1 0.25\nx\nx\nx\nx\n" + rows,
           [](Pattern_Unit& u, Diffraction_Pattern& q) { PF::Read_Pattern_XYSigma(u, q); });
  ASSERT_FALSE(PF::ERR_Patt) << PF::ERR_Patt_Mess;
  EXPECT_EQ(p.npts, 21);  // 41 grid points do not fit the 27 lines: n points kept
  // The 21 points kept still span 10 to 20, so they lie 10 / 20 = 0.5 apart and x[1] is 10.5
  // rather than 10.25.
  EXPECT_FLOAT_EQ(p.x[1], 10.5f);
}

TEST(XYSigma, GrHeader) {
  auto p = read("#L r(A)\ntitle= first\n#L r(A)\n1 2 0 0.1\n2 3 0 0.1\n",
                [](Pattern_Unit& u, Diffraction_Pattern& q) { PF::Read_Pattern_XYSigma(u, q, true); });
  ASSERT_FALSE(PF::ERR_Patt) << PF::ERR_Patt_Mess;
  EXPECT_EQ(p.npts, 2);
  EXPECT_EQ(p.title, "first");
  EXPECT_EQ(p.scat_var, "Distance");
  // These rows have four numbers and the deviation is the fourth: 0.1 squared is 0.01. The third,
  // 0, plays no part in the variance.
  EXPECT_NEAR(p.sigma[0], 0.01f, 1e-6f);
}

TEST(Socabim, GrowsWithoutStepCountAndCountsPerSecond) {
  std::string data;
  for (int i = 0; i < 9000; ++i) data += (i % 10 == 9) ? "5\n" : "5 ";
  auto p = read("_START=10\n_STEPSIZE=0.02\n_COUNTS\n" + data + "\n", PF::Read_Pattern_Socabim);
  ASSERT_FALSE(PF::ERR_Patt) << PF::ERR_Patt_Mess;
  EXPECT_EQ(p.npts, 9000);  // beyond the 7501 points up to 160 degrees
  // A line in this layout holds an angle followed by several rates. Both lines give two points
  // each, and x comes from the start and the step: the fourth point is at 10 + 3 * 0.1 = 10.3.
  p = read("_START=10\n_STEPSIZE=0.1\n_2THETACPS\n10.0;4;8\n10.2;12;-6\n", PF::Read_Pattern_Socabim);
  ASSERT_FALSE(PF::ERR_Patt) << PF::ERR_Patt_Mess;
  EXPECT_EQ(p.npts, 4);
  // A negative rate is kept as it is, while its variance uses the absolute value, so variances do
  // not turn negative.
  EXPECT_FLOAT_EQ(p.y[3], -6.0f);
  EXPECT_FLOAT_EQ(p.sigma[3], 6.0f);  // no _STEPTIME: 1 second
  EXPECT_FLOAT_EQ(p.x[3], 10.3f);
  p = read("_STEPTIME=2\n_START=10\n_STEPSIZE=0.1\n_CPS\n4 8 x 9\n", PF::Read_Pattern_Socabim);
  EXPECT_EQ(p.npts, 2);  // exactly the values read
  // A rate r measured for t seconds stands for r * t counts, so its variance is r / t: 8 / 2 = 4.
  // The word x ends the data, and the 9 behind it is not read.
  EXPECT_FLOAT_EQ(p.sigma[1], 4.0f);
  // Without _START and _STEPSIZE no range can be formed, so the scan is refused although it holds
  // two counts.
  p = read("_COUNTS\n1 2\n", PF::Read_Pattern_Socabim);
  EXPECT_EQ(PF::ERR_Patt_Mess, " Error in Intensity file, Number of points negative or zero!");
}

TEST(JcpFile, LastLineStaysInsideTheArrays) {
  // NPOINTS agrees with the range, (10.6 - 10) / 0.1 + 1 = 7. The lines hold five counts each, so
  // the second covers indices 5 to 9 while only 5 and 6 exist. Its last three numbers must not be
  // stored.
  const std::string t =
      "jcp title\n##$WAVELENGTH ALPHA1= 1.54\n## FIRSTX= 10\n## LASTX= 10.6\n## DELTAX= 0.1\n## NPOINTS= 7\n"
      "## XYDATA= X++<Y..Y>\n   10.000     100.000     101.000     102.000     103.000     104.000\n"
      "   10.500     105.000     106.000     107.000     108.000     109.000\n## END=\n";
  auto p = read(t, PF::Read_Pattern_JCP);
  ASSERT_FALSE(PF::ERR_Patt) << PF::ERR_Patt_Mess;
  EXPECT_EQ(p.npts, 7);
  EXPECT_FLOAT_EQ(p.y[6], 106.0f);
  EXPECT_FLOAT_EQ(p.x[6], 10.6f);
  EXPECT_EQ(p.y.size(), 7u);
  // All seven counts are still in the text, but a file that stops before its END line is an error.
  read(t.substr(0, t.find("## END=")), PF::Read_Pattern_JCP);
  EXPECT_EQ(PF::ERR_Patt_Mess, " Error reading a profile JCP-DATA file: end of file");
}

TEST(XrdmlFile, TwoScansAndMissingCounts) {
  // This text leaves xrdMeasurements and xrdMeasurement open, so each use has to append both
  // closing tags after its scans.
  const std::string head =
      "<?xml version=\"1.0\"?><xrdMeasurements xmlns=\"http://www.xrdml.com/XRDMeasurement/2.0\"><xrdMeasurement>"
      "<usedWavelength><kAlpha1 unit=\"Angstrom\">1.54</kAlpha1><kAlpha2 unit=\"Angstrom\">1.544</kAlpha2>"
      "<kBeta unit=\"Angstrom\">1.39</kBeta><ratioKAlpha2KAlpha1>0.5</ratioKAlpha2KAlpha1></usedWavelength>";
  auto scan = [](const std::string& counts) {
    return "<scan><dataPoints><positions axis=\"2Theta\" unit=\"deg\"><startPosition>10</startPosition>"
           "<endPosition>10.08</endPosition></positions>" + counts + "</dataPoints></scan>";
  };
  auto p = read(head + scan("<counts unit=\"counts\">1 2\n3 4 5</counts>") +
                    scan("<intensities unit=\"counts\">10 20 30 40 50</intensities>") + "</xrdMeasurement></xrdMeasurements>",
                PF::Read_Pattern_XRDML);
  ASSERT_FALSE(PF::ERR_Patt) << PF::ERR_Patt_Mess;
  EXPECT_EQ(p.npts, 5);
  // The step is not in the file. It follows from the two positions and the number of counts:
  // (10.08 - 10) / (5 - 1) = 0.02.
  EXPECT_NEAR(p.step, 0.02f, 1e-6f);
  // The scans are added point by point even though one uses counts and the other intensities: 5 +
  // 50 = 55. The line break inside the first list separates numbers like a blank.
  EXPECT_FLOAT_EQ(p.y[4], 55.0f);
  EXPECT_FLOAT_EQ(p.wavelengths[3], 1.39f);
  read(head + scan("") + "</xrdMeasurement></xrdMeasurements>", PF::Read_Pattern_XRDML);
  EXPECT_TRUE(PF::ERR_Patt);
  EXPECT_NE(PF::ERR_Patt_Mess.find("<intensities unit=\"counts\">"), std::string::npos);
  // Badly nested tags have to end in the reader's error state like any other bad input, not in an
  // exception that leaves the reader.
  read("<a><b></a>", PF::Read_Pattern_XRDML);
  EXPECT_TRUE(PF::ERR_Patt);
}

TEST(Gsas, BankTypesAndFailures) {
  const std::string title = pad("GSAS test", 80) + "\n";
  // STD without bank word: centidegrees, counter counts.
  std::string std_data = " 0   200 4   200 1   300 1   400\n";
  // A field of eight columns is a two-digit counter number and a six-digit count. The variance is
  // the count over the number of counters, with 0 taken as 1: 200 / 1 = 200, then 200 / 4 = 50.
  // The BANK values are divided by 100, so 1000 and 5 become 10 and 0.05 degrees.
  auto p = read(title + pad("BANK 1 4 1 CONST 1000.0 5.0 0 0 STD", 80) + "\n" + std_data,
                [](Pattern_Unit& u, Diffraction_Pattern& q) { PF::Read_Pattern_GSAS(u, q); });
  ASSERT_FALSE(PF::ERR_Patt) << PF::ERR_Patt_Mess;
  EXPECT_FLOAT_EQ(p.x_min, 10.0f);
  EXPECT_FLOAT_EQ(p.step, 0.05f);
  EXPECT_FLOAT_EQ(p.sigma[0], 200.0f);
  EXPECT_FLOAT_EQ(p.sigma[1], 50.0f);
  EXPECT_FLOAT_EQ(p.x[3], 10.15f);
  // Bank 12 of a TOF file, ESD data.
  const std::string esd = "   100.0    10.0   200.0    20.0\n";
  p = read(title + "BANK 1 2 1 CONST 1000 5 0 0 ESD\n" + esd + "BANK 12 2 1 CONST 2000 5 0 0 ESD\n" + esd,
           [](Pattern_Unit& u, Diffraction_Pattern& q) { PF::Read_Pattern_GSAS(u, q, std::string("TOF12")); });
  ASSERT_FALSE(PF::ERR_Patt) << PF::ERR_Patt_Mess;
  // Both banks hold the same data, so the start value is what tells them apart. Getting 2000 shows
  // that TOF12 was matched as the number 12 and not as bank 1.
  EXPECT_FLOAT_EQ(p.x_min, 2000.0f);
  EXPECT_FLOAT_EQ(p.sigma[1], 400.0f);
  // ALT RALF: x/32, intensities per bin width, one point fewer.
  const std::string ralf = "    3200    10.   1.    3264    20.   2.    3328    30.   3.\n";
  p = read(title + "BANK 1 3 1 RALF 3200 64 0 0 ALT\n" + ralf,
           [](Pattern_Unit& u, Diffraction_Pattern& q) { PF::Read_Pattern_GSAS(u, q, std::string("TOF1")); });
  ASSERT_FALSE(PF::ERR_Patt) << PF::ERR_Patt_Mess;
  // The last point only closes the bin before it. The first bin runs from 3200 / 32 = 100 to 3264
  // / 32 = 102, and its intensity is 10 / 2 * 1000 = 5000.
  EXPECT_EQ(p.npts, 2);
  EXPECT_FLOAT_EQ(p.x[0], 100.0f);
  EXPECT_FLOAT_EQ(p.y[0], 5000.0f);
  // ALT CONST: start and step of the BANK line as written, the end the last x read.
  p = read(title + "BANK 1 3 1 CONST 99.5 2.5 0 0 ALT\n" + ralf,
           [](Pattern_Unit& u, Diffraction_Pattern& q) { PF::Read_Pattern_GSAS(u, q, std::string("TOF1")); });
  ASSERT_FALSE(PF::ERR_Patt) << PF::ERR_Patt_Mess;
  EXPECT_EQ(p.npts, 3);
  // The x values come from the data, 3200 / 32 = 100, and lie 2 apart, so x_min + i * step does
  // not reproduce them for such a bank.
  EXPECT_FLOAT_EQ(p.x[0], 100.0f);
  EXPECT_FLOAT_EQ(p.x_min, 99.5f);
  EXPECT_FLOAT_EQ(p.step, 2.5f);
  EXPECT_FLOAT_EQ(p.x_max, 104.0f);
  EXPECT_FLOAT_EQ(p.sigma[1], 4.0f);

  struct Case {
    std::string text;
    std::string bank;
    std::string message;
  };
  // The messages are compared in full, so their blanks and wording are part of the contract. In
  // the first text BANK comes only on the eighth line and counts as not found. The third text asks
  // for four points while esd holds two.
  const std::vector<Case> cases{
      {"a\nb\nc\nd\ne\nf\ng\nBANK 1 2 1 CONST 0 1\n", "", " => Error in the input GSAS-file: BANK not found!"},
      {title + "BANK 1 2 1 CONST 0 1 0 0 ESD\n" + esd, "TOF3", " Error in Intensity file, BANK number:  3 not found!"},
      {title + "BANK 1 4 1 CONST 0 1 0 0 ESD\n" + esd, "TOF1",
       " Error in Intensity file, the GSAS data block is shorter than the BANK line says!"},
      {title + "BANK 1 2 1 CONST 0 1 0 0 FXYE\n" + esd, "TOF1", " Error in Intensity file, unknown GSAS data type: FXYE"},
      {title + "BANK 1 2 1\n" + esd, "TOF1", " Error in Intensity file, the BANK line lacks BINTYP or BCOEF values"},
      {title + "BANK 1 2 1 RALF 0 1 0 0 ESD\n" + esd, "TOF1", " => Only BINTYP=CONST is allowed for ESD data"},
      {title + "BANK 1 0 1 CONST 0 1 0 0 ESD\n", "TOF1", " Error in Intensity file, check your instr parameter!"},
  };
  for (const auto& c : cases) {
    Diffraction_Pattern q;
    Pattern_Unit u(c.text);
    PF::Read_Pattern_GSAS(u, q, std::string(c.bank));
    EXPECT_EQ(PF::ERR_Patt_Mess, c.message) << c.text;
  }
}

TEST(OldFormats, Pl1OldHrptNls) {
  // PL1 old: 21 points; counter 0 counts as 1, counter 2 halves the variance.
  std::string pairs;
  for (int i = 0; i < 21; ++i) pairs += (i == 1 ? " 2    50" : " 0    50") + std::string(i % 10 == 9 ? "\n" : "");
  auto p = read("10 0.1 12\n" + pairs + "\n", PF::Read_Pattern_PL1_Old);
  ASSERT_FALSE(PF::ERR_Patt) << PF::ERR_Patt_Mess;
  EXPECT_EQ(p.npts, 21);
  EXPECT_FLOAT_EQ(p.sigma[0], 50.0f);
  EXPECT_FLOAT_EQ(p.sigma[1], 25.0f);
  // HRPT: 20 points accepted, 19 refused; too few intensities leave zeros.
  std::vector<float> y(20, 9.0f);
  p = read("t\nl2\n10 0.1 11.9\n" + ten(y), PF::Read_Pattern_HRPT);
  ASSERT_FALSE(PF::ERR_Patt) << PF::ERR_Patt_Mess;
  EXPECT_FLOAT_EQ(p.sigma[19], 9.0f);
  // The text still holds 20 counts. It is the range, (11.8 - 10) / 0.1 + 1 = 19 points, that
  // causes the refusal.
  read("t\nl2\n10 0.1 11.8\n" + ten(y), PF::Read_Pattern_HRPT);
  EXPECT_EQ(PF::ERR_Patt_Mess, " Number of points too low! check your instr parameter!");
  p = read("t\nl2\n10 0.1 11.9\n" + ten(std::vector<float>(15, 1.0f)), PF::Read_Pattern_HRPT);
  ASSERT_FALSE(PF::ERR_Patt) << PF::ERR_Patt_Mess;
  EXPECT_EQ(p.npts, 20);
  EXPECT_FLOAT_EQ(p.y[14], 1.0f);
  EXPECT_FLOAT_EQ(p.y[15], 0.0f);
  // A missing HRPT count gets variance 0, unlike the NLS reader below, which puts 1 in place of a
  // zero variance.
  EXPECT_FLOAT_EQ(p.sigma[19], 0.0f);
  // The replacement covers exactly the second field, columns 9 to 16, so the other numbers keep
  // their places and only that one is unreadable.
  read("t\nl2\n10 0.1 11.9\n" + ten(std::vector<float>(20, 1.0f)).replace(8, 8, "     x.0"), PF::Read_Pattern_HRPT);
  EXPECT_EQ(PF::ERR_Patt_Mess, " Error in Intensity file (intensities), check your instr parameter!");
  // A range of far more points than the file can hold is a damaged line.
  read("t\nl2\n10 0.000001 160\n" + ten(y), PF::Read_Pattern_HRPT);
  EXPECT_EQ(PF::ERR_Patt_Mess,
            " The range of the third line gives 150000001 points, far more than the file holds, check your instr "
            "parameter!");
  // NLS: every block read, the last one partial; zero deviations give variance 1.
  std::string nls = "! comment\n10 0.1 12.4\n";
  // A block is a row of intensities followed by a row of deviations. Blocks of 10, 10 and 5 points
  // make the 25 of the range, (12.4 - 10) / 0.1 + 1. The intensities 100, 101 and 102 show which
  // block a point came from.
  for (int b = 0; b < 3; ++b) {
    const int k = b < 2 ? 10 : 5;
    nls += ten(std::vector<float>(k, 100.0f + b)) + ten(std::vector<float>(k, b == 0 ? 0.0f : 3.0f));
  }
  p = read(nls, PF::Read_Pattern_NLS);
  ASSERT_FALSE(PF::ERR_Patt) << PF::ERR_Patt_Mess;
  EXPECT_EQ(p.npts, 25);
  EXPECT_FLOAT_EQ(p.y[24], 102.0f);
  EXPECT_FLOAT_EQ(p.sigma[0], 1.0f);
  EXPECT_FLOAT_EQ(p.sigma[24], 9.0f);
}

TEST(CounterLayouts, Pl2Fl2Pl1TimeVariable) {
  // PL2: a complete file without trailing text is read.
  std::string l4(112, ' ');
  // The fields are found by column, so each replacement is exactly as long as the part it covers.
  // A longer or shorter one would move all the fields after it.
  l4.replace(0, 13, "      100000.");
  l4.replace(23, 8, "  10.000");
  l4.replace(76, 9, "    0.100");
  l4.replace(85, 9, "  300.000");
  l4.replace(103, 9, "  299.000");
  auto p = read("x\ntitle a\ntitle b\n" + l4 + "\n   3\n 0     200 2     200 1      50\n", PF::Read_Pattern_PL2);
  ASSERT_FALSE(PF::ERR_Patt) << PF::ERR_Patt_Mess;
  EXPECT_EQ(p.title, "title a title b");
  // Counter number 0 counts as one, so the variance stays 200. The second point was seen by two
  // counters: 200 / 2 = 100.
  EXPECT_FLOAT_EQ(p.sigma[0], 200.0f);
  EXPECT_FLOAT_EQ(p.sigma[1], 100.0f);
  EXPECT_FLOAT_EQ(p.x_max, 10.2f);
  EXPECT_FLOAT_EQ(p.t_sample, 299.0f);
  // FL2 without sigmas: variances scaled by normalisation / monitor.
  p = read("t\n2\n3\n! c\n3 10 20 0 1000 500\n1 0.5 2\n4 5 6\n", PF::Read_Pattern_FL2);
  ASSERT_FALSE(PF::ERR_Patt) << PF::ERR_Patt_Mess;
  EXPECT_FLOAT_EQ(p.sigma[2], 12.0f);
  EXPECT_FLOAT_EQ(p.monitor, 1000.0f);
  // The 1 as fourth number announces a row of deviations after the intensities. They are squared
  // without further scaling, so 2 gives 4, and one as small as 0.0005 is treated as missing and
  // gives variance 1.
  p = read("t\n2\n3\n3 10 20 1 1000 500\n1 0.5 2\n4 5 6\n0.0005 2 3\n", PF::Read_Pattern_FL2);
  EXPECT_FLOAT_EQ(p.sigma[0], 1.0f);
  EXPECT_FLOAT_EQ(p.sigma[1], 4.0f);
  read("t\n2\n3\n! only comments\n", PF::Read_Pattern_FL2);
  EXPECT_EQ(PF::ERR_Patt_Mess, " Error in Intensity file, check your instr parameter! ");
  // PL1: end line after two data lines counts the first line only.
  std::string line10, end;
  for (int i = 0; i < 10; ++i) line10 += " 2   100";
  // The negative count marks the end of the data, and the blanks fill the line to the width of ten
  // fields.
  end = " 1 -1000" + std::string(72, ' ');
  p = read("t\n" + pad("", 16) + "   0.500\n  10.000\n    2000    1000\n" + line10 + "\n" + line10 + "\n" + end + "\n",
           PF::Read_Pattern_PL1);
  ASSERT_FALSE(PF::ERR_Patt) << PF::ERR_Patt_Mess;
  EXPECT_EQ(p.npts, 10);
  // The variance is 100 * 2 / 2: the ratio 2000 / 1000 of the header line multiplies it and the
  // two counters divide it.
  EXPECT_FLOAT_EQ(p.sigma[0], 100.0f);  // ratio 2, counter 2
  // Time variable: intensities scaled to the mean counting time.
  const auto time_variable = [](Pattern_Unit& u, Diffraction_Pattern& d) { PF::Read_Pattern_Time_Variable(u, d); };
  // The times are 1 and 3, with mean 2. The counts become 10 / 1 * 2 = 20 and 30 / 3 * 2 = 20, and
  // the variance is the scaled count. A zero time cannot be divided by, hence the refusal below.
  p = read("t\n2\n3\n4\n1 1 2\n     1        10     3        30\n", time_variable);
  ASSERT_FALSE(PF::ERR_Patt) << PF::ERR_Patt_Mess;
  EXPECT_FLOAT_EQ(p.y[0], 20.0f);
  EXPECT_FLOAT_EQ(p.sigma[1], 20.0f);
  read("t\n2\n3\n4\n1 1 2\n     1        10     0        30\n", time_variable);
  EXPECT_EQ(PF::ERR_Patt_Mess, " Zero time in *.DAT ");
  // raw counts: as written, the zero time read too
  p = read("t\n2\n3\n4\n1 1 2\n     1        10     0        30\n",
           [](Pattern_Unit& u, Diffraction_Pattern& d) { PF::Read_Pattern_Time_Variable(u, d, true); });
  ASSERT_FALSE(PF::ERR_Patt) << PF::ERR_Patt_Mess;
  EXPECT_FLOAT_EQ(p.y[1], 30.0f);
  EXPECT_FLOAT_EQ(p.sigma[1], 30.0f);
}

TEST(IsisBanks, RalfAndPoints) {
  std::vector<Diffraction_Pattern> pats(7);
  std::string t = "isis title\nfac_y 1.0\nBANK 1 RALF\n";
  for (int i = 0; i <= 4; ++i) t += std::to_string(1000 + 10 * i) + " " + std::to_string(20 * (i + 1)) + " 2\n";
  t += "BANK 2\n1000 5 0\n1010 6 0\n0 0 0\n1020 7 0\n";
  Pattern_Unit u(t);
  // n goes in as the largest number of banks allowed and comes back as the number read, so it is
  // set again before each call.
  int n = 7;
  PF::Read_ISIS_Banks(u, pats, n);
  ASSERT_FALSE(PF::ERR_Patt) << PF::ERR_Patt_Mess;
  EXPECT_EQ(n, 2);
  EXPECT_EQ(pats[0].npts, 4);
  EXPECT_FLOAT_EQ(pats[0].y[0], 2.0f);  // 20 over a bin of 10
  // The deviation is divided by the bin width before it is squared: (2 / 10)^2 = 0.04. The fac_y
  // line sets the factor to 1.
  EXPECT_FLOAT_EQ(pats[0].sigma[0], 0.04f);
  // The 0 0 0 line ends bank 2 after two rows, so the row at 1020 is not read.
  EXPECT_EQ(pats[1].npts, 1);  // RALF for the whole file: the last point closes the bin
  EXPECT_EQ(pats[1].title, "isis title");
  Pattern_Unit u1("t\nBANK 1\n1 1 1\n2 2 2\n");
  n = 7;
  PF::Read_ISIS_Banks(u1, pats, n);
  // Without a fac_y line the factor is 1000: the deviation 2 becomes 2000, and its square is
  // 4.0e6.
  EXPECT_FLOAT_EQ(pats[0].sigma[1], 4.0e6f);  // variances of the scaled intensities
  n = 1;
  Pattern_Unit u2("t\nBANK 1\n1 1 1\nBANK 2\n1 1 1\n");
  PF::Read_ISIS_Banks(u2, pats, n);
  EXPECT_EQ(PF::ERR_Patt_Mess, " Error in Intensity file, wrong number of patterns !");
}

TEST(PatternRecord, LineCountOnEveryAlignment) {
  // Lines of every length across the eight-byte steps of the count, with
  // and without a last newline, CR LF endings and bytes with the high bit.
  for (int len = 0; len < 20; ++len) {
    std::string text;
    int lines = 0;
    // '\x8a' is a newline with the high bit set, so a count that drops that bit would take it for
    // a line end. CR LF has to count once. Changing len shifts where the newlines fall within the
    // eight-byte steps.
    for (int k = 0; k < 7; ++k, ++lines) text += std::string(static_cast<std::size_t>((len + k) % 11), k % 2 ? '\x8a' : 'x') + (k % 3 ? "\n" : "\r\n");
    EXPECT_EQ(Pattern_Unit(text).line_count(), lines) << len;
    EXPECT_EQ(Pattern_Unit(text + "tail").line_count(), lines + 1) << len;
  }
  EXPECT_EQ(Pattern_Unit("").line_count(), 0);
  // Nine newlines fill one step of eight and leave one over, so both the fast part and the
  // remainder have to count.
  EXPECT_EQ(Pattern_Unit("\n\n\n\n\n\n\n\n\n").line_count(), 9);
}

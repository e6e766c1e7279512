// Dispersion, magnetic form-factor and X-ray form-factor tables.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "lib/crystal/chem_tables/chem_tables.h"
#include "lib/maths/strings/string_utilities.h"

using namespace TELK_Scattering_Chemical_Tables;

namespace {

// Splits at white space and brings each word to the record width, so "JO1" with width 4 becomes
// "JO1 ". A longer word would be cut.
std::vector<std::string> words(const std::string& text, std::size_t width) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) {
    w.resize(width, ' ');
    out.push_back(w);
  }
  return out;
}

// Position (1-based) of the first key equal in all characters, 0 when none.
template <class T, class Key>
int search(const std::vector<T>& table, const std::string& code, Key key) {
  // The key is a pointer to a data member, which lets one loop serve tables with a Code and tables
  // with a Symbol. The text must already have the padding and case of the table. With duplicates
  // the lowest position wins.
  for (std::size_t i = 0; i < table.size(); ++i)
    if (table[i].*key == code) return static_cast<int>(i) + 1;
  return 0;
}

// At s = 0 each exponential is 1, so the result is c plus the four a values; for "o-2" that is
// 1.594 + 4.758 + 3.637 = 9.989. A term with a = 0 and b = 0 adds nothing, so shorter expansions
// need no special case.
float xray_f(const Xray_Form_Type& e, float s) {
  float f = e.c;
  for (int k = 0; k < 4; ++k) f += e.a[k] * std::exp(-e.b[k] * s * s);
  return f;
}

}  // namespace

// ---- Anomalous dispersion

TEST(AnomalousDisp, ClassicRowsAndSymbols) {
  // Positions are 1-based, and the five values run in the order Cr, Fe, Cu, Mo, Ag. Iron, position
  // 26, therefore has f' = -1.179 and f'' = 3.204 in the third, Cu, column.
  struct Classic {
    int pos;
    std::array<float, 5> fp, fpp;
  };
  const Classic classic[] = {
      {3, {0.002f, 0.002f, 0.001f, 0.000f, 0.000f}, {0.001f, 0.001f, 0.000f, 0.000f, 0.000f}},
      {6, {0.035f, 0.026f, 0.017f, 0.002f, 0.000f}, {0.021f, 0.015f, 0.009f, 0.002f, 0.001f}},
      {8, {0.090f, 0.069f, 0.047f, 0.008f, 0.003f}, {0.073f, 0.052f, 0.032f, 0.006f, 0.004f}},
      {26, {-1.339f, -2.095f, -1.179f, 0.301f, 0.244f}, {0.764f, 0.566f, 3.204f, 0.845f, 0.545f}},
      {28, {-0.956f, -1.343f, -2.956f, 0.285f, 0.261f}, {1.036f, 0.769f, 0.509f, 1.113f, 0.724f}},
      {29, {-0.795f, -1.129f, -2.019f, 0.263f, 0.265f}, {1.196f, 0.888f, 0.589f, 1.266f, 0.826f}},
      {42, {-0.063f, -0.012f, -0.191f, -1.825f, -1.416f}, {5.353f, 4.043f, 2.735f, 0.688f, 3.103f}},
      {64, {-5.779f, -7.565f, -9.242f, -0.564f, -0.774f}, {5.773f, 4.427f, 11.946f, 3.904f, 2.595f}},
      {92, {-10.930f, -7.126f, -5.359f, -10.673f, -6.735f}, {23.121f, 18.879f, 13.409f, 9.654f, 10.637f}},
      {97, {-14.827f, -10.539f, -6.498f, -7.990f, -7.485f}, {26.801f, 21.942f, 16.317f, 4.908f, 7.931f}},
      {98, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
      {1, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
      {2, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
  };
  // The words are in order of atomic number up to "bk" at 97. Entry 98 is "ze" and not an element,
  // so an atomic number of 98 or more must not be used as a position.
  const auto symbols = words(
      "h he li be b c n o f ne na mg al si p s cl ar k ca sc ti v cr mn fe co ni cu zn ga ge as se br kr rb sr "
      "y zr nb mo tc ru rh pd ag cd in sn sb te i xe cs ba la ce pr nd pm sm eu gd tb dy ho er tm yb lu hf ta "
      "w re os ir pt au hg tl pb bi po at rn fr ra ac th pa u np pu am cm bk ze",
      2);
  // Removing first makes the following Set build the table from nothing, whatever an earlier test
  // left behind.
  Remove_Anomalous_Info();
  Set_Anomalous_Info();
  ASSERT_EQ(Anomalous_Disp.size(), 98u);
  ASSERT_EQ(symbols.size(), 98u);
  for (int i = 0; i < 98; ++i) EXPECT_EQ(Anomalous_Disp[i].Symbol, symbols[i]) << i + 1;
  for (const Classic& p : classic) {
    EXPECT_EQ(Anomalous_Disp[p.pos - 1].Disp_Real, p.fp) << p.pos;
    EXPECT_EQ(Anomalous_Disp[p.pos - 1].Disp_Imag, p.fpp) << p.pos;
  }
  // Every value has three decimals.
  for (const Anomalous_Disp_Type& e : Anomalous_Disp)
    for (int k = 0; k < 5; ++k)
      for (float v : {e.Disp_Real[k], e.Disp_Imag[k]}) EXPECT_NEAR(v * 1000.0, std::round(v * 1000.0), 1e-3);
}

TEST(AnomalousDisp, Lifecycle) {
  Remove_Anomalous_Info();
  Remove_Anomalous_Info();
  EXPECT_TRUE(Anomalous_Disp.empty());
  Set_Anomalous_Info();
  // This is a copy of the whole table, so it outlives the Remove below and can be compared with
  // the rebuilt rows. The raw pointer on the next line is good only until that Remove.
  const auto first = Anomalous_Disp;
  const auto* data = Anomalous_Disp.data();
  // Element 25, slot 2 is iron's Cu column. Spoiling it shows that a second Set rewrites values
  // already present.
  Anomalous_Disp[25].Disp_Real[2] = 99.0f;
  Set_Anomalous_Info();
  // The address is compared before the table is removed, since a table created afresh may lie
  // elsewhere in memory.
  EXPECT_EQ(Anomalous_Disp.data(), data);
  ASSERT_EQ(Anomalous_Disp.size(), 98u);
  EXPECT_EQ(Anomalous_Disp[25].Disp_Real[2], -1.179f);
  EXPECT_EQ(Anomalous_Disp[25].Disp_Imag[2], 3.204f);
  Remove_Anomalous_Info();
  EXPECT_TRUE(Anomalous_Disp.empty());
  // Filling after a removal must give the same values as the first filling, so nothing may depend
  // on data kept from before.
  Set_Anomalous_Info();
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(Anomalous_Disp[i].Disp_Real, first[i].Disp_Real);
    EXPECT_EQ(Anomalous_Disp[i].Disp_Imag, first[i].Disp_Imag);
  }
}

// The targets are a constant array and need no Set call. Their order matters: the first five match
// the dispersion columns one to one, while CO and NI come after them and have no column.
TEST(AnomalousDisp, TubeTargets) {
  const Tube_Target_Type expected[] = {
      {"CR", {2.28988f, 2.29428f}, 2.0848f},  {"FE", {1.93631f, 1.94043f}, 1.7565f},
      {"CU", {1.54059f, 1.54431f}, 1.3922f},  {"MO", {0.70932f, 0.7136f}, 0.63225f},
      {"AG", {0.55942f, 0.5638f}, 0.49708f},  {"CO", {1.78919f, 1.79321f}, 1.62083f},
      {"NI", {1.65805f, 1.66199f}, 1.50017f}};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(Tube_Targets[i].Target, expected[i].Target);
    EXPECT_EQ(Tube_Targets[i].K_Alpha, expected[i].K_Alpha);
    EXPECT_EQ(Tube_Targets[i].K_Beta, expected[i].K_Beta);
  }
  // The dispersion column of a wavelength: the nearest K-alpha1 among the
  // first five targets, a later one only when strictly nearer.
  auto column = [](float lambda) {
    // Starting at the first target and replacing it only on a strictly smaller distance settles a
    // tie in favour of the earlier column. The loop ends before index 5, which keeps CO and NI
    // out.
    int k = 0;
    for (int i = 1; i < 5; ++i)
      if (std::abs(Tube_Targets[i].K_Alpha[0] - lambda) < std::abs(Tube_Targets[k].K_Alpha[0] - lambda)) k = i;
    // The result is a 1-based column number: 1.5406 lies about 0.00001 from the Cu line at index 2
    // and gives 3.
    return k + 1;
  };
  EXPECT_EQ(column(1.5406f), 3);
  // The distance to Fe is about 0.147 and to Cu about 0.248, so Fe, column 2, is chosen even
  // though the CO line is far nearer.
  EXPECT_EQ(column(1.789f), 2);  // the CO line: CO and NI take no part
  EXPECT_EQ(column(0.3f), 5);
  EXPECT_EQ(column(2.5f), 1);
}

// ---- Magnetic form factors

namespace {

// The order of the keys is part of the check, because positions are stored and used across tables.
// Positions 1 to 97 have partners in <j2> and <j4>, and 59 to 97 also in <j6>. JHO2 stands twice,
// at 111 and 112; taking one out would move all later keys.
const char* kJ0Keys =
    "MSC0 MSC1 MSC2 MTI0 MTI1 MTI2 MTI3 MV0 MV1 MV2 MV3 MV4 MCR0 MCR1 MCR2 MCR3 MCR4 MMN0 MMN1 MMN2 MMN3 MMN4 "
    "MMN5 MFE0 MFE1 MFE2 MFE3 MFE4 MCO0 MCO1 MCO2 MCO3 MCO4 MNI0 MNI1 MNI2 MNI3 MNI4 MCU0 MCU1 MCU2 MCU3 MCU4 "
    "MY0 MZR0 MZR1 MNB0 MNB1 MMO0 MMO1 MTC0 MTC1 MRU0 MRU1 MRH0 MRH1 MPD0 MPD1 MCE2 MND2 MND3 MSM2 MSM3 MEU2 "
    "MEU3 MGD2 MGD3 MTB2 MTB3 MDY2 MDY3 MHO2 MHO3 MER2 MER3 MTM2 MTM3 MYB2 MYB3 MU3 MU4 MU5 MNP3 MNP4 MNP5 MNP6 "
    "MPU3 MPU4 MPU5 MPU6 MAM2 MAM3 MAM4 MAM5 MAM6 MAM7 MPR3 MO1 MXX1 MXX2 JCE2 JCE3 JPR3 JND2 JND3 JGD3 JTB2 "
    "JTB3 JDY2 JDY3 JHO2 JHO2 JHO3 JER2 JER3 JTM2 JTM3 JYB3 JO1";

// Neither pads nor changes case, unlike xray_position() below, so a three-character code needs its
// trailing blank: "JO1 ", not "JO1".
int j0_position(const std::string& code) { return search(Mag_Form_J0, code, &Mag_Form_Coeff_Type::Code); }

}  // namespace

TEST(MagneticForm, KeysAndAlignment) {
  Remove_Magnetic_Form_Info();
  Set_Magnetic_Form_Info();
  // The second call must replace the rows and not append to them; otherwise the sizes checked next
  // would double.
  Set_Magnetic_Form_Info();
  ASSERT_EQ(Mag_Form_J0.size(), 119u);
  ASSERT_EQ(Mag_Form_J2.size(), 97u);
  ASSERT_EQ(Mag_Form_J4.size(), 97u);
  ASSERT_EQ(Mag_Form_J6.size(), 39u);
  const auto keys = words(kJ0Keys, 4);
  ASSERT_EQ(keys.size(), 119u);
  for (int p = 0; p < 119; ++p) EXPECT_EQ(Mag_Form_J0[p].Code, keys[p]) << p + 1;
  for (int p = 0; p < 97; ++p) {
    // Dropping the first character and adding a blank gives the partner code: "MFE3" becomes "FE3
    // " and "MU3 " becomes "U3  ". This ties the tables together row by row, so a row inserted in
    // one of them alone breaks the match.
    const std::string partner = Mag_Form_J0[p].Code.substr(1) + " ";
    EXPECT_EQ(Mag_Form_J2[p].Code, partner) << p + 1;
    EXPECT_EQ(Mag_Form_J4[p].Code, partner) << p + 1;
    // p counts from 0 here, so p = 58 is <j0> entry 59 and meets element 0 of <j6>, and p = 96
    // meets element 38, the last one.
    if (p >= 58) {
      EXPECT_EQ(Mag_Form_J6[p - 58].Code, partner) << p + 1;
    }
  }
  // Values at s = 0: <j0> near 1, the higher integrals vanish by construction.
  for (int p = 0; p < 119; ++p) {
    const auto& c = Mag_Form_J0[p].Coeffs;
    // At s = 0 the exponentials are 1 and the exponents a, b and c drop out, which leaves A + B +
    // C + D, stored at the even indices 0, 2, 4 and 6.
    const float j0 = c[0] + c[2] + c[4] + c[6];
    // p < 98 covers the 97 aligned entries and MO1. The J entries from 101 on need a wider upper
    // limit: JDY3 adds up to 0.146536 + 0.375822 + 0.515731 + 0.093576 = 1.131665. The small extra
    // allowance takes up float rounding at the limits.
    if (p < 98) {
      EXPECT_GE(j0, 0.997f - 1e-5f) << p + 1;
      EXPECT_LE(j0, 1.003f + 1e-5f) << p + 1;
    } else if (p >= 100) {
      EXPECT_GE(j0, 0.998f - 1e-5f) << p + 1;
      EXPECT_LE(j0, 1.132f + 1e-5f) << p + 1;
    } else {
      // Entries 99 and 100, MXX1 and MXX2, have zero coefficients throughout, so their sum is
      // exactly 0 and can be compared without a tolerance.
      EXPECT_EQ(j0, 0.0f);
    }
  }
}

TEST(MagneticForm, ClassicRows) {
  struct Classic {
    // Points to the table itself and not to its rows, so one list can mix entries of all four
    // tables and at() checks each position against the size of the right one.
    const std::vector<Mag_Form_Coeff_Type>* table;
    int pos;
    const char* code;
    std::array<float, 7> c;
  };
  Set_Magnetic_Form_Info();
  // The seven numbers alternate amplitude and exponent, A, a, B, b, C, c, and end with the
  // constant D. Both JHO2 rows carry the same numbers, and so do MO1 and JO1.
  const Classic classic[] = {
      {&Mag_Form_J0, 1, "MSC0", {0.2512f, 90.0296f, 0.3290f, 39.4021f, 0.4235f, 14.3222f, -0.0043f}},
      {&Mag_Form_J0, 23, "MMN5", {0.7405f, 5.07409f, 0.29237f, 11.66547f, -1.78834f, 0.00593f, 1.75568f}},
      {&Mag_Form_J0, 27, "MFE3", {0.3972f, 13.2442f, 0.6295f, 4.9034f, -0.0314f, 0.3496f, 0.0044f}},
      {&Mag_Form_J0, 67, "MGD3", {0.0186f, 25.3867f, 0.2895f, 11.1421f, 0.7135f, 3.7520f, -0.0217f}},
      {&Mag_Form_J0, 80, "MU3 ", {0.5058f, 23.2882f, 1.3464f, 7.0028f, -0.8724f, 4.8683f, 0.0192f}},
      {&Mag_Form_J0, 97, "MPR3", {0.0504f, 24.9989f, 0.2572f, 12.0377f, 0.7142f, 5.0039f, -0.0219f}},
      {&Mag_Form_J2, 1, "SC0 ", {10.8172f, 54.327f, 4.7353f, 14.847f, 0.6071f, 4.218f, 0.0011f}},
      {&Mag_Form_J2, 23, "MN5 ", {-0.11904f, 6.59893f, -0.23941f, 10.73086f, 0.35048f, 1.49116f, 0.00776f}},
      {&Mag_Form_J2, 27, "FE3 ", {1.3602f, 11.998f, 1.5188f, 5.003f, 0.4705f, 1.991f, 0.0038f}},
      {&Mag_Form_J2, 97, "PR3 ", {0.8734f, 18.9876f, 1.5594f, 6.0872f, 0.8142f, 2.4150f, 0.0111f}},
      {&Mag_Form_J4, 23, "MN5 ", {0.19236f, 0.32487f, 1.67062f, 6.65663f, -1.82036f, 6.19424f, -0.04334f}},
      {&Mag_Form_J4, 27, "FE3 ", {-0.5507f, 11.493f, 0.2153f, 4.906f, 0.3468f, 1.523f, 0.0095f}},
      {&Mag_Form_J4, 97, "PR3 ", {-0.3970f, 10.9919f, 0.0818f, 5.9897f, 0.3656f, 1.5021f, 0.0110f}},
      {&Mag_Form_J6, 1, "CE2 ", {-0.1212f, 7.994f, -0.0639f, 4.024f, 0.1519f, 1.096f, 0.0078f}},
      {&Mag_Form_J6, 9, "GD3 ", {-0.0662f, 6.031f, -0.0850f, 2.154f, 0.1323f, 0.891f, 0.0048f}},
      {&Mag_Form_J6, 39, "PR3 ", {-0.0224f, 7.9931f, -0.1202f, 3.9406f, 0.1299f, 0.8938f, 0.0051f}},
      {&Mag_Form_J0, 98, "MO1 ", {0.115285f, 85.1973f, 0.556229f, 25.2522f, 0.332476f, 6.36207f, -0.00460676f}},
      {&Mag_Form_J0, 99, "MXX1", {0, 0, 0, 0, 0, 0, 0}},
      {&Mag_Form_J0, 100, "MXX2", {0, 0, 0, 0, 0, 0, 0}},
      {&Mag_Form_J0, 101, "JCE2", {0.031972f, 8.926222f, 0.265792f, 7.67851f, 0.682151f, 2.329783f, 0.020578f}},
      {&Mag_Form_J0, 102, "JCE3", {0.051183f, 6.115375f, 0.277738f, 7.952485f, 0.654079f, 2.287f, 0.016355f}},
      {&Mag_Form_J0, 103, "JPR3", {0.023288f, 0.582954f, 0.349391f, 5.601756f, 0.615363f, 1.932779f, 0.011454f}},
      {&Mag_Form_J0, 104, "JND2", {0.089354f, 2.282004f, 0.206157f, 1.708607f, 0.669916f, 2.297662f, 0.04839f}},
      {&Mag_Form_J0, 105, "JND3", {0.073287f, 4.412361f, 0.371485f, 4.019648f, 0.539459f, 1.557985f, 0.017335f}},
      {&Mag_Form_J0, 106, "JGD3", {0.060537f, 10.775218f, 0.271475f, 13.097898f, 0.665241f, 3.162837f, 0.001566f}},
      {&Mag_Form_J0, 107, "JTB2", {0.049801f, 18.734161f, 0.277437f, 10.084129f, 0.661194f, 2.745624f, 0.010774f}},
      {&Mag_Form_J0, 108, "JTB3", {0.049792f, 15.112189f, 0.270644f, 9.158312f, 0.679388f, 2.88026f, -0.000131f}},
      {&Mag_Form_J0, 109, "JDY2", {0.175586f, 5.938148f, 0.228867f, 11.464046f, 0.583298f, 2.167554f, 0.011186f}},
      {&Mag_Form_J0, 110, "JDY3", {0.146536f, 12.639305f, 0.375822f, 5.511785f, 0.515731f, 2.090789f, 0.093576f}},
      {&Mag_Form_J0, 111, "JHO2", {0.023234f, 0.70324f, 0.270745f, 9.993475f, 0.677581f, 2.521403f, 0.027101f}},
      {&Mag_Form_J0, 112, "JHO2", {0.023234f, 0.70324f, 0.270745f, 9.993475f, 0.677581f, 2.521403f, 0.027101f}},
      {&Mag_Form_J0, 113, "JHO3", {0.043204f, 0.910121f, 0.279392f, 8.683387f, 0.668537f, 2.417518f, 0.008207f}},
      {&Mag_Form_J0, 114, "JER2", {0.037734f, 6.081446f, 0.256447f, 9.598846f, 0.679204f, 2.139296f, 0.025543f}},
      {&Mag_Form_J0, 115, "JER3", {0.038871f, 5.311772f, 0.259781f, 8.173226f, 0.678414f, 2.082836f, 0.022169f}},
      {&Mag_Form_J0, 116, "JTM2", {0.03767f, 4.455198f, 0.254184f, 9.151058f, 0.677308f, 2.021746f, 0.029718f}},
      {&Mag_Form_J0, 117, "JTM3", {0.028279f, 2.291633f, 0.265583f, 7.7767f, 0.67572f, 2.018924f, 0.029883f}},
      {&Mag_Form_J0, 118, "JYB3", {0.09238f, 2.046342f, 0.258408f, 7.471918f, 0.609716f, 1.913869f, 0.038824f}},
      {&Mag_Form_J0, 119, "JO1 ", {0.115285f, 85.1973f, 0.556229f, 25.2522f, 0.332476f, 6.36207f, -0.00460676f}},
  };
  for (const Classic& p : classic) {
    const Mag_Form_Coeff_Type& e = p.table->at(p.pos - 1);
    EXPECT_EQ(e.Code, p.code) << p.pos;
    EXPECT_EQ(e.Coeffs, p.c) << p.code;
  }
}

TEST(MagneticForm, Search) {
  Set_Magnetic_Form_Info();
  EXPECT_EQ(j0_position("MFE3"), 27);
  EXPECT_EQ(j0_position("MCE2"), 59);
  // <j0> entry p is <j6> entry p - 58, and one more is taken off for the 0-based vector: entry 59
  // becomes element 0. An entry below 59 has no <j6> partner and would give a negative index.
  EXPECT_EQ(Mag_Form_J6[59 - 58 - 1].Code, "CE2 ");
  EXPECT_EQ(j0_position("MPR3"), 97);
  EXPECT_EQ(Mag_Form_J6[97 - 58 - 1].Code, "PR3 ");
  // The first of the two JHO2 rows is found. As both hold equal coefficients, the result of a
  // calculation does not depend on which one is used.
  EXPECT_EQ(j0_position("JHO2"), 111);
  // 0 means not found. It must be tested before 1 is taken off to index the table, since the
  // result would otherwise be -1.
  EXPECT_EQ(j0_position("JSM3"), 0);
  EXPECT_EQ(j0_position("MFE5"), 0);
  EXPECT_EQ(j0_position("mfe3"), 0);  // callers convert to upper case first
  EXPECT_EQ(j0_position(TELK_String_Utilities::U_Case("mfe3")), 27);
  for (const char* zero : {"MXX1", "MXX2"})
    for (float c : Mag_Form_J0[j0_position(zero) - 1].Coeffs) EXPECT_EQ(c, 0.0f);
  EXPECT_EQ(Mag_Form_J0[j0_position("MO1 ") - 1].Coeffs, Mag_Form_J0[j0_position("JO1 ") - 1].Coeffs);
  // Element 26 is entry 27, MFE3: 0.3972 + 0.6295 - 0.0314 + 0.0044 = 0.9997. The tolerance is
  // there because the float sum need not hit the decimal value exactly.
  const auto& fe3 = Mag_Form_J0[26].Coeffs;
  EXPECT_NEAR(fe3[0] + fe3[2] + fe3[4] + fe3[6], 0.9997f, 1e-6f);
}

TEST(MagneticForm, Lifecycle) {
  Remove_Magnetic_Form_Info();
  Remove_Magnetic_Form_Info();
  // One Remove call must empty all four tables, since their positions are only meaningful
  // together.
  EXPECT_TRUE(Mag_Form_J0.empty() && Mag_Form_J2.empty() && Mag_Form_J4.empty() && Mag_Form_J6.empty());
  Set_Magnetic_Form_Info();
  const auto j6 = Mag_Form_J6;
  // Works on the GD3 row of <j6>, the last and shortest of the four tables, and compares it with
  // the copy taken before the change.
  Mag_Form_J6[8].Coeffs[0] = 5.0f;
  Set_Magnetic_Form_Info();
  EXPECT_EQ(Mag_Form_J6[8].Coeffs, j6[8].Coeffs);
  EXPECT_EQ(Mag_Form_J6.size(), 39u);
}

// ---- X-ray form factors

namespace {

// In these keys the sign comes before the digit ("fe+3"). Entries from "h" to "cf" go up by atomic
// number, with the ions behind their element; "o-2", "ze" and "d" are added at the end, outside
// that order.
const char* kXrayKeys =
    "h h-1 he li li+1 be be+2 b c cv n o o-1 f f-1 ne na na+1 mg mg+2 al al+3 si siv si+4 p s cl cl-1 ar k k+1 "
    "ca ca+2 sc sc+3 ti ti+2 ti+3 ti+4 v v+2 v+3 v+5 cr cr+2 cr+3 mn mn+2 mn+3 mn+4 fe fe+2 fe+3 co co+2 co+3 "
    "ni ni+2 ni+3 cu cu+1 cu+2 zn zn+2 ga ga+3 ge ge+4 as se br br-1 kr rb rb+1 sr sr+2 y y+3 zr zr+4 nb nb+3 "
    "nb+5 mo mo+3 mo+5 mo+6 tc ru ru+3 ru+4 rh rh+3 rh+4 pd pd+2 pd+4 ag ag+1 ag+2 cd cd+2 in in+3 sn sn+2 sn+4 "
    "sb sb+3 sb+5 te i i-1 xe cs cs+1 ba ba+2 la la+3 ce ce+3 ce+4 pr pr+3 pr+4 nd nd+3 pm pm+3 sm sm+3 eu eu+2 "
    "eu+3 gd gd+3 tb tb+3 dy dy+3 ho ho+3 er er+3 tm tm+3 yb yb+2 yb+3 lu lu+3 hf hf+4 ta ta+5 w w+6 re os os+4 "
    "ir ir+3 ir+4 pt pt+2 pt+4 au au+1 au+3 hg hg+1 hg+2 tl tl+1 tl+3 pb pb+2 pb+4 bi bi+3 bi+5 po at rn fr ra "
    "ra+2 ac ac+3 th th+4 pa u u+3 u+4 u+6 np np+3 np+4 np+6 pu pu+3 pu+4 pu+6 am cm bk cf o-2 ze d";

// Folds the species to the form stored in the table, lower case and four characters, and returns
// its 1-based position or 0. The resize also cuts longer text, so only the first four characters
// count. The order of sign and digit is left as given.
int xray_position(const std::string& species) {
  std::string key = TELK_String_Utilities::L_Case(species);
  key.resize(4, ' ');
  return search(Xray_Form, key, &Xray_Form_Type::Symbol);
}

}  // namespace

TEST(XrayForm, KeysAndClassicRows) {
  Remove_Xray_Form_Info();
  Set_Xray_Form_Info();
  ASSERT_EQ(Xray_Form.size(), 214u);
  const auto keys = words(kXrayKeys, 4);
  ASSERT_EQ(keys.size(), 214u);
  for (int i = 0; i < 214; ++i) EXPECT_EQ(Xray_Form[i].Symbol, keys[i]) << i + 1;
  struct Classic {
    int pos;
    const char* key;
    int z;
    std::array<float, 4> a, b;
    float c;
  };
  // The fourth term of "o-1" has a large negative amplitude and a negative exponent, nearly
  // balanced at s = 0 by the constant: 4.1916 + 1.63969 + 1.52673 - 20.307 + 21.9412 = 8.99222,
  // close to its nine electrons. A wrong sign in either would go far outside the limit of the
  // electron-count test.
  const Classic classic[] = {
      {1, "h   ", 1, {0.493002f, 0.322912f, 0.140191f, 0.04081f}, {10.5109f, 26.1257f, 3.14236f, 57.7997f}, 0.003038f},
      {10, "cv  ", 6, {2.26069f, 1.56165f, 1.05075f, 0.839259f}, {22.6907f, 0.656665f, 9.75618f, 55.5949f}, 0.286977f},
      {13, "o-1 ", 8, {4.1916f, 1.63969f, 1.52673f, -20.307f}, {12.8573f, 4.17236f, 47.0179f, -0.01404f}, 21.9412f},
      {54, "fe+3", 26, {11.1764f, 7.3863f, 3.3948f, 0.0724f}, {4.6147f, 0.3005f, 11.6729f, 38.5566f}, 0.9707f},
      {211, "cf  ", 98, {36.9185f, 25.1995f, 18.3317f, 4.24391f}, {0.437533f, 3.00775f, 12.4044f, 83.7881f}, 13.2674f},
      {212, "o-2 ", 8, {4.758f, 3.637f, 0, 0}, {7.831f, 30.05f, 0, 0}, 1.594f},
      {213, "ze  ", 1, {0, 0, 0, 0}, {0, 0, 0, 0}, 0},
      {214, "d   ", 1, {0.493002f, 0.322912f, 0.140191f, 0.04081f}, {10.5109f, 26.1257f, 3.14236f, 57.7997f}, 0.003038f},
  };
  for (const Classic& p : classic) {
    const Xray_Form_Type& e = Xray_Form[p.pos - 1];
    SCOPED_TRACE(p.key);
    EXPECT_EQ(e.Symbol, p.key);
    EXPECT_EQ(e.Z, p.z);
    EXPECT_EQ(e.a, p.a);
    EXPECT_EQ(e.b, p.b);
    EXPECT_EQ(e.c, p.c);
  }
}

TEST(XrayForm, ElectronCountsAndEvaluation) {
  Set_Xray_Form_Info();
  for (const Xray_Form_Type& e : Xray_Form) {
    // The zero scatterer has Z = 1 but a form factor of 0, so the electron count rule does not
    // hold for it.
    if (e.Symbol == "ze  ") continue;
    const std::string key = e.Symbol;
    int charge = 0;
    const std::size_t sign = key.find_first_of("+-");
    // The charge is the single digit after the sign. "fe+3" gives 3 and 26 - 3 = 23 electrons,
    // against a coefficient sum of 23.0006; "h-1" gives -1 and therefore 2. Keys without a sign,
    // such as "cv" and "siv", keep charge 0.
    if (sign != std::string::npos) charge = (key[sign] == '+' ? 1 : -1) * (key[sign + 1] - '0');
    EXPECT_NEAR(xray_f(e, 0.0f), static_cast<float>(e.Z - charge), 0.06f) << key;
  }
  // These references stay usable because nothing below fills or removes the table. Each position
  // must be found, since 0 - 1 would index outside it.
  const Xray_Form_Type& ze = Xray_Form[xray_position("ze") - 1];
  const Xray_Form_Type& h = Xray_Form[xray_position("h") - 1];
  const Xray_Form_Type& d = Xray_Form[xray_position("d") - 1];
  const Xray_Form_Type& o2 = Xray_Form[xray_position("o-2") - 1];
  for (float s : {0.0f, 0.25f, 0.7f, 2.0f}) {
    // Exact equality holds because all a values and c are 0, and 0 times any finite exponential is
    // 0.
    EXPECT_EQ(xray_f(ze, s), 0.0f);
    EXPECT_EQ(xray_f(d, s), xray_f(h, s));
    // The two unused terms of "o-2" contribute nothing, so two exponentials and the constant must
    // give the same curve. The terms are added in another order than in xray_f(), hence a
    // tolerance and not equality.
    const float two_terms = 4.758f * std::exp(-7.831f * s * s) + 3.637f * std::exp(-30.05f * s * s) + 1.594f;
    EXPECT_NEAR(xray_f(o2, s), two_terms, 1e-6f);
  }
  EXPECT_NEAR(xray_f(o2, 0.0f), 9.989f, 1e-5f);
}

TEST(XrayForm, SearchAndLifecycle) {
  Remove_Xray_Form_Info();
  Remove_Xray_Form_Info();
  EXPECT_TRUE(Xray_Form.empty());
  Set_Xray_Form_Info();
  const auto* data = Xray_Form.data();
  // Spoils the constant of the first entry, so that the next Set must bring back 0.003038 while
  // keeping the storage where it is.
  Xray_Form[0].c = 7.0f;
  Set_Xray_Form_Info();
  EXPECT_EQ(Xray_Form.data(), data);
  EXPECT_EQ(Xray_Form.size(), 214u);
  EXPECT_EQ(Xray_Form[0].c, 0.003038f);
  EXPECT_EQ(xray_position("Fe+3"), 54);
  EXPECT_EQ(xray_position("FE+3"), 54);
  // The digit before the sign is a different key, and nothing turns it round, so the species is
  // not found.
  EXPECT_EQ(xray_position("fe3+"), 0);
  // "sc" is padded to "sc  " and compared over all four characters, so it finds the neutral atom
  // at 35 and is not taken for the ion "sc+3" at 36.
  EXPECT_EQ(xray_position("sc"), 35);
  EXPECT_EQ(xray_position("sc+3"), 36);
  std::set<std::string> unique;
  for (const Xray_Form_Type& e : Xray_Form) unique.insert(e.Symbol);
  // No key occurs twice, so the first hit of a search is the only one, unlike JHO2 in the <j0>
  // table.
  EXPECT_EQ(unique.size(), 214u);
}

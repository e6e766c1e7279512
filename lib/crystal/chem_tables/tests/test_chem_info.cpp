// Element table: layout, classic rows, column facts and the look-ups.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "lib/crystal/chem_tables/chem_tables.h"

using namespace TELK_Scattering_Chemical_Tables;

namespace {

// Takes the 1-based row number. With n = 0 the index -1 turns into a huge unsigned value and at()
// throws, so a failed row_of() shows up as an exception and not as a stray read.
const Chem_Info_Type& row(int n) { return Chem_Info.at(n - 1); }

// Compares the stored text exactly, so a one-letter symbol has to be passed with its blank ("H ")
// and in upper case. The result is 1-based, which leaves 0 free to mean no such row.
int row_of(const std::string& symbol) {
  for (int i = 0; i < static_cast<int>(Chem_Info.size()); ++i)
    if (Chem_Info[i].Symbol == symbol) return i + 1;
  return 0;
}

// Pads one-letter words to the stored width of two, so "V" becomes "V " and count(r.Symbol) can
// find it. Without the padding the one-letter elements would never match.
std::set<std::string> set_of(const std::string& words) {
  std::istringstream in(words);
  std::set<std::string> out;
  for (std::string w; in >> w;) out.insert(w.size() == 1 ? w + " " : w);
  return out;
}

}  // namespace

// Each item of the list is "number symbol name". The items are split at ';' first, and number and
// symbol are then read as blank-separated words.
TEST(ChemInfo, RowsInTableOrder) {
  const char* expected =
      "1 H Hydrogen;2 HE Helium;3 LI Lithium;4 BE Beryllium;5 B Boron;6 C Carbon;7 N Nitrogen;8 O Oxygen;"
      "9 F Fluorine;10 NE Neon;11 NA Sodium;12 MG Magnesium;13 AL Aluminum;14 SI Silicon;15 P Phosphorus;"
      "16 S Sulfur;17 CL Chlorine;18 AR Argon;19 K Potassium;20 CA Calcium;21 SC Scandium;22 TI Titanium;"
      "23 V Vanadium;24 CR Chromium;25 MN Manganese;26 FE Iron;27 CO Cobalt;28 NI Nickel;29 CU Copper;"
      "30 ZN Zinc;31 GA Gallium;32 GE Germanium;33 AS Arsenic;34 SE Selenium;35 BR Bromine;36 KR Krypton;"
      "37 RB Rubidium;38 SR Strontium;39 Y Yttrium;40 ZR Zirconium;41 NB Niobium;42 MO Molybdenum;"
      "43 TC Technetium;44 RU Ruthenium;45 RH Rhodium;46 PD Palladium;47 AG Silver;48 CD Cadmium;49 IN Indium;"
      "50 SN Tin;51 SB Antimony;52 TE Tellurium;53 I Iodine;54 XE Xenon;55 CS Cesium;56 BA Barium;"
      "57 LA Lanthanum;58 CE Cerium;59 PR Praseodymium;60 ND Neodymium;61 PM Promethium;62 SM Samarium;"
      "63 EU Europium;64 GD Gadolinium;65 TB Terbium;66 DY Dysprosium;67 HO Holmium;68 ER Erbium;69 TM Thulium;"
      "70 YB Ytterbium;71 LU Lutetium;72 HF Hafnium;73 TA Tantalum;74 W Tungsten;75 RE Rhenium;76 OS Osmium;"
      "77 IR Iridium;78 PT Platinum;79 AU Gold;80 HG Mercury;81 TL Thallium;82 PB Lead;83 BI Bismuth;"
      "84 PO Polonium;85 AT Astatine;86 RN Radon;87 FR Francium;88 RA Radium;89 AC Actinium;90 TH Thorium;"
      "91 PA Protactinium;92 U Uranium;93 NP Neptunium;94 PU Plutonium;95 AM Americium;96 CM Curium;"
      "97 BK Berkelium;98 CF Californium;99 ES Einsteinium;100 FM Fermium;101 MD Mendelevium;102 NO Nobelium;"
      "103 LR Lawrencium;104 KU ;105 HA ;106 BS Boron-11;107 ZE Zero-scatter;108 D Deuterium";
  Set_Chem_Info();
  ASSERT_EQ(Chem_Info.size(), 108u);
  std::istringstream in(expected);
  int n = 0;
  for (std::string item; std::getline(in, item, ';');) {
    ++n;
    std::istringstream f(item);
    int index = 0;
    std::string symbol, name;
    f >> index >> symbol;
    // The rest of the item is the name. For "104 KU " nothing is left after the blanks, the read
    // fails and name stays empty, so the resize below turns it into the twelve blanks expected in
    // that row.
    std::getline(f >> std::ws, name);
    // The written number has to agree with the running count, so a dropped or doubled item stops
    // the test here and does not shift all later comparisons.
    ASSERT_EQ(index, n);
    symbol.resize(2, ' ');
    name.resize(12, ' ');
    EXPECT_EQ(row(n).Symbol, symbol) << n;
    EXPECT_EQ(row(n).Name, name) << n;
    // Row number and atomic number agree up to 105 only. The last three rows repeat the atomic
    // numbers of boron and hydrogen and are checked after the loop.
    if (n <= 105) {
      EXPECT_EQ(row(n).Z, n);
    }
  }
  EXPECT_EQ(n, 108);
  EXPECT_EQ(row(106).Z, 5);
  EXPECT_EQ(row(107).Z, 1);
  EXPECT_EQ(row(108).Z, 1);
}

// Values are compared for exact equality: the table must hold the same float as the literal
// written here, so a value rounded differently on its way into the table fails.
TEST(ChemInfo, ClassicRows) {
  struct Classic {
    int row;
    const char* symbol;
    int z;
    float mass, cov, waals, vol;
    std::array<int, 5> states;
    std::array<float, 5> radii;
    float b, inc, abs;
  };
  // States and radii are read slot by slot: oxygen has -2 with 1.4 and 6 with 0.09. A used slot
  // may still hold radius 0, as carbon's state 4 does. Row 107 has zero mass and neutron values
  // but non-zero covalent radius, van der Waals radius and volume, so those columns cannot be used
  // to recognise the zero scatterer.
  const Classic classic[] = {
      {1, "H ", 1, 1.00797f, 0.32f, 1.33f, 14.1f, {-1, 1, 0, 0, 0}, {2.08f, 0, 0, 0, 0}, -0.3739f, 80.26f, 0.3326f},
      {6, "C ", 6, 12.011f, 0.77f, 1.7f, 5.3f, {2, -4, 4, 0, 0}, {2.6f, 0.15f, 0, 0, 0}, 0.6646f, 0.001f, 0.0035f},
      {8, "O ", 8, 15.9994f, 0.73f, 1.5f, 14.0f, {-2, 6, 0, 0, 0}, {1.4f, 0.09f, 0, 0, 0}, 0.5803f, 0.0f, 0.00019f},
      {26, "FE", 26, 55.847f, 1.17f, 2.44f, 7.1f, {2, 3, 0, 0, 0}, {0.76f, 0.64f, 0, 0, 0}, 0.945f, 0.4f, 2.56f},
      {64, "GD", 64, 157.25f, 1.61f, 2.89f, 19.9f, {3, 0, 0, 0, 0}, {1.02f, 0, 0, 0, 0}, 0.65f, 0.0f, 49700.0f},
      {70, "YB", 70, 173.04f, 0.0f, 3.04f, 24.8f, {2, 3, 0, 0, 0}, {1.13f, 0.94f, 0, 0, 0}, 1.243f, 4.0f, 34.8f},
      {104, "KU", 104, 261.0f, 0, 0, 0, {4, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, 0, 0, 0},
      {106, "BS", 5, 10.81f, 0.82f, 1.93f, 4.6f, {3, 0, 0, 0, 0}, {0.2f, 0, 0, 0, 0}, 0.665f, 1.7f, 767.0f},
      {107, "ZE", 1, 0.0f, 0.82f, 1.93f, 4.6f, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, 0, 0, 0},
      {108, "D ", 1, 2.00797f, 0.32f, 1.33f, 14.1f, {-1, 1, 0, 0, 0}, {2.08f, 0, 0, 0, 0}, 0.6671f, 0, 0},
  };
  Set_Chem_Info();
  for (const Classic& p : classic) {
    SCOPED_TRACE(p.symbol);
    const Chem_Info_Type& r = row(p.row);
    EXPECT_EQ(r.Symbol, p.symbol);
    EXPECT_EQ(r.Z, p.z);
    EXPECT_EQ(r.Atomic_Mass, p.mass);
    EXPECT_EQ(r.Covalent_Radius, p.cov);
    EXPECT_EQ(r.Waals_Radius, p.waals);
    EXPECT_EQ(r.Atomic_Volume, p.vol);
    EXPECT_EQ(r.Oxidation_States, p.states);
    EXPECT_EQ(r.Ionic_Radii, p.radii);
    EXPECT_EQ(r.Fermi_Length, p.b);
    EXPECT_EQ(r.Incoherent_Xsection, p.inc);
    EXPECT_EQ(r.Absorption_Xsection, p.abs);
  }
  // Boron-11 is the boron row but for its Fermi length.
  Chem_Info_Type b = row(5), bs = row(106);
  EXPECT_EQ(b.Fermi_Length, 0.53f);
  b.Symbol = bs.Symbol;
  b.Name = bs.Name;
  b.Fermi_Length = bs.Fermi_Length;
  EXPECT_EQ(b.Atomic_Mass, bs.Atomic_Mass);
  EXPECT_EQ(b.Oxidation_States, bs.Oxidation_States);
  EXPECT_EQ(b.Ionic_Radii, bs.Ionic_Radii);
  EXPECT_EQ(b.Absorption_Xsection, bs.Absorption_Xsection);
}

TEST(ChemInfo, ColumnFacts) {
  Set_Chem_Info();
  const std::pair<const char*, float> masses[] = {
      {"TC", 97}, {"PM", 145}, {"PO", 209}, {"AT", 210}, {"RN", 222}, {"FR", 223}, {"AC", 227},
      {"PU", 244}, {"AM", 243}, {"CM", 247}, {"BK", 247}, {"CF", 251}, {"ES", 254}, {"FM", 257},
      {"MD", 258}, {"NO", 255}, {"LR", 260}, {"KU", 261}, {"HA", 262}};
  // A symbol missing from the table would give row_of() = 0 and make row() throw. The masses are
  // whole numbers, which a float holds exactly.
  for (const auto& [s, m] : masses) EXPECT_EQ(row(row_of(s)).Atomic_Mass, m) << s;

  // These sets are complete lists. The loop compares two truth values for each row, so a listed
  // symbol with a value fails just as an unlisted symbol with a zero does.
  const auto zero_cov = set_of("YB AT RN FR RA AC PA NP PU AM CM BK CF ES FM MD NO LR KU HA");
  const auto zero_vol = set_of("TC PM AT RN FR AC PU CM BK CF ES FM MD NO LR KU HA");
  const auto zero_neutron = set_of("PO AT RN FR AC BK CF ES FM MD NO LR KU HA ZE");
  const auto negative_b = set_of("H LI TI V MN");
  for (int n = 1; n <= 108; ++n) {
    const Chem_Info_Type& r = row(n);
    SCOPED_TRACE(r.Symbol);
    EXPECT_EQ(r.Covalent_Radius == 0.0f, zero_cov.count(r.Symbol) == 1);
    // The rows without a van der Waals radius are exactly 99 to 105; BS, ZE and D, which follow
    // them, have one.
    EXPECT_EQ(r.Waals_Radius == 0.0f, n >= 99 && n <= 105);
    EXPECT_EQ(r.Atomic_Volume == 0.0f, zero_vol.count(r.Symbol) == 1);
    // All three values must be zero for a row to count as having no neutron data. Deuterium has
    // zero cross-sections but a length of 0.6671, so it is not in the set.
    const bool no_neutron = r.Fermi_Length == 0 && r.Incoherent_Xsection == 0 && r.Absorption_Xsection == 0;
    EXPECT_EQ(no_neutron, zero_neutron.count(r.Symbol) == 1);
    EXPECT_EQ(r.Fermi_Length < 0.0f, negative_b.count(r.Symbol) == 1);
    // Invariants: states from the first slot without gaps, no radius in an
    // empty slot, the van der Waals radius above the covalent one.
    bool gap = false;
    // State 0 marks an unused slot. For oxygen, {-2, 6, 0, 0, 0}, gap becomes true at k = 2, and
    // any non-zero state after that would fail. A radius of 0 beside a non-zero state is allowed.
    for (int k = 0; k < 5; ++k) {
      if (r.Oxidation_States[k] == 0) {
        gap = true;
        EXPECT_EQ(r.Ionic_Radii[k], 0.0f) << k;
      } else {
        EXPECT_FALSE(gap) << k;
      }
    }
    // A zero radius stands for no value here, so the two radii are compared only where both are
    // present; ytterbium, with covalent radius 0, is passed over.
    if (r.Covalent_Radius != 0 && r.Waals_Radius != 0) {
      EXPECT_GT(r.Waals_Radius, r.Covalent_Radius);
    }
  }
  // As many different symbols as rows means that no symbol occurs twice, so a search by symbol has
  // at most one answer whichever direction it runs in.
  std::set<std::string> symbols;
  for (const Chem_Info_Type& r : Chem_Info) symbols.insert(r.Symbol);
  EXPECT_EQ(symbols.size(), 108u);
  EXPECT_EQ(row(90).Covalent_Radius, 1.65f);
  EXPECT_EQ(row(92).Covalent_Radius, 1.42f);
  const std::pair<int, float> negative[] = {{1, -0.3739f}, {3, -0.19f}, {22, -0.3438f}, {23, -0.0382f}, {25, -0.373f}};
  for (const auto& [n, b] : negative) EXPECT_EQ(row(n).Fermi_Length, b) << n;
}

// Walks the table through absent, filled on demand, refilled and removed again. The order matters
// because the table is shared module state and other tests may have left it filled.
TEST(ChemInfo, Lifecycle) {
  Remove_Chem_Info();
  Remove_Chem_Info();  // absent: nothing happens
  EXPECT_TRUE(Chem_Info.empty());
  // The start value differs from the expected mass, so the check proves that the look-up wrote its
  // result.
  float mass = -1;
  Get_Atomic_Mass("FE", mass);  // fills the table on first use
  EXPECT_EQ(mass, 55.847f);
  ASSERT_EQ(Chem_Info.size(), 108u);
  const Chem_Info_Type* first = Chem_Info.data();
  // Spoils iron (element 25 is row 26) so that the next Set call has to restore 55.847. A Set that
  // returned early on a filled table would leave 1.0 behind.
  Chem_Info[25].Atomic_Mass = 1.0f;
  Set_Chem_Info();  // rewrites every row in the same table
  Set_Chem_Info();
  EXPECT_EQ(Chem_Info.size(), 108u);
  // The same data pointer shows that refilling did not reallocate, so pointers and references to
  // rows stay valid across a repeated Set_Chem_Info(), though not across Remove_Chem_Info().
  EXPECT_EQ(Chem_Info.data(), first);
  EXPECT_EQ(row(26).Atomic_Mass, 55.847f);
  Remove_Chem_Info();
  EXPECT_TRUE(Chem_Info.empty());
  int z = 0;
  std::string symbol;
  // The symbol is worked out from the label alone. Only a request for z needs the rows, and that
  // request fills the table on demand, as the next call shows.
  Get_Chem_Symbol("Cu", symbol);  // no atomic number asked: the table stays absent
  EXPECT_TRUE(Chem_Info.empty());
  Get_Chem_Symbol("Cu", symbol, &z);
  EXPECT_EQ(z, 29);
  EXPECT_EQ(Chem_Info.size(), 108u);
}

// The look-ups share one signature, so a single loop can run them through a function pointer.
TEST(ChemInfo, SingleValueLookUps) {
  using Getter = void (*)(const std::string&, float&);
  struct Case {
    Getter get;
    const char* what;
    std::string symbol;
    float expected;
  };
  // Two key rules are at work. The mass look-up keeps the second character as it is, so "C1"
  // matches nothing and gives 0. The covalent radius and scattering length look-ups blank a second
  // character that is not a letter, so "C1" gives 0.77 and "H2" gives -0.3739. A miss gives 1.4
  // for the covalent radius, but 0 for mass, scattering length and absorption.
  const Case cases[] = {
      {Get_Atomic_Mass, "mass", "fe", 55.847f},
      {Get_Atomic_Mass, "mass", "C1", 0.0f},  // plain key C1 is no symbol
      {Get_Atomic_Mass, "mass", "Fe3+", 55.847f},  // only two characters read
      {Get_Atomic_Mass, "mass", "D", 2.00797f},
      {Get_Atomic_Mass, "mass", "ZE", 0.0f},
      {Get_Atomic_Mass, "mass", "", 0.0f},
      {Get_Atomic_Volume, "volume", "gd", 19.9f},
      {Get_Atomic_Volume, "volume", "TC", 0.0f},
      {Get_Covalent_Radius, "covalent", "C1", 0.77f},  // letter key C blank
      {Get_Covalent_Radius, "covalent", "c", 0.77f},
      {Get_Covalent_Radius, "covalent", "O-", 0.73f},
      {Get_Covalent_Radius, "covalent", "H_", 0.32f},
      {Get_Covalent_Radius, "covalent", "XX", 1.4f},
      {Get_Covalent_Radius, "covalent", "  ", 1.4f},
      {Get_Covalent_Radius, "covalent", "YB", 0.0f},  // found: stored 0, not 1.4
      {Get_Scattering_Length, "b", "D", 0.6671f},
      {Get_Scattering_Length, "b", "BS", 0.665f},
      {Get_Scattering_Length, "b", "b", 0.53f},
      {Get_Scattering_Length, "b", "ZE", 0.0f},
      {Get_Scattering_Length, "b", "H2", -0.3739f},
      {Get_Scattering_Length, "b", "QQ", 0.0f},
      {Get_Incoherent_Xsection, "incoherent", "h", 80.26f},
      {Get_Incoherent_Xsection, "incoherent", "Yb", 4.0f},
      {Get_Absorption_Xsection, "absorption", "Gd", 49700.0f},
      {Get_Absorption_Xsection, "absorption", "GD3+", 49700.0f},
      {Get_Absorption_Xsection, "absorption", "G", 0.0f},
  };
  for (const Case& c : cases) {
    // No case expects -99, so a look-up that leaves its output untouched on a miss would fail.
    float value = -99.0f;
    c.get(c.symbol, value);
    EXPECT_EQ(value, c.expected) << c.what << " of '" << c.symbol << "'";
  }
}

TEST(ChemInfo, IonicRadius) {
  struct Case {
    const char* symbol;
    int state;
    float expected;
  };
  // The state must equal a stored one, sign included: oxygen has -2 and 6, so 2 gives 0. "H1"
  // reaches the hydrogen row, which shows that the digit is dropped. "C4" with state 4 gives 0
  // because carbon's slot for that state stores 0.
  const Case cases[] = {{"O", -2, 1.4f}, {"O", 6, 0.09f}, {"O", 2, 0.0f}, {"O", 0, 0.0f},   {"FE", 3, 0.64f},
                        {"fe", 2, 0.76f}, {"C", 2, 2.6f},   {"C", -4, 0.15f}, {"C4", 4, 0.0f}, {"XX", 3, 0.0f},
                        {"ZE", 0, 0.0f},  {"H1", -1, 2.08f}};
  for (const Case& c : cases) {
    float r = -1.0f;
    Get_Ionic_Radius(c.symbol, c.state, r);
    EXPECT_EQ(r, c.expected) << c.symbol << " " << c.state;
  }
}

TEST(ChemInfo, ChemSymbol) {
  struct Case {
    std::string label;
    std::string symbol;
    // No row has a negative atomic number, so -7 still being there afterwards proves that z was
    // not written.
    int z;  // -7: left as passed
  };
  // Leading blanks are skipped, and a digit or a point in second place becomes a blank. Other
  // marks stay: "O_1" gives "O_", which no row has, so z is left alone. This differs from the
  // covalent radius look-up, where "H_" still finds hydrogen.
  const Case cases[] = {
      {"  fe3+", "Fe", 26}, {"O2-", "O ", 8},  {"CA1", "Ca", 20}, {"Sn4+", "Sn", 50}, {"W", "W ", 74},
      {"O_1", "O_", -7},    {"", "  ", -7},    {"    ", "  ", -7}, {"cl", "Cl", 17},  {"D1", "D ", 1},
      {"H.5", "H ", 1},     {"ZE", "Ze", 1},   {"o'", "O'", -7},  {"bs", "Bs", 5},   {"C(1)", "C(", -7},
  };
  for (const Case& c : cases) {
    // The output starts longer than two characters, so the check also shows that old content is
    // replaced as a whole.
    std::string symbol = "??????";
    int z = -7;
    Get_Chem_Symbol(c.label, symbol, &z);
    EXPECT_EQ(symbol, c.symbol) << "'" << c.label << "'";
    EXPECT_EQ(z, c.z) << "'" << c.label << "'";
    // Leaving out z must not change the symbol, whether or not the label matches a row.
    std::string plain;
    Get_Chem_Symbol(c.label, plain);
    EXPECT_EQ(plain, c.symbol);
  }
}

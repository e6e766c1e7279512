// Symbol texts as users and files write them, against gemmi and cctbx
// (fixture of scripts/generate/space-group-builders/make_symbol_texts.py): the references' group
// or a refusal with a message naming the text, never another group.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"

namespace CS = TELK_Crystallographic_Symmetry;

namespace {

// Operators as the fixture writes them: sorted "r11 ... r33 t1 t2 t3", the
// translations in twelfths 0-11, joined by ";".
std::string ops_key(const CS::Space_Group_Type& sg) {
  std::vector<std::array<int, 12>> ops;
  for (int i = 0; i < sg.General_Multip; ++i) {
    std::array<int, 12> k{};
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) k[3 * r + c] = sg.SymOp[i].Rot[r][c];
    for (int r = 0; r < 3; ++r) {
      const int v = static_cast<int>(std::lround(12.0f * sg.SymOp[i].Tr[r])) % 12;
      k[9 + r] = v < 0 ? v + 12 : v;
    }
    ops.push_back(k);
  }
  std::sort(ops.begin(), ops.end());
  std::string s;
  for (std::size_t i = 0; i < ops.size(); ++i) {
    if (i) s += ';';
    for (int j = 0; j < 12; ++j) s += (j ? " " : "") + std::to_string(ops[i][j]);
  }
  return s;
}

std::string unhex(const std::string& h) {
  std::string s;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2) s += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
  return s;
}

struct Built {
  bool ok = false;
  std::string message, key, hm;
  int number = 0;
};

Built build(const std::string& text, const std::string& mode) {
  CS::Space_Group_Type sg;
  if (mode == "DEF")
    CS::Set_SpaceGroup(text, sg);
  else
    CS::Set_SpaceGroup(text, sg, nullptr, std::nullopt, mode);
  Built b;
  b.ok = !CS::Symm_Error_Flag;
  b.message = CS::Symm_Error_Text;
  if (b.ok) {
    b.key = ops_key(sg);
    b.hm = sg.HM_Symbol;
    b.number = sg.Spg_Num;
  }
  return b;
}

}  // namespace

TEST(SymbolTexts, AsTheReferencesReadThem) {
  std::ifstream f(std::string(TELK_SOURCE_DIR) + "/lib/symmetry/spacegroups/tests/data/sg_symbol_texts_reference.txt");
  ASSERT_TRUE(f.good());
  std::string line;
  int n = 0, read = 0;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> p;
    std::stringstream in(line);
    for (std::string x; std::getline(in, x, '|');) p.push_back(x);
    p.resize(4);
    const std::string text = unhex(p[1]);
    const Built b = build(text, p[0]);
    const std::string label = p[0] + " \"" + text + "\"";
    ++n;
    if (b.ok) {
      ++read;
      EXPECT_NE(p[2], "refuse") << label << " gave " << b.hm;
      if (p[2] != "refuse") {
        EXPECT_EQ(b.key, p[3]) << label << " gave another group: " << b.hm;
      }
    } else {
      EXPECT_NE(p[2], "same") << label << ": " << b.message;
      // A refusal names what is wrong: never an empty message.
      EXPECT_GT(b.message.size(), 12u) << label;
    }
  }
  EXPECT_GT(n, 700);
  EXPECT_GT(read, 100);
}

TEST(SymbolTexts, IssueCases) {
  // Read as gemmi and cctbx do.
  struct Same {
    std::string text, as;
  };
  const std::vector<Same> same = {
      {"P 1 2_1/c 1", "P 1 21/c 1"}, {"P 6_3/m m c", "P 63/m m c"}, {"Cmce", "C m c a"}, {"Cmme", "C m m a"},
      {"Ccce", "C c c a"},           {"Aem2", "A b m 2"},           {"Aea2", "A b a 2"}, {"Bbmb", "B a m b"},
      {"I1211", "I21"},              {"227:1", "F d -3 m:1"},       {"227:2", "F d -3 m"}, {" 14 ", "P 21/c"},
  };
  for (const Same& c : same) {
    const Built a = build(c.text, "DEF"), b = build(c.as, "DEF");
    ASSERT_TRUE(a.ok) << c.text << ": " << a.message;
    ASSERT_TRUE(b.ok) << c.as << ": " << b.message;
    EXPECT_EQ(a.key, b.key) << c.text;
  }
  // Outside the settings table, with the group number of the references.
  const Built e = build("P 21212(a)", "DEF");
  ASSERT_TRUE(e.ok) << e.message;
  EXPECT_EQ(e.number, 18);
  // Refused with a message that names the text.
  struct Refused {
    std::string text, mode, says;
  };
  const std::vector<Refused> refused = {
      {"-P 2ybc          xyz", "DEF", "-P 2ybc"},
      {"P 21/c          xyz", "DEF", "P 21/c"},
      {"P 1 21/c 1 (origin 2) extra", "DEF", "longer than 20 characters"},
      {"1e1", "DEF", "1e1"},
      {"14.5", "DEF", "14.5"},
      {"63    Pe5:36wR", "DEF", "63    Pe5:36wR"},
      {"1 4", "ITC", "1 4"},
      {"inf", "DEF", "inf"},
      {"P 42 21 2ax", "DEF", "P 42 21 2AX"},
      {"C 4 2", "DEF", "mode HAL"},
      {"F 4 2", "DEF", "mode HAL"},
      {"C -4 2", "DEF", "mode HAL"},
      {"227:3", "DEF", "227:3"},
      {"P 2 2 -1n (0 0 1", "DEF", "not closed"},
      {"P 2 (y,z,x)", "DEF", "A change of basis after the symbol is not read"},
  };
  for (const Refused& c : refused) {
    const Built b = build(c.text, c.mode);
    EXPECT_FALSE(b.ok) << c.text << " gave " << b.hm;
    EXPECT_NE(b.message.find(c.says), std::string::npos) << c.text << ": " << b.message;
  }
  // The Hall route reads "C 4 2" as the C-centred cell of P 4 2 2 (gemmi).
  const Built h = build("C 4 2", "HAL");
  ASSERT_TRUE(h.ok) << h.message;
  EXPECT_EQ(h.key, build("C 4 2 2", "DEF").key);
}

TEST(SymbolTexts, GeneratorTranslationsOffTheGrid) {
  // Fifths are no twelfths: the list is refused, never read as sixths.
  CS::Space_Group_Type sg;
  const std::vector<std::string> gens = {"x+1/5,y,z", "-x,-y,z"};
  CS::Set_SpaceGroup("", sg, &gens, 2, std::string("GEN"));
  EXPECT_TRUE(CS::Symm_Error_Flag);
  EXPECT_NE(CS::Symm_Error_Text.find("1/12"), std::string::npos) << CS::Symm_Error_Text;
  EXPECT_EQ(sg.General_Multip, 0);
  const std::vector<std::string> eighths = {"-y,x,z+1/8"};
  CS::Set_SpaceGroup("", sg, &eighths, 1, std::string("GEN"));
  EXPECT_TRUE(CS::Symm_Error_Flag);
  // Decimal twelfths are read as before.
  const std::vector<std::string> decimals = {"-y,x-y,z+0.3333", "y,x,-z"};
  CS::Set_SpaceGroup("", sg, &decimals, 2, std::string("GEN"));
  ASSERT_FALSE(CS::Symm_Error_Flag) << CS::Symm_Error_Text;
  EXPECT_EQ(sg.General_Multip, 6);
}

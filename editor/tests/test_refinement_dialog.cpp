// The refinement dialog and its pages driven through the kit's script on
// the main program's examples and fixtures: one value and one code changed
// on each page, saved, and the file compared with what the main program's
// writer gives for the same edits made on the model; then zdvk run on it
// lists the new codes among its refined parameters.  Every page is
// photographed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "editor/tests/dialog_titles.h"
#include "editor/tests/editor_test.h"
#include "editor/app/ovrin_window.h"
#include "editor/grids/value_code_grids.h"
#include "editor/refinement/modes_detail.h"
#include "editor/refinement/page_protocol.h"
#include "editor/refinement/refinement_dialog.h"
#include "kits/wkit/wkit.h"
#include "kits/wkit/wkit_dialogs.h"
#include "lib/maths/strings/fortran_io.h"
#include "main/codes/parameter_names.h"
#include "lib/maths/strings/findfmt.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/codes/refinement_codes.h"
#include "main/reader/control_reader.h"
#include "main/writer/control_writer.h"

namespace fs = std::filesystem;

namespace {

const bool kOffscreen = platform::set_env("QT_QPA_PLATFORM", "offscreen");

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

Run_Model::Control_File_Model read_model(const std::string& code) {
  Run_Model::Control_File_Model m;
  static std::ostringstream sink;
  m.Screen = &sink;
  m.Job_Code = code;
  fortran_io::open_unit(1, code + ".pcr", fortran_io::UnitMode::Read);
  Pcr_Reader::Read_Control_File(m);
  fortran_io::close_unit(1);
  Ovrin::Number_Codes_As_Loaded(m);  // as the editor reads it
  return m;
}

class RefinementDialog : public ovrin_test::Folder_Test {
 protected:
  const char* prefix() const override { return "ovr"; }
  // The fixture as <code>.pcr with <code>.dat beside it.
  void fixture(const std::string& pcr, const std::string& data, const std::string& code) {
    fs::copy_file(fs::path(TELK_SOURCE_DIR) / pcr, dir / (code + ".pcr"));
    if (!data.empty()) fs::copy_file(fs::path(TELK_SOURCE_DIR) / data, dir / (code + ".dat"));
  }
  void run(const std::string& code, const std::string& steps) {
    wkit::Script s;
    std::string why;
    ASSERT_TRUE(wkit::parse_script(steps, s, why)) << why;
    wkit::set_script(s);
    Ovrin::Editor_State E;
    ASSERT_TRUE(Ovrin::Start_Editor(E, {code + ".pcr"}));
    Ovrin::Run_Message_Loop(E);
    Ovrin::End_Editor(E);
    EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  }
  static std::string writer_text(const Run_Model::Control_File_Model& m) {
    std::string text, why;
    EXPECT_TRUE(Pcr_Writer::Control_File_Text(m, 1, text, why)) << why;
    return text;
  }
  // zdvk on the saved file: each name is listed with its parameter number.
  void refined_by_zdvk(const std::string& code, const std::vector<std::pair<int, std::string>>& refined) {
#ifdef TELK_ZDVK
    const std::string cmd = std::string(TELK_ZDVK);
    ASSERT_TRUE(platform::run_program({cmd, code, code}, "zdvk.txt").ok) << cmd;
    const std::string out = slurp(code + ".out");
    for (const auto& [number, name] : refined)
      EXPECT_NE(out.find("Parameter number" + fortran_io::write_I(number, 5) + "   -> Symbolic Name: " + name),
                std::string::npos)
          << number << " " << name << "\n" << slurp("zdvk.txt");
#else
    (void)code, (void)refined;
#endif
  }
};

// A page's photograph exists and is not blank.
void photographed(const std::vector<std::string>& files) {
  for (const auto& f : files) EXPECT_GT(fs::exists(f) ? fs::file_size(f) : 0u, 1000u) << f;
}

TEST_F(RefinementDialog, CrystalPhaseEachPageStoresItsValueAndCode) {
  fixture("examples/brucite/brucite.pcr", "examples/brucite/brucite.xy", "brucite");
  auto m = read_model("brucite");
  const int top = Main_Codes::Highest_Code_Number(m);
  run("brucite", "button 1030 181\n"
                 "snapshot dialog 104 refinement.png\n"
                 "field 1045 104 3\n"
                 "button 1034 263\n"
                 "snapshot dialog 174 atoms.png\n"
                 "cell 1353 174 9 1 0.7\n"
                 "cell 1353 174 10 1 1\n"
                 "button 1 174\n"
                 "button 1125 124\n"
                 "snapshot dialog 128 background.png\n"
                 "cell 1106 128 1 1 2.5\n"
                 "cell 1106 128 2 1 1\n"
                 "button 1 128\n"
                 "button 1127 124\n"
                 "snapshot dialog 131 instrumental.png\n"
                 "cell 1415 131 3 1 0.01\n"
                 "cell 1415 131 4 1 1\n"
                 "button 1 131\n"
                 "button 1271 263\n"
                 "snapshot dialog 200 profile.png\n"
                 "snapshot dialog 143 profile_widths.png\n"
                 "cell 1381 143 1 1 0.002\n"
                 "cell 1381 143 2 1 1\n"
                 "cell 1378 200 5 1 4.771\n"
                 "field 1441 200 266\n"
                 "snapshot dialog 266 profile_asymmetry.png\n"
                 "field 1441 200 287\n"
                 "snapshot dialog 287 profile_orientation.png\n"
                 "button 1 200\n"
                 "button 1126 124\n"
                 "snapshot dialog 132 microabsorption.png\n"
                 "field 1344 132 1\n"
                 "cell 1103 132 1 1 0.01\ncell 1103 132 2 1 1\ncell 1103 132 3 1 0\ncell 1103 132 5 1 0\n"
                 "button 1 132\n"
                 "button 1273 263\n"
                 "snapshot dialog 170 vectors.png\n"
                 "button 2 170\n"
                 "button 1396 263\n"
                 "snapshot dialog 172 further.png\n"
                 "button 2 172\n"
                 "button 1 104\n"
                 "menu 40008\nmenu 40005\n");
  photographed({"refinement.png", "atoms.png", "background.png", "instrumental.png", "profile.png",
                "profile_widths.png", "profile_asymmetry.png", "profile_orientation.png", "microabsorption.png",
                "vectors.png", "further.png"});
  // The same edits on the model: Biso of Mg, the background's seventh
  // coefficient (slot 13 + 7), SyCos; numbered in the order of the pages.
  m.NCY = 3;
  m.Atom(1).Slots.Par(4) = 0.7f, m.Atom(1).Slots.Code(4) = 10.0f * (top + 1) + 1;
  auto& p = m.Pattern(1);
  p.Glb[19] = 2.5f, p.Glb_Code[19] = 10.0f * (top + 2) + 1;
  p.Glb[1] = 0.01f, p.Glb_Code[1] = 10.0f * (top + 3) + 1;
  auto& s = m.In_Pattern(1, 1).Slots;
  s.Par(3) = 0.002f, s.Code(3) = 10.0f * (top + 4) + 1;  // U
  m.In_Pattern(1, 1).Phase_Cell[2] = 4.771f;
  p.MORE = 1;  // micro-absorption on, P0 refined
  p.Glb[9] = 0.01f, p.Glb_Code[9] = 10.0f * (top + 5) + 1;
  m.N_Refined = top + 5;
  EXPECT_EQ(slurp("brucite.pcr"), writer_text(m));
  refined_by_zdvk("brucite", {{top + 1, Main_Codes::Atom_Parameter_Name(m, 1, 4, 1)},
                              {top + 2, Main_Codes::Pattern_Parameter_Name(m, 20, 1)},
                              {top + 3, Main_Codes::Pattern_Parameter_Name(m, 2, 1)},
                              {top + 4, Main_Codes::Phase_Pattern_Parameter_Name(m, 1, 3, 1)},
                              {top + 5, Main_Codes::Pattern_Parameter_Name(m, 10, 1)}});
}

// The code a tick gives on the model: the next number after the highest,
// unless the value was refined already; the name zdvk must list with it.
using Refined = std::vector<std::pair<int, std::string>>;
void tick(float& code, int& next, const std::string& name, Refined& refined) {
  if (Main_Codes::Decode_Code(code).number == 0) code = 10.0f * static_cast<float>(++next) + 1.0f;
  refined.emplace_back(Main_Codes::Decode_Code(code).number, name);
}

// Other phase types: the pages they have, one value and one code each.
struct Phase_Case {
  const char* name;
  const char* pcr;
  const char* data;
  std::string steps;
  std::function<void(Run_Model::Control_File_Model&, int& next, Refined&)> edit;
};

TEST_F(RefinementDialog, EveryPhaseTypeStoresWhatItsPagesChange) {
  const std::string pattern_pages =
      "button 1125 124\ncell 1042 128 3 1 0.5\ncell 1042 128 4 1 1\nbutton 1 128\n"
      "button 1127 124\ncell 1415 131 1 1 0.02\ncell 1415 131 2 1 1\nbutton 1 131\n"
      "button 1271 263\ncell 1381 143 3 1 -0.04\ncell 1381 143 6 1 1\nbutton 1 200\n";
  auto pattern_edits = [](Run_Model::Control_File_Model& m, int& next, Refined& refined) {
    auto& p = m.Pattern(1);
    p.Glb[14] = 0.5f;
    tick(p.Glb_Code[14], next, Main_Codes::Pattern_Parameter_Name(m, 15, 1), refined);
    p.Glb[0] = 0.02f;
    tick(p.Glb_Code[0], next, Main_Codes::Pattern_Parameter_Name(m, 1, 1), refined);
    auto& s = m.In_Pattern(1, 1).Slots;
    s.Par(4) = -0.04f;
    tick(s.Code(5), next, Main_Codes::Phase_Pattern_Parameter_Name(m, 1, 5, 1), refined);
  };
  const std::vector<Phase_Case> cases = {
      {"magnetic with a propagation vector", "main/kernels/tests/data/mag_fourier.pcr", "examples/magnetic/afm.dat",
       pattern_pages + "field 1093 104 262\nbutton 1273 262\nsnapshot dialog 170 vectors.png\n"
                       // (0.48,0,0) is not its own opposite: refused as the main program refuses it
                       "cell 1349 170 1 1 0.48\nbutton 1 170\nbox 1 K is not equivalent to -K\n"
                       // (1/2,1/2,0) is its own opposite in P -1
                       "cell 1349 170 1 1 -0.5\ncell 1349 170 3 1 0.5\ncell 1349 170 2 1 1\nbutton 1 170\n"
                       "button 1034 262\nsnapshot dialog 178 magnetic_atoms.png\n"
                       "cell 1358 178 1 1 1.0\ncell 1358 178 14 1 1\nbutton 1 178\n",
       [&](Run_Model::Control_File_Model& m, int& next, Refined& refined) {
         pattern_edits(m, next, refined);
         m.Phase(2).Kvec[0][0] = -0.5f, m.Phase(2).Kvec[0][1] = 0.5f;
         tick(m.Phase(2).Kvec_Code[0][0], next, Main_Codes::Kvector_Parameter_Name(2, 1, 1), refined);
         auto& mn = m.Atom(m.Atom_Offset(2) + 1).Slots;
         mn.Par(6) = 1.0f;  // Rx
         tick(mn.Code(12), next, Main_Codes::Atom_Parameter_Name(m, m.Atom_Offset(2) + 1, 12, 2), refined);  // MagPh
       }},
      {"symmetry modes", "main/kernels/tests/data/mag_modes.pcr", "examples/magnetic/afm.dat",
       pattern_pages + "button 1034 263\nsnapshot dialog 115 modes.png\n"
                       "cell 1066 115 2 1 0.03\ncell 1066 115 3 1 1\nbutton 1 115\n",
       [&](Run_Model::Control_File_Model& m, int& next, Refined& refined) {
         pattern_edits(m, next, refined);
         auto& s = m.In_Pattern(1, 1).Slots;
         s.Par(98) = 0.03f;  // the amplitude of GM1_1
         tick(s.Code(98), next, Main_Codes::Phase_Pattern_Parameter_Name(m, 1, 98, 1), refined);
       }},
      {"rigid body", "examples/zn2dobdc/zn2dobdc_rigid.pcr", "examples/zn2dobdc/zn2dobdc.dat",
       pattern_pages + "button 1034 263\nsnapshot dialog 167 rigid.png\n"
                       "cell 1361 167 3 1 0.3834\ncell 1408 167 3 1 1\nbutton 1 167\n",
       [&](Run_Model::Control_File_Model& m, int& next, Refined& refined) {
         pattern_edits(m, next, refined);
         const int b = m.Atom_Offset(1);
         m.Atom(b + 1).Slots.Par(1) = 0.3834f;  // x of Zn, the free atom
         tick(m.Atom(b + 2).Slots.Code(9), next, Main_Codes::Atom_Parameter_Name(m, b + 2, 9, 1), refined);  // R of L1
         // The block's orientation and origin are common to its atoms.
         for (int i = 3; i <= m.Phase(1).Nat; ++i)
           for (int s : {7, 8, 12, 13, 14, 15})
             m.Atom(b + i).Slots.Par(s) = m.Atom(b + 2).Slots.Par(s), m.Atom(b + i).Slots.Code(s) = m.Atom(b + 2).Slots.Code(s);
       }},
  };
  for (const Phase_Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir / "case");
    fs::create_directories(dir / "case");
    fs::current_path(dir / "case");
    fs::copy_file(fs::path(TELK_SOURCE_DIR) / c.pcr, "job.pcr");
    fs::copy_file(fs::path(TELK_SOURCE_DIR) / c.data, "job.dat");
    auto m = read_model("job");
    const int top = Main_Codes::Highest_Code_Number(m);
    run("job", "button 1030 181\n" + c.steps + "button 1 104\nmenu 40008\nmenu 40005\n");
    int next = top;
    Refined refined;
    c.edit(m, next, refined);
    if (next > top) m.N_Refined = next;
    EXPECT_EQ(slurp("job.pcr"), writer_text(m));
    refined_by_zdvk("job", refined);
    fs::current_path(dir);
  }
}

// Height of a PNG picture, from its header.
unsigned png_height(const std::string& file) {
  const std::string b = slurp(file);
  if (b.size() < 24) return 0;
  unsigned h = 0;
  for (int i = 20; i < 24; ++i) h = h * 256 + static_cast<unsigned char>(b[static_cast<std::size_t>(i)]);
  return h;
}

// The instrumental page shows its lower group (the thermal terms) only for
// the two-function time-of-flight calibration; otherwise it is the shorter
// page of the upper group alone.  Refine All on a TOF page stores no code
// for the bank angle.
TEST_F(RefinementDialog, InstrumentalPageShowsTheThermalGroupOnlyForTwoFunctionTof) {
  fixture("examples/brucite/brucite.pcr", "", "cw");
  fixture("examples/nickel_tof/nickel_tof.pcr", "", "tof");
  fs::copy_file(fs::path(TELK_SOURCE_DIR) / "examples/nickel_tof/nickel_2banks.dat", dir / "nickel_2banks.dat");
  auto m = read_model("tof");
  ASSERT_EQ(m.Pattern(1).Uni, 1);
  ASSERT_NE(m.Pattern(1).Npr, 10);
  const float bank = m.Pattern(1).TwoTheta_Bank;
  const std::string steps = "button 1030 181\nbutton 1127 124\nsnapshot dialog 131 PAGE.png\n";
  auto page = [&](const std::string& name) {
    std::string s = steps;
    s.replace(s.find("PAGE"), 4, name);
    return s;
  };
  run("cw", page("cw") + "button 2 131\nbutton 1 104\nmenu 40005\n");
  run("tof", page("quadratic") + "button 1342 131\nbutton 1 131\nbutton 1 104\nmenu 40008\nmenu 40005\n");
  const auto r = read_model("tof");
  EXPECT_EQ(r.Pattern(1).TwoTheta_Bank, bank);
  for (int s = 0; s < 3; ++s) EXPECT_NE(r.Pattern(1).Glb_Code[static_cast<std::size_t>(s)], 0.0f) << s;
  m.Pattern(1).Npr = 10;
  std::ofstream("two.pcr", std::ios::binary) << writer_text(m);
  run("two", page("two") + "button 2 131\nbutton 1 104\nmenu 40005\n");
  const unsigned cw = png_height("cw.png"), quadratic = png_height("quadratic.png"), two = png_height("two.png");
  ASSERT_GT(cw, 0u);
  EXPECT_EQ(cw, quadratic);
  EXPECT_GT(two, quadratic + 20);
}

TEST_F(RefinementDialog, BadCellsAreRefusedAtTheCellAndTheStoredValueComesBack) {
  fixture("examples/brucite/brucite.pcr", "", "brucite");
  auto m = read_model("brucite");
  const std::string x = Main_Codes::Atom_Parameter_Name(m, 1, 1, 1);
  const std::string occ = Main_Codes::Atom_Parameter_Name(m, 2, 5, 1);
  run("brucite", "button 1030 181\nbutton 1034 263\n"
                 "cell 1353 174 3 1 abc\nbox 1 " + x + ": \"abc\" is not a number\n"
                 "cell 1353 174 3 1 \nbox 1 " + x + ": the cell is empty\n"
                 "cell 1353 174 11 2 -0.5\nbox 1 " + occ + ": -0.5 is out of range\n"
                 "cell 1353 174 5 3 1x5\nbox 1 is not a number\n"
                 "cell 1353 174 7 3 0.45\n"
                 "cell 1353 174 1 1 \nbutton 1 174\nbox 1 Some cells are undefined (II)\ncell 1353 174 1 1 Mg\n"
                 "snapshot dialog 174 refused.png\n"
                 "button 1 174\nbutton 1 104\nmenu 40008\nmenu 40005\n");
  m.Atom(3).Slots.Par(3) = 0.45f;  // the one good edit; the refused cells kept their values
  EXPECT_EQ(slurp("brucite.pcr"), writer_text(m));
  double v = 0;
  for (const auto& [text, refused] : std::vector<std::pair<std::string, bool>>{
           {"0.25", false}, {" -1.5e-2 ", false}, {"abc", true}, {"", true}, {"1.2.3", true}, {"1d0", true}, {"nan", true},
           {"1e6", true}, {"-9999", false}})
    EXPECT_EQ(!Ovrin::Cell_Refusal(text, -9999, 9999, v).empty(), refused) << text;
}

// OK on pages left alone keeps the values as read, not the digits the grids
// show; the wavelength edited on the instrumental page is the one the run
// uses: both wavelengths of the doublet (their ratio kept), the zero-shift
// line's refinable one with them.
TEST_F(RefinementDialog, UntouchedCellsKeepTheirValuesAndTheWavelengthIsTheRunsOwn) {
  fixture("examples/brucite/brucite.pcr", "", "bru");
  auto m = read_model("bru");
  m.Pattern(1).Glb[13] = 224.167f, m.Pattern(1).Glb[14] = 1234.57f;  // shown as 224.17 and 1234.6
  std::ofstream("bru.pcr", std::ios::binary) << writer_text(m);
  m = read_model("bru");
  run("bru", "button 1030 181\nbutton 1125 124\nbutton 1 128\nbutton 1127 124\nbutton 1 131\n"
             "button 1 104\nmenu 40008\nmenu 40005\n");
  EXPECT_EQ(slurp("bru.pcr"), writer_text(m));
  run("bru", "button 1030 181\nbutton 1127 124\ncell 1415 131 7 1 1.5406\nbutton 1 131\n"
             "button 1 104\nmenu 40008\nmenu 40005\n");
  const auto w = read_model("bru");
  EXPECT_FLOAT_EQ(w.Pattern(1).Lambda[0], 1.5406f);
  EXPECT_NEAR(w.Pattern(1).Lambda[1], 1.5406 * 1.544390 / 1.540560, 2e-6);
  EXPECT_FLOAT_EQ(w.Pattern(1).Glb[8], 1.5406f);
  EXPECT_EQ(w.Pattern(1).Glb[0], m.Pattern(1).Glb[0]);  // Zero keeps its own value
  EXPECT_EQ(w.Pattern(1).Lambda_Weight, m.Pattern(1).Lambda_Weight);
  // A zero-shift line without its wavelength: ticked for refinement, the
  // refinable wavelength starts from the one shown.
  auto z = w;
  z.Pattern(1).Glb[8] = 0.0f;
  std::ofstream("bru.pcr", std::ios::binary) << writer_text(z);
  run("bru", "button 1030 181\nbutton 1127 124\ncell 1415 131 8 1 1\nbutton 1 131\n"
             "button 1 104\nmenu 40008\nmenu 40005\n");
  const auto r = read_model("bru");
  EXPECT_FLOAT_EQ(r.Pattern(1).Glb[8], w.Pattern(1).Lambda[0]);
  EXPECT_NE(r.Pattern(1).Glb_Code[8], 0.0f);
  EXPECT_EQ(r.Pattern(1).Lambda, w.Pattern(1).Lambda);
}

// OK on the restraints left alone keeps the values as read, not the digits
// the grids show; an edited cell keeps what was typed.
TEST_F(RefinementDialog, RestraintsLeftAloneKeepTheirValuesAndAnEditedCellWhatWasTyped) {
  fixture("examples/brucite/brucite.pcr", "", "bru");
  auto m = read_model("bru");
  auto& ph = m.Phase(1);
  Run_Model::Distance_Restraint d;
  d.Dis_Lab = {"Mg", "O"};
  d.Dis_Sym = 1;
  d.Dis_Val = 2.07834f, d.Dis_Sig = 0.01234f;  // shown as 2.0783 and 0.0123
  ph.Dis = 1, ph.Dis_Restraints = {d};
  Run_Model::Angle_Restraint a;
  a.Ang_Lab = {"O", "Mg", "O"};
  a.Ang_Sym = {1, -2};
  a.Ang_Val = 98.5f, a.Ang_Sig = 0.05678f;
  ph.Ang = 1, ph.Ang_Restraints = {a};
  Run_Model::Linear_Restraint r;
  r.LR_Ident = "sum";
  r.LR_Ncoef = 1;
  r.LR_Value = 1.234567f, r.LR_Sigma = 0.001234f;  // shown with five decimals
  r.LR_Coef = {0.333333f};
  r.LR_Par = {1};
  m.NLI = 1, m.Linear_Restraints = {r};
  std::ofstream("bru.pcr", std::ios::binary) << writer_text(m);
  m = read_model("bru");
  ASSERT_EQ(m.Phase(1).Dis_Restraints.size(), 1u);
  ASSERT_EQ(m.Linear_Restraints.size(), 1u);
  run("bru", "button 1006 181\nbutton 1 139\nmenu 40008\nmenu 40005\n");
  EXPECT_EQ(slurp("bru.pcr"), writer_text(m));
  run("bru", "button 1006 181\nfield 1508 139 297\ncell 1320 297 6 1 2.1\nbutton 1 139\nmenu 40008\nmenu 40005\n");
  const auto w = read_model("bru");
  ASSERT_EQ(w.Phase(1).Dis_Restraints.size(), 1u);
  EXPECT_FLOAT_EQ(w.Phase(1).Dis_Restraints[0].Dis_Val, 2.1f);
  EXPECT_FLOAT_EQ(w.Phase(1).Dis_Restraints[0].Dis_Sig, 0.01234f);
  EXPECT_FLOAT_EQ(w.Linear_Restraints[0].LR_Value, 1.234567f);
}

TEST_F(RefinementDialog, ACodeTheMainProgramRefusesIsNamedAtItsCellUntilCleared) {
  fixture("examples/brucite/brucite.pcr", "", "brucite");
  // Biso of Mg with parameter number 501, beyond the main program's 500.
  std::string text = slurp("brucite.pcr");
  const std::string line = "                  0.00     0.00     0.00     0.00      0.00\nO ";
  const auto at = text.find(line);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, line.size(), "                  0.00     0.00     0.00  5011.00      0.00\nO ");
  std::ofstream("brucite.pcr", std::ios::binary) << text;
  auto m = read_model("brucite");
  const std::string biso = Main_Codes::Atom_Parameter_Name(m, 1, 4, 1);
  const std::string refusal = biso + ": Error in a code:      5011.00 The maximum number of parameters is:  500";
  run("brucite", "button 1030 181\nbutton 1034 263\n"
                 "box 1 " + refusal + "\n"   // shown when the page opens
                 "button 1 174\nbox 1 " + refusal + "\n"  // and OK refused
                 "cell 1353 174 10 1 0\nbutton 1 174\nbutton 1 104\nmenu 40008\nmenu 40005\n");
  m.Atom(1).Slots.Code(4) = 0.0f;
  EXPECT_EQ(slurp("brucite.pcr"), writer_text(m));

  // A count of refined parameters below the codes (14, S_L and D_L share 15):
  // the load turns Aut on, under which the codes are numbered again and the
  // count is not a limit: the profile page names nothing.
  fixture("examples/brucite/brucite.pcr", "", "low");
  text = slurp("low.pcr");
  const std::string count = "      15    !Number of refined parameters";
  ASSERT_NE(text.find(count), std::string::npos);
  text.replace(text.find(count), count.size(), "      14    !Number of refined parameters");
  std::ofstream("low.pcr", std::ios::binary) << text;
  auto low = read_model("low");
  EXPECT_TRUE(low.Aut);
  run("low", "button 1030 181\nbutton 1271 263\n"
             "field 1441 200 266\ncell 1383 266 2 1 0\ncell 1383 266 4 1 0\n"
             "button 1 200\nbutton 1 104\nmenu 40008\nmenu 40005\n");
  low.In_Pattern(1, 1).Slots.Code(41) = low.In_Pattern(1, 1).Slots.Code(42) = 0.0f;
  EXPECT_EQ(slurp("low.pcr"), writer_text(low));
}

TEST_F(RefinementDialog, DeletingAnAtomRowKeepsTheLaterPhasesOrIsRefusedWithTheRestraintNamed) {
  fixture("main/kernels/tests/data/mag_fourier.pcr", "", "two");
  auto m = read_model("two");
  // O of phase 1 goes; Mn of phase 2 moves up in the table with its data.
  run("two", "button 1030 181\nbutton 1034 263\nfield 1356 174 1\nbutton 1 174\nbutton 1 104\nmenu 40008\nmenu 40005\n");
  m.atoms.erase(m.atoms.begin() + 1);
  m.Phase(1).Nat = 1;
  EXPECT_EQ(slurp("two.pcr"), writer_text(m));

  // A distance restraint that names the atom: the row stays, the file too.
  fixture("examples/brucite/brucite.pcr", "", "bru");
  auto b = read_model("bru");
  b.Phase(1).Dis = 1;
  Run_Model::Distance_Restraint d;
  d.Dis_Lab = {"O", "H"};
  d.Dis_Sym = 1;
  d.Dis_Val = 0.97f, d.Dis_Sig = 0.01f;
  b.Phase(1).Dis_Restraints = {d};
  std::ofstream("bru.pcr", std::ios::binary) << writer_text(b);
  b = read_model("bru");
  run("bru", "button 1030 181\nbutton 1034 263\nfield 1356 174 2\n"
             "box 1 The atom H cannot be deleted: the distance restraint O-H names it\n"
             "button 1 174\nbutton 1 104\nmenu 40008\nmenu 40005\n");
  EXPECT_EQ(b.Phase(1).Nat, 3);
  EXPECT_EQ(slurp("bru.pcr"), writer_text(b));
  std::string why;
  EXPECT_FALSE(Ovrin::Resize_Phase_Atoms(b, 1, 1, why));
  EXPECT_EQ(why, "The atom O cannot be deleted: the distance restraint O-H names it");
  EXPECT_FALSE(Ovrin::Resize_Phase_Atoms(b, 1, 900, why));
  EXPECT_TRUE(Ovrin::Resize_Phase_Atoms(b, 1, 5, why)) << why;
  EXPECT_EQ(b.Atom_Offset(2), 5);
}

TEST_F(RefinementDialog, ShiftsPageStoresTheModelOfTheTabInFront) {
  fixture("examples/brucite/brucite.pcr", "examples/brucite/brucite.xy", "brucite");
  auto m = read_model("brucite");
  const int top = Main_Codes::Highest_Code_Number(m);
  // Rules first: one complete rule is refused; then the axis tab is stored.
  run("brucite", "button 1030 181\nbutton 1383 263\n"
                 "snapshot dialog 199 shifts_off.png\n"
                 "field 1386 199 1\n"
                 "field 1204 199 207\n"
                 "cell 1277 207 1 1 1\ncell 1277 207 2 1 0\ncell 1277 207 3 1 0\ncell 1277 207 4 1 2\n"
                 "cell 1277 207 5 1 1\ncell 1277 207 6 1 0.01\n"
                 "snapshot dialog 207 shifts_rules.png\n"
                 "button 1 199\nbox 1 Insufficient number of relations\n"
                 "field 1204 199 261\nfield 1284 261 14\n"
                 "snapshot dialog 261 shifts_laue.png\n"
                 "field 1204 199 130\n"
                 "cell 1260 130 3 1 1\n"
                 "cell 1259 199 1 1 0.02\ncell 1259 199 2 1 1\n"
                 "snapshot dialog 199 shifts.png\n"
                 "button 1 199\nbutton 1 104\nmenu 40008\nmenu 40005\n");
  photographed({"shifts_off.png", "shifts_rules.png", "shifts_laue.png", "shifts.png"});
  auto& ph = m.Phase(1);
  ph.Sol = 1, ph.More = 1, ph.ModS = -1;
  ph.Shift_Axis[2] = 1.0f;
  auto& s = m.In_Pattern(1, 1).Slots;
  s.Par(38) = 0.02f, s.Code(38) = 10.0f * (top + 1) + 1;
  m.N_Refined = top + 1;
  EXPECT_EQ(slurp("brucite.pcr"), writer_text(m));
  refined_by_zdvk("brucite", {{top + 1, Main_Codes::Phase_Pattern_Parameter_Name(m, 1, 38, 1)}});
  // The Laue classes' coefficients: m3 has one quadratic and two quartic ones.
  const auto [d2, d4] = Ovrin::Shift_Coefficient_Names(113);
  EXPECT_EQ(d2, (std::vector<std::string>{"D2_200"}));
  EXPECT_EQ(d4, (std::vector<std::string>{"D4_400", "D4_220"}));
  EXPECT_EQ(Ovrin::Shift_Coefficient_Names(101).second[9], "D4_310");
  EXPECT_TRUE(Ovrin::Shift_Coefficient_Names(0).first.empty());
}

// The size and strain page on brucite (Str 0, no models, Npr 7): each case
// sets the formulation and one model on each side, a value and a code on
// each; the page's refusals come first.
TEST_F(RefinementDialog, SizeStrainPageStoresTheModelsOfBothSides) {
  struct Case {
    const char* name;
    std::string steps;
    std::function<void(Run_Model::Control_File_Model&, int& next, Refined&)> edit;
  };
  const std::string open = "button 1030 181\nbutton 1346 263\n";
  const std::vector<Case> cases = {
      {"axial strain and harmonic size",
       open + "snapshot dialog 198 size_strain.png\n"
              "field 1310 210 2\ncell 1247 169 3 1 1\n"
              "cell 1385 210 1 1 0.5\ncell 1385 210 2 1 1\n"
              "snapshot dialog 210 strain_axial.png\n"
              "field 1208 198 134\nfield 1255 134 4\nfield 1393 280 6\n"
              "cell 1391 280 1 1 0.1\ncell 1391 280 2 1 1\n"
              "snapshot dialog 280 size_harmonic.png\n"
              "cell 1247 169 2 1 \nbox 1 Axial vector component 2: the cell is empty\n"
              "button 1 198\n",
       [](Run_Model::Control_File_Model& m, int& next, Refined& refined) {
         auto& ph = m.Phase(1);
         ph.Strain_Model = 7, ph.Size_Model = 18;
         ph.Strain_Axis[0] = ph.Strain_Axis[1] = 0.0f, ph.Strain_Axis[2] = 1.0f;
         auto& s = m.In_Pattern(1, 1).Slots;
         s.Par(18) = 0.5f;
         tick(s.Code(18), next, Main_Codes::Phase_Pattern_Parameter_Name(m, 1, 18, 1), refined);
         s.Par(51) = 0.1f;
         tick(s.Code(51), next, Main_Codes::Phase_Pattern_Parameter_Name(m, 1, 51, 1), refined);
       }},
      {"quartic strain of a Laue class and size rules",
       open + "field 1413 198 2\nfield 1310 210 4\nfield 1392 269 4\n"
              "cell 1402 269 1 1 0.2\ncell 1402 269 2 1 1\n"
              "snapshot dialog 269 strain_quartic.png\n"
              "field 1208 198 134\nfield 1255 134 3\n"
              "cell 1387 265 1 1 0\ncell 1387 265 2 1 0\ncell 1387 265 3 1 1\ncell 1387 265 4 1 2\ncell 1387 265 5 1 0\n"
              "cell 1387 265 6 1 0.3\ncell 1387 265 7 1 1\n"
              "button 1 198\nbox 1 Incorrect number of rules\n"
              "cell 1387 265 1 2 1\ncell 1387 265 2 2 0\ncell 1387 265 3 2 0\ncell 1387 265 4 2 1\ncell 1387 265 5 2 0\n"
              "cell 1387 265 6 2 0.4\n"
              "snapshot dialog 265 size_rules.png\n"
              "button 1 198\n",
       [](Run_Model::Control_File_Model& m, int& next, Refined& refined) {
         auto& ph = m.Phase(1);
         ph.Str = 1, ph.Strain_Model = 3, ph.Size_Model = -2;
         ph.Size_Cond = {{0, 0, 1, 2, 0}, {1, 0, 0, 1, 0}};
         ph.Size_Add_Cond = {{0, 0, 0}, {0, 0, 0}};
         auto& s = m.In_Pattern(1, 1).Slots;
         s.Par(18) = 0.2f;  // S_400
         tick(s.Code(18), next, Main_Codes::Phase_Pattern_Parameter_Name(m, 1, 18, 1), refined);
         s.Par(51) = 0.3f;
         tick(s.Code(51), next, Main_Codes::Phase_Pattern_Parameter_Name(m, 1, 51, 1), refined);
         s.Par(52) = 0.4f;
       }},
      {"general strain and general size",
       open + "field 1413 198 5\nfield 1310 210 3\n"
              "cell 1398 244 23 1 0.01\ncell 1398 244 24 1 1\n"
              "snapshot dialog 244 strain_general.png\n"
              "field 1208 198 134\nfield 1290 134 286\ncell 1394 286 3 1 0.02\ncell 1394 286 4 1 1\n"
              "snapshot dialog 286 size_general.png\n"
              "button 1 198\n",
       [](Run_Model::Control_File_Model& m, int& next, Refined& refined) {
         auto& ph = m.Phase(1);
         ph.Str = 3;
         auto& s = m.In_Pattern(1, 1).Slots;
         s.Par(32) = 0.01f;  // the twelfth general strain parameter
         tick(s.Code(32), next, Main_Codes::Phase_Pattern_Parameter_Name(m, 1, 32, 1), refined);
         s.Par(52) = 0.02f;
         tick(s.Code(52), next, Main_Codes::Phase_Pattern_Parameter_Name(m, 1, 52, 1), refined);
       }},
      {"additional strain parameters, all refined",
       open + "field 1310 210 3\ncell 1398 244 9 1 0.05\nbutton 1342 198\nbutton 1 198\n",
       [](Run_Model::Control_File_Model& m, int&, Refined& refined) {
         m.Phase(1).Strain_Model = 9;
         auto& s = m.In_Pattern(1, 1).Slots;
         s.Par(25) = 0.05f;
         // Str1..3, XI and the five additional parameters, numbered as a page numbers them.
         const std::vector<int> slots = {18, 19, 20, 33, 21, 22, 23, 24, 25};
         for (int k : slots) s.Code(k) = 1.0f;
         Ovrin::Number_Page_Codes(m);
         for (int k : slots)
           refined.emplace_back(Main_Codes::Decode_Code(s.Code(k)).number, Main_Codes::Phase_Pattern_Parameter_Name(m, 1, k, 1));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir / "case");
    fs::create_directories(dir / "case");
    fs::current_path(dir / "case");
    fs::copy_file(fs::path(TELK_SOURCE_DIR) / "examples/brucite/brucite.pcr", "job.pcr");
    fs::copy_file(fs::path(TELK_SOURCE_DIR) / "examples/brucite/brucite.xy", "job.dat");
    auto m = read_model("job");
    const int top = Main_Codes::Highest_Code_Number(m);
    run("job", c.steps + "button 1 104\nmenu 40008\nmenu 40005\n");
    int next = top;
    Refined refined;
    c.edit(m, next, refined);
    if (next > top) m.N_Refined = next;
    EXPECT_EQ(slurp("job.pcr"), writer_text(m));
    refined_by_zdvk("job", refined);
    int pictures = c.steps.find("snapshot") == std::string::npos ? 2 : 0;
    for (const auto& f : fs::directory_iterator("."))
      if (f.path().extension() == ".png") photographed({f.path().string()}), ++pictures;
    EXPECT_GE(pictures, 2);
    fs::current_path(dir);
  }
  // The class tables: m3m strains two coefficients, the triclinic tenth is S_310; harmonic -1 has six.
  EXPECT_EQ(Ovrin::Strain_Coefficient_Names(14), (std::vector<std::string>{"S_400", "S_220"}));
  EXPECT_EQ(Ovrin::Strain_Coefficient_Names(1)[9], "S_310");
  EXPECT_EQ(Ovrin::Size_Harmonic_Names(22).back(), "Y22-");
  EXPECT_EQ(Ovrin::Size_Harmonic_Names(17).size(), 5u);
  EXPECT_TRUE(Ovrin::Strain_Coefficient_Names(0).empty());
}

// Str 3 opens with the tab of the twelve strain parameters disabled; choosing
// "Additional Strain Parameters" again opens it for editing.
TEST_F(RefinementDialog, SizeStrainPageOpensTheGeneralFormulationsParametersDisabled) {
  fixture("examples/brucite/brucite.pcr", "examples/brucite/brucite.xy", "gen");
  auto m = read_model("gen");
  m.Phase(1).Str = 3;
  std::ofstream("gen.pcr", std::ios::binary) << writer_text(m);
  m = read_model("gen");
  ASSERT_EQ(m.Phase(1).Str, 3);
  wkit::Script s;
  std::string why;
  ASSERT_TRUE(wkit::parse_script("button 1030 181\nbutton 1346 263\ncell 1398 244 1 1 0.5\n", s, why)) << why;
  wkit::set_script(s);
  {
    Ovrin::Editor_State E;
    ASSERT_TRUE(Ovrin::Start_Editor(E, {"gen.pcr"}));
    Ovrin::Run_Message_Loop(E);
    Ovrin::End_Editor(E);
  }
  EXPECT_TRUE(wkit::script_failed());
  EXPECT_NE(wkit::script_failure().find("no usable field 1398"), std::string::npos) << wkit::script_failure();
  wkit::end_script();
  run("gen", "button 1030 181\nbutton 1346 263\nfield 1310 210 3\ncell 1398 244 1 1 0.5\nbutton 1 198\n"
             "button 1 104\nmenu 40008\nmenu 40005\n");
  m.In_Pattern(1, 1).Slots.Par(21) = 0.5f;
  EXPECT_EQ(slurp("gen.pcr"), writer_text(m));
}

// The size side opens on the tab of its model, the platelet tab without one,
// also under a general size formulation; choosing a formulation enables the
// general tab and leaves the front as it was.
TEST_F(RefinementDialog, SizeSideOpensOnThePlateletTabWithoutASizeModel) {
  fixture("examples/brucite/brucite.pcr", "examples/brucite/brucite.xy", "front");
  const auto base = read_model("front");
  std::map<std::string, int> seen;
  wkit::set_script_probe([&](const std::string& name) {
    wkit::WDialogSelect(134);
    int page = 0;
    wkit::WDialogGetTab(1290, page);
    seen[name] = page;
  });
  for (int str : {2, 0}) {
    auto m = base;
    m.Phase(1).Str = str, m.Phase(1).Size_Model = 0;
    std::ofstream("front.pcr", std::ios::binary) << writer_text(m);
    run("front", "button 1030 181\nbutton 1346 263\nprobe open" + std::to_string(str) +
                     "\nfield 1413 198 3\nprobe chosen" + std::to_string(str) + "\nbutton 2 198\nbutton 2 104\nmenu 40005\n");
  }
  wkit::set_script_probe({});
  for (const char* name : {"open2", "chosen2", "open0", "chosen0"}) EXPECT_EQ(seen[name], 205) << name;
}

// A box change rewrites the value "(f12.5)", Fix All "(f10.5)"; a value too
// wide for them keeps its digits, and OK reads it back.
TEST_F(RefinementDialog, SizeStrainCellsRewrittenKeepValuesTooWideForTheField) {
  fixture("examples/brucite/brucite.pcr", "examples/brucite/brucite.xy", "wide");
  auto m = read_model("wide");
  m.Phase(1).Str = 2, m.Phase(1).Size_Model = 0;
  auto& slots = m.In_Pattern(1, 1).Slots;
  slots.Par(51) = -123456.7f, slots.Par(52) = 12345.6f, slots.Par(53) = 0.5f;
  for (int k = 51; k <= 53; ++k) slots.Code(k) = 0.0f;
  std::ofstream("wide.pcr", std::ios::binary) << writer_text(m);
  std::map<std::string, std::string> seen;
  wkit::set_script_probe([&](const std::string& name) {
    wkit::WDialogSelect(286);
    for (int c : {1, 3, 5}) {
      std::string t;
      wkit::WGridGetCellString(1394, c, 1, t);
      seen[name] += t + "|";
    }
  });
  run("wide", "button 1030 181\nbutton 1346 263\nfield 1208 198 134\nfield 1290 134 286\nprobe open\n"
              "cell 1394 286 2 1 1\ncell 1394 286 4 1 1\nprobe box\n"
              "button 1343 198\nprobe fixed\nbutton 1 198\nbutton 2 104\nmenu 40005\nbox 2\n");
  wkit::set_script_probe({});
  EXPECT_EQ(seen["open"], "-123460.00000|12346.00000|0.50000|");  // as the file holds them
  EXPECT_EQ(seen["box"], seen["open"]);
  EXPECT_EQ(seen["fixed"], seen["open"]);
}

// What the page does not show stays: Str 4 with a harmonic strain model and
// a size model of its own (-14), the page opened and closed with OK.
TEST_F(RefinementDialog, SizeStrainPageKeepsModelsItDoesNotShow) {
  fixture("examples/brucite/brucite.pcr", "", "keep");
  auto m = read_model("keep");
  auto& ph = m.Phase(1);
  ph.Str = 4, ph.Strain_Model = 3, ph.Size_Model = -14;
  auto& s = m.In_Pattern(1, 1).Slots;
  for (int k = 18; k <= 23; ++k) s.Par(k) = 0.01f * static_cast<float>(k);
  std::ofstream("keep.pcr", std::ios::binary) << writer_text(m);
  m = read_model("keep");
  ASSERT_FALSE(m.Main_Error) << m.Main_Error_Mess;
  const std::string before = slurp("keep.pcr");
  run("keep", "button 1030 181\nbutton 1346 263\nsnapshot dialog 198 kept.png\nbutton 1 198\nbutton 1 104\nmenu 40008\nmenu 40005\n");
  EXPECT_EQ(slurp("keep.pcr"), before);
}

// A SASH atom (Mg of brucite given a special form factor): its three rows
// of grid 1355; a term added, a term the main program refuses named at OK.
TEST_F(RefinementDialog, SpecialFormFactorGridStoresTheTermsOfASashAtom) {
  fixture("examples/brucite/brucite.pcr", "examples/brucite/brucite.xy", "sash");
  auto m = read_model("sash");
  auto& mg = m.Atom(1);
  mg.Atom_Typ = "SASH", mg.N_type = 4, mg.Spc = 1;
  const float f[] = {1.2f, 2.0f, 1.0f, 0.8f};
  for (int k = 0; k < 4; ++k) mg.Slots.Par(19 + k) = f[k];
  Run_Model::Sash_Record x;
  x.Type = "ylmp", x.N = 1, x.Terms[0] = {0, 0, 1};
  m.Sash = {x};
  std::ofstream("sash.pcr", std::ios::binary) << writer_text(m);
  m = read_model("sash");
  ASSERT_FALSE(m.Main_Error) << m.Main_Error_Mess;
  ASSERT_EQ(m.Sash.size(), 1u);
  const int top = Main_Codes::Highest_Code_Number(m);
  run("sash", "button 1030 181\nbutton 1034 263\nsnapshot dialog 174 sash.png\n"
              "cell 1355 174 6 1 2\ncell 1355 174 9 1 2\ncell 1355 174 9 2 3\ncell 1355 174 9 3 1\n"
              "cell 1355 174 4 2 0.5\n"
              "cell 1354 174 1 1 1.3\ncell 1354 174 2 1 1\n"
              "button 1 174\nbox 1 Some cells are undefined (III)\n"
              "cell 1355 174 9 2 1\nsnapshot dialog 174 sash_terms.png\n"
              "button 1 174\nbutton 1 104\nmenu 40008\nmenu 40005\n");
  photographed({"sash.png", "sash_terms.png"});
  m.Sash[0].N = 2, m.Sash[0].Terms[1] = {2, 1, 1};
  m.Sash[0].Mat[1][1] = 0.5f;
  m.Atom(1).Slots.Par(19) = 1.3f;
  Refined refined;
  int next = top;
  tick(m.Atom(1).Slots.Code(19), next, Main_Codes::Atom_Parameter_Name(m, 1, 19, 1), refined);
  if (next > top) m.N_Refined = next;
  EXPECT_EQ(slurp("sash.pcr"), writer_text(m));
  refined_by_zdvk("sash", refined);

  // SASH atoms in two phases: the first phase's page stored unchanged keeps
  // the records of both, each with its atom.
  fixture("main/writer/tests/data/form-factors.pcr", "", "two");
  fixture("main/writer/tests/data/form-factors.pcr", "", "plain");
  ASSERT_GE(read_model("two").Sash.size(), 2u);
  run("plain", "menu 40008\nmenu 40005\n");
  run("two", "button 1030 181\nbutton 1034 263\nbutton 1 174\nbutton 1 104\nmenu 40008\nmenu 40005\n");
  EXPECT_EQ(slurp("two.pcr"), slurp("plain.pcr"));
}

// "Refine B_iso" marks B of the isotropic kinds only: Mg given form-factor
// parameters keeps its B fixed while O and H are refined.  An atom added by
// the count has empty cells: OK names them and stores nothing.
TEST_F(RefinementDialog, RefineBisoLeavesFormFactorAtomsAndNewRowsAreTyped) {
  fixture("examples/brucite/brucite.pcr", "examples/brucite/brucite.xy", "ff");
  auto m = read_model("ff");
  auto& mg = m.Atom(1);
  mg.N_type = 4;
  for (int k = 0; k < 14; ++k) mg.Slots.Par(19 + k) = k == 0 ? 1.0f : 0.0f;
  std::ofstream("ff.pcr", std::ios::binary) << writer_text(m);
  m = read_model("ff");
  ASSERT_FALSE(m.Main_Error) << m.Main_Error_Mess;
  ASSERT_EQ(m.Atom(1).N_type, 4);
  run("ff", "button 1030 181\nbutton 1034 263\nfield 1356 174 4\n"
            "cell 1353 174 1 4 Mg2\ncell 1353 174 2 4 MG\n"
            "button 1 174\nbox 1 Some cells are undefined (II)\nbutton 2 174\nbutton 1 104\nmenu 40008\nmenu 40005\n");
  EXPECT_EQ(slurp("ff.pcr"), writer_text(m));
  const int top = Main_Codes::Highest_Code_Number(m);
  run("ff", "button 1030 181\nbutton 1034 263\nbutton 1509 174\nbutton 1 174\nbutton 1 104\nmenu 40008\nmenu 40005\n");
  Refined refined;
  int next = top;
  for (int s : {2, 3}) tick(m.Atom(s).Slots.Code(4), next, Main_Codes::Atom_Parameter_Name(m, s, 4, 1), refined);
  m.N_Refined = next;
  EXPECT_EQ(m.Atom(1).Slots.Code(4), 0.0f);
  EXPECT_EQ(slurp("ff.pcr"), writer_text(m));
}

// Grid 1354's columns: on opening the template's headers ("F1".."F6" for
// form factors only), 14 columns for anisotropic atoms only; laid out after
// a change of kinds the F numbers are written (I2).  An atom turned from
// anisotropic to form factors keeps its B read-only.
TEST_F(RefinementDialog, AnisotropicGridHeadersFollowTheKindsOfTheAtoms) {
  fixture("examples/brucite/brucite.pcr", "examples/brucite/brucite.xy", "kinds");
  const auto base = read_model("kinds");
  std::map<std::string, std::string> seen;
  wkit::set_script_probe([&](const std::string& name) {
    wkit::WDialogSelect(Ovrin::Nuclear_Atom_Page);
    const int columns = wkit::WInfoGrid(1354, wkit::GridInfo::Columns);
    std::string t = std::to_string(columns) + ":";
    for (int c = 1; c <= columns; c += 2) t += wkit::grid_column_label(1354, c) + "|";
    auto st = [](wkit::FieldState f) { return std::to_string(static_cast<int>(f)); };
    t += " 13/14:" + st(wkit::grid_cell_state(1354, 13, 1)) + st(wkit::grid_cell_state(1354, 14, 1));
    t += " B2:" + st(wkit::grid_cell_state(1353, 9, 2));
    seen[name] = t;
  });
  struct Case {
    std::vector<int> kinds;  // N_t of Mg, O, H
    std::string steps;
  };
  const std::string form_only = "28:F1|F2|F3|F4|F5|F6|F7|F8|F9|F10|F11|F12|F13|F14|";
  const std::string form_again = "28:F 1|F 2|F 3|F 4|F 5|F 6|F 7|F 8|F 9|F10|F11|F12|F13|F14|";
  const std::string both = "28:B11/F1|B22/F2|B33/F3|B12/F4|B13/F5|B23/F6|F7|F8|F9|F10|F11|F12|F13|F14|";
  const std::string both_again = "28:B11/F1|B22/F2|B33/F3|B12/F4|B13/F5|B23/F6|F 7|F 8|F 9|F10|F11|F12|F13|F14|";
  const std::string aniso = "14:B11|B22|B33|B12|B13|B23| | 13/14:22";
  const std::vector<Case> cases = {
      {{4, 0, 0}, "probe form\ncell 1353 174 13 2 Anisotropic\nprobe both\ncell 1353 174 13 1 Isotropic\nprobe aniso\n"
                  "cell 1353 174 13 2 SpecFormFactor\nprobe turned\ncell 1353 174 13 2 Isotropic\n"
                  "cell 1353 174 13 1 SpecFormFactor\nprobe form2\n"},
      {{2, 0, 0}, "probe aniso-open\n"},
      {{2, 4, 0}, "probe both-open\n"}};
  for (const Case& c : cases) {
    auto m = base;
    for (int s = 1; s <= 3; ++s) {
      auto& a = m.Atom(s);
      a.N_type = c.kinds[static_cast<std::size_t>(s - 1)];
      for (int k = 13; k <= 32; ++k) a.Slots.Par(k) = a.N_type == 0 ? 0.0f : 0.001f * static_cast<float>(k);
    }
    std::ofstream("kinds.pcr", std::ios::binary) << writer_text(m);
    run("kinds", "button 1030 181\nbutton 1034 263\n" + c.steps + "button 2 174\nbutton 2 104\nmenu 40005\n");
  }
  wkit::set_script_probe({});
  auto starts = [&](const std::string& name, const std::string& want) {
    EXPECT_EQ(seen[name].substr(0, want.size()), want) << name << ": " << seen[name];
  };
  starts("form", form_only);
  starts("both", both_again);
  starts("aniso", aniso);
  starts("aniso-open", aniso);
  starts("both-open", both);
  starts("form2", form_again);
  // O turned from anisotropic to form factors: the row count stays, B stays read-only.
  EXPECT_NE(seen["turned"].find(" B2:2"), std::string::npos) << seen["turned"];
  EXPECT_NE(seen["form2"].find(" B2:1"), std::string::npos) << seen["form2"];
}

// A rigid block built as a Z-matrix molecule (zn2dobdc's ligand, P6 4 on
// its first atom): the page opens in the Z-matrix layout with the reference
// atoms N1..N3 beside B and Occ; one is changed, one refused.
TEST_F(RefinementDialog, RigidBodyPageShowsAZmatrixBlockWithItsReferenceAtoms) {
  fixture("examples/zn2dobdc/zn2dobdc_rigid.pcr", "examples/zn2dobdc/zn2dobdc.dat", "zmat");
  auto m = read_model("zmat");
  const int b = m.Atom_Offset(1);
  ASSERT_EQ(m.Phase(1).Nat, 9);
  m.Atom(b + 2).Slots.Par(6) = 4.0f;  // L1 starts a Z-matrix molecule
  for (int j = 2; j <= 8; ++j) {
    auto& s = m.Atom(b + 1 + j).Slots;
    s.Par(9) = 1.4f, s.Par(10) = j >= 3 ? 2.0f : 0.0f, s.Par(11) = j >= 4 ? 0.5f * static_cast<float>(j) : 0.0f;  // radians
    const float refs[3] = {static_cast<float>(j - 1), static_cast<float>(j >= 3 ? j - 2 : 0), static_cast<float>(j >= 4 ? j - 3 : 0)};
    for (int c = 0; c < 3; ++c) s.Par(6 + c) = refs[c];
  }
  std::ofstream("zmat.pcr", std::ios::binary) << writer_text(m);
  m = read_model("zmat");
  ASSERT_FALSE(m.Main_Error) << m.Main_Error_Mess;
  const int top = Main_Codes::Highest_Code_Number(m);
  run("zmat", "button 1030 181\nbutton 1034 263\nsnapshot dialog 167 zmatrix.png\n"
              "cell 1408 167 12 5 1\ncell 1408 167 2 5 1.45\ncell 1408 167 3 5 1\n"
              "cell 1408 167 13 4 5\nbutton 1 167\nbox 1 Some Cells are undefined in ridig blocks area\n"
              "button 1 167\nbox 1 Block atom #  4 N2: 5 is out of range\n"
              "cell 1408 167 13 4 2\ncell 1361 167 1 1 Zn1\nbutton 1 167\nbox 1 Some Cells are undefined in free atoms area\n"
              "button 1 167\nbox 1 a free atom's label has no number\n"
              "cell 1361 167 1 1 Zn\nbutton 1 167\nbutton 1 104\nmenu 40008\nmenu 40005\n");
  photographed({"zmatrix.png"});
  auto& l5 = m.Atom(b + 6).Slots;
  l5.Par(6) = 1.0f, l5.Par(9) = 1.45f;
  Refined refined;
  int next = top;
  tick(l5.Code(9), next, Main_Codes::Atom_Parameter_Name(m, b + 6, 9, 1), refined);
  // The block's origin and CHI are common to its atoms; THETA and PHI of
  // the molecule's other atoms are their references and stay.
  for (int i = 3; i <= 9; ++i)
    for (int s : {12, 13, 14, 15}) m.Atom(b + i).Slots.Par(s) = m.Atom(b + 2).Slots.Par(s), m.Atom(b + i).Slots.Code(s) = m.Atom(b + 2).Slots.Code(s);
  if (next > top) m.N_Refined = next;
  EXPECT_EQ(slurp("zmat.pcr"), writer_text(m));
  refined_by_zdvk("zmat", refined);
}

// A rigid-body phase without atoms: its count of blocks can still be set.
// A block of two atoms typed in whole is stored as C1, C2; an added free
// atom comes with empty cells, which OK names.
TEST_F(RefinementDialog, RigidBodyPhaseWithoutAtomsTakesANewBlock) {
  fixture("examples/zn2dobdc/zn2dobdc_rigid.pcr", "examples/zn2dobdc/zn2dobdc.dat", "empty");
  auto m = read_model("empty");
  m.atoms.clear();
  m.Phase(1).Nat = 0;
  std::ofstream("empty.pcr", std::ios::binary) << writer_text(m);
  m = read_model("empty");
  ASSERT_FALSE(m.Main_Error) << m.Main_Error_Mess;
  ASSERT_EQ(m.Phase(1).Nat, 0);
  std::string steps = "button 1030 181\nbutton 1034 263\nfield 1409 167 1\n"
                      "cell 1407 167 1 1 C\ncell 1407 167 2 1 2\n";
  const char* block[] = {"0.1", "0.2", "0.3", "10", "20", "30"};
  for (int c = 0; c < 6; ++c) steps += "cell 1407 167 " + std::to_string(2 * c + 3) + " 1 " + block[c] + "\n";
  for (int r = 1; r <= 2; ++r) {
    steps += "cell 1408 167 1 " + std::to_string(r) + " C\n";
    const char* inner[] = {r == 1 ? "0" : "1.4", "90", "0", "1.5", "1"};
    for (int c = 0; c < 5; ++c) steps += "cell 1408 167 " + std::to_string(2 * c + 2) + " " + std::to_string(r) + " " + inner[c] + "\n";
  }
  steps += "field 1411 167 1\ncell 1361 167 1 1 Zn\ncell 1361 167 2 1 ZN\n"
           "button 1 167\nbox 1 Some Cells are undefined in free atoms area\n"
           "field 1411 167 0\nbutton 1 167\nbutton 1 104\nmenu 40008\nmenu 40005\n";
  run("empty", steps);
  const auto saved = read_model("empty");
  ASSERT_EQ(saved.Phase(1).Nat, 2);
  for (int j = 1; j <= 2; ++j) {
    const auto& a = saved.Atom(j);
    EXPECT_EQ(text::rtrim(a.Atom_Lab), "C" + std::to_string(j));
    EXPECT_FLOAT_EQ(a.Slots.Par(7), 10.0f);
    if (j == 1) {  // the block's origin and CHI, on its first atom
      EXPECT_FLOAT_EQ(a.Slots.Par(12), 0.1f);
      EXPECT_FLOAT_EQ(a.Slots.Par(15), 30.0f);
    }
    EXPECT_FLOAT_EQ(a.Slots.Par(4), 1.5f);
    EXPECT_FLOAT_EQ(a.Slots.Par(9), j == 1 ? 0.0f : 1.4f);
  }

  // A block whose count goes to 0 writes no atoms: only the free Zn stays.
  fixture("examples/zn2dobdc/zn2dobdc_rigid.pcr", "examples/zn2dobdc/zn2dobdc.dat", "none");
  run("none", "button 1030 181\nbutton 1034 263\ncell 1407 167 2 1 0\nbutton 1 167\nbutton 1 104\nmenu 40008\nmenu 40005\n");
  const auto kept = read_model("none");
  ASSERT_EQ(kept.Phase(1).Nat, 1);
  EXPECT_EQ(text::rtrim(kept.Atom(1).Atom_Lab), "Zn");
}

TEST_F(RefinementDialog, OwnFieldsOnOkOnlyAndPatternsNotVisitedKeepTheirWeighting) {
  fixture("main/reader/tests/data/two-patterns.pcr", "", "two");
  for (const char* f : {"SiC_Zn.dat", "D1A5.dat"})
    fs::copy_file(fs::path(TELK_SOURCE_DIR) / "main/reader/tests/data" / f, dir / f);
  auto m = read_model("two");
  m.Pattern(2).Iwg = 2, m.Pattern(2).Ste = 3;
  std::ofstream("two.pcr", std::ios::binary) << writer_text(m);
  m = read_model("two");
  // Cancel first: nothing stored; then OK with the cycles, the relaxation and box 1059.
  run("two", "button 1030 181\nfield 1045 104 9\nbutton 2 104\n"
             "button 1030 181\nfield 1045 104 7\nfield 1052 104 0.5\nfield 1059 104 1\n"
             "field 1094 124 2\nbutton 1 104\nmenu 40008\nmenu 40005\n");
  m.NCY = 7, m.Relax[0] = 0.5f, m.Dum = 3, m.Pattern(1).Ste = 2;
  EXPECT_EQ(slurp("two.pcr"), writer_text(m));
  EXPECT_EQ(read_model("two").Pattern(2).Iwg, 2);
  EXPECT_EQ(read_model("two").Pattern(2).Ste, 3);
}

TEST_F(RefinementDialog, BackgroundPointsImportedFromAFileAreStoredOnOk) {
  fixture("examples/brucite/brucite.pcr", "", "bru");
  auto m = read_model("bru");
  auto& p = m.Pattern(1);
  p.Nba = 3, p.Nba_Sign = 1;
  p.Bkpos_Points = {10.0f, 50.0f, 100.0f};
  for (int i = 1; i <= 3; ++i) p.Glb[static_cast<std::size_t>(12 + i)] = 40.0f + i, p.Glb_Code[static_cast<std::size_t>(12 + i)] = 0.0f;
  std::ofstream("bru.pcr", std::ios::binary) << writer_text(m);
  m = read_model("bru");
  std::ofstream("points.bgr") << "! 2theta  counts\n5 60\n 30 55\n60 50 7 9\n90 45\n140 40\n";
  run("bru", "button 1030 181\nbutton 1125 124\nsnapshot dialog 127 points.png\n"
             "button 1506 127\nselector " + (dir / "points.bgr").string() + "\n"
             "snapshot dialog 127 points_imported.png\n"
             "cell 1201 127 3 2 1\n"
             "field 1199 127 1\nbox 1 You need 6 points as minimum\n"
             "button 1 127\nbutton 1 104\nmenu 40008\nmenu 40005\n");
  photographed({"points.png", "points_imported.png"});
  auto& q = m.Pattern(1);
  q.Nba = 4;
  q.Bkpos_Points = {5.0f, 30.0f, 90.0f, 140.0f};
  const float y[] = {60, 55, 45, 40};
  for (int i = 1; i <= 4; ++i) q.Glb[static_cast<std::size_t>(12 + i)] = y[i - 1], q.Glb_Code[static_cast<std::size_t>(12 + i)] = 0.0f;
  // The box ticked on point 2; the numbers the old background held close up.
  q.Glb_Code[14] = 1.0f;
  Ovrin::Number_Page_Codes(m);
  EXPECT_FLOAT_EQ(q.Glb_Code[14], 111.0f);
  EXPECT_EQ(slurp("bru.pcr"), writer_text(m));
}

TEST_F(RefinementDialog, IntegratedIntensitiesPageStoresCellScalesAndExtinction) {
  fixture("examples/flipping/dz2.pcr", "examples/flipping/dz2.int", "dz2");
  fs::rename("dz2.dat", "dz2.int");
  auto m = read_model("dz2");
  const int top = Main_Codes::Highest_Code_Number(m);
  run("dz2", "button 1030 181\nbutton 1271 263\nsnapshot dialog 194 intensities.png\n"
             "cell 1267 194 1 1 abc\nbox 1 Cell a: \"abc\" is not a number\n"
             "cell 1369 194 1 1 0.05\ncell 1369 194 2 1 1\nbutton 1 194\nbutton 1 104\nmenu 40008\nmenu 40005\n");
  photographed({"intensities.png"});
  auto& s = m.In_Pattern(1, 1).Slots;
  s.Par(13) = 0.05f;
  Refined refined;
  int next = top;
  tick(s.Code(13), next, "    Ext1", refined);  // as an integrated-intensity job lists it
  if (next > top) m.N_Refined = next;
  EXPECT_EQ(slurp("dz2.pcr"), writer_text(m));
  refined_by_zdvk("dz2", refined);
}

TEST_F(RefinementDialog, ConicalPhaseAtomPageStoresTheConeOfEachAtom) {
  // The magnetic phase of mag_fourier made conical (Jbt 5) by the main program's writer.
  fixture("main/kernels/tests/data/mag_fourier.pcr", "examples/magnetic/afm.dat", "cone");
  auto m = read_model("cone");
  m.Phase(2).Jbt = 5;
  auto& mn = m.Atom(m.Atom_Offset(2) + 1).Slots;
  mn.Par(6) = 2.0f, mn.Par(7) = 30.0f, mn.Par(8) = 0.0f, mn.Par(9) = 0.0f, mn.Par(10) = 0.0f;
  for (int s = 6; s <= 10; ++s) mn.Code(s) = 0.0f;
  std::ofstream("cone.pcr", std::ios::binary) << writer_text(m);
  m = read_model("cone");
  ASSERT_FALSE(m.Main_Error) << m.Main_Error_Mess;
  ASSERT_EQ(m.Phase(2).Jbt, 5);
  const int top = Main_Codes::Highest_Code_Number(m);
  std::string title;
  wkit::set_script_probe([&](const std::string&) { title = ovrin_test::dialog_title("Atoms Information"); });
  run("cone", "button 1030 181\nfield 1093 104 262\nbutton 1034 262\nprobe title\nsnapshot dialog 183 conical.png\n"
              "cell 1440 183 3 1 35\ncell 1440 183 2 1 1\nbutton 1 183\nbutton 1 104\nmenu 40008\nmenu 40005\n");
  wkit::set_script_probe({});
  EXPECT_EQ(title, "Atoms Information: Phase  2  ");  // the number in two columns after a blank
  photographed({"conical.png"});
  const int s = m.Atom_Offset(2) + 1;
  auto& a = m.Atom(s).Slots;
  a.Par(7) = 35.0f;  // the cone angle
  Refined refined;
  int next = top;
  tick(a.Code(6), next, Main_Codes::Atom_Parameter_Name(m, s, 6, 2), refined);  // the moment
  if (next > top) m.N_Refined = next;
  EXPECT_EQ(slurp("cone.pcr"), writer_text(m));
  refined_by_zdvk("cone", refined);

  // An atom added by the count comes with empty cells: OK names them and
  // stores nothing; Cancel leaves the file as it was.
  const std::string before = slurp("cone.pcr");
  run("cone", "button 1030 181\nfield 1093 104 262\nbutton 1034 262\nfield 1356 183 2\n"
              "cell 1360 183 1 2 Mn2\ncell 1360 183 2 2 MMN2\n"
              "button 1 183\nbox 1 Some Cells are undefined\nbutton 2 183\nbutton 1 104\nmenu 40008\nmenu 40005\n");
  EXPECT_EQ(slurp("cone.pcr"), before);
}

TEST_F(RefinementDialog, TypedMagneticAtomPageRegroupsByTypeAndStoresMomentsAndCodes) {
  fixture("examples/magnetic/afm.pcr", "examples/magnetic/afm.dat", "afm");
  auto m = read_model("afm");
  ASSERT_EQ(m.Phase(1).Jbt, 10);
  const int top = Main_Codes::Highest_Code_Number(m);
  run("afm", "button 1030 181\nbutton 1034 263\nsnapshot dialog 185 typed.png\n"
             "cell 1362 185 15 2 Magnetic\nsnapshot dialog 185 typed_regrouped.png\n"
             "cell 1362 185 15 2 Isotropic\n"
             "cell 1363 185 1 1 0.1\ncell 1362 185 14 2 1\nbutton 1 185\nbutton 1 104\nmenu 40008\nmenu 40005\n");
  photographed({"typed.png", "typed_regrouped.png"});
  EXPECT_NE(slurp("typed.png"), slurp("typed_regrouped.png"));
  const int b = m.Atom_Offset(1);
  m.Atom(b + 1).Slots.Par(6) = 0.1f;  // Rx of Fe
  Refined refined;
  int next = top;
  tick(m.Atom(b + 2).Slots.Code(5), next, Main_Codes::Atom_Parameter_Name(m, b + 2, 5, 1), refined);  // Occ of O
  if (next > top) m.N_Refined = next;
  EXPECT_EQ(slurp("afm.pcr"), writer_text(m));
  refined_by_zdvk("afm", refined);
}

TEST_F(RefinementDialog, ModulatedAtomPageShowsEachWaveAndStoresIt) {
  fixture("main/kernels/tests/data/mag_modulated.pcr", "", "wave");
  auto m = read_model("wave");
  ASSERT_EQ(m.Phase(1).Jbt, 15);
  const int top = Main_Codes::Highest_Code_Number(m);
  // Mn has two waves, O one: three rows; Dx of Mn's second wave and the code of O's DPhas.
  run("wave", "button 1030 181\nbutton 1034 263\nsnapshot dialog 189 modulated.png\n"
              "cell 1368 189 1 2 0.06\ncell 1368 189 14 3 1\n"
              "cell 1368 189 15 3 200\nbutton 1 189\nbox 1 Dep and Dvek are 0 to 100\n"
              "cell 1368 189 15 3 1\nbutton 1 189\nbutton 1 104\nmenu 40008\nmenu 40005\n");
  photographed({"modulated.png"});
  const int b = m.Atom_Offset(1);
  m.Atom(b + 1).Slots.Par(11 + 14 + 1) = 0.06f;  // Dx of wave 2 of Mn
  Refined refined;
  int next = top;
  tick(m.Atom(b + 2).Slots.Code(11 + 7 + 7), next, "", refined);  // DPhas of the wave of O
  if (next > top) m.N_Refined = next;
  EXPECT_EQ(slurp("wave.pcr"), writer_text(m));
}

// The amplitudes of the mode page stored after slot 97: the edited ones with
// their names cut to 14 characters, and the magnetic ones of the phase
// moved behind them with their values, codes and names, the count of the
// structural ones grown, kept or shrunk.
TEST(ModeAmplitudes, MagneticOnesFollowTheEditedCount) {
  for (int nm : {1, 2, 3}) {
    SCOPED_TRACE(nm);
    Run_Model::Control_File_Model m;
    auto& phase = m.Phase(1);
    phase.Modes.N_Amp = 2, phase.Modes.N_Mag_Amp = 2;
    phase.Further_Name = {"A1", "A2", "M1", "M2"};
    auto& slots = m.In_Pattern(1, 1).Slots;
    for (int e = 1; e <= 4; ++e) slots.Par(97 + e) = static_cast<float>(e), slots.Code(97 + e) = 10.0f * e + 1;
    const std::vector<float> amp{0.5f, 0.25f, 0.125f}, code{0, 21, 0};
    const std::vector<std::string> names{"GM1_1 and more text", "GM2", "GM3  "};
    Ovrin::modes_detail::store_mode_amplitudes(slots, phase, amp, code, names, 2, nm);
    ASSERT_EQ(phase.Further_Name.size(), static_cast<std::size_t>(nm + 2));
    for (int e = 1; e <= nm; ++e) {
      EXPECT_EQ(slots.Par(97 + e), amp[static_cast<std::size_t>(e - 1)]) << e;
      EXPECT_EQ(slots.Code(97 + e), code[static_cast<std::size_t>(e - 1)]) << e;
    }
    EXPECT_EQ(phase.Further_Name[0], "GM1_1 and more");
    if (nm == 3) {
      EXPECT_EQ(phase.Further_Name[2], "GM3");
    }
    for (int e = 1; e <= 2; ++e) {
      EXPECT_EQ(slots.Par(97 + nm + e), static_cast<float>(2 + e)) << e;
      EXPECT_EQ(slots.Code(97 + nm + e), 10.0f * (2 + e) + 1) << e;
      EXPECT_EQ(phase.Further_Name[static_cast<std::size_t>(nm + e - 1)], e == 1 ? "M1" : "M2");
    }
  }
}

}  // namespace

// Symmetry modes: a changed atom count disables the vector grid; OK still
// stores the vectors as the grid holds them.
TEST_F(RefinementDialog, ModesPageAtomCountDisablesTheVectorsAndOkKeepsThem) {
  fixture("main/kernels/tests/data/mag_modes.pcr", "examples/magnetic/afm.dat", "mod");
  const auto m = read_model("mod");
  std::map<std::string, std::pair<bool, bool>> seen;
  wkit::set_script_probe([&](const std::string& name) {
    wkit::WDialogSelect(115);
    seen[name] = {wkit::dialog_field_state(1065) == wkit::FieldState::Enabled,
                  wkit::dialog_field_state(1066) == wkit::FieldState::Enabled};
  });
  run("mod", "button 1030 181\nbutton 1034 263\nprobe open\nfield 1356 115 3\nfield 1356 115 2\nprobe count\n"
             "button 1 115\nbutton 1 104\nmenu 40008\nmenu 40005\n");
  wkit::set_script_probe({});
  EXPECT_EQ(seen["open"], std::make_pair(true, true));
  EXPECT_EQ(seen["count"], std::make_pair(false, true));
  EXPECT_EQ(read_model("mod").Phase(1).Modes.Vectors.size(), m.Phase(1).Modes.Vectors.size());
  EXPECT_EQ(slurp("mod.pcr"), writer_text(m));
}

// Typed magnetic atoms: a row added by the count is empty, so OK refuses it
// until its values are typed.
TEST_F(RefinementDialog, TypedAtomPageNewRowIsEmptyAndRefusedUntilTyped) {
  fixture("examples/magnetic/afm.pcr", "examples/magnetic/afm.dat", "afm");
  const auto m = read_model("afm");
  std::string x;
  wkit::set_script_probe([&](const std::string&) {
    wkit::WDialogSelect(185);
    wkit::WGridGetCellString(1362, 5, 3, x);
  });
  run("afm", "button 1030 181\nbutton 1034 263\nfield 1356 185 3\nprobe new\n"
             "cell 1362 185 1 3 Mn\ncell 1362 185 2 3 MN\nbutton 1 185\nbox 1 Some Cells are undefined\n"
             "button 2 185\nbutton 1 104\nmenu 40008\nmenu 40005\n");
  wkit::set_script_probe({});
  EXPECT_EQ(text::strip(x), "");
  EXPECT_EQ(slurp("afm.pcr"), writer_text(m));
}

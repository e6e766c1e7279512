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
#include <sstream>

#include "editor/app/ovrin_window.h"
#include "editor/refinement/page_protocol.h"
#include "editor/refinement/refinement_dialog.h"
#include "kits/wkit/wkit.h"
#include "kits/wkit/wkit_dialogs.h"
#include "lib/maths/strings/fortran_io.h"
#include "main/codes/parameter_names.h"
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
  return m;
}

class RefinementDialog : public ::testing::Test {
 protected:
  fs::path dir, old = fs::current_path();
  std::string old_home = platform::get_env("HOME").value_or("");
  void SetUp() override {
    static int n = 0;
    dir = fs::temp_directory_path() / ("ovr" + std::to_string(++n) + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
    platform::set_env("HOME", dir.string());
  }
  void TearDown() override {
    wkit::end_script();
    fs::current_path(old);
    platform::set_env("HOME", old_home);
    if (!HasFailure()) fs::remove_all(dir);
  }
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
  fs::rename("brucite.dat", "brucite.xy");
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
                 "button 1126 124\n"
                 "snapshot dialog 132 microabsorption.png\n"
                 "button 2 132\n"
                 "button 1273 263\n"
                 "snapshot dialog 170 vectors.png\n"
                 "button 2 170\n"
                 "button 1396 263\n"
                 "snapshot dialog 172 further.png\n"
                 "button 2 172\n"
                 "button 1 104\n"
                 "menu 40008\nmenu 40005\n");
  photographed({"refinement.png", "atoms.png", "background.png", "instrumental.png", "microabsorption.png",
                "vectors.png", "further.png"});
  // The same edits on the model: Biso of Mg, the background's seventh
  // coefficient (slot 13 + 7), SyCos; numbered in the order of the pages.
  m.NCY = 3;
  m.Atom(1).Slots.Par(4) = 0.7f, m.Atom(1).Slots.Code(4) = 10.0f * (top + 1) + 1;
  auto& p = m.Pattern(1);
  p.Glb[19] = 2.5f, p.Glb_Code[19] = 10.0f * (top + 2) + 1;
  p.Glb[1] = 0.01f, p.Glb_Code[1] = 10.0f * (top + 3) + 1;
  m.N_Refined = top + 3;
  EXPECT_EQ(slurp("brucite.pcr"), writer_text(m));
  refined_by_zdvk("brucite", {{top + 1, Main_Codes::Atom_Parameter_Name(m, 1, 4, 1)},
                              {top + 2, Main_Codes::Pattern_Parameter_Name(m, 20, 1)},
                              {top + 3, Main_Codes::Pattern_Parameter_Name(m, 2, 1)}});
}

}  // namespace

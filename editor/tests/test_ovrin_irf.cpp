// The resolution-file editor driven by the kit's script, offscreen: its
// opening state, the controls its check boxes and lists enable, a file
// written from the pages and read back by the main program's reader, a
// file loaded, and the values it refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "editor/app/ovrin_irf.h"
#include "editor/app/ovrin_window.h"
#include "kits/wkit/wkit.h"
#include "kits/wkit/wkit_dialogs.h"
#include "main/model/irf_file.h"
#include "main/model/resolution_file.h"

namespace fs = std::filesystem;

namespace {

const bool kOffscreen = platform::set_env("QT_QPA_PLATFORM", "offscreen");

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class OvrinIrf : public ::testing::Test {
 protected:
  fs::path dir, old = fs::current_path();
  void SetUp() override {
    dir = fs::temp_directory_path() / ("ovirf_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
    std::string why;
    ASSERT_TRUE(wkit::WInitialise());
    ASSERT_TRUE(Ovrin::Register_Tables("", why)) << why;
    for (const auto& t : Ovrin::Irf_Tables()) ASSERT_TRUE(wkit::validate_dialog(t, why)) << why;
  }
  void TearDown() override {
    wkit::end_script();
    // OVRIN_PICTURES keeps the dialog's photographs for a look
    if (const auto keep = platform::get_env("OVRIN_PICTURES"))
      for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".png") fs::copy_file(e.path(), fs::path(*keep) / e.path().filename(), fs::copy_options::overwrite_existing);
    fs::current_path(old);
    fs::remove_all(dir);
  }
  void run(const std::string& steps) {
    wkit::Script s;
    std::string why;
    ASSERT_TRUE(wkit::parse_script(steps + "button 1486 305\n", s, why)) << why;
    wkit::set_script(s);
    Ovrin::Dialog_Irf_File();
    EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
    wkit::end_script();
  }
  static wkit::FieldState st(int dialog, int f) {
    wkit::WDialogSelect(dialog);
    return wkit::dialog_field_state(f);
  }
};

TEST_F(OvrinIrf, OpeningStateAndTheControlsTheBoxesEnable) {
  ASSERT_TRUE(wkit::WDialogLoad(Ovrin::Irf_Dialog));
  Ovrin::Irf_Open_State();
  using FS = wkit::FieldState;
  for (int f : {1465, 1470, 1461, 1469, 1499, 1500, 1503, 1497, 1498, 1471, 1485})
    EXPECT_EQ(st(310, f), FS::Disabled) << f;
  // GEOM with the PSD entry enables its value; the bisecting geometry not
  wkit::WDialogSelect(310);
  wkit::WDialogPutCheckBox(1496, 1);
  Ovrin::Irf_Field_Changed(310, 1496);
  EXPECT_EQ(st(310, 1499), FS::Enabled);
  EXPECT_EQ(st(310, 1500), FS::Disabled);
  wkit::WDialogSelect(310);
  wkit::WDialogPutOption(1499, 4);
  Ovrin::Irf_Field_Changed(310, 1499);
  EXPECT_EQ(st(310, 1500), FS::Enabled);
  wkit::WDialogSelect(310);
  wkit::WDialogPutOption(1499, 5);
  Ovrin::Irf_Field_Changed(310, 1499);
  EXPECT_EQ(st(310, 1500), FS::Disabled);
  // Thompson-Cox-Hastings has no shapes
  wkit::WDialogSelect(310);
  wkit::WDialogPutCheckBox(1467, 1);
  Ovrin::Irf_Field_Changed(310, 1467);
  wkit::WDialogSelect(310);
  wkit::WDialogPutOption(1470, 10);
  Ovrin::Irf_Field_Changed(310, 1470);
  EXPECT_EQ(st(310, 1461), FS::Disabled);
  wkit::WDialogSelect(310);
  wkit::WDialogPutOption(1470, 2);
  Ovrin::Irf_Field_Changed(310, 1470);
  EXPECT_EQ(st(310, 1461), FS::Enabled);
  // the table page stays disabled until the kind is 4
  EXPECT_EQ(st(308, 1493), FS::Disabled);
  wkit::WDialogSelect(305);
  wkit::WDialogPutInteger(1488, 4);
  Ovrin::Irf_Field_Changed(305, 1488);
  EXPECT_EQ(st(308, 1493), FS::Enabled);
  EXPECT_EQ(st(310, 1467), FS::Disabled);
  // five points: rows 1 to 3, the second half of row 3 off
  wkit::WDialogSelect(308);
  ASSERT_TRUE(wkit::WDialogPutInteger(1493, 5));
  int five = 0;
  ASSERT_TRUE(wkit::WDialogGetInteger(1493, five));
  ASSERT_EQ(five, 5);
  Ovrin::Irf_Field_Changed(308, 1493);
  wkit::WDialogSelect(308);
  EXPECT_EQ(wkit::dialog_field_state(1489), FS::Enabled);
  wkit::WDialogUnload(Ovrin::Irf_Dialog);
}

// Kind 5 typed on the time-of-flight page, saved, read back by the main
// program's reader; the file loaded again into a fresh dialog.
TEST_F(OvrinIrf, ScriptedTimeOfFlightFileReachesTheMainProgram) {
  run("field 1460 305 bank\nfield 1463 305 Bank one\nfield 1488 305 5\n"
      "field 1475 309 1\nfield 1481 309 145.5\n"
      "field 1504 309 1\ncell 1505 309 1 1 1000\ncell 1505 309 2 1 5\ncell 1505 309 3 1 19000\n"
      "field 1472 309 1\ncell 1480 309 1 1 7476.9\ncell 1480 309 2 1 -1.5\n"
      "field 1476 309 1\ncell 1482 309 1 1 12\ncell 1482 309 2 1 3\ncell 1482 309 3 1 0.5\n"
      "snapshot dialog 305 irf_tof.png\nbutton 1458 305\n");
  ASSERT_TRUE(fs::exists("bank.irf"));
  EXPECT_GT(fs::file_size("irf_tof.png"), 1000u);
  EXPECT_EQ(Instrument_Resolution_Files::Get_Irf_Kind("bank.irf"), 5);
  Run_Model::Control_File_Model m;
  m.Npatt = m.Nph = 1;
  auto& p = m.Pattern(1);
  p.Irf_Name = "bank.irf";
  p.Res = 5;
  p.Uni = 1;
  ASSERT_TRUE(Instrument_Resolution_Files::Read_Instrument_Resolution(m, 1)) << m.Main_Error_Mess;
  EXPECT_FLOAT_EQ(p.TwoThetaBank_i, 145.5f);
  EXPECT_FLOAT_EQ(p.Thmin, 1000.0f);
  EXPECT_FLOAT_EQ(p.Thmax, 19000.0f);
  EXPECT_NEAR(p.Dtt1_i, 7476.9f, 1e-2f);
  EXPECT_FLOAT_EQ(p.Dtt2_i, -1.5f);
  EXPECT_FLOAT_EQ(p.Resolution.Sig2_i, 12.0f);
  EXPECT_FLOAT_EQ(p.Resolution.Sig0_i, 0.5f);
  // Loaded: the page of kind 5 in front with the values
  run("field 1460 305 bank\nbutton 1459 305\nsnapshot dialog 305 irf_loaded.png\n");
  EXPECT_GT(fs::file_size("irf_loaded.png"), 1000u);
}

TEST_F(OvrinIrf, RefusalsWriteNothing) {
  // a JOBT of the other family
  std::ofstream("old.irf") << "earlier\n";
  run("field 1460 305 old\nfield 1488 305 1\nfield 1501 310 1\nfield 1465 310 5\nbutton 1458 305\n"
      "box 1 incompatibles\n");
  EXPECT_EQ(slurp("old.irf"), "earlier\n");
  // no name
  run("button 1458 305\nbox 1 You need introduce the name of the IRF file\n"
      "button 1459 305\nbox 1 You need introduce the name of the IRF file\n");
  // kind 0 refused at the field
  run("field 1488 305 0\nbox 1 Zero value is not permitted\n");
  EXPECT_FALSE(fs::exists("old.irf.irf"));
  // a profile number or point count no integer holds, named with its line
  std::ofstream("big.irf") << "T ireso 1\nPROF 1e30 0 0 0\n";
  std::ofstream("many.irf") << "T ireso 4\n! x HG HL\n-5e9\n";
  run("field 1460 305 big\nbutton 1459 305\nbox 1 big.irf, line 2: profile number out of range\n"
      "field 1460 305 many\nbutton 1459 305\nbox 1 many.irf, line 3: number of points out of range\n");
}

// Browse leaves the working folder as it was; a file that names no kind
// shows its title and kind 0 and fills no page.
TEST_F(OvrinIrf, BrowseKeepsTheFolderAndAFileWithoutKindFillsNoPage) {
  fs::create_directories("elsewhere");
  std::ofstream("elsewhere/plain.irf") << "a title without the kind\nWAVE 1.5406 1.5444 0.5\n";
  run("field 1488 305 1\n"
      "button 1105 305\nselector " + (dir / "elsewhere/plain.irf").string() + "\nbutton 1459 305\n"
      "field 1460 305 back\nbutton 1458 305\nbox 1 Zero value is not permitted\n");
  EXPECT_EQ(fs::current_path(), dir);
  // Kind 0 is shown: Save, which would write the title alone, refuses it.
  EXPECT_FALSE(fs::exists(dir / "back.irf"));
  EXPECT_FALSE(fs::exists(dir / "elsewhere/back.irf"));
}

// Loaded and saved untouched, a table comes back value by value though its
// grid shows fewer digits than the file holds; an edited cell is what was
// typed, its neighbours as read.
TEST_F(OvrinIrf, ValuesLeftAloneComeBackAsReadAndAnEditedCellAsTyped) {
  namespace IR = Instrument_Resolution_Files;
  IR::Irf_File_Values v;
  v.Title = "table";
  v.Kind = 4;
  v.N_Points = 3;
  v.Points[0] = {10.0f, 0.012345f, 0.006789f};
  v.Points[1] = {40.0f, 0.023456f, 0.007891f};
  v.Points[2] = {70.0f, 0.034567f, 0.008912f};
  std::string why;
  ASSERT_TRUE(IR::Write_Irf_File("tab.irf", v, why)) << why;
  run("field 1460 305 tab\nbutton 1459 305\nfield 1460 305 same\nbutton 1458 305\n");
  EXPECT_EQ(slurp("same.irf"), slurp("tab.irf"));
  run("field 1460 305 tab\nbutton 1459 305\ncell 1489 308 3 1 0.0205\nfield 1460 305 edited\nbutton 1458 305\n");
  IR::Irf_File_Values e;
  ASSERT_TRUE(IR::Read_Irf_File("edited.irf", 4, e, why)) << why;
  ASSERT_EQ(e.N_Points, 3);
  EXPECT_FLOAT_EQ(e.Points[0][1], 0.0205f);
  EXPECT_FLOAT_EQ(e.Points[0][2], 0.006789f);
  EXPECT_FLOAT_EQ(e.Points[2][1], 0.034567f);
}

}  // namespace

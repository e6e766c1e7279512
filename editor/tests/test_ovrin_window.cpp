// The editor's window driven through the kit's script, offscreen: the main
// panel and its states, the file commands on real control files, and what
// they must not write.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "editor/tests/editor_test.h"
#include "editor/app/ovrin_window.h"
#include "editor/sections/general_dialog.h"
#include "kits/wkit/wkit.h"
#include "kits/wkit/wkit_dialogs.h"
#include "lib/maths/strings/findfmt.h"
#include "lib/maths/strings/fortran_io.h"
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

// A folder with a copy of a fixture as <code>.pcr, HOME pointing into it.
class OvrinWindow : public ovrin_test::Folder_Test {
 protected:
  const char* prefix() const override { return "ovw"; }
  // The editor run on args with the steps; the script must have been followed.
  void run(Ovrin::Editor_State& E, const std::vector<std::string>& args, const std::string& steps) {
    script(steps);
    ASSERT_TRUE(Ovrin::Start_Editor(E, args));
    Ovrin::Run_Message_Loop(E);
    Ovrin::End_Editor(E);
    EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  }
  // What zdvk's writer gives for the file as it now is.
  static std::string writer_text(const std::string& code) {
    Run_Model::Control_File_Model m;
    std::ostringstream sink;
    m.Screen = &sink;
    m.Job_Code = code;
    fortran_io::open_unit(1, code + ".pcr", fortran_io::UnitMode::Read);
    Pcr_Reader::Read_Control_File(m);
    fortran_io::close_unit(1);
    Ovrin::Number_Codes_As_Loaded(m);  // as the editor reads it
    m.Keep_Single_Layout = m.Single_Format && m.Npatt == 1;
    std::string text, why;
    EXPECT_TRUE(Pcr_Writer::Control_File_Text(m, 1, text, why)) << why;
    return text;
  }
};

TEST(OvrinStatusBar, DateAndTimeAreZeroPadded) {
  platform::DateTime d;
  d.year = 2026, d.month = 1, d.day = 3, d.hour = 9, d.minute = 5, d.second = 0;
  EXPECT_EQ(Ovrin::Status_Date_Text(d), "03/01/2026");
  EXPECT_EQ(Ovrin::Status_Time_Text(d), "09:05:00");
  d.month = 12, d.day = 30, d.hour = 15, d.minute = 36, d.second = 59;
  EXPECT_EQ(Ovrin::Status_Date_Text(d), "30/12/2026");
  EXPECT_EQ(Ovrin::Status_Time_Text(d), "15:36:59");
}

TEST_F(OvrinWindow, StartsWithoutAFileDisabledAndWritesItsSettingsAtExit) {
  Ovrin::Editor_State E;
  script("snapshot dialog 181 panel_empty.png\nmenu 40005\n");
  ASSERT_TRUE(Ovrin::Start_Editor(E, {}));
  EXPECT_EQ(wkit::status_bar_text(0, 1), " ");
  EXPECT_EQ(wkit::status_bar_text(0, 2), "Profiles:  0");
  EXPECT_EQ(wkit::status_bar_text(0, 3), "Phases:  0");
  wkit::WDialogSelect(Ovrin::Main_Panel);
  for (int b : {1002, 1004, 1005, 1030, 1457, 1006, 1008})
    EXPECT_EQ(wkit::dialog_field_state(b), wkit::FieldState::Disabled) << b;
  for (int id : {40041, 40008, 40009, 40036, 40013}) EXPECT_EQ(wkit::WMenuGetState(id, wkit::MenuState::Enabled), 0) << id;
  EXPECT_EQ(wkit::WMenuGetState(40042, wkit::MenuState::Enabled), 0);  // no user tools
  Ovrin::Run_Message_Loop(E);
  Ovrin::End_Editor(E);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  EXPECT_TRUE(fs::exists("panel_empty.png"));
  const std::string set = slurp(dir / ".qmx/ovrin.set");
  EXPECT_NE(set.find("  Zandrovi = zdvk\n"), std::string::npos) << set;
  EXPECT_NE(set.find("  LastDirectory = " + fs::current_path().string()), std::string::npos) << set;
}

TEST_F(OvrinWindow, OpenedFileShowsItsCountsAndSaveWritesTheWritersFile) {
  fixture("main/reader/tests/data/two-patterns.pcr", "two");
  const std::string before = slurp("two.pcr");
  const std::string expected = writer_text("two");
  Ovrin::Editor_State E;
  script("snapshot dialog 181 panel_two.png\n"
         "button 1457 181\nbutton 2 129\n"  // the constraints opened and cancelled: no change
         "menu 40039\nbox 1 gkirenza\n"  // not installed here: named in a box
         "menu 40038\nbox 1 under construction\n"
         "menu 40041\n"  // Close of a file not saved since it was read: written back, without a question
         "menu 40005\n");
  ASSERT_TRUE(Ovrin::Start_Editor(E, {dir.string() + "/two.pcr"}));
  EXPECT_EQ(wkit::status_bar_text(0, 1), "two");
  EXPECT_EQ(wkit::status_bar_text(0, 2), "Profiles:  2");
  EXPECT_EQ(wkit::status_bar_text(0, 3), "Phases:  1");
  wkit::WDialogSelect(Ovrin::Main_Panel);
  EXPECT_EQ(wkit::dialog_field_state(1030), wkit::FieldState::Enabled);
  EXPECT_EQ(wkit::WMenuGetState(40008, wkit::MenuState::Enabled), 1);
  EXPECT_EQ(wkit::WMenuGetState(40023, wkit::MenuState::Enabled), 1);  // two.pcr exists
  EXPECT_EQ(wkit::WMenuGetState(40025, wkit::MenuState::Enabled), 0);  // no two*.out
  Ovrin::Run_Message_Loop(E);
  Ovrin::End_Editor(E);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  EXPECT_EQ(slurp("two.pcr"), expected);
  EXPECT_FALSE(E.Have_Model);

  std::ofstream("two.pcr", std::ios::binary) << before;
  Ovrin::Editor_State F;
  run(F, {"two.pcr"}, "menu 40008\nmenu 40005\n");
  EXPECT_EQ(slurp("two.pcr"), expected);
  EXPECT_TRUE(F.Saved_Flag);
  EXPECT_NE(before.find("\n   1   0   0   0   0   0   0\n"), std::string::npos);
  EXPECT_NE(expected.find("\n   1   0   0   0   0   0   1\n"), std::string::npos) << expected;  // Aut on
  // Close right after Save writes nothing again.
  std::ofstream("two.pcr", std::ios::binary) << before;
  Ovrin::Editor_State G;
  run(G, {"two.pcr"}, "menu 40008\nmenu 40041\nmenu 40005\n");
  EXPECT_EQ(slurp("two.pcr"), expected);
}

// About shows the version in red and its date in dark blue.
TEST_F(OvrinWindow, AboutShowsTheVersionAndDateInTheirColours) {
  Ovrin::Editor_State E;
  script("menu 40021\nbutton 1 102\nmenu 40005\n");
  ASSERT_TRUE(Ovrin::Start_Editor(E, {}));
  ASSERT_TRUE(wkit::WDialogLoad(Ovrin::About_Dialog));
  Ovrin::Fill_About_Dialog();
  const std::pair<int, std::pair<const char*, long>> fields[] = {{1351, {"Ovrin (version 2.00)", 255L}},
                                                                  {1312, {"Apr-2005", 191L * 65536L}}};
  for (const auto& [f, want] : fields) {
    std::string t;
    wkit::WDialogGetString(f, t);
    EXPECT_EQ(t, want.first);
    EXPECT_EQ(wkit::dialog_field_colour(f, false), want.second) << f;
  }
  wkit::WDialogUnload(Ovrin::About_Dialog);
  Ovrin::Run_Message_Loop(E);  // the box itself, closed by OK
  Ovrin::End_Editor(E);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
}

// A picture saved beside the file while the editor runs is shown when the
// window is next exposed or resized.
TEST_F(OvrinWindow, ResizedWindowShowsThePictureKeptBesideTheFile) {
  fixture("main/reader/tests/data/two-patterns.pcr", "two");
  Ovrin::Editor_State E;
  script("resize 0 820 460\nmenu 40005\n");
  ASSERT_TRUE(Ovrin::Start_Editor(E, {"two.pcr"}));
  wkit::WDialogSelect(Ovrin::Main_Panel);
  EXPECT_EQ(wkit::dialog_image_file(Ovrin::Panel_Picture_Field), "");
  fs::copy_file(fs::path(TELK_SOURCE_DIR) / "kits/rwkit/tests/data/dialogs/notice.png", "two.png");
  Ovrin::Run_Message_Loop(E);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  EXPECT_EQ(E.Panel_Picture, "two.png");
  wkit::WDialogSelect(Ovrin::Main_Panel);
  EXPECT_EQ(wkit::dialog_image_file(Ovrin::Panel_Picture_Field), "two.png");
  Ovrin::End_Editor(E);
}

// Open and Save As offer the last folder worked in, not the open file's.
TEST_F(OvrinWindow, SelectorsOfferTheLastFolderWorkedIn) {
  fixture("main/reader/tests/data/nacl-min.pcr", "nacl");
  fs::create_directories(dir / "older");
  Ovrin::Editor_State E;
  script("menu 40007\nselector\nmenu 40005\n");
  ASSERT_TRUE(Ovrin::Start_Editor(E, {(dir / "nacl.pcr").string()}));
  E.Last_Directory = (dir / "older").string();
  Ovrin::Run_Message_Loop(E);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  EXPECT_EQ(wkit::last_selector_name(), (dir / "older/*.pcr").string());
  Ovrin::End_Editor(E);
  Ovrin::Editor_State F;
  script("menu 40009\nselector\nmenu 40005\n");
  ASSERT_TRUE(Ovrin::Start_Editor(F, {(dir / "nacl.pcr").string()}));
  F.Last_Directory = (dir / "older").string();
  Ovrin::Run_Message_Loop(F);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  EXPECT_EQ(wkit::last_selector_name(), (dir / "older").string() + "/");
  Ovrin::End_Editor(F);
}

TEST_F(OvrinWindow, SaveAsCancelledWritesNothingAndAcceptedWritesTheNewName) {
  fixture("main/reader/tests/data/nacl-min.pcr", "nacl");
  const std::string before = slurp("nacl.pcr");
  fs::create_directories(dir / "my runs");
  Ovrin::Editor_State E;
  run(E, {"nacl.pcr"},
      "menu 40009\nselector\n"  // cancelled
      "menu 40009\nselector " + (dir / "my runs/nacl copy.pcr").string() + "\nmenu 40005\n");
  EXPECT_EQ(slurp(dir / "nacl.pcr"), before);
  EXPECT_EQ(E.Pcr_Code, (dir / "my runs/nacl copy").string());
  fs::current_path(dir);
  EXPECT_EQ(slurp(dir / "my runs/nacl copy.pcr"), writer_text("nacl"));
  EXPECT_EQ(fs::directory_iterator(dir / "my runs") == fs::directory_iterator(), false);
  int files = 0;
  for (const auto& e : fs::directory_iterator(dir / "my runs")) files += e.is_regular_file();
  EXPECT_EQ(files, 1);  // no temporary file left beside it
}

TEST_F(OvrinWindow, DamagedFileIsNamedWithItsLineAndNeverWritten) {
  fixture("main/reader/tests/data/nacl-min.pcr", "bad");
  std::string text = slurp("bad.pcr");
  std::vector<std::string> lines;
  std::string l;
  for (std::stringstream s(text); std::getline(s, l);) lines.push_back(l);
  int data = 0;
  std::size_t k = 0;
  for (; k < lines.size(); ++k)
    if (!lines[k].empty() && lines[k][0] != '!' && ++data == 3) break;
  lines[k][lines[k].find_first_of("0123456789")] = 'x';
  {
    std::ofstream o("bad.pcr");
    for (const auto& x : lines) o << x << "\n";
  }
  const std::string damaged = slurp("bad.pcr");
  Ovrin::Editor_State E;
  // The box names the file; Close, Reload, Save and the section buttons are
  // then out of reach, and leaving writes nothing.
  script("box 1 bad.pcr\nmenu 40005\n");
  ASSERT_TRUE(Ovrin::Start_Editor(E, {"bad.pcr"}));
  for (int id : {40041, 40008, 40009, 40036, 40013}) EXPECT_EQ(wkit::WMenuGetState(id, wkit::MenuState::Enabled), 0) << id;
  wkit::WDialogSelect(Ovrin::Main_Panel);
  EXPECT_EQ(wkit::dialog_field_state(1002), wkit::FieldState::Disabled);
  Ovrin::Run_Message_Loop(E);
  Ovrin::End_Editor(E);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  EXPECT_EQ(slurp("bad.pcr"), damaged);
  EXPECT_FALSE(E.Have_Model);
  EXPECT_EQ(E.Pcr_Code, "");
  // A missing file: its box, no file state.
  Ovrin::Editor_State F;
  run(F, {"nothere.pcr"}, "box 1 The required input file wasn't found\nmenu 40005\n");
  EXPECT_FALSE(fs::exists("nothere.pcr"));
}

TEST_F(OvrinWindow, UnsavedNewModelAsksBeforeLeavingOrClosing) {
  Ovrin::Editor_State E;
  // New, then Exit: asked; No drops it without writing.
  run(E, {}, "menu 40006\nmenu 40005\nbox 2 unsaved changes\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);  // only .qmx
  // New, then Close: asked; Yes cannot write a model without a pattern (its
  // box), so Close stays; asked again, No drops it.  Nothing is written.
  Ovrin::Editor_State F;
  run(F, {}, "menu 40006\nmenu 40041\nbox 1 unsaved changes\nbox 1 no pattern\n"
             "menu 40009\nbox 1 no pattern\n"
             "menu 40041\nbox 2 unsaved changes\nmenu 40005\n");
  EXPECT_FALSE(F.Have_Model);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(OvrinWindow, ExternalChangeIsOfferedOnceAndReloadKeepsAModelWhoseFileBroke) {
  fixture("main/reader/tests/data/nacl-min.pcr", "nacl");
  Ovrin::Editor_State E;
  script("box 1 modified by external program\n");
  ASSERT_TRUE(Ovrin::Start_Editor(E, {"nacl.pcr"}));
  const std::string title = E.Model.Title;
  Ovrin::Check_External_Change(E);  // unchanged: nothing asked
  {
    std::ofstream o("nacl.pcr", std::ios::app);
    o << "! a note added by another program\n";
  }
  Ovrin::Check_External_Change(E);  // asked once, answered Yes: reloaded
  EXPECT_TRUE(E.Have_Model);
  Ovrin::Check_External_Change(E);  // the same change is not offered again
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  // The file broken on disk: Reload says so and keeps the model it has.
  std::ofstream("nacl.pcr") << "COMM broken\n";
  E.File_Stamp = platform::file_stamp("nacl.pcr");
  script("box 1 nacl.pcr\n");
  Ovrin::Reload_File(E);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  EXPECT_TRUE(E.Have_Model);
  EXPECT_EQ(E.Model.Title, title);
  wkit::end_script();
  Ovrin::End_Editor(E);
}

TEST_F(OvrinWindow, UserToolsStartThroughAnArgumentVectorAndAMissingOneIsNamed) {
  fs::create_directories(dir / ".qmx");
  // A stub in a folder with a blank in its name records its arguments.
  const fs::path stub = dir / "tool dir" / "record.sh";
  fs::create_directories(stub.parent_path());
  std::ofstream(stub) << "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > \"" << (dir / "args.txt").string()
                      << "\"\n";
  fs::permissions(stub, fs::perms::owner_all);
  std::ofstream(dir / ".qmx/ovrin.set") << "  Tools Defined = \"tool dir/record.sh\" one \"two words\" Text= Recorder\n"
                                            "  Tools Defined = no-such-program-here Text= Missing\n";
  Ovrin::Editor_State E;
  script("menu 40043\nmenu 40145\nbox 1 no-such-program-here\nmenu 40005\n");
  ASSERT_TRUE(Ovrin::Start_Editor(E, {}));
  EXPECT_EQ(wkit::menu_string(40043), "Recorder");
  EXPECT_EQ(wkit::menu_string(40145), "Missing");
  Ovrin::Run_Message_Loop(E);
  Ovrin::End_Editor(E);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  for (int i = 0; i < 50 && !fs::exists(dir / "args.txt"); ++i) ::usleep(100000);
  ::usleep(100000);
  EXPECT_EQ(slurp(dir / "args.txt"), "[one]\n[two words]\n");
}

// A stub program in a folder with a blank in its name: it writes its
// arguments, one a line in brackets, to <dir>/<name>.args, and runs `extra`.
void stub(const fs::path& dir, const std::string& name, const std::string& extra = {}) {
  const fs::path p = dir / "stub dir" / name;
  fs::create_directories(p.parent_path());
  std::ofstream(p) << "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > \"" << (dir / (name + ".args")).string()
                   << "\"\n" << extra << "\n";
  fs::permissions(p, fs::perms::owner_all);
}

TEST_F(OvrinWindow, RunStartsTheMainProgramOnTheCodeAndOffersToReload) {
  fixture("main/reader/tests/data/nacl-min.pcr", "na cl");
  // The stub rewrites the control file as a run would.
  stub(dir, "zdvk", "echo '! refined' >> \"$1.pcr\"");
  fs::create_directories(dir / ".qmx");
  std::ofstream(dir / ".qmx/ovrin.set") << "  Zandrovi = stub dir/zdvk\n";
  const std::string saved = writer_text("na cl");
  Ovrin::Editor_State E;
  // The model, not saved since it was read, is saved without a question.
  // The data file (no "na cl.dat") is asked for; cancelled, the run goes on
  // without it.  No to the reload: the external-change check then offers it once.
  run(E, {"na cl.pcr"},
      "menu 40013\nselector\nbox 2 Re-load PCR File?\nbox 1 modified by external program\nmenu 40005\n");
  EXPECT_EQ(slurp(dir / "zdvk.args"), "[na cl]\n");
  EXPECT_EQ(slurp("na cl.pcr"), saved + "! refined\n");
  // A main program that is missing is named, and nothing is asked after it.
  std::ofstream(dir / ".qmx/ovrin.set") << "  Zandrovi = no-such-zdvk\n";
  Ovrin::Editor_State F;
  run(F, {"na cl.pcr"}, "menu 40013\nselector\nbox 1 no-such-zdvk\nmenu 40005\n");
}

TEST_F(OvrinWindow, RunOfASinglePatternJobWithoutItsDataAsksForOne) {
  fixture("main/setup/tests/data/SiC_Zn.pcr", "sic");  // single-pattern layout, Job 0; SiC_Zn.dat beside it
  stub(dir, "zdvk");
  fs::create_directories(dir / ".qmx");
  std::ofstream(dir / ".qmx/ovrin.set") << "  Zandrovi = stub dir/zdvk\n";
  Ovrin::Editor_State E;
  run(E, {"sic.pcr"}, "menu 40013\nselector " + (dir / "SiC_Zn.dat").string() + "\nbox 2 Re-load\nmenu 40005\n");
  EXPECT_EQ(slurp(dir / "zdvk.args"), "[sic]\n[SiC_Zn]\n");
  EXPECT_EQ(fs::current_path(), dir);  // the data selector leaves the folder
}

TEST_F(OvrinWindow, ViewersShowTheJobsFilesAndTheUnsavedModel) {
  fixture("main/reader/tests/data/nacl-min.pcr", "nacl");
  std::ofstream("nacl_1.sum") << "summary\n";
  // The outside editor keeps a copy of what it was shown.
  stub(dir, "ed", "cp \"$1\" \"" + (dir / "shown.txt").string() + "\"");
  fs::create_directories(dir / ".qmx");
  std::ofstream(dir / ".qmx/ovrin.set") << "  Editor = stub dir/ed\n";
  Ovrin::Editor_State E;
  script("menu 40024\nmenu 40005\n");
  ASSERT_TRUE(Ovrin::Start_Editor(E, {"nacl.pcr"}));
  EXPECT_EQ(wkit::WMenuGetState(40024, wkit::MenuState::Enabled), 1);  // nacl_1.sum counts for nacl
  EXPECT_EQ(wkit::WMenuGetState(40033, wkit::MenuState::Enabled), 0);
  Ovrin::Run_Message_Loop(E);
  Ovrin::End_Editor(E);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  EXPECT_EQ(slurp(dir / "ed.args"), "[nacl_1.sum]\n");
  EXPECT_EQ(slurp(dir / "shown.txt"), "summary\n");
  // The unsaved model: what Save would write, and no Unsaved.pcr left.
  Ovrin::Editor_State F;
  run(F, {"nacl.pcr"}, "menu 40037\nmenu 40021\nsnapshot modal about.png\nbutton 1 102\nmenu 40005\n");
  EXPECT_EQ(slurp(dir / "shown.txt"), writer_text("nacl"));
  EXPECT_FALSE(fs::exists("Unsaved.pcr"));
  EXPECT_TRUE(fs::exists("about.png"));
}

// A control file naming a resolution or annealing file that is missing is
// opened, the missing file named, so that its name can be corrected; saved,
// it still names it, and the main program's reading refuses it as before.
TEST_F(OvrinWindow, MissingInputFilesAreNamedAndTheFileIsOpenedAllTheSame) {
  struct Case {
    const char *pcr, *code, *missing, *refusal;
  };
  for (const Case& c : {Case{"examples/brucite/brucite_res.pcr", "res", "brucite.irf", "The IRF file: brucite.irf does not exist"},
                        Case{"examples/brucite/brucite_sa.pcr", "sa", "brucite_spr.spr",
                             "Error reading the profile intensity file: brucite_spr.spr"}}) {
    SCOPED_TRACE(c.code);
    for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
    fixture(c.pcr, c.code);
    fs::remove(dir / c.missing);
    Ovrin::Editor_State E;
    script(std::string("box 1 ") + c.missing + "\nmenu 40036\nbox 1 " + c.missing + "\nmenu 40008\nmenu 40005\n");
    ASSERT_TRUE(Ovrin::Start_Editor(E, {std::string(c.code) + ".pcr"}));
    EXPECT_TRUE(E.Have_Model);
    EXPECT_EQ(wkit::WMenuGetState(40008, wkit::MenuState::Enabled), 1);
    Ovrin::Run_Message_Loop(E);
    Ovrin::End_Editor(E);
    EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
    EXPECT_NE(slurp(std::string(c.code) + ".pcr").find(std::string(c.missing).substr(0, 11)), std::string::npos);
    Run_Model::Control_File_Model m;
    std::ostringstream sink;
    m.Screen = &sink;
    m.Job_Code = c.code;
    fortran_io::open_unit(1, std::string(c.code) + ".pcr", fortran_io::UnitMode::Read);
    Pcr_Reader::Read_Control_File(m);
    fortran_io::close_unit(1);
    EXPECT_NE(TELK_String_Utilities::FindFMT_Status, 0);
    EXPECT_NE(TELK_String_Utilities::FindFMT_Message.txt[0].find(c.refusal), std::string::npos)
        << TELK_String_Utilities::FindFMT_Message.txt[0];
  }
}

// Without an outside editor the file is shown in a child window of its own;
// the main window keeps its panel of section buttons.
TEST_F(OvrinWindow, KitsEditorShowsTheFileInAChildWindowAndKeepsThePanel) {
  fixture("main/reader/tests/data/nacl-min.pcr", "nacl");
  std::ofstream("nacl.sum") << "summary\n";
  Ovrin::Editor_State E;
  script("menu 40023\nsnapshot 1 child.txt\nsnapshot 1 child.png\nclose 1\nsnapshot 0 main.png\n"
         "menu 40036\nmenu 40024\nsnapshot 2 sum.txt\nclose 2\nmenu 40005\n");
  ASSERT_TRUE(Ovrin::Start_Editor(E, {"nacl.pcr"}));
  Ovrin::Run_Message_Loop(E);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  EXPECT_EQ(wkit::editor_length(0), -1);  // no editor took the main window's place
  EXPECT_TRUE(wkit::WDialogSelect(Ovrin::Main_Panel));
  EXPECT_EQ(wkit::dialog_field_state(1002), wkit::FieldState::Enabled);
  Ovrin::End_Editor(E);
  EXPECT_EQ(slurp(dir / "child.txt"), slurp(dir / "nacl.pcr") + "\n");
  EXPECT_EQ(slurp(dir / "sum.txt"), "summary\n\n");
}

TEST(OvrinGeneral, TitleFieldWithoutAndWithTheCommWord) {
  EXPECT_EQ(Ovrin::General_Title_Field("COMM NaCl test"), "NaCl test");
  EXPECT_EQ(Ovrin::General_Title_Field("NaCl test"), "NaCl test");
  EXPECT_EQ(Ovrin::General_Title_From_Field("NaCl test  ", true), "COMM NaCl test");
  EXPECT_EQ(Ovrin::General_Title_From_Field("NaCl test", false), "NaCl test");
  // A long title keeps its characters (up to the model's 150).
  const std::string longer(120, 'x');
  EXPECT_EQ(Ovrin::General_Title_From_Field(Ovrin::General_Title_Field("COMM " + longer), true), "COMM " + longer);
}

TEST_F(OvrinWindow, GeneralDialogEditsTheHeadAndIsSavedAndRead) {
  fixture("main/reader/tests/data/two-patterns.pcr", "two");
  Ovrin::Editor_State E;
  // Cancel changes nothing (Exit then asks nothing); OK stores title, job and Opt.
  run(E, {"two.pcr"},
      "button 1002 181\nfield 1023 103 Lost title\nbutton 2 103\n"
      "button 1002 181\nsnapshot dialog 103 general.png\nfield 1023 103 Zn, edited in the dialog\n"
      "field 1003 103 1\nbutton 1040 103\nbutton 2 146\nfield 1001 103 1\n"
      "field 1038 103 1\nbutton 1 103\n"
      "menu 40008\nmenu 40005\n");
  EXPECT_TRUE(fs::exists("general.png"));
  Ovrin::Editor_State F;
  F.Pcr_Code = "two";
  std::string message;
  ASSERT_TRUE(Ovrin::Read_Current_File(F, message)) << message;
  EXPECT_EQ(F.Model.Title.substr(0, 24), "Zn, edited in the dialog");
  EXPECT_EQ(F.Model.Cry, 0);
  EXPECT_TRUE(F.Model.Opt);
}

TEST_F(OvrinWindow, GeneralDialogStoresTheShownJobForAMonteCarloFile) {
  fixture("main/reader/tests/data/two-patterns.pcr", "two");
  Ovrin::Editor_State E;
  script("\n");
  ASSERT_TRUE(Ovrin::Start_Editor(E, {"two.pcr"}));
  // The Monte Carlo job has no button: Cancel keeps it, OK stores the
  // button shown (the first).
  E.Model.Cry = 2;
  script("box 1 Option not available in Ovrin\nbutton 2 103\n"
         "box 1 Option not available in Ovrin\nbutton 1 103\n");
  Ovrin::Dialog_General(E);
  EXPECT_EQ(E.Model.Cry, 2);
  EXPECT_FALSE(E.Changed);
  Ovrin::Dialog_General(E);
  EXPECT_EQ(E.Model.Cry, 0);
  EXPECT_TRUE(E.Changed);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  wkit::end_script();
  Ovrin::End_Editor(E);
}

}  // namespace

// Help in the Output dialog shows the dialog's page and then that of the tab
// in front, whichever page the request comes from.
TEST_F(OvrinWindow, OutputHelpShowsTheDialogsPageAndThatOfItsFrontTab) {
  fixture("main/reader/tests/data/nacl-min.pcr", "nacl");
  const fs::path browser = dir / "browser";
  std::ofstream(browser) << "#!/bin/sh\nbasename \"$1\" >> \"" << (dir / "pages.txt").string() << "\"\n";
  fs::permissions(browser, fs::perms::owner_all);
  fs::create_directories(dir / ".qmx");
  std::ofstream(dir / ".qmx/ovrin.set") << "  Browser = \"" << browser.string() << "\"\n";
  Ovrin::Editor_State E;
  run(E, {"nacl.pcr"},
      "button 1008 181\nkey 326 F1\nfield 1550 326 327\nkey 327 F1\nfield 1550 326 328\nkey 326 F1\n"
      "button 2 326\nmenu 40005\n");
  const std::string want =
      "dialog_output.htm\ndialog_outputgeneral.htm\ndialog_output.htm\ndialog_outputpattern.htm\n"
      "dialog_output.htm\ndialog_outputphase.htm\n";
  for (int i = 0; i < 100 && slurp(dir / "pages.txt").size() < want.size(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(slurp(dir / "pages.txt"), want);
}

// The section dialogs of the editor on a model, offscreen: their fields
// from the model, their answers to changed fields, what OK stores, and the
// values refused at the field with their range named.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include "editor/app/ovrin_window.h"
#include "editor/tests/dialog_titles.h"
#include "editor/tests/editor_test.h"
#include "editor/sections/background_pages.h"
#include "editor/sections/contribution_dialog.h"
#include "editor/sections/general_dialog.h"
#include "editor/sections/geometry_page.h"
#include "editor/sections/output_dialog.h"
#include "editor/sections/patterns_dialog.h"
#include "editor/sections/phases_dialog.h"
#include "editor/sections/profile_page.h"
#include "editor/sections/sa_options_dialog.h"
#include "kits/wkit/wkit.h"
#include "kits/wkit/wkit_dialogs.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/codes/refinement_codes.h"

namespace fs = std::filesystem;

namespace {

class OvrinSections : public ovrin_test::Editor_Test {};

TEST_F(OvrinSections, AnnealingOptionsShowTheModelAndAnswerTheirFields) {
  start("main/reader/tests/data/two-patterns.pcr", "two");
  auto& m = E.Model;
  m.Cry = 3, m.NAlgor = 2, m.InitConf = 0, m.ISwap = 0, m.Nsolu = 4, m.Num_Ref = 30, m.Nscalef = 1;
  m.T_ini = 5.0f, m.Anneal = 0.95f, m.Accept = 0.01f, m.NumTemps = 60, m.NCyclM = 25, m.NumThCyc = 3;
  m.Seed_Random.fill(0);
  m.Var_Real_Imag = 3;
  m.Real_Imag_Coef = {1, 0, 1, 1};
  ASSERT_TRUE(wkit::WDialogLoad(Ovrin::SA_Options_Dialog));
  Ovrin::SA_Options_Fill(E);
  int entry = 0;
  std::string chosen;
  wkit::WDialogGetMenu(1220, entry, chosen);
  EXPECT_EQ(entry, 1);
  EXPECT_EQ(text(1009), "Percentage of accepted configurations for convergence:");
  wkit::WDialogGetMenu(1223, entry, chosen);
  EXPECT_EQ(entry, 2);  // a random start
  EXPECT_EQ(wkit::dialog_field_state(1229), wkit::FieldState::Disabled);
  EXPECT_EQ(text(1221), "5.000");
  EXPECT_EQ(text(1285), "0.950");
  EXPECT_EQ(integer(1029), 0);  // no seed: the resource's 0
  EXPECT_EQ(integer(1230), 3);
  EXPECT_EQ(wkit::WInfoGrid(1231, wkit::GridInfo::Rows), 3);
  EXPECT_EQ(wkit::dialog_field_state(1231), wkit::FieldState::Disabled);
  for (int r = 1; r <= 3; ++r) {
    int on = -1;
    wkit::WGridGetCellCheckBox(1231, 1, r, on);
    EXPECT_EQ(on, r == 2 ? 0 : 1) << r;
  }
  wkit::WDialogSelect(Ovrin::SA_Options_Dialog);
  EXPECT_TRUE(wkit::WDialogRangeInteger(1230, 0, 12));
  // Another algorithm, the interchange of atoms every 5 cycles, count 0.
  wkit::WDialogPutOption(1220, 2);
  Ovrin::SA_Options_Field_Changed(E, 1220);
  EXPECT_EQ(text(1009), "Lowest admissible average step for convergence:");
  wkit::WDialogPutCheckBox(1228, 1);
  Ovrin::SA_Options_Field_Changed(E, 1228);
  EXPECT_EQ(wkit::dialog_field_state(1229), wkit::FieldState::Enabled);
  wkit::WDialogPutInteger(1229, 5);
  wkit::WDialogPutInteger(1230, 0);
  Ovrin::SA_Options_Field_Changed(E, 1230);
  EXPECT_EQ(wkit::dialog_field_state(1231), wkit::FieldState::Disabled);
  wkit::WDialogPutInteger(1029, 77);
  EXPECT_TRUE(Ovrin::SA_Options_Store(E));
  EXPECT_EQ(m.NAlgor, 0);
  EXPECT_EQ(m.ISwap, 5);
  EXPECT_EQ(m.Seed_Random[7], 77);
  EXPECT_FLOAT_EQ(m.Anneal, 0.95f);
  EXPECT_EQ(m.Var_Real_Imag, 3);  // a count of 0 keeps the count and the flags
  EXPECT_EQ(m.Real_Imag_Coef[1], 0);
  EXPECT_TRUE(E.Changed);
  // Unchecked again: no interchange.
  wkit::WDialogPutCheckBox(1228, 0);
  EXPECT_TRUE(Ovrin::SA_Options_Store(E));
  EXPECT_EQ(m.ISwap, 0);
  wkit::WDialogUnload(Ovrin::SA_Options_Dialog);
}

TEST_F(OvrinSections, AnnealingOptionsRefuseAValueOutOfItsRangeAtTheField) {
  start("main/reader/tests/data/two-patterns.pcr", "two");
  auto& m = E.Model;
  m.Cry = 3, m.Anneal = 0.9f, m.T_ini = 2.0f;
  // Typed through the General dialog's button: a cooling rate of 1.5 and a
  // temperature that is no number are refused with their ranges, nothing is
  // stored; Cancel leaves the model.
  script(
      "field 1003 103 1\nbutton 1040 103\nsnapshot dialog 146 sa_options.png\n"
      "field 1285 146 1.5\nbutton 1 146\nbox 1 Cooling rate must be a number from 0 to 1\n"
      "field 1285 146 0.8\nfield 1221 146 hot\nbutton 1 146\nbox 1 Starting Temperature must be a number from 0\n"
      "button 2 146\nbutton 2 103\n");
  Ovrin::Dialog_General(E);
  followed();
  EXPECT_FLOAT_EQ(m.Anneal, 0.9f);
  EXPECT_FLOAT_EQ(m.T_ini, 2.0f);
  EXPECT_FALSE(E.Changed);
  EXPECT_TRUE(fs::exists("sa_options.png"));
  // A count above the twelve flags the model holds is not taken by the spinner.
  script("field 1003 103 1\nbutton 1040 103\nfield 1230 146 13\n");
  Ovrin::Dialog_General(E);
  EXPECT_TRUE(wkit::script_failed());
  EXPECT_NE(wkit::script_failure().find("1230"), std::string::npos) << wkit::script_failure();
}

// The Patterns dialog's label, weight and buttons after each step.
struct Shown {
  std::string label, weight;
  std::vector<int> enabled;  // of first, previous, delete, next, last, weight, the data-file page
};
Shown shown() {
  Shown s;
  wkit::WDialogSelect(Ovrin::Patterns_Dialog);
  wkit::WDialogGetString(1035, s.label);
  wkit::WDialogGetString(1132, s.weight);
  for (int f : {1136, 1137, 1139, 1140, 1141, 1132, 1022})
    s.enabled.push_back(wkit::dialog_field_state(f) == wkit::FieldState::Enabled ? 1 : 0);
  return s;
}
void expect_shown(const Shown& s, const std::string& label, const std::vector<int>& enabled, const char* step) {
  EXPECT_EQ(s.label, label) << step;
  EXPECT_EQ(s.enabled, enabled) << step;
}

TEST_F(OvrinSections, PatternsAreAddedNavigatedAndDeletedWithTheirWeights) {
  start("main/reader/tests/data/two-patterns.pcr", "two");
  auto& m = E.Model;
  ASSERT_EQ(m.Npatt, 2);
  const std::string second = m.Pattern(2).Dat_Name;
  const float weight2 = m.Pattern(2).W_PAT;
  ASSERT_TRUE(wkit::WDialogLoad(Ovrin::Patterns_Dialog));
  Ovrin::Patterns_Steps d{E};
  d.Open();
  expect_shown(shown(), "Pattern: 1/2", {0, 0, 1, 1, 1, 1, 1}, "open");
  // Passing a weight untouched keeps its digits (2/3 is shown as 0.6667).
  const float weight1 = m.Pattern(1).W_PAT;
  EXPECT_FALSE(d.Button(1140));
  EXPECT_FALSE(d.Button(1136));
  EXPECT_EQ(m.Pattern(1).W_PAT, weight1);
  EXPECT_FALSE(E.Changed);
  // A third pattern takes its slot as it stands (never used: the settings of
  // a new control file), weight 1, with a box on the names and weights to set.
  script("box 1 Pattern 3 is new, with weight 1.0000\n");
  EXPECT_FALSE(d.Button(1138));
  followed();
  const std::string notice = Ovrin::Added_Pattern_Notice(E, 3, 0);
  EXPECT_NE(notice.find("\n  pattern 3: data file none, weight 1.0000"), std::string::npos) << notice;
  EXPECT_EQ(notice.find("command line"), std::string::npos) << notice;
  expect_shown(shown(), "Pattern: 3/3", {1, 1, 1, 0, 0, 1, 1}, "add");
  EXPECT_EQ(shown().weight, "1.0000");
  EXPECT_NE(m.Pattern(3).Dat_Name, m.Pattern(1).Dat_Name);
  // Deleting the last and adding again: the slot keeps what it held.
  m.Pattern(3).Dat_Name = "third";
  EXPECT_FALSE(d.Button(1139));
  EXPECT_EQ(m.Npatt, 2);
  script("box 1 Pattern 3 is new\n");
  EXPECT_FALSE(d.Button(1138));
  followed();
  EXPECT_EQ(m.Pattern(3).Dat_Name, "third");
  EXPECT_EQ(m.Pattern(1).W_PAT, weight1);
  // Weights typed on the way are kept when their pattern is left.
  wkit::WDialogPutString(1132, "0.25");
  EXPECT_FALSE(d.Button(1137));
  expect_shown(shown(), "Pattern: 2/3", {1, 1, 1, 1, 1, 1, 1}, "previous");
  EXPECT_FLOAT_EQ(m.Pattern(3).W_PAT, 0.25f);
  // A weight out of its range is refused with the range; the pattern stays on show.
  wkit::WDialogPutString(1132, "1.5");
  script("box 1 from 0 to 1\n");
  EXPECT_FALSE(d.Button(1136));
  followed();
  expect_shown(shown(), "Pattern: 2/3", {1, 1, 1, 1, 1, 1, 1}, "refused");
  EXPECT_FLOAT_EQ(m.Pattern(2).W_PAT, weight2);
  // Deleting pattern 2: the former third is now second, with its weight.
  wkit::WDialogPutString(1132, "0.5");
  EXPECT_FALSE(d.Button(1139));
  expect_shown(shown(), "Pattern: 2/2", {1, 1, 1, 0, 0, 1, 1}, "delete");
  EXPECT_EQ(shown().weight, "0.2500");
  EXPECT_EQ(m.Npatt, 2);
  EXPECT_NE(m.Pattern(2).Dat_Name, second);
  // Down to none: only Add is left; Add gives 1/1 with every page.
  EXPECT_FALSE(d.Button(1139));
  EXPECT_FALSE(d.Button(1139));
  expect_shown(shown(), "Pattern: 0/0", {0, 0, 0, 0, 0, 0, 0}, "none");
  script("box 1 Pattern 1 is new\n");
  EXPECT_FALSE(d.Button(1138));
  followed();
  expect_shown(shown(), "Pattern: 1/1", {0, 0, 1, 0, 0, 1, 1}, "first added");
  EXPECT_TRUE(E.Changed);
  EXPECT_TRUE(d.Button(1));
  wkit::WDialogUnload(Ovrin::Patterns_Dialog);
}

// The six navigation buttons of the Patterns and Phases dialogs are small,
// carry their names as captions and each stands over its label, which is
// drawn in dark blue.
TEST_F(OvrinSections, NavigationButtonsAreSmallAndNamedByTheLabelsUnderThem) {
  start("main/reader/tests/data/two-patterns.pcr", "two");
  const std::pair<int, const char*> labels[] = {{1057, "Initial"}, {1021, "Previous"}, {1012, "Add"},
                                                {1013, "Del"},     {1014, "Next"},     {1056, "Last"}};
  const char* verbs[] = {"First", "Previous", "Add", "Delete", "Next", "Last"};
  for (const auto& [dialog, title, item] : {std::tuple{Ovrin::Patterns_Dialog, "Patterns Information", "Pattern"},
                                            std::tuple{Ovrin::Phases_Dialog, "Phase Information", "Phase"}}) {
    ASSERT_TRUE(wkit::WDialogLoad(dialog));
    if (dialog == Ovrin::Patterns_Dialog) Ovrin::Patterns_Steps{E}.Open();
    else Ovrin::Phases_Steps{E}.Open();
    wkit::WDialogShow(-1, -1, wkit::DialogMode::Modeless);
    QWidget* window = nullptr;
    for (QWidget* w : QApplication::allWidgets())
      if (w->isWindow() && w->isVisible() && w->windowTitle().startsWith(title)) window = w;
    ASSERT_TRUE(window) << title;
    QApplication::processEvents();
    int row = -1;
    for (int k = 0; k < 6; ++k) {
      const std::string caption = std::string(verbs[k]) + " " + item;
      QPushButton* button = nullptr;
      for (auto* b : window->findChildren<QPushButton*>())
        if (b->toolTip().toStdString() == caption) button = b;
      ASSERT_TRUE(button) << caption;
      QLabel* label = nullptr;
      for (auto* l : window->findChildren<QLabel*>())
        if (l->text().toStdString() == labels[k].second) label = l;
      ASSERT_TRUE(label) << labels[k].second;
      EXPECT_EQ(text(labels[k].first), labels[k].second);
      EXPECT_EQ(wkit::dialog_field_colour(labels[k].first, false), 191L * 65536L) << labels[k].second;
      // Smaller than its caption would need, and the same size for all six.
      EXPECT_LT(button->width(), button->fontMetrics().horizontalAdvance(QString::fromStdString(caption))) << caption;
      EXPECT_LT(button->height(), 3 * button->fontMetrics().height()) << caption;
      const QRect b(button->mapTo(window, QPoint(0, 0)), button->size());
      const QRect l(label->mapTo(window, QPoint(0, 0)), label->size());
      if (row < 0) row = b.top();
      EXPECT_EQ(b.top(), row) << caption;  // one row
      EXPECT_GE(l.top(), b.bottom()) << caption;
      EXPECT_NEAR(l.center().x(), b.center().x(), 2) << caption;
    }
    wkit::WDialogUnload(dialog);
  }
}

TEST_F(OvrinSections, PatternsOfASinglePatternFileAndTheLimitOfSeven) {
  start("main/reader/tests/data/nacl-min.pcr", "nacl");
  auto& m = E.Model;
  ASSERT_TRUE(m.Single_Format);
  // Through the main panel: the weight of the lone pattern is not offered;
  // a second pattern takes the multi-pattern layout at OK.  Cancel keeps
  // what Add did but drops the weight typed.
  script(
      "button 1004 181\nsnapshot dialog 107 patterns.png\nbutton 1138 107\n"
      "box 1 the data file of pattern 1 came from zdvk's command line, and with 2 patterns the file names each one\n"
      "field 1132 107 0.3\nbutton 2 107\n"
      "button 1004 181\nbutton 1140 107\nbutton 1 107\nmenu 40005\nbox 2\n");
  Ovrin::Run_Message_Loop(E);
  followed();
  EXPECT_TRUE(fs::exists("patterns.png"));
  EXPECT_EQ(m.Npatt, 2);
  EXPECT_FLOAT_EQ(m.Pattern(2).W_PAT, 1.0f);
  EXPECT_FALSE(m.Single_Format);
  EXPECT_EQ(wkit::status_bar_text(0, 2), "Profiles:  2");
  ASSERT_TRUE(wkit::WDialogLoad(Ovrin::Patterns_Dialog));
  Ovrin::Patterns_Steps d{E};
  d.Open();
  // The first carries the job's name, the new one no file until it is set.
  const std::string notice = Ovrin::Added_Pattern_Notice(E, 2, 0);
  EXPECT_NE(notice.find("\n  pattern 1: data file \"nacl\" (the job's name), weight 1.0000\n  pattern 2: data file "
                        "none, weight 1.0000"),
            std::string::npos) << notice;
  script("box 1 Pattern 3\nbox 1 Pattern 4\nbox 1 Pattern 5\nbox 1 Pattern 6\nbox 1 Pattern 7\n");
  for (int k = 3; k <= 7; ++k) d.Button(1138);
  followed();
  EXPECT_EQ(m.Npatt, 7);
  script("box 1 at most 7 patterns\n");
  d.Button(1138);
  followed();
  EXPECT_EQ(m.Npatt, 7);
  EXPECT_EQ(shown().label, "Pattern: 7/7");
  wkit::WDialogUnload(Ovrin::Patterns_Dialog);
}

TEST_F(OvrinSections, DeletedPatternLeavesNoHoleInTheNumbersOfTheRefinedParameters) {
  start("examples/nickel_tof/nickel_tof.pcr", "ni");
  auto& m = E.Model;
  ASSERT_EQ(m.Npatt, 2);
  const int before = Main_Codes::Highest_Code_Number(m);
  ASSERT_TRUE(wkit::WDialogLoad(Ovrin::Patterns_Dialog));
  Ovrin::Patterns_Steps d{E};
  d.Open();
  d.Button(1139);  // the first bank: the second's numbers (from 11 on) follow it
  wkit::WDialogUnload(Ovrin::Patterns_Dialog);
  EXPECT_EQ(m.Npatt, 1);
  EXPECT_FLOAT_EQ(m.Pattern(1).TwoTheta_Bank, 90.0f);
  const int highest = Main_Codes::Highest_Code_Number(m);
  EXPECT_LT(highest, before);
  EXPECT_EQ(m.N_Refined, highest);
  Run_Model::Control_File_Model copy = m;
  Main_Codes::Decode_Refinement_Codes(copy);
  EXPECT_TRUE(Main_Codes::Numbers_Above(copy, highest).empty());
  for (int n = 1; n <= highest; ++n) {  // every number in use
    const auto above = Main_Codes::Numbers_Above(copy, n - 1);
    ASSERT_FALSE(above.empty()) << n;
    EXPECT_EQ(above.front(), n);
  }
}

std::string page_text(int page, int field) {
  wkit::WDialogSelect(page);
  std::string t;
  wkit::WDialogGetString(field, t);
  return t;
}
bool page_enabled(int page, int field) {
  wkit::WDialogSelect(page);
  return wkit::dialog_field_state(field) == wkit::FieldState::Enabled;
}

// Each numeric field of the profile page shows its own value of the model and
// stores what is typed into it back there: distinct values, so that two
// fields swapped or one read twice are seen.
TEST_F(OvrinSections, ProfilePageNumbersReadBackFromTheModel) {
  start("main/reader/tests/data/two-patterns.pcr", "two");
  auto& p = E.Model.Pattern(1);
  ASSERT_EQ(p.Uni, 0);
  ASSERT_EQ(E.Model.Cry, 0);
  p.Lambda = {1.23456f, 1.34567f};
  p.Lambda_Weight[1] = 0.4321f;
  p.Thmin = 11.1111f, p.Thmax = 99.8765f, p.Step = 0.0321f, p.Wdt = 7.6543f, p.PSD = 12.345f;
  struct Field {
    int tab, id;
    const char* shown;
    const char* typed;
    float* model;
    float stored;
  } fields[] = {{Ovrin::Profile_Job_Tab, 1159, "1.234560", "2.5", &p.Lambda[0], 2.5f},
                {Ovrin::Profile_Job_Tab, 1160, "1.345670", "2.625", &p.Lambda[1], 2.625f},
                {Ovrin::Profile_Job_Tab, 1161, "0.4321", "0.75", &p.Lambda_Weight[1], 0.75f},
                {Ovrin::Profile_Shape_Tab, 1165, "11.1111", "12.5", &p.Thmin, 12.5f},
                {Ovrin::Profile_Shape_Tab, 1166, "99.8765", "98.5", &p.Thmax, 98.5f},
                {Ovrin::Profile_Shape_Tab, 1167, "0.0321", "0.04", &p.Step, 0.04f},
                {Ovrin::Profile_Shape_Tab, 1168, "7.6543", "8.25", &p.Wdt, 8.25f},
                {Ovrin::Profile_Shape_Tab, 1169, "12.345", "13.75", &p.PSD, 13.75f}};
  ASSERT_TRUE(wkit::WDialogLoad(Ovrin::Profile_Page));
  Ovrin::Profile_Fill(E, 1);
  for (const Field& f : fields) {
    EXPECT_EQ(page_text(f.tab, f.id), f.shown) << f.id;
    wkit::WDialogSelect(f.tab);
    wkit::WDialogPutString(f.id, f.typed);
  }
  ASSERT_TRUE(Ovrin::Profile_Store(E, 1));
  for (const Field& f : fields) EXPECT_FLOAT_EQ(*f.model, f.stored) << f.id;
  EXPECT_TRUE(E.Changed);
  wkit::WDialogUnload(Ovrin::Profile_Page);
}

TEST_F(OvrinSections, ProfilePageShowsThePatternAndStoresWhatWasChosen) {
  start("main/reader/tests/data/two-patterns.pcr", "two");
  auto& p = E.Model.Pattern(1);
  p.Lambda = {1.54056f, 1.54439f};
  p.Lambda_Weight[1] = 0.5f;
  p.Ratio_Neg = 1;
  p.Ins = -2;  // no button: the free format shown, and stored
  p.Step = 0.01234f;
  const float thmin = p.Thmin;
  ASSERT_TRUE(wkit::WDialogLoad(Ovrin::Profile_Page));
  Ovrin::Profile_Fill(E, 1);
  EXPECT_EQ(page_text(Ovrin::Profile_File_Tab, 1099), p.Dat_Name + p.Dat_Ext);
  int entry = 0;
  std::string text;
  wkit::WDialogSelect(Ovrin::Profile_Job_Tab);
  wkit::WDialogGetMenu(1207, entry, text);
  EXPECT_EQ(text, "Cu");
  EXPECT_EQ(page_text(Ovrin::Profile_Job_Tab, 1161), "0.5000");
  // Mo chosen: its lines and the ratio 0.5.
  wkit::WDialogSelect(Ovrin::Profile_Job_Tab);
  wkit::WDialogPutOption(1207, 5);
  Ovrin::Profile_Field_Changed(E, 1, 1207);
  EXPECT_EQ(page_text(Ovrin::Profile_Job_Tab, 1159), "0.709320");
  EXPECT_EQ(page_text(Ovrin::Profile_Job_Tab, 1160), "0.713600");
  // Time of flight chosen: its labels, no wavelengths, no incident angle.
  wkit::WDialogSelect(Ovrin::Profile_Shape_Tab);
  wkit::WDialogPutRadioButton(1163);
  Ovrin::Profile_Field_Changed(E, 1, 1163);
  EXPECT_EQ(page_text(Ovrin::Profile_Shape_Tab, 1098), "TOF_min:");
  EXPECT_FALSE(page_enabled(Ovrin::Profile_Shape_Tab, 1169));
  EXPECT_FALSE(page_enabled(Ovrin::Profile_Job_Tab, 1159));
  wkit::WDialogSelect(Ovrin::Profile_Shape_Tab);
  wkit::WDialogPutRadioButton(1162);
  Ovrin::Profile_Field_Changed(E, 1, 1162);
  EXPECT_TRUE(page_enabled(Ovrin::Profile_Job_Tab, 1159));
  // The numerical profile offers its two files.
  wkit::WDialogSelect(Ovrin::Profile_Shape_Tab);
  wkit::WDialogPutOption(1107, 5);
  Ovrin::Profile_Field_Changed(E, 1, 1107);
  EXPECT_TRUE(page_enabled(Ovrin::Profile_Shape_Tab, 1286));
  wkit::WDialogSelect(Ovrin::Profile_File_Tab);
  wkit::WDialogPutString(1099, "other data.xy");
  EXPECT_TRUE(Ovrin::Profile_Store(E, 1));
  EXPECT_FLOAT_EQ(p.Lambda[0], 0.70932f);
  EXPECT_FLOAT_EQ(p.Lambda_Weight[1], 0.5f);
  EXPECT_EQ(p.Ratio_Neg, 1);  // the sign of the ratio stays with its lines
  EXPECT_EQ(p.Ins, 0);
  EXPECT_EQ(p.Npr, 8);
  EXPECT_EQ(p.Dat_Name, "other data");
  EXPECT_EQ(p.Dat_Ext, ".xy");
  EXPECT_FLOAT_EQ(p.Step, 0.01234f);  // untouched: not the rounded digits shown
  EXPECT_FLOAT_EQ(p.Thmin, thmin);
  EXPECT_TRUE(E.Changed);
  wkit::WDialogUnload(Ovrin::Profile_Page);
}

// A single-pattern job whose data is <code>.xrdml: OK keeps the name shown
// with its extension, and a second pattern added later names that file.
TEST_F(OvrinSections, ProfilePageOfTheSingleLayoutStoresTheDataFileShown) {
  start("main/reader/tests/data/nacl-min.pcr", "nacl");
  std::ofstream("nacl.xrdml") << "<xrdMeasurements/>\n";
  auto& m = E.Model;
  ASSERT_TRUE(m.Single_Format);
  ASSERT_TRUE(wkit::WDialogLoad(Ovrin::Profile_Page));
  Ovrin::Profile_Fill(E, 1);
  EXPECT_EQ(page_text(Ovrin::Profile_File_Tab, 1099), "nacl.xrdml");
  ASSERT_TRUE(Ovrin::Profile_Store(E, 1));
  wkit::WDialogUnload(Ovrin::Profile_Page);
  EXPECT_EQ(text::strip(m.Pattern(1).Dat_Name), "nacl");
  EXPECT_EQ(text::strip(m.Pattern(1).Dat_Ext), ".xrdml");
  EXPECT_TRUE(m.Keep_Single_Layout);  // nothing typed: the layout stays
  // Shown and stored again: no change.
  E.Changed = false;
  ASSERT_TRUE(wkit::WDialogLoad(Ovrin::Profile_Page));
  Ovrin::Profile_Fill(E, 1);
  ASSERT_TRUE(Ovrin::Profile_Store(E, 1));
  wkit::WDialogUnload(Ovrin::Profile_Page);
  EXPECT_FALSE(E.Changed);
  ASSERT_TRUE(wkit::WDialogLoad(Ovrin::Patterns_Dialog));
  Ovrin::Patterns_Steps d{E};
  d.Open();
  script("box 1 Pattern 2\n");
  d.Button(1138);
  followed();
  d.Button(1);
  wkit::WDialogUnload(Ovrin::Patterns_Dialog);
  std::string message;
  ASSERT_TRUE(Ovrin::Write_Current_File(E, message)) << message;
  std::ifstream in("nacl.pcr");
  std::string line, names;
  while (std::getline(in, line) && line.rfind("!File names of data", 0) != 0) {
  }
  std::getline(in, names);
  EXPECT_EQ(text::rtrim(names), "nacl.xrdml");
}

TEST_F(OvrinSections, ProfilePageRefusesARangeOutOfItsVariableAndShowsTimeOfFlight) {
  start("examples/nickel_tof/nickel_tof.pcr", "ni");
  ASSERT_TRUE(wkit::WDialogLoad(Ovrin::Profile_Page));
  Ovrin::Profile_Fill(E, 2);
  EXPECT_EQ(ovrin_test::dialog_title("Profile Data"), "Profile Data Information: Pattern  2");
  EXPECT_EQ(page_text(Ovrin::Profile_Shape_Tab, 1130), "TOF_max:");
  EXPECT_FALSE(page_enabled(Ovrin::Profile_Job_Tab, 1160));
  EXPECT_FALSE(page_enabled(Ovrin::Profile_Shape_Tab, 1169));
  wkit::WDialogUnload(Ovrin::Profile_Page);
  // Through the Patterns dialog: 2theta chosen with a last angle of 400
  // degrees, then a step that is no number: each refused with its range,
  // nothing stored; Cancel leaves the pattern.
  const auto before = E.Model.Pattern(2).Thmax;
  script(
      "button 1140 107\nbutton 1022 107\nsnapshot dialog 300 profile.png\nfield 1441 300 109\n"
      "field 1162 109 1\nfield 1165 109 10\nfield 1166 109 400\nbutton 1 300\nbox 1 last value of the scattering "
      "variable must be a number from 0 to 360\n"
      "field 1166 109 100\nfield 1167 109 fine\nbutton 1 300\nbox 1 The step must be a number\n"
      "button 2 300\nbutton 1 107\n");
  Ovrin::Dialog_Patterns(E);
  followed();
  EXPECT_EQ(E.Model.Pattern(2).Uni, 1);
  EXPECT_EQ(E.Model.Pattern(2).Thmax, before);
  EXPECT_FALSE(E.Changed);
  EXPECT_TRUE(fs::exists("profile.png"));
}

TEST(OvrinBackground, KindsShownAndStoredBothWays) {
  const struct {
    int held, entry, stored_again;
    int chosen, stored;  // another entry chosen and what it stores
  } cases[] = {{25, 7, 25, 1, 0}, {0, 1, 0, 7, 10},   {-4, 4, -4, 8, -10}, {-14, 8, -14, 8, -14}, {-2, 5, -2, 3, -1},
               {1, 6, 1, 2, -3},  {-3, 2, -3, 7, 10}, {-5, 0, -5, 4, -4},  {-6, 8, -6, 1, 0}};
  // -5, the Chebyshev polynomial, shows no kind and is kept when none is chosen.
  for (const auto& c : cases) {
    EXPECT_EQ(Ovrin::Background_Kind_Entry(c.held), c.entry) << c.held;
    EXPECT_EQ(Ovrin::Background_Kind_Stored(c.entry, c.held), c.stored_again) << c.held;
    EXPECT_EQ(Ovrin::Background_Kind_Stored(c.chosen, c.held), c.stored) << c.held;
  }
}

TEST_F(OvrinSections, BackgroundPageSwitchesTheKindAndItsFields) {
  start("main/reader/tests/data/two-patterns.pcr", "two");
  auto& p = E.Model.Pattern(1);
  p.Nba = 2, p.Nba_Sign = -1, p.Window_Fourier = 12.5f;  // Fourier filtering
  ASSERT_TRUE(wkit::WDialogLoad(Ovrin::Background_Page));
  Ovrin::Background_Fill(E, 1);
  EXPECT_TRUE(wkit::dialog_field_state(1112) == wkit::FieldState::Enabled);
  EXPECT_EQ(page_text(Ovrin::Background_Page, 1112), "12.50");
  EXPECT_DOUBLE_EQ(wkit::dialog_field_step(1112), 0.5);  // the window steps by half a point
  // Linear interpolation: 10 points, spread over the range; the window field off.
  wkit::WDialogPutRadioButton(1173);
  Ovrin::Background_Field_Changed(1173);
  EXPECT_FALSE(page_enabled(Ovrin::Background_Page, 1112));
  EXPECT_TRUE(Ovrin::Background_Store(E, 1));
  EXPECT_EQ(p.Nba, 10);
  EXPECT_EQ(p.Nba_Sign, 1);
  ASSERT_EQ(p.Bkpos_Points.size(), 10u);
  EXPECT_FLOAT_EQ(p.Bkpos_Points[0], p.Thmin);
  EXPECT_FLOAT_EQ(p.Bkpos_Points[9], p.Thmax);
  wkit::WDialogUnload(Ovrin::Background_Page);
  // The file is written with its ten points.
  std::string message;
  ASSERT_TRUE(Ovrin::Write_Current_File(E, message)) << message;
}

TEST_F(OvrinSections, ExcludedRegionsRefuseAnEmptyCell) {
  start("main/reader/tests/data/two-patterns.pcr", "two");
  auto& p = E.Model.Pattern(2);
  p.Nex = 2;
  p.Excl_Low = {5, 100};
  p.Excl_High = {10, 120};
  // Three regions with the third left empty: refused; then a third typed in;
  // a region upside down refused too.
  script(
      "button 1133 107\nsnapshot dialog 118 background.png\nbutton 2 118\n"
      "button 1140 107\nbutton 1134 107\nprobe title\nsnapshot dialog 119 excluded.png\nfield 1181 119 3\nbutton 1 119\n"
      "box 1 Cells are undefined. Please check it!\ncell 1182 119 1 3 150\ncell 1182 119 2 3 140\nbutton 1 119\n"
      "box 1 Region 3\ncell 1182 119 2 3 160\nbutton 1 119\nbutton 1 107\n");
  std::string title;
  wkit::set_script_probe([&](const std::string&) { title = ovrin_test::dialog_title("Exclude Regions"); });
  Ovrin::Dialog_Patterns(E);
  wkit::set_script_probe({});
  followed();
  EXPECT_EQ(title, "Exclude Regions: Pattern  2");
  EXPECT_EQ(p.Nex, 3);
  EXPECT_FLOAT_EQ(p.Excl_Low[2], 150.0f);
  EXPECT_FLOAT_EQ(p.Excl_High[2], 160.0f);
  EXPECT_FLOAT_EQ(p.Excl_High[1], 120.0f);
  EXPECT_TRUE(fs::exists("excluded.png"));
  EXPECT_TRUE(fs::exists("background.png"));
  // A count of 0 keeps the limits but uses none.
  script("button 1140 107\nbutton 1134 107\nfield 1181 119 0\nbutton 1 119\nbutton 1 107\n");
  Ovrin::Dialog_Patterns(E);
  followed();
  EXPECT_EQ(p.Nex, 0);
}

TEST_F(OvrinSections, GeometryPageShowsThePatternAndAsksForAResolutionFile) {
  start("examples/brucite/brucite.pcr", "bru");
  auto& p = E.Model.Pattern(1);
  ASSERT_EQ(p.Ins, 10);
  p.Ilo = 7;  // no entry: the one of the XY format stays
  p.Iabscor = 2;
  ASSERT_TRUE(wkit::WDialogLoad(Ovrin::Geometry_Page));
  Ovrin::Geometry_Fill(E, 1);
  EXPECT_EQ(ovrin_test::dialog_title("Pattern Diffraction"), "Pattern Diffraction Geometry Information: Pattern  1");
  int entry = 0;
  std::string text;
  wkit::WDialogSelect(Ovrin::Geometry_Page);
  wkit::WDialogGetMenu(1114, entry, text);
  EXPECT_EQ(entry, 5);
  EXPECT_FALSE(page_enabled(Ovrin::Geometry_Irf_Tab, 1185));
  EXPECT_FALSE(page_enabled(Ovrin::Geometry_Irf_Tab, 1298));  // 2theta data: no time-of-flight functions
  EXPECT_FALSE(page_enabled(Ovrin::Geometry_Corrections_Tab, 1109));
  // A geometry chosen is stored at once, with its label.
  wkit::WDialogSelect(Ovrin::Geometry_Page);
  wkit::WDialogPutOption(1114, 5);
  Ovrin::Geometry_Field_Changed(E, 1, 1114);
  EXPECT_EQ(p.Ilo, 3);
  EXPECT_EQ(page_text(Ovrin::Geometry_Corrections_Tab, 1184), "Polarisation factor (Synchroton):");
  // Ireso2 without a file: refused, nothing stored; with the file: stored.
  wkit::WDialogSelect(Ovrin::Geometry_Irf_Tab);
  wkit::WDialogPutRadioButton(20001);
  Ovrin::Geometry_Field_Changed(E, 1, 20001);
  EXPECT_TRUE(page_enabled(Ovrin::Geometry_Irf_Tab, 1185));
  script("box 1 Filename for IRF is neccessary\n");
  EXPECT_FALSE(Ovrin::Geometry_Store(E, 1));
  followed();
  EXPECT_EQ(p.Res, 0);
  // An asymmetry limit past 360 degrees is refused with its range.
  wkit::WDialogSelect(Ovrin::Geometry_Irf_Tab);
  wkit::WDialogPutString(1185, "brucite.irf");
  wkit::WDialogSelect(Ovrin::Geometry_Corrections_Tab);
  wkit::WDialogPutString(1037, "400");
  script("box 1 The asymmetry limit must be a number from 0 to 360\n");
  EXPECT_FALSE(Ovrin::Geometry_Store(E, 1));
  followed();
  EXPECT_EQ(p.Res, 0);
  wkit::WDialogSelect(Ovrin::Geometry_Corrections_Tab);
  wkit::WDialogPutString(1037, "30");
  const float u = E.Model.In_Pattern(1, 1).Slots.Par(3);
  EXPECT_TRUE(Ovrin::Geometry_Store(E, 1));
  EXPECT_EQ(p.Res, 2);
  EXPECT_EQ(p.Irf_Name, "brucite.irf");
  EXPECT_FLOAT_EQ(p.AsyLim, 30.0f);
  EXPECT_EQ(p.Iabscor, 2);
  EXPECT_EQ(E.Model.In_Pattern(1, 1).Slots.Par(3), u);  // an opened file keeps its profile
  wkit::WDialogUnload(Ovrin::Geometry_Page);
}

TEST_F(OvrinSections, GeometryOfANewFilesPatternTakesTheResolutionFilesTerms) {
  start("examples/brucite/brucite.pcr", "bru");
  E.New_File_Flag = true;
  auto& pp = E.Model.In_Pattern(1, 1);
  pp.Slots.Par(3) = 0.02f, pp.Slots.Par(15) = 0.01f;
  script(
      "button 1039 107\nsnapshot dialog 302 geometry.png\nfield 1295 121 1\nfield 1185 121 brucite.irf\n"
      "button 1 302\nbutton 1 107\n");
  Ovrin::Dialog_Patterns(E);
  followed();
  EXPECT_EQ(E.Model.Pattern(1).Res, 1);
  EXPECT_EQ(E.Model.In_Pattern(1, 1).Slots.Par(3), 0.0f);
  EXPECT_EQ(E.Model.In_Pattern(1, 1).Slots.Par(15), 0.0f);
  EXPECT_FLOAT_EQ(E.Model.Pattern(1).Resolution.V_inst[0], 0.004f);
  EXPECT_TRUE(fs::exists("geometry.png"));
}

TEST_F(OvrinSections, PhasesAreNavigatedNamedAndDeletedWithTheirAtoms) {
  start("main/reader/tests/data/sic-zn.pcr", "sz");
  auto& m = E.Model;
  ASSERT_EQ(m.Nph, 2);
  m.Phase(1).ATZ = 0.0005f;
  m.Phase(2).Jbt = -4;  // a kind the list lacks
  const std::string zn = m.Phase(2).Phase_Name, zn_atom = m.Atom(m.Atom_Offset(2) + 1).Atom_Lab;
  ASSERT_TRUE(wkit::WDialogLoad(Ovrin::Phases_Dialog));
  Ovrin::Phases_Steps d(E);
  d.Open();
  EXPECT_EQ(page_text(Ovrin::Phases_Dialog, 1268), "0.00");
  EXPECT_FALSE(page_enabled(Ovrin::Phases_Dialog, 1268));  // calculated automatically
  EXPECT_FALSE(page_enabled(Ovrin::Phases_Dialog, 1137));
  // A name typed for phase 1 is dropped when phase 2 is shown; OK keeps the kind the list lacks.
  wkit::WDialogPutString(1239, "typed for phase 1");
  d.Button(1140);
  EXPECT_EQ(page_text(Ovrin::Phases_Dialog, 1239), zn);
  EXPECT_FALSE(page_enabled(Ovrin::Phases_Dialog, 1141));
  EXPECT_TRUE(d.Button(1));
  EXPECT_NE(m.Phase(1).Phase_Name, "typed for phase 1");
  EXPECT_EQ(m.Phase(2).Jbt, -4);
  EXPECT_FALSE(E.Changed);
  // The first phase deleted: the second is now the first, with its atoms only.
  d.Open();
  d.Button(1139);
  EXPECT_EQ(m.Nph, 1);
  EXPECT_EQ(page_text(Ovrin::Phases_Dialog, 1239), zn);
  EXPECT_EQ(m.Atom(1).Atom_Lab, zn_atom);
  EXPECT_EQ(m.In_Pattern(1, 1).Phase_Contrib, 1);
  EXPECT_EQ(Main_Codes::Highest_Code_Number(m), m.N_Refined);
  // A coefficient given by the user, and a negative one refused with its range.
  wkit::WDialogPutRadioButton(1206);
  d.Field_Changed(1206);
  wkit::WDialogPutString(1268, "-3");
  script("box 1 from 0 to 1e+15\n");
  EXPECT_FALSE(d.Button(1));
  followed();
  wkit::WDialogPutString(1268, "65.5");
  EXPECT_TRUE(d.Button(1));
  EXPECT_FLOAT_EQ(m.Phase(1).ATZ, 65.5f);
  // Deleting the last phase leaves only Add.
  d.Open();
  d.Button(1139);
  EXPECT_EQ(m.Nph, 0);
  EXPECT_FALSE(page_enabled(Ovrin::Phases_Dialog, 1239));
  EXPECT_FALSE(page_enabled(Ovrin::Phases_Dialog, 1232));
  EXPECT_TRUE(page_enabled(Ovrin::Phases_Dialog, 1138));
  // Added to an empty model: a structural phase with every control back.
  d.Button(1138);
  EXPECT_EQ(m.Nph, 1);
  EXPECT_TRUE(page_enabled(Ovrin::Phases_Dialog, 1232));
  EXPECT_EQ(m.Phase(1).Jbt, -4);  // the slot's own data (the kind is stored by OK)
  EXPECT_TRUE(d.Button(1));
  EXPECT_EQ(m.Phase(1).Jbt, 0);
  wkit::WDialogUnload(Ovrin::Phases_Dialog);
}

// A model without patterns or phases: the contribution button waits for a
// pattern at opening, and the first phase added offers every button.
TEST_F(OvrinSections, FirstPhaseOfAModelWithoutPatternsOffersItsButtons) {
  start("main/reader/tests/data/nacl-min.pcr", "nacl");
  auto& m = E.Model;
  m.Npatt = 0;
  m.Nph = 0;
  ASSERT_TRUE(wkit::WDialogLoad(Ovrin::Phases_Dialog));
  Ovrin::Phases_Steps d(E);
  d.Open();
  EXPECT_FALSE(page_enabled(Ovrin::Phases_Dialog, 1283));
  d.Button(1138);
  EXPECT_EQ(m.Nph, 1);
  for (int f : {1283, 1232, 1239, 1270}) EXPECT_TRUE(page_enabled(Ovrin::Phases_Dialog, f)) << f;
  wkit::WDialogUnload(Ovrin::Phases_Dialog);
}

// Add takes the slot behind the last phase as it stands, with the kind list
// at its first entry: nothing of the phase on show is copied.
TEST_F(OvrinSections, PhaseAddedTakesItsSlotAsItStands) {
  start("main/reader/tests/data/sic-zn.pcr", "sz");
  auto& m = E.Model;
  ASSERT_EQ(m.Nph, 2);
  const int n1 = m.Phase(1).Nat, n2 = m.Phase(2).Nat;
  ASSERT_GT(n1, 0);
  m.Phase(1).Jbt = 2;
  // Add on phase 1, then OK: a fresh slot, stored as a structural phase.
  script("button 1138 101\nbutton 1 101\n");
  Ovrin::Dialog_Phases(E);
  followed();
  ASSERT_EQ(m.Nph, 3);
  EXPECT_EQ(text::strip(m.Phase(3).Phase_Name), "");
  EXPECT_EQ(m.Phase(3).Jbt, 0);
  EXPECT_EQ(m.Phase(3).Nat, 0);
  EXPECT_EQ(m.Phase(1).Nat, n1);
  EXPECT_EQ(m.Atom_Offset(3), n1 + n2);
  EXPECT_TRUE(E.Changed);
  // A slot left behind by Delete of the last phase comes back as it was.
  const std::string third = "the third phase";
  m.Phase(3).Phase_Name = third;
  ASSERT_TRUE(wkit::WDialogLoad(Ovrin::Phases_Dialog));
  Ovrin::Phases_Steps d(E);
  d.Open();
  d.Button(1141);  // the last phase
  d.Button(1139);  // deleted: beyond the count
  EXPECT_EQ(m.Nph, 2);
  d.Button(1138);
  EXPECT_EQ(m.Nph, 3);
  EXPECT_EQ(m.Phase(3).Phase_Name, third);
  int entry = 0;
  std::string kind;
  wkit::WDialogSelect(Ovrin::Phases_Dialog);
  wkit::WDialogGetMenu(1270, entry, kind);
  EXPECT_EQ(entry, 1);
  wkit::WDialogUnload(Ovrin::Phases_Dialog);
}

TEST_F(OvrinSections, PhasesOfOnePhaseAndOnePatternContributeAtOnce) {
  start("main/reader/tests/data/nacl-min.pcr", "nacl");
  E.Model.In_Pattern(1, 1).Phase_Contrib = 0;
  script("button 1005 181\nsnapshot dialog 101 phases.png\nbutton 2 101\nmenu 40005\nbox 2\n");
  Ovrin::Run_Message_Loop(E);
  followed();
  EXPECT_EQ(E.Model.In_Pattern(1, 1).Phase_Contrib, 1);
  EXPECT_TRUE(fs::exists("phases.png"));
}

TEST_F(OvrinSections, ContributionPagesStoreEachPatternOfThePhase) {
  start("main/reader/tests/data/two-patterns.pcr", "two");
  auto& m = E.Model;
  auto& first = m.In_Pattern(1, 1);
  first.Npr_Phase = 7;
  first.Jtyp = 0;
  m.In_Pattern(1, 2).Phase_Contrib = 1;
  m.In_Pattern(1, 2).Jtyp = 1;
  m.In_Pattern(1, 2).Irf = -4;  // shown as the integrated intensities, and kept
  // Pattern 1: the Ikeda-Carpenter entry leaves the peak shape; the special
  // controls ticked then unticked (the warning shown); pattern 2 no longer
  // contributes.  Through the Phases dialog and its OK.
  script(
      "button 1283 101\nsnapshot dialog 168 contribution.png\nfield 1307 216 14\nfield 1568 216 1\n"
      "field 1568 216 0\nbox 1 Disabling this option\nfield 1170 168 217\nfield 1300 217 0\nbutton 1 168\nbutton 1 "
      "101\n");
  Ovrin::Dialog_Phases(E);
  followed();
  EXPECT_EQ(first.Phase_Contrib, 1);
  EXPECT_EQ(first.Npr_Phase, 7);
  EXPECT_EQ(m.Phase(1).More, 0);
  EXPECT_EQ(m.In_Pattern(1, 2).Phase_Contrib, 0);
  EXPECT_EQ(m.In_Pattern(1, 2).Jtyp, 1);  // an unticked page stores nothing else
  EXPECT_TRUE(fs::exists("contribution.png"));
  // The page of pattern 2 contributing with the integrated intensities.
  m.In_Pattern(1, 2).Phase_Contrib = 1;
  m.Phase(1).More = 1;
  m.In_Pattern(1, 2).Rmua = 0.25f;
  ASSERT_TRUE(wkit::WDialogLoad(Ovrin::Contribution_Dialog));
  Ovrin::Fill_Contribution_Page(E, 1, 2);
  int entry = 0;
  std::string text;
  wkit::WDialogSelect(Ovrin::First_Contribution_Page + 1);
  wkit::WDialogGetMenu(1308, entry, text);
  EXPECT_EQ(entry, 6);
  EXPECT_EQ(page_text(Ovrin::First_Contribution_Page + 1, 1313), "0.250");
  wkit::WDialogSelect(Ovrin::First_Contribution_Page + 1);
  wkit::WDialogPutString(1309, "much");
  script("box 1 The Brindley coefficient (pattern 2) must be a number\n");
  EXPECT_FALSE(Ovrin::Store_Contribution_Page(E, 1, 2));
  followed();
  wkit::WDialogSelect(Ovrin::First_Contribution_Page + 1);
  wkit::WDialogPutString(1309, "0.9");
  EXPECT_TRUE(Ovrin::Store_Contribution_Page(E, 1, 2));
  EXPECT_EQ(m.In_Pattern(1, 2).Irf, -4);
  EXPECT_FLOAT_EQ(m.In_Pattern(1, 2).Brind, 0.9f);
  wkit::WDialogUnload(Ovrin::Contribution_Dialog);
}

TEST_F(OvrinSections, ImportOfAMissingOrBrokenStructureFileKeepsTheModel) {
  start("main/reader/tests/data/nacl-min.pcr", "nacl");
  const std::string title = E.Model.Title;
  std::string message;
  E.Pcr_Code = "absent";
  EXPECT_FALSE(Ovrin::Import_Structure_File(E, true, message));
  EXPECT_EQ(message, "The required input file wasn't found");
  EXPECT_EQ(E.Pcr_Code, "");
  std::ofstream("broken.cif") << "data_x\n_cell_length_a 4.0\n";  // no cell angles, no atoms
  E.Pcr_Code = "broken";
  EXPECT_FALSE(Ovrin::Import_Structure_File(E, true, message));
  EXPECT_NE(message.find("broken.cif cannot be imported"), std::string::npos) << message;
  EXPECT_EQ(E.Model.Title, title);
  // A SHELX file: <code>.ins, else <code>.res.
  fs::copy_file(fs::path(TELK_SOURCE_DIR) / "lib/io/structure_files/tests/data/thpp.ins", "thpp.res");
  E.Pcr_Code = "thpp";
  ASSERT_TRUE(Ovrin::Import_Structure_File(E, false, message)) << message;
  EXPECT_EQ(E.Model.Nph, 1);
  EXPECT_GT(E.Model.Phase(1).Nat, 10);
  EXPECT_EQ(E.Model.Title.substr(0, 5), "COMM ");
  EXPECT_TRUE(E.Changed);
  // The wavelength of its CELL line, for both wavelengths, their ratio 1.
  const auto& p = E.Model.Pattern(1);
  EXPECT_FLOAT_EQ(p.Lambda[0], 0.71073f);
  EXPECT_FLOAT_EQ(p.Lambda[1], 0.71073f);
  EXPECT_FLOAT_EQ(p.Lambda_Weight[1], 1.0f);
}

// The title of a SHELX file names the phase and the title line; B is
// 8 pi^2 U, of the equivalent U for an anisotropic atom, and 1 only when
// negative.
TEST_F(OvrinSections, ShelxImportTakesItsTitleAndBFromU) {
  start("main/reader/tests/data/nacl-min.pcr", "nacl");
  std::ifstream in(fs::path(TELK_SOURCE_DIR) / "lib/io/structure_files/tests/data/thpp.ins");
  std::ostringstream text;
  for (std::string l; std::getline(in, l);) {
    if (l == "TITL") l = "TITL thpp at 150 K";
    if (l.rfind("HKLF", 0) == 0)
      text << "C91    1     0.10000  0.10000  0.10000  11.00000 -0.00500\n"
           << "C92   1     0.20000  0.10000  0.10000  11.00000  0.00005\n";
    text << l << "\n";
  }
  std::ofstream("titled.ins") << text.str();
  E.Pcr_Code = "titled";
  std::string message;
  ASSERT_TRUE(Ovrin::Import_Structure_File(E, false, message)) << message;
  const auto& m = E.Model;
  EXPECT_EQ(m.Phase(1).Phase_Name, "thpp at 150 K");
  EXPECT_EQ(m.Title, "COMM thpp at 150 K");
  auto atom = [&](const std::string& label) -> const Run_Model::Atom_Record& {
    for (int j = 1; j <= m.Phase(1).Nat; ++j)
      if (text::strip(m.Atom(m.Atom_Offset(1) + j).Atom_Lab) == label) return m.Atom(m.Atom_Offset(1) + j);
    ADD_FAILURE() << label;
    return m.Atom(m.Atom_Offset(1) + 1);
  };
  // F1: cctbx's u_star_as_u_iso of its Uij on this cell, times 78.956825.
  EXPECT_EQ(atom("F1").N_type, 2);
  EXPECT_NEAR(atom("F1").Slots.Par(4), 2.22429f, 2e-4f);
  EXPECT_NEAR(atom("N3").Slots.Par(4), 78.956825f * 0.02131f, 1e-4f);
  EXPECT_FLOAT_EQ(atom("C91").Slots.Par(4), 1.0f);
  EXPECT_NEAR(atom("C92").Slots.Par(4), 78.956825f * 0.00005f, 1e-6f);
}

bool grid_ticked(int page, int grid, int column, int row) {
  wkit::WDialogSelect(page);
  int on = -1;
  wkit::WGridGetCellCheckBox(grid, column, row, on);
  return on == 1;
}
void grid_tick(int page, int grid, int column, int row, int on) {
  wkit::WDialogSelect(page);
  wkit::WGridPutCellCheckBox(grid, column, row, on);
}

TEST_F(OvrinSections, OutputSwitchesShownAndStoredPerPattern) {
  start("main/reader/tests/data/two-patterns.pcr", "two");
  auto& m = E.Model;
  auto& p1 = m.Pattern(1);
  auto& p2 = m.Pattern(2);
  p1.Ioc = 2, p1.Prf = -3, p1.Hkl = -2, p1.Ppl = 1, p1.Fou = 1;
  p2.Job = 3, m.Dum = 3;  // a calculated pattern: its SIM cell unticked, Dum kept unless ticked
  ASSERT_TRUE(wkit::WDialogLoad(Ovrin::Output_Dialog));
  Ovrin::Output_Fill(E);
  EXPECT_TRUE(grid_ticked(332, 1514, 1, 5));
  EXPECT_TRUE(grid_ticked(332, 1514, 1, 6));
  EXPECT_TRUE(grid_ticked(141, 1520, 1, 1));
  EXPECT_TRUE(grid_ticked(157, 1519, 1, 2));
  EXPECT_FALSE(grid_ticked(156, 1517, 1, 1));
  EXPECT_FALSE(grid_ticked(156, 1517, 1, 2));
  EXPECT_FALSE(grid_ticked(340, 1515, 2, 1));
  EXPECT_FALSE(page_enabled(Ovrin::Output_Dialog, 1299));  // two patterns
  // Row 5 unticked takes row 6 with it; FOU row 2 ticked unticks row 1.
  grid_tick(332, 1514, 1, 5, 0);
  Ovrin::Output_General_Page(E, 'M', 1514, 1, 5);
  EXPECT_FALSE(grid_ticked(332, 1514, 1, 6));
  grid_tick(288, 1518, 1, 2, 1);
  Ovrin::Output_Patterns_Page(E, 'M', 1518, 1, 2);
  EXPECT_FALSE(grid_ticked(288, 1518, 1, 1));
  // A plotting range for pattern 2 that is no number: refused, nothing stored.
  grid_tick(352, 1526, 1, 2, 1);
  wkit::WDialogSelect(352);
  wkit::WGridPutCellString(1526, 2, 2, "low");
  wkit::WGridPutCellString(1526, 3, 2, "90");
  script("box 1 The plotting range of pattern 2 must be two numbers\n");
  EXPECT_FALSE(Ovrin::Output_Store(E));
  followed();
  EXPECT_EQ(p1.Ioc, 2);
  wkit::WDialogSelect(352);
  wkit::WGridPutCellString(1526, 2, 2, "10");
  EXPECT_TRUE(Ovrin::Output_Store(E));
  EXPECT_EQ(p1.Ioc, 0);
  EXPECT_EQ(p1.Prf, 1);
  EXPECT_EQ(p1.Hkl, 2);
  EXPECT_EQ(p1.Ppl, 0);
  EXPECT_EQ(p1.Fou, 2);
  EXPECT_EQ(m.Dum, 3);
  EXPECT_EQ(p2.Ls2, 4);
  EXPECT_FLOAT_EQ(p2.Plot_Min, 10.0f);
  EXPECT_FLOAT_EQ(p2.Plot_Max, 90.0f);
  EXPECT_TRUE(E.Changed);
  wkit::WDialogUnload(Ovrin::Output_Dialog);
}

TEST_F(OvrinSections, OutputClassicalLayoutAndTheSummarySwitch) {
  start("main/reader/tests/data/nacl-min.pcr", "nacl");
  auto& m = E.Model;
  const std::string title = m.Title;
  ASSERT_EQ(title.find("COMM"), std::string::npos);
  // OK untouched changes nothing; the summary ticked disables the SAV page
  // and stores Rpa 1; the classical box switched off and on puts "COMM ".
  script("button 1008 181\nsnapshot dialog 326 output.png\nbutton 1 326\nmenu 40005\n");
  Ovrin::Run_Message_Loop(E);
  followed();
  EXPECT_EQ(m.Title, title);
  EXPECT_FALSE(E.Changed);
  EXPECT_TRUE(fs::exists("output.png"));
  script("button 1008 181\nfield 1019 326 1\nbutton 1 326\nmenu 40005\nbox 2\n");
  Ovrin::Run_Message_Loop(E);
  followed();
  EXPECT_EQ(m.Rpa, 1);
  m.Single_Format = false;
  script("button 1008 181\nfield 1299 326 1\nbutton 1 326\nmenu 40005\nbox 2\n");
  Ovrin::Run_Message_Loop(E);
  followed();
  EXPECT_EQ(m.Title, "COMM " + title);
  EXPECT_TRUE(m.Single_Format);
  script("button 1008 181\nfield 1299 326 0\nbutton 1 326\nmenu 40005\nbox 2\n");
  Ovrin::Run_Message_Loop(E);
  followed();
  EXPECT_EQ(m.Title, title);
}

TEST_F(OvrinSections, OutputPhasePagesStoreTheDrawingFilesAndAtomLists) {
  start("main/reader/tests/data/sic-zn.pcr", "sz");
  auto& m = E.Model;
  m.Phase(1).Jvi = 1, m.Phase(1).Jdi = 0;
  m.Phase(2).Jvi = 11, m.Phase(2).Jbt = 2, m.Phase(2).Jdi = 4;  // distances and bond valences: kept
  ASSERT_TRUE(wkit::WDialogLoad(Ovrin::Output_Dialog));
  Ovrin::Output_Fill(E);
  EXPECT_TRUE(grid_ticked(350, 1523, 1, 1));
  EXPECT_FALSE(grid_ticked(350, 1523, 2, 1));
  EXPECT_TRUE(grid_ticked(250, 1513, 2, 1));
  // STRUPLO for phase 1 unticks SCHAKAL; its atoms inside a conventional cell.
  grid_tick(350, 1523, 1, 2, 1);
  Ovrin::Output_Phases_Page(E, 'M', 1523, 1, 2);
  EXPECT_FALSE(grid_ticked(350, 1523, 1, 1));
  grid_tick(317, 1522, 1, 3, 1);
  EXPECT_TRUE(Ovrin::Output_Store(E));
  EXPECT_EQ(m.Phase(1).Jvi, 2);
  EXPECT_EQ(m.Phase(1).Jdi, 2);
  EXPECT_EQ(m.Phase(1).More, 1);
  EXPECT_EQ(m.Phase(2).Jvi, 11);
  EXPECT_EQ(m.Phase(2).Jdi, 4);
  wkit::WDialogUnload(Ovrin::Output_Dialog);
}

TEST_F(OvrinSections, OutputDistancePageWithBondValencesAndItsNameColumns) {
  start("main/reader/tests/data/sic-zn.pcr", "sz");
  auto& m = E.Model;
  auto& si = m.Phase(1);
  si.Jdi = 4, si.Bv_Calc = "BVS", si.Max_Dst = 3.0f, si.Max_Ang = 1.0f;
  si.N_cations = 1, si.N_anions = 1, si.Tolerance = 20.0f, si.Cation_Name = {"SI+4"}, si.Anion_Name = {"C-4"};
  m.Phase(2).Jdi = -2;  // the multiple cell, which no page shows
  ASSERT_TRUE(wkit::WDialogLoad(Ovrin::Output_Dialog));
  Ovrin::Output_Fill(E);
  EXPECT_TRUE(grid_ticked(318, 1524, 4, 1));
  EXPECT_FALSE(grid_ticked(318, 1524, 1, 1));
  wkit::WDialogSelect(318);
  EXPECT_EQ(wkit::WInfoGrid(1524, wkit::GridInfo::Columns), 9);
  EXPECT_EQ(wkit::WInfoGrid(1524, wkit::GridInfo::Rows), 3);  // at least three rows
  wkit::WDialogSelect(317);
  EXPECT_EQ(wkit::WInfoGrid(1522, wkit::GridInfo::Columns), 10);  // the atoms page: max(10, Nph) phases
  wkit::WDialogSelect(318);
  // Two cations for phase 1: a second cation column, the names kept.
  wkit::WGridPutCellInteger(1524, 5, 1, 2);
  Ovrin::Output_Phases_Page(E, 'M', 1524, 5, 1);
  wkit::WDialogSelect(318);
  EXPECT_EQ(wkit::WInfoGrid(1524, wkit::GridInfo::Columns), 10);
  std::string name;
  wkit::WGridGetCellString(1524, 8, 1, name);
  EXPECT_EQ(name.substr(0, 4), "SI+4");
  wkit::WGridGetCellString(1524, 10, 1, name);
  EXPECT_EQ(name.substr(0, 3), "C-4");
  wkit::WGridPutCellString(1524, 9, 1, "SI+2");
  wkit::WGridPutCellString(1524, 7, 1, "-5");  // a negative tolerance is stored as 0
  // Untouched, phase 2 keeps its -2.
  {
    Run_Model::Control_File_Model kept = m;
    std::swap(kept, E.Model);
    EXPECT_TRUE(Ovrin::Output_Store(E));
    EXPECT_EQ(E.Model.Phase(2).Jdi, -2);
    std::swap(kept, E.Model);
  }
  // Phase 2: geometric calculations and bond valences together.
  grid_tick(318, 1524, 1, 2, 1);
  grid_tick(318, 1524, 4, 2, 1);
  Ovrin::Output_Phases_Page(E, 'M', 1524, 4, 2);
  wkit::WDialogSelect(318);
  wkit::WGridPutCellReal(1524, 2, 2, 3.1);
  wkit::WGridPutCellReal(1524, 3, 2, 2.5);
  EXPECT_TRUE(Ovrin::Output_Store(E));
  EXPECT_EQ(si.Jdi, 4);
  EXPECT_EQ(si.N_cations, 2);
  ASSERT_EQ(si.Cation_Name.size(), 2u);
  EXPECT_EQ(si.Cation_Name[1], "SI+2");
  EXPECT_EQ(si.Tolerance, 0.0f);
  EXPECT_EQ(m.Phase(2).Jdi, 3);
  EXPECT_EQ(m.Phase(2).Bv_Calc, "BVS");
  EXPECT_FLOAT_EQ(m.Phase(2).Max_Dst, 3.1f);
  EXPECT_FLOAT_EQ(m.Phase(2).Max_Ang, 2.5f);  // the angle limit from its own column
  wkit::WDialogUnload(Ovrin::Output_Dialog);
  std::string message;
  EXPECT_TRUE(Ovrin::Write_Current_File(E, message)) << message;
  // Both limits read back from the file as written.
  Ovrin::Editor_State R;
  R.Pcr_Code = E.Pcr_Code;
  ASSERT_TRUE(Ovrin::Read_Current_File(R, message)) << message;
  EXPECT_FLOAT_EQ(R.Model.Phase(2).Max_Dst, 3.1f);
  EXPECT_FLOAT_EQ(R.Model.Phase(2).Max_Ang, 2.5f);
}

// Bond valences asked for without the marker on the distance line: BVS is
// ticked, the distances are open, the ion columns stay closed and empty.
TEST_F(OvrinSections, OutputDistancePageOpensTheIonColumnsOnlyWithTheMarker) {
  start("main/reader/tests/data/sic-zn.pcr", "sz");
  auto& m = E.Model;
  for (int n : {1, 2}) {
    auto& ph = m.Phase(n);
    ph.Jdi = 4, ph.Max_Dst = 3.0f, ph.Max_Ang = 1.0f;
    ph.N_cations = 1, ph.N_anions = 1, ph.Tolerance = 20.0f, ph.Cation_Name = {"SI+4"}, ph.Anion_Name = {"C-4"};
  }
  m.Phase(1).Bv_Calc = "", m.Phase(2).Bv_Calc = "BVS";
  ASSERT_TRUE(wkit::WDialogLoad(Ovrin::Output_Dialog));
  Ovrin::Output_Fill(E);
  wkit::WDialogSelect(318);
  using wkit::FieldState;
  for (int row : {1, 2}) {
    EXPECT_TRUE(grid_ticked(318, 1524, 4, row)) << row;
    for (int c : {2, 3}) EXPECT_EQ(wkit::grid_cell_state(1524, c, row), FieldState::Enabled) << row << " " << c;
    const FieldState ions = row == 1 ? FieldState::Disabled : FieldState::Enabled;
    for (int c = 5; c <= 9; ++c) EXPECT_EQ(wkit::grid_cell_state(1524, c, row), ions) << row << " " << c;
  }
  EXPECT_FALSE(wkit::WInfoGridCell(1524, 5, 1));
  EXPECT_TRUE(wkit::WInfoGridCell(1524, 5, 2));
  wkit::WDialogUnload(Ovrin::Output_Dialog);
}

}  // namespace

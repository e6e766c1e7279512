// Dialogs from tables: validation, layout, put and get of every field kind,
// the error state, modal and modeless use, and the script driver.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <QImage>

#include "kits/wkit/wkit.h"
#include "tests/support/temp_dir.h"

namespace {

using wkit::DialogError;
using wkit::FieldKind;
using K = wkit::ScriptStep::Kind;

// Registers one table of twelve fields and drives it through the kit's put and get calls, through
// the Qt widgets behind it and through scripts. The table builders return fresh values, so a
// validation case can spoil its own table without touching the registered one. The fixture reloads
// dialog 101 for each of its tests, which puts the table's starting values back; several tests
// find widgets by those values. The dialog error and the message queue are shared state that
// outlives a test, so both are emptied before a test begins.
wkit::DialogField fld(int id, FieldKind kind, const std::string& caption, int group = 0,
                      const std::string& value = {}) {
  wkit::DialogField f;
  f.id = id;
  f.kind = kind;
  f.caption = caption;
  f.group = group;
  f.value = value;
  return f;
}

// The order of the fields matters. Validation spoils them by index: 1 is the string 1003, 2 the
// integer 1001, 3 the integer 1002, 4 the real 1004, 7 the radio button 1007 and 8 the option list
// 1008. The buttons stand as Help, Cancel, OK so that the layout test can see them put in another
// order.
wkit::DialogTable sample() {
  wkit::DialogTable t;
  t.resource = 101;
  t.title = "Sequential runs";
  t.groups = {{1, "Files"}, {2, "Options"}};
  auto first = fld(1001, FieldKind::Integer, "First number", 1, "1");
  // The starting value has to lie within the range, or validation refuses the table; here 1 lies
  // within 0 to 9999.
  first.has_range = true, first.min = 0, first.max = 9999;
  auto last = fld(1002, FieldKind::Integer, "Last", 1, "10");
  last.same_row = true;
  auto up = fld(1006, FieldKind::RadioButton, "Upwards", 2, "1");
  // The radio group is separate from the frame given by group: both buttons sit in frame 2 and
  // exclude each other through radio group 1.
  up.radio_group = 1;
  auto down = fld(1007, FieldKind::RadioButton, "Downwards", 2);
  down.radio_group = 1;
  // Entries count from one, so the value 2 starts the list at "dat".
  auto fmt = fld(1008, FieldKind::OptionList, "Format", 2, "2");
  fmt.options = {"xy", "dat", "xrdml"};
  t.fields = {fld(1000, FieldKind::Label, "Code of the series", 1),
              fld(1003, FieldKind::String, "Code", 1, "brucite"),
              first,
              last,
              fld(1004, FieldKind::Real, "Zero shift", 2, "0.0"),
              fld(1005, FieldKind::CheckBox, "Keep calculated files", 2, "1"),
              up,
              down,
              fmt,
              fld(9, FieldKind::PushButton, "Help"),
              fld(2, FieldKind::PushButton, "Cancel"),
              fld(1, FieldKind::PushButton, "OK")};
  return t;
}

class Dialog : public ::testing::Test {
 protected:
  // Registration outlasts unloading, so once for the suite is enough and each test just loads the
  // dialog again.
  static void SetUpTestSuite() {
    ASSERT_TRUE(wkit::WInitialise());
    ASSERT_TRUE(wkit::register_dialogs({sample()}));
  }
  void SetUp() override {
    wkit::clear_messages();
    // Called for its side effect: reading the error clears it, so a failure left by an earlier
    // test is not taken for one of this test.
    wkit::take_dialog_error();
    ASSERT_TRUE(wkit::WDialogLoad(101));
  }
  // Ends the script first, so that steps left over cannot answer a dialog of the next test. The
  // result of the unload is ignored because some tests have already unloaded the dialog
  // themselves.
  void TearDown() override {
    wkit::end_script();
    wkit::WDialogUnload(101);
    wkit::clear_messages();
  }
  // Finds the dialog by its title, so it works just while the title is "Sequential runs". The
  // widget exists from loading on, which lets tests reach the fields of a dialog that has not been
  // shown. Gives null when no such window exists.
  static QDialog* shown() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(w); d && d->windowTitle() == "Sequential runs") return d;
    return nullptr;
  }
  // Compares the whole button text and gives null when no button has it.
  static QPushButton* button(QDialog* d, const char* text) {
    for (auto* b : d->findChildren<QPushButton*>())
      if (b->text() == text) return b;
    return nullptr;
  }
};

TEST(DialogTables, Validation) {
  // One way to spoil a good table. The lambdas capture nothing, so they convert to plain function
  // pointers.
  struct Case {
    const char* why;  // part of the reason, empty when valid
    void (*spoil)(wkit::DialogTable&);
  };
  // Each case breaks one rule. Giving index 2 the id 1003 repeats the id of index 1; moving index
  // 7 to radio group 2 leaves one button in each radio group; a maximum of -1 lies below the
  // minimum of 0; entry 4 lies past a list of three.
  const Case cases[] = {
      {"", [](wkit::DialogTable&) {}},
      {"resource", [](wkit::DialogTable& t) { t.resource = 0; }},
      {"repeated field", [](wkit::DialogTable& t) { t.fields[2].id = 1003; }},
      {"unknown group", [](wkit::DialogTable& t) { t.fields[1].group = 7; }},
      {"single button", [](wkit::DialogTable& t) { t.fields[7].radio_group = 2; }},
      {"radio group only", [](wkit::DialogTable& t) { t.fields[1].radio_group = 1; }},
      {"empty range", [](wkit::DialogTable& t) { t.fields[2].max = -1; }},
      {"outside the range", [](wkit::DialogTable& t) { t.fields[2].value = "10000"; }},
      {"not a number", [](wkit::DialogTable& t) { t.fields[4].value = "1.2.3"; }},
      {"not an integer", [](wkit::DialogTable& t) { t.fields[3].value = "2.5"; }},
      {"range on a field", [](wkit::DialogTable& t) { t.fields[1].has_range = true; }},
      {"out of the list", [](wkit::DialogTable& t) { t.fields[8].value = "4"; }},
      {"without entries", [](wkit::DialogTable& t) { t.fields[8].options.clear(); }},
      {"not an option list", [](wkit::DialogTable& t) { t.fields[1].options = {"a"}; }},
  };
  for (const Case& c : cases) {
    auto t = sample();
    c.spoil(t);
    std::string why;
    const bool ok = wkit::validate_dialog(t, why);
    // An empty reason stands for a valid table, so the expected result follows from the case
    // itself.
    EXPECT_EQ(ok, std::string(c.why).empty()) << c.why << ": " << why;
    if (!ok) {
      EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
  }
  // Registering must refuse a bad table too, not just the separate check. The lambda is called in
  // place to hand over a table already spoiled.
  EXPECT_FALSE(wkit::register_dialogs({[] {
    auto t = sample();
    t.fields[2].id = 1003;
    return t;
  }()}));
}

TEST_F(Dialog, LaysOutCaptionsLeftAndExitButtonsAtTheBottom) {
  // Shown first because Qt settles the positions of the widgets when the window is shown.
  ASSERT_TRUE(wkit::WDialogShow(-1, -1, wkit::DialogMode::Modeless));
  QDialog* d = shown();
  ASSERT_NE(d, nullptr);
  // Positions of widgets are relative to their own parents, so they are mapped into the dialog
  // before being compared.
  const auto at = [d](QWidget* w) { return w->mapTo(d, QPoint(0, 0)); };
  int lowest_field = 0;
  // y grows downwards, so the largest bottom edge belongs to the lowest field.
  for (auto* e : d->findChildren<QLineEdit*>()) lowest_field = std::max(lowest_field, at(e).y() + e->height());
  QPushButton *ok = button(d, "OK"), *cancel = button(d, "Cancel"), *help = button(d, "Help");
  ASSERT_TRUE(ok && cancel && help);
  EXPECT_GE(at(ok).y(), lowest_field);
  EXPECT_EQ(at(ok).y(), at(help).y());
  // From left to right the row reads OK, Cancel, Help, the reverse of the order in the table.
  EXPECT_LT(at(ok).x(), at(cancel).x());
  EXPECT_LT(at(cancel).x(), at(help).x());
  // "Code" left of its field; "Last" beside "First number" on one row.
  QLineEdit *code = nullptr, *first = nullptr, *last = nullptr;
  // The fields are recognised by their starting texts, so these must stay distinct among the line
  // edits: "brucite", "1", "10" and "0.0".
  for (auto* e : d->findChildren<QLineEdit*>()) {
    if (e->text() == "brucite") code = e;
    if (e->text() == "1") first = e;
    if (e->text() == "10") last = e;
  }
  ASSERT_TRUE(code && first && last);
  for (auto* l : d->findChildren<QLabel*>())
    if (l->text() == "Code") {
      EXPECT_LT(at(l).x(), at(code).x());
      // Compares the middles, as a label and its field may differ in height; 3 pixels allow for
      // rounding.
      EXPECT_NEAR(at(l).y() + l->height() / 2, at(code).y() + code->height() / 2, 3);
    }
  EXPECT_EQ(at(first).y(), at(last).y());
  EXPECT_GT(at(last).x(), at(first).x());
}

// Works on the loaded dialog without showing it. Each put is read back through the matching get,
// so the pair is tested together.
TEST_F(Dialog, PutAndGetEveryKind) {
  std::string s;
  ASSERT_TRUE(wkit::WDialogGetString(1003, s));
  EXPECT_EQ(s, "brucite");
  ASSERT_TRUE(wkit::WDialogPutString(1003, "my code; with blanks"));
  ASSERT_TRUE(wkit::WDialogGetString(1003, s));
  EXPECT_EQ(s, "my code; with blanks");
  ASSERT_TRUE(wkit::WDialogPutString(1000, "label text"));
  ASSERT_TRUE(wkit::WDialogGetString(1000, s));
  EXPECT_EQ(s, "label text");

  int i = 0;
  ASSERT_TRUE(wkit::WDialogPutInteger(1002, -42));
  ASSERT_TRUE(wkit::WDialogGetInteger(1002, i));
  EXPECT_EQ(i, -42);
  double r = 0;
  // The format leaves three decimals and the padding to ten places does not reach the field. The
  // number is then read back from that text, so 0.123456 returns as 0.123 and the other digits are
  // gone.
  ASSERT_TRUE(wkit::WDialogPutReal(1004, 0.123456, "(f10.3)"));
  ASSERT_TRUE(wkit::WDialogGetString(1004, s));
  EXPECT_EQ(s, "0.123");
  ASSERT_TRUE(wkit::WDialogGetReal(1004, r));
  EXPECT_DOUBLE_EQ(r, 0.123);

  int on = 0;
  ASSERT_TRUE(wkit::WDialogGetCheckBox(1005, on));
  EXPECT_EQ(on, 1);
  ASSERT_TRUE(wkit::WDialogPutCheckBox(1005, 0));
  ASSERT_TRUE(wkit::WDialogGetCheckBox(1005, on));
  EXPECT_EQ(on, 0);

  int sel = 0;
  // Any button of the group may be asked; the answer is the id of the one that is set, here 1006
  // when asking 1007.
  ASSERT_TRUE(wkit::WDialogGetRadioButton(1007, sel));
  EXPECT_EQ(sel, 1006);
  ASSERT_TRUE(wkit::WDialogPutRadioButton(1007));
  ASSERT_TRUE(wkit::WDialogGetRadioButton(1006, sel));
  EXPECT_EQ(sel, 1007);

  int entry = 0;
  ASSERT_TRUE(wkit::WDialogGetMenu(1008, entry, s));
  EXPECT_EQ(entry, 2);
  EXPECT_EQ(s, "dat");
  // Replaces the entries as well as the selection, so entry 4 is valid now although the table had
  // three; entry 5 is then refused.
  ASSERT_TRUE(wkit::WDialogPutMenu(1008, {"a", "b", "c", "d"}, 4));
  ASSERT_TRUE(wkit::WDialogGetMenu(1008, entry, s));
  EXPECT_EQ(entry, 4);
  EXPECT_EQ(s, "d");
  EXPECT_FALSE(wkit::WDialogPutOption(1008, 5));
  EXPECT_EQ(wkit::take_dialog_error(), DialogError::OutOfRange);

  ASSERT_TRUE(wkit::WDialogClearField(1003));
  ASSERT_TRUE(wkit::WDialogGetString(1003, s));
  EXPECT_EQ(s, "");
  // The refused option was read and cleared above, and nothing since has set the error again.
  EXPECT_EQ(wkit::take_dialog_error(), DialogError::None);
}

TEST_F(Dialog, BadNumbersRangesAndWrongFieldsSetTheErrorOnce) {
  int i = 77;
  ASSERT_TRUE(wkit::WDialogPutString(1003, "x"));
  // Text typed into the integer field 1001 and what a get must leave behind. A text that is no
  // integer leaves the variable at 77; a number outside 0 to 9999 gives the nearer limit, so 10000
  // yields 9999 and -1 yields 0, and the get still fails.
  struct Case {
    const char* text;
    bool ok;
    DialogError error;
    int value;
  };
  const Case cases[] = {
      {"12", true, DialogError::None, 12},       {" 12 ", true, DialogError::None, 12},
      {"abc", false, DialogError::NotANumber, 77}, {"", false, DialogError::NotANumber, 77},
      {"1.5", false, DialogError::NotANumber, 77}, {"12x", false, DialogError::NotANumber, 77},
      {"10000", false, DialogError::OutOfRange, 9999}, {"-1", false, DialogError::OutOfRange, 0},
  };
  for (const Case& c : cases) {
    i = 77;
    QDialog* d = shown();
    ASSERT_NE(d, nullptr);
    for (auto* e : d->findChildren<QLineEdit*>())
      if (e->text() == "1" || e->property("probe").toBool()) {
        e->setProperty("probe", true);
        e->setText(c.text);
      }
    EXPECT_EQ(wkit::WDialogGetInteger(1001, i), c.ok) << c.text;
    EXPECT_EQ(i, c.value) << c.text;
    EXPECT_EQ(wkit::take_dialog_error(), c.error) << c.text;
    EXPECT_EQ(wkit::take_dialog_error(), DialogError::None) << "read and cleared";
  }
  // Field 1003 holds "x", yet the error is the wrong kind and not a bad number: the kind of the
  // field decides before its text is looked at.
  EXPECT_FALSE(wkit::WDialogGetInteger(1003, i));
  EXPECT_EQ(wkit::take_dialog_error(), DialogError::WrongKind);
  EXPECT_FALSE(wkit::WDialogPutInteger(4242, 1));
  EXPECT_EQ(wkit::take_dialog_error(), DialogError::NoField);
  // A range may be set that the present value breaks. The field holds 10, so the next get fails
  // and returns the limit 5.
  ASSERT_TRUE(wkit::WDialogRangeInteger(1002, 0, 5));
  EXPECT_FALSE(wkit::WDialogGetInteger(1002, i));
  EXPECT_EQ(i, 5);
  EXPECT_EQ(wkit::take_dialog_error(), DialogError::OutOfRange);
  double r = 0;
  ASSERT_TRUE(wkit::WDialogPutReal(1004, 0.25));
  // The same at the lower end: 0.25 lies below 1, so the get fails and returns 1.
  ASSERT_TRUE(wkit::WDialogRangeReal(1004, 1, 2));
  EXPECT_FALSE(wkit::WDialogGetReal(1004, r));
  EXPECT_EQ(r, 1);
  EXPECT_EQ(wkit::take_dialog_error(), DialogError::OutOfRange);
  EXPECT_FALSE(wkit::WDialogRangeReal(1003, 1, 2));
  EXPECT_EQ(wkit::take_dialog_error(), DialogError::WrongKind);
  EXPECT_FALSE(wkit::WDialogSelect(4242));
  EXPECT_EQ(wkit::take_dialog_error(), DialogError::NoDialog);
  EXPECT_TRUE(wkit::WDialogSelect(101));
  // Without a number the call unloads the current dialog, which the line above made 101; later
  // gets then have no dialog to read.
  ASSERT_TRUE(wkit::WDialogUnload());
  EXPECT_FALSE(wkit::WDialogGetInteger(1002, i));
  EXPECT_EQ(wkit::take_dialog_error(), DialogError::NoDialog);
}

TEST_F(Dialog, FieldStatesAndTitle) {
  ASSERT_TRUE(wkit::WDialogTitle("Sequential runs"));
  // Ends with Enabled, and reads each state back before the next is set.
  for (auto st : {wkit::FieldState::Disabled, wkit::FieldState::ReadOnly, wkit::FieldState::Enabled}) {
    ASSERT_TRUE(wkit::WDialogFieldState(1003, st));
    EXPECT_EQ(wkit::dialog_field_state(1003), st);
  }
}

TEST_F(Dialog, ModalEndsOnItsButtonsEscAndCloseBox) {
  // A way to end the modal dialog and the button id it must report. Esc and the close box count as
  // Cancel, whose id is 2.
  struct Case {
    const char* what;
    void (*act)(QDialog*);
    int exit;
  };
  const Case cases[] = {
      {"OK", [](QDialog* d) { button(d, "OK")->click(); }, 1},
      {"Help", [](QDialog* d) { button(d, "Help")->click(); }, 9},
      {"Cancel", [](QDialog* d) { button(d, "Cancel")->click(); }, 2},
      {"Esc", [](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }, 2},
      {"close box", [](QDialog* d) { d->close(); }, 2},
  };
  for (const Case& c : cases) {
    auto act = c.act;
    // A modal show does not return until the dialog ends, so the action is queued beforehand and
    // runs inside the dialog's own event loop. Queued after the show, it would never be reached.
    QTimer::singleShot(0, [act] { act(shown()); });
    ASSERT_TRUE(wkit::WDialogShow(-1, -1, wkit::DialogMode::Modal));
    EXPECT_EQ(wkit::dialog_exit_button(), c.exit) << c.what;
  }
  EXPECT_EQ(wkit::queued_messages(), 0u) << "a modal dialog sends no messages";
}

TEST_F(Dialog, ModelessSendsButtonsEditsAndEscAsMessages) {
  ASSERT_TRUE(wkit::WDialogShow(-1, -1, wkit::DialogMode::Modeless));
  QDialog* d = shown();
  QLineEdit* code = nullptr;
  for (auto* e : d->findChildren<QLineEdit*>())
    if (e->text() == "brucite") code = e;
  ASSERT_NE(code, nullptr);
  // Types at the end of the text, so "brucite" becomes "brucite2", and one key gives one message.
  QTest::keyClicks(code, "2");
  button(d, "Help")->click();
  QTest::keyClick(d, Qt::Key_Escape);
  std::vector<wkit::Message> got;
  // Reads until the queue is empty and drops the repaint messages, whose number is not fixed. What
  // stays is the edit, Help with id 9 and Esc as Cancel with id 2.
  for (auto m = wkit::peek_message(); m.kind != wkit::MessageKind::None; m = wkit::peek_message())
    if (m.kind != wkit::MessageKind::Expose) got.push_back(m);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].kind, wkit::MessageKind::FieldChanged);
  EXPECT_EQ(got[0].value1, 1003);
  EXPECT_EQ(got[0].value2, 101);
  EXPECT_EQ(got[1].kind, wkit::MessageKind::PushButton);
  EXPECT_EQ(got[1].value1, 9);
  EXPECT_EQ(got[2].kind, wkit::MessageKind::PushButton);
  EXPECT_EQ(got[2].value1, 2);
  std::string s;
  ASSERT_TRUE(wkit::WDialogGetString(1003, s));
  EXPECT_EQ(s, "brucite2");
}

// Typing sends messages without a focus field; Enter finishes the edit in
// place (both ids equal), Tab finishes it and names the field entered.
TEST_F(Dialog, FinishedEditsNameTheFieldWithTheFocus) {
  ASSERT_TRUE(wkit::WDialogShow(-1, -1, wkit::DialogMode::Modeless));
  QDialog* d = shown();
  // Qt gives the keyboard focus within the active window, and offscreen no window manager
  // activates one.
  QApplication::setActiveWindow(d);
  QLineEdit *code = nullptr, *first = nullptr;
  for (auto* e : d->findChildren<QLineEdit*>()) {
    if (e->text() == "brucite") code = e;
    if (e->text() == "1") first = e;
  }
  ASSERT_TRUE(code && first);
  code->setFocus();
  // Drops whatever showing the dialog and setting the focus queued, so that the count below covers
  // the keys alone.
  wkit::clear_messages();
  QTest::keyClicks(code, "x");
  QTest::keyClick(code, Qt::Key_Return);
  QTest::keyClicks(code, "y");
  QTest::keyClick(code, Qt::Key_Tab);
  std::vector<wkit::Message> got;
  for (auto m = wkit::peek_message(); m.kind != wkit::MessageKind::None; m = wkit::peek_message())
    if (m.kind == wkit::MessageKind::FieldChanged) got.push_back(m);
  // Four keys give four messages: x, Enter, y, Tab. Typing carries 0 as the third value, Enter the
  // field's own 1003, and Tab 1001, which follows 1003 in the table.
  ASSERT_EQ(got.size(), 4u);
  for (const auto& m : got) EXPECT_EQ(m.value1, 1003);
  EXPECT_EQ(got[0].value3, 0) << "typing";
  EXPECT_EQ(got[1].value3, 1003) << "Enter";
  EXPECT_EQ(got[2].value3, 0);
  EXPECT_EQ(got[3].value3, 1001) << "Tab goes on to the next field of the table";
  wkit::WDialogPutString(1003, "quiet");
  // Leaves a field that was not edited, so a change message here could come just from the put
  // above.
  QTest::keyClick(first, Qt::Key_Tab);
  EXPECT_EQ(wkit::peek_message().kind == wkit::MessageKind::FieldChanged, false) << "the program's put sends nothing";
}

// Semi-modeless returns at once like modeless and sends its buttons as
// messages, but blocks input to the other windows while shown.
TEST_F(Dialog, SemiModelessReturnsAtOnceAndBlocksTheOtherWindows) {
  // A mode of showing and the Qt modality it must give the window.
  struct Case {
    wkit::DialogMode mode;
    Qt::WindowModality modality;
  };
  for (const Case c : {Case{wkit::DialogMode::Modeless, Qt::NonModal},
                       Case{wkit::DialogMode::SemiModeless, Qt::ApplicationModal}}) {
    ASSERT_TRUE(wkit::WDialogShow(-1, -1, c.mode));
    QDialog* d = shown();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->windowModality(), c.modality);
    EXPECT_EQ(QApplication::activeModalWidget() == d, c.modality == Qt::ApplicationModal);
    wkit::clear_messages();
    button(d, "Help")->click();
    wkit::Message m = wkit::peek_message();
    while (m.kind == wkit::MessageKind::Expose) m = wkit::peek_message();
    EXPECT_EQ(m.kind, wkit::MessageKind::PushButton);
    EXPECT_EQ(m.value1, 9);
    // Hidden before the next round, since Qt does not apply a new modality to a visible window.
    // Hiding must also lift the block on the other windows.
    ASSERT_TRUE(wkit::WDialogHide());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  }
}

TEST_F(Dialog, ScriptAnswersAModalOrFailsItWithoutWaiting) {
  // Set before the show, which would otherwise wait for a person. A field step with 0 or no dialog
  // number acts on the waiting dialog as well, and a step on radio button 1007 without a text
  // selects it. The button step comes last because it ends the dialog.
  wkit::set_script({wkit::script_step(K::Field, 1003, 101, "series A"),
                    wkit::script_step(K::Field, 1001, 0, "3"), wkit::script_step(K::Field, 1007),
                    wkit::script_step(K::Button, 1)});
  ASSERT_TRUE(wkit::WDialogShow(-1, -1, wkit::DialogMode::Modal));
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  EXPECT_EQ(wkit::dialog_exit_button(), 1);
  std::string s;
  int first = 0, sel = 0;
  ASSERT_TRUE(wkit::WDialogGetString(1003, s));
  ASSERT_TRUE(wkit::WDialogGetInteger(1001, first));
  ASSERT_TRUE(wkit::WDialogGetRadioButton(1006, sel));
  EXPECT_EQ(s, "series A");
  EXPECT_EQ(first, 3);
  EXPECT_EQ(sel, 1007);

  // A menu step cannot answer a modal dialog. The show must still return, with Cancel's id 2 and
  // the script marked as failed, so that a run does not hang.
  wkit::set_script({wkit::script_step(K::Menu, 40001)});
  ASSERT_TRUE(wkit::WDialogShow(-1, -1, wkit::DialogMode::Modal));
  EXPECT_EQ(wkit::dialog_exit_button(), 2);
  EXPECT_TRUE(wkit::script_failed());
  EXPECT_NE(wkit::script_failure().find("no scripted button"), std::string::npos);

  // A modeless dialog is pressed through the ordinary queue.
  wkit::set_script({wkit::script_step(K::Button, 9, 101)});
  ASSERT_TRUE(wkit::WDialogShow(-1, -1, wkit::DialogMode::Modeless));
  auto m = wkit::wait_message();
  while (m.kind == wkit::MessageKind::Expose) m = wkit::wait_message();
  EXPECT_EQ(m.kind, wkit::MessageKind::PushButton);
  EXPECT_EQ(m.value1, 9);
  EXPECT_EQ(m.value2, 101);
}

TEST_F(Dialog, TableRunReadsBackAndANonNumberSetsTheErrorOnce) {
  // The script is made from the table itself, and the same object later checks the dialog against
  // what it filled in. Entry 3 shows that the list was really changed, as the table starts at
  // entry 2.
  const wkit::TableRun run = wkit::table_run(101);
  wkit::set_script(run.script);
  ASSERT_TRUE(wkit::WDialogShow(-1, -1, wkit::DialogMode::Modal));
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  EXPECT_EQ(wkit::dialog_exit_button(), 1);
  std::string why;
  EXPECT_TRUE(wkit::check_table_run(run, why)) << why;
  int entry = 0;
  std::string s;
  ASSERT_TRUE(wkit::WDialogGetMenu(1008, entry, s));
  EXPECT_EQ(entry, 3) << "the last entry of the list";
  // A text that is no number does not stop the dialog from closing with OK; the failure appears
  // when the field is read as a real. The earlier run then no longer matches, and the reason names
  // field 1004.
  wkit::set_script({wkit::script_step(K::Field, 1004, 101, "abc"), wkit::script_step(K::Button, 1)});
  ASSERT_TRUE(wkit::WDialogShow(-1, -1, wkit::DialogMode::Modal));
  double r = 0;
  EXPECT_FALSE(wkit::WDialogGetReal(1004, r));
  EXPECT_EQ(wkit::take_dialog_error(), DialogError::NotANumber);
  EXPECT_EQ(wkit::take_dialog_error(), DialogError::None);
  EXPECT_FALSE(wkit::check_table_run(run, why));
  EXPECT_NE(why.find("field 1004"), std::string::npos) << why;
}

TEST_F(Dialog, ScriptPhotographsTheWaitingModalAndTheDeclaredTables) {
  test_support::TempDir dir("wkit-shots");
  const std::string d = (dir.path / "dialog.png").string(), b = (dir.path / "box.png").string();
  wkit::Script steps;
  std::string why;
  // Each snapshot stands before the step that ends its window, as there is nothing left to picture
  // afterwards. One script serves two modal windows in turn, the dialog and then the message box.
  ASSERT_TRUE(wkit::parse_script("snapshot modal " + d + "\nbutton 1 101\nsnapshot modal " + b + "\nbox 1\n", steps, why))
      << why;
  EXPECT_EQ(steps[0].window, wkit::ModalWindow);
  wkit::set_script(steps);
  ASSERT_TRUE(wkit::WDialogShow(-1, -1, wkit::DialogMode::Modal));
  EXPECT_EQ(wkit::dialog_exit_button(), 1);
  EXPECT_EQ(wkit::WMessageBox(wkit::BoxButtons::Ok, wkit::BoxIcon::Stop, 1, "Stopped", "Stop/Warning Box"), 1);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  const QImage dialog(QString::fromStdString(d)), box(QString::fromStdString(b));
  // An image that could not be read has width 0, so these bounds also prove that the files were
  // written.
  EXPECT_GT(dialog.width(), 200);
  EXPECT_GT(box.width(), 50);
  // A loaded dialog is not replaced by its gallery picture; an unloaded one is drawn.
  const std::string g = (dir.path / "gallery.png").string();
  EXPECT_FALSE(wkit::save_dialog_picture(101, g));
  wkit::WDialogUnload(101);
  ASSERT_TRUE(wkit::save_dialog_picture(101, g)) << wkit::error_text();
  // The picture drawn from the table alone must have the size of the dialog as it was shown.
  EXPECT_EQ(QImage(QString::fromStdString(g)).size(), dialog.size());
  EXPECT_FALSE(wkit::save_dialog_picture(555, g));
  EXPECT_FALSE(wkit::save_menu_picture(555, g));
}

}  // namespace

// A dialog owned by a child window is a window of its own over it, centred
// on it; unloaded, it belongs to no window.
TEST_F(Dialog, OwnedDialogSitsOverItsWindow) {
  // The fixture has loaded the dialog without an owner, so it is unloaded before being loaded
  // again with one. Window 987 is not open, and the load must fail.
  wkit::WDialogUnload(101);
  EXPECT_FALSE(wkit::WDialogLoadOwned(101, 987));
  EXPECT_EQ(wkit::take_dialog_error(), DialogError::NoDialog);
  const int child = wkit::WindowOpenChild(wkit::WindowOption::SystemMenu, 100, 100, 600, 400, "Owner");
  ASSERT_GE(child, 0);
  ASSERT_TRUE(wkit::WDialogLoadOwned(101, child));
  EXPECT_EQ(wkit::dialog_owner_window(101), child);
  ASSERT_TRUE(wkit::WDialogShow(-1, -1, wkit::DialogMode::Modeless));
  QDialog* d = shown();
  ASSERT_NE(d, nullptr);
  // Having a parent ties the dialog to its owner, while isWindow shows that it is not embedded in
  // it; shown relies on this too, as it searches the top-level windows.
  ASSERT_NE(d->parentWidget(), nullptr);
  EXPECT_EQ(d->parentWidget()->windowTitle(), "Owner");
  EXPECT_TRUE(d->isWindow());
  wkit::WDialogUnload(101);
  EXPECT_EQ(wkit::dialog_owner_window(101), -1);
  // A plain load after an owned one must not remember the former owner. It also leaves the dialog
  // outside the child window before that window is closed.
  ASSERT_TRUE(wkit::WDialogLoad(101));
  EXPECT_EQ(wkit::dialog_owner_window(101), -1);
  wkit::WindowCloseChild(child);
}

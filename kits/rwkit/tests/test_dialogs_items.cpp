// Dialogs built item by item, offscreen: test dialogs made from the item
// tables of the plotting program's dialogs, run by scripted answers and by
// key presses, and photographed against reference pictures.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QDialog>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <filesystem>

#include "platform/os.h"
#include "kits/rwkit/rwkit_dialogs.h"
#include "kits/wkit/wkit.h"

namespace fs = std::filesystem;
using namespace rwkit;
using End = DialogAnswer::End;

namespace {

// Reference pictures: channels within 8 on 99.5% of the pixels.  The actual
// picture stays in the build folder; on a mismatch a difference picture is
// written beside it.
const fs::path shots = fs::current_path() / "rwkit_dialog_shots";

// Compares a picture saved under shots with the one of the same name in the test data folder. The
// snapshot must already be written, by a scripted answer or by save_dialog_picture. An ASSERT that
// fails here returns from this helper alone: the calling test goes on, with the failure recorded.
void expect_like_reference(const std::string& name) {
  const fs::path actual = shots / (name + ".png");
  const fs::path reference = fs::path(TELK_TEST_DATA_DIR) / "dialogs" / (name + ".png");
  QImage a(QString::fromStdString(actual.string()));
  ASSERT_FALSE(a.isNull()) << actual;
  // With TELK_UPDATE_REFERENCES set, the picture becomes its own reference and is then compared
  // with itself. The null check comes first, so a picture that cannot be loaded is not copied over
  // a reference.
  if (platform::get_env("TELK_UPDATE_REFERENCES")) {
    fs::create_directories(reference.parent_path());
    fs::copy_file(actual, reference, fs::copy_options::overwrite_existing);
  }
  QImage r(QString::fromStdString(reference.string()));
  ASSERT_FALSE(r.isNull()) << "no reference " << reference;
  // Both pictures go to one format without alpha, so that the channels compare alike however the
  // PNG files were loaded.
  a = a.convertToFormat(QImage::Format_RGB32);
  r = r.convertToFormat(QImage::Format_RGB32);
  // The loops below read the reference at the coordinates of the actual picture, so the sizes have
  // to agree before the first pixel is read.
  ASSERT_EQ(a.size(), r.size()) << name;
  QImage diff(a.size(), QImage::Format_RGB32);
  long near = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = r.pixel(x, y);
      const int dr = std::abs(qRed(p) - qRed(q)), dg = std::abs(qGreen(p) - qGreen(q)),
                db = std::abs(qBlue(p) - qBlue(q));
      // One channel too far off is enough to count the pixel as different: 100 against 108 is
      // within the limit, 100 against 109 is not. The bool then adds 0 or 1 to the count.
      const bool ok = dr <= 8 && dg <= 8 && db <= 8;
      near += ok;
      diff.setPixel(x, y, ok ? qRgb(255, 255, 255) : qRgb(255, 0, 0));
    }
  // In a picture of 400 by 200, that is 80000 pixels, up to 400 may differ: 79600 / 80000 is 0.995
  // and still passes. The difference picture, red where pixels differ and white elsewhere, is
  // saved only below that share.
  const double share = static_cast<double>(near) / (a.width() * a.height());
  if (share < 0.995) diff.save(QString::fromStdString((shots / (name + "_diff.png")).string()));
  EXPECT_GE(share, 0.995) << name << ": see " << actual;
}

// Gives the path that expect_like_reference reads for the same name, so a snapshot taken through
// it is the picture compared later.
std::string shot(const std::string& name) { return (shots / (name + ".png")).string(); }

// The kit is initialised once for the whole suite, and the scripted answers are state that
// outlives a single dialog. Each test therefore ends by checking that its script neither failed
// nor has answers left, and then switches the scripts off for the next test.
class RwkitDialogs : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Qt reads this variable when the application object is created, so it has to be in the
    // environment before the kit is initialised. A value set by the caller is kept, which allows a
    // run on another platform plugin.
    if (!platform::get_env("QT_QPA_PLATFORM")) platform::set_env("QT_QPA_PLATFORM", "offscreen");
    ASSERT_TRUE(wkit::WInitialise());
    fs::create_directories(shots);
  }
  void TearDown() override {
    EXPECT_FALSE(dialog_answers_failed()) << dialog_answers_failure();
    // An answer left over means that fewer dialogs were opened, or fewer answers refused, than the
    // test planned. The count is read before end_dialog_answers ends the script.
    EXPECT_EQ(dialog_answers_left(), 0u);
    end_dialog_answers();
    wkit::end_script();
  }
};

const DialogFont bold{"", 9, true};

// Frame width: a bold heading, a real field with range, step and form.
DialogItems frame_width(double value) {
  // Answers, call-backs and updates number the items from 1 while the vector counts from 0: the
  // field d[1] is item 2, OK is item 3 and Cancel is item 4.
  DialogItems d(4);
  set_dialog_item(d[0], STATIC_TEXT, "Frame width [0.2-0.8]:", 10, 10, KitSize, KitSize, {.font = bold});
  // std::to_string writes six decimals, 0.6 as "0.600000". The form is a Fortran edit descriptor,
  // here four columns with two decimals, and governs how the number is shown.
  set_dialog_item(d[1], EDIT_REAL, std::to_string(value), 100, 8, 30, 12,
                  {.minimum = 0.2, .maximum = 0.8, .step = 0.01, .form = "(f4.2)"});
  set_dialog_item(d[2], OK_BUTTON, "", 20, 30);
  set_dialog_item(d[3], CANCEL_BUTTON, "", 80, 30);
  return d;
}

// The scroll-bar call-back: the value text after the bar in four columns
// and a blank.
int horiz_scroll_proc(int dialog, DialogItems& items, int item) {
  // A number of up to four digits takes five characters with its blank, plus the closing zero.
  // snprintf cuts anything longer at seven characters, so the buffer is not overrun.
  char text[8];
  std::snprintf(text, sizeof text, "%4d ", items[item - 1].options.state);
  update_dialog_item_s(dialog, items, item + 1, text);
  update_dialog_item(dialog, items, item);
  return 1;
}

// Frame features: rows of label, scroll bar and value, then check boxes.
DialogItems frame_features() {
  const char* labels[] = {"Frame line thickness:", "Major X tics thickness:", "Minor X tics length:"};
  DialogItems d;
  for (int r = 0; r < 3; ++r) {
    // Row r fills items 3r + 1 to 3r + 3, which puts the bars at items 2, 5 and 8. The value has
    // to stay right behind its bar, because the call-back finds it by adding one to the bar's
    // number.
    DialogItem label, bar, value;
    set_dialog_item(label, STATIC_TEXT, labels[r], 10, 10 + 16 * r);
    set_dialog_item(bar, HORIZ_SCROLL_BAR, "", 110, 9 + 16 * r, 100, 10,
                    {.state = r + 1, .minimum = 0, .maximum = 9, .step = 1, .callback = horiz_scroll_proc});
    set_dialog_item(value, STATIC_TEXT, std::to_string(r + 1), 220, 10 + 16 * r, 32, KitSize);
    d.insert(d.end(), {label, bar, value});
  }
  for (const char* c : {"Draw down X line", "Draw up X line"}) {
    DialogItem box;
    set_dialog_item(box, CHECK_BOX, c, KitSize, KitSize, KitSize, KitSize, {.state = 1});
    d.push_back(box);
  }
  // Nine row items and two check boxes are in place, so the two new records are items 12 for OK
  // and 13 for Cancel. Another row or box would shift these numbers, and the scripts that press
  // item 12 would have to follow.
  d.resize(d.size() + 2);
  set_dialog_item(d[d.size() - 2], OK_BUTTON, "");
  set_dialog_item(d[d.size() - 1], CANCEL_BUTTON, "");
  return d;
}

}  // namespace

TEST_F(RwkitDialogs, OkCancelEscapeAndCloseBoxGiveOneTwoTwoTwo) {
  // The press is an item number, the result is what dialog_box returns, and the two differ:
  // pressing item 3 gives 1 and pressing item 4 gives 2. Enter counts as OK, Escape and the close
  // box as Cancel.
  struct Case {
    DialogAnswer answer;
    int result;
  };
  const Case cases[] = {{{.values = {{2, "0.5"}}, .end = End::Press, .press = 3}, 1},
                        {{.values = {{2, "0.5"}}, .end = End::Press, .press = 4}, 2},
                        {{.values = {{2, "0.5"}}, .end = End::Escape}, 2},
                        {{.values = {{2, "0.5"}}, .end = End::CloseBox}, 2},
                        {{.values = {{2, "0.45"}}, .end = End::Enter}, 1}};
  for (const Case& c : cases) {
    // The dialog writes into its records, so each case starts from fresh ones at 0.6. A value left
    // by the case before could otherwise pass for the one typed now.
    DialogItems d = frame_width(0.6);
    set_dialog_answers({c.answer});
    EXPECT_EQ(dialog_box(d, {.title = ""}), c.result);
    // The records hold what was left, whatever closed the dialog.
    EXPECT_EQ(d[1].text, c.answer.values[0].second);
    EXPECT_FALSE(dialog_answers_failed()) << dialog_answers_failure();
  }
}

TEST_F(RwkitDialogs, NumberOutsideItsRangeIsRefusedAndTheDialogStays) {
  DialogItems d = frame_width(0.6);
  // One dialog uses up all three answers. 0.9 lies above the maximum and "abc" is no number, so
  // each is refused with a message and the dialog takes the next answer; 0.35 passes and OK closes
  // it with 1.
  set_dialog_answers({{.values = {{2, "0.9"}}, .end = End::Press, .press = 3},
                      {.values = {{2, "abc"}}, .end = End::Enter},
                      {.values = {{2, "0.35"}}, .end = End::Press, .press = 3, .snapshot = shot("frame_width")}});
  EXPECT_EQ(dialog_box(d, {.title = "Frame width"}), 1);
  EXPECT_EQ(d[1].text, "0.35");
  const auto m = dialog_messages();
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0], "Please enter a number from 0.2 to 0.8.");
  EXPECT_EQ(m[1], "\"abc\" is not a number: please enter a number from 0.2 to 0.8.");
  expect_like_reference("frame_width");
  // A range of one value, when the item asks for it.
  DialogItems one(2);
  // Both bounds are 0, and ranged makes them count as a real range: the answer 1 is refused and 0
  // is taken. In this small dialog the field is item 1 and OK is item 2.
  set_dialog_item(one[0], EDIT_INTEGER, "0", KitSize, KitSize, KitSize, KitSize, {.minimum = 0, .maximum = 0, .ranged = true});
  set_dialog_item(one[1], OK_BUTTON, "OK");
  set_dialog_answers({{.values = {{1, "1"}}, .end = End::Press, .press = 2},
                      {.values = {{1, "0"}}, .end = End::Press, .press = 2}});
  EXPECT_EQ(dialog_box(one, {.title = ""}), 1);
  EXPECT_EQ(one[0].text, "0");
  // One message, although the dialog before produced two: the list belongs to the current set of
  // answers and does not add up over the test.
  ASSERT_EQ(dialog_messages().size(), 1u);
  EXPECT_EQ(dialog_messages()[0], "Please enter a whole number from 0 to 0.");
  // Cancel takes no check.
  set_dialog_answers({{.values = {{2, "7"}}, .end = End::Escape}});
  EXPECT_EQ(dialog_box(d, {.title = "Frame width"}), 2);
  EXPECT_TRUE(dialog_messages().empty());
}

TEST_F(RwkitDialogs, NumbersAreShownInTheirFormAndStepWithTheArrowKeys) {
  DialogItems d(3);
  set_dialog_item(d[0], EDIT_INTEGER, "7", KitSize, KitSize, KitSize, KitSize,
                  {.minimum = 0, .maximum = 8, .step = 1, .form = "(i4)"});
  set_dialog_item(d[1], EDIT_REAL, "0.3", KitSize, KitSize, KitSize, KitSize,
                  {.minimum = 0.2, .maximum = 0.8, .step = 0.25, .form = "(f6.3)"});
  set_dialog_item(d[2], OK_BUTTON, "");
  std::vector<std::string> shown;
  // dialog_box does not return until the dialog is closed, so the key presses are queued
  // beforehand. The zero timer fires once the dialog's own event loop runs, and by then the dialog
  // is the active modal widget. The locals captured by reference live on through that call.
  QTimer::singleShot(0, [&] {
    QWidget* dlg = QApplication::activeModalWidget();
    ASSERT_NE(dlg, nullptr);
    auto edits = dlg->findChildren<QLineEdit*>();
    ASSERT_EQ(edits.size(), 2);
    // Read before any key is pressed, so these are the opening texts. The form (f6.3) turns 0.3
    // into "0.300", while 7 under (i4) appears without the leading blanks of a four-column field.
    for (auto* e : edits) shown.push_back(e->text().toStdString());
    edits[0]->setFocus();
    QTest::keyClick(edits[0], Qt::Key_Up);
    QTest::keyClick(edits[0], Qt::Key_Up);  // held at the maximum
    // A full step down from 0.3 would be 0.05, below the minimum, so the value stops at 0.2 and is
    // written as "0.200". Return in the field then acts as OK.
    QTest::keyClick(edits[1], Qt::Key_Down);
    QTest::keyClick(edits[1], Qt::Key_Return);
  });
  EXPECT_EQ(dialog_box(d, {.title = "Steps"}), 1);
  EXPECT_EQ(shown, (std::vector<std::string>{"7", "0.300"}));
  EXPECT_EQ(d[0].text, "8");
  EXPECT_EQ(d[1].text, "0.200");
}

TEST_F(RwkitDialogs, ScrollBarCallBackUpdatesItsLabel) {
  DialogItems d = frame_features();
  // Item 2 is the first bar and item 8 the third, set to 5 and to its minimum 0; item 12 is OK.
  // Setting a bar by script runs its call-back too, which is why the text after the first bar
  // changes to the four-column form.
  set_dialog_answers({{.values = {{2, "5"}, {8, "0"}}, .end = End::Press, .press = 12,
                       .snapshot = shot("frame_features")}});
  EXPECT_EQ(dialog_box(d, {.title = "Select frame features:"}), 1);
  EXPECT_EQ(d[1].options.state, 5);
  EXPECT_EQ(d[2].text, "   5 ");
  EXPECT_EQ(d[5].text, "2");  // untouched rows keep the plain form
  EXPECT_EQ(d[9].options.state, 1);
  EXPECT_EQ(d[10].options.state, 1);
  expect_like_reference("frame_features");
  // Check boxes: an answer of 0 unticks; Cancel still writes the states back.
  set_dialog_answers({{.values = {{10, "0"}}, .end = End::CloseBox}});
  EXPECT_EQ(dialog_box(d, {.title = "Select frame features:"}), 2);
  EXPECT_EQ(d[9].options.state, 0);
}

TEST_F(RwkitDialogs, CallBackButtonsChangeItemsAndTheDialogStays) {
  // Rows of label, path and "Browse", as the applications dialog has them.
  const char* labels[] = {"Editor:", "Browser:"};
  DialogItems d(8);
  int browsed = 0;
  // Writes into the item before the button, which must be the path field of the same row: pressed
  // as item 6, it fills item 5 with "/usr/bin/editor6". The return value 1 leaves the dialog open
  // for further answers.
  auto browse = [&](int dialog, DialogItems& items, int item) {
    ++browsed;
    EXPECT_TRUE(update_dialog_item_s(dialog, items, item - 1, "/usr/bin/editor" + std::to_string(item)));
    return 1;
  };
  for (int r = 0; r < 2; ++r) {
    // Row r takes items 3r + 1 to 3r + 3, so the Browse buttons are items 3 and 6, followed by OK
    // as item 7 and Cancel as item 8.
    set_dialog_item(d[3 * r], STATIC_TEXT, labels[r], 10, 10 + 20 * r);
    set_dialog_item(d[3 * r + 1], EDIT_TEXT, "old" + std::to_string(r), 75, 10 + 20 * r, 200, 12);
    set_dialog_item(d[3 * r + 2], CALLBACK_BUTTON, "Browse", 290, 10 + 20 * r, KitSize, KitSize,
                    {.callback = browse});
  }
  set_dialog_item(d[6], OK_BUTTON, "", 60, 70);
  set_dialog_item(d[7], CANCEL_BUTTON, "", 160, 70);
  // Item 6 is the second Browse button, which does not close the dialog, so the second answer goes
  // to the same dialog. It types into item 2 and presses OK.
  set_dialog_answers({{.end = End::Press, .press = 6},
                      {.values = {{2, "vi x"}}, .end = End::Press, .press = 7,
                       .snapshot = shot("applications")}});
  EXPECT_EQ(dialog_box(d, {.title = "Define system applications:", .width = 350}), 1);
  EXPECT_EQ(browsed, 1);
  EXPECT_EQ(d[1].text, "vi x");
  EXPECT_EQ(d[4].text, "/usr/bin/editor6");
  expect_like_reference("applications");
  // A call-back returning 0 closes the dialog with the button's number.
  d[2].options.callback = [](int, DialogItems&, int) { return 0; };
  set_dialog_answers({{.end = End::Press, .press = 3}});
  EXPECT_EQ(dialog_box(d, {.title = "Define system applications:", .width = 350}), 3);
}

TEST_F(RwkitDialogs, RadioGroupListBoxAndGroupBoxKeepTheirStatesBetweenOpenings) {
  // The microstructure dialogs: a list of reflections in Courier New 11,
  // two exclusive buttons, a legend field.
  DialogItems d(9);
  const DialogFont courier{"Courier New", 11};
  set_dialog_item(d[0], STATIC_TEXT, "Select reflexion to plot:", KitSize, KitSize, KitSize, KitSize,
                  {.font = courier});
  // The state of a list box is the number of the chosen entry, counted from 1. The answer "3"
  // below therefore picks "(   1   1   1)".
  set_dialog_item(d[1], LIST_BOX, "", KitSize, KitSize, 120, KitSize,
                  {.state = 1, .entries = {"(   1   0   0)", "(   1   1   0)", "(   1   1   1)"}});
  set_dialog_item(d[2], GROUP_BOX, "Quantity");
  set_dialog_item(d[3], RADIO_BUTTON, "Size", KitSize, KitSize, KitSize, KitSize, {.state = 1});
  set_dialog_item(d[4], RADIO_BUTTON, "Max_strain");
  set_dialog_item(d[5], STATIC_TEXT, "X legend:");
  set_dialog_item(d[6], EDIT_TEXT, "File order", KitSize, KitSize, KitSize, KitSize, {.length = 20});
  set_dialog_item(d[7], OK_BUTTON, "");
  set_dialog_item(d[8], CANCEL_BUTTON, "");
  // Only the second radio button, item 5, is set. The first, item 4, has to fall back to 0 by
  // itself, because the two exclude each other.
  set_dialog_answers({{.values = {{2, "3"}, {5, "1"}, {7, "T (K)"}}, .end = End::Press, .press = 8,
                       .snapshot = shot("reflexion_list")}});
  EXPECT_EQ(dialog_box(d, {.title = "Select reflexion", .font = courier}), 1);
  EXPECT_EQ(d[1].options.state, 3);
  EXPECT_EQ(d[3].options.state, 0);
  EXPECT_EQ(d[4].options.state, 1);
  EXPECT_EQ(d[6].text, "T (K)");
  expect_like_reference("reflexion_list");
  // Shown again, the dialog holds what it was left with.
  std::string legend;
  // The second opening is driven by keys. The legend is read before Escape, so it shows what the
  // dialog was filled with from the records, and the radio state must also survive a Cancel.
  QTimer::singleShot(0, [&] {
    QWidget* dlg = QApplication::activeModalWidget();
    ASSERT_NE(dlg, nullptr);
    legend = dlg->findChild<QLineEdit*>()->text().toStdString();
    QTest::keyClick(dlg, Qt::Key_Escape);
  });
  EXPECT_EQ(dialog_box(d, {.title = "Select reflexion", .font = courier}), 2);
  EXPECT_EQ(legend, "T (K)");
  EXPECT_EQ(d[4].options.state, 1);
}

TEST_F(RwkitDialogs, TabGoesInItemOrderAndEnterIsOk) {
  // The ITO input dialog, its items in order.
  const DialogFont heading{"", 9, true};
  DialogItems d(9);
  set_dialog_item(d[0], STATIC_TEXT, "* TITLE:", 10, 10, KitSize, KitSize, {.font = heading});
  set_dialog_item(d[1], EDIT_TEXT, "brucite", 50, 10, 150, 10);
  set_dialog_item(d[2], STATIC_TEXT, "* EXPERIMENTAL PARAMETERS:", 10, 25, 200, KitSize, {.font = heading});
  set_dialog_item(d[3], STATIC_TEXT, "Wavelength (\u00c5):", 20, 35);
  set_dialog_item(d[4], EDIT_TEXT, "1.54056", 75, 35, 40, 10);
  set_dialog_item(d[5], STATIC_TEXT, "zero_shift:", 120, 35);
  set_dialog_item(d[6], EDIT_TEXT, "0.0", 160, 35, 40, 10);
  set_dialog_item(d[7], OK_BUTTON, "", 50, 60);
  set_dialog_item(d[8], CANCEL_BUTTON, "", 150, 60);
  std::vector<std::string> order;
  QTimer::singleShot(0, [&] {
    QWidget* dlg = QApplication::activeModalWidget();
    ASSERT_NE(dlg, nullptr);
    // QApplication::focusWidget() gives a widget only while the application has an active window,
    // so the dialog is made active before the Tab order is followed.
    dlg->activateWindow();
    QApplication::setActiveWindow(dlg);
    auto edits = dlg->findChildren<QLineEdit*>();
    edits[0]->setFocus();
    for (int i = 0; i < 4; ++i) {
      QWidget* f = QApplication::focusWidget();
      ASSERT_NE(f, nullptr);
      // A field is noted by its text and a button by its label. Labels take no part in the Tab
      // order, and the OK button, created with an empty text, is expected to show "OK". Any other
      // widget in the chain would add nothing and leave the list short.
      if (auto* e = qobject_cast<QLineEdit*>(f)) order.push_back(e->text().toStdString());
      else if (auto* b = qobject_cast<QAbstractButton*>(f)) order.push_back(b->text().toStdString());
      QTest::keyClick(f, Qt::Key_Tab);
    }
    // Back in the wavelength field: Enter there is OK.
    edits[1]->setFocus();
    // The typed text replaces the selection. Without it the digits would be added to the 1.54056
    // already in the field.
    edits[1]->selectAll();
    QTest::keyClicks(edits[1], "0.7093");
    QTest::keyClick(edits[1], Qt::Key_Enter);
  });
  EXPECT_EQ(dialog_box(d, {.title = "Input parameters for ITO", .width = 250, .height = 80}), 1);
  EXPECT_EQ(order, (std::vector<std::string>{"brucite", "1.54056", "0.0", "OK"}));
  EXPECT_EQ(d[4].text, "0.7093");
  set_dialog_answers({{.end = End::Escape, .snapshot = shot("ito")}});
  EXPECT_EQ(dialog_box(d, {.title = "Input parameters for ITO", .width = 250, .height = 80}), 2);
  expect_like_reference("ito");
}

TEST_F(RwkitDialogs, KitPlacedItemsAndClosingPushButtonsGiveTheirNumbers) {
  // The viewer question: a text, an empty text, OK and "NO", placed by the kit.
  DialogItems d(4);
  set_dialog_item(d[0], STATIC_TEXT, "Launch the BMP viewer ?", KitSize, KitSize, 110);
  set_dialog_item(d[1], STATIC_TEXT, "", KitSize, KitSize, 110);
  set_dialog_item(d[2], OK_BUTTON, "");
  // A push button closes the dialog with the number given here, not with its place in the table:
  // it is item 4 for the script, and dialog_box returns 3.
  set_dialog_item(d[3], PUSH_BUTTON, "NO", KitSize, KitSize, KitSize, KitSize, {.number = 3});
  set_dialog_answers({{.end = End::Press, .press = 4, .snapshot = shot("viewer_question")}});
  EXPECT_EQ(dialog_box(d, {.title = "Cardomex", .width = 110}), 3);
  expect_like_reference("viewer_question");
  set_dialog_answers({{.end = End::Enter}});
  EXPECT_EQ(dialog_box(d, {.title = "Cardomex", .width = 110}), 1);
}

// A dialog taller than the screen: inside it, its items in a scroll area
// where the last one can be brought into view.
TEST_F(RwkitDialogs, DialogTallerThanTheScreenScrolls) {
  DialogItems d(121);
  for (int i = 0; i < 120; ++i) set_dialog_item(d[i], STATIC_TEXT, "Line " + std::to_string(i + 1), KitSize, KitSize, 80);
  set_dialog_item(d[120], OK_BUTTON, "");
  // Opened without a modal loop, so the test goes on while the dialog is on the screen and closes
  // it by its handle at the end.
  const int h = dialog_box_modeless(d, {.title = "Tall"});
  ASSERT_NE(h, 0);
  QDialog* shown = nullptr;
  // The handle is a number of the kit, not a widget, so the dialog is looked up by its title among
  // the visible top-level windows.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* q = qobject_cast<QDialog*>(w); q && q->isVisible() && q->windowTitle() == "Tall") shown = q;
  ASSERT_NE(shown, nullptr);
  // frameGeometry counts the caption and borders as well, so the complete window has to fit the
  // part of the screen left free for windows.
  EXPECT_TRUE(shown->screen()->availableGeometry().contains(shown->frameGeometry()));
  auto* scroll = shown->findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  QLabel* last = nullptr;
  for (auto* l : shown->findChildren<QLabel*>())
    if (l->text() == "Line 120") last = l;
  ASSERT_NE(last, nullptr);
  // The label counts as shown but lies outside the visible part of the scroll area, so its visible
  // region is empty. After scrolling, the events are processed before the region is read again.
  EXPECT_TRUE(last->visibleRegion().isEmpty());
  scroll->ensureWidgetVisible(last);
  QCoreApplication::processEvents();
  EXPECT_FALSE(last->visibleRegion().isEmpty());
  EXPECT_TRUE(close_dialog(h));
}

TEST_F(RwkitDialogs, UnknownDialogsAndItemsAndMissingAnswersAreRefused) {
  DialogItems d = frame_width(0.5);
  EXPECT_FALSE(update_dialog_item_s(424242, d, 1, "x"));
  EXPECT_FALSE(close_dialog(424242));
  EXPECT_FALSE(dialog_exists(424242));
  // No answer left: closed as Cancel and the run fails.
  set_dialog_answers({});
  EXPECT_EQ(dialog_box(d, {.title = "Frame width"}), 2);
  EXPECT_TRUE(dialog_answers_failed());
  EXPECT_NE(dialog_answers_failure().find("Frame width"), std::string::npos);
  // The dialog has four items, so an answer for item 99 is an error in the script. It is recorded
  // as a failure although the dialog itself ends normally with Escape.
  set_dialog_answers({{.values = {{99, "1"}}, .end = End::Escape}});
  EXPECT_EQ(dialog_box(d, {.title = "Frame width"}), 2);
  EXPECT_NE(dialog_answers_failure().find("no item 99"), std::string::npos);
  // Clears the failures provoked on purpose, which TearDown would otherwise report as failures of
  // this test.
  end_dialog_answers();
}

TEST_F(RwkitDialogs, NoticeBoxInASmallWindowLeavesOneBox) {
  // Replaces the window and box named by the two handles. The old box is closed before the window
  // that is its parent goes, and both handles are overwritten. They start at 0, which names
  // nothing, so the first call only creates. The records come from the caller because a modeless
  // dialog goes on using them after this returns.
  auto reading_box = [](int& window, int& box, DialogItems& items, const std::string& text,
                        const std::string& title) {
    if (dialog_exists(box)) close_dialog(box);
    if (notice_window_exists(window)) destroy_notice_window(window);
    window = create_notice_window();
    items.assign(1, {});
    set_dialog_item(items[0], STATIC_TEXT, text);
    box = dialog_box_modeless(items, {.title = title, .parent = window});
  };
  int window = 0, box = 0;
  DialogItems items, items2;
  reading_box(window, box, items, "Cardomex is reading the data", "brucite.xy:");
  ASSERT_TRUE(dialog_exists(box));
  // The old handles are kept because the next call overwrites both variables; they are needed to
  // show that the first pair is really gone.
  const int first_window = window, first_box = box;
  reading_box(window, box, items2, "Processing data for plot. Please wait ...", "brucite.xy:");
  EXPECT_FALSE(dialog_exists(first_box));
  EXPECT_FALSE(notice_window_exists(first_window));
  ASSERT_TRUE(dialog_exists(box));
  ASSERT_TRUE(save_dialog_picture(box, shot("notice")));
  expect_like_reference("notice");
  EXPECT_TRUE(update_dialog_item_s(box, items2, 1, "Done"));
  EXPECT_TRUE(close_dialog(box));
  EXPECT_FALSE(dialog_exists(box));
  EXPECT_TRUE(destroy_notice_window(window));
  EXPECT_FALSE(notice_window_exists(window));
  EXPECT_FALSE(destroy_notice_window(window));
}

TEST_F(RwkitDialogs, RangeMessageIsShownOverTheDialogWhichStaysOpen) {
  DialogItems d = frame_width(0.6);
  std::string message;
  bool stayed = false;
  QTimer::singleShot(0, [&] {
    QWidget* dlg = QApplication::activeModalWidget();
    ASSERT_NE(dlg, nullptr);
    auto* edit = dlg->findChild<QLineEdit*>();
    edit->selectAll();
    QTest::keyClicks(edit, "0.95");
    // The range message is modal over the dialog: answered by the next turn.
    QTimer::singleShot(0, [&] {
      QWidget* box = QApplication::activeModalWidget();
      ASSERT_NE(box, nullptr);
      ASSERT_NE(box, dlg);
      // This is the object name Qt gives the text label inside a QMessageBox.
      if (auto* label = box->findChild<QLabel*>("qt_msgbox_label")) message = label->text().toStdString();
      QTest::keyClick(box, Qt::Key_Return);
    });
    QTest::keyClick(edit, Qt::Key_Return);
    // Reached once the message is closed, since the key click returns only then. The dialog must
    // be the active modal widget again, with its field ready for a valid number.
    stayed = QApplication::activeModalWidget() == dlg && dlg->isVisible();
    edit->selectAll();
    QTest::keyClicks(edit, "0.25");
    QTest::keyClick(edit, Qt::Key_Return);
  });
  EXPECT_EQ(dialog_box(d, {.title = "Frame width"}), 1);
  EXPECT_TRUE(stayed);
  EXPECT_EQ(message, "Please enter a number from 0.2 to 0.8.");
  EXPECT_EQ(d[1].text, "0.25");
}

TEST_F(RwkitDialogs, ModelessDialogRunsItsCallBacksAndWritesBackWhenClosed) {
  DialogItems d(3);
  set_dialog_item(d[0], HORIZ_SCROLL_BAR, "", 10, 10, 100, 10,
                  {.state = 2, .minimum = 0, .maximum = 10, .step = 1, .callback = horiz_scroll_proc});
  set_dialog_item(d[1], STATIC_TEXT, "2", 120, 10, 30, KitSize);
  set_dialog_item(d[2], EDIT_TEXT, "", 10, 30, 60, 12, {.length = 5});
  QWidget owner;
  // Handle 7 stands for the owner widget and any other handle for none, so the dialog opened with
  // parent 7 must become a child window of owner.
  set_window_lookup([&](int handle) -> void* { return handle == 7 ? &owner : nullptr; });
  const int h = dialog_box_modeless(d, {.title = "Graduations", .parent = 7});
  ASSERT_TRUE(dialog_exists(h));
  QDialog* dlg = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->windowTitle() == "Graduations" && w->isVisible()) dlg = qobject_cast<QDialog*>(w);
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(dlg->parentWidget(), &owner);
  QScrollBar* bar = dlg->findChild<QScrollBar*>();
  ASSERT_EQ(bar->value(), 2);
  // The bar goes from 2 to 3 and its call-back runs within the key press. The text record already
  // holds the new value while the dialog is still open.
  QTest::keyClick(bar, Qt::Key_Right);  // one step up
  EXPECT_EQ(d[1].text, "   3 ");
  QTest::keyClicks(dlg->findChild<QLineEdit*>(), "abcdefgh");  // five characters at most
  EXPECT_TRUE(close_dialog(h));
  EXPECT_FALSE(dialog_exists(h));
  EXPECT_EQ(d[0].options.state, 3);
  // The field's text is read from the record after closing. Its length of 5 has cut the eight
  // typed letters to "abcde".
  EXPECT_EQ(d[2].text, "abcde");
  EXPECT_FALSE(update_dialog_item_s(h, d, 2, "x"));
  // The lookup refers to the local owner, so it is taken out before that widget goes out of scope.
  set_window_lookup({});
}

// Multi-line text fields: put, get and clear, the length limit, script steps
// and the field change when an edit is finished.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>

#include "platform/os.h"
#include "kits/wkit/wkit.h"

namespace {

// Runs during static initialisation, so the platform name is in the environment before WInitialise
// creates the Qt application, which reads it only then.
const bool kOffscreen = platform::set_env("QT_QPA_PLATFORM", "offscreen");
using K = wkit::ScriptStep::Kind;

// The tests repeat resource 187 and fields 1046 and 1048 as literals, so renumbering here must be
// matched there. Field 1046 starts with a value and no font, 1048 with a font and no value.
wkit::DialogTable text_table() {
  wkit::DialogTable t;
  t.resource = 187;
  t.title = "Operators";
  wkit::DialogField box;
  box.id = 1046, box.kind = wkit::FieldKind::TextBox, box.caption = "List", box.height = 6, box.value = "x,y,z";
  wkit::DialogField other;
  other.id = 1047, other.kind = wkit::FieldKind::String, other.caption = "Other";
  wkit::DialogField fixed;
  fixed.id = 1048, fixed.kind = wkit::FieldKind::TextBox, fixed.font = "Courier New,12,bold";
  wkit::DialogField ok;
  ok.id = 1, ok.kind = wkit::FieldKind::PushButton, ok.caption = "OK";
  t.fields = {box, other, fixed, ok};
  return t;
}

// The tables are registered once for the suite, but each test loads and unloads the dialog itself,
// so it begins from the table's defaults and not from text an earlier test put there.
class TextBox : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(kOffscreen);
    ASSERT_TRUE(wkit::WInitialise());
    ASSERT_TRUE(wkit::register_dialogs({text_table()})) << wkit::error_text();
  }
  void SetUp() override { ASSERT_TRUE(wkit::WDialogLoad(187)) << wkit::error_text(); }
  // Also runs after a failed ASSERT, so leftover script steps are dropped here. The queue is
  // cleared last, so nothing queued before or during the unload reaches the next test.
  void TearDown() override {
    wkit::end_script();
    wkit::WDialogUnload(187);
    wkit::clear_messages();
  }
};

TEST_F(TextBox, PutGetClearAndLimit) {
  std::string got;
  ASSERT_TRUE(wkit::WDialogGetString(1046, got));
  EXPECT_EQ(got, "x,y,z");
  const std::string lines = "Symm  x,y,z\nSymm  -x,-y,z\nSymm  -x,y,-z";
  ASSERT_TRUE(wkit::WDialogPutString(1046, lines));
  ASSERT_TRUE(wkit::WDialogGetString(1046, got));
  EXPECT_EQ(got, lines);
  // 192 operators of 340 characters each would pass the limit: cut there.
  ASSERT_TRUE(wkit::WDialogPutString(1046, std::string(70000, 'a')));
  // The put of 70000 characters is expected to succeed although the text is cut, so the loss shows
  // only on reading back.
  ASSERT_TRUE(wkit::WDialogGetString(1046, got));
  EXPECT_EQ(got.size(), std::size_t(wkit::TextBoxLimit));
  ASSERT_TRUE(wkit::WDialogClearField(1046));
  ASSERT_TRUE(wkit::WDialogGetString(1046, got));
  EXPECT_EQ(got, "");
  ASSERT_TRUE(wkit::WDialogFieldState(1046, wkit::FieldState::ReadOnly));
  EXPECT_EQ(wkit::dialog_field_state(1046), wkit::FieldState::ReadOnly);
}

TEST_F(TextBox, ScriptedTextAndFieldChange) {
  ASSERT_TRUE(wkit::WDialogShow(-1, -1, wkit::DialogMode::Modeless));
  wkit::clear_messages();
  // A step built in code holds real line breaks; the backslash and n form is for scripts parsed
  // from text.
  wkit::set_script({wkit::script_step(K::Field, 1046, 187, "Symm  x,y,z\nSymm  -x,-y,-z")});
  bool changed = false;
  // Other kinds of message may come first, so up to 20 are taken. Once the script runs out,
  // wait_message gives a close request, so a missing field change fails the test instead of
  // hanging it.
  for (int i = 0; i < 20 && !changed; ++i) {
    const wkit::Message m = wkit::wait_message();
    if (m.kind == wkit::MessageKind::FieldChanged && m.value1 == 1046 && m.value2 == 187) changed = true;
    if (m.kind == wkit::MessageKind::CloseRequest) break;
  }
  EXPECT_TRUE(changed);
  std::string got;
  ASSERT_TRUE(wkit::WDialogSelect(187));
  ASSERT_TRUE(wkit::WDialogGetString(1046, got));
  EXPECT_EQ(got, "Symm  x,y,z\nSymm  -x,-y,-z");
  // Typing and leaving the field is a finished edit.
  auto* box = qobject_cast<QPlainTextEdit*>(QApplication::focusWidget());
  // Relies on the scripted step having left the focus in the text box; the cast gives null for any
  // other widget.
  ASSERT_NE(box, nullptr);
  wkit::clear_messages();
  box->insertPlainText("\nSymm  y,x,z");
  box->document()->setModified(true);
  // sendEvent delivers before it returns, so the message is already queued when peek_message
  // looks.
  QFocusEvent out(QEvent::FocusOut);
  QApplication::sendEvent(box, &out);
  const wkit::Message m = wkit::peek_message();
  EXPECT_EQ(m.kind, wkit::MessageKind::FieldChanged);
  EXPECT_EQ(m.value1, 1046);
}

// A field given a font shows in it; the others keep the dialog's.
TEST_F(TextBox, FieldFont) {
  EXPECT_EQ(wkit::dialog_field_font(1048), "Courier New,12,bold");
  EXPECT_EQ(wkit::dialog_field_font(1046).find(",bold"), std::string::npos);
  // rfind with position 0 matches only at the start, so a result other than 0 means the font
  // string does not begin with that family.
  EXPECT_NE(wkit::dialog_field_font(1046).rfind("Courier New", 0), 0u);
}

}  // namespace

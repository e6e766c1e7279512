// Pictures of loaded dialogs as filled, from the call and from a script step.
#include <gtest/gtest.h>

#include <QImage>

#include <cstdio>
#include <filesystem>

#include <unistd.h>

#include "platform/os.h"
#include "kits/wkit/wkit.h"

namespace {

// Pictures one dialog twice, first by a direct call and then by a script's snapshot step, with a
// long string put into its field in between so that the two files must differ. The platform
// variable is set during static initialisation, because Qt reads it when WInitialise starts the
// application. Dialog 401 must be registered, loaded and shown before its picture can be taken.
const bool kOffscreen = platform::set_env("QT_QPA_PLATFORM", "offscreen");

TEST(DialogPictures, LoadedDialogAsFilledByCallAndScript) {
  ASSERT_TRUE(kOffscreen);
  ASSERT_TRUE(wkit::WInitialise());
  wkit::DialogField text;
  text.id = 1001;
  text.kind = wkit::FieldKind::String;
  text.caption = "Name:";
  text.width = 30;
  wkit::DialogField ok;
  ok.id = 1;
  ok.kind = wkit::FieldKind::PushButton;
  ok.caption = "OK";
  ASSERT_TRUE(wkit::register_dialogs({{401, "Pictured", {}, {text, ok}}}));
  const auto dir = std::filesystem::temp_directory_path() / ("telk_dialog_pictures_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string a = (dir / "a.png").string(), b = (dir / "b.png").string();
  // Not loaded: refused.
  EXPECT_FALSE(wkit::save_loaded_dialog_picture(401, a));
  EXPECT_TRUE(wkit::error_flag());
  wkit::clear_error();
  ASSERT_TRUE(wkit::WDialogLoad(401));
  ASSERT_TRUE(wkit::WDialogShow(wkit::DefaultPosition, wkit::DefaultPosition, wkit::DialogMode::Modeless));
  ASSERT_TRUE(wkit::save_loaded_dialog_picture(401, a));
  // A filled field changes the picture; the script step takes the same picture.
  ASSERT_TRUE(wkit::WDialogPutString(1001, "a long name written into the field"));
  wkit::Script steps;
  std::string why;
  // The script text is two lines: the snapshot, then a close of window 0 that ends the wait below.
  ASSERT_TRUE(wkit::parse_script("snapshot dialog 401 " + b + "\nclose 0\n", steps, why)) << why;
  EXPECT_EQ(steps[0].window, wkit::DialogWindow);
  EXPECT_EQ(steps[0].dialog, 401);
  EXPECT_EQ(steps[0].text, b);
  ASSERT_TRUE(wkit::WindowOpen(wkit::WindowOption::None, wkit::DefaultPosition, wkit::DefaultPosition, 200, 100, 0, "w"));
  wkit::set_script(steps);
  // The snapshot step yields no message of its own, so the wait ends at the close step.
  auto m = wkit::wait_message();
  while (m.kind == wkit::MessageKind::Expose || m.kind == wkit::MessageKind::Resize) m = wkit::wait_message();
  EXPECT_EQ(m.kind, wkit::MessageKind::CloseRequest);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  const QImage ia(QString::fromStdString(a)), ib(QString::fromStdString(b));
  ASSERT_FALSE(ia.isNull());
  ASSERT_FALSE(ib.isNull());
  // Equal sizes with unequal pixels show that the filled text changed the picture, not the layout.
  EXPECT_EQ(ia.size(), ib.size());
  EXPECT_NE(ia, ib);
  EXPECT_FALSE(wkit::parse_script("snapshot dialog x " + b, steps, why));
  wkit::end_script();
  wkit::WDialogUnload(401);
  wkit::WindowClose();
  std::filesystem::remove_all(dir);
}

}  // namespace

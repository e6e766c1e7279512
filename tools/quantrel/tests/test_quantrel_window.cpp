// quantrel's main window on a 1024 x 768 screen: its fields need no sideways
// scrolling (the body of the dialog is no wider than the screen leaves).
#include <gtest/gtest.h>

#include <QApplication>
#include <QLayout>
#include <QScrollArea>

#include "kits/wkit/dialog_state.h"
#include "platform/os.h"
#include "tools/quantrel/quantrel_window.h"

namespace {

const bool kOffscreen = platform::set_env("QT_QPA_PLATFORM", "offscreen");

TEST(QuantrelWindow, MainDialogFitsTheWidthOfA1024PixelScreen) {
  ASSERT_TRUE(kOffscreen);
  ASSERT_TRUE(TELK_Quantrel::Open_Main_Window());
  auto& loaded = wkit::detail::dialogs().loaded;
  auto it = loaded.find(TELK_Quantrel::Dialog_Main);
  ASSERT_NE(it, loaded.end());
  QDialog* dialog = it->second.dialog;
  ASSERT_NE(dialog, nullptr);
  auto* scroll = dialog->findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  ASSERT_NE(scroll->widget(), nullptr);
  const QMargins m = dialog->layout()->contentsMargins();
  // The window manager's frame takes a few pixels on each side.
  const int frame = 2 * 5;
  EXPECT_LE(scroll->widget()->minimumSizeHint().width() + m.left() + m.right() + frame, 1024);
}

}  // namespace

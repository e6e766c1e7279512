// Keys and buttons held during mouse messages, and scripted drags that hold them.
#include <gtest/gtest.h>

#include "platform/os.h"
#include "kits/wkit/wkit.h"

namespace {

// Runs four scripted drags in the plot pane of a split window and checks the button and held keys
// that their messages carry. The script text is parsed into steps, which are installed once the
// queue is cleared; wait_message then yields a press, moves and a release per drag until the close
// request. The variable is set during static initialisation, so it is in place before WInitialise
// runs.
const bool kOffscreen = platform::set_env("QT_QPA_PLATFORM", "offscreen");
using wkit::MessageKind;

TEST(MouseKeys, ScriptedDragsHoldTheirButtonAndKeys) {
  ASSERT_TRUE(kOffscreen);
  ASSERT_TRUE(wkit::WInitialise());
  ASSERT_TRUE(wkit::WindowOpen(wkit::WindowOption::Resizable, wkit::DefaultPosition, wkit::DefaultPosition, 400, 300, 0,
                               "Keys"));
  const wkit::Panes panes = wkit::WindowSplit(wkit::SplitStyle::Stacked, 1, 3);
  ASSERT_GE(panes.plot, 0);
  wkit::WMessageEnable(MessageKind::Expose, false);
  for (auto k : {MessageKind::ButtonDown, MessageKind::ButtonUp, MessageKind::MouseMove}) wkit::WMessageEnable(k, true);
  const std::string p = std::to_string(panes.plot);
  wkit::Script steps;
  std::string why;
  // The optional numbers after the coordinates are the button and the key bits, 1 for Ctrl and 2
  // for Shift. So "3 3" holds the right button with both keys, and a drag without them uses button
  // 1 and no keys.
  ASSERT_TRUE(wkit::parse_script("drag " + p + " 0.2 0.2 0.6 0.6\ndrag " + p + " 0.2 0.2 0.6 0.6 1 1\ndrag " + p +
                                     " 0.2 0.2 0.6 0.6 1 2\ndrag " + p + " 0.2 0.2 0.6 0.6 3 3\nclose 0\n",
                                 steps, why))
      << why;
  ASSERT_EQ(steps.size(), 5u);
  EXPECT_EQ(steps[3].id, 3);
  EXPECT_EQ(steps[3].keys, 3);
  wkit::clear_messages();
  wkit::set_script(steps);
  // Per drag: the button pressed, the bits of the moves.
  const struct {
    int button, move_keys;
  } want[] = {{1, wkit::HeldLeft},
              {1, wkit::HeldLeft | wkit::KeyCtrl},
              {1, wkit::HeldLeft | wkit::KeyShift},
              {3, wkit::HeldRight | wkit::KeyCtrl | wkit::KeyShift}};
  for (const auto& w : want) {
    auto m = wkit::wait_message();
    while (m.kind == MessageKind::MouseMove && m.keys == 0) m = wkit::wait_message();  // a hover before the press
    ASSERT_EQ(m.kind, MessageKind::ButtonDown);
    EXPECT_EQ(m.value1, w.button);
    int moves = 0;
    // The loop ends with the first message that is not a move still in m, and that one must be the
    // release.
    for (m = wkit::wait_message(); m.kind == MessageKind::MouseMove; m = wkit::wait_message()) {
      EXPECT_EQ(m.keys, w.move_keys);
      ++moves;
    }
    EXPECT_GT(moves, 0);
    EXPECT_EQ(m.kind, MessageKind::ButtonUp);
    // Only the button bits are masked out, so key bits may remain set here.
    EXPECT_EQ(m.keys & (wkit::HeldLeft | wkit::HeldRight), 0);  // released
  }
  EXPECT_EQ(wkit::wait_message().kind, MessageKind::CloseRequest);
  EXPECT_FALSE(wkit::script_failed());
  // Bad buttons or keys are refused.
  for (const char* bad : {"drag 1 0 0 1 1 4", "drag 1 0 0 1 1 1 7", "drag 1 0 0 1 1 1 1 1"})
    EXPECT_FALSE(wkit::parse_script(bad, steps, why)) << bad;
  wkit::end_script();
  wkit::WindowClose();
}

}  // namespace

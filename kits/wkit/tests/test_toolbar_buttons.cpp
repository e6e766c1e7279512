// Toolbar buttons with their images found by command id.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "kits/wkit/wkit.h"

TEST(ToolbarButtons, ImageByCommandIdWhenItIsThere) {
  // The process id keeps runs going on at the same time out of each other's folder.
  const auto dir = std::filesystem::temp_directory_path() / ("telk_toolbar_buttons_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // The content need not be a PNG, since toolbar_button checks only that the file exists. The
  // temporary stream closes at the end of the statement.
  std::ofstream(dir / "40007.png") << "x";
  const std::string folder = dir.string() + "/";
  const wkit::ToolbarButton a = wkit::toolbar_button(40007, "Open", false, folder);
  EXPECT_EQ(a.image, folder + "40007.png");
  EXPECT_EQ(a.tooltip, "Open");
  const wkit::ToolbarButton b = wkit::toolbar_button(40010, "Close", true, folder);
  EXPECT_TRUE(b.image.empty());
  EXPECT_TRUE(b.checkable);
  // A blank folder turns the lookup off.
  EXPECT_TRUE(wkit::toolbar_button(40007, "Open", false, "").image.empty());
  EXPECT_TRUE(wkit::toolbar_separator().separator);
  std::filesystem::remove_all(dir);
}

// The window program's own rules that need no window.
#include <gtest/gtest.h>

#include "viewers/density-viewer/tandimor_window.h"

using Tandimor::Export_Name;

TEST(TandimorWindow, ExportNameReplacesOnlyTheFileNamesExtension) {
  const struct {
    const char *chosen, *ext, *name;
  } cases[] = {
      {"cu", "ps", "cu.ps"},
      {"cu.wmf", "ps", "cu.ps"},
      {"run.1.x", "ps", "run.1.ps"},
      {"my.maps/cu", "ps", "my.maps/cu.ps"},
      {"my.maps/cu.asc", "wmf", "my.maps/cu.wmf"},
      {"/a.b/c.d/map", "asc", "/a.b/c.d/map.asc"},
  };
  for (const auto& c : cases) EXPECT_EQ(Export_Name(c.chosen, c.ext), c.name) << c.chosen;
}

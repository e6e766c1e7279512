// Menus and toolbars of the viewer.
#include <string>
#include <utility>
#include <vector>

#include "platform/wkit/wkit.h"
#include "viewers/density-viewer/tandimor_window.h"

namespace Tandimor {

void Register_Viewer_Tables() {
  auto item = [](int id, const std::string& text, std::vector<wkit::MenuItem> children = {}) {
    wkit::MenuItem m;
    m.id = id;
    m.text = text;
    m.children = std::move(children);
    return m;
  };
  wkit::register_menus({{30001,
                         {item(0, "&File",
                               {item(40025, "&New"), item(40026, "&Open"), item(40027, "&Save"),
                                item(40028, "Print &File"), item(40007, "E&xit")}),
                          item(0, "&Calculations", {item(40005, "Quendal Program"), item(40008, "Output Fourier")}),
                          item(40022, "&Plot"), item(0, "&Help", {item(40029, "H&elp"), item(40016, "&About...")}),
                          item(40024, "&Quit")}}});
  auto b = [](int id, const std::string& tip, bool checkable = false) {
    wkit::ToolbarButton t;
    t.id = id;
    t.tooltip = tip;
    t.checkable = checkable;
    return t;
  };
  wkit::ToolbarButton sep;
  sep.separator = true;
  wkit::register_toolbars(
      {{30102,
        24,
        {b(40072, "Contour 2D", true), b(40074, "Fill Contour 2D", true), b(40075, "Contour 3D", true), sep,
         b(40034, "X, Y, Z Perspective"), b(40036, "Actual Layer +1"), b(40037, "Actual Layer -1"), sep,
         b(40041, "Create a Windows Metafile of the actual vision"),
         b(40042, "Create a Postscript File of the actual vision"),
         b(40043, "Create an ASCII File of the actual vision"), b(40040, "Print the actual view"), sep,
         b(40049, "On/OFF Legends", true), sep, b(40033, "Exit on Graphics part")}}});
}

}  // namespace Tandimor

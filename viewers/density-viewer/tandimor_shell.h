// What the window files of the viewer share: the boxes, the drawing of the
// views and the commands of the graphics window's second toolbar.
#pragma once

#include <string>

#include "kits/wkit/wkit.h"
#include "viewers/density-viewer/tandimor_window.h"

namespace Tandimor {

void Error_Message(const std::string& text);
void Info_Message(const std::string& text);
// The current view: the isosurface in mode 4, else the section.
void Draw_Section(Viewer_State& S);
void Draw_Isosurface(Viewer_State& S);
void Redraw(Viewer_State& S);
// Palette entries of the view: 0 background, 120 foreground, the depth ramp
// 83-95 of the isosurface and the levels' colours 197-216.
void Set_Palette(const Viewer_State& S);

void Dialog_Levels(Viewer_State& S);
void Dialog_Adding_Layers(Viewer_State& S);
void Dialog_Plane_3_Points(Viewer_State& S);
void Map_Limits_Command(Viewer_State& S);
void Show_Isosurface(Viewer_State& S);
void Track_Pointer(Viewer_State& S, const wkit::Message& m);

// Fields of the dialog tables.
namespace detail {
inline wkit::DialogField field(int id, wkit::FieldKind kind, const std::string& caption, int group = 0) {
  wkit::DialogField f;
  f.id = id;
  f.kind = kind;
  f.caption = caption;
  f.group = group;
  return f;
}
inline wkit::DialogField ranged(int id, wkit::FieldKind kind, const std::string& caption, double lo, double hi,
                                int group = 0) {
  wkit::DialogField f = field(id, kind, caption, group);
  f.has_range = true;
  f.min = lo, f.max = hi;
  return f;
}
inline wkit::DialogField radio(int id, const std::string& caption, int radio_group, int group = 0) {
  wkit::DialogField f = field(id, wkit::FieldKind::RadioButton, caption, group);
  f.radio_group = radio_group;
  return f;
}
inline wkit::DialogField beside(wkit::DialogField f) {
  f.same_row = true;
  return f;
}
}  // namespace detail

}  // namespace Tandimor

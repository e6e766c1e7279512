// Shared by the OpenGL sources of the kit.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace wkit::detail {

// A string as solid glyphs in the x-y plane: the front face (z = 0) as
// triangles, and the side walls from z = 0 to z = -1 as quads, each with its
// outward normal in the plane.  Units: the font's em unless scaled.
struct GlyphMesh {
  std::vector<std::array<float, 2>> front;  // three corners a triangle
  struct Wall {
    std::array<float, 2> a, b, normal;
  };
  std::vector<Wall> walls;
  float width = 0;        // advance of the string
  float cap_height = 0;   // height of the capitals
  float average_width = 0;  // average character width
};
// Cached by family and text; null when the kit has not started or the font
// is unknown.
const GlyphMesh* glyph_mesh(int family, const std::string& text);
// Draws a mesh with the front at z = 0, the back at z = -depth (x and y
// scaled by sx, sy), with normals, in the current colour and material.
void draw_glyph_mesh(const GlyphMesh& mesh, float sx, float sy, float depth);

}  // namespace wkit::detail

// lumidor's OpenGL drawing: the unit primitives, the display lists of the
// cell, axes, atoms, bonds, moments and polyhedra compiled from the scene
// model, and one frame of the scene.  Needs a current OpenGL context (the
// kit's target selected).
#pragma once

#include <vector>

#include "viewers/structure-viewer/lumidor_scene.h"

namespace lumidor {

// Slices and stacks of the unit sphere and bond as built.
struct Detail {
  int sphere_slices = 0, bond_slices = 0, bond_stacks = 0;
  bool operator==(const Detail&) const = default;
};

struct Gl_Lists {
  Detail built;
  unsigned sphere = 0, bond = 0, arrow = 0, moment_arrow = 0, cell = 0, axes = 0;
  unsigned atoms = 0, bonds = 0, polys = 0, moments = 0;  // master lists
  std::vector<unsigned> atom_lists, bond_lists, poly_lists, moment_lists;
  std::vector<std::vector<unsigned>> copy_lists;  // per polyhedron node, per copy
};

void Init_GL(Scene& s, Gl_Lists& g);
// One frame into the selected target (the caller swaps the buffers); the
// change flags are cleared at its end.
void Draw_Scene(Scene& s, Gl_Lists& g);
// Forgets every list (a new context).
void Release_Lists(Gl_Lists& g);

}  // namespace lumidor

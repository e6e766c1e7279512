// lumidor's OpenGL drawing: the unit primitives, the display lists of the
// cell, axes, atoms, bonds, moments and polyhedra compiled from the scene
// model, and one frame of the scene.  Needs a current OpenGL context (the
// kit's target selected).
#pragma once

#include <array>
#include <vector>

#include "viewers/structure-viewer/lumidor_scene.h"

namespace lumidor {

// Slices and stacks of the unit sphere and bond as built.
struct Detail {
  int sphere_slices = 0, bond_slices = 0, bond_stacks = 0;
  bool operator==(const Detail&) const = default;
};

// The atoms and bonds compiled at one detail.  Two are kept, the chosen
// quality and the fast one of a drag, so that pressing and releasing the
// mouse button compiles nothing once both exist.
struct Bake {
  Detail detail;
  std::vector<std::array<float, 3>> sphere_strip;               // unit normals, one strip
  std::vector<std::array<std::array<float, 3>, 2>> cylinder;  // normal, position of each triangle corner
  std::vector<unsigned> atom_lists, bond_lists;
  std::vector<char> atom_ok, bond_ok;  // compiled from the scene as it is
  unsigned atoms = 0, bonds = 0;       // master lists
  bool atoms_master_ok = false, bonds_master_ok = false;
};

struct Gl_Lists {
  Bake bakes[2];
  int current = 0;  // the bake drawn
  unsigned arrow = 0, moment_arrow = 0, cell = 0, axes = 0;
  Colour axes_background{-1, -1, -1, -1};  // the labels' colours go with it
  unsigned polys = 0, moments = 0;  // master lists
  std::vector<unsigned> poly_lists, moment_lists;
};

void Init_GL(Scene& s, Gl_Lists& g);
// One frame into the selected target (the caller swaps the buffers); the
// change flags are cleared at its end.
void Draw_Scene(Scene& s, Gl_Lists& g);
// Forgets every list (a new context).
void Release_Lists(Gl_Lists& g);

}  // namespace lumidor

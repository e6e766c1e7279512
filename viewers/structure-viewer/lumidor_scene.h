// lumidor's scene model and the computations on it: vector operations,
// rotation quaternions, the display box and coordinates, the cell, atoms by
// symmetry, bond pairs, polyhedra with their convex hulls, magnetic moments,
// the moment listing, and the scene file read and written through
// lib/io/structure_writers.
//
// Conventions: positions are fractional and become Cartesian angstroms only
// through Frac_To_Cart (a scene without a cell is Cartesian); angles are
// degrees; colours RGBA reals 0..1; numbers of atoms, bonds and vectors count
// from 1 where the dialogs and files show them.  Nothing here calls OpenGL:
// the drawing (lumidor_draw.h) compiles the display lists from this model
// when the model marks them out of date.
#pragma once

#include <array>
#include <complex>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/io/structure_writers/scene_file.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"

namespace lumidor {

using Vec3 = std::array<float, 3>;
using Colour = std::array<float, 4>;
using Quat = std::array<float, 4>;   // w, x, y, z
using Mat4 = std::array<float, 16>;  // by columns

// ---- Vector operations
Vec3 Unit_Vector(const Vec3& a);
float Vector_Length(const Vec3& a);
float Dot_Product(const Vec3& a, const Vec3& b);
Vec3 Direction_Angles(const Vec3& a);  // r, azimuth, elevation

// ---- Rotation quaternions
Quat Quaternion_Product(const Quat& a, const Quat& b);
Quat Quaternion_From_Axis_Angle(float angle, const Vec3& axis);
void Quaternion_To_Axis_Angle(const Quat& q, float& angle, Vec3& axis);
Mat4 Quaternion_To_Matrix(const Quat& q);
Vec3 Rotate_By_Quaternion(const Quat& q, const Vec3& v);

// ---- Convex hull (beneath-beyond, single precision)
struct Hull {
  std::vector<std::array<int, 3>> faces;  // 0-based point numbers, counterclockwise from outside
  std::vector<std::array<int, 2>> lines;  // edges between faces of different planes
  bool error = false;
  std::string message = "No error in chull3D";
};
Hull chull3D(const std::vector<Vec3>& points);

struct Cell_Display {
  float a, b, c, alpha, beta, gamma, Cell_Volume;
  std::array<Vec3, 3> Cart_Matrix, Unit_Matrix;  // by columns
  Colour Edge_Colour{0.5f, 0.5f, 0.5f, 1.0f};
  float Line_Width = 1.45f;
  bool Hide_Cell = false, Lattice_Cells = false;
};
struct Axes_Display {
  Vec3 Origin{-0.3f, -0.3f, -0.3f};
  float Axis_Length = 2.0f;
  bool Hide_Axes = false;
};

struct Atom_Node {
  std::string Label, Element;  // 10 and 2 characters
  float Radius = 1, Aux_Value = 0.5f;
  Colour Colour_{};
  Vec3 Position{};
  int Multiplicity = 0;
  bool Colour_From_Table = true;
  std::vector<Vec3> Orbit;
  bool Hidden = false;
  bool Stale = true;  // its display list must be compiled again
};

struct Bond_Pair {
  Colour Colour1{}, Colour2{};
  std::vector<std::array<Vec3, 2>> Segments;  // fractional ends
};
struct Bond_Node {
  std::string Name1, Name2;
  float D_Min = 0, D_Max = 0, Radius = 1;
  bool By_Element = false, Own_Colour = false, Hidden = false;
  std::vector<Bond_Pair> Pairs;
  bool Stale = true;
};

struct Poly_Group {
  Colour Colour_{};
  Vec3 Edge_Colour{};
  float Edge_Width = 1;
  int N_Vertices = 0;
  std::vector<Vec3> Centres;
  std::vector<std::vector<Vec3>> Vertices;  // per copy, fractional
  std::vector<std::vector<Vec3>> Cartesian;  // per copy, what the hull was built from
  std::vector<Hull> Hulls;                   // per copy
  bool Show_Edges = true;
};
struct Poly_Node {
  std::string Label;
  std::vector<Poly_Group> Groups;
  bool Hidden = false;
  bool Stale = true;
};

struct Term_At {
  int k_number = 0, set = 0;
  std::array<std::complex<float>, 3> S{};
  float phase = 0;
  Colour colour{};
  std::vector<std::array<std::complex<float>, 3>> Term_Positions;
};
struct Mag_Node {
  std::string Label, Element;
  Vec3 Position{};
  std::vector<Vec3> Positions;
  std::vector<Term_At> Terms;
  bool Hidden = false, Group_Sum = false, Envelope = false, Edge = false;
  Colour Envelope_Colour{0.4f, 0.4f, 0.0f, 0.5f}, Edge_Colour_M{0.0f, 0.4f, 0.0f, 1.0f};
  float Edge_Width = 1, Scale = 1;
  bool Stale = true;
};

struct Scene {
  std::string Title;  // of the file read, written back with the scene
  // Crystal.
  std::optional<TELK_Crystallographic_Symmetry::Space_Group_Type> Space_Group;
  std::optional<Cell_Display> Cell;
  TELK_Crystal_Metrics::Cell_Type Cell_Metrics{};
  Axes_Display Axes;
  std::optional<std::array<float, 6>> Box;
  Vec3 View_Centre{};
  double Scene_Size = 0;
  bool Molecule_Mode = false;
  std::vector<Atom_Node> Atoms;
  std::vector<Bond_Node> Bonds;
  std::vector<Poly_Node> Polys;
  std::vector<Mag_Node> Moments;
  float Max_Conn_Distance = 1.9f;
  std::optional<std::string> Mag_Lattice;
  std::optional<std::vector<Vec3>> K_Vectors;
  std::optional<std::vector<std::string>> Symm_Strings;
  std::optional<std::vector<std::vector<std::string>>> Msym_Strings;
  // View.
  Quat View_Quat{1, 0, 0, 0};
  Mat4 Model_Rotation{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  Mat4 Model_Rotation_Start = Model_Rotation;
  double Zoom = 1.0;
  std::array<int, 2> Pan_Offset{0, 0};
  int Win_Width = 600, Win_Height = 480;
  // Look.
  Colour Background{0.9f, 0.9f, 0.9f, 1.0f}, Light_Ambient{0.05f, 0.05f, 0.05f, 1.0f},
      Light_Diffuse{0.9f, 0.9f, 0.9f, 1.0f}, Light_Position{0, 0, 50, 0}, Mat_Specular{1, 1, 1, 1};
  int Mat_Shininess = 80, Graphic_Quality = 20;
  double Arrow_Length = 0.7, Arrow_Width = 0.27, Moment_Radius = 0.07;
  float Arrow_Offset = -0.5f;
  Colour Current_Colour{0.5f, 0.5f, 0.5f, 1.0f};
  // Unit primitives.
  int Sphere_Slices = 20, Bond_Slices = 20, Bond_Stacks = 1, Arrow_Slices = 20, Arrow_Stacks = 1;
  int User_Sphere_Slices = 20, User_Bond_Slices = 20, User_Bond_Stacks = 1, User_Arrow_Slices = 20,
      User_Arrow_Stacks = 1;
  bool Primitives_Stale = true, Arrow_Stale = true, Axes_Stale = true;
  // Change flags.
  bool Symmetry_Changed = false, Box_Changed = false, Cell_Changed = false;
  bool Atoms_List_Stale = true, Bonds_List_Stale = true, Polys_List_Stale = true, Moments_List_Stale = true;
};

// ---- View, box and coordinates
void Set_Box(Scene& s, float x1, float x2, float y1, float y2, float z1, float z2);
void Reset_Box(Scene& s);
bool In_Box(Scene& s, const Vec3& p);
Vec3 Frac_To_Cart(const Scene& s, const Vec3& p);
std::vector<Vec3> Frac_To_Cart_List(const Scene& s, const std::vector<Vec3>& p);
Vec3 Trackball_Point(int x, int y, int width, int height);
Quat Trackball_Rotation(const Vec3& p1, const Vec3& p2);
void Reset_Rotation(Scene& s);
void Pan_View(Scene& s, int x0, int y0, int x1, int y1);
// A fractional position reduced into [0, 1): components already there are
// kept to the last bit (the stored position is the one read), the others
// moved by whole cells.
Vec3 Cell_Position(const Vec3& x);
// Lattice-translation range of an axis: trunc(min) + lo .. trunc(max) + hi.
std::array<int, 2> Translations(float lo_limit, float hi_limit, int lo, int hi);
// The translations over which a bond, moment or polyhedron is repeated in
// the box, x outermost, and whether a point of a copy is drawn (In_Box).  A
// molecule is no lattice: it is drawn once, where it is, with no box test.
std::vector<Vec3> Copy_Translations(Scene& s, int lo, int hi);
bool Copy_In_Box(Scene& s, const Vec3& p);

// ---- Unit cell
// False, the cell as it was, for a length or angle that is not positive or
// angles that close no cell.
bool Set_Cell(Scene& s, const Vec3& lengths, const Vec3& angles);
// Lengths and angles that close a cell: positive, angles below 180 and a
// volume of more than a thousandth of a*b*c (a flat cell, beta = alpha +
// gamma, closes none).
bool Cell_Closes(const Vec3& lengths, const Vec3& angles);
// The colour of an axis label on the background: the axis colour darkened
// (on a light background) or lightened (on a dark one) until the two differ
// in luminance by 4.5 : 1.
Colour Axis_Label_Colour(const Colour& axis, const Colour& background);
// Luminance contrast of two colours, 1 to 21.
float Contrast(const Colour& a, const Colour& b);

// ---- Atoms by symmetry and the atom and bond lists
void Set_Group(Scene& s, const std::string& symbol, const std::vector<std::string>* generators = nullptr,
               bool fix = false);
void Set_Group_P1(Scene& s);
void Atom_Orbit(const Scene& s, Atom_Node& a);
void Add_Atom(Scene& s, const std::string& label, const std::string& element, const Vec3& position, float aux,
              float radius, bool hidden, const std::optional<Colour>& colour = std::nullopt);
void Delete_Atom(Scene& s, int n);
void Hide_All_Atoms(Scene& s, bool flag);
void Hide_H_Atoms(Scene& s, bool flag);
std::vector<const Atom_Node*> Atoms_Of_Label(const Scene& s, const std::string& label);
std::vector<const Atom_Node*> Atoms_Of_Element(const Scene& s, const std::string& element);
std::vector<std::string> Atom_Names_List(const Scene& s);
struct Atom_Fields {
  std::string label = "???", element = "??";
  Vec3 position{};
  float aux = 0, radius = 1;
  bool hidden = false;
  Colour colour{0, 0, 0, 0};
  int multiplicity = 0;
  bool from_table = true;
};
Atom_Fields Get_Atom(const Scene& s, int n);
struct Atom_Change {
  std::optional<std::string> label, element;
  std::optional<Vec3> position;
  std::optional<float> aux, radius;
  std::optional<bool> hidden;
  std::optional<Colour> colour;
  bool from_table = false;
};
void Modify_Atom(Scene& s, int n, const Atom_Change& c);
void Free_Atoms(Scene& s);

// Bonds are searched over at most this many cell images beyond the
// neighbouring ones along each axis; a distance that reaches farther is
// refused when read.
constexpr int kBond_Reach_Cells = 5;
std::vector<Bond_Pair> Bond_Pairs(const Scene& s, const std::vector<const Atom_Node*>& first,
                                  const std::vector<const Atom_Node*>& second, float d_min, float d_max,
                                  bool by_element, const std::optional<Colour>& colour = std::nullopt);
void Add_Bond_By_Label(Scene& s, const std::string& l1, const std::string& l2, float d_min, float d_max,
                       float radius, bool hidden, const std::optional<Colour>& colour = std::nullopt);
void Add_Bond_By_Element(Scene& s, const std::string& e1, const std::string& e2, float d_min, float d_max,
                         float radius, bool hidden, const std::optional<Colour>& colour = std::nullopt);
void Delete_Bond(Scene& s, int n);
void Hide_All_Bonds(Scene& s, bool flag);
void Free_Bonds(Scene& s);
std::vector<std::string> Bond_Names_List(const Scene& s);
struct Bond_Fields {
  std::string name1 = "???", name2 = "???";
  float d_min = 0, d_max = 2.0f, radius = 1.0f;
  bool by_element = true, from_atoms = true, hidden = false;
  Colour colour{1, 1, 1, 1};
};
Bond_Fields Get_Bond(const Scene& s, int n);
std::vector<Bond_Pair> Bond_Pairs_Of_Centre(const Scene& s, const std::string& name);

// ---- Polyhedra
bool Add_Polyhedron(Scene& s, const std::string& label, bool hidden, const std::optional<Colour>& colour = std::nullopt,
                    bool show_edges = true, const Vec3& edge_colour = {0, 0, 0}, float edge_width = 1.0f);
void Free_Polyhedra(Scene& s);
inline constexpr std::size_t Max_Poly_Vertices = 1000;

// ---- Magnetic moments and description
void Add_K_Vector(Scene& s, const Vec3& k);
void Delete_K_Vector(Scene& s, int n);
void Replace_K_Vector(Scene& s, int n, const Vec3& k);
// False (nothing added) when a term names a missing vector or operator set,
// or the lattice is not set.
bool Add_Moment_Group(Scene& s, const Scene_File::Moment_Item& m, bool hidden);
// Group n (from 1) replaced by `m` expanded again; false, the group as it
// was, for a number without a group or a term as Add_Moment_Group refuses.
bool Modify_Moment_Group(Scene& s, int n, const Scene_File::Moment_Item& m, bool hidden);
// A group as its MATOM entry (position in the cell, phases of that position).
Scene_File::Moment_Item Moment_Group_Item(const Mag_Node& g);
// One line per group: the element, a blank and the label.
std::vector<std::string> Moment_Names_List(const Scene& s);
void Hide_All_Moment_Groups(Scene& s, bool flag);
void Free_Moment_Groups(Scene& s);
// The real moment (crystal components) of group g, position p, translation L;
// term -1: the sum of the terms.
Vec3 Moment_At(const Scene& s, const Mag_Node& g, std::size_t p, const std::array<int, 3>& L, int term = -1);
Vec3 Envelope_Point(const Scene& s, const Mag_Node& g, std::size_t p, int J);  // Cartesian, J = 0..200
Vec3 Crystal_To_Cart_Moment(const Scene& s, const Vec3& m);
void Store_Magnetic_Description(Scene& s, const Scene_File::Magnetic_Description& d);
void Clear_Magnetic_Description(Scene& s);
void List_Magnetic_Structure(Scene& s, std::ostream& out);

// ---- Scene files
// False when the file cannot be opened (the scene is kept but for its group,
// set to P 1) or is a CIF under another name (the scene is kept whole;
// `fault` then says why).  `view` is filled from the view lines when given.
// A damaged line, a group or cell that cannot be built, or a file without a
// line of a scene takes the reader's fallback and the rest is read; `notes`
// names each such line.
bool Read_Scene_File(Scene& s, const std::string& path, Quat* view, bool retry = false, std::string* fault = nullptr,
                     std::vector<std::string>* notes = nullptr);
Scene_File::Scene Scene_To_Write(const Scene& s, const Quat& view);
bool Write_Scene_File(const Scene& s, const std::string& path, const Quat& view, std::string& message);
// Empties the scene as Close does.
void Empty_Scene(Scene& s);
// Why the file named on the command line cannot give a scene: missing,
// unreadable, empty or not text; "" when it can be read.
std::string Scene_File_Fault(const std::string& path);
// Why the lines of a readable file give no scene: a CIF under another name;
// "" otherwise (other faults of a line are notes of Read_Scene_File).
std::string Scene_Content_Fault(const std::string& path);

// ---- Unit primitives' quality
void Set_Chosen_Quality(Scene& s);
void Set_Fast_Quality(Scene& s);
void Set_Quality(Scene& s, int n);
void Set_Moment_Radius(Scene& s, int n);
void Set_Arrow_Width(Scene& s, int n);
void Set_Head_Length(Scene& s, int n);

}  // namespace lumidor

// Scene_File: the scene file (.ykvx) of the three-dimensional structure
// viewer, read and written in one place.
//
// - Read_Scene_Items reads a scene file or a library input file (.tkr) into
//   the ordered list of what its lines ask for (cell, box, symmetry, atoms,
//   bonds, polyhedra, view, magnetic description and moment groups).  The
//   viewer replays the list on its scene, so that file order keeps its
//   meaning (a bond finds only the atoms read before it).
// - The line builders write every kind of line in the field widths of its
//   writer; Write_Scene writes the viewer's whole scene, and the main
//   program's scene files are made of the same builders.
// - Replace_Scene_Text writes a scene file whole (temporary file, rename).
//
// Colours are RGBA reals 0..1; positions fractional (Cartesian without a
// cell); labels are kept in the case of the file.
#pragma once

#include <array>
#include <complex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace Scene_File {

using Colour = std::array<float, 4>;
using Vec3 = std::array<float, 3>;

// ---- Element defaults: colour and sphere radius of a two-character symbol
// (case-sensitive: "Fe" or "FE", a one-letter element with a blank); any
// other text gets grey (0.5, 0.5, 0.5, 1) and 1.0.
Colour Element_Colour(const std::string& symbol);
float Element_Radius(const std::string& symbol);

// ---- What the lines of a file ask for
struct Title_Item { std::string text; };       // "!Title:" comment, or TITLE of a library input file
struct Molecule_Item {};
struct Arrow_At_Atom_Item {};                   // ARROW_DISP: arrows start at the atom
struct Background_Item { Colour c; int count; };  // the first `count` components read
// View lines: VIEW u v w; ROTXYZ rx ry rz; ROTAX angle u v w; SPHER theta phi.
struct View_Item { enum Kind { Direction, Rot_XYZ, Rot_Axis, Spherical } kind; std::array<float, 4> v; };
struct Group_Symbol_Item { std::string symbol; };
struct Group_Operators_Item { std::vector<std::string> ops; std::string mode; };  // "GEN" or "FIX"
struct Box_Item { std::array<float, 6> box; bool read; };                      // not read: the default box
struct Cell_Item { std::array<float, 6> cell; bool read, hidden, multiple; };  // not read: 10 10 10 90 90 90
struct Atom_Item {
  std::string label, element;  // 10 and 2 characters
  Vec3 x;
  float radius;
  std::optional<Colour> colour;
  bool hidden;
};
struct Bond_Item {
  std::string name1, name2;  // 10 characters (element symbols blank-padded)
  float d_min, d_max, radius;
  std::optional<Colour> colour;
  bool hidden, by_element;
  int line;          // where it was read, from 1, and the line trimmed
  std::string text;
};
struct Poly_Item {
  std::string label;
  bool hidden, edges;
  std::optional<Colour> colour;
  Vec3 edge_colour;
  float edge_width;
};
struct Magnetic_Description {
  std::string lattice;                         // one letter; blank when not given
  std::vector<Vec3> k;
  std::vector<std::string> symm;               // operators on coordinates, x,y,z form
  std::vector<std::vector<std::string>> msym;  // [operator][set], u,v,w,phase form
};
struct Moment_Term {
  int k_number = 0, set = 0;  // from 1
  std::array<std::complex<float>, 3> s{};
  float phase = 0;
  Colour colour{};
};
struct Moment_Item {
  std::string label, element;
  Vec3 x;
  std::vector<Moment_Term> terms;
  float scale;
  bool group, envelope, edge;
  std::optional<Colour> envelope_colour;
  Colour edge_colour;
  float edge_width;
};
struct Magnetic_Item { Magnetic_Description d; };
// A CELL, BOX, ATOM, BOND or CONN line (the keyword first) whose values are there but
// damaged: too few, not numbers, not finite, or a box whose lower limit lies
// above its upper one, a bond whose minimum lies above its maximum.  A damaged
// ATOM, BOND or CONN line gives nothing; a CELL or BOX line
// is followed by its item with `read` false (the default cell or box).
struct Damaged_Line_Item {
  int line;          // from 1
  std::string text;  // the line, trimmed
  std::string why;   // what is wrong, e.g. "does not give six numbers"
  std::string key;   // the keyword whose values are damaged ("CELL", "BOX", ...)
};
using Item = std::variant<Title_Item, Molecule_Item, Arrow_At_Atom_Item, Background_Item, View_Item, Group_Symbol_Item,
                          Group_Operators_Item, Box_Item, Cell_Item, Atom_Item, Bond_Item, Poly_Item, Magnetic_Item,
                          Moment_Item, Damaged_Line_Item>;

// Reads the file.  False when it cannot be opened (tried up to 10 times with
// `retry`, for a file that another program is rewriting).  `colour` is the
// current colour, which a file's COLOR lines change and which the next read
// starts from.  Lines that cannot be understood are passed over; a CELL, BOX
// or ATOM line with damaged values gives a Damaged_Line_Item.
bool Read_Scene_Items(const std::string& path, std::vector<Item>& items, Colour& colour, bool retry = false);
// Characters from the first "(" to the first ")" after it become blanks, as
// long as there are such pairs.
std::string Blank_Parentheses(std::string text);

// ---- Line builders
// A real right-aligned in w characters with d decimals (asterisks when too wide).
std::string Fixed(float v, int w, int d);
std::string Fixed(std::initializer_list<float> v, int w, int d);
// As Fixed, with more decimals (and the field as much wider) when d of them
// would not read back as the same float: a value is written as it was read.
std::string Kept(float v, int w, int d);
std::string Kept(std::initializer_list<float> v, int w, int d);
std::string Hide_Text(bool hidden);  // " NODISPLAY" or 10 blanks
std::string Spaceg_Line(const std::string& symbol);           // "SPACEG " and the symbol (20)
std::string Genr_Line(const std::string& op);                 // "GENR " and the trimmed operator
std::string Open_Block_Line();                                // "{"
std::string Close_Block_Line();                               // "}"
std::string Header_Line();                                    // the main program's first comment line
// The lines of cells, atoms, propagation vectors and moment terms, in the
// field widths their writer gives (the viewer's by default):
// "CELL " and a, b, c as Fwl.dl, the angles as Fwa.da.
// With `keep`, the numbers of these builders are written Kept.
std::string Cell_Line(const std::array<float, 6>& cell, int wl = 10, int dl = 4, int wa = 10, int da = 4, bool keep = false);
// KEY (ATOM or MATOM), a blank, the label in `label` characters, `gap`
// blanks, the element in `element` characters, `gap` blanks and the three
// coordinates as Fw.d.
struct Atom_Widths { int label = 10, element = 2, gap = 0, w = 9, d = 5; bool keep = false; };
std::string Atom_Line(const std::string& key, const std::string& label, const std::string& element, const Vec3& x,
                      const Atom_Widths& f = {});
// "K", `lead` blanks and the three components as Fw.d.
std::string K_Line(const Vec3& k, int lead = 1, int w = 8, int d = 4, bool keep = false);
// "SKP", `lead` blanks, the vector and operator-set numbers as I3, the real
// and the imaginary parts as Fw.d with `gap` blanks between them and before
// the phase (when given).
std::string Skp_Line(int k, int set, const Vec3& re, const Vec3& im, const float* phase, int lead = 1, int gap = 0, int w = 9,
                     int d = 3, bool keep = false);
// A text with a colour name (19 names, tried from GOLD down to BLACK as
// 9-character blank-padded names) gets the name and everything after it
// replaced by the colour's red, green, blue and 1.00 (four F5.2 fields).
// With `need_color` only a text holding "COLOR" is changed; with `whole`
// the four values replace the whole text.  The text is taken as a
// 132-character buffer.
std::string Replace_Colour_Name(const std::string& text, bool need_color, bool whole);

// ---- The viewer's scene, as it is written
struct Scene_Cell { std::array<float, 6> cell; Colour edge_colour; bool multiple, hidden; };
struct Scene_Atom { std::string label, element; Vec3 x; std::optional<Colour> colour; float radius; bool hidden; };
struct Scene_Bond {
  std::string name1, name2;
  float d_min, d_max, radius;
  std::optional<Colour> colour;  // the bond's own colour
  bool hidden, by_element;
};
struct Scene_Moment {
  std::string label, element;
  Vec3 x;
  float scale;
  bool group, envelope, edge, hidden;
  Colour envelope_colour, edge_colour;
  float edge_width;
  std::vector<Moment_Term> terms;
};
struct Scene_Poly { std::string label; Colour colour; bool hidden; };
struct Scene {
  std::string title;  // written as the "!Title:" line when not blank
  Colour background{0.9f, 0.9f, 0.9f, 1.0f};
  std::optional<Scene_Cell> cell;
  std::optional<std::array<float, 6>> box;
  float view_angle = 0;
  Vec3 view_axis{};
  bool has_group = false;
  std::string group_symbol;            // "unknown": the operators are written as GENR lines
  std::vector<std::string> group_ops;  // texts of the operators
  std::vector<Scene_Atom> atoms;
  std::vector<Scene_Bond> bonds;
  Magnetic_Description magnetic;
  std::vector<Scene_Moment> moments;
  std::vector<Scene_Poly> polys;  // one per group of a definition
};
std::string Scene_Text(const Scene& s);
// Writes the scene whole; false with the reason (" Error opening the file "
// and the name) when the file cannot be written.
bool Write_Scene(const std::string& path, const Scene& s, std::string& message);
bool Replace_Scene_Text(const std::string& path, const std::string& text, std::string& error);

}  // namespace Scene_File

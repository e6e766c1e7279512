// Scene files: the items read by lib/io/structure_writers replayed on the
// scene, and the scene handed to its writer.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <type_traits>

#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "viewers/structure-viewer/lumidor_scene.h"

namespace lumidor {

namespace {

// Angles in view items are in degrees. Multiplying by this gives radians, dividing gives degrees
// back.
constexpr float kRad = 0.017453292f;

// The view of a view line; nullopt when the line leaves it as it was.
std::optional<Quat> view_of(const Scene_File::View_Item& v) {
  const auto& a = v.v;
  // The axis need not have unit length, because its components are divided by l; an axis of almost
  // no length is turned away first, so that division is never by zero. theta is in degrees. The
  // axis (0, 0, 2) with 90 gives h = 0.785 and the quaternion {0.707, 0, 0, 0.707}.
  auto from_axis = [](const Vec3& axis, float theta) -> std::optional<Quat> {
    const float l = Vector_Length(axis);
    if (l <= 1e-5f) return std::nullopt;
    const float h = theta * kRad / 2;
    return Quat{std::cos(h), std::sin(h) * axis[0] / l, std::sin(h) * axis[1] / l, std::sin(h) * axis[2] / l};
  };
  switch (v.kind) {
    case Scene_File::View_Item::Direction: {
      const Vec3 d{a[0], a[1], a[2]};
      if (Vector_Length(d) <= 1e-5f) return std::nullopt;
      const Vec3 n = Unit_Vector(d);
      // The axis is z cross n, at right angles to both, and the angle is the one between them. (1,
      // 0, 0) gives the axis (0, 1, 0) and 90 degrees. The clamp keeps acos defined when rounding
      // leaves n[2] just past 1, and the division by kRad is there because from_axis expects
      // degrees.
      return from_axis({-n[1], n[0], 0}, std::acos(std::max(-1.0f, std::min(1.0f, n[2]))) / kRad);
    }
    case Scene_File::View_Item::Rot_XYZ: {
      const Quat qx{std::cos(a[0] * kRad / 2), std::sin(a[0] * kRad / 2), 0, 0};
      const Quat qy{std::cos(a[1] * kRad / 2), 0, std::sin(a[1] * kRad / 2), 0};
      const Quat qz{std::cos(a[2] * kRad / 2), 0, 0, std::sin(a[2] * kRad / 2)};
      // Quaternion products do not commute, so changing this order changes the view for lines that
      // turn about more than one axis.
      return Quaternion_Product(Quaternion_Product(qz, qy), qx);
    }
    case Scene_File::View_Item::Rot_Axis: return Quaternion_From_Axis_Angle(a[0], {a[1], a[2], a[3]});
    case Scene_File::View_Item::Spherical: {
      // The axis is again z cross the direction, here written out from its polar angles. a[0] goes
      // on in degrees, since from_axis converts it itself: a[0] = 90 and a[1] = 0 give the axis
      // (0, 1, 0), the same view as the direction (1, 0, 0).
      const float th = a[0] * kRad, ph = a[1] * kRad;
      return from_axis({-std::sin(ph) * std::sin(th), std::cos(ph) * std::sin(th), 0}, a[0]);
    }
  }
  return std::nullopt;
}

// Visitor that applies one item to the scene per call. std::visit needs an overload for each kind
// of item, so a new kind in Scene_File::Item needs one here as well. It holds references, so the
// scene and the notes must outlive it; view may be null.
struct Replay {
  Scene& s;
  Quat* view;
  std::vector<std::string>& notes;
  void operator()(const Scene_File::Title_Item& t) { s.Title = t.text; }
  void operator()(const Scene_File::Molecule_Item&) { s.Molecule_Mode = true; }
  void operator()(const Scene_File::Arrow_At_Atom_Item&) { s.Arrow_Offset = 0, s.Arrow_Stale = true; }
  void operator()(const Scene_File::Background_Item& b) {
    // Components the line does not give keep their present value: with a count of 3 the fourth
    // stays as it was.
    for (int i = 0; i < b.count && i < 4; ++i) s.Background[static_cast<std::size_t>(i)] = b.c[static_cast<std::size_t>(i)];
  }
  void operator()(const Scene_File::View_Item& v) {
    if (!view) return;
    if (const auto q = view_of(v)) *view = *q;
  }
  void operator()(const Scene_File::Group_Symbol_Item& g) { Set_Group(s, g.symbol); }
  void operator()(const Scene_File::Group_Operators_Item& g) { Set_Group(s, " ", &g.ops, g.mode == "FIX"); }
  void operator()(const Scene_File::Box_Item& b) {
    if (b.read)
      Set_Box(s, b.box[0], b.box[1], b.box[2], b.box[3], b.box[4], b.box[5]);
    else
      Reset_Box(s);
  }
  void operator()(const Scene_File::Cell_Item& c) {
    // read is false when the line gave no values or when take_fallbacks rejected them. The default
    // cell is then set, and the hidden flag and multiples of the line are not applied.
    if (!c.read) return void(Set_Cell(s, {10, 10, 10}, {90, 90, 90}));
    Set_Cell(s, {c.cell[0], c.cell[1], c.cell[2]}, {c.cell[3], c.cell[4], c.cell[5]});
    if (s.Cell) s.Cell->Hide_Cell = c.hidden, s.Cell->Lattice_Cells = c.multiple;
  }
  void operator()(const Scene_File::Atom_Item& a) { Add_Atom(s, a.label, a.element, a.x, 0.5f, a.radius, a.hidden, a.colour); }
  void operator()(const Scene_File::Bond_Item& b) {
    if (b.by_element) {
      // This limit can only grow during a replay. It starts at 1.9 in Read_Scene_File, so a d_max
      // of 2.5 raises it to 2.5 and a later one of 1.6 leaves it there. Bonds by label do not
      // touch it.
      s.Max_Conn_Distance = std::max(s.Max_Conn_Distance, b.d_max);
      Add_Bond_By_Element(s, b.name1, b.name2, b.d_min, b.d_max, b.radius, b.hidden, b.colour);
    } else {
      Add_Bond_By_Label(s, b.name1, b.name2, b.d_min, b.d_max, b.radius, b.hidden, b.colour);
    }
  }
  void operator()(const Scene_File::Poly_Item& p) {
    Add_Polyhedron(s, p.label, p.hidden, p.colour, p.edges, p.edge_colour, p.edge_width);
  }
  void operator()(const Scene_File::Magnetic_Item& m) { Store_Magnetic_Description(s, m.d); }
  void operator()(const Scene_File::Moment_Item& m) {
    if (Add_Moment_Group(s, m, false)) return;
    // Named, as a damaged line is: the moments of the entry are not drawn.
    notes.push_back("its magnetic atom " + text::strip(m.label) +
                    " has a term whose propagation vector or operator set the block does not give"
                    " (or no LATTICE, K and SYMM lines): its moments are passed over");
  }
  // Nothing is left to do, since take_fallbacks has already named the line in the notes; the
  // overload must exist for std::visit to compile.
  void operator()(const Scene_File::Damaged_Line_Item&) {}
};

// %g drops trailing zeros, so a cell edge of 10 appears in a note as "10" and not as "10.000000".
std::string number(float v) {
  char b[32];
  std::snprintf(b, sizeof b, "%g", static_cast<double>(v));
  return b;
}

// A CIF under another name: its items hold scene words by chance; "" when
// the file is none.
std::string cif_fault(const std::string& path) {
  // Without a dot find_last_of returns npos; the min turns that into the path's length, so substr
  // gives an empty string instead of throwing.
  if (text::lower(path.substr(std::min(path.size(), path.find_last_of('.')))) == ".cif") return "";
  std::ifstream in(path);
  int n = 0;
  for (std::string l; std::getline(in, l);) {
    // Blank and comment lines are counted too, so that the number in the message is the line's
    // real place in the file.
    ++n;
    const std::string t = text::strip(l, " \t\r");
    if (t.empty() || t[0] == '#') continue;
    if (text::lower(t.substr(0, 5)) == "data_" || t[0] == '_' || text::lower(t.substr(0, 5)) == "loop_")
      return "it is a CIF file, not a scene file (line " + std::to_string(n) + ": " + t.substr(0, 40) + ")";
    // The first line that is neither blank nor a comment decides; a CIF word further down does not
    // count.
    break;
  }
  return "";
}

// What the reader takes in place of what a line asks for: a damaged line is
// passed over (a CELL or BOX line gives the default cell or box), a group
// that cannot be built gives P 1, a cell that is no cell the default cell.
// The items are changed to that; each change is named in `notes`, as is a
// file with no line of a scene (which gives an empty scene).
// The reciprocal lengths of a cell, and the most cells along an axis that a
// distance reaches with them (none without a cell).
std::optional<Vec3> reciprocal_lengths(const std::array<float, 6>& v) {
  namespace CM = TELK_Crystal_Metrics;
  CM::Cell_Type metrics;
  // The error flag is shared state of the metrics module. It is cleared first so that an older
  // error is not taken for this cell's, copied into bad, then cleared again so that this trial
  // leaves no error behind.
  CM::Init_Err_Crys();
  CM::Set_Crystal_Cell({v[0], v[1], v[2]}, {v[3], v[4], v[5]}, metrics);
  const bool bad = CM::Crys_Err_Flag;
  CM::Init_Err_Crys();
  if (bad) return std::nullopt;
  return metrics.RCell_Len;
}
// A length times a reciprocal length is a number of cells: with reciprocal lengths of 0.1, a
// distance of 25 reaches 2.5 cells. The largest of the three axes counts. The product is taken in
// double, where two floats cannot overflow.
double reach_cells(const std::optional<Vec3>& reciprocal, float d) {
  if (!reciprocal) return 0;
  double r = 0;
  for (float x : *reciprocal) r = std::max(r, static_cast<double>(d) * x);
  return r;
}

// Runs once over the items in file order, before the replay, and edits them in place, so that
// Replay can apply what it finds without testing groups and cells again.
void take_fallbacks(std::vector<Scene_File::Item>& items, std::vector<std::string>& notes) {
  std::optional<Vec3> reciprocal;
  // Looked up ahead of the loop because the molecule line may stand after the bonds, and the reach
  // test below does not apply to a molecule.
  const bool molecule = std::any_of(items.begin(), items.end(), [](const Scene_File::Item& i) {
    return std::holds_alternative<Scene_File::Molecule_Item>(i);
  });
  namespace CS = TELK_Crystallographic_Symmetry;
  bool scene = false;
  for (auto& it : items) {
    if (const auto* d = std::get_if<Scene_File::Damaged_Line_Item>(&it)) {
      const std::string taken = d->key == "CELL"  ? ": the cell 10 10 10 90 90 90 is taken"
                                : d->key == "BOX" ? ": the default box is taken"
                                                  : ": the line is passed over";
      notes.push_back("line " + std::to_string(d->line) + " (" + d->text + ") " + d->why + taken);
      continue;
    }
    if (auto* g = std::get_if<Scene_File::Group_Symbol_Item>(&it)) {
      CS::Space_Group_Type t;
      // The group is built into t just to see whether it can be; t is then dropped and Replay
      // builds the group in the scene. The error flag is shared, so it is cleared before each
      // trial.
      CS::Init_Err_Symm();
      CS::Set_SpaceGroup(g->symbol, t);
      if (CS::Symm_Error_Flag || t.General_Multip < 1) {
        notes.push_back("its space group \"" + text::strip(g->symbol) + "\" is not known (" +
                        text::strip(CS::Symm_Error_Text) + "): P 1 is taken");
        g->symbol = "P 1";
      }
    } else if (const auto* o = std::get_if<Scene_File::Group_Operators_Item>(&it)) {
      CS::Space_Group_Type t;
      CS::Init_Err_Symm();
      CS::Set_SpaceGroup(" ", t, o->ops, static_cast<int>(o->ops.size()), o->mode);
      if (CS::Symm_Error_Flag || t.General_Multip < 1) {
        notes.push_back("its " + std::string(o->mode == "GEN" ? "GENR" : "SYMM") + " lines give no space group (" +
                        text::strip(CS::Symm_Error_Text) + "): P 1 is taken");
        // This assignment destroys the item that o points to, so the note has to be put together
        // before it.
        it = Scene_File::Group_Symbol_Item{"P 1"};
      }
    } else if (auto* c = std::get_if<Scene_File::Cell_Item>(&it); c && c->read) {
      const auto& v = c->cell;
      std::string cell;
      for (float x : v) cell += (cell.empty() ? "" : " ") + number(x);
      // Chooses the wording of the note; Cell_Closes alone decides whether the cell is taken.
      const bool edges = v[0] > 0 && v[1] > 0 && v[2] > 0;
      if (!Cell_Closes({v[0], v[1], v[2]}, {v[3], v[4], v[5]})) {
        notes.push_back("its CELL line " + cell +
                        (edges ? " has angles that make no cell" : " has an edge that is not positive") +
                        ": the cell 10 10 10 90 90 90 is taken");
        c->read = false;
      }
      // Follows the cell that the replay will set, the default one included, so each bond line is
      // measured against the nearest cell line with values above it.
      reciprocal = reciprocal_lengths(c->read ? v : std::array<float, 6>{10, 10, 10, 90, 90, 90});
    } else if (const auto* b = std::get_if<Scene_File::Bond_Item>(&it);
               b && !molecule && reach_cells(reciprocal, b->d_max) > kBond_Reach_Cells) {
      notes.push_back("line " + std::to_string(b->line) + " (" + b->text + ") has a maximum distance that reaches beyond " +
                      std::to_string(kBond_Reach_Cells) + " cells: the line is passed over");
      // The new item is built from b's fields before the assignment replaces what b points to.
      // Replay then passes it over, and the continue keeps the line from counting as part of a
      // scene.
      it = Scene_File::Damaged_Line_Item{b->line, b->text, "reaches too far", b->by_element ? "CONN" : "BOND"};
      continue;
    } else if (std::holds_alternative<Scene_File::Title_Item>(it) || std::holds_alternative<Scene_File::Cell_Item>(it) ||
               std::holds_alternative<Scene_File::Box_Item>(it)) {
      continue;  // a title, or a CELL or BOX word without its values, is no scene
    }
    scene = true;
  }
  if (!scene)
    notes.push_back("it is not a scene file: no line gives a space group, a cell, an atom, a bond or a polyhedron");
}

}  // namespace

void Empty_Scene(Scene& s) {
  s.Title.clear();
  Reset_Box(s);
  Set_Group_P1(s);
  Free_Atoms(s);
  Free_Bonds(s);
  Free_Moment_Groups(s);
  Free_Polyhedra(s);
}

// Returns "" when the file can be read as text, otherwise a reason worded to follow the file's
// name. The whole file is scanned, in blocks of 4096 bytes.
std::string Scene_File_Fault(const std::string& path) {
  if (platform::directory_exists(path)) return "it is a folder";
  if (!platform::file_exists(path)) return "no such file";
  std::ifstream in(path, std::ios::binary);
  if (!in) return "it cannot be opened for reading";
  bool blank = true;
  long long at = 0;
  char buf[4096];
  // The last block is usually short, which makes read fail although bytes arrived; gcount catches
  // that tail. A file of 5000 bytes comes as 4096, then 904 with a failed read, then 0, which ends
  // the loop.
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    for (std::streamsize i = 0; i < in.gcount(); ++i, ++at) {
      // As a signed char a byte of 0x80 or more would be negative and pass for a control
      // character; unsigned, accented letters get through.
      const unsigned char c = static_cast<unsigned char>(buf[i]);
      // Text holds no control characters besides the line and page ones
      // (and the end-of-file mark of old DOS files).
      const bool spacing = c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' || c == 0x1A;
      if ((c < 0x20 && !spacing) || c == 0x7F)
        return "it is not a text file (byte " + std::to_string(at + 1) + " is a control character)";
      if (c > 0x20) blank = false;
    }
  }
  // Tested before blank, because a read error at the start would otherwise be reported as an empty
  // file.
  if (in.bad()) return "it cannot be read";
  if (blank) return "it is empty";
  return "";
}

std::string Scene_Content_Fault(const std::string& path) { return cif_fault(path); }

// Reads the items, checks them, puts in the fallbacks, resets the scene and replays the items. It
// returns false for a CIF, with the reason in fault, and for a file that does not open, with fault
// left empty; in that second case the arrow, molecule mode, connection distance and group have
// already been reset.
bool Read_Scene_File(Scene& s, const std::string& path, Quat* view, bool retry, std::string* fault,
                     std::vector<std::string>* notes) {
  if (fault) fault->clear();
  if (notes) notes->clear();
  std::vector<Scene_File::Item> items;
  // The reader works on a copy, which goes back to the scene only once the file has opened and
  // passed the CIF check.
  Colour colour = s.Current_Colour;
  const bool opened = Scene_File::Read_Scene_Items(path, items, colour, retry);
  // A CIF under another name leaves the scene as it was.
  if (const std::string why = opened ? cif_fault(path) : ""; !why.empty()) {
    if (fault) *fault = why;
    return false;
  }
  std::vector<std::string> taken;
  take_fallbacks(items, taken);
  if (notes) *notes = taken;
  // Defaults come before the replay, since an item changes just what its line asks for: a file
  // without a molecule line must not inherit the mode of the scene before it.
  s.Arrow_Offset = -0.5f, s.Arrow_Stale = true;
  s.Molecule_Mode = false;
  s.Max_Conn_Distance = 1.9f;
  Set_Group(s, "P 1");
  if (!opened) return false;
  s.Current_Colour = colour;
  Reset_Box(s);
  Free_Atoms(s);
  Free_Bonds(s);
  Free_Moment_Groups(s);
  Free_Polyhedra(s);
  Clear_Magnetic_Description(s);
  if (view) *view = {1, 0, 0, 0};
  s.Title.clear();
  Replay r{s, view, taken};
  // File order matters: where two lines set the same thing, such as the title, the later one wins.
  for (const auto& it : items) std::visit(r, it);
  // Copied a second time because the replay may have added notes on magnetic atoms; the first copy
  // serves the return for a file that did not open.
  if (notes) *notes = taken;
  s.Box_Changed = true;
  return true;
}

// Builds the writer's model from the scene without changing the scene. The cell, group and
// magnetic parts are filled only when the scene has them.
Scene_File::Scene Scene_To_Write(const Scene& s, const Quat& view) {
  Scene_File::Scene w;
  w.title = s.Title;
  w.background = s.Background;
  if (s.Cell)
    w.cell = Scene_File::Scene_Cell{{s.Cell->a, s.Cell->b, s.Cell->c, s.Cell->alpha, s.Cell->beta, s.Cell->gamma},
                                    s.Cell->Edge_Colour, s.Cell->Lattice_Cells, s.Cell->Hide_Cell};
  w.box = s.Box;
  Quaternion_To_Axis_Angle(view, w.view_angle, w.view_axis);
  if (s.Space_Group) {
    w.has_group = true;
    w.group_symbol = s.Space_Group->HM_Symbol;
    // A symbol of blanks alone counts as empty too. The operators below still describe the group
    // when its symbol is unknown.
    if (text::rtrim(w.group_symbol).empty()) w.group_symbol = "unknown";
    // Bounded by the multiplicity and by the length of the symbol list, so a list shorter than the
    // multiplicity is not read past its end.
    for (int i = 0; i < s.Space_Group->General_Multip && i < static_cast<int>(s.Space_Group->SymopSymb.size()); ++i)
      w.group_ops.push_back(s.Space_Group->SymopSymb[static_cast<std::size_t>(i)]);
  }
  for (const auto& a : s.Atoms)
    w.atoms.push_back({a.Label, a.Element, a.Position, a.Colour_From_Table ? std::nullopt : std::optional<Colour>(a.Colour_),
                       a.Radius, a.Hidden});
  for (const auto& b : s.Bonds) {
    std::optional<Colour> c;
    // A bond entry's colour is kept in its pairs, so the first pair speaks for the entry; one with
    // its own colour that has matched no atoms yet is written white.
    if (b.Own_Colour) c = b.Pairs.empty() ? Colour{1, 1, 1, 1} : b.Pairs[0].Colour1;
    w.bonds.push_back({b.Name1, b.Name2, b.D_Min, b.D_Max, b.Radius, c, b.Hidden, b.By_Element});
  }
  if (s.Mag_Lattice) w.magnetic.lattice = *s.Mag_Lattice;
  if (s.K_Vectors) w.magnetic.k = *s.K_Vectors;
  // The two lists are handed over together or not at all.
  if (s.Symm_Strings && s.Msym_Strings) w.magnetic.symm = *s.Symm_Strings, w.magnetic.msym = *s.Msym_Strings;
  for (const auto& g : s.Moments) {
    Scene_File::Scene_Moment m{g.Label, g.Element, g.Position, g.Scale, g.Group_Sum, g.Envelope, g.Edge, g.Hidden,
                               g.Envelope_Colour, g.Edge_Colour_M, g.Edge_Width, {}};
    for (const auto& t : g.Terms) m.terms.push_back({t.k_number, t.set, t.S, t.phase, t.colour});
    w.moments.push_back(std::move(m));
  }
  // Each colour group becomes an entry of its own: a polyhedron with three groups gives three
  // entries with the same label and hidden flag, and one without groups gives none.
  for (const auto& p : s.Polys)
    for (const auto& g : p.Groups) w.polys.push_back({p.Label, g.Colour_, p.Hidden});
  return w;
}

bool Write_Scene_File(const Scene& s, const std::string& path, const Quat& view, std::string& message) {
  return Scene_File::Write_Scene(path, Scene_To_Write(s, view), message);
}

}  // namespace lumidor

// Atoms by symmetry, the atom and bond lists, bond pairs and polyhedra.
#include <algorithm>
#include <cmath>

#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/text_helpers.h"
#include "viewers/structure-viewer/lumidor_scene.h"

namespace lumidor {

namespace CS = TELK_Crystallographic_Symmetry;
using TELK_Math_General::Modulo_Lat;

namespace {
// Trailing blanks don't count, so a name padded to its fixed width equals the same name typed
// without padding.
bool same(const std::string& a, const std::string& b) { return text::rtrim(a) == text::rtrim(b); }
// Asks for a new master list, the one that skips hidden atoms. An atom's own compiled sphere list
// is renewed through its Stale flag instead, so a change of Hidden needs no recompiling of
// spheres.
void mark_atoms(Scene& s) { s.Atoms_List_Stale = true; }
}  // namespace

// ---- Space group

void Set_Group(Scene& s, const std::string& symbol, const std::vector<std::string>* generators, bool fix) {
  // The group must exist before either call below dereferences it.
  if (!s.Space_Group) s.Space_Group.emplace();
  CS::Init_Err_Symm();
  // With null generators the symbol alone defines the group; otherwise the listed operators are
  // passed along with their count.
  if (generators)
    CS::Set_SpaceGroup(symbol, *s.Space_Group, *generators, static_cast<int>(generators->size()), fix ? "FIX" : "GEN");
  else
    CS::Set_SpaceGroup(symbol, *s.Space_Group);
  // Draw_Scene clears this flag at the end of the frame, after the atoms and polyhedra have been
  // recompiled because of it.
  s.Symmetry_Changed = true;
  // The atoms already there take their orbits in the new group at once: a
  // bond or polyhedron defined before the next frame is built from them, and
  // the atom page shows their multiplicity.
  for (auto& a : s.Atoms) Atom_Orbit(s, a), a.Stale = true;
}

void Set_Group_P1(Scene& s) { Set_Group(s, "P 1"); }

// ---- Atoms

void Atom_Orbit(const Scene& s, Atom_Node& a) {
  // The function also runs again on atoms that already have an orbit, after a change of group or
  // position, so the old copies must go first.
  a.Orbit.clear();
  // A molecule has no lattice or symmetry copies: its single position is kept as given, without
  // wrapping.
  if (s.Molecule_Mode) {
    a.Orbit.push_back(a.Position);
    a.Multiplicity = 1;
    return;
  }
  Vec3 s1 = Modulo_Lat(a.Position);
  // An atom at the origin is moved to 0.0001 on each axis, the same floor its images get below, so
  // that it and its images stay comparable.
  if (s1[0] + s1[1] + s1[2] < 0.0001f) s1 = {0.0001f, 0.0001f, 0.0001f};
  a.Orbit.push_back(s1);
  // Taking the smaller of the two counts keeps the index within the stored operators. Without a
  // group m is 1, the loop does not run and the orbit is the position alone.
  const int m = s.Space_Group ? std::min<int>(s.Space_Group->General_Multip, static_cast<int>(s.Space_Group->SymOp.size())) : 1;
  // Starts at 1 because s1, already in the orbit, stands for the first operator.
  for (int i = 1; i < m; ++i) {
    Vec3 u = Modulo_Lat(CS::ApplySO(s.Space_Group->SymOp[static_cast<std::size_t>(i)], s1));
    for (float& x : u) x = std::max(0.0001f, x);
    // Positions that differ by a lattice translation are one position, within
    // the 0.0001 floor of each component (which keeps 0.0001 and 0.9999, or 0
    // and 0.0001, apart in a plain comparison).
    const bool dup = std::any_of(a.Orbit.begin(), a.Orbit.end(), [&](const Vec3& k) {
      float d = 0;
      // Subtracting the nearest whole number measures each difference modulo the lattice. An atom
      // at the origin under inversion compares 0.9999 with 0.0001 on each axis: 0.9998 less 1
      // leaves 0.0002, in sum 0.0006, just under the 0.0007 limit, so the image counts as the same
      // position.
      for (std::size_t c = 0; c < 3; ++c) d += std::fabs(u[c] - k[c] - std::round(u[c] - k[c]));
      return d < 0.0007f;
    });
    if (!dup) a.Orbit.push_back(u);
  }
  // The multiplicity is thus the number of distinct positions per cell; an atom on a symmetry
  // element gets fewer than the general position.
  a.Multiplicity = static_cast<int>(a.Orbit.size());
}

void Add_Atom(Scene& s, const std::string& label, const std::string& element, const Vec3& position, float aux,
              float radius, bool hidden, const std::optional<Colour>& colour) {
  if (!s.Space_Group) Set_Group_P1(s);
  Atom_Node a;
  a.Label = text::fit(label, 10);
  // The fixed width of two matters: other functions compare Element directly with padded text such
  // as "H ".
  a.Element = text::fit(element, 2);
  a.Radius = radius;
  a.Aux_Value = aux;
  a.Colour_From_Table = !colour;
  // The table is looked up with the fitted element, so Element has to be set before this line.
  a.Colour_ = colour ? *colour : Scene_File::Element_Colour(a.Element);
  a.Position = s.Molecule_Mode ? position : Cell_Position(position);
  // Reads Position and the mode, so it must follow the assignment above.
  Atom_Orbit(s, a);
  a.Hidden = hidden;
  // Growing the vector can move its atoms, which invalidates pointers obtained earlier from
  // Atoms_Of_Label or Atoms_Of_Element.
  s.Atoms.push_back(std::move(a));
  mark_atoms(s);
}

void Delete_Atom(Scene& s, int n) {
  // Atoms are numbered from 1 for callers; a number outside the list is ignored.
  if (n < 1 || n > static_cast<int>(s.Atoms.size())) return;
  s.Atoms.erase(s.Atoms.begin() + (n - 1));
  mark_atoms(s);
}

void Hide_All_Atoms(Scene& s, bool flag) {
  for (auto& a : s.Atoms) a.Hidden = flag;
  mark_atoms(s);
}

// The blank in the padded symbols keeps elements such as He or Dy out of the match.
void Hide_H_Atoms(Scene& s, bool flag) {
  for (auto& a : s.Atoms)
    if (a.Element == "H " || a.Element == "D ") a.Hidden = flag;
  mark_atoms(s);
}

// Returns every atom with this label, since labels need not be unique. The pointers refer into
// s.Atoms and hold only until that vector changes.
std::vector<const Atom_Node*> Atoms_Of_Label(const Scene& s, const std::string& label) {
  std::vector<const Atom_Node*> r;
  for (const auto& a : s.Atoms)
    if (same(a.Label, label)) r.push_back(&a);
  return r;
}

std::vector<const Atom_Node*> Atoms_Of_Element(const Scene& s, const std::string& element) {
  std::vector<const Atom_Node*> r;
  for (const auto& a : s.Atoms)
    if (a.Element == text::fit(element, 2)) r.push_back(&a);
  return r;
}

// Entry n of the list, counted from 1, is atom n of Get_Atom. The width 13 fits a two-letter
// element, a blank and a ten-character label. The closing entry has a number one past the last
// atom.
std::vector<std::string> Atom_Names_List(const Scene& s) {
  std::vector<std::string> r;
  for (const auto& a : s.Atoms) r.push_back(text::fit(text::rtrim(a.Element) + " " + text::rtrim(a.Label), 13));
  r.push_back(text::fit("-New atom-", 13));
  return r;
}

Atom_Fields Get_Atom(const Scene& s, int n) {
  Atom_Fields f;
  f.label = text::fit("???", 10);
  if (n < 1 || n > static_cast<int>(s.Atoms.size())) return f;
  const auto& a = s.Atoms[static_cast<std::size_t>(n - 1)];
  // Filled by position: the order here must follow the declaration of Atom_Fields.
  return {a.Label, a.Element, a.Position, a.Aux_Value, a.Radius, a.Hidden, a.Colour_, a.Multiplicity, a.Colour_From_Table};
}

void Modify_Atom(Scene& s, int n, const Atom_Change& c) {
  if (n < 1 || n > static_cast<int>(s.Atoms.size())) return;
  auto& a = s.Atoms[static_cast<std::size_t>(n - 1)];
  if (c.label) a.Label = text::fit(*c.label, 10);
  if (c.element) a.Element = text::fit(*c.element, 2);
  if (c.aux) a.Aux_Value = *c.aux;
  if (c.hidden) a.Hidden = *c.hidden, mark_atoms(s);
  // Label, element, auxiliary value and visibility are not part of the compiled spheres, so a
  // change of these alone ends here without marking the atom stale.
  if (!c.position && !c.radius && !c.colour && !c.from_table) return;
  if (c.radius) a.Radius = *c.radius;
  // A new position needs a new orbit, as the spheres are drawn from the orbit and not from
  // Position.
  if (c.position) a.Position = s.Molecule_Mode ? *c.position : Cell_Position(*c.position), Atom_Orbit(s, a);
  if (c.colour) a.Colour_ = *c.colour, a.Colour_From_Table = false;
  // Comes after the explicit colour and so wins if both are given; it also sees an element changed
  // in the same call.
  if (c.from_table) a.Colour_ = Scene_File::Element_Colour(a.Element), a.Colour_From_Table = true;
  a.Stale = true;
}

// Bonds and polyhedra hold copies of the positions, not pointers to atoms, so they remain until
// freed themselves.
void Free_Atoms(Scene& s) {
  s.Atoms.clear();
  mark_atoms(s);
}

// ---- Bond pairs

namespace {
// Lattice translations, per axis, that can bring a position of B within the
// fractional reach of a position of A: every cell image the cut-off
// reaches, at least the neighbouring cells and at most kBond_Reach_Cells
// beyond them.  Without a cell the
// coordinates are Cartesian and the neighbouring steps are kept; a
// molecule has no lattice, its atoms are bonded where they are.
std::array<int, 3> translation_reach(const Scene& s, const Atom_Node& A, const Atom_Node& B, const Vec3& reach) {
  // Zero on each axis leaves a single pass in the translation loops of Bond_Pairs, with no shift.
  if (s.Molecule_Mode) return {0, 0, 0};
  std::array<int, 3> n{1, 1, 1};
  if (!s.Cell) return n;
  for (std::size_t i = 0; i < 3; ++i) {
    float far = 0.0f;
    for (const auto& a : A.Orbit)
      for (const auto& b : B.Orbit) far = std::max(far, std::fabs(a[i] - b[i]));
    // With orbit positions up to 0.8 apart and a reach of 0.5, the sum 1.3 rounds up to 2 cells
    // before clamping. The cap of 1e6 keeps the conversion to int in range when the cut-off is
    // huge.
    n[i] = std::clamp(static_cast<int>(std::ceil(std::min(far + reach[i], 1e6f))), 1, kBond_Reach_Cells + 1);
  }
  return n;
}
}  // namespace

std::vector<Bond_Pair> Bond_Pairs(const Scene& s, const std::vector<const Atom_Node*>& first,
                                  const std::vector<const Atom_Node*>& second, float d_min, float d_max,
                                  bool by_element, const std::optional<Colour>& colour) {
  std::vector<Bond_Pair> pairs;
  // Also protects second[0], which is read below.
  if (first.empty() || second.empty()) return pairs;
  pairs.reserve(first.size() * second.size());
  // Fractional reach of d_max along each axis: a pair farther apart in any
  // fraction cannot be within d_max (|x| >= |x_i| / |a*_i|-norm).
  Vec3 reach{d_max, d_max, d_max};
  // With a reciprocal length of 0.1 and d_max of 3, the reach is 0.3 plus a small margin, so that
  // rounding does not lose a bond right at the limit. Without a cell the coordinates are Cartesian
  // and d_max itself serves.
  if (s.Cell)
    for (std::size_t i = 0; i < 3; ++i) reach[i] = d_max * s.Cell_Metrics.RCell_Len[i] * 1.001f + 1e-5f;
  for (std::size_t i = 0; i < first.size(); ++i) {
    const Atom_Node& A = *first[i];
    // When both lists are the same set, j stops at i, so each pair of atoms is taken once: three
    // atoms give 6 pairs instead of 9.
    const bool same_set = by_element ? A.Element == second[0]->Element : first[0]->Label == second[0]->Label;
    const std::size_t jn = same_set ? i + 1 : second.size();
    for (std::size_t j = 0; j < jn && j < second.size(); ++j) {
      const Atom_Node& B = *second[j];
      Bond_Pair p;
      // Two atoms at practically one position share an orbit, so their copies are paired once too.
      const bool self = Vector_Length({A.Position[0] - B.Position[0], A.Position[1] - B.Position[1],
                                       A.Position[2] - B.Position[2]}) <= 0.01f;
      const std::array<int, 3> n = translation_reach(s, A, B, reach);
      for (std::size_t m = 0; m < A.Orbit.size(); ++m)
        for (int t1 = -n[0]; t1 <= n[0]; ++t1)
          for (int t2 = -n[1]; t2 <= n[1]; ++t2)
            for (int t3 = -n[2]; t3 <= n[2]; ++t3) {
              // For an orbit of 4 this leaves 10 combinations of copies instead of 16. Each is
              // still tried with all translations, because for two different copies t and -t are
              // different bonds.
              const std::size_t un = self ? m + 1 : B.Orbit.size();
              // A position and its own translate: t and -t are one bond
              // shifted by a lattice vector, kept once (t positive first).
              const bool forward = t1 > 0 || (t1 == 0 && (t2 > 0 || (t2 == 0 && t3 > 0)));
              for (std::size_t u = 0; u < un && u < B.Orbit.size(); ++u) {
                // Drops the zero translation as well, which would join a position to itself.
                if (self && u == m && !forward) continue;
                const Vec3 f{A.Orbit[m][0] - B.Orbit[u][0] - static_cast<float>(t1),
                             A.Orbit[m][1] - B.Orbit[u][1] - static_cast<float>(t2),
                             A.Orbit[m][2] - B.Orbit[u][2] - static_cast<float>(t3)};
                // A cheap test in fractions that spares most candidates the conversion to
                // Cartesian; the true distance is decided below.
                if (std::fabs(f[0]) > reach[0] || std::fabs(f[1]) > reach[1] || std::fabs(f[2]) > reach[2]) continue;
                const float d = Vector_Length(Frac_To_Cart(s, f));
                // The fixed lower limit rejects coinciding positions even if d_min is 0. The
                // second end carries its translation, so it may lie outside the cell.
                if (d <= d_max && d >= d_min && d > 0.01f)
                  p.Segments.push_back({A.Orbit[m], Vec3{B.Orbit[u][0] + static_cast<float>(t1), B.Orbit[u][1] + static_cast<float>(t2),
                                                        B.Orbit[u][2] + static_cast<float>(t3)}});
              }
            }
      // The first colour belongs to the half at A, the second to the half at B; a given colour
      // covers both.
      p.Colour1 = colour ? *colour : A.Colour_;
      p.Colour2 = colour ? *colour : B.Colour_;
      // A pair is stored even when no segment was found, so having pairs does not mean that
      // something is drawn.
      pairs.push_back(std::move(p));
    }
  }
  return pairs;
}

// ---- Bonds

namespace {
void add_bond(Scene& s, const std::string& n1, const std::string& n2, const std::vector<const Atom_Node*>& a,
              const std::vector<const Atom_Node*>& b, float d_min, float d_max, float radius, bool hidden,
              bool by_element, const std::optional<Colour>& colour) {
  // A bond whose label or element matches no atom is dropped without notice, so atoms have to be
  // added before their bonds.
  if (a.empty() || b.empty()) return;
  Bond_Node n;
  // The segments and colours are worked out here from the current orbits and stored by value in
  // the node.
  n.Pairs = Bond_Pairs(s, a, b, d_min, d_max, by_element, colour);
  n.Radius = radius;
  n.Name1 = text::fit(n1, 10), n.Name2 = text::fit(n2, 10);
  n.D_Min = d_min, n.D_Max = d_max;
  n.By_Element = by_element;
  n.Own_Colour = colour.has_value();
  n.Hidden = hidden;
  s.Bonds.push_back(std::move(n));
  s.Bonds_List_Stale = true;
}
}  // namespace

void Add_Bond_By_Label(Scene& s, const std::string& l1, const std::string& l2, float d_min, float d_max, float radius,
                       bool hidden, const std::optional<Colour>& colour) {
  add_bond(s, l1, l2, Atoms_Of_Label(s, l1), Atoms_Of_Label(s, l2), d_min, d_max, radius, hidden, false, colour);
}

void Add_Bond_By_Element(Scene& s, const std::string& e1, const std::string& e2, float d_min, float d_max, float radius,
                         bool hidden, const std::optional<Colour>& colour) {
  add_bond(s, text::fit(e1, 2), text::fit(e2, 2), Atoms_Of_Element(s, e1), Atoms_Of_Element(s, e2), d_min, d_max,
           radius, hidden, true, colour);
}

// Bonds are numbered from 1, like atoms.
void Delete_Bond(Scene& s, int n) {
  if (n < 1 || n > static_cast<int>(s.Bonds.size())) return;
  s.Bonds.erase(s.Bonds.begin() + (n - 1));
  s.Bonds_List_Stale = true;
}

void Hide_All_Bonds(Scene& s, bool flag) {
  for (auto& b : s.Bonds) b.Hidden = flag;
  s.Bonds_List_Stale = true;
}

void Free_Bonds(Scene& s) {
  s.Bonds.clear();
  s.Bonds_List_Stale = true;
}

// The width 22 is two names of ten characters and the two dashes. As with atoms, the closing entry
// lies one past the last valid number.
std::vector<std::string> Bond_Names_List(const Scene& s) {
  std::vector<std::string> r;
  for (const auto& b : s.Bonds) r.push_back(text::fit(text::rtrim(b.Name1) + "--" + text::rtrim(b.Name2), 22));
  r.push_back(text::fit("-New bond-", 22));
  return r;
}

Bond_Fields Get_Bond(const Scene& s, int n) {
  Bond_Fields f;
  f.name1 = f.name2 = text::fit("???", 10);
  if (n < 1 || n > static_cast<int>(s.Bonds.size())) return f;
  const auto& b = s.Bonds[static_cast<std::size_t>(n - 1)];
  // A bond without pairs reports white.
  const Colour c = b.Pairs.empty() ? Colour{1, 1, 1, 1} : b.Pairs[0].Colour1;
  // Filled by position, in the order of Bond_Fields; the seventh value is true when the bond takes
  // its colours from its atoms.
  return {b.Name1, b.Name2, b.D_Min, b.D_Max, b.Radius, b.By_Element, !b.Own_Colour, b.Hidden, c};
}

// Only the first name counts as the centre: a bond defined as Ti--O supplies ligands for Ti but
// none for O. Bonds between equal names are left out, as are those whose minimum distance reaches
// Max_Conn_Distance.
std::vector<Bond_Pair> Bond_Pairs_Of_Centre(const Scene& s, const std::string& name) {
  std::vector<Bond_Pair> r;
  for (const auto& b : s.Bonds)
    if (same(b.Name1, name) && !same(b.Name2, name) && b.D_Min < s.Max_Conn_Distance)
      r.insert(r.end(), b.Pairs.begin(), b.Pairs.end());
  return r;
}

// ---- Polyhedra

bool Add_Polyhedron(Scene& s, const std::string& label, bool hidden, const std::optional<Colour>& colour,
                    bool show_edges, const Vec3& edge_colour, float edge_width) {
  // The ligands come from bonds already defined, so the bonds must be added before the polyhedron.
  const auto centres = Atoms_Of_Label(s, label);
  if (centres.empty()) return false;
  std::vector<Bond_Pair> pairs = Bond_Pairs_Of_Centre(s, text::fit(label, 10));
  for (const Atom_Node* a : centres) {
    // Bonds defined by element carry the element as their name, so they are looked up separately
    // from those defined by label.
    const auto more = Bond_Pairs_Of_Centre(s, text::fit(a->Element, 10));
    pairs.insert(pairs.end(), more.begin(), more.end());
  }
  if (pairs.empty()) return false;
  Poly_Node node;
  node.Label = text::fit(label, 10);
  node.Hidden = hidden;
  bool found = false;
  for (const Atom_Node* a : centres) {
    Poly_Group g;
    // One hull is built for each symmetry copy of the centre.
    g.Centres = a->Orbit;
    g.Show_Edges = show_edges, g.Edge_Colour = edge_colour, g.Edge_Width = edge_width;
    g.Colour_ = colour ? *colour : a->Colour_;
    for (std::size_t m = 0; m < g.Centres.size(); ++m) {
      std::vector<Vec3> v;
      for (const auto& p : pairs)
        for (const auto& seg : p.Segments) {
          const Vec3 d{seg[0][0] - g.Centres[m][0], seg[0][1] - g.Centres[m][1], seg[0][2] - g.Centres[m][2]};
          // The first end of a segment was copied from an orbit position, so a tight tolerance
          // finds the segments that start at this centre. Their other ends, translation included,
          // are the vertices.
          if (Vector_Length(d) < 1e-5f) v.push_back(seg[1]);
        }
      // A copy of more ligands than the vertex store holds keeps them all.
      if (m == 0) g.N_Vertices = static_cast<int>(v.size());
      found = !v.empty();
      // The hull is computed from Cartesian points, while Vertices keeps the fractional ones. All
      // three lists get an entry for every centre, even one without ligands, because drawing uses
      // the centre's index m to find its points and hull.
      g.Cartesian.push_back(Frac_To_Cart_List(s, v));
      g.Hulls.push_back(chull3D(g.Cartesian.back()));
      g.Vertices.push_back(std::move(v));
    }
    node.Groups.push_back(std::move(g));
  }
  if (!found) return false;
  s.Polys.push_back(std::move(node));
  s.Polys_List_Stale = true;
  return true;
}

// The flag makes the next frame delete the compiled lists and rebuild the master list empty.
void Free_Polyhedra(Scene& s) {
  s.Polys.clear();
  s.Polys_List_Stale = true;
}

}  // namespace lumidor

// Magnetic moments: propagation vectors, moment groups expanded over the
// operators and centrings, the moments at lattice translations, envelopes,
// the magnetic description and the moment listing.
#include <algorithm>
#include <cmath>
#include <ostream>

#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "viewers/structure-viewer/lumidor_scene.h"

namespace lumidor {

namespace CS = TELK_Crystallographic_Symmetry;
using cf = std::complex<float>;

namespace {
// Expands each magnetic atom over the operators and centrings and evaluates its moment at a
// lattice translation. The magnetic description in Scene (lattice letter, propagation vectors,
// operator strings) must be stored before a group is added, because the expansion reads it. The
// expansion leaves one complex vector per term and position in a Mag_Node; Moment_At and
// Envelope_Point later apply the remaining phase and take the real part. Propagation vectors are
// looked up again at that point, so they have to stay in the scene. Moments are in crystal axes
// until Crystal_To_Cart_Moment converts them.
constexpr float kTwoPi = 6.28318531f;

// The letter may be in either case. P and letters without a case of their own give the single zero
// vector, so the expansion has at least one centring to run over.
std::vector<Vec3> centrings(const std::string& letter) {
  auto take = [](const auto& a) { return std::vector<Vec3>(a.begin(), a.end()); };
  switch (letter.empty() ? 'P' : text::upper_char(letter[0])) {
    case 'A': return take(CS::Centring_A);
    case 'B': return take(CS::Centring_B);
    case 'C': return take(CS::Centring_C);
    case 'I': return take(CS::Centring_I);
    case 'R': return take(CS::Centring_R);
    case 'F': return take(CS::Centring_F);
    default: return {Vec3{0, 0, 0}};
  }
}

float dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Propagation vector n (from 1); none once the vector list lost it (a term
// keeps its number when a vector before it is deleted).
const Vec3* k_vector(const Scene& s, int n) {
  // The list may have shrunk since the term was expanded, so the number is checked at each use.
  if (!s.K_Vectors || n < 1 || n > static_cast<int>(s.K_Vectors->size())) return nullptr;
  return &(*s.K_Vectors)[static_cast<std::size_t>(n - 1)];
}
}  // namespace

void Add_K_Vector(Scene& s, const Vec3& k) {
  if (!s.K_Vectors) s.K_Vectors.emplace();
  s.K_Vectors->push_back(k);
}

// Numbers count from 1, and one out of range is ignored. Erasing moves the later vectors down by
// one number.
void Delete_K_Vector(Scene& s, int n) {
  if (!s.K_Vectors || n < 1 || n > static_cast<int>(s.K_Vectors->size())) return;
  s.K_Vectors->erase(s.K_Vectors->begin() + (n - 1));
}

void Replace_K_Vector(Scene& s, int n, const Vec3& k) {
  if (!s.K_Vectors || n < 1 || n > static_cast<int>(s.K_Vectors->size())) return;
  (*s.K_Vectors)[static_cast<std::size_t>(n - 1)] = k;
}

namespace {

// The group of a MATOM entry expanded over the operators and centrings;
// nullopt when a term names a missing vector or operator set, or the
// lattice is not set.
std::optional<Mag_Node> expanded_group(const Scene& s, const Scene_File::Moment_Item& m, bool hidden) {
  if (!s.Mag_Lattice || !s.Symm_Strings || !s.Msym_Strings || !s.K_Vectors) return std::nullopt;
  const auto& symm = *s.Symm_Strings;
  const auto& msym = *s.Msym_Strings;
  // Vector and set numbers count from 1. They are checked before the group is built, so a refused
  // entry leaves nothing behind.
  for (const auto& t : m.terms)
    if (t.k_number < 1 || t.k_number > static_cast<int>(s.K_Vectors->size()) || t.set < 1 || msym.empty() ||
        t.set > static_cast<int>(msym[0].size()))
      return std::nullopt;
  Mag_Node g;
  g.Label = m.label, g.Element = m.element;
  const Vec3 r = Cell_Position(m.x);
  g.Position = r;
  // The whole cells by which the reduction moved the atom: x = 1.25 becomes 0.25 with a shift of
  // -1.
  const Vec3 t0{r[0] - m.x[0], r[1] - m.x[1], r[2] - m.x[2]};
  const auto cen = centrings(*s.Mag_Lattice);
  const std::size_t nops = symm.size(), n = cen.size() * nops;
  g.Positions.resize(n);
  for (const auto& t : m.terms) {
    Term_At a;
    a.k_number = t.k_number, a.set = t.set, a.S = t.s, a.colour = t.colour;
    // The shift goes into the phase so that the moment stays with the atom as entered. With K =
    // 0.5 and a shift of -1 the phase gains -0.5, which cancels K . L = 0.5 in Moment_At at L = 1,
    // the cell the atom was given in.
    a.phase = t.phase + dot((*s.K_Vectors)[static_cast<std::size_t>(t.k_number - 1)], t0);
    a.Term_Positions.resize(n);
    g.Terms.push_back(std::move(a));
  }
  for (std::size_t i = 0; i < cen.size(); ++i)
    for (std::size_t j = 0; j < nops; ++j) {
      // Positions run through all operators of the first centring, then of the next.
      // Term_Positions use the same index, so the two must be filled alike.
      const std::size_t p = i * nops + j;
      CS::IMat3 R{};
      CS::Vec3 tr{};
      CS::Read_Xsym(symm[j], 1, R, tr);
      const Vec3 q = CS::ApplySO({R, tr}, r);
      const Vec3 u = TELK_Math_General::Modulo_Lat(Vec3{q[0] + cen[i][0], q[1] + cen[i][1], q[2] + cen[i][2]});
      g.Positions[p] = u;
      // What the centring and the reduction to the cell added to the operator's image. The image
      // moment has to be carried over this distance by the propagation vector.
      const Vec3 d{u[0] - q[0], u[1] - q[1], u[2] - q[2]};
      for (auto& a : g.Terms) {
        CS::IMat3 Rm{};
        float phi = 0;
        CS::Read_Msymm(msym[j][static_cast<std::size_t>(a.set - 1)], Rm, phi);
        const Vec3& K = (*s.K_Vectors)[static_cast<std::size_t>(a.k_number - 1)];
        // Both phases count in whole turns: phi = 0.5, or K = (0.5, 0, 0) over d = (1, 0, 0),
        // reverses the moment. The term's own phase is left out here, since Moment_At and
        // Envelope_Point add it.
        const cf f = std::exp(cf(0, -kTwoPi * dot(K, d))) * std::exp(cf(0, -kTwoPi * phi));
        for (std::size_t c = 0; c < 3; ++c) {
          // The operator's magnetic matrix mixes the complex components first; the phase factor is
          // common to all three.
          cf v = 0;
          for (std::size_t k = 0; k < 3; ++k) v += static_cast<float>(Rm[c][k]) * a.S[k];
          a.Term_Positions[p][c] = v * f;
        }
      }
    }
  g.Scale = m.scale, g.Hidden = hidden, g.Group_Sum = m.group;
  if (m.envelope) {
    g.Envelope = true;
    // A colour in the entry wins; otherwise the first term's colour is taken at half opacity, and
    // a group without terms gets a fixed one.
    g.Envelope_Colour = m.envelope_colour ? *m.envelope_colour
                                          : (m.terms.empty() ? Colour{0.4f, 0.4f, 0.0f, 0.5f}
                                                             : Colour{m.terms[0].colour[0], m.terms[0].colour[1], m.terms[0].colour[2], 0.5f});
    g.Edge = m.edge;
    g.Edge_Colour_M = m.edge_colour;
    g.Edge_Width = m.edge_width;
  }
  return g;
}

}  // namespace

bool Add_Moment_Group(Scene& s, const Scene_File::Moment_Item& m, bool hidden) {
  auto g = expanded_group(s, m, hidden);
  if (!g) return false;
  s.Moments.push_back(std::move(*g));
  s.Moments_List_Stale = true;
  return true;
}

// The way back from a stored group to an entry. Position and phase are the reduced ones, so
// expanding the item again finds a zero shift and does not correct the phase twice. Hidden is not
// part of the item and has to be passed separately.
Scene_File::Moment_Item Moment_Group_Item(const Mag_Node& g) {
  Scene_File::Moment_Item m{g.Label, g.Element, g.Position, {}, g.Scale, g.Group_Sum, g.Envelope, g.Edge,
                            g.Envelope_Colour, g.Edge_Colour_M, g.Edge_Width};
  for (const auto& t : g.Terms) m.terms.push_back({t.k_number, t.set, t.S, t.phase, t.colour});
  return m;
}

bool Modify_Moment_Group(Scene& s, int n, const Scene_File::Moment_Item& m, bool hidden) {
  if (n < 1 || n > static_cast<int>(s.Moments.size())) return false;
  // The new group is complete before the old one is replaced, so a failed expansion leaves the
  // stored group as it was.
  auto g = expanded_group(s, m, hidden);
  if (!g) return false;
  s.Moments[static_cast<std::size_t>(n - 1)] = std::move(*g);
  s.Moments_List_Stale = true;
  return true;
}

std::vector<std::string> Moment_Names_List(const Scene& s) {
  std::vector<std::string> r;
  for (const auto& g : s.Moments) r.push_back(text::fit(text::rtrim(g.Element) + " " + text::rtrim(g.Label), 13));
  return r;
}

void Hide_All_Moment_Groups(Scene& s, bool flag) {
  for (auto& g : s.Moments) g.Hidden = flag;
  s.Moments_List_Stale = true;
}

void Free_Moment_Groups(Scene& s) {
  s.Moments.clear();
  s.Moments_List_Stale = true;
}

// Sums the terms at position p in cell L, or takes just one when term is its index from 0; a
// negative term means all. The result is in crystal axes and without the group's Scale. For K =
// (0.5, 0, 0) and phase 0, psi at L = (1, 0, 0) is half a turn, so the moment is opposite to the
// one at L = 0.
Vec3 Moment_At(const Scene& s, const Mag_Node& g, std::size_t p, const std::array<int, 3>& L, int term) {
  Vec3 M{};
  for (std::size_t t = 0; t < g.Terms.size(); ++t) {
    if (term >= 0 && static_cast<int>(t) != term) continue;
    const auto& a = g.Terms[t];
    const Vec3* k = k_vector(s, a.k_number);
    if (!k) continue;  // its vector is gone: the term adds nothing
    const Vec3& K = *k;
    const float psi = kTwoPi * (K[0] * static_cast<float>(L[0]) + K[1] * static_cast<float>(L[1]) +
                                K[2] * static_cast<float>(L[2]) + a.phase);
    const cf e = std::exp(cf(0, -psi));
    for (std::size_t c = 0; c < 3; ++c) M[c] += (a.Term_Positions[p][c] * e).real();
  }
  return M;
}

Vec3 Crystal_To_Cart_Moment(const Scene& s, const Vec3& m) {
  if (!s.Cell) return m;
  // Moment components count along cell edges of unit length, so the cell lengths must not enter as
  // they do in Frac_To_Cart.
  const auto& U = s.Cell->Unit_Matrix;
  Vec3 r{};
  for (std::size_t i = 0; i < 3; ++i) r[i] = U[0][i] * m[0] + U[1][i] * m[1] + U[2][i] * m[2];
  return r;
}

// J / 200 of a turn replaces K . L, so J from 0 to 200 traces the closed curve the moment's tip
// can reach, with J = 50 a quarter turn on. All terms turn together, and the result is Cartesian
// and at half of Scale.
Vec3 Envelope_Point(const Scene& s, const Mag_Node& g, std::size_t p, int J) {
  Vec3 M{};
  for (const auto& a : g.Terms) {
    const cf e = std::exp(cf(0, -(kTwoPi * static_cast<float>(J) / 200.0f + kTwoPi * a.phase)));
    for (std::size_t c = 0; c < 3; ++c) M[c] += 0.5f * g.Scale * (a.Term_Positions[p][c] * e).real();
  }
  return Crystal_To_Cart_Moment(s, M);
}

// Replaces the whole description, keeping only the first letter of the lattice. Groups already in
// Moments are not expanded again.
void Store_Magnetic_Description(Scene& s, const Scene_File::Magnetic_Description& d) {
  Clear_Magnetic_Description(s);
  s.Mag_Lattice = d.lattice.substr(0, 1);
  s.K_Vectors = d.k;
  s.Symm_Strings = d.symm;
  s.Msym_Strings = d.msym;
}

// Without these no group can be expanded, and Moment_At gives zero for the groups that remain, as
// their vectors are gone.
void Clear_Magnetic_Description(Scene& s) {
  s.Mag_Lattice.reset(), s.K_Vectors.reset(), s.Symm_Strings.reset(), s.Msym_Strings.reset();
}


// Writes the description, then for each group and position the copies inside the box with the
// moment of each term and their sum. A missing box is set to the default, hence the scene that is
// not const.
void List_Magnetic_Structure(Scene& s, std::ostream& out) {
  using fortran_io::write_F;
  using fortran_io::write_I;
  if (s.Moments.empty()) {
    out << "No moments found\n";
    return;
  }
  if (s.Mag_Lattice) out << " Magnetic lattice type : " << *s.Mag_Lattice << "\n \n";
  if (s.K_Vectors) {
    out << " Magnetic k-vectors :\n";
    for (const auto& k : *s.K_Vectors) out << write_F(k[0], 8, 3) << write_F(k[1], 8, 3) << write_F(k[2], 8, 3) << '\n';
    out << " \n";
  }
  if (s.Symm_Strings && s.Msym_Strings) {
    out << " Symmetry operations :\n";
    for (std::size_t i = 0; i < s.Symm_Strings->size(); ++i) {
      out << "SYMM " << text::fit((*s.Symm_Strings)[i], 80) << '\n';
      if (i < s.Msym_Strings->size())
        for (const auto& t : (*s.Msym_Strings)[i]) out << text::fit(t, 80) << '\n';
    }
    out << " \n";
  }
  if (!s.Box) Reset_Box(s);
  const auto b = *s.Box;
  // One cell more on either side, because a position inside the cell can enter the box from a
  // neighbouring one; In_Box then drops the copies that fall outside.
  const auto X = Translations(b[0], b[1], -1, 1), Y = Translations(b[2], b[3], -1, 1), Z = Translations(b[4], b[5], -1, 1);
  for (const auto& g : s.Moments) {
    out << "Atom : " << text::fit(g.Label, 10) << text::fit(g.Element, 2) << '\n';
    out << std::string(84, '-') << '\n';
    out << "        x        y        z        Translation    k MSYM     m(a)     m(b)     m(c)     Mtot\n";
    for (std::size_t p = 0; p < g.Positions.size(); ++p) {
      const Vec3& x = g.Positions[p];
      out << write_F(x[0], 9, 3) << write_F(x[1], 9, 3) << write_F(x[2], 9, 3) << '\n';
      for (int i = X[0]; i <= X[1]; ++i)
        for (int j = Y[0]; j <= Y[1]; ++j)
          for (int k = Z[0]; k <= Z[1]; ++k) {
            if (!In_Box(s, {x[0] + static_cast<float>(i), x[1] + static_cast<float>(j), x[2] + static_cast<float>(k)})) continue;
            out << text::fit(std::string(30, ' ') + "(" + write_I(i, 4) + "," + write_I(j, 4) + "," + write_I(k, 4) + ")", 80) << '\n';
            Vec3 M{};
            for (std::size_t t = 0; t < g.Terms.size(); ++t) {
              const Vec3 m = Moment_At(s, g, p, {i, j, k}, static_cast<int>(t));
              out << std::string(46, ' ') << write_I(g.Terms[t].k_number, 5) << write_I(g.Terms[t].set, 5)
                  << write_F(m[0], 9, 3) << write_F(m[1], 9, 3) << write_F(m[2], 9, 3) << '\n';
              for (std::size_t c = 0; c < 3; ++c) M[c] += m[c];
            }
            out << std::string(56, ' ') << std::string(36, '-') << '\n';
            // The components are printed in crystal axes, but the length is taken after
            // conversion, since in an oblique cell the root of their squares would not be the size
            // of the moment.
            out << std::string(56, ' ') << write_F(M[0], 9, 3) << write_F(M[1], 9, 3) << write_F(M[2], 9, 3)
                << write_F(Vector_Length(Crystal_To_Cart_Moment(s, M)), 9, 3) << '\n';
          }
    }
  }
}

}  // namespace lumidor

/*
 * Turns the code words of an atom into words that its site symmetry allows: fixed components lose
 * their code, dependent ones take the number of the component they follow with a matching
 * multiplier. Both constraint routines decode the incoming words, number bare multipliers from the
 * shared counter Maximum_Lcode, find the ties from the stabiliser and write the words back in
 * place. Positions take their ties from the symbols of the symmetry elements and then from the
 * averaged rotations, betas from a summed test tensor. Betas made from an isotropic B get code
 * words that the beta routine can then constrain.
 */
#include "main/codes/site_codes.h"

#include <array>
#include <cmath>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/refinement/refinement_codes/site_echelon.h"
#include "main/codes/refinement_codes.h"

namespace Main_Codes {

namespace CS = TELK_Crystallographic_Symmetry;
namespace RD = TELK_Refinement_Codes::detail;

namespace {

float sign_of(float v) { return v < 0.0f ? -1.0f : 1.0f; }
// (3, -0.5) gives -30.5. A multiplier below 0.001 in size drops the number too, so the slot comes
// out as not refined; with n 0 the bare multiplier comes back.
float code_of(int n, float m) { return std::abs(m) < 0.001f ? 0.0f : sign_of(m) * (10.0f * static_cast<float>(n) + std::abs(m)); }

bool has(const std::string& s, char c) { return s.find(c) != std::string::npos; }

// One locus component cleaned: only blanks, "-", "2", "x", "y", "z" kept.
std::string clean_component(std::string c) {
  // Characters of a shift become blanks and are not closed up: "x+1/2" turns into an x, three
  // blanks and a 2.
  for (char& ch : c)
    if (ch != ' ' && ch != '-' && ch != '2' && ch != 'x' && ch != 'y' && ch != 'z') ch = ' ';
  if (!has(c, 'x') && !has(c, 'y') && !has(c, 'z')) return "0";
  // Removes what a shift left at the end, unless the same character also stands earlier. In
  // "2x+1/2" the first 2 is the factor, so the last 2 stays here and falls to the three-character
  // cut below.
  auto drop_last_if_first = [&](char what) {
    const std::size_t last = text::len_trim(c);
    if (last > 0 && c[last - 1] == what && c.find(what) == last - 1) c[last - 1] = ' ';
  };
  // The 2 has to go before the minus: "x-1/2" leaves a minus and a 2 behind the x, and the minus
  // is last only once the 2 is gone.
  drop_last_if_first('2');
  drop_last_if_first('-');
  return text::strip(text::ltrim(c).substr(0, 3));
}

// The locus text of a symmetry-element symbol, split into three components.
std::array<std::string, 3> locus(const std::string& symbol) {
  std::size_t from;
  // Searching from the closing parenthesis keeps a translation part, with its own commas, out of
  // the split. Components that are missing stay empty and are later cleaned to "0".
  const auto par = symbol.find(')');
  from = symbol.find(' ', par == std::string::npos ? 0 : par);
  std::string l = from == std::string::npos ? "" : symbol.substr(from + 1);
  std::array<std::string, 3> c{};
  for (int i = 0; i < 3; ++i) {
    const auto comma = l.find(',');
    c[static_cast<std::size_t>(i)] = (i < 2 ? l.substr(0, comma) : l).substr(0, 10);
    l = comma == std::string::npos || i == 2 ? "" : l.substr(comma + 1);
  }
  return c;
}

std::string right3(const std::string& t) { return t.size() >= 3 ? t.substr(0, 3) : std::string(3 - t.size(), ' ') + t; }

void letters_to_parameters(std::string& t) {
  if (t.empty()) return;
  // Only the last character changes, so a sign or factor survives ("-x" to "-a", "2x" to "2a") and
  // tokens converted earlier pass through unchanged.
  char& c = t.back();
  if (c == 'x') c = 'a';
  else if (c == 'y') c = 'b';
  else if (c == 'z') c = 'c';
}

// What a site lets each coordinate do: move freely (its own index), follow
// another coordinate with a ratio, or stay fixed (-1).  The shifts the site
// allows are the vectors that every rotation of its stabiliser keeps: the
// image of the mean of the rotations, brought to reduced row-echelon form.
// Empty when a coordinate would follow two others.
struct Coordinate_Tie {
  int source = -1;
  // Shift of this coordinate for a unit shift of its source.
  double ratio = 0.0;
};
std::optional<std::array<Coordinate_Tie, 3>> site_ties(const Stabilizer& st, const CS::Space_Group_Type& spg) {
  // The identity is counted here, which is why the loop starts at 2; ptr is 1-based, hence the -1
  // on the operator index.
  double p[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int j = 2; j <= st.order; ++j) {
    const auto& r = spg.SymOp[static_cast<std::size_t>(st.ptr[static_cast<std::size_t>(j - 1)] - 1)].Rot;
    for (int i = 0; i < 3; ++i)
      for (int k = 0; k < 3; ++k) p[i][k] += r[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)];
  }
  // Rows: the columns of the projector, which span the allowed shifts;
  // their pivots, searched x, y, z, are the free coordinates.
  std::vector<std::array<double, 3>> cols(3);
  // A mirror that exchanges x and y gives the rows (1/2,1/2,0), (1/2,1/2,0), (0,0,1). They reduce
  // to (1,1,0) and (0,0,1), so x and z are free and y follows x with ratio 1.
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) cols[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)] = p[k][i] / st.order;
  const RD::Site_Echelon e = RD::site_echelon(std::move(cols), {0, 1, 2});
  const auto& m = e.rows;
  const int rows = static_cast<int>(e.pivots.size());
  std::array<Coordinate_Tie, 3> t{};
  for (int r = 0; r < rows; ++r) {
    const int c = e.pivots[static_cast<std::size_t>(r)];
    t[static_cast<std::size_t>(c)] = {c, 1.0};
  }
  for (int j = 0; j < 3; ++j) {
    if (t[static_cast<std::size_t>(j)].source == j) continue;
    // No row with an entry for j leaves the source at -1, a fixed coordinate. Two such rows cannot
    // be expressed by one number and one multiplier, so no ties are returned at all.
    int found = 0;
    for (int r = 0; r < rows; ++r)
      if (std::abs(m[static_cast<std::size_t>(r)][static_cast<std::size_t>(j)]) > RD::kSiteTiny) {
        if (++found > 1) return std::nullopt;
        t[static_cast<std::size_t>(j)] = {e.pivots[static_cast<std::size_t>(r)], m[static_cast<std::size_t>(r)][static_cast<std::size_t>(j)]};
      }
  }
  return t;
}

}  // namespace

Stabilizer Site_Stabilizer(const Vec3& x, const CS::Space_Group_Type& spg) {
  Stabilizer st;
  CS::Get_Stabilizer(x, spg, st.order, st.ptr, st.atr);
  // With order 1 the loops over the elements, which start at 2, do not run and the atom is treated
  // as lying on a general position.
  if (st.order < 1) st.order = 1;
  return st;
}

void Get_atompos_ctr(const Vec3& x0, const CS::Space_Group_Type& spg, int& Maximum_Lcode, Vec3& codes,
                     const Stabilizer* given, std::array<std::string, 3>* tokens_out, std::ostream* debug) {
  namespace fio = fortran_io;
  const Vec3 x = TELK_Math_General::Modulo_Lat(x0);
  // A stabiliser handed in is used as it is, so it must belong to this position.
  const Stabilizer st = given ? *given : Site_Stabilizer(x, spg);
  std::array<int, 3> n{};
  std::array<float, 3> mlt{};
  for (int i = 0; i < 3; ++i) {
    const Decoded_Code d = Decode_Code(codes[static_cast<std::size_t>(i)]);
    n[static_cast<std::size_t>(i)] = d.number;
    mlt[static_cast<std::size_t>(i)] = d.multiplier;
    // A number is taken even if the coordinate is fixed or tied further down. Three bare 1s on a
    // site x,x,x with the counter at 9 use up 10, 11 and 12, and all three codes become 101.
    if (d.number == 0 && std::abs(d.multiplier) > 0.001f) n[static_cast<std::size_t>(i)] = ++Maximum_Lcode;
  }
  // The ties from the allowed shifts start from these copies, because n and mlt are overwritten by
  // the token ties first.
  const std::array<int, 3> n0 = n;
  const std::array<float, 3> m0 = mlt;
  std::array<std::string, 3> tk{"x", "y", "z"};
  if (debug)
    *debug << fio::format("(/,a,3f10.5)", {std::string(" => Atom Position:"), double(x[0]), double(x[1]), double(x[2])})
           << '\n';
  // The starting tokens x, y, z are in none of the accepted sets below, so the first locus read
  // replaces them. A general position has no locus to read and gets its free parameters here.
  if (st.order < 2) tk = {"a", "b", "c"};
  else if (debug) *debug << " => List of symmetry element of the stabilizer without identity:\n";
  auto operator_line = [&](int j, const std::string& text, const std::string& symbol) {
    if (!debug) return;
    *debug << "     Operator " << fio::write_I(j, 2) << ": " << text::strip(text) << "  " << text::strip(symbol)
           << "  ssymb:" << "  " << right3(tk[0]) << "  " << right3(tk[1]) << "  " << right3(tk[2]) << '\n';
  };
  for (int j = 2; j <= st.order; ++j) {
    const auto& op = spg.SymOp[static_cast<std::size_t>(st.ptr[static_cast<std::size_t>(j - 1)] - 1)];
    // The lattice translation completes the operator to the one that maps the atom onto itself;
    // without it the symbol could describe a parallel element elsewhere.
    Vec3 t = op.Tr;
    for (int c = 0; c < 3; ++c) t[static_cast<std::size_t>(c)] += st.atr[static_cast<std::size_t>(j - 1)][static_cast<std::size_t>(c)];
    std::string text, symbol;
    CS::Get_SymSymbI(op.Rot, t, text);
    CS::Symmetry_Symbol_Xyz(text, symbol);
    // The part after the semicolon is the fixed point of the element. An atom on that point cannot
    // move at all; for any other atom only the axis or plane before the semicolon counts.
    if (const auto semi = symbol.find(';'); semi != std::string::npos) {
      CS::IMat3 r{};
      Vec3 point{};
      CS::Read_Xsym(symbol.substr(semi + 1), 1, r, point);
      float d = 0.0f;
      for (int c = 0; c < 3; ++c) d += std::abs(x[static_cast<std::size_t>(c)] - point[static_cast<std::size_t>(c)]);
      if (d <= 0.001f) {
        tk = {"0", "0", "0"};
        operator_line(j, text, symbol);
        continue;
      }
      symbol.erase(semi);
    }
    const auto comp = locus(symbol);
    std::array<std::string, 3> cl;
    for (int i = 0; i < 3; ++i) cl[static_cast<std::size_t>(i)] = clean_component(comp[static_cast<std::size_t>(i)]);
    auto in = [](const std::string& t, std::initializer_list<const char*> set) {
      for (const char* s : set)
        if (t == s) return true;
      return false;
    };
    // Whatever the order of the elements: a coordinate that any element
    // fixes stays fixed, and a tie to an earlier coordinate replaces a free
    // parameter; otherwise a token found earlier is kept.
    const bool y_tie = has(cl[1], 'x'), z_tie = has(cl[2], 'x') || has(cl[2], 'y');
    // With the loci x,y,0 and then x,x,z the tokens go from a, b, 0 to a, a, 0: y changes from
    // free to tied, and z stays fixed although the second element leaves it free.
    if (tk[0] != "0" && (cl[0] == "0" || !in(tk[0], {"0", "a"}))) tk[0] = cl[0];
    if (tk[1] != "0" && (cl[1] == "0" || (y_tie && tk[1] == "b") || !in(tk[1], {"0", "a", "b", "-a", "2a"})))
      tk[1] = cl[1];
    if (tk[2] != "0" &&
        (cl[2] == "0" || (z_tie && tk[2] == "c") || !in(tk[2], {"0", "a", "b", "c", "-a", "-b", "2a", "2b"})))
      tk[2] = cl[2];
    for (auto& t : tk) letters_to_parameters(t);
    operator_line(j, text, symbol);
  }
  for (int i = 0; i < 3; ++i)
    if (tk[static_cast<std::size_t>(i)] == "0") n[static_cast<std::size_t>(i)] = 0, mlt[static_cast<std::size_t>(i)] = 0.0f;
  auto tie_to_x = [&](int i) {
    const std::string& t = tk[static_cast<std::size_t>(i)];
    if (t.find("-a") != std::string::npos) {
      n[static_cast<std::size_t>(i)] = n[0];
      mlt[static_cast<std::size_t>(i)] = -mlt[0];
    } else if (has(t, 'a')) {
      n[static_cast<std::size_t>(i)] = n[0];
      mlt[static_cast<std::size_t>(i)] = mlt[0];
      // For a locus 2x,x,z the token of x carries the factor, so y gets half its multiplier: code
      // 11 on x gives 10.5 on y.
      if (has(t, '2')) mlt[static_cast<std::size_t>(i)] *= 2.0f;
      else if (has(tk[0], '2')) mlt[static_cast<std::size_t>(i)] *= 0.5f;
    }
  };
  if (has(tk[0], 'a')) {
    tie_to_x(1);
    tie_to_x(2);
  }
  // z follows y also when x is free (a locus x,y,y): a free z there would
  // move the atom off its site.
  if (!has(tk[2], 'a') && has(tk[1], 'b') && has(tk[2], 'b')) {
    n[2] = n[1];
    if (tk[1] == tk[2]) mlt[2] = mlt[1];
    else if ((tk[1] == "b" && tk[2] == "-b") || (tk[1] == "-b" && tk[2] == "b")) mlt[2] = -mlt[1];
  }
  // The ties the symmetry elements' loci give miss a few sites whose loci read
  // otherwise (x,y,y and x,-x,-x beside x,x,z and x,x,x; 2x,x,z on an image
  // of x,2x,z): the ties come from the shifts the site allows.
  if (st.order >= 2)
    if (const auto ties = site_ties(st, spg)) {
      // Number and multiplier both come from the source, so a dependent coordinate's own code is
      // lost: 11 21 31 on x,x,z becomes 11 11 31, and 0 21 31 becomes 0 0 31. The tokens are not
      // touched here and keep the reading of the loci.
      for (std::size_t i = 0; i < 3; ++i) {
        const Coordinate_Tie& t = (*ties)[i];
        const std::size_t s = static_cast<std::size_t>(t.source < 0 ? 0 : t.source);
        if (t.source < 0) n[i] = 0, mlt[i] = 0.0f;
        else n[i] = n0[s], mlt[i] = static_cast<float>(m0[s] * t.ratio);
      }
    }
  for (int i = 0; i < 3; ++i)
    codes[static_cast<std::size_t>(i)] = code_of(n[static_cast<std::size_t>(i)], mlt[static_cast<std::size_t>(i)]);
  if (debug)
    *debug << fio::format("(a,3f10.2)", {std::string("     Codes positions: "), double(codes[0]), double(codes[1]),
                                         double(codes[2])})
           << '\n'
           << "     Codes   string : ( " << right3(tk[0]) << right3(tk[1]) << right3(tk[2]) << " )\n";
  if (tokens_out) *tokens_out = tk;
}

// Sums a test tensor over the stabiliser and reads from the equalities and zeros of the result
// which betas are free, tied or zero. Unlike the position routine it also changes the values.
void get_atombet_ctr(const Vec3& x0, Six& betas, const CS::Space_Group_Type& spg, int& Maximum_Lcode, Six& codes,
                     const Stabilizer* given, std::ostream* debug) {
  std::array<int, 6> n{};
  Six mlt{};
  for (int i = 0; i < 6; ++i) {
    const Decoded_Code d = Decode_Code(codes[static_cast<std::size_t>(i)]);
    n[static_cast<std::size_t>(i)] = d.number;
    mlt[static_cast<std::size_t>(i)] = d.multiplier;
    if (d.number == 0 && std::abs(d.multiplier) > 0.01f) n[static_cast<std::size_t>(i)] = ++Maximum_Lcode;
  }
  float sum = 0.0f;
  for (float c : codes) sum += std::abs(c);
  // Nothing is refined: betas and codes stay as they came, and no number has been taken.
  if (sum < 0.01f) return;
  const Vec3 x = TELK_Math_General::Modulo_Lat(x0);
  const Stabilizer st = given ? *given : Site_Stabilizer(x, spg);
  // The six independent entries differ, so equal or vanishing entries of the sum point to symmetry
  // and not to the starting values.
  const double b0[3][3] = {{17, 7, 3}, {7, 13, 5}, {3, 5, 11}};
  double tot[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) tot[i][j] = b0[i][j];
  for (int s = 2; s <= st.order; ++s) {
    const auto& r = spg.SymOp[static_cast<std::size_t>(st.ptr[static_cast<std::size_t>(s - 1)] - 1)].Rot;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        double v = 0.0;
        for (int k = 0; k < 3; ++k)
          for (int l = 0; l < 3; ++l) v += r[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)] * b0[k][l] * r[static_cast<std::size_t>(j)][static_cast<std::size_t>(l)];
        tot[i][j] += v;
      }
  }
  // Rounded to whole thousandths so that the comparisons below are exact integer tests.
  auto I = [&](int i, int j) { return static_cast<long>(std::lround(tot[i][j] * 1000.0)); };
  const long A = I(0, 0), B = I(1, 1), C = I(2, 2), D = I(0, 1), E = I(0, 2), F = I(1, 2);
  auto half = [](long v) { return v / 2; };
  // Each letter names the slot that a beta follows (a for slot 0 to f for slot 5), 0 means zero,
  // and mult is the factor on the source. If no pattern below matches, all six stay free.
  std::string letters = "abcdef";
  Six mult{1, 1, 1, 1, 1, 1};
  auto set = [&](const char* l, Six mm) {
    letters = l;
    mult = mm;
  };
  // The more special patterns come first within a branch, as the later conditions would also
  // accept them. A threefold axis along z in hexagonal axes sums to A = B = 46, C = 33, D = 23 and
  // E = F = 0, which gives "aaca00": beta12 is half of beta11.
  if (A == B && A != C) {
    if (D == 0 && E == 0 && F == 0) set("aac000", {1, 1, 1, 0, 0, 0});
    else if (E == 0 && F == 0 && D == half(A)) set("aaca00", {1, 1, 1, 0.5f, 0, 0});
    else if (E == 0 && F == 0) set("aacd00", {1, 1, 1, 1, 0, 0});
    else if (E == F) set("aacdee", {1, 1, 1, 1, 1, 1});
    else if (E == -F) set("aacdee", {1, 1, 1, 1, 1, -1});
  } else if (A == B && A == C) {
    if (D == 0 && E == 0 && F == 0) set("aaa000", {1, 1, 1, 0, 0, 0});
    else if (D == E && D == F) set("aaaddd", {1, 1, 1, 1, 1, 1});
    else if (D == E && D == -F) set("aaaddd", {1, 1, 1, 1, 1, -1});
    else if (D == -E && D == F) set("aaaddd", {1, 1, 1, 1, -1, 1});
    else if (D == -E && D == -F) set("aaaddd", {1, 1, 1, 1, -1, -1});
  } else if (A != B && A == C) {
    if (D == 0 && F == 0 && E == 0) set("aba000", {1, 1, 1, 0, 0, 0});
    else if (D == 0 && F == 0) set("aba0e0", {1, 1, 1, 0, 1, 0});
    else if (D == F) set("abaded", {1, 1, 1, 1, 1, 1});
    else if (D == -F) set("abaded", {1, 1, 1, 1, 1, -1});
  } else if (B == C) {
    // A differs from both B and C here, since the branches above have taken the other cases.
    if (D == 0 && E == 0 && F == 0) set("abb000", {1, 1, 1, 0, 0, 0});
    else if (D == 0 && E == 0) set("abb00f", {1, 1, 1, 0, 0, 1});
    else if (D == E) set("abbddf", {1, 1, 1, 1, 1, 1});
    else if (D == -E) set("abbddf", {1, 1, 1, 1, -1, 1});
  } else {
    if (D == 0 && E == 0 && F == 0) set("abc000", {1, 1, 1, 0, 0, 0});
    else if (D == 0 && E == 0) set("abc00f", {1, 1, 1, 0, 0, 1});
    else if (D != E && E == 0 && F == 0 && D == half(A)) set("abca00", {1, 1, 1, 0.5f, 0, 0});
    else if (D != E && E == 0 && F == 0 && D == half(B)) set("abcb00", {1, 1, 1, 0.5f, 0, 0});
    else if (D != E && E == 0 && F == 0) set("abcd00", {1, 1, 1, 1, 0, 0});
    else if (D == 0 && F == 0) set("abc0e0", {1, 1, 1, 0, 1, 0});
    else if (D == half(A) && E == 0) set("abca0f", {1, 1, 1, 0.5f, 0, 1});
    else if (D == half(B) && F == 0) set("abcbe0", {1, 1, 1, 0.5f, 1, 0});
    else if (D == half(B) && E == half(F)) set("abcbff", {1, 1, 1, 0.5f, 0.5f, 1});
    else if (D == half(A) && F == half(E)) set("abcaee", {1, 1, 1, 0.5f, 1, 0.5f});
  }
  // Ties read the incoming values, whatever the slot order: in "abcbff" slot 4 follows slot 5,
  // which comes after it.
  const std::array<int, 6> n_in = n;
  const Six b_in = betas;
  for (int i = 0; i < 6; ++i) {
    const char l = letters[static_cast<std::size_t>(i)];
    if (l == '0') {
      betas[static_cast<std::size_t>(i)] = 0.0f;
      n[static_cast<std::size_t>(i)] = 0;
      continue;
    }
    const int src = l - 'a';
    if (src != i) {
      n[static_cast<std::size_t>(i)] = n_in[static_cast<std::size_t>(src)];
      betas[static_cast<std::size_t>(i)] = b_in[static_cast<std::size_t>(src)] * mult[static_cast<std::size_t>(i)];
    }
  }
  for (int i = 0; i < 6; ++i) {
    const float M = mult[static_cast<std::size_t>(i)];
    // The incoming multiplier only decides whether a slot is refined; its size and sign are
    // replaced by those in mult. Codes 41 51 61 71 81 91 under "aaca00" become 41 41 61 40.5 0 0.
    const bool refined = std::abs(mlt[static_cast<std::size_t>(i)]) >= 0.01f && letters[static_cast<std::size_t>(i)] != '0';
    codes[static_cast<std::size_t>(i)] =
        refined ? sign_of(M) * (10.0f * static_cast<float>(std::abs(n[static_cast<std::size_t>(i)])) + std::abs(M)) : 0.0f;
  }
  if (!debug) return;
  namespace fio = fortran_io;
  *debug << "     Codes on Betas       : ";
  for (float c : codes) *debug << fio::write_F(c, 10, 2);
  *debug << "\n     Codes and multipliers:  ";
  for (char l : letters) *debug << l;
  for (float M : mult) *debug << fio::write_F(M, 6, 2);
  *debug << "\n     Beta_TOT matrix:  \n";
  for (int i = 0; i < 3; ++i) {
    *debug << std::string(22, ' ');
    for (int j = 0; j < 3; ++j) *debug << fio::write_F(static_cast<float>(tot[i][j]), 10, 3);
    *debug << '\n';
  }
}

// Each beta is B/4 times the product of two rows of the phase's orthogonalisation matrix, so the
// cell record of phase n has to be filled before the call.
void Get_Betas_from_Biso_Codes(const Run_Model::Control_File_Model& m, int n, float biso, float biso_code, Six& betas,
                               Six& codes) {
  const auto& o = m.Phase(n).Cell_Rec.Orth_Cr_cel;
  auto g = [&](int i, int j) {
    float s = 0.0f;
    for (int k = 0; k < 3; ++k) s += o[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)] * o[static_cast<std::size_t>(j)][static_cast<std::size_t>(k)];
    return s;
  };
  betas = {biso * g(0, 0) / 4, biso * g(1, 1) / 4, biso * g(2, 2) / 4, biso * g(0, 1) / 4, biso * g(0, 2) / 4, biso * g(1, 2) / 4};
  // The five bare 1s mark their slots as refined, so get_atombet_ctr can tie or number them. With
  // code 41 and the pattern "aaa000" the result is 41 41 41 0 0 0.
  if (std::abs(biso_code) > 0.00001f) codes = {biso_code, 1, 1, 1, 1, 1};
  else codes = {};
}

}  // namespace Main_Codes

// Binary form of a space-group record (the symmetry section of the binary
// density-map files) and the copy of a non-conventional record.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <istream>
#include <ostream>
#include <string>

#include "lib/symmetry/spacegroups/sg_settings_detail.h"

namespace TELK_Crystallographic_Symmetry {

namespace {

// Largest counts a stored record can hold: lattice translations, operators
// (every translation times 48 point operations), Wyckoff positions, images.
constexpr int kMaxLat = Max_Lattice_Vectors;
constexpr int kMaxOps = Max_Lattice_Vectors * 48;
// Writer and reader share these two limits: the writer clamps its counts to them, and the reader
// refuses larger ones before it indexes Orbits or Images.
constexpr int kMaxOrbits = 26;
constexpr int kMaxImages = 48;

// Bytes go out lowest first whatever the byte order of the machine: 258 is written as 02 01 00 00.
// Shifting an unsigned copy keeps negative values well defined, -1 becoming four ff bytes.
void put_i32(std::ostream& o, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  const char b[4] = {static_cast<char>(u & 0xffu), static_cast<char>((u >> 8) & 0xffu),
                     static_cast<char>((u >> 16) & 0xffu), static_cast<char>((u >> 24) & 0xffu)};
  o.write(b, 4);
}

// The bit pattern is copied, not the value converted, so a float comes back exactly; 1.0f is
// stored as 00 00 80 3f.
void put_f32(std::ostream& o, float f) {
  std::uint32_t u = 0;
  std::memcpy(&u, &f, 4);
  put_i32(o, static_cast<std::int32_t>(u));
}

// Texts have a fixed width and no stored length, so each width used here must equal the one in the
// matching rd.text call.
void put_text(std::ostream& o, const std::string& s, std::size_t n) { o.write(detail::fixed(s, n).data(), static_cast<std::streamsize>(n)); }

// Reader over the stream: after the first failure every call is a no-op.
struct Reader {
  std::istream& in;
  bool ok = true;

  // After a failure the result is 0, which looks like a valid count; callers test ok before they
  // act on a count. A partly read number is dropped as well.
  std::int32_t i32() {
    unsigned char b[4] = {0, 0, 0, 0};
    if (ok && !in.read(reinterpret_cast<char*>(b), 4)) ok = false;
    if (!ok) return 0;
    const std::uint32_t u = static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
                            (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    return static_cast<std::int32_t>(u);
  }
  // Built on i32, so it shares the byte order and yields 0.0f once the stream has failed.
  float f32() {
    const auto u = static_cast<std::uint32_t>(i32());
    float f = 0.0f;
    std::memcpy(&f, &u, 4);
    return f;
  }
  // Texts are kept without their trailing blanks; raw keeps every byte.
  bool text(std::string& s, std::size_t n, bool raw = false) {
    // Reading into a separate buffer means that s keeps its former content when the stream ends
    // too early.
    std::string buf(n, ' ');
    if (ok && !in.read(buf.data(), static_cast<std::streamsize>(n))) ok = false;
    if (ok) s = raw ? buf : detail::rtrim(buf);
    return ok;
  }
};

// Returning false lets the caller hand the result straight to finish, which then keeps the default
// record.
bool count_error(const char* what, long long v) {
  detail::set_error(std::string("Read_Bin_SpaceGroup: invalid ") + what + " (" + std::to_string(v) +
                    ") in the symmetry section");
  return false;
}

}  // namespace

// The order and widths of these writes are the file format; Read_Bin_SpaceGroup must follow them
// step by step. GHall_Symbol is not among the stored fields.
void Write_Bin_SpaceGroup(const Space_Group_Type& SpaceGroup, std::ostream& Unit) {
  const Space_Group_Type& g = SpaceGroup;
  put_i32(Unit, g.Spg_Num);
  put_text(Unit, g.HM_Symbol, 20);
  put_text(Unit, g.Hall_Symbol, 16);
  put_text(Unit, g.Crystal_Sys, 12);
  put_text(Unit, g.Laue_Class, 5);
  put_text(Unit, g.Point_Group, 5);
  put_text(Unit, g.Setting_Choice, 5);
  put_text(Unit, g.Setting_Info, 90);
  // Truth is stored as -1, with all bits set; the reader looks at the lowest bit alone, so 1 would
  // be accepted too.
  put_i32(Unit, g.Hexagonal_Axes ? -1 : 0);
  put_text(Unit, g.Lattice_Letter, 1);
  put_text(Unit, g.Lattice_Symbol, 2);
  // A negative count is stored as 0, in agreement with the absence of vectors after it.
  const int nl = std::max(g.Num_Lat, 0);
  put_i32(Unit, nl);
  for (int l = 0; l < nl; ++l) {
    // When Latt_trans is shorter than Num_Lat, zero vectors fill the gap, so the number of entries
    // still equals the stored count.
    const Vec3 v = static_cast<std::size_t>(l) < g.Latt_trans.size() ? g.Latt_trans[static_cast<std::size_t>(l)] : Vec3{};
    for (float c : v) put_f32(Unit, c);
  }
  put_text(Unit, g.Bravais, 51);
  put_text(Unit, g.Centre_Text, 80);
  put_i32(Unit, g.Centred);
  for (float c : g.Centre_Coord) put_f32(Unit, c);
  put_i32(Unit, g.Num_Ops);
  const int ng = std::max(g.General_Multip, 0);
  put_i32(Unit, ng);
  put_i32(Unit, g.Num_Generators);
  for (int i = 0; i < ng; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    const Sym_Oper_Type op = k < g.SymOp.size() ? g.SymOp[k] : Sym_Oper_Type{};
    // Matrices are stored column by column: Rot[0][0], Rot[1][0], Rot[2][0], then Rot[0][1].
    // Exchanging the two loops on one side alone would transpose every rotation.
    for (int c = 0; c < 3; ++c)
      for (int r = 0; r < 3; ++r) put_i32(Unit, op.Rot[r][c]);
    for (float t : op.Tr) put_f32(Unit, t);
    put_text(Unit, k < g.SymopSymb.size() ? g.SymopSymb[k] : std::string(), 50);
  }
  // The three lower limits come first, then the three upper ones.
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 3; ++i) put_f32(Unit, g.Asym_Unit[i][j]);
  const Wyckoff_Block_Type& w = g.Wyckoff_Block;
  // counts are written as the entries that follow them, so that a reader
  // never loses its place
  const int nw = std::clamp(w.Num_Orbits, 0, kMaxOrbits);
  put_i32(Unit, nw);
  for (int o = 0; o < nw; ++o) {
    const Wyckoff_Orbit_Entry& e = w.Orbits[static_cast<std::size_t>(o)];
    const int ni = std::clamp(e.Num_Images, 0, kMaxImages);
    put_i32(Unit, ni);
    // an empty text is a text of zero bytes
    if (e.Aux_Text.empty())
      Unit.write(std::string(40, '\0').data(), 40);
    else
      put_text(Unit, e.Aux_Text, 40);
    for (int m = 0; m < ni; ++m) put_text(Unit, e.Images[static_cast<std::size_t>(m)], 40);
  }
}

void Read_Bin_SpaceGroup(Space_Group_Type& SpaceGroup, std::istream& Unit, bool& Ok) {
  SpaceGroup = Space_Group_Type{};
  Ok = true;
  // Fields are gathered in a local record and reach the caller only through finish, so a refused
  // count leaves SpaceGroup in its default state.
  Space_Group_Type g;
  Reader rd{Unit};
  auto finish = [&](bool counts_ok) {
    // A count that cannot belong to a record leaves the default record; a
    // short stream keeps what was read before it ended.
    if (counts_ok) SpaceGroup = std::move(g);
    Ok = counts_ok && rd.ok;
  };

  g.Spg_Num = rd.i32();
  rd.text(g.HM_Symbol, 20);
  rd.text(g.Hall_Symbol, 16);
  rd.text(g.Crystal_Sys, 12);
  rd.text(g.Laue_Class, 5);
  rd.text(g.Point_Group, 5);
  rd.text(g.Setting_Choice, 5);
  rd.text(g.Setting_Info, 90);
  g.Hexagonal_Axes = (rd.i32() & 1) != 0;
  rd.text(g.Lattice_Letter, 1);
  rd.text(g.Lattice_Symbol, 2);
  g.Num_Lat = rd.i32();
  // The stream is tested before the range, so that an early end is treated as a short record and
  // not reported as an invalid count.
  if (!rd.ok) return finish(true);
  if (g.Num_Lat < 0 || g.Num_Lat > kMaxLat) return finish(count_error("number of lattice translations", g.Num_Lat));
  // The allocation follows the range check, which keeps a damaged count from asking for a huge
  // array.
  g.Latt_trans.assign(static_cast<std::size_t>(g.Num_Lat), Vec3{});
  for (Vec3& v : g.Latt_trans)
    for (float& c : v) c = rd.f32();
  rd.text(g.Bravais, 51);
  rd.text(g.Centre_Text, 80);
  g.Centred = rd.i32();
  for (float& c : g.Centre_Coord) c = rd.f32();
  g.Num_Ops = rd.i32();
  g.General_Multip = rd.i32();
  g.Num_Generators = rd.i32();
  if (!rd.ok) return finish(true);
  if (g.General_Multip < 0 || g.General_Multip > kMaxOps)
    return finish(count_error("general multiplicity", g.General_Multip));
  // The reduced operators are part of the full list, so their number may not exceed the general
  // multiplicity.
  if (g.Num_Ops < 0 || g.Num_Ops > g.General_Multip) return finish(count_error("number of operators", g.Num_Ops));
  g.SymOp.assign(static_cast<std::size_t>(g.General_Multip), Sym_Oper_Type{});
  g.SymopSymb.assign(static_cast<std::size_t>(g.General_Multip), std::string());
  // Once the stream fails the loop stops; operators not reached keep the default values given by
  // assign.
  for (int i = 0; i < g.General_Multip && rd.ok; ++i) {
    Sym_Oper_Type& op = g.SymOp[static_cast<std::size_t>(i)];
    for (int c = 0; c < 3; ++c)
      for (int r = 0; r < 3; ++r) op.Rot[r][c] = rd.i32();
    for (float& t : op.Tr) t = rd.f32();
    rd.text(g.SymopSymb[static_cast<std::size_t>(i)], 50);
  }
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 3; ++i) g.Asym_Unit[i][j] = rd.f32();
  const int nw = rd.i32();
  if (!rd.ok) return finish(true);
  if (nw > kMaxOrbits) return finish(count_error("number of Wyckoff positions", nw));
  if (nw <= 0) return finish(true);
  g.Wyckoff_Block.Num_Orbits = nw;
  for (int o = 0; o < nw && rd.ok; ++o) {
    Wyckoff_Orbit_Entry& e = g.Wyckoff_Block.Orbits[static_cast<std::size_t>(o)];
    e.Num_Images = rd.i32();
    // Leaving the loop here brings control to the last finish, where rd.ok is false: what was read
    // is kept and Ok reports the failure.
    if (!rd.ok) break;
    if (e.Num_Images < 0 || e.Num_Images > kMaxImages) return finish(count_error("number of Wyckoff images", e.Num_Images));
    std::string aux;
    // Read raw because the zero-byte form of an empty text has to be recognised; a filled text
    // therefore keeps its trailing blanks, up to 40 characters.
    rd.text(aux, 40, true);
    // zero bytes stand for the unfilled text
    e.Aux_Text = aux.find_first_not_of('\0') == std::string::npos ? std::string() : aux;
    for (int m = 0; m < e.Num_Images; ++m) rd.text(e.Images[static_cast<std::size_t>(m)], 40);
  }
  finish(true);
}

// All refusals happen before the first field is copied, so a failed copy leaves Spg as a default
// record with the error set.
void Copy_NS_SpG_to_SpG(const NS_Space_Group_Type& SpgN, Space_Group_Type& Spg) {
  Spg = Space_Group_Type{};
  Init_Err_Symm();
  const int n = SpgN.General_Multip;
  for (int i = 0; i < n; ++i) {
    // An index past the end of SymOp gives a zero matrix, which passes the test below; the size
    // check after the loop then refuses the record.
    const RMat3 r = static_cast<std::size_t>(i) < SpgN.SymOp.size() ? SpgN.SymOp[static_cast<std::size_t>(i)].Rot : RMat3{};
    for (const auto& row : r)
      for (float e : row) {
        // Entries within half a hundredth of 0 or 1 count as whole: 0.004 gives 0.4 and passes,
        // 0.5 gives 50 and is refused.
        const float a = 100.0f * std::fabs(e);
        if (a > 0.5f && a < 99.5f) {
          detail::set_error("No copy was possible for SpgN to Spg ");
          return;
        }
      }
  }
  if (n > 0 && SpgN.SymOp.size() < static_cast<std::size_t>(n)) {
    detail::set_error("No copy was possible for SpgN to Spg ");
    return;
  }
  // Fields that the non-conventional type lacks, such as the asymmetric unit and the Wyckoff
  // block, keep their defaults.
  Spg.Spg_Num = SpgN.Spg_Num;
  Spg.HM_Symbol = SpgN.HM_Symbol;
  Spg.Hall_Symbol = SpgN.Hall_Symbol;
  Spg.GHall_Symbol = SpgN.GHall_Symbol;
  Spg.Crystal_Sys = SpgN.Crystal_Sys;
  Spg.Laue_Class = SpgN.Laue_Class;
  Spg.Point_Group = SpgN.Point_Group;
  Spg.Setting_Choice = SpgN.Setting_Choice;
  Spg.Setting_Info = SpgN.Setting_Info;
  Spg.Lattice_Letter = SpgN.Lattice_Letter;
  Spg.Lattice_Symbol = SpgN.Lattice_Symbol;
  Spg.Num_Lat = SpgN.Num_Lat;
  if (!SpgN.Latt_trans.empty() && SpgN.Num_Lat > 0) {
    Spg.Latt_trans.assign(static_cast<std::size_t>(SpgN.Num_Lat), Vec3{});
    // Bounded by both lists, so vectors missing from the source stay zero.
    for (std::size_t l = 0; l < Spg.Latt_trans.size() && l < SpgN.Latt_trans.size(); ++l) Spg.Latt_trans[l] = SpgN.Latt_trans[l];
  }
  Spg.Bravais = SpgN.Bravais;
  Spg.Centre_Text = SpgN.Centre_Text;
  Spg.Centred = SpgN.Centred;
  Spg.Centre_Coord = SpgN.Centre_Coord;
  Spg.Num_Ops = SpgN.Num_Ops;
  Spg.General_Multip = n;
  Spg.Num_Generators = SpgN.Num_Generators;
  if (n > 0) {
    // An empty source list leaves SymopSymb as it is by default; a short one is padded with empty
    // texts up to n.
    if (!SpgN.SymopSymb.empty()) {
      Spg.SymopSymb.assign(static_cast<std::size_t>(n), std::string());
      for (std::size_t i = 0; i < Spg.SymopSymb.size() && i < SpgN.SymopSymb.size(); ++i) Spg.SymopSymb[i] = SpgN.SymopSymb[i];
    }
    Spg.SymOp.assign(static_cast<std::size_t>(n), Sym_Oper_Type{});
    for (std::size_t i = 0; i < Spg.SymOp.size(); ++i) {
      // Indexing SpgN.SymOp without a bound relies on the size check above. Rounding turns an
      // accepted 0.996 into 1.
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) Spg.SymOp[i].Rot[r][c] = detail::nint(SpgN.SymOp[i].Rot[r][c]);
      Spg.SymOp[i].Tr = SpgN.SymOp[i].Tr;
    }
  }
}

}  // namespace TELK_Crystallographic_Symmetry

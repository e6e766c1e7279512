// Atom records and lists, the in-cell record, the binary atom list and the
// label-pair codes.
#include "lib/crystal/atoms/atoms.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <istream>
#include <new>
#include <ostream>
#include <stdexcept>

#include "lib/crystal/atoms/atoms_detail.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"

namespace TELK_Atoms {

// Keeps atom lists in step with their stored counts, moves atoms between a list and the per-cell
// record, saves lists as fixed-size binary records, and builds and matches label-pair codes.
// Allocation goes through size_list for lists and size_in_cell for the cell record, and both turn
// a storage failure into an empty result instead of an exception. The binary part runs from
// encode_atom to Write_Bin_Atom_List and back through Read_Bin_Atom_List to decode_atom, so the
// two field sequences must stay identical. The error flag and text are shared by the whole
// program, and Init_Err_Atom clears both together.
bool Atom_Err_Flag = false;
std::string Atom_Err_Text;

void Init_Err_Atom() {
  Atom_Err_Flag = false;
  Atom_Err_Text.clear();
}

namespace {

// The list emptied and its storage given back.
template <class List>
void empty_list(List& A) {
  // clear() alone would keep the capacity; shrink_to_fit asks for the memory to be released as
  // well.
  A.Atoms.clear();
  A.Atoms.shrink_to_fit();
  A.Natoms = 0;
}

// The list emptied, then sized for n atoms; false (the list left empty) when
// the storage cannot be had.
template <class List>
bool size_list(List& A, int n) {
  // Emptying first means every entry starts from its defaults and the old storage need not coexist
  // with the new. A negative n gives no entries and still counts as success, with Natoms keeping
  // the negative value.
  empty_list(A);
  A.Natoms = n;
  try {
    A.Atoms.resize(static_cast<std::size_t>(std::max(n, 0)));
  } catch (const std::exception&) {
    A.Atoms.clear();
    A.Natoms = 0;
    return false;
  }
  return true;
}

}  // namespace

void Init_Atom_Type(Atom_Type& A) { A = Atom_Type{}; }

void Init_MAtom_Type(MAtom_Type& A) { A = MAtom_Type{}; }

// The status pointer may be null; otherwise it receives 0 on success and -1 when storage failed,
// in which case the list is left empty.
void Allocate_Atom_List(int N, Atom_List_Type& A, int* status) {
  const bool sized = size_list(A, N);
  if (status) *status = sized ? 0 : -1;
}

// Both field pointers are optional. The defaults are set first, so a reused list does not carry
// over an earlier field, and giving a field value is what turns Suscept on. A storage failure
// shows only as Natoms 0.
void Allocate_MAtom_List(int N, MAtom_List_Type& A, const float* Field_Value, const Vec3* Field_Dir) {
  A.Suscept = false;
  A.Field_Value = 0.0f;
  A.Field_Dir = {0.0f, 0.0f, 1.0f};
  size_list(A, N);
  if (Field_Value) {
    A.Suscept = true;
    A.Field_Value = *Field_Value;
  }
  if (Field_Dir) A.Field_Dir = *Field_Dir;
}

void Deallocate_Atom_List(Atom_List_Type& A) { empty_list(A); }

void Deallocate_MAtom_List(MAtom_List_Type& A) { empty_list(A); }

void Copy_Atom_List(const Atom_List_Type& A, Atom_List_Type& B) {
  // Sizing B empties it first, so copying a list onto itself would otherwise destroy the source.
  if (&A == &B) return;
  if (!size_list(B, A.Natoms)) return;
  // Natoms and the vector length can differ, so the copy is bounded by both; entries of B past the
  // end of A's vector keep their defaults.
  const std::size_t n = std::min(B.Atoms.size(), A.Atoms.size());
  for (std::size_t i = 0; i < n; ++i) B.Atoms[i] = A.Atoms[i];
}

// ---- In-cell record ------------------------------------------------------------
namespace {

// n is the number of atoms and m the neighbours held for each. The Neighb_ tables are n rows of m,
// while Dist_Value and Dist_Label are flat with n * m entries.
void size_in_cell(Atoms_In_Cell_Type& Ac, std::size_t n, std::size_t m) {
  Ac.Cell_Label.assign(n, std::string());
  Ac.Cell_Coord.assign(n, Vec3{});
  Ac.Cell_Charge.assign(n, 0.0f);
  Ac.Cell_Moment.assign(n, 0.0f);
  Ac.Cell_Free_Var.assign(n, std::array<float, 10>{});
  Ac.Neighb_Count.assign(n, 0);
  Ac.Neighb_Atom.assign(n, std::vector<int>(m, 0));
  Ac.Neighb_Dist.assign(n, std::vector<float>(m, 0.0f));
  Ac.Neighb_Trans.assign(n, std::vector<Vec3>(m, Vec3{}));
  Ac.Dist_Value.assign(n * m, 0.0f);
  Ac.Dist_Label.assign(n * m, std::string());
}

// The first row stands for all of them, which holds as long as the rows are made with one common
// length.
std::size_t neighbour_capacity(const Atoms_In_Cell_Type& Ac) {
  return Ac.Neighb_Atom.empty() ? 0 : Ac.Neighb_Atom.front().size();
}

}  // namespace

namespace detail {

// Only lengthens: existing entries keep their values, and new neighbour rows take the current row
// length. Dist_Value and Dist_Label are not resized here.
void grow_in_cell(Atoms_In_Cell_Type& Ac, std::size_t n) {
  if (Ac.Cell_Label.size() >= n && Ac.Cell_Coord.size() >= n && Ac.Cell_Charge.size() >= n &&
      Ac.Cell_Moment.size() >= n && Ac.Cell_Free_Var.size() >= n)
    return;
  const std::size_t m = neighbour_capacity(Ac);
  auto grow = [n](auto& v, const auto& value) {
    if (v.size() < n) v.resize(n, value);
  };
  grow(Ac.Cell_Label, std::string());
  grow(Ac.Cell_Coord, Vec3{});
  grow(Ac.Cell_Charge, 0.0f);
  grow(Ac.Cell_Moment, 0.0f);
  grow(Ac.Cell_Free_Var, std::array<float, 10>{});
  grow(Ac.Neighb_Count, 0);
  grow(Ac.Neighb_Atom, std::vector<int>(m, 0));
  grow(Ac.Neighb_Dist, std::vector<float>(m, 0.0f));
  grow(Ac.Neighb_Trans, std::vector<Vec3>(m, Vec3{}));
}

}  // namespace detail

void Allocate_Atoms_In_Cell(int Nasu, int Mulg, float Dmax, Atoms_In_Cell_Type& Ac) {
  // The product is formed in 64 bits because Nasu * Mulg could overflow an int.
  const long long n = std::max(0LL, static_cast<long long>(Nasu) * Mulg);
  const double est = 0.74048 * std::pow(static_cast<double>(Dmax) / 1.1, 3);
  // The estimate is capped before rounding so that it fits the integer, and a non-finite one
  // counts as 0. With Dmax = 11 it is 740.48, rounded to 740; for 10 x 48 = 480 atoms m stays 740,
  // and it never falls below n.
  long long m = std::isfinite(est) ? fortran_io::nint(std::min(est, 1.0e9)) : 0;
  m = std::max(m, n);
  // Distance tables of n x m entries beyond this are refused as storage that
  // cannot be obtained, rather than risking the memory of the machine.
  if (n > 0 && m > Max_In_Cell_Entries / n) {
    Deallocate_Atoms_In_Cell(Ac);
    return;
  }
  try {
    size_in_cell(Ac, static_cast<std::size_t>(n), static_cast<std::size_t>(m));
    Ac.Natoms = static_cast<int>(n);
  } catch (const std::exception&) {
    // A failure may leave some arrays sized and others not, so the whole record is reset; only
    // Num_Dist survives, as in Deallocate_Atoms_In_Cell.
    const int keep = Ac.Num_Dist;
    Ac = Atoms_In_Cell_Type{};
    Ac.Num_Dist = keep;
  }
}

void Deallocate_Atoms_In_Cell(Atoms_In_Cell_Type& Ac) {
  const int keep = Ac.Num_Dist;
  Ac = Atoms_In_Cell_Type{};
  Ac.Num_Dist = keep;
}

// Copies no more atoms than the shortest of the arrays it reads. The list is lengthened when
// needed but never shortened, and fields not assigned below keep what the entry held before. If
// lengthening fails, the list is left as it was.
void Atoms_In_Cell_To_List(const Atoms_In_Cell_Type& Ac, Atom_List_Type& A) {
  const std::size_t n = static_cast<std::size_t>(std::max(Ac.Natoms, 0));
  const std::size_t have = std::min({Ac.Cell_Label.size(), Ac.Cell_Coord.size(), Ac.Cell_Free_Var.size(),
                                     Ac.Cell_Charge.size(), Ac.Cell_Moment.size()});
  const std::size_t cnt = std::min(n, have);
  try {
    if (A.Atoms.size() < cnt) A.Atoms.resize(cnt);
  } catch (const std::exception&) {
    return;
  }
  A.Natoms = Ac.Natoms;
  for (std::size_t i = 0; i < cnt; ++i) {
    Atom_Type& at = A.Atoms[i];
    at.Label = Ac.Cell_Label[i];
    // The first two characters are taken as they stand: label "FE_1" gives "FE".
    at.Chem_Symbol = Ac.Cell_Label[i].substr(0, 2);
    at.Coord = Ac.Cell_Coord[i];
    at.Occ = 1.0f;
    at.Biso = 0.0f;
    at.Mult = 1;
    at.Z = 0;
    for (int k = 0; k < 10; ++k) at.Free_Var[k] = Ac.Cell_Free_Var[i][k];
    at.Charge = Ac.Cell_Charge[i];
    at.Moment = Ac.Cell_Moment[i];
  }
}

// Carries over label, position and free variables only; the other arrays of the record keep their
// contents. Growing comes before Natoms is set, so a storage failure leaves the old count in
// place.
void Atom_List_To_Atoms_In_Cell(const Atom_List_Type& A, Atoms_In_Cell_Type& Ac) {
  const std::size_t n = std::min(static_cast<std::size_t>(std::max(A.Natoms, 0)), A.Atoms.size());
  try {
    detail::grow_in_cell(Ac, n);
  } catch (const std::exception&) {
    return;
  }
  Ac.Natoms = A.Natoms;
  for (std::size_t i = 0; i < n; ++i) {
    Ac.Cell_Label[i] = A.Atoms[i].Label;
    Ac.Cell_Coord[i] = A.Atoms[i].Coord;
    for (int k = 0; k < 10; ++k) Ac.Cell_Free_Var[i][k] = A.Atoms[i].Free_Var[k];
  }
}

void Set_Atom_List_Uequiv(const TELK_Crystal_Metrics::Cell_Type& Cell, Atom_List_Type& A) {
  // Goes over all stored entries, whatever Natoms says.
  for (Atom_Type& at : A.Atoms) at.Uequiv = TELK_Crystal_Metrics::U_Equiv(Cell, at.Aniso);
}

// ---- Binary atom list ---------------------------------------------------------
namespace {

void put_u32(std::string& b, std::uint32_t v) {
  // The lowest byte goes first, written by shifts, so the file does not depend on the machine's
  // byte order: 300 becomes 2C 01 00 00.
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFFu));
}
void put_i(std::string& b, int v) { put_u32(b, static_cast<std::uint32_t>(v)); }
void put_f(std::string& b, float v) {
  // The bit pattern is copied, not the value converted, so a float comes back exactly as it was.
  std::uint32_t u;
  std::memcpy(&u, &v, 4);
  put_u32(b, u);
}
void put_l(std::string& b, bool v) { put_u32(b, v ? 0xFFFFFFFFu : 0u); }
// The reader takes exactly w characters back, so the appended text must have that width or every
// later field shifts.
void put_t(std::string& b, const std::string& s, std::size_t w) {
  b += text::fit(s, w);
}
template <std::size_t N>
void put_fa(std::string& b, const std::array<float, N>& a) {
  for (float v : a) put_f(b, v);
}
template <std::size_t N>
void put_ia(std::string& b, const std::array<int, N>& a) {
  for (int v : a) put_i(b, v);
}

// Walks a pointer through a record, each call moving past what it read. It does no bounds
// checking: the buffer must hold everything asked for. The bytes are unsigned so that values above
// 127 are not sign-extended when combined.
struct Reader {
  const unsigned char* p;
  std::uint32_t u32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(p[i]) << (8 * i);
    p += 4;
    return v;
  }
  int i() { return static_cast<int>(u32()); }
  float f() {
    std::uint32_t u = u32();
    float v;
    std::memcpy(&v, &u, 4);
    return v;
  }
  // Tests only the lowest bit, which is set in the all-ones word put_l writes for true.
  bool l() { return (u32() & 1u) != 0; }
  std::string t(std::size_t w) {
    std::string s(reinterpret_cast<const char*>(p), w);
    p += w;
    return text::rtrim(s);
  }
  template <std::size_t N>
  void fa(std::array<float, N>& a) {
    for (float& v : a) v = f();
  }
  template <std::size_t N>
  void ia(std::array<int, N>& a) {
    for (int& v : a) v = i();
  }
};

// The order and widths here are the file format. A change needs the same change in decode_atom and
// a matching Bin_Atom_Size, since the reader fetches that many bytes per atom. Wyckoff is not
// stored.
std::string encode_atom(const Atom_Type& a) {
  std::string b;
  b.reserve(Bin_Atom_Size);
  put_t(b, a.Label, 20);
  put_t(b, a.Chem_Symbol, 2);
  put_t(b, a.Sfac_Symbol, 4);
  put_l(b, a.Active);
  put_i(b, a.Z);
  put_i(b, a.Mult);
  put_fa(b, a.Coord);
  put_fa(b, a.Coord_Sigma);
  put_fa(b, a.Coord_Multiplier);
  put_ia(b, a.Coord_Code);
  put_f(b, a.Occ);
  put_f(b, a.Occ_Sigma);
  put_f(b, a.Occ_Multiplier);
  put_i(b, a.Occ_Code);
  put_f(b, a.Biso);
  put_f(b, a.Biso_Sigma);
  put_f(b, a.Biso_Multiplier);
  put_i(b, a.Biso_Code);
  put_t(b, a.Aniso_Type, 4);
  put_t(b, a.Therm_Type, 5);
  put_fa(b, a.Aniso);
  put_fa(b, a.Aniso_Sigma);
  put_f(b, a.Uequiv);
  put_fa(b, a.Aniso_Multiplier);
  put_ia(b, a.Aniso_Code);
  put_f(b, a.Charge);
  put_f(b, a.Moment);
  put_ia(b, a.Aux_Index);
  put_i(b, a.Num_Free_Vars);
  put_fa(b, a.Free_Var);
  put_fa(b, a.Free_Var_Multiplier);
  put_ia(b, a.Free_Var_Code);
  put_t(b, a.Info, 40);
  return b;
}

void decode_atom(const unsigned char* p, Atom_Type& a) {
  Reader r{p};
  a.Label = r.t(20);
  a.Chem_Symbol = r.t(2);
  a.Sfac_Symbol = r.t(4);
  a.Active = r.l();
  a.Z = r.i();
  a.Mult = r.i();
  r.fa(a.Coord);
  r.fa(a.Coord_Sigma);
  r.fa(a.Coord_Multiplier);
  r.ia(a.Coord_Code);
  a.Occ = r.f();
  a.Occ_Sigma = r.f();
  a.Occ_Multiplier = r.f();
  a.Occ_Code = r.i();
  a.Biso = r.f();
  a.Biso_Sigma = r.f();
  a.Biso_Multiplier = r.f();
  a.Biso_Code = r.i();
  a.Aniso_Type = r.t(4);
  a.Therm_Type = r.t(5);
  r.fa(a.Aniso);
  r.fa(a.Aniso_Sigma);
  a.Uequiv = r.f();
  r.fa(a.Aniso_Multiplier);
  r.ia(a.Aniso_Code);
  a.Charge = r.f();
  a.Moment = r.f();
  r.ia(a.Aux_Index);
  a.Num_Free_Vars = r.i();
  r.fa(a.Free_Var);
  r.fa(a.Free_Var_Multiplier);
  r.ia(a.Free_Var_Code);
  a.Info = r.t(40);
}

}  // namespace

// Writes the count as four bytes, then one record per atom with nothing between them; a zero or
// negative count ends the output after the header.
void Write_Bin_Atom_List(const Atom_List_Type& A, std::ostream& Lun) {
  std::string b;
  put_i(b, A.Natoms);
  Lun.write(b.data(), static_cast<std::streamsize>(b.size()));
  if (A.Natoms <= 0) return;
  const std::size_t n = std::min(static_cast<std::size_t>(A.Natoms), A.Atoms.size());
  for (std::size_t i = 0; i < n; ++i) {
    const std::string rec = encode_atom(A.Atoms[i]);
    Lun.write(rec.data(), static_cast<std::streamsize>(rec.size()));
  }
}

// A missing count gives ok = false with the list untouched. When a record is cut short, ok is also
// false, but Natoms keeps the announced count and the remaining atoms hold defaults, so ok must be
// checked before the list is used.
void Read_Bin_Atom_List(Atom_List_Type& A, std::istream& Lun, bool& ok) {
  ok = true;
  unsigned char buf[Bin_Atom_Size];
  if (!Lun.read(reinterpret_cast<char*>(buf), 4)) {
    ok = false;
    return;
  }
  const int n = Reader{buf}.i();
  A.Natoms = n;
  // A zero count returns before the stored entries are cleared; only Natoms changes.
  if (n == 0) return;
  A.Atoms.clear();
  A.Atoms.shrink_to_fit();
  try {
    A.Atoms.resize(static_cast<std::size_t>(std::max(n, 0)));
  } catch (const std::exception&) {
    A.Atoms.clear();
    A.Natoms = 0;
    ok = false;
    return;
  }
  for (Atom_Type& at : A.Atoms) {
    if (!Lun.read(reinterpret_cast<char*>(buf), Bin_Atom_Size)) {
      ok = false;
      return;
    }
    decode_atom(buf, at);
    // The record has no Wyckoff field, so a placeholder is set.
    at.Wyckoff = ".";
  }
}

// ---- Label pairs ---------------------------------------------------------------
namespace {

// Prefix before the first "_", at most four characters; npos when none.
std::string::size_type prefix_length(const std::string& s) {
  const auto p = s.find('_');
  if (p == std::string::npos) return p;
  return std::min<std::string::size_type>(p, 4);
}

// Compares only the first k characters, so prefix "FE" also matches a code part "FE3". k comes
// from the same label, which is therefore at least k long.
bool begins(const std::string& code, const std::string& label, std::string::size_type k) {
  std::string c = code.substr(0, k);
  c.resize(k, ' ');
  return label.compare(0, k, c) == 0;
}

}  // namespace

// Matches in either order: "FE_1" and "O_2" fit both "FE  O   " and "O   FE  ". A label without an
// underscore never matches.
bool Equal_Label_Pair(const std::string& Label1, const std::string& Label2, const std::string& Pair) {
  const auto k1 = prefix_length(Label1);
  const auto k2 = prefix_length(Label2);
  if (k1 == std::string::npos || k2 == std::string::npos) return false;
  // Padding to eight characters lets a code whose trailing blanks were trimmed still be split into
  // two parts of four.
  std::string pair = Pair.substr(0, 8);
  pair.resize(8, ' ');
  const std::string c1 = pair.substr(0, 4), c2 = pair.substr(4, 4);
  return (begins(c1, Label1, k1) && begins(c2, Label2, k2)) || (begins(c2, Label1, k1) && begins(c1, Label2, k2));
}

// Keeps the order given: "FE_1" and "O_2" make "FE  O   ". A label without an underscore
// contributes its first four characters.
std::string Make_Label_Pair(const std::string& Label1, const std::string& Label2) {
  auto part = [](const std::string& s) {
    const auto k = prefix_length(s);
    std::string t = (k == std::string::npos) ? s.substr(0, 4) : s.substr(0, k);
    t.resize(4, ' ');
    return t;
  };
  return part(Label1) + part(Label2);
}

// True as soon as one atom's occupancy exceeds its site share Mult / M by more than 5 percent.
// With M = 48 and Mult = 24 the limit is 0.525, so 1.0 passes it and 0.5 does not. Atoms with Mult
// below 1 are skipped, and a general multiplicity below 1 counts as 1, which avoids dividing by
// zero.
bool chemical_occupancies_given(std::span<const Atom_Type> atoms, int general_multip) {
  const float M = static_cast<float>(std::max(1, general_multip));
  for (const Atom_Type& a : atoms)
    if (a.Mult >= 1 && a.Occ > static_cast<float>(a.Mult) / M * 1.05f) return true;
  return false;
}

}  // namespace TELK_Atoms

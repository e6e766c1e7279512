// Atom lines of a phase (crystal and magnetic layouts), the multiple-cell
// transformation, CONN directives, and the soft constraints.
#include <algorithm>
#include <cmath>

#include "lib/maths/math3d/math_3d.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/reader/reader_state.h"

namespace Pcr_Reader::detail {

namespace SU = TELK_String_Utilities;

using Run_Model::Atom_Record;
using Run_Model::Phase_Record;

namespace {

// Warnings go to the screen and never stop the reading.
void warn(Reader& r, const std::string& msg, const Atom_Record& a, const std::string& end) {
  Run_Model::Write_Screen_Line(r.m, msg + text::fit(a.Atom_Lab, 6) + end);
}

// Works on the line read last, so it has to run before the code line is read. Without a '#' the
// earlier text stays. The kept piece, up to 80 characters, is where a CONN directive is looked for
// later.
void take_comment(const Reader& r, Atom_Record& a) {
  if (const auto h = r.line.find('#'); h != std::string::npos) a.Atom_Line_Rest = text::fit(r.line.substr(h), 80);
}

// Slots 1 to 3 hold the coordinates, 4 the isotropic temperature factor and 5 the occupation. The
// coordinate check is left out for a phase with a layer axis, and one atom can give up to three
// coordinate warnings.
void position_warnings(Reader& r, const Phase_Record& ph, const Atom_Record& a) {
  if (ph.Layer_Axis == 0)
    for (int s = 1; s <= 3; ++s)
      if (std::abs(a.Slots.Par(s)) > 1.2f)
        warn(r, " Warning!!, Fractional coordidate of atom ", a, " exceeds 1.2!");
  if (a.Slots.Par(4) < -1.0f) warn(r, " Warning!!, Isotropic temperature factor of atom ", a, " is strongly negative !");
  // The crystal, magnetic and rigid-body layouts warn below -1 only.
  if (a.Slots.Par(5) < -1.0f) warn(r, " Warning!!, Occupation factor of atom ", a, " is negative !");
}

void beta_warnings(Reader& r, const Atom_Record& a) {
  for (int s = 13; s <= 18; ++s)
    if (std::abs(a.Slots.Par(s)) > 0.5f) warn(r, " Warning!!, Some anisotropic Beta of atom ", a, " exceeds 0.5!");
}

// Reads one number per listed slot, in the order of the list, into Code or Par. The numbers pass
// through a buffer, so a failed read changes no slot. The pointers in t aim into v, which must not
// be resized between filling them and the read. A list ending in 15, 12 puts the last number of
// the line into slot 12.
bool slots_line(Reader& r, Atom_Record& a, std::initializer_list<int> slots, bool codes) {
  std::vector<float> v(slots.size(), 0.0f);
  std::vector<Target> t;
  for (auto& x : v) t.push_back(&x);
  if (!read_data(r, std::string(slots.size(), 'f'), t)) return false;
  std::size_t i = 0;
  for (int s : slots) (codes ? a.Slots.Code(s) : a.Slots.Par(s)) = v[i++];
  return true;
}

// The value line comes first and the code line second; the warnings look at values only and so can
// run between the two.
bool betas(Reader& r, Atom_Record& a) {
  if (!slots_line(r, a, {13, 14, 15, 16, 17, 18}, false)) return false;
  beta_warnings(r, a);
  return slots_line(r, a, {13, 14, 15, 16, 17, 18}, true);
}

// The lines an atom's N_t asks for after its own: betas (2), the two lines of
// form-factor pairs with their codes (+-4, +-5), a SASH block, betas (5).
bool type_lines(Reader& r, Atom_Record& a) {
  const int nt = a.N_type;
  if (nt == 2) return betas(r, a);
  if (nt == 4 || nt == -4 || nt == 5 || nt == -5) {
    // The two blocks cover slots 19 to 25 and 26 to 32, each as a line of values followed by its
    // line of codes. The SASH block comes after both, and the betas of type 5 come last; type -5
    // has no betas.
    for (int first : {19, 26}) {
      if (!slots_line(r, a, {first, first + 1, first + 2, first + 3, first + 4, first + 5, first + 6}, false) ||
          !slots_line(r, a, {first, first + 1, first + 2, first + 3, first + 4, first + 5, first + 6}, true))
        return false;
    }
    if (text::rtrim(a.Atom_Typ) == "SASH" && !Read_Sash_Block(r, a)) return false;
    if (nt == 5 && !betas(r, a)) return false;
  }
  return true;
}

bool crystal_atom(Reader& r, const Phase_Record& ph, Atom_Record& a) {
  auto& s = a.Slots;
  if (!read_data(r, "64fffffiiii",
                 {&a.Atom_Lab, &a.Atom_Typ, &s.Par(1), &s.Par(2), &s.Par(3), &s.Par(4), &s.Par(5), &a.In_Fin[0],
                  &a.In_Fin[1], &a.N_type, &a.Spc}))
    return false;
  // This must stay ahead of the code line, which replaces the line the comment is taken from.
  take_comment(r, a);
  position_warnings(r, ph, a);
  if (!slots_line(r, a, {1, 2, 3, 4, 5}, true)) return false;
  if (!type_lines(r, a)) return false;
  // The codes are still read, to keep step with the file, and then cleared in all slots for Jbt 2
  // and -2.
  if (std::abs(ph.Jbt) == 2)
    for (int sl = 1; sl <= Run_Model::NAT_P; ++sl) s.Code(sl) = 0.0f;
  return true;
}

// The magnetic-matrix set of an atom exists (Mag 0: the atom marks no vector).
bool magnetic_set_named(Reader& r, const Phase_Record& ph, const Atom_Record& a) {
  // Isy 2 counts as one set whatever MagMat says. The upper limit below is at least 1, so set 1 is
  // accepted even when MagMat is 0, while a negative set number is refused. Atoms without a
  // moment, that is of a type other than 1 or 3, are not checked.
  const int sets = ph.Isy == 2 ? 1 : std::abs(ph.MagMat);
  const bool moment = a.N_type == 1 || a.N_type == 3;
  if (!moment || (a.Mag >= 0 && a.Mag <= std::max(sets, 1))) return true;
  set_error(100, {" The magnetic atom " + text::strip(a.Atom_Lab) + " names the magnetic matrix set" + I(a.Mag, 3) +
                      " but the phase has" + I(sets, 2) + " set(s)",
                  " => Please check your input file " + text::rtrim(r.m.Job_Code) + ".pcr at line: " +
                      I(SU::FindFMT_LineNum, 6) + " !"});
  return false;
}

bool magnetic_atom(Reader& r, Phase_Record& ph, Atom_Record& a) {
  auto& s = a.Slots;
  // The type is not on the line in this layout; it is set before the check of the matrix set,
  // which would otherwise let the atom pass unchecked.
  a.N_type = 1;
  if (!read_data(r, "64iiffffffff",
                 {&a.Atom_Lab, &a.Atom_Typ, &a.Mag, &a.Vek, &s.Par(1), &s.Par(2), &s.Par(3), &s.Par(4), &s.Par(5),
                  &s.Par(6), &s.Par(7), &s.Par(8)}))
    return false;
  take_comment(r, a);
  // Without propagation vectors a vector number on the line has no meaning and is dropped.
  if (ph.Nvk == 0) a.Vek = 0;
  if (!magnetic_set_named(r, ph, a)) return false;
  if (!slots_line(r, a, {1, 2, 3, 4, 5, 6, 7, 8}, true)) return false;
  // Slot 12 stands last on these lines, after 13 to 15, so the order of the list must follow the
  // file and not the slot numbers.
  if (!slots_line(r, a, {9, 10, 11, 13, 14, 15, 12}, false) || !slots_line(r, a, {9, 10, 11, 13, 14, 15, 12}, true))
    return false;
  if (a.Mag != 0) {
    // Vector number 0 means the first vector. The range test comes before the resize below, so a
    // wild number cannot set the size of the list.
    const int v = a.Vek == 0 ? 1 : a.Vek;
    if (v < 1 || v > Run_Model::N_EQ) {
      set_error(100, {" Propagation vector number of atom " + a.Atom_Lab + " outside 1 to 384:" + I(a.Vek, 5)});
      return false;
    }
    // The list is indexed from 1, so vector 3 needs four entries; new entries start as 0, not
    // used.
    if (static_cast<int>(ph.Kvec_Used.size()) < v + 1) ph.Kvec_Used.resize(static_cast<std::size_t>(v + 1), 0);
    ph.Kvec_Used[static_cast<std::size_t>(v)] = 1;
  }
  position_warnings(r, ph, a);
  // The moment components in slots 6 to 11 are checked for Jbt 1 only.
  if (ph.Jbt == 1)
    for (int sl = 6; sl <= 11; ++sl)
      if (std::abs(s.Par(sl)) > 14.0f) warn(r, " Warning!!, Some magnetic moment component of atom ", a, " exceeds 14 muB!");
  beta_warnings(r, a);
  return true;
}

// Crystal-and-magnetic layout: one atom list, nuclear for every atom, a
// moment line for N_t 1 and 3, betas for N_t 2 and 3.
bool crystal_magnetic_atom(Reader& r, Phase_Record& ph, Atom_Record& a) {
  auto& s = a.Slots;
  if (!read_data(r, "64iifffffii",
                 {&a.Atom_Lab, &a.Atom_Typ, &a.Mag, &a.Vek, &s.Par(1), &s.Par(2), &s.Par(3), &s.Par(4), &s.Par(5),
                  &a.N_type, &a.Spc}))
    return false;
  if (ph.Nvk == 0) a.Vek = 0;
  take_comment(r, a);
  if (!magnetic_set_named(r, ph, a)) return false;
  for (int k = 1; k <= 3; ++k)
    if (std::abs(s.Par(k)) > 1.2f) warn(r, " Warning!!, Fractional coordinate of atom ", a, " exceeds 1.2!");
  if (s.Par(4) < -1.0f) warn(r, " Warning!!, Isotropic temperature factor of atom ", a, " is strongly negative !");
  // This layout warns of any occupation below 0, where position_warnings waits until below -1.
  if (s.Par(5) < 0.0f) warn(r, " Warning!!, Occupation factor of atom ", a, " is negative !");
  if (!slots_line(r, a, {1, 2, 3, 4, 5}, true)) return false;
  const int nt = a.N_type;
  // The moment line and its codes come before the betas, so type 3, which has both, takes four
  // lines here.
  if (nt == 1 || nt == 3) {
    if (!slots_line(r, a, {6, 7, 8, 9, 10, 11, 12}, false) || !slots_line(r, a, {6, 7, 8, 9, 10, 11, 12}, true))
      return false;
  }
  if (nt == 2 || nt == 3) {
    if (!slots_line(r, a, {13, 14, 15, 16, 17, 18}, false) || !slots_line(r, a, {13, 14, 15, 16, 17, 18}, true))
      return false;
    beta_warnings(r, a);
  }
  if (nt == 4 || nt == 5 || nt == -5) {
    const std::string typ = text::rtrim(a.Atom_Typ);
    // Each pair of lines fills seven slots starting at 19. MULT with five pairs reaches slot 53
    // (the last starts at 19 + 28 = 47), HXAP with three reaches 39, and other types stop at 32.
    const int pairs = typ == "MULT" ? 5 : typ == "HXAP" ? 3 : 2;
    for (int p = 0; p < pairs; ++p) {
      const int first = 19 + 7 * p;
      const std::initializer_list<int> sl{first, first + 1, first + 2, first + 3, first + 4, first + 5, first + 6};
      if (!slots_line(r, a, sl, false) || !slots_line(r, a, sl, true)) return false;
    }
    // The special blocks follow the form-factor lines and precede the betas of type 5; reading
    // them in another order would lose step with the file.
    if (typ == "SASH" && !Read_Sash_Block(r, a)) return false;
    if ((typ == "MULT" || typ == "DIPO" || typ == "QUAD" || typ == "HXAP" || typ == "DISP") &&
        !Read_Multipolar_Block(r, a))
      return false;
    if (nt == 5 && !betas(r, a)) return false;
  }
  return true;
}

// Upper-case element symbols after CONN, charges blanked; two symbols.
void normalise_conn(std::string& c) {
  // Changes the text in place without altering its length: "CONN NI+2 O-2 0 2.5" becomes "CONN Ni
  // O   0 2.5". A text without CONN is left alone. The loop ends after the second symbol, so the
  // distances that follow are not touched.
  const auto r0 = text::upper(c).find("CONN");
  if (r0 == std::string::npos) return;
  const std::size_t end = text::len_trim(c);
  auto at = [&](std::size_t q) { return q < c.size() ? c[q] : ' '; };
  int symbols = 0;
  for (std::size_t q = r0 + 4; q < end && symbols < 2; ++q) {
    if (c[q] == ' ') continue;
    c[q] = text::upper_char(c[q]);
    const char next = at(q + 1);
    if (next == '+' || next == '-') {
      // The sign and the one character after it are blanked, and q moves past them so that the
      // digit is not taken for a symbol.
      c[q + 1] = ' ';
      if (q + 2 < c.size()) c[q + 2] = ' ';
      q += 2;
    } else if (next != ' ') {
      c[q + 1] = text::lower_char(c[q + 1]);
      if (at(q + 2) == '+' || at(q + 2) == '-') {
        c[q + 2] = ' ';
        if (q + 3 < c.size()) c[q + 3] = ' ';
        q += 3;
      } else {
        q += 1;
      }
    }
    ++symbols;
  }
}

// Atom numbers of the restraint labels: the atoms of the phase in order, a
// restraint passed over once all its labels are found.
template <class R, std::size_t N>
void match_labels(Control_File_Model& m, int off, int nat, std::vector<R>& rows, std::array<std::string, N> R::*labels,
                  std::array<int, N> R::*atoms) {
  // One flag per label and restraint. Labels are compared padded to six characters, so trailing
  // blanks do not matter, and a label without a matching atom leaves its number as it was.
  std::vector<std::array<bool, N>> found(rows.size());
  for (int i = 1; i <= nat; ++i) {
    const std::string lab = text::fit(m.Atom(off + i).Atom_Lab, 6);
    for (std::size_t k = 0; k < rows.size(); ++k) {
      // A complete restraint is closed to later atoms. While another of its labels is still
      // missing, a later atom with the same label replaces the number found before.
      if (std::all_of(found[k].begin(), found[k].end(), [](bool f) { return f; })) continue;
      for (std::size_t j = 0; j < N; ++j)
        if (lab == text::fit((rows[k].*labels)[j], 6)) {
          found[k][j] = true;
          (rows[k].*atoms)[j] = off + i;
        }
    }
  }
}

// Rigid-body layout (Jbt +-4): free atoms, group heads and group atoms.
bool rigid_free_atom(Reader& r, Atom_Record& a) {
  if (!slots_line(r, a, {1, 2, 3, 4, 5}, true)) return false;
  // In this layout the type arrives as the sixth real number of the atom line, so it is rounded to
  // the nearest integer: 1.9999 gives 2. It must be set before type_lines, which chooses the
  // further lines by it.
  a.N_type = static_cast<int>(std::lround(a.Slots.Par(6)));
  return type_lines(r, a);
}

// P9..P11 of a group atom into the system its KIND asks for.
void convert_group_coordinates(Atom_Record& a) {
  namespace M3 = TELK_Math_3D;
  auto& s = a.Slots;
  // With Vek 1 or more the conversions work with angles in degrees. A negative Vek marks radians,
  // which group_angles_to_degrees turns into degrees afterwards.
  const std::string mode = a.Vek >= 1 ? "D" : "";
  std::array<float, 3> x{s.Par(9), s.Par(10), s.Par(11)};
  std::array<float, 3> c{};
  float u = 0, v = 0, w = 0;
  // In a negative KIND the tens digit is the system given and the units digit the system wanted,
  // with 0 spherical, 1 Cartesian and 2 cylindrical. So -21 goes from cylindrical to Cartesian,
  // and -2, read as 02, from spherical to cylindrical. Other kinds keep their coordinates.
  switch (a.Mag) {
    case -21: M3::Get_Cart_From_Cylin_sp(x[0], x[1], x[2], c, mode); x = c; break;
    // There is no direct step between cylindrical and spherical here, so the way leads through
    // Cartesian coordinates in c.
    case -20:
      M3::Get_Cart_From_Cylin_sp(x[0], x[1], x[2], c, mode);
      M3::Get_Spheric_Coord_sp(c, u, v, w, mode);
      x = {u, v, w};
      break;
    case -12: M3::Get_Cylindr_Coord_sp(x, u, v, w, mode); x = {u, v, w}; break;
    case -10: M3::Get_Spheric_Coord_sp(x, u, v, w, mode); x = {u, v, w}; break;
    case -2:
      M3::Get_Cart_From_Spher_sp(x[0], x[1], x[2], c, mode);
      M3::Get_Cylindr_Coord_sp(c, u, v, w, mode);
      x = {u, v, w};
      break;
    case -1: M3::Get_Cart_From_Spher_sp(x[0], x[1], x[2], c, mode); x = c; break;
    default: break;
  }
  s.Par(9) = x[0], s.Par(10) = x[1], s.Par(11) = x[2];
}

// Angles given in radians turned into degrees.
void group_angles_to_degrees(Atom_Record& a, bool head) {
  // Runs after the coordinate conversion, because that still expects radians when Vek is negative.
  // For example 1.5707963 becomes 90.
  if (a.Vek >= 0) return;
  auto& s = a.Slots;
  const auto deg = [&](int sl) { s.Par(sl) = static_cast<float>(static_cast<double>(s.Par(sl)) * 57.29577951308232); };
  // The head carries three more angles, in slots 7, 8 and 15.
  if (head)
    for (int sl : {7, 8, 15}) deg(sl);
  const int k = a.Mag;
  // The tests use the system after conversion: a spherical result has angles in slots 10 and 11, a
  // cylindrical one in slot 10 only. Mag must therefore still have its sign here.
  if (k == -20 || k == -10 || k == 0 || k == 3) deg(10), deg(11);
  else if (k == -12 || k == -2 || k == 2) deg(10);
}

bool read_rigid_body_atoms(Reader& r, Phase_Record& ph, int k0) {
  Control_File_Model& m = r.m;
  // The group head by number: a reference would not survive the growth of
  // the atom records at the next atom.
  int head = 0;
  for (int i = 1; i <= ph.Nat; ++i) {
    Atom_Record& a = m.Atom(k0 + i);
    auto& s = a.Slots;
    a.N_type = 0;
    if (!read_data(r, "64ffffffffi",
                   {&a.Atom_Lab, &a.Atom_Typ, &s.Par(1), &s.Par(2), &s.Par(3), &s.Par(4), &s.Par(5), &s.Par(6),
                    &s.Par(7), &s.Par(8), &a.Spc}))
      return false;
    take_comment(r, a);
    const std::string lab = text::fit(a.Atom_Lab, 6);
    // The label decides the layout of the lines: no digit from 1 to 9 means a free atom, index 1
    // the head of a group, and anything else a member of the group begun last.
    const bool free_atom = Word_Has_No_Digit(lab, 6);
    if (free_atom) {
      if (!rigid_free_atom(r, a)) return false;
      a.Vek = 0, a.Mag = 0;
    } else if (Word_Index_Is_One(lab, 6)) {
      if (!slots_line(r, a, {1, 2, 3, 4, 5, 6, 7, 8}, true)) return false;
      if (!read_data(r, "ffffffffii",
                     {&s.Par(9), &s.Par(10), &s.Par(11), &s.Par(12), &s.Par(13), &s.Par(14), &s.Par(15), &s.Par(16),
                      &a.Vek, &a.Mag}))
        return false;
      if (!slots_line(r, a, {9, 10, 11, 12, 13, 14, 15}, true)) return false;
      head = k0 + i;
    } else {
      // The member copies the signed values of its head, so its coordinates are converted in the
      // same way. Before any head has been read both are 0.
      a.Vek = head ? m.Atom(head).Vek : 0, a.Mag = head ? m.Atom(head).Mag : 0;
      if (!slots_line(r, a, {1, 2, 3, 4, 5}, true)) return false;
      if (!slots_line(r, a, {9, 10, 11}, false) || !slots_line(r, a, {9, 10, 11}, true)) return false;
    }
    position_warnings(r, ph, a);
    // Free atoms hold no group coordinates in slots 9 to 11, so they are not converted.
    if (!free_atom) {
      convert_group_coordinates(a);
      group_angles_to_degrees(a, head == k0 + i);
    }
  }
  // The signs go only after all atoms are done, since members take them from their head while
  // reading. Mag then names the system the coordinates are now in: -21 becomes 1, -20 becomes 0
  // and -12 becomes 2.
  for (int i = 1; i <= ph.Nat; ++i) {
    Atom_Record& a = m.Atom(k0 + i);
    a.Vek = std::abs(a.Vek);
    if (a.Mag == -21 || a.Mag == -1) a.Mag = 1;
    else if (a.Mag == -20 || a.Mag == -10) a.Mag = 0;
    else if (a.Mag == -12 || a.Mag == -2) a.Mag = 2;
  }
  return true;
}

}  // namespace

bool Word_Has_No_Digit(const std::string& word, int len) {
  // Looks at no more than len characters. A zero does not count as a digit, so "O0" passes as
  // having none.
  const std::string w = text::rtrim(word.substr(0, std::min<std::size_t>(word.size(), static_cast<std::size_t>(len))));
  return w.find_first_of("123456789") == std::string::npos;
}

bool Word_Index_Is_One(const std::string& word, int len) {
  const std::string w = text::rtrim(word.substr(0, std::min<std::size_t>(word.size(), static_cast<std::size_t>(len))));
  // The index may begin at the second or third character, after a one- or two-letter symbol, and
  // not with a zero. "Fe1" gives "1" and is true; "C12" gives "12" and is false.
  const auto digit = [&](std::size_t i) { return i < w.size() && std::string("123456789").find(w[i]) != std::string::npos; };
  std::size_t from;
  if (digit(1)) from = 1;
  else if (digit(2)) from = 2;
  else return false;
  std::string t = text::strip(w.substr(from));
  t = t.substr(0, t.find(' '));
  // A letter after the digits, as in "C1a", makes the index invalid and the answer false.
  if (t.empty() || t.find_first_not_of("0123456789") != std::string::npos) return false;
  return t == "1";
}

// A failed read returns at once with the error state set by the reading step, so the caller has to
// look at that state; the atoms read before keep their values.
void Read_Atom_Lines(Reader& r, int n) {
  Control_File_Model& m = r.m;
  Phase_Record& ph = m.Phase(n);
  const int kind = std::abs(ph.Jbt);
  const int k0 = m.Atom_Offset(n);
  // Every record of the phase exists before the first one is filled.
  if (ph.Nat > 0) m.Atom(k0 + ph.Nat);
  // Identity and zero shift stand unless Jdi is 2 or -2, when the file gives its own
  // transformation.
  ph.Jdi_Matrix = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  ph.Jdi_Shift = {0, 0, 0};
  const int jbt = ph.Jbt;
  const bool crystal = jbt == 0 || std::abs(jbt) == 2 || jbt == 6;
  if (kind == 4) {
    if (!read_rigid_body_atoms(r, ph, k0)) return;
  } else
  for (int i = 1; i <= ph.Nat; ++i) {
    Atom_Record& a = m.Atom(k0 + i);
    // Jbt -6 is caught here, so below this point the crystal layout serves 0, 2, -2 and 6, and the
    // remaining kinds take the magnetic one.
    if (kind == 10 || jbt == -6) {
      if (!crystal_magnetic_atom(r, ph, a)) return;
      if (a.Mag != 0) {
        // The sign of Vek is ignored for the marking: -2 marks vector 2, and 0 marks vector 1.
        const int v = a.Vek == 0 ? 1 : std::abs(a.Vek);
        if (static_cast<int>(ph.Kvec_Used.size()) < v + 1) ph.Kvec_Used.resize(static_cast<std::size_t>(v + 1), 0);
        ph.Kvec_Used[static_cast<std::size_t>(v)] = 1;
      }
      continue;
    }
    if (kind == 15) {
      if (!Read_Modulated_Atom(r, ph, a)) return;
      continue;
    }
    if (!(crystal ? crystal_atom(r, ph, a) : magnetic_atom(r, ph, a))) return;
  }
  // The mode blocks follow the last atom line in the file and precede the transformation lines.
  if (kind == 6 && !Read_Mode_Blocks(r, n)) return;
  if (std::abs(ph.Jdi) == 2)
    for (int row = 0; row < 3; ++row) {
      auto& mr = ph.Jdi_Matrix[static_cast<std::size_t>(row)];
      if (!read_data(r, "ffff", {&mr[0], &mr[1], &mr[2], &ph.Jdi_Shift[static_cast<std::size_t>(row)]})) return;
    }
  // This waits until all lines are in, and is not reached after a failed read.
  for (int i = 1; i <= ph.Nat; ++i) normalise_conn(m.Atom(k0 + i).Atom_Line_Rest);
}

namespace {

// A soft constraint the cycles cannot apply: error 100 naming the line just read.
bool constraint_error(Reader& r, const std::string& what) {
  set_error(100, {" " + what, " => Please check your input file " + text::rtrim(r.m.Job_Code) +
                                   ".pcr at line: " + I(SU::FindFMT_LineNum, 6) + " !"});
  return false;
}

// A symmetry code of a soft constraint: +-1..36, the entries of the table of rotations.
bool code_ok(Reader& r, int k, const char* kind) {
  // Zero is refused because it names no rotation; the sign is free, so -36 is as valid as 36.
  if (k != 0 && std::abs(k) <= 36) return true;
  return constraint_error(r, std::string("The symmetry code of a soft ") + kind + " constraint must be +-1..36, not" +
                                 I(k, 4));
}

}  // namespace

// Distances, angles and moments follow in this order in the file, and a count of zero takes no
// lines. The atoms must have been read before, because the distance and angle labels are matched
// against them.
void Read_Soft_Constraints(Reader& r, int n) {
  Control_File_Model& m = r.m;
  Phase_Record& ph = m.Phase(n);
  const int off = m.Atom_Offset(n);
  if (ph.Dis > 0) {
    // The list gets its full size before the reading, so the addresses handed to read_data stay
    // valid, and entries of an earlier reading are cleared.
    ph.Dis_Restraints.assign(static_cast<std::size_t>(ph.Dis), {});
    for (auto& d : ph.Dis_Restraints) {
      if (!read_data(r, "66ifffff", {&d.Dis_Lab[0], &d.Dis_Lab[1], &d.Dis_Sym, &d.Dis_Trans[0], &d.Dis_Trans[1],
                                     &d.Dis_Trans[2], &d.Dis_Val, &d.Dis_Sig}))
        return;
      if (!code_ok(r, d.Dis_Sym, "distance")) return;
      // A zero, negative or very small sigma is replaced and not refused: 0 becomes 0.00001.
      if (d.Dis_Sig < 1.0e-8f) d.Dis_Sig = 1.0e-5f;
    }
    match_labels(m, off, ph.Nat, ph.Dis_Restraints, &Run_Model::Distance_Restraint::Dis_Lab,
                 &Run_Model::Distance_Restraint::Dis_Atom);
  }
  if (ph.Ang > 0) {
    ph.Ang_Restraints.assign(static_cast<std::size_t>(ph.Ang), {});
    for (auto& a : ph.Ang_Restraints) {
      auto& t = a.Ang_Trans;
      if (!read_data(r, "444iiffffffff", {&a.Ang_Lab[0], &a.Ang_Lab[1], &a.Ang_Lab[2], &a.Ang_Sym[0], &a.Ang_Sym[1],
                                          &t[0], &t[1], &t[2], &t[3], &t[4], &t[5], &a.Ang_Val, &a.Ang_Sig}))
        return;
      if (!code_ok(r, a.Ang_Sym[0], "angle") || !code_ok(r, a.Ang_Sym[1], "angle")) return;
      // Angles have their own limit and replacement, so a sigma of 0 becomes 0.0001 here.
      if (a.Ang_Sig < 1.0e-7f) a.Ang_Sig = 1.0e-4f;
    }
    match_labels(m, off, ph.Nat, ph.Ang_Restraints, &Run_Model::Angle_Restraint::Ang_Lab,
                 &Run_Model::Angle_Restraint::Ang_Atom);
  }
  if (ph.Mom > 0) {
    ph.Mom_Restraints.assign(static_cast<std::size_t>(ph.Mom), {});
    for (auto& mo : ph.Mom_Restraints) {
      if (!read_data(r, "6ff", {&mo.Mom_Lab, &mo.Mom_Val, &mo.Mom_Sig})) return;
      // Unlike the two kinds above, a moment sigma that is not positive is an error. The negated
      // test also catches a NaN.
      if (!(mo.Mom_Sig > 0.0f)) {
        constraint_error(r, "The sigma of the soft moment constraint of " + text::rtrim(mo.Mom_Lab) + " is not positive");
        return;
      }
    }
  }
}

}  // namespace Pcr_Reader::detail

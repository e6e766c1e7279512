// Atom records, lists, the in-cell record, the binary atom list and label pairs.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "lib/crystal/atoms/atoms.h"

namespace AT = TELK_Atoms;

namespace {

// Fills the record with values that are mostly different from the defaults and from each other, so
// that a field lost or swapped in a copy or a file shows up. The label, Active, Mult and the third
// coordinate also depend on i; Active is true for even i.
AT::Atom_Type sample_atom(int i) {
  AT::Atom_Type a;
  a.Label = "Fe" + std::to_string(i);
  a.Chem_Symbol = "Fe";
  a.Sfac_Symbol = "FE3+";
  a.Wyckoff = "b";
  a.Active = (i % 2) == 0;
  a.Z = 26;
  a.Mult = 4 + i;
  a.Coord = {0.125f, -0.25f, 1.5f + i};
  a.Coord_Sigma = {0.001f, 0.002f, 0.003f};
  a.Coord_Multiplier = {1.0f, -1.0f, 0.5f};
  a.Coord_Code = {1, 2, -3};
  a.Occ = 0.75f;
  a.Occ_Sigma = 0.01f;
  a.Occ_Multiplier = 2.0f;
  a.Occ_Code = 4;
  a.Biso = 0.6f;
  a.Biso_Sigma = 0.02f;
  a.Biso_Multiplier = 1.0f;
  a.Biso_Code = 5;
  a.Aniso_Type = "u_ij";
  a.Therm_Type = "aniso";
  a.Aniso = {0.01f, 0.02f, 0.03f, 0.001f, -0.002f, 0.003f};
  a.Aniso_Sigma = {1, 2, 3, 4, 5, 6};
  a.Uequiv = 0.02f;
  a.Aniso_Multiplier = {-1, -2, -3, -4, -5, -6};
  a.Aniso_Code = {6, 7, 8, 9, 10, 11};
  a.Charge = 3.0f;
  a.Moment = -4.5f;
  a.Aux_Index = {1, -2, 3, -4, 5};
  a.Num_Free_Vars = 3;
  // Simple multiples of k make single entries easy to check in the binary layout: entry 1 of
  // Free_Var is 0.5 and entry 24 of its codes is 124.
  for (int k = 0; k < 25; ++k) {
    a.Free_Var[k] = 0.5f * k;
    a.Free_Var_Multiplier[k] = -0.25f * k;
    a.Free_Var_Code[k] = 100 + k;
  }
  a.Info = "site of iron";
  return a;
}

// Leaves out Wyckoff, which the binary list does not bring back. Floats are compared exactly,
// since copying and storing them must not change any value.
void expect_same_atom(const AT::Atom_Type& a, const AT::Atom_Type& b) {
  EXPECT_EQ(a.Label, b.Label);
  EXPECT_EQ(a.Chem_Symbol, b.Chem_Symbol);
  EXPECT_EQ(a.Sfac_Symbol, b.Sfac_Symbol);
  EXPECT_EQ(a.Active, b.Active);
  EXPECT_EQ(a.Z, b.Z);
  EXPECT_EQ(a.Mult, b.Mult);
  EXPECT_EQ(a.Coord, b.Coord);
  EXPECT_EQ(a.Coord_Sigma, b.Coord_Sigma);
  EXPECT_EQ(a.Coord_Multiplier, b.Coord_Multiplier);
  EXPECT_EQ(a.Coord_Code, b.Coord_Code);
  EXPECT_EQ(a.Occ, b.Occ);
  EXPECT_EQ(a.Occ_Sigma, b.Occ_Sigma);
  EXPECT_EQ(a.Occ_Multiplier, b.Occ_Multiplier);
  EXPECT_EQ(a.Occ_Code, b.Occ_Code);
  EXPECT_EQ(a.Biso, b.Biso);
  EXPECT_EQ(a.Biso_Sigma, b.Biso_Sigma);
  EXPECT_EQ(a.Biso_Multiplier, b.Biso_Multiplier);
  EXPECT_EQ(a.Biso_Code, b.Biso_Code);
  EXPECT_EQ(a.Aniso_Type, b.Aniso_Type);
  EXPECT_EQ(a.Therm_Type, b.Therm_Type);
  EXPECT_EQ(a.Aniso, b.Aniso);
  EXPECT_EQ(a.Aniso_Sigma, b.Aniso_Sigma);
  EXPECT_EQ(a.Uequiv, b.Uequiv);
  EXPECT_EQ(a.Aniso_Multiplier, b.Aniso_Multiplier);
  EXPECT_EQ(a.Aniso_Code, b.Aniso_Code);
  EXPECT_EQ(a.Charge, b.Charge);
  EXPECT_EQ(a.Moment, b.Moment);
  EXPECT_EQ(a.Aux_Index, b.Aux_Index);
  EXPECT_EQ(a.Num_Free_Vars, b.Num_Free_Vars);
  EXPECT_EQ(a.Free_Var, b.Free_Var);
  EXPECT_EQ(a.Free_Var_Multiplier, b.Free_Var_Multiplier);
  EXPECT_EQ(a.Free_Var_Code, b.Free_Var_Code);
  EXPECT_EQ(a.Info, b.Info);
}

// Builds the number from its lowest byte upwards, so the result does not depend on the byte order
// of the machine. The step through unsigned char matters: a byte of 0xFF held in a signed char
// would otherwise spread its sign over the higher bits.
std::uint32_t u32_at(const std::string& s, std::size_t off) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(s[off + i])) << (8 * i);
  return v;
}

// Copies the bit pattern with memcpy, since reading an integer through a float pointer is
// undefined behaviour.
float f32_at(const std::string& s, std::size_t off) {
  const std::uint32_t u = u32_at(s, off);
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

}  // namespace

// Starts from a filled record, so each default seen here must have been written by the call and
// cannot be left over from construction.
TEST(AtomRecords, Defaults) {
  AT::Atom_Type a = sample_atom(1);
  AT::Init_Atom_Type(a);
  EXPECT_EQ(a.Wyckoff, ".");
  EXPECT_TRUE(a.Active);
  EXPECT_EQ(a.Mult, 0);
  EXPECT_EQ(a.Aniso_Type, "none");
  EXPECT_EQ(a.Therm_Type, "isotr");
  EXPECT_EQ(a.Info, "None");
  EXPECT_EQ(a.Label, "");
  EXPECT_EQ(a.Free_Var_Code[24], 0);

  // The magnetic record has different defaults: Mult is 1 and not 0, and Info is empty and not
  // "None".
  AT::MAtom_Type m;
  m.Mult = 7;
  m.Chi_Type = "aniso";
  AT::Init_MAtom_Type(m);
  EXPECT_EQ(m.Mult, 1);
  EXPECT_EQ(m.Info, "");
  EXPECT_EQ(m.Chi_Type, "none");
  EXPECT_EQ(m.Num_K, 0);
}

// The field arguments are optional pointers, and their presence counts, not their value: a field
// of 0 still turns Suscept on. Allocating again without them must restore the off state and the
// direction (0, 0, 1).
TEST(AtomRecords, MagneticListFieldSettings) {
  AT::MAtom_List_Type l;
  AT::Allocate_MAtom_List(3, l);
  EXPECT_EQ(l.Natoms, 3);
  ASSERT_EQ(l.Atoms.size(), 3u);
  EXPECT_FALSE(l.Suscept);
  EXPECT_EQ(l.Field_Dir, (AT::Vec3{0, 0, 1}));
  EXPECT_EQ(l.Atoms[2].Mult, 1);
  const float zero = 0.0f;
  const AT::Vec3 dir{1, 0, 0};
  AT::Allocate_MAtom_List(2, l, &zero, &dir);
  EXPECT_TRUE(l.Suscept);
  EXPECT_EQ(l.Field_Value, 0.0f);
  EXPECT_EQ(l.Field_Dir, dir);
  AT::Allocate_MAtom_List(1, l);
  EXPECT_FALSE(l.Suscept);
  EXPECT_EQ(l.Field_Dir, (AT::Vec3{0, 0, 1}));
  AT::Deallocate_MAtom_List(l);
  EXPECT_EQ(l.Natoms, 0);
  EXPECT_TRUE(l.Atoms.empty());
}

// The status starts at 99, so a 0 can only come from the call. A negative count succeeds too: it
// is stored as given, with an empty array.
TEST(AtomLists, AllocateCountsAndReallocation) {
  AT::Atom_List_Type l;
  int st = 99;
  AT::Allocate_Atom_List(0, l, &st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(l.Natoms, 0);
  EXPECT_TRUE(l.Atoms.empty());
  AT::Allocate_Atom_List(-2, l, &st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(l.Natoms, -2);
  EXPECT_TRUE(l.Atoms.empty());
  // A second allocation for more atoms replaces the smaller array whole.
  AT::Allocate_Atom_List(2, l);
  l.Atoms[1] = sample_atom(1);
  // The sample atom stored in slot 1 must be gone afterwards, which the "None" in every record
  // confirms.
  AT::Allocate_Atom_List(5, l);
  ASSERT_EQ(l.Atoms.size(), 5u);
  for (const auto& a : l.Atoms) EXPECT_EQ(a.Info, "None");
  AT::Deallocate_Atom_List(l);
  EXPECT_EQ(l.Natoms, 0);
  EXPECT_TRUE(l.Atoms.empty());
}

// The target first holds fewer atoms than the source and then more, so both growing and emptying
// are covered. The count is copied as it stands, -1 included.
TEST(AtomLists, CopyReplacesTarget) {
  AT::Atom_List_Type a, b;
  AT::Allocate_Atom_List(3, a);
  for (int i = 0; i < 3; ++i) a.Atoms[i] = sample_atom(i);
  AT::Allocate_Atom_List(1, b);
  AT::Copy_Atom_List(a, b);
  ASSERT_EQ(b.Natoms, 3);
  ASSERT_EQ(b.Atoms.size(), 3u);
  for (int i = 0; i < 3; ++i) expect_same_atom(a.Atoms[i], b.Atoms[i]);
  AT::Allocate_Atom_List(-1, a);
  AT::Copy_Atom_List(a, b);
  EXPECT_EQ(b.Natoms, -1);
  EXPECT_TRUE(b.Atoms.empty());
}

// The record holds 4 * 8 = 32 atoms. Neighbour rows are 32 long for a third argument of 3.0 but
// 120 long for 6.0, so that argument can make them longer than the number of atoms. The flat
// distance arrays have one row for each atom, 32 * 120 entries in the second case.
TEST(AtomsInCell, AllocationSizes) {
  AT::Atoms_In_Cell_Type ac;
  AT::Allocate_Atoms_In_Cell(4, 8, 3.0f, ac);
  EXPECT_EQ(ac.Natoms, 32);
  ASSERT_EQ(ac.Cell_Label.size(), 32u);
  ASSERT_EQ(ac.Neighb_Atom.size(), 32u);
  EXPECT_EQ(ac.Neighb_Atom[0].size(), 32u);
  EXPECT_EQ(ac.Dist_Value.size(), 32u * 32u);
  AT::Deallocate_Atoms_In_Cell(ac);
  EXPECT_EQ(ac.Natoms, 0);
  AT::Allocate_Atoms_In_Cell(4, 8, 6.0f, ac);
  EXPECT_EQ(ac.Neighb_Dist[31].size(), 120u);
  EXPECT_EQ(ac.Dist_Label.size(), 32u * 120u);
  // Allocating again for more atoms without releasing first gives arrays of
  // the new sizes, not the old smaller ones.
  ac.Cell_Label[0] = "X";
  ac.Num_Dist = 7;
  AT::Allocate_Atoms_In_Cell(10, 8, 1.0f, ac);
  EXPECT_EQ(ac.Natoms, 80);
  EXPECT_EQ(ac.Cell_Label.size(), 80u);
  EXPECT_EQ(ac.Cell_Coord.size(), 80u);
  EXPECT_EQ(ac.Neighb_Trans[79].size(), 80u);
  EXPECT_EQ(ac.Cell_Label[0], "");
  // Allocation clears the arrays but leaves this counter alone, so callers cannot rely on it being
  // reset.
  EXPECT_EQ(ac.Num_Dist, 7);
}

// Going to a list, the one existing record is updated and two are added: Biso is cleared while
// Info survives. The symbol is again the first two characters of the label, so "O1_2" gives "O1".
TEST(AtomsInCell, ConversionsWithList) {
  AT::Atoms_In_Cell_Type ac;
  AT::Allocate_Atoms_In_Cell(1, 3, 1.0f, ac);
  ac.Cell_Label = {"Fe12", "O1_2", "X"};
  ac.Cell_Coord[1] = {0.1f, 0.2f, 0.3f};
  ac.Cell_Charge[1] = -2.0f;
  ac.Cell_Moment[0] = 4.0f;
  ac.Cell_Free_Var[2][9] = 9.0f;
  AT::Atom_List_Type l;
  AT::Allocate_Atom_List(1, l);  // fewer records than the in-cell atoms
  l.Atoms[0].Biso = 5.0f;
  l.Atoms[0].Info = "keep";
  AT::Atoms_In_Cell_To_List(ac, l);
  ASSERT_EQ(l.Natoms, 3);
  ASSERT_EQ(l.Atoms.size(), 3u);
  EXPECT_EQ(l.Atoms[0].Chem_Symbol, "Fe");
  EXPECT_EQ(l.Atoms[0].Moment, 4.0f);
  EXPECT_EQ(l.Atoms[0].Biso, 0.0f);
  EXPECT_EQ(l.Atoms[0].Info, "keep");
  EXPECT_EQ(l.Atoms[1].Chem_Symbol, "O1");
  EXPECT_EQ(l.Atoms[1].Charge, -2.0f);
  EXPECT_EQ(l.Atoms[2].Chem_Symbol, "X");
  for (const auto& a : l.Atoms) {
    EXPECT_EQ(a.Occ, 1.0f);
    EXPECT_EQ(a.Mult, 1);
  }
  EXPECT_EQ(l.Atoms[2].Free_Var[9], 9.0f);

  AT::Atoms_In_Cell_Type small;
  AT::Allocate_Atoms_In_Cell(1, 1, 1.0f, small);
  // A nonzero charge is needed here, or the final check for 0 could not tell copied from not
  // copied.
  l.Atoms[2].Charge = 8.0f;
  AT::Atom_List_To_Atoms_In_Cell(l, small);
  ASSERT_EQ(small.Natoms, 3);
  ASSERT_GE(small.Cell_Label.size(), 3u);
  EXPECT_EQ(small.Cell_Label[1], "O1_2");
  EXPECT_EQ(small.Cell_Coord[1], (AT::Vec3{0.1f, 0.2f, 0.3f}));
  EXPECT_EQ(small.Cell_Free_Var[2][9], 9.0f);
  EXPECT_EQ(small.Cell_Charge[2], 0.0f);  // charges are not copied
}

// For a cell with right angles Uequiv is the mean of the diagonal terms, (0.01 + 0.02 + 0.03) / 3
// = 0.02, whatever the edge lengths.
TEST(AtomLists, Uequiv) {
  TELK_Crystal_Metrics::Cell_Type cell;
  TELK_Crystal_Metrics::Set_Crystal_Cell({5, 6, 7}, {90, 90, 90}, cell);
  AT::Atom_List_Type l;
  AT::Allocate_Atom_List(1, l);
  l.Atoms[0].Aniso = {0.01f, 0.02f, 0.03f, 0, 0, 0};
  l.Atoms[0].Aniso_Type = "beta";  // taken as U whatever it says
  AT::Set_Atom_List_Uequiv(cell, l);
  EXPECT_NEAR(l.Atoms[0].Uequiv, 0.02f, 1e-6);
}

// Pins down the file layout byte by byte: a 4-byte count and then 599 bytes for each atom, 4 + 2 *
// 599 = 1202. Changing the width or order of a field shifts the offsets below and makes existing
// files unreadable.
TEST(BinaryAtomList, LayoutAndRoundTrip) {
  AT::Atom_List_Type l;
  AT::Allocate_Atom_List(2, l);
  l.Atoms[0] = sample_atom(0);
  l.Atoms[1] = sample_atom(1);
  std::ostringstream os(std::ios::binary);
  AT::Write_Bin_Atom_List(l, os);
  const std::string s = os.str();
  ASSERT_EQ(s.size(), 1202u);
  EXPECT_EQ(u32_at(s, 0), 2u);
  const std::size_t a0 = 4;
  EXPECT_EQ(s.substr(a0, 20), "Fe0                 ");
  EXPECT_EQ(s.substr(a0 + 20, 2), "Fe");
  EXPECT_EQ(s.substr(a0 + 22, 4), "FE3+");
  // True is written with all 32 bits set and not as 1.
  EXPECT_EQ(u32_at(s, a0 + 26), 0xFFFFFFFFu);  // active
  EXPECT_EQ(u32_at(s, 4 + 599 + 26), 0u);      // second atom inactive
  EXPECT_EQ(u32_at(s, a0 + 30), 26u);
  EXPECT_EQ(f32_at(s, a0 + 38), 0.125f);
  // The three codes start at 74, so adding 8 reaches the third; negative codes are stored in two's
  // complement.
  EXPECT_EQ(u32_at(s, a0 + 74 + 8), static_cast<std::uint32_t>(-3));
  EXPECT_EQ(f32_at(s, a0 + 86), 0.75f);
  // The two type texts, four and five characters wide, stand next to each other without a
  // separator.
  EXPECT_EQ(s.substr(a0 + 118, 9), "u_ijaniso");
  EXPECT_EQ(f32_at(s, a0 + 127 + 20), 0.003f);
  EXPECT_EQ(f32_at(s, a0 + 175), 0.02f);
  EXPECT_EQ(u32_at(s, a0 + 203), 6u);
  EXPECT_EQ(f32_at(s, a0 + 231), -4.5f);
  EXPECT_EQ(u32_at(s, a0 + 235 + 4), static_cast<std::uint32_t>(-2));
  EXPECT_EQ(u32_at(s, a0 + 255), 3u);
  EXPECT_EQ(f32_at(s, a0 + 259 + 4), 0.5f);
  // 25 codes of 4 bytes start at 459, so the last lies at 459 + 96 and ends where the 40-character
  // Info field begins, at 559.
  EXPECT_EQ(u32_at(s, a0 + 459 + 96), 124u);
  EXPECT_EQ(s.substr(a0 + 559, 40), std::string("site of iron") + std::string(28, ' '));

  std::istringstream is(s, std::ios::binary);
  AT::Atom_List_Type r;
  bool ok = false;
  AT::Read_Bin_Atom_List(r, is, ok);
  EXPECT_TRUE(ok);
  ASSERT_EQ(r.Natoms, 2);
  ASSERT_EQ(r.Atoms.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    expect_same_atom(l.Atoms[i], r.Atoms[i]);
    // The sample had "b", but Wyckoff is not in the file, so the reader leaves the default.
    EXPECT_EQ(r.Atoms[i].Wyckoff, ".");
  }
}

// Files may store true as 1 instead of all ones. Only the lowest bit decides, so 1 reads as true
// and 2 as false.
TEST(BinaryAtomList, BooleanReadFromLowestBit) {
  AT::Atom_List_Type l;
  AT::Allocate_Atom_List(1, l);
  std::ostringstream os(std::ios::binary);
  AT::Write_Bin_Atom_List(l, os);
  std::string s = os.str();
  // Byte 26 of the atom record, after the 4-byte count, is the low byte of the Active word.
  s[4 + 26] = 1;
  s[4 + 27] = s[4 + 28] = s[4 + 29] = 0;
  std::istringstream is(s, std::ios::binary);
  bool ok = false;
  AT::Read_Bin_Atom_List(l, is, ok);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(l.Atoms[0].Active);
  s[4 + 26] = 2;
  std::istringstream is2(s, std::ios::binary);
  AT::Read_Bin_Atom_List(l, is2, ok);
  EXPECT_FALSE(l.Atoms[0].Active);
}

TEST(BinaryAtomList, ShortAndSpecialCounts) {
  AT::Atom_List_Type l;
  AT::Allocate_Atom_List(2, l);
  l.Atoms[0] = sample_atom(0);
  l.Atoms[1] = sample_atom(1);
  std::ostringstream os(std::ios::binary);
  AT::Write_Bin_Atom_List(l, os);
  std::string s = os.str();
  // Overwrites the low byte of the count, which was 2.
  s[0] = 3;  // claims three atoms, holds two
  {
    std::istringstream is(s, std::ios::binary);
    AT::Atom_List_Type r;
    bool ok = true;
    AT::Read_Bin_Atom_List(r, is, ok);
    // The failure is reported through ok, yet the claimed count and the two complete atoms stay in
    // the list and the third record has its defaults. Callers must therefore test ok before using
    // the list.
    EXPECT_FALSE(ok);
    EXPECT_EQ(r.Natoms, 3);
    ASSERT_EQ(r.Atoms.size(), 3u);
    expect_same_atom(r.Atoms[1], l.Atoms[1]);
    EXPECT_EQ(r.Atoms[2].Info, "None");
  }
  {
    // A count of -1 with nothing after it is a complete file. It empties a list that held two
    // atoms.
    const std::string m1("\xff\xff\xff\xff", 4);
    std::istringstream is(m1, std::ios::binary);
    AT::Atom_List_Type r;
    AT::Allocate_Atom_List(2, r);
    bool ok = false;
    AT::Read_Bin_Atom_List(r, is, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(r.Natoms, -1);
    EXPECT_TRUE(r.Atoms.empty());
  }
  {
    // A count of zero also succeeds, but unlike a negative one it leaves the old records in place
    // and only sets Natoms to 0. Natoms, not the array size, tells how many atoms are valid.
    std::istringstream is(std::string(4, '\0'), std::ios::binary);
    AT::Atom_List_Type r;
    AT::Allocate_Atom_List(2, r);
    r.Atoms[0].Label = "kept";
    bool ok = false;
    AT::Read_Bin_Atom_List(r, is, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(r.Natoms, 0);
    EXPECT_EQ(r.Atoms[0].Label, "kept");
  }
  {
    // The stream ends inside the count itself. The explicit length is needed because the text
    // contains a zero byte.
    std::istringstream is(std::string("\x01\x00", 2), std::ios::binary);
    AT::Atom_List_Type r;
    bool ok = true;
    AT::Read_Bin_Atom_List(r, is, ok);
    EXPECT_FALSE(ok);
  }
  {
    // Writing a negative count produces the count alone, here -4 with its lowest byte first.
    AT::Atom_List_Type neg;
    AT::Allocate_Atom_List(-4, neg);
    std::ostringstream o2(std::ios::binary);
    AT::Write_Bin_Atom_List(neg, o2);
    EXPECT_EQ(o2.str(), std::string("\xfc\xff\xff\xff", 4));
  }
}

// Each label is cut at its underscore and then cut or padded to four characters, so a pair is
// always eight long. "Fe12345" has no underscore and becomes "Fe12"; "_x" leaves four blanks.
TEST(LabelPairs, MakeAndCompare) {
  EXPECT_EQ(AT::Make_Label_Pair("Fe_1", "O_12"), "Fe  O   ");
  EXPECT_EQ(AT::Make_Label_Pair("Fe1", "O_2"), "Fe1 O   ");
  EXPECT_EQ(AT::Make_Label_Pair("Fe12345", "_x"), "Fe12    ");
  EXPECT_EQ(AT::Make_Label_Pair("Ferrum_1", "O_1"), "FerrO   ");
  const std::string code = "Fe  O   ";
  // The labels may come in either order, but each must match a different half of the code. The
  // part before the underscore only has to begin a half: "F" matches "Fe", and the empty part of
  // "_1" matches too. "Ox" goes beyond "O" and fails, as do "Fe1" and "O2", whose digits count.
  struct Case {
    const char* l1;
    const char* l2;
    bool expect;
  } cases[] = {
      {"Fe_1", "O_2", true}, {"O_2", "Fe_1", true}, {"F_1", "O_2", true}, {"Fe1", "O_2", false},
      {"Fe_1", "O2", false}, {"Fe_1", "Fe_2", false}, {"_1", "O_3", true}, {"Co_1", "O_2", false},
      {"Fe_1", "Ox_2", false},
  };
  for (const auto& c : cases) EXPECT_EQ(AT::Equal_Label_Pair(c.l1, c.l2, code), c.expect) << c.l1 << " " << c.l2;
}

// The error flag and text belong to the module and not to a list, so they persist from call to
// call until this reset.
TEST(AtomModule, ErrorStateReset) {
  AT::Atom_Err_Flag = true;
  AT::Atom_Err_Text = "x";
  AT::Init_Err_Atom();
  EXPECT_FALSE(AT::Atom_Err_Flag);
  EXPECT_EQ(AT::Atom_Err_Text, "");
}

// Magnetic CIF files: reading, failures and our own files read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lib/io/magnetic_cif/magnetic_cif.h"

namespace MS = TELK_Magnetic_Symmetry;
namespace CM = TELK_Crystal_Metrics;
namespace AT = TELK_Atoms;
using TELK_Crystallographic_Symmetry::Vec3;

namespace {

// The data path comes from the build, so the sample files are found from any working directory.
// The files written by the tests go to the working directory itself.
const std::string kData = std::string(TELK_SOURCE_DIR) + "/lib/io/magnetic_cif/tests/data";

// Holds the three results of one read together, so that a test can keep an original and its copy
// side by side.
struct Read {
  CM::Cell_Type cell;
  MS::Magnetic_Space_Group_Type g;
  AT::MAtom_List_Type atoms;
};

// No error is checked here. The outcome sits in the globals Err_MagSym and Err_MagSym_Mess, which
// the next read replaces, so a test has to look at them before it reads again.
Read read_file(const std::string& path) {
  Read r;
  MS::Read_Magnetic_CIF(path, r.cell, r.g, r.atoms);
  return r;
}

std::string write_temp(const std::string& name, const std::string& text) {
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before a reader opens it. An older file of the same name is overwritten.
  std::ofstream(name) << text;
  return name;
}

// Operators as sorted "xyz|moment" texts with translations reduced into the cell.
std::vector<std::string> op_set(const MS::Magnetic_Space_Group_Type& g) {
  std::vector<std::string> s;
  for (int k = 0; k < g.Multip; ++k) s.push_back(g.SymopSymb[k] + "|" + g.MSymopSymb[k]);
  // Sorting makes two groups comparable whatever the order of their operators. Repeated operators
  // stay in the list, so a doubled one still shows as a difference.
  std::sort(s.begin(), s.end());
  return s;
}

// Returns a pointer into r, so r must outlive it. With a repeated label the first atom is found,
// and with an unknown one the result is null, which is why callers assert before they use it.
const AT::MAtom_Type* atom(const Read& r, const std::string& label) {
  for (const auto& a : r.atoms.Atoms)
    if (a.Label == label) return &a;
  return nullptr;
}

}  // namespace

TEST(MagcifFiles, ReadsItemsLoopsAtomsAndMoments) {
  // The flag is raised on purpose: the assertion after the read then shows that a good read clears
  // an error left by an earlier call.
  MS::Err_MagSym = true;
  const Read r = read_file(kData + "/c2pmp.mcif");
  ASSERT_FALSE(MS::Err_MagSym) << MS::Err_MagSym_Mess;
  const auto& g = r.g;
  EXPECT_EQ(g.BNS_num, "12.62");  // item name in capitals
  EXPECT_EQ(g.BNS_symb, "C2'/m'");
  EXPECT_EQ(g.PG_symb, "2'/m'");
  EXPECT_EQ(g.Parent_spg, "C2/m");  // unquoted: kept whole
  EXPECT_EQ(g.Parent_num, 12);
  EXPECT_TRUE(g.Standard_setting);  // the bare word yes
  EXPECT_EQ(g.trn_from_parent, "a,b,c;0,0,0");
  EXPECT_TRUE(g.M_cell);
  EXPECT_NEAR(r.cell.Cell_Len[0], 5.1234f, 1e-5);
  // The uncertainty counts in the last decimal place given: a bracketed 5 behind 5.1234 stands for
  // 0.0005.
  EXPECT_NEAR(r.cell.Len_Sigma[0], 0.0005f, 1e-7);
  EXPECT_NEAR(r.cell.Cell_Len[1], 6.0f, 1e-6);  // tab and comment after the value
  EXPECT_NEAR(r.cell.Cell_Ang[1], 101.5f, 1e-4);
  EXPECT_NEAR(r.cell.Ang_Sigma[1], 0.1f, 1e-6);
  // Loops that follow one another without blank lines.
  ASSERT_EQ(g.N_irreps, 1);
  EXPECT_EQ(g.Irrep_id[0], "mGM2+");
  EXPECT_EQ(g.Irrep_dim[0], 1);
  EXPECT_EQ(g.Irrep_direction[0], "(a)");
  EXPECT_EQ(g.Irrep_action[0], "primary");
  ASSERT_EQ(g.N_kv, 1);
  EXPECT_EQ(g.Kv_label[0], "k1");
  EXPECT_EQ(g.Kv[0], (Vec3{0, 0, 0}));
  // Group: 4 operators (the comment row skipped) and one centring.
  ASSERT_EQ(g.Multip, 8);
  EXPECT_EQ(g.Num_Lat, 2);
  EXPECT_EQ(g.Centred, 2);
  EXPECT_EQ(g.NumOps, 2);
  EXPECT_EQ(g.MagType, 3);
  EXPECT_EQ(g.SymopSymb[0], "x,y,z");
  // Atoms.
  ASSERT_EQ(r.atoms.Natoms, 3);
  const AT::MAtom_Type* fe = atom(r, "Fe1");
  ASSERT_NE(fe, nullptr);
  EXPECT_EQ(fe->Chem_Symbol, "Fe");
  EXPECT_EQ(fe->Sfac_Symbol, "Fe3+");
  EXPECT_EQ(fe->Mult, 2);
  // Occ is the site occupancy times multiplicity over group order. A full site of 2 in a group of
  // 8 gives 2/8 = 0.25, the full general position O1 gives 8/8 = 1, and the half-filled Mn site
  // gives 0.5 * 2/8 = 0.125.
  EXPECT_NEAR(fe->Occ, 0.25f, 1e-6);
  // B is 8 pi^2 times U, so U = 0.01 becomes 78.95683 * 0.01 = 0.7895683. The same factor is
  // applied to the uncertainty, as the check on O1 shows.
  EXPECT_NEAR(fe->Biso, 0.7895683f, 1e-6);
  EXPECT_NEAR(fe->Uequiv, 0.01f, 1e-7);
  EXPECT_EQ(fe->Aniso_Type, "u_ij");
  // An atom with a row in the moment loop gets 99 here and one without gets 0, so the field works
  // as a mark and not as the size of the moment.
  EXPECT_FLOAT_EQ(fe->Moment, 99.0f);
  EXPECT_NEAR(fe->Fourier_Re[0][0], 1.5f, 1e-6);
  EXPECT_NEAR(fe->Fourier_Re[0][2], -2.0f, 1e-6);
  EXPECT_NEAR(fe->Fourier_Re_Sigma[0][2], 0.2f, 1e-6);
  EXPECT_EQ(fe->Aux_Index[1], 27);  // MFE3 in the form-factor table
  EXPECT_EQ(fe->Aux_Index[0], 0);
  // O1 has no moment, which makes it the counterpart to Fe1 for the mark in Moment.
  const AT::MAtom_Type* o = atom(r, "O1");
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->Mult, 8);
  EXPECT_NEAR(o->Occ, 1.0f, 1e-6);
  EXPECT_NEAR(o->Biso_Sigma, 78.95683f * 0.002f, 1e-5);
  EXPECT_FLOAT_EQ(o->Moment, 0.0f);
  const AT::MAtom_Type* mn = atom(r, "Mn_long1");
  ASSERT_NE(mn, nullptr);
  EXPECT_EQ(mn->Mult, 2);
  EXPECT_NEAR(mn->Occ, 0.125f, 1e-6);
}

TEST(MagcifFiles, OwnFileReadsBack) {
  const Read r = read_file(kData + "/c2pmp.mcif");
  ASSERT_FALSE(MS::Err_MagSym) << MS::Err_MagSym_Mess;
  std::ostringstream out;
  MS::Write_Magnetic_CIF(out, r.cell, r.g, r.atoms);
  const std::string text = out.str();
  EXPECT_NE(text.find("\ndata_magnetic_structure\n"), std::string::npos);
  EXPECT_NE(text.find("\n_space_group_symop_magn_operation.xyz\n"), std::string::npos);
  // The two-fold axis has det +1 and time reversal -1, so its moment part is minus its rotation:
  // -x,y,-z turns into mx,-my,mz.
  EXPECT_NE(text.find(" -x,y,-z,-1 mx,-my,mz\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n_magnetic_space_group_standard_setting  'yes'\n"), std::string::npos);
  // The leading line break ties the match to the start of a row. The row holds U and the plain
  // site occupancy, so the writer has to undo both conversions of the reader: 0.7895683 / 78.95683
  // = 0.01 and 0.25 * 8/2 = 1.
  EXPECT_NE(text.find("\nFe1     Fe3+ 0.00000      0.00000      0.00000      0.01000    1.00000      2 .\n"),
            std::string::npos)
      << text;
  // A label longer than the usual column must push the row to the right and not be cut, or the
  // moment row could no longer be matched to its atom.
  EXPECT_NE(text.find("\nMn_long1   Mn   0.50000"), std::string::npos) << text;
  EXPECT_NE(text.find("\nk1  '0,0,0'\n"), std::string::npos) << text;

  // From here on Err_MagSym speaks of the second read; the first result was already checked above.
  const Read b = read_file(write_temp("magcif_readback.mcif", text));
  ASSERT_FALSE(MS::Err_MagSym) << MS::Err_MagSym_Mess;
  EXPECT_EQ(b.g.BNS_num, r.g.BNS_num);
  EXPECT_EQ(b.g.BNS_symb, r.g.BNS_symb);
  EXPECT_EQ(b.g.Parent_spg, r.g.Parent_spg);
  EXPECT_EQ(b.g.Parent_num, r.g.Parent_num);
  EXPECT_EQ(b.g.Standard_setting, r.g.Standard_setting);
  // Compared as sorted sets, since the order of the operators may change on the way through the
  // file.
  EXPECT_EQ(op_set(b.g), op_set(r.g));
  EXPECT_EQ(b.g.N_irreps, r.g.N_irreps);
  EXPECT_EQ(b.g.Kv, r.g.Kv);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(b.cell.Cell_Len[i], r.cell.Cell_Len[i], 1e-4);
  ASSERT_EQ(b.atoms.Natoms, r.atoms.Natoms);
  for (int k = 0; k < r.atoms.Natoms; ++k) {
    const auto& x = r.atoms.Atoms[k];
    // Atoms are compared by index, so the writer must also keep their order.
    const auto& y = b.atoms.Atoms[k];
    EXPECT_EQ(y.Label, x.Label);
    EXPECT_EQ(y.Mult, x.Mult);
    EXPECT_NEAR(y.Occ, x.Occ, 1e-5);
    // The row shows U with five decimals. Rounding by up to 0.000005 changes B by up to about
    // 0.0004, hence a wider tolerance than for the coordinates.
    EXPECT_NEAR(y.Biso, x.Biso, 1e-3);
    EXPECT_FLOAT_EQ(y.Moment, x.Moment);
    for (int j = 0; j < 3; ++j) {
      EXPECT_NEAR(y.Coord[j], x.Coord[j], 1e-5);
      EXPECT_NEAR(y.Fourier_Re[0][j], x.Fourier_Re[0][j], 1e-4) << x.Label;
    }
  }
}

TEST(MagcifFiles, OlderItemNamesAndConstraints) {
  const std::string text =
      "data_old\n"
      "_magnetic_space_group_BNS_name  'Pn'ma''\n"
      "_magnetic_cell_length_a 5.0\n"
      "_magnetic_cell_length_b 6.0\n"
      "_magnetic_cell_length_c 7.0\n"
      "_magnetic_cell_angle_alpha 90\n_magnetic_cell_angle_beta 90\n_magnetic_cell_angle_gamma 90\n"
      "loop_\n_magnetic_propagation_vector_seq_id\n_magnetic_propagation_vector_kx\n"
      "_magnetic_propagation_vector_ky\n_magnetic_propagation_vector_kz\n"
      "k1  1/2   0   0.25\n"
      "\n"
      "loop_\n_space_group_symop_magn_operation.id\n_space_group_symop_magn_operation.xyz\n"
      "_space_group_symop_magn_operation.mxmymz\n"
      "1 x,y,z,+1 mx,my,mz\n2 -x,-y,z,-1 mx,my,-mz\n"
      "loop_\n_magnetic_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
      "_atom_site_B_iso_or_equiv\n_atom_site_symmetry_multiplicity\n_atom_site_Wyckoff_label\n"
      "Ho1 0 0 0.1 0.78957 1 a\nO2 0.1 0.2 0.3 0 2 b\n"
      "loop_\n_magnetic_atom_site_moment_label\n_atom_site_moment_crystalaxis_x\n"
      "_atom_site_moment_crystalaxis_y\n_atom_site_moment_crystalaxis_z\n"
      "Ho1 1.0 2.0 3.0\n"
      "loop_\n_magnetic_atom_site_moment_symmetry_constraints_label\n"
      "_atom_site_magnetic_moment_symmetry_constraints_mxmymz\n"
      "Ho1 '0 0 mz'\n";
  const Read r = read_file(write_temp("magcif_old.mcif", text));
  ASSERT_FALSE(MS::Err_MagSym) << MS::Err_MagSym_Mess;
  // The name is quoted and has quotes of its own. Only the last one, with the line end behind it,
  // closes the text, so Pn'ma' keeps both primes.
  EXPECT_EQ(r.g.BNS_symb, "Pn'ma'");
  // Runs of blanks between components.
  ASSERT_EQ(r.g.N_kv, 1);
  // Components may be fractions: 1/2 reads as 0.5.
  EXPECT_NEAR(r.g.Kv[0][0], 0.5f, 1e-6);
  EXPECT_NEAR(r.g.Kv[0][1], 0.0f, 1e-6);
  EXPECT_NEAR(r.g.Kv[0][2], 0.25f, 1e-6);
  EXPECT_EQ(r.g.Multip, 2);
  // One of the two operators carries time reversal and it is not a pure translation, which gives
  // type 3. Groups with an anti-translation give type 4 in the tests further down.
  EXPECT_EQ(r.g.MagType, 3);
  ASSERT_EQ(r.atoms.Natoms, 2);
  const auto& ho = r.atoms.Atoms[0];
  EXPECT_EQ(ho.Chem_Symbol, "Ho");
  EXPECT_EQ(ho.Wyckoff, "a");
  // The file gives B here, so the conversion runs the other way: 0.78957 / 78.95683 is about 0.01.
  EXPECT_NEAR(ho.Uequiv, 0.01f, 1e-5);
  // There is no occupancy column, so the site counts as full, and multiplicity 1 in a group of 2
  // gives 1/2.
  EXPECT_NEAR(ho.Occ, 0.5f, 1e-6);
  // The row says 1 2 3 and the constraint text 0 0 mz clears the first two. The text decides, not
  // the operators: the two-fold axis with time reversal through this site would itself forbid mz.
  EXPECT_EQ(ho.Fourier_Re[0], (Vec3{0, 0, 3}));
  EXPECT_EQ(ho.Info, "Ho1 '0 0 mz'");
  EXPECT_TRUE(r.g.M_constr);
  EXPECT_EQ(r.atoms.Atoms[1].Chem_Symbol, "O");
  EXPECT_EQ(r.atoms.Atoms[1].Mult, 2);
}

TEST(MagcifFiles, Failures) {
  struct Case {
    std::string text;
    std::string message;
  };
  const std::string ops = "loop_\n_space_group_symop_magn_operation.id\n_space_group_symop_magn_operation.xyz\n";
  // Each text holds one fault, and the message is given only as far as it is fixed. The empty text
  // stands for a file with no operators. The time inversion cases cover a letter, no value, a
  // number out of range and a zero in a centring row, since both loops go through the same rule.
  const std::vector<Case> cases = {
      {"", " No symmetry operators have been provided in the MCIF file magcif_fail.mcif"},
      {"_cell_length_a 5.x\n" + ops + "1 x,y,z,+1\n", " Error reading the magnetic unit cell parameter 'a' -> "},
      {"_parent_space_group.IT_number  P4\n", " Error reading the number of the parent space group"},
      {ops + "1 x,y,z,a\n", " Error reading the time inversion in line: 1 x,y,z,a"},
      {ops + "1 x,y,z\n", " Error reading the time inversion in line: 1 x,y,z"},
      // time inversion is +1 or -1; larger factors overflowed the moment rotations
      {ops + "1 x,y,z,+166666\n", " Error reading the time inversion in line: 1 x,y,z,+166666"},
      {ops + "1 x,y,z,+1\nloop_\n_space_group_symop_magn_centering.id\n_space_group_symop_magn_centering.xyz\n"
             "1 x,y,z,+1\n2 x+1/2,y+1/2,z,0\n",
       " Error reading the time inversion in line: 2 x+1/2,y+1/2,z,0"},
      {ops + "1 -x,y,z,+1\n", "The identity operator is not provided in the mCIF file"},
      {ops + "1 x,y,z,+1\nloop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\nFe 0 0\n",
       " Error reading the asymmetric unit of magnetic atoms"},
      {ops + "1 x,y,z,+1\nloop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
             "Fe 0 0 0\nloop_\n_atom_site_moment.label\n_atom_site_moment.crystalaxis_x\n"
             "_atom_site_moment.crystalaxis_y\n_atom_site_moment.crystalaxis_z\nFe 1 2\n",
       // a short moment row is told with its number and text
       " Error reading magnetic moment #   1 -> 4-5 items expected in this line: 'Label mx my mz', read: Fe 1 2"},
      // a quote left open
      {ops + "1 'x,y,z,+1\n", " Error in the magnetic CIF file magcif_fail.mcif, line 4: the quoted text"},
      {"loop_\n_space_group_symop_magn_operation.id\n_space_group_symop_magn_operation.mxmymz\n1 x,y,z,+1\n",
       " Error reading the _space_group_symop_magn_operation loop"},
      // a propagation vector needs its kxkykz column or all three components
      {"loop_\n_magnetic_propagation_vector_seq_id\n_magnetic_propagation_vector_kx\n"
       "_magnetic_propagation_vector_ky\nk1 0.5 0\n" + ops + "1 x,y,z,+1\n",
       " Error reading the propagation vector loop"},
      {"loop_\n_parent_propagation_vector.id\nk1\n" + ops + "1 x,y,z,+1\n", " Error reading the propagation vector loop"},
      // the time reversal in a column of its own is read only where a centring loop asks for four fields
      {"loop_\n_space_group_symop_magn_operation.id\n_space_group_symop_magn_operation.xyz\n"
       "_space_group_symop_magn_operation.mxmymz\n_space_group_symop_magn_operation.timereversal\n"
       "1 x,y,z mx,my,mz 1\n",
       " Error reading the time inversion in line: 1 x,y,z mx,my,mz 1"},
  };
  for (const Case& c : cases) {
    // One file name serves every case because some messages contain it. Each write replaces the
    // text of the case before.
    const Read r = read_file(write_temp("magcif_fail.mcif", c.text));
    EXPECT_TRUE(MS::Err_MagSym) << c.text;
    // Only the beginning is compared, so a message may go on with details such as the text that
    // was read.
    EXPECT_EQ(MS::Err_MagSym_Mess.rfind(c.message, 0), 0u) << MS::Err_MagSym_Mess;
  }
  // A file that does not exist ends with the same message as an empty one. Here the whole message
  // is compared.
  const Read r = read_file("no_such_file.mcif");
  EXPECT_TRUE(MS::Err_MagSym);
  EXPECT_EQ(MS::Err_MagSym_Mess, " No symmetry operators have been provided in the MCIF file no_such_file.mcif");
}

TEST(MagcifFiles, LargeGroupsAndOrbitsAreNotCut) {
  // 400 centring translations along a: more rows and orbit points than the
  // fixed tables of older readers held.
  std::ostringstream t;
  t << "_cell_length_a 400\n_cell_length_b 5\n_cell_length_c 5\n"
       "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n"
       "loop_\n_space_group_symop_magn_operation.id\n_space_group_symop_magn_operation.xyz\n";
  // Row i shifts x by i/400 and odd rows reverse time. Row 0 is the identity, which the reader
  // insists on.
  for (int i = 0; i < 400; ++i) t << i + 1 << " x+" << i << "/400,y,z," << (i % 2 ? "-1" : "+1") << "\n";
  t << "\nloop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
       "Fe1 0.0011 0.2 0.3\n";
  const Read r = read_file(write_temp("magcif_large.mcif", t.str()));
  ASSERT_FALSE(MS::Err_MagSym) << MS::Err_MagSym_Mess;
  EXPECT_EQ(r.g.Multip, 400);
  // The 200 even rows, the identity among them, are plain translations, and the 200 odd ones are
  // anti-translations, which makes the group type 4.
  EXPECT_EQ(r.g.Num_Lat, 200);
  EXPECT_EQ(r.g.Num_aLat, 200);
  EXPECT_EQ(r.g.MagType, 4);
  ASSERT_EQ(r.atoms.Natoms, 1);
  // x = 0.0011 lies between two multiples of 1/400, and with an edge of 400 the images are 1
  // apart, so no two points of the orbit fall together. The full site then has Occ 400/400 = 1.
  EXPECT_EQ(r.atoms.Atoms[0].Mult, 400);
  EXPECT_NEAR(r.atoms.Atoms[0].Occ, 1.0f, 1e-6);
}

TEST(MagcifFiles, DottedFormWithCentrings) {
  const std::string text =
      "loop_\n_space_group_symop.magn_id\n_space_group_symop.magn_operation_xyz\n"
      "_space_group_symop.magn_operation_mxmymz\n"
      "1 x,y,z,+1 mx,my,mz\n2 -x,-y,z,-1 mx,my,-mz\n"
      "loop_\n_space_group_symop.magn_centering_id\n_space_group_symop.magn_centering_xyz\n"
      "_space_group_symop.magn_centering_mxmymz\n"
      "1 x,y,z,+1 mx,my,mz\n2 x+1/2,y+1/2,z,-1 -mx,-my,-mz\n";
  const Read r = read_file(write_temp("magcif_dotted.mcif", text));
  ASSERT_FALSE(MS::Err_MagSym) << MS::Err_MagSym_Mess;
  // The first centring is the identity and adds nothing new, the second doubles the two operators:
  // 2 * 2 = 4.
  EXPECT_EQ(r.g.Multip, 4);
  EXPECT_EQ(r.g.Num_aLat, 1);
  EXPECT_EQ(r.g.aLatt_trans[0], (Vec3{0.5f, 0.5f, 0}));
  EXPECT_EQ(r.g.MagType, 4);
  EXPECT_EQ(r.g.NumOps, 2);
  // The anti-centred copy of 2z' carries the reversed moment part again.
  std::vector<std::string> ops = op_set(r.g);
  // Joining -x,-y,z,-1 with the centring of time reversal -1 gives time reversal +1 and turns
  // mx,my,-mz into -mx,-my,mz.
  EXPECT_NE(std::find(ops.begin(), ops.end(), "-x+1/2,-y+1/2,z|-mx,-my,mz"), ops.end());
  EXPECT_NE(std::find(ops.begin(), ops.end(), "x+1/2,y+1/2,z|-mx,-my,-mz"), ops.end());
}

TEST(MagcifFiles, DottedFormWithoutMomentColumns) {
  // the moment parts follow from the x,y,z texts and their time reversal
  const std::string text =
      "loop_\n_space_group_symop.magn_id\n_space_group_symop.magn_operation_xyz\n"
      "1 x,y,z,+1\n2 -x,-y,z,-1\n"
      "loop_\n_space_group_symop.magn_centering_id\n_space_group_symop.magn_centering_xyz\n"
      "1 x,y,z,+1\n2 x+1/2,y+1/2,z,-1\n";
  const Read r = read_file(write_temp("magcif_dotted_plain.mcif", text));
  ASSERT_FALSE(MS::Err_MagSym) << MS::Err_MagSym_Mess;
  EXPECT_EQ(r.g.Multip, 4);
  EXPECT_EQ(r.g.MagType, 4);
  std::vector<std::string> ops = op_set(r.g);
  // For -x,-y,z with time reversal -1, det is +1, so the moment matrix is minus diag(-1,-1,1),
  // which is mx,my,-mz.
  EXPECT_NE(std::find(ops.begin(), ops.end(), "-x,-y,z|mx,my,-mz"), ops.end());
  // The same rule after the centring: both time reversals cancel, so the moment part equals the
  // rotation part.
  EXPECT_NE(std::find(ops.begin(), ops.end(), "-x+1/2,-y+1/2,z|-mx,-my,mz"), ops.end());
  EXPECT_NE(std::find(ops.begin(), ops.end(), "x+1/2,y+1/2,z|-mx,-my,-mz"), ops.end());
}

TEST(MagcifFiles, ParentItemsAndBlankLinesReadAndWrittenBack) {
  const Read r = read_file(kData + "/parent_items.mcif");
  ASSERT_FALSE(MS::Err_MagSym) << MS::Err_MagSym_Mess;
  EXPECT_EQ(r.g.Multip, 8);  // the rows after the blank line belong to the loop
  // The symbol contains blanks, so it has to come through the reader and later through the writer
  // as one value.
  EXPECT_EQ(r.g.Parent_spg, "P n m a");
  EXPECT_EQ(r.g.Parent_num, 62);
  EXPECT_EQ(r.g.trn_from_parent, "a,b,c;0,0,0");
  EXPECT_EQ(r.g.trn_to_standard, "a,b,c;0,0,0");
  ASSERT_EQ(r.g.N_kv, 1);
  EXPECT_EQ(r.g.Kv_label[0], "k1");
  EXPECT_EQ(r.g.Kv[0], (Vec3{0.5f, 0.0f, 0.0f}));  // "[1/2 0 0]": a bracketed list
  ASSERT_EQ(r.atoms.Natoms, 2);
  EXPECT_EQ(r.atoms.Atoms[0].Chem_Symbol, "Mn");
  // The site has 4 points in a group of 8, so it is a special position.
  EXPECT_EQ(r.atoms.Atoms[0].Mult, 4);
  EXPECT_NEAR(r.atoms.Atoms[0].Fourier_Re[0][0], 3.9f, 1e-6);

  std::ostringstream out;
  MS::Write_Magnetic_CIF(out, r.cell, r.g, r.atoms);
  // The second read works on the program's own output, so the parent items, the transforms and the
  // vector must be written in a form the reader accepts.
  const Read b = read_file(write_temp("magcif_parent_back.mcif", out.str()));
  ASSERT_FALSE(MS::Err_MagSym) << MS::Err_MagSym_Mess;
  EXPECT_EQ(b.g.Parent_spg, r.g.Parent_spg);
  EXPECT_EQ(b.g.trn_from_parent, r.g.trn_from_parent);
  EXPECT_EQ(b.g.trn_to_standard, r.g.trn_to_standard);
  EXPECT_EQ(b.g.N_kv, 1);
  EXPECT_EQ(op_set(b.g), op_set(r.g));
}

TEST(MagcifFiles, OperatorsWithStarredCoefficients) {
  // R -3' in the basis -a-c,b,a, operators as cctbx writes them ("2*x")
  const std::string text =
      "data_r3\n"
      "_space_group_magn.name_BNS  \"R-3'\"\n"
      "_cell_length_a 5.0\n_cell_length_b 6.0\n_cell_length_c 7.0\n"
      "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n"
      "loop_\n_space_group_symop_magn_operation.id\n_space_group_symop_magn_operation.xyz\n"
      "1 x,y,z,+1\n2 x,x-z,2*x+y-z,+1\n3 x,-x-y+z,x-y,+1\n"
      "4 -x,-y,-z,-1\n5 -x,-x+z,-2*x-y+z,-1\n6 -x,x+y-z,-x+y,-1\n"
      "loop_\n_space_group_symop_magn_centering.id\n_space_group_symop_magn_centering.xyz\n"
      "1 x,y,z,+1\n2 x+1/3,y+2/3,z+2/3,+1\n3 x+2/3,y+1/3,z+1/3,+1\n"
      "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
      "_atom_site_fract_z\nFe1 Fe 0.1 0.2 0.3\n";
  const Read r = read_file(write_temp("magcif_starred.mcif", text));
  ASSERT_FALSE(MS::Err_MagSym) << MS::Err_MagSym_Mess;
  // Six operators times three centrings give 18.
  EXPECT_EQ(r.g.Multip, 18);
  int with_two = 0;
  // The second operator x,x-z,2*x+y-z has the rows (1,0,0), (1,0,-1) and (2,1,-1). If the 2 were
  // lost, no matrix would match and the count would be 0.
  for (int k = 0; k < r.g.Multip; ++k)
    with_two += r.g.SymOp[k].Rot == TELK_Crystallographic_Symmetry::IMat3{{{1, 0, 0}, {1, 0, -1}, {2, 1, -1}}};
  // A centring changes the translation and leaves the rotation alone, so the matrix turns up once
  // for each of the three centrings.
  EXPECT_EQ(with_two, 3);
}

// Moment parts written as u,v,w (as the program's own files give them) read
// as mx,my,mz.
TEST(MagcifFiles, MomentPartsInUvw) {
  const std::string text =
      "loop_\n_space_group_symop_magn_operation.id\n_space_group_symop_magn_operation.xyz\n"
      "_space_group_symop_magn_operation.mxmymz\n"
      "1 x,y,z,+1 u,v,w\n2 -x,-y,z,+1 -u,-v,w\n3 -x,y,-z,-1 u,-v,w\n";
  const Read r = read_file(write_temp("magcif_uvw.mcif", text));
  ASSERT_FALSE(MS::Err_MagSym) << MS::Err_MagSym_Mess;
  ASSERT_EQ(r.g.Multip, 3);
  // These are -u,-v,w and u,-v,w as matrices, one row for each component. The checks below go by
  // index, so the operators must stay in the order of the file.
  const TELK_Crystallographic_Symmetry::IMat3 two{{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}},
      three{{{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};
  EXPECT_EQ(r.g.MSymOp[1].Rot, two);
  EXPECT_EQ(r.g.MSymOp[2].Rot, three);
}

TEST(MagcifFiles, ItemsAndLoopsInTheOrderOfTheFile) {
  const std::string ops =
      "loop_\n_space_group_symop_magn_operation.id\n_space_group_symop_magn_operation.xyz\n1 x,y,z,+1\n";
  // This text differs from the one in the transform loop, so the result tells which of the two was
  // read last.
  const std::string item = "_magnetic_space_group.transform_to_standard_Pp_abc 'b,a,-c;0,0,0'\n";
  // The BNS and the OG row hold the same text, so the test does not depend on which row is taken.
  const std::string transforms =
      "loop_\n_space_group_magn_transforms.id\n_space_group_magn_transforms.Pp_abc\n"
      "_space_group_magn_transforms.source\n1 a,b,c;0,0,0 BNS\n2 a,b,c;0,0,0 OG\n";
  // the transform to the standard setting: the last one read wins
  Read r = read_file(write_temp("magcif_order.mcif", transforms + item + ops));
  ASSERT_FALSE(MS::Err_MagSym) << MS::Err_MagSym_Mess;
  EXPECT_EQ(r.g.trn_to_standard, "b,a,-c;0,0,0");
  r = read_file(write_temp("magcif_order.mcif", item + transforms + ops));
  ASSERT_FALSE(MS::Err_MagSym) << MS::Err_MagSym_Mess;
  // The same two parts in the opposite order: now the loop comes last and replaces the item.
  EXPECT_EQ(r.g.trn_to_standard, "a,b,c;0,0,0");
  // the first fault of the file is the one told
  r = read_file(write_temp("magcif_order.mcif", "loop_\n_space_group_magn_transforms.id\n1\n"
                                                "_cell_length_a 5.x\n" + ops));
  EXPECT_TRUE(MS::Err_MagSym);
  // The transform loop has only its id column and the cell length is no number. Both are faults,
  // and the one nearer the top must be reported.
  EXPECT_EQ(MS::Err_MagSym_Mess, " Error reading _space_group_magn_transforms in loop");
}

TEST(MagcifFiles, FourFieldOperatorsWhereTheCentringLoopAsksForThem) {
  // a centring loop whose second centring item is no mxmymz one: the
  // operator rows are identifier, x,y,z, moment text and time reversal
  const std::string text =
      "loop_\n_magnetic_space_group_symop_id\n_magnetic_space_group_symop_operation_xyz\n"
      "_magnetic_space_group_symop_operation_mxmymz\n_magnetic_space_group_symop_operation_timereversal\n"
      "1 x,y,z mx,my,mz 1\n2 -x,-y,z mx,my,-mz -1\n"
      "loop_\n_space_group_symop.magn_centering_id\n_space_group_symop.magn_centering_xyz\n"
      "_space_group_symop.magn_centering_timereversal\n1 x,y,z 1\n";
  const Read r = read_file(write_temp("magcif_four.mcif", text));
  ASSERT_FALSE(MS::Err_MagSym) << MS::Err_MagSym_Mess;
  // The centring loop holds only the identity, so the two operators are not multiplied further.
  ASSERT_EQ(r.g.Multip, 2);
  // The x,y,z text of this row has no time part, so the -1 can only come from the fourth field.
  // The same operator layout without such a centring loop is an error in the Failures test.
  EXPECT_EQ(r.g.MSymOp[1].Phas, -1.0f);
  const std::vector<std::string> ops = op_set(r.g);
  EXPECT_NE(std::find(ops.begin(), ops.end(), "-x,-y,z|mx,my,-mz"), ops.end());
}

TEST(MagcifFiles, ItemValuesOfSeveralWordsOnTheirLine) {
  // an unquoted value of several words is the rest of its line (up to a
  // comment); the last line read still wins
  const std::string text =
      "_space_group.magn_name_BNS  \"Pm'\"\n"
      "_parent_space_group.name_H-M  P 4/m m m   # unquoted\n"
      "_space_group.magn_name_BNS  P_C 4/m\n"
      "_magnetic_space_group_og_number 'P 4' m'\n"
      "_parent_space_group.IT_number  123 (P4/mmm)\n"
      "_cell_length_a 5.25(3) 5.3\n"
      "_cell_length_b 6.0\n"
      "loop_\n_space_group_symop_magn_operation.id\n_space_group_symop_magn_operation.xyz\n1 x,y,z,+1\n";
  const Read r = read_file(write_temp("magcif_words.mcif", text));
  ASSERT_FALSE(MS::Err_MagSym) << MS::Err_MagSym_Mess;
  EXPECT_EQ(r.g.Parent_spg, "P 4/m m m");
  // The item occurs twice, first as Pm' and then as this unquoted name, and the later line
  // replaces the earlier.
  EXPECT_EQ(r.g.BNS_symb, "P_C 4/m");
  EXPECT_EQ(r.g.OG_num, "P 4' m");  // the outer quotes dropped
  // Only the first word has to be the number; the bracketed symbol after it is ignored.
  EXPECT_EQ(r.g.Parent_num, 123);
  // Two numbers stand on the line and the first one is taken. The bracketed 3 counts in the second
  // decimal and gives 0.03.
  EXPECT_NEAR(r.cell.Cell_Len[0], 5.25f, 1e-6);
  EXPECT_NEAR(r.cell.Len_Sigma[0], 0.03f, 1e-7);
  EXPECT_NEAR(r.cell.Cell_Len[1], 6.0f, 1e-6);
  // every word of a cell value must read as a number
  read_file(write_temp("magcif_words.mcif", "_cell_length_a 5.0 abc\n"));
  EXPECT_TRUE(MS::Err_MagSym);
  EXPECT_EQ(MS::Err_MagSym_Mess.rfind(" Error reading the magnetic unit cell parameter 'a' -> ", 0), 0u)
      << MS::Err_MagSym_Mess;
}

TEST(MagcifFiles, ItemsNotReadAndItemsWithoutValueAreNoFault) {
  const std::string ops =
      "loop_\n_space_group_symop_magn_operation.id\n_space_group_symop_magn_operation.xyz\n1 x,y,z,+1\n";
  // an item not read, with an unquoted value of several words, or none
  // and a line of text outside any item or loop
  Read r = read_file(write_temp("magcif_ignored.mcif", "Magnetic structure, test\n_chemical_name_common  iron oxide\n"
                                                        "_journal_coden\n_space_group.magn_name_BNS\n"
                                                        "_cell_length_a 4.0\nmeasured at 2 K\n" + ops));
  ASSERT_FALSE(MS::Err_MagSym) << MS::Err_MagSym_Mess;
  // The item name is followed directly by another item name, which must not be taken for its
  // value.
  EXPECT_EQ(r.g.BNS_symb, "");
  // The line of text right after this item is not taken as more of its value; otherwise its words
  // would make the number unreadable.
  EXPECT_NEAR(r.cell.Cell_Len[0], 4.0f, 1e-6);
  // a value on the next line is still the item's
  r = read_file(write_temp("magcif_ignored.mcif", "_space_group.magn_name_BNS\n  \"Pm'\"\n" + ops));
  ASSERT_FALSE(MS::Err_MagSym) << MS::Err_MagSym_Mess;
  // The value stands alone on the next line and only its outer quotes are dropped; the prime
  // belongs to the symbol.
  EXPECT_EQ(r.g.BNS_symb, "Pm'");
  // a cell length with no value is told as such
  r = read_file(write_temp("magcif_ignored.mcif", "_cell_length_a\n_cell_length_b 4.0\n" + ops));
  EXPECT_TRUE(MS::Err_MagSym);
  // An item without a value is harmless for a name but not for a cell length: here it must stop
  // the read instead of leaving an unset edge.
  EXPECT_EQ(MS::Err_MagSym_Mess.rfind(" Error reading the magnetic unit cell parameter 'a' -> ", 0), 0u)
      << MS::Err_MagSym_Mess;
}

TEST(MagcifFiles, EveryBlockIsReadTheLastOneWinning) {
  // a block of the parent structure first, the magnetic one after it
  const std::string text =
      "data_parent\n_space_group.magn_name_BNS  Pnma\n_cell_length_a 5.0\n_cell_length_b 6.0\n"
      "data_magnetic\n_cell_length_a 5.5\n"
      "loop_\n_space_group_symop_magn_operation.id\n_space_group_symop_magn_operation.xyz\n1 x,y,z,+1\n"
      "2 -x,-y,-z,-1\n";
  const Read r = read_file(write_temp("magcif_blocks.mcif", text));
  ASSERT_FALSE(MS::Err_MagSym) << MS::Err_MagSym_Mess;
  EXPECT_EQ(r.g.Multip, 2);
  // The second block gives no name, so the one from the first block stays. Blocks are merged item
  // by item: the edge a is replaced by 5.5 and b keeps 6.
  EXPECT_EQ(r.g.BNS_symb, "Pnma");
  EXPECT_NEAR(r.cell.Cell_Len[0], 5.5f, 1e-6);
  EXPECT_NEAR(r.cell.Cell_Len[1], 6.0f, 1e-6);
}

TEST(MagcifFiles, WideAtomSiteRowsKeepTheirLastColumns) {
  // coordinates with many digits push the occupancy, multiplicity and
  // Wyckoff letter past column 132
  const std::string digits = "0.125" + std::string(40, '0');
  std::string row = "Fe1 Fe " + digits + " " + digits + " " + digits + " 0.01 0.5 2 i";
  // Guards the test itself: if the row were shortened, the checks below would pass without
  // reaching the wide columns.
  ASSERT_GT(row.find("0.5 2 i"), 132u);
  const std::string text =
      "loop_\n_space_group_symop_magn_operation.id\n_space_group_symop_magn_operation.xyz\n"
      "1 x,y,z,+1\n2 -x,-y,-z,+1\n"
      "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
      "_atom_site_fract_z\n_atom_site_U_iso_or_equiv\n_atom_site_occupancy\n_atom_site_symmetry_multiplicity\n"
      "_atom_site_Wyckoff_label\n" + row + "\n";
  const Read r = read_file(write_temp("magcif_wide.mcif", text));
  ASSERT_FALSE(MS::Err_MagSym) << MS::Err_MagSym_Mess;
  ASSERT_EQ(r.atoms.Natoms, 1);
  const AT::MAtom_Type& fe = r.atoms.Atoms[0];
  EXPECT_NEAR(fe.Coord[2], 0.125f, 1e-7);
  EXPECT_NEAR(fe.Occ, 0.5f, 1e-6);  // 0.5 of a site of 2 in a group of 2
  EXPECT_EQ(fe.Mult, 2);
  EXPECT_EQ(fe.Wyckoff, "i");
}


TEST(MagcifFiles, ItemsAndLoopsNotReadArePassedOverWhateverTheyHold) {
  const std::string ops =
      "loop_\n_space_group_symop_magn_operation.id\n_space_group_symop_magn_operation.xyz\n1 x,y,z,+1\n";
  // In each text the cell length and the operators follow the flawed part. Reading both correctly
  // shows that an open quote or an uneven row did not swallow the lines behind it.
  const std::vector<std::string> cases = {
      // a quote left open in the value of an item not read
      "_chemical_name_common 'iron oxide\n_cell_length_a 4.0\n" + ops,
      "_chemical_name_common\n'iron oxide\n_cell_length_a 4.0\n" + ops,
      // a loop not read with a short row, or with a quote left open
      "loop_\n_atom_site_aniso_label\n_atom_site_aniso_U_11\n_atom_site_aniso_U_22\nFe1 0.01\nO1 0.02 0.03\n\n"
      "_cell_length_a 4.0\n" + ops,
      "loop_\n_publ_author_name\n'O'Brien, J.'\n'Smith, A.\n_cell_length_a 4.0\n" + ops,
  };
  for (const std::string& text : cases) {
    const Read r = read_file(write_temp("magcif_passed_over.mcif", text));
    ASSERT_FALSE(MS::Err_MagSym) << MS::Err_MagSym_Mess << "\n" << text;
    EXPECT_NEAR(r.cell.Cell_Len[0], 4.0f, 1e-6);
    // One operator is expected. A row taken over from the skipped loop, or a lost loop header,
    // would show up here.
    EXPECT_EQ(r.g.Multip, 1);
  }
}

TEST(MagcifFiles, LoopRowsAreLinesWhenTheyDoNotMakeWholeRows) {
  // The header names six columns, the last being the occupancy. The rows of each case are appended
  // to it.
  const std::string head =
      "loop_\n_space_group_symop_magn_operation.id\n_space_group_symop_magn_operation.xyz\n"
      "1 x,y,z,+1\n2 -x,-y,-z,+1\n\n"
      "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
      "_atom_site_fract_z\n_atom_site_occupancy\n";
  struct Case {
    std::string rows;
    // o2_x belongs to the last atom, so it shows whether the rows after an irregular one are still
    // in step with the columns.
    float fe_occ, o2_x;
  };
  // The first case has 5 + 6 + 6 = 17 values, no multiple of 6, so each line is a row and Fe1 gets
  // full occupancy. The second has 5 + 7 + 6 = 18, which would divide evenly, but lines must still
  // win or O1 would slide into the row of Fe1. In the last two the 18 values do form whole rows
  // regardless of line breaks.
  const std::vector<Case> cases = {
      {"Fe1 Fe 0.1 0.2 0.3\nO1 O 0.4 0.5 0.6 1.0\nO2 O 0.7 0.8 0.9 1.0\n", 1.0f, 0.7f},  // a short row
      {"Fe1 Fe 0.1 0.2 0.3\nO1 O 0.4 0.5 0.6 1.0 extra\nO2 O 0.7 0.8 0.9 0.5\n", 1.0f, 0.7f},  // short, then long
      {"Fe1 Fe 0.1 0.2 0.3 0.5\nO1 O 0.4 0.5 0.6 1.0\nO2 O\n 0.7 0.8 0.9 1.0\n", 0.5f, 0.7f},  // a row over two lines
      {"Fe1 Fe 0.1 0.2 0.3 0.5 O1 O 0.4 0.5 0.6 1.0\nO2 O 0.7 0.8 0.9 1.0\n", 0.5f, 0.7f},  // two rows on a line
  };
  for (const Case& c : cases) {
    const Read r = read_file(write_temp("magcif_row_lines.mcif", head + c.rows));
    ASSERT_FALSE(MS::Err_MagSym) << MS::Err_MagSym_Mess << "\n" << c.rows;
    // The lookup gives null for an unknown label, so the test stops here before the pointers are
    // used below.
    ASSERT_NE(atom(r, "O1"), nullptr) << c.rows;
    ASSERT_NE(atom(r, "O2"), nullptr) << c.rows;
    EXPECT_NEAR(atom(r, "O1")->Coord[1], 0.5f, 1e-6) << c.rows;
    EXPECT_NEAR(atom(r, "Fe1")->Coord[2], 0.3f, 1e-6) << c.rows;
    EXPECT_NEAR(atom(r, "Fe1")->Occ, c.fe_occ, 1e-6) << c.rows;  // a site of 2 in a group of 2
    EXPECT_NEAR(atom(r, "O2")->Coord[0], c.o2_x, 1e-6) << c.rows;
    EXPECT_NEAR(atom(r, "O2")->Coord[2], 0.9f, 1e-6) << c.rows;
  }
}

TEST(MagcifFiles, CellOnlyWithLengthAAndMomentPartsFromTheTimeReversal) {
  // The last row ends without a line break, so a reader that takes only finished lines would lose
  // the fourth operator.
  const std::string ops =
      "loop_\n_space_group_symop_magn_operation.id\n_space_group_symop_magn_operation.xyz\n"
      "1 x,y,z,+1\n2 -x,-y,-z,+1\n3 x,y,z+1/2,-1\n4 -x,-y,-z+1/2,-1";  // rows end with the file
  // an item name in capitals is read; the length b without the length a
  // leaves the cell as it was
  Read r;
  // The 9s are marks: they show whether the cell was written to. This is also why the reader is
  // called directly, since read_file would start from a fresh cell.
  for (int i = 0; i < 3; ++i) r.cell.Cell_Len[i] = 9.0f;
  MS::Read_Magnetic_CIF(write_temp("magcif_cellb.mcif", "_CELL_LENGTH_B 4.0\n" + ops),
                        r.cell, r.g, r.atoms);
  ASSERT_FALSE(MS::Err_MagSym) << MS::Err_MagSym_Mess;
  // Without the edge a the file counts as having no cell, and the edge b it does give is not
  // stored.
  EXPECT_FALSE(r.g.M_cell);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(r.cell.Cell_Len[i], 9.0f);
  r = read_file(write_temp("magcif_cella.mcif", "_CELL_LENGTH_A 4.0(2)\n" + ops));
  ASSERT_FALSE(MS::Err_MagSym) << MS::Err_MagSym_Mess;
  EXPECT_TRUE(r.g.M_cell);
  EXPECT_NEAR(r.cell.Cell_Len[0], 4.0f, 1e-6);
  // The bracketed 2 counts in the first decimal: 2 * 0.1 = 0.2.
  EXPECT_NEAR(r.cell.Len_Sigma[0], 0.2f, 1e-6);
  // no moment column: the moment part is det(R) times the time reversal times R
  ASSERT_EQ(r.g.Multip, 4);
  const std::vector<std::string> s = op_set(r.g);
  // The inversion has det -1, so with time reversal +1 it leaves the moment as it is, and with -1
  // it reverses it.
  for (const char* want : {"x,y,z|mx,my,mz", "-x,-y,-z|mx,my,mz", "x,y,z+1/2|-mx,-my,-mz", "-x,-y,-z+1/2|-mx,-my,-mz"})
    EXPECT_NE(std::find(s.begin(), s.end(), want), s.end()) << want;
}

TEST(MagcifFiles, EachFurtherCentringAddsACopyOfEveryOperator) {
  const std::string text =
      "loop_\n_space_group_symop_magn_operation.id\n_space_group_symop_magn_operation.xyz\n"
      "1 x,y,z,+1\n2 -x,-y,z,+1\n3 -x+1/2,y,-z,-1\n4 x+1/2,-y,-z,-1\n\n"
      "loop_\n_space_group_symop_magn_centering.id\n_space_group_symop_magn_centering.xyz\n"
      "1 x,y,z,+1\n2 x+1/2,y+1/2,z,-1\n";
  const Read r = read_file(write_temp("magcif_cen8.mcif", text));
  ASSERT_FALSE(MS::Err_MagSym) << MS::Err_MagSym_Mess;
  // Four operators and two centrings, the first being the identity, give 4 * 2 = 8.
  ASSERT_EQ(r.g.Multip, 8);
  const std::vector<std::string> s = op_set(r.g);
  // Translations are brought back into the cell: for the third operator 1/2 + 1/2 = 1 drops out of
  // x and leaves -x,y+1/2,-z. Its time reversal -1 and that of the centring give +1, so the moment
  // part is -mx,my,-mz.
  for (const char* want : {"x+1/2,y+1/2,z|-mx,-my,-mz", "-x+1/2,-y+1/2,z|mx,my,-mz", "-x,y+1/2,-z|-mx,my,-mz",
                           "x,-y+1/2,-z|mx,-my,-mz"})
    EXPECT_NE(std::find(s.begin(), s.end(), want), s.end()) << want;
}

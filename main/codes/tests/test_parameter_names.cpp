// Symbolic parameter names: the examples of the naming rules as a table, and
// the driver's choice of the first place that carries a number.
#include <gtest/gtest.h>

#include "main/codes/parameter_names.h"
#include "main/codes/refinement_codes.h"

namespace {

namespace MC = Main_Codes;
using Run_Model::Control_File_Model;

// Checks the symbolic names built for atom, vector, domain, phase and pattern slots, and how the
// driver gives one name to each refined number. The word for a slot depends on the phase type and
// the pattern kind, so the tests change a few model fields and call the builder again. Those
// settings stay in force for later checks, which makes the order of the lines matter. Ten patterns
// and twelve phases allow two-digit indices.
Control_File_Model model() {
  Control_File_Model m;
  m.Npatt = 10;
  m.Nph = 12;
  Run_Model::Size_Records(m);
  m.Phase(1).Nat = 2;
  m.Atom(1).Atom_Lab = "Fe1";
  m.Atom(2).Atom_Lab = "O1";
  return m;
}

TEST(ParameterNames, AtomKvectorAndDomainNames) {
  Control_File_Model m = model();
  // The phase in the name comes from the last argument: atom 1 belongs to phase 1, yet the name
  // ends in ph2.
  EXPECT_EQ(MC::Atom_Parameter_Name(m, 1, 1, 2), "X_Fe1_ph2");
  EXPECT_EQ(MC::Atom_Parameter_Name(m, 2, 20, 1), "FF2_O1_ph1");
  // The FF index is the slot minus 18, so slot 20 gives FF2 and slot 64 gives FF46.
  EXPECT_EQ(MC::Atom_Parameter_Name(m, 2, 64, 1), "FF46_O1_ph1");
  EXPECT_EQ(MC::Atom_Parameter_Name(m, 2, 1, 12), "X_O1_ph12");
  EXPECT_EQ(MC::Atom_Parameter_Name(m, 1, 0, 1), "");
  m.Phase(3).Jbt = -4;
  EXPECT_EQ(MC::Atom_Parameter_Name(m, 1, 13, 3), "Y_RGB_Fe1_ph3");
  // Slot 13 of the same atom changes its word with Jbt alone, from Y_RGB to bet11.
  m.Phase(3).Jbt = 1;
  EXPECT_EQ(MC::Atom_Parameter_Name(m, 1, 13, 3), "bet11_Fe1_ph3");
  m.Phase(4).Isy = -2;
  m.Phase(4).Hel = 2;
  EXPECT_EQ(MC::Atom_Parameter_Name(m, 1, 6, 4), "C1_Fe1_ph4");
  m.Phase(5).Jbt = -6;
  m.Atom(1).Slots.Par(12) = 1.0f;  // MagPh exactly 1: Cartesian words
  EXPECT_EQ(MC::Atom_Parameter_Name(m, 1, 6, 5), "Rx_Fe1_ph5");
  EXPECT_EQ(MC::Kvector_Parameter_Name(2, 1, 2), "Ky_1_ph2");
  EXPECT_EQ(MC::Domain_Parameter_Name(1, 2, 3), "Pop_Chir_MagD_3_ph1");
  // The full name would take 21 characters, one over the limit of 20, so the first 16 are kept and
  // a four-character mark ends it.
  EXPECT_EQ(MC::Domain_Parameter_Name(11, 2, 12), "Pop_Chir_MagD_12 ..?");
}

TEST(ParameterNames, PhaseInPatternAndPatternNames) {
  Control_File_Model m = model();
  auto& pp = m.In_Pattern(1, 3);
  struct Case {
    int slot;
    std::string name;
  };
  const Case cw[] = {{6, "Cell_A_ph1_pat3"}, {1, "Scale_ph1_pat3"}, {3, "U-Cagl_ph1_pat3"}, {17, ""},
                     {70, "Shf7_ph1_pat3"},  {85, "PO_MDol_1_ph1_pat3"}, {94, "PO_Frac_5_ph1_pat3"},
                     {0, "PAR_unknown_ph1_pat3"}};
  pp.Npr_Phase = 7;
  for (const Case& c : cw) EXPECT_EQ(MC::Phase_Pattern_Parameter_Name(m, 1, c.slot, 3), c.name) << c.slot;
  // Slot 70 was Shf7 in the table above; this ModS value turns it into the first shift of the D4
  // group.
  m.Phase(1).ModS = 104;
  EXPECT_EQ(MC::Phase_Pattern_Parameter_Name(m, 1, 70, 3), "D4_Shf1_ph1_pat3");
  // Energy patterns: the width terms in E are named as the Caglioti terms.
  m.Pattern(3).Uni = 2;
  EXPECT_EQ(MC::Phase_Pattern_Parameter_Name(m, 1, 3, 3), "U-Cagl_ph1_pat3");
  EXPECT_EQ(MC::Phase_Pattern_Parameter_Name(m, 1, 16, 3), "Y-cos_ph1_pat3");
  pp.Irf = 4;
  m.Pattern(3).Uni = 1;
  EXPECT_EQ(MC::Phase_Pattern_Parameter_Name(m, 1, 1, 3), "Scale1_ph1_pat3");
  EXPECT_EQ(MC::Phase_Pattern_Parameter_Name(m, 1, 35, 3), "Beta0_ph1_pat3");
  EXPECT_EQ(MC::Phase_Pattern_Parameter_Name(m, 1, 40, 3), "");
  // Irf 4 still holds here, but a domain count of 3 turns slot 1 from Scale1 back to Scale.
  m.Phase(1).N_Domains = 3;
  EXPECT_EQ(MC::Phase_Pattern_Parameter_Name(m, 1, 1, 3), "Scale_ph1_pat3");
  EXPECT_EQ(MC::Phase_Pattern_Parameter_Name(m, 1, 23, 3), "Dom_x9_ph1_pat3");
  EXPECT_EQ(MC::Phase_Pattern_Parameter_Name(m, 12, 6, 10), "Cell_A_ph12_pat10");
  // Further parameters and special reflections.
  m.Phase(2).Furth = 1;
  m.Phase(2).Last_Par_Slot = 98;
  // The trailing blanks are dropped before the phase and pattern are appended.
  m.Phase(2).Further_Name = {"Gamma         "};
  EXPECT_EQ(MC::Phase_Pattern_Parameter_Name(m, 2, 98, 1), "Gamma_ph2_pat1");
  // Phase 6 has no further parameters, so slot 98 starts the special reflections. Each takes five
  // slots: reflection 2 starts at 103 and reflection 10 at 98 + 45 = 143.
  m.In_Pattern(6, 1).Nsp_Ref = 2;
  EXPECT_EQ(MC::Phase_Pattern_Parameter_Name(m, 6, 98, 1), "DHG2_ref1_ph6_pat1");
  EXPECT_EQ(MC::Phase_Pattern_Parameter_Name(m, 6, 103, 1), "DHG2_ref2_ph6_pat1");
  m.In_Pattern(10, 10).Nsp_Ref = 10;
  EXPECT_EQ(MC::Phase_Pattern_Parameter_Name(m, 10, 97 + 46, 10), "DHG2_ref10_ph10_ ..?");
  // Pattern names.
  EXPECT_EQ(MC::Pattern_Parameter_Name(m, 14, 1), "Bck_0_pat1");
  EXPECT_EQ(MC::Pattern_Parameter_Name(m, 1, 2), "Zero_pat2");
  m.Pattern(4).Uni = 1;
  EXPECT_EQ(MC::Pattern_Parameter_Name(m, 2, 4), "Dtt1_pat4");
  m.Pattern(5).Uni = 10;
  EXPECT_EQ(MC::Pattern_Parameter_Name(m, 300, 5), "Laue_flux_260_pat5");
  std::string f = "keep";
  // A zero index leaves the string untouched, while 12 and 3 give integer fields two digits and
  // one digit wide.
  MC::Index_Format(0, 3, f);
  EXPECT_EQ(f, "keep");
  MC::Index_Format(12, 3, f);
  EXPECT_EQ(f, "(a,i2,a,i1)");
}

TEST(ParameterNames, DriverNamesEachNumberAtItsFirstPlace) {
  Control_File_Model m;
  m.Npatt = 1;
  m.Nph = 1;
  Run_Model::Size_Records(m);
  m.Phase(1).Nat = 1;
  m.Atom(1).Atom_Lab = "Na";
  m.Atom(1).Slots.Code(4) = 21.0f;                // Biso, number 2
  m.In_Pattern(1, 1).Slots.Code(1) = 21.0f;       // the scale shares it: the atom names it
  // A code holds ten times the number plus a multiplier, and its sign does not affect the number:
  // -11.5 gives 1, while 9.9 gives 0.
  m.Pattern(1).Glb_Code[0] = -11.5f;              // Zero, number 1
  m.Pattern(1).Glb_Code[13] = 9.9f;               // number 0: passed over
  m.In_Pattern(1, 1).Slots.Code(6) = 41.0f;       // number 4 > n: passed over
  // Three blank names of 20 characters are prepared; number 3 has no place in the model, so its
  // entry stays blank.
  m.Arrays.NAMPAR.assign(3, std::string(20, ' '));
  MC::Build_Parameter_Names(m, 3);
  EXPECT_EQ(m.Arrays.NAMPAR[0], "Zero_pat1           ");
  EXPECT_EQ(m.Arrays.NAMPAR[1], "Biso_Na_ph1         ");
  EXPECT_EQ(m.Arrays.NAMPAR[2], std::string(20, ' '));
  const auto all = MC::List_All_Parameter_Names(m);
  EXPECT_EQ(all.size(), 13u + 6u + 5u + 1800u);
  // The list counts from 0 and slots from 1, so entry 13 is pattern slot 14.
  EXPECT_EQ(all[13], "Bck_0_pat1");
}

}  // namespace

// The reset of the model before the general section.
#include <gtest/gtest.h>

#include "main/model/control_model.h"

namespace {

using Run_Model::Control_File_Model;

TEST(ModelReset, StartValuesAndWhatTheHeadKeeps) {
  Control_File_Model m;
  m.Npatt = 2;
  m.Title = "kept";
  m.Pattern(1).W_PAT = 0.7f;
  m.Pattern(2).Pat_Flag = 0;
  m.Pattern(1).Dat_Name = "data";
  m.Pattern(1).Ioc = 5;
  m.NCY = 9;
  m.Phase(1).Mag_Only = -1;
  m.Phase(1).Content_Flag = -1;
  m.Phase(2).Max_Dst = 9.0f;
  m.Atom(3).Atom_Lab = "old";
  Run_Model::Init_Control_Model(m);
  EXPECT_EQ(m.Title, "kept");
  EXPECT_FLOAT_EQ(m.Pattern(1).W_PAT, 0.7f);
  EXPECT_EQ(m.Pattern(2).Pat_Flag, 0);
  EXPECT_EQ(m.Pattern(1).Dat_Name, "data");
  EXPECT_EQ(m.Pattern(1).Ioc, 1);
  EXPECT_EQ(m.Pcr, 1);
  EXPECT_EQ(m.NCY, 1);
  EXPECT_EQ(m.Pattern(1).Ls2, 0);
  EXPECT_FLOAT_EQ(m.Pattern(1).Lambda[0], 1.54056f);
  EXPECT_FLOAT_EQ(m.Pattern(1).Lambda[1], 1.54439f);
  EXPECT_FLOAT_EQ(m.Pattern(1).Lambda_Weight[1], 0.5f);
  EXPECT_FLOAT_EQ(m.Pattern(2).Lambda[0], 0.0f);
  EXPECT_EQ(m.Pattern(2).Job, 2);
  EXPECT_EQ(m.Pattern(2).Npr, 7);
  EXPECT_FLOAT_EQ(m.Pattern(2).Thmax, 150.0f);
  // Phase fields: fresh, the flags of an earlier job included.
  EXPECT_EQ(m.Phase(1).Mag_Only, 0);
  EXPECT_EQ(m.Phase(1).Content_Flag, 0);
  EXPECT_EQ(m.Phase(1).Last_Par_Slot, 97);
  EXPECT_FLOAT_EQ(m.Phase(2).Max_Dst, 2.5f);
  EXPECT_FLOAT_EQ(m.Phase(2).Max_Amplitude, 2.0f);
  EXPECT_EQ(m.Phase(2).K_Equiv_Flag, "");
  EXPECT_EQ(m.Atom_Count(), 0);
  const auto& s = m.In_Pattern(1, 1).Slots;
  EXPECT_EQ(m.In_Pattern(1, 1).Jtyp, 2);
  EXPECT_FLOAT_EQ(s.Par(1), 0.001f);
  EXPECT_FLOAT_EQ(s.Par(3), 0.004133f);
  EXPECT_FLOAT_EQ(s.Par(4), -0.007618f);
  EXPECT_FLOAT_EQ(s.Par(5), 0.006255f);
  EXPECT_FLOAT_EQ(s.Par(15), 0.018961f);
  EXPECT_EQ(m.In_Pattern(2, 1).Jtyp, 0);
  EXPECT_FLOAT_EQ(m.In_Pattern(2, 1).Slots.Par(1), 0.0f);
}

TEST(ModelRecords, SlotsGrowToTheSlotUsedWithinTheLimit) {
  Run_Model::Slot_Table t(Run_Model::MPAR, 97);
  EXPECT_EQ(t.Size(), 97);
  t.Par(150) = 2.0f;
  EXPECT_EQ(t.Size(), 150);
  EXPECT_FLOAT_EQ(t.Code(120), 0.0f);
  const Run_Model::Slot_Table& c = t;
  EXPECT_FLOAT_EQ(c.Par(1000), 0.0f);  // a slot never used reads 0 without growing
  EXPECT_EQ(t.Size(), 150);
  EXPECT_DEATH(t.Par(1801), "parameter slot index 1801 outside 1..1800");
  Control_File_Model m;
  EXPECT_DEATH(m.Pattern(81), "pattern index 81 outside 1..80");
  m.Nph = 2;
  m.Phase(1).Nat = 3;
  m.Phase(2).Nat = 4;
  EXPECT_EQ(m.Atom_Offset(2), 3);
  EXPECT_EQ(m.Atom_Offset(3), 7);
}

}  // namespace

namespace {

// The layer-axis coordinate turned from angstroms to a fraction: every atom's
// in a plain phase; in a rigid-body phase only the origin on the first atom
// of each body (slots 12 to 14), not the body's other atoms nor free atoms.
TEST(LayeredPhase, OnlyTheOriginOfEachRigidBodyIsConverted) {
  Run_Model::Phase_Record ph;
  ph.Layer_Axis = 3;
  Run_Model::Atom_Record a;
  const struct {
    int jbt;
    const char* label;
    int slot;
  } cases[] = {{0, "Zn", 3}, {0, "C1", 3}, {4, "C1", 14}, {4, "C12", 0}, {4, "C2", 0}, {4, "Zn", 0}, {-4, "O1", 14}};
  for (const auto& c : cases) {
    ph.Jbt = c.jbt;
    a.Atom_Lab = c.label;
    EXPECT_EQ(Run_Model::Layer_Slot(ph, a), c.slot) << c.jbt << " " << c.label;
  }
  ph.Layer_Axis = 0;
  EXPECT_EQ(Run_Model::Layer_Slot(ph, a), 0);
}

}  // namespace

// Symbolic names decoded back to their places: the rules as a table, names
// that are refused or damaged, and every name the builders give for the
// bundled examples (and the reader's fixtures) read back to the place it was
// built from.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/findfmt.h"
#include "main/codes/parameter_names.h"
#include "main/reader/control_reader.h"

namespace {

namespace fs = std::filesystem;
namespace MC = Main_Codes;
using MC::Parameter_Place;
using Run_Model::Control_File_Model;

// Phase 1: O1, O12, Fe1, Mn1; phase 2 (conical, Jbt 5): Fe1 and a further
// parameter Gamma; phase 1 has two special reflections in pattern 1.
Control_File_Model model() {
  Control_File_Model m;
  m.Npatt = 2;
  m.Nph = 2;
  Run_Model::Size_Records(m);
  const char* labels[] = {"O1", "O12", "Fe1", "Mn1", "Fe1"};
  for (int i = 1; i <= 5; ++i) m.Atom(i).Atom_Lab = labels[i - 1];
  m.Phase(1).Nat = 4;
  m.Phase(2).Nat = 1;
  m.Phase(2).Jbt = 5;
  m.Phase(2).Furth = 1;
  m.Phase(2).Further_Name = {"Gamma         "};
  m.Phase(2).Last_Par_Slot = 98;
  m.In_Pattern(1, 1).Nsp_Ref = 2;
  return m;
}

Parameter_Place place(int kind, int slot, int atom, int vector, int phase, int pattern) {
  return {kind, slot, atom, vector, phase, pattern};
}

TEST(ParameterDecoding, NamesGiveTheirPlaces) {
  const Control_File_Model m = model();
  const struct {
    const char* name;
    Parameter_Place want;
  } cases[] = {
      {"X_RGB_Fe1_ph1", place(2, 12, 3, 0, 1, 0)},  // the longer word beats X_
      {"X_Fe1_ph2", place(2, 1, 5, 0, 2, 0)},       // the atom of the named phase
      {"Rx_Mn1_ph1", place(2, 6, 4, 0, 1, 0)},
      {"Occ_O12_ph1", place(2, 5, 2, 0, 1, 0)},
      {"Occ_O1_ph1", place(2, 5, 1, 0, 1, 0)},
      {"FF3_O1_ph1", place(2, 21, 1, 0, 1, 0)},
      {"FF46_O1_ph1", place(2, 64, 1, 0, 1, 0)},
      {"bet11_Fe1_ph1", place(2, 13, 3, 0, 1, 0)},
      {"Mphas_Fe1_ph1", place(2, 12, 3, 0, 1, 0)},
      {"Mphas_Fe1_ph2", place(2, 8, 5, 0, 2, 0)},  // a conical phase writes Mphas_ for slot 8
      {"  Biso_O1_ph1   ", place(2, 4, 1, 0, 1, 0)},
      {"Kz_2_ph1", place(4, 3, 0, 2, 1, 0)},
      {"Kx_12_ph16", place(4, 1, 0, 12, 16, 0)},
      {"Dtt1t_pat2", place(1, 5, 0, 0, 0, 2)},
      {"Dtt1_pat2", place(1, 2, 0, 0, 0, 2)},
      {"Lambda_pat1", place(1, 9, 0, 0, 0, 1)},
      {"Lambda_rat_pat1", place(1, 13, 0, 0, 0, 1)},
      {"Bck_3_pat1", place(1, 17, 0, 0, 0, 1)},
      {"Bck_0_pat80", place(1, 14, 0, 0, 0, 80)},
      {"zero_pat1", place(1, 1, 0, 0, 0, 1)},  // words in any case
      {"Scale10_ph1_pat1", place(3, 23, 0, 0, 1, 1)},
      {"Scale_ph1_pat1", place(3, 1, 0, 0, 1, 1)},
      {"Scale1_ph1_pat1", place(3, 1, 0, 0, 1, 1)},
      {"Scale24_ph1_pat1", place(3, 38, 0, 0, 1, 1)},
      {"U-Cagl_ph1_pat2", place(3, 3, 0, 0, 1, 2)},
      {"Strain15_ph1_pat1", place(3, 32, 0, 0, 1, 1)},
      {"Size9_ph1_pat1", place(3, 59, 0, 0, 1, 1)},
      {"Beta0t_ph1_pat1", place(3, 61, 0, 0, 1, 1)},
      {"Cell_F_ph12_pat10", place(3, 11, 0, 0, 12, 10)},
      {"Shf1_ph1_pat1", place(3, 64, 0, 0, 1, 1)},
      {"Shf7_ph1_pat1", place(3, 70, 0, 0, 1, 1)},  // the index is read
      {"D2_Shf6_ph1_pat1", place(3, 69, 0, 0, 1, 1)},
      {"D4_Shf1_ph1_pat1", place(3, 70, 0, 0, 1, 1)},
      {"PO_MDol_1_ph1_pat1", place(3, 85, 0, 0, 1, 1)},
      {"PO_Frac_5_ph1_pat1", place(3, 94, 0, 0, 1, 1)},
      {"phSySin_ph1_pat1", place(3, 97, 0, 0, 1, 1)},
      {"Gamma_ph2_pat1", place(3, 98, 0, 0, 2, 1)},
      {"DYG2_ref1_ph1_pat1", place(3, 102, 0, 0, 1, 1)},
      {"DHG2_ref2_ph1_pat1", place(3, 103, 0, 0, 1, 1)},
      {"Scale_ph9_pat9", place(3, 1, 0, 0, 9, 9)},  // numbers are the caller's to check
  };
  for (const auto& c : cases) {
    int status = -99;
    EXPECT_EQ(MC::Decode_Parameter_Name(m, c.name, status), c.want) << c.name;
    EXPECT_EQ(status, 0) << c.name;
  }
}

// Names outside the decoded set and damaged names: status 1 and a zero
// place, or the status of a number that cannot be read.
TEST(ParameterDecoding, RefusedAndDamagedNames) {
  const Control_File_Model m = model();
  const struct {
    const char* name;
    int status;
  } cases[] = {
      {"Pop_MagD_1_ph1", MC::Name_Not_Recognised},
      {"Laue_flux_3_pat1", MC::Name_Not_Recognised},
      {"PhCon_Fe1_ph2", MC::Name_Not_Recognised},
      {"ThCon_Fe1_ph2", MC::Name_Not_Recognised},
      {"Dom_x1_ph1_pat1", MC::Name_Not_Recognised},
      {"x-Lamb1_2_ph1_pat1", MC::Name_Not_Recognised},
      {"Chir_frac_ph1_pat1", MC::Name_Not_Recognised},
      {"kx_2_ph1", MC::Name_Not_Recognised},        // lower-case k: an atom name without a word
      {"SCALE_PH1_PAT1", MC::Name_Not_Recognised},  // no "_pat": no phase-in-pattern name
      {"", MC::Name_Not_Recognised},
      {"X_Fe2_ph1", MC::Name_Not_Recognised},  // no such atom in the phase
      {"X_Mn1_ph2", MC::Name_Not_Recognised},  // an atom of another phase
      {"X_fe1_ph1", MC::Name_Not_Recognised},  // labels keep their case
      {"X_Fe1_ph3", MC::Name_Not_Recognised},  // a phase the model lacks
      {"X__ph1", MC::Name_Not_Recognised},
      {"X_Fe1", MC::Name_Not_Recognised},  // no phase
      {"FF0_O1_ph1", MC::Name_Not_Recognised},
      {"FF47_O1_ph1", MC::Name_Not_Recognised},
      {"FFx_O1_ph1", MC::Name_Not_Recognised},
      {"Zero1_pat1", MC::Name_Not_Recognised},  // characters after the word
      {"Zerro_pat1", MC::Name_Not_Recognised},
      {"Bck_287_pat1", MC::Name_Not_Recognised},  // beyond the 300 slots
      {"Scale99_ph1_pat1", MC::Name_Not_Recognised},
      {"Shf22_ph1_pat1", MC::Name_Not_Recognised},
      {"PO_Frac_6_ph1_pat1", MC::Name_Not_Recognised},
      {"DHG2_ref1_ph1_pat2", MC::Name_Not_Recognised},  // no special reflection there
      {"Gamma_ph1_pat1", MC::Name_Not_Recognised},      // the further name of phase 2
      {"Kx_1", MC::Name_Not_Recognised},
      {"Kx1_ph1", MC::Name_Not_Recognised},
      {"Zero_pat", MC::Name_No_Number},
      {"Zero_patX", MC::Name_Bad_Number},
      {"Bck_x_pat1", MC::Name_Bad_Number},
      {"Scale_ph_pat1", MC::Name_No_Number},
      {"Scale_ph1x_pat1", MC::Name_Bad_Number},
      {"Kx__ph1", MC::Name_No_Number},
      {"Kx_1_ph1.5", MC::Name_Bad_Number},
  };
  for (const auto& c : cases) {
    int status = 0;
    const Parameter_Place p = MC::Decode_Parameter_Name(m, c.name, status);
    EXPECT_EQ(status, c.status) << c.name;
    if (c.status == MC::Name_Not_Recognised) {
      EXPECT_EQ(p, Parameter_Place{}) << c.name;
    }
  }
  // A number that cannot be read leaves its field 0 and the rest decoded; a
  // later good number does not clear the status.
  int status = 0;
  EXPECT_EQ(MC::Decode_Parameter_Name(m, "Scale_phX_pat2", status), place(3, 1, 0, 0, 0, 2));
  EXPECT_EQ(status, MC::Name_Bad_Number);
  EXPECT_EQ(MC::Decode_Parameter_Name(m, "Bck_x_pat1", status), place(1, 0, 0, 0, 0, 1));
}

// ---- Every name the builders give for the examples, decoded back

bool read_example(const fs::path& pcr, Control_File_Model& m) {
  static std::ostringstream sink;
  m.Screen = &sink;
  m.Job_Code = pcr.stem().string();
  m.Pattern(1).Dat_Name = m.Job_Code;
  if (!fortran_io::open_unit(1, pcr.filename().string(), fortran_io::UnitMode::Read)) return false;
  TELK_String_Utilities::Init_FindFMT();
  Pcr_Reader::Read_Control_File(m, 1);
  fortran_io::close_unit(1);
  return TELK_String_Utilities::FindFMT_Status == 0 && !m.Main_Error;
}

// Words that the decoder leaves out, and names cut to fit.
bool outside_the_decoder(const std::string& n) {
  for (const char* w : {"PhCon_", "ThCon_", "Dom_x", "x-Lamb1_2", "Chir_frac", "PAR_unknown", "GLB_unknown", "PVK_unknown"})
    if (n.rfind(w, 0) == 0) return true;
  return n.find(" ..?") != std::string::npos;
}

TEST(ParameterDecoding, EveryNameOfTheExamplesComesBackToItsPlace) {
  // The example folders, and the reader's fixtures for magnetic phases
  // with propagation vectors.
  std::vector<fs::path> folders;
  for (const auto& dir : fs::directory_iterator(fs::path(TELK_SOURCE_DIR) / "examples"))
    if (dir.is_directory()) folders.push_back(dir.path());
  folders.push_back(fs::path(TELK_SOURCE_DIR) / "main/reader/tests/data");
  const fs::path here = fs::current_path();
  int files = 0, names = 0;
  std::map<int, int> kinds;
  for (const fs::path& dir : folders) {
    for (const auto& f : fs::directory_iterator(dir)) {
      if (f.path().extension() != ".pcr") continue;
      fs::current_path(dir);
      Control_File_Model m;
      const bool ok = read_example(f.path(), m);
      fs::current_path(here);
      if (!ok) continue;  // a file that needs the run's own files first
      ++files;
      // The first place that gives each name is the one it must decode to
      // (two atoms of one label share their names).
      std::map<std::string, Parameter_Place> first;
      // A name is built at 20 characters and at 30: one that differs was cut.
      auto offer = [&](auto build, const Parameter_Place& p) {
        const std::string name = build(20);
        if (!name.empty() && name == build(30) && !outside_the_decoder(name)) first.emplace(name, p);
      };
      for (int k = 1; k <= m.Npatt; ++k) {
        if (m.Pattern(k).Uni != 10)
          for (int s = 1; s <= Run_Model::NGL; ++s)
            offer([&](int l) { return MC::Pattern_Parameter_Name(m, s, k, l); }, place(1, s, 0, 0, 0, k));
        for (int n = 1; n <= m.Nph; ++n)
          for (int s = 1; s <= Run_Model::MPAR; ++s)
            offer([&](int l) { return MC::Phase_Pattern_Parameter_Name(m, n, s, k, l); }, place(3, s, 0, 0, n, k));
      }
      for (int n = 1; n <= m.Nph; ++n) {
        for (int i = 1; i <= m.Phase(n).Nat; ++i)
          for (int s = 1; s <= Run_Model::NAT_P; ++s) {
            const int a = m.Atom_Offset(n) + i;
            offer([&](int l) { return MC::Atom_Parameter_Name(m, a, s, n, l); }, place(2, s, a, 0, n, 0));
          }
        for (int v = 1; v <= static_cast<int>(m.Phase(n).Kvec.size()); ++v)
          for (int c = 1; c <= 3; ++c)
            offer([&](int l) { return MC::Kvector_Parameter_Name(n, v, c, l); }, place(4, c, 0, v, n, 0));
      }
      for (const auto& [name, p] : first) {
        int status = -99;
        EXPECT_EQ(MC::Decode_Parameter_Name(m, name, status), p) << f.path().filename() << " " << name;
        EXPECT_EQ(status, 0) << f.path().filename() << " " << name;
        ++names, ++kinds[p.kind];
      }
    }
  }
  EXPECT_GE(files, 10);
  EXPECT_GT(names, 5000);
  EXPECT_EQ(kinds.size(), 4u) << "names of every kind";
  for (const auto& [kind, count] : kinds) std::cout << "kind " << kind << ": " << count << " names\n";
}

}  // namespace

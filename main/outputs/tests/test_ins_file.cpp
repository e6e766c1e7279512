// The SHELX file of a refinement: its LATT and SYMM cards read back by the
// library's SHELX reader give the phase's group, a centring without a SHELX
// number (axes a+b,-a+b,c; R on permuted axes) included.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lib/io/structure_files/structure_files.h"
#include "lib/maths/strings/findfmt.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/symmetry/spacegroups/sg_builders.h"
#include "main/outputs/ins_file.h"
#include "main/reader/control_reader.h"
#include "main/outputs/tests/example_model.h"
#include "tests/support/work_dir.h"

namespace {

using Run_Model::Control_File_Model;
namespace CS = TELK_Crystallographic_Symmetry;

// The example model supplies what the writer needs besides the group, and each case then replaces
// the group of phase 1 in place. The case without generators has to come first, since it checks
// the group as read and the later cases overwrite it.
TEST(InsFile, CardsReadBackAsThePhasesGroup) {
  Control_File_Model m;
  std::ostringstream screen;
  ASSERT_NO_FATAL_FAILURE(test_support::read_example_model(m, screen, "brucite"));
  test_support::WorkDir here("insfile");
  // A negative LATT marks a group without an inversion centre, and its size gives the centring, 1
  // for P and 2 for I. The shift x+1/2,y,z has no number of its own, so that case expects -1 and
  // its centring has to come back through the SYMM cards.
  struct Case {
    const char* what;
    std::vector<std::string> gens;
    const char* latt;
  } cases[] = {{"P -3 m 1", {}, "LATT   1"},
               {"C 1 2 1 on a+b,-a+b,c", {"y,x,-z", "x,y+1/2,z", "x+1/2,y,z"}, "LATT  -1"},
               {"R 3 on b,c,a", {"-x+z,y,-x", "x+1/3,y+1/3,z+2/3"}, "LATT  -1"},
               {"I 2 2 2", {"-x,-y,z", "-x,y,-z", "x+1/2,y+1/2,z+1/2"}, "LATT  -2"}};
  for (const Case& c : cases) {
    auto& sg = m.Phase(1).SpG;
    if (!c.gens.empty()) {
      CS::Set_SpaceGroup("", sg, c.gens, static_cast<int>(c.gens.size()), "GEN");
      ASSERT_FALSE(CS::Symm_Error_Flag) << c.what << ": " << CS::Symm_Error_Text;
    }
    std::string text, why;
    ASSERT_TRUE(Final_Outputs::Ins_File_Lines(m, 1, text, why)) << c.what << ": " << why;
    // The newlines on both sides make this a match of the whole card, not of the start of a longer
    // one.
    EXPECT_NE(text.find(std::string("\n") + c.latt + "\n"), std::string::npos) << c.what << "\n" << text;
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is read back below.
    std::ofstream("g.ins") << text;
    TELK_Crystal_Metrics::Cell_Type cell;
    CS::Space_Group_Type back;
    TELK_Atoms::Atom_List_Type atoms;
    const std::string mode = "SHX";
    TELK_Structure_Files::Init_Err_XtalFile();
    TELK_Structure_Files::Read_Xtal_Structure("g.ins", cell, back, atoms, &mode);
    EXPECT_EQ(back.General_Multip, sg.General_Multip) << c.what << "\n" << text;
    EXPECT_TRUE(CS::Spgr_Equal(back, sg)) << c.what;
  }
}

}  // namespace

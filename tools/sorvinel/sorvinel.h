// TELK_Sorvinel: the space-group checker.  Every setting of a crystal system
// is tested against the systematic absences of an observed reflection list
// (single-crystal lists in SHELX, free or CIF layout, or powder integrated
// intensities); the settings that remain possible are reported on the screen
// and in the job's ".spg" file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace TELK_Sorvinel {

struct Group_Test_Settings {
  std::string code;             // the result file is code + ".spg"
  std::string title;
  std::string reflection_file;  // without directory
  std::string input_file;
  float wavelength = 0.0f;
  std::array<float, 3> cell_lengths{};
  std::array<float, 3> cell_angles{};
  char system_letter = 'M';  // M O T R H C; blank: no system chosen
  char centred_answer = 'y';
  bool test_centred = true;
  float sigma_factor = 3.0f;
  float threshold = 3.0f;  // percent of the strongest intensity
  float maximum_angle = 40.0f;
  float width_factor = 1.5f;
  bool powder = false;
  bool cif_selected = false;
  int list_format = 0;  // 0 fixed columns, 1 free format, 2 CIF
  std::string work_directory;
  int error_flag = 0;
};

struct Test_Reflection {
  std::array<int, 3> hkl{};
  std::int16_t good = 0;
  float intensity = 0.0f;
  float sigma = 0.0f;
  float two_theta = 0.0f;
  float fwhm = 0.0f;
};

struct Test_Reflection_List {
  std::vector<Test_Reflection> ref;  // nref = ref.size()
  float max_intensity = 0.0f;
};

// One setting that survived the test.
struct Accepted_Setting {
  int position = 0;  // in the 612-entry settings table
  int number = 0;    // International Tables number
  std::string hm;    // as printed in the table ("P 21/c")
  std::string hall;  // first 15 characters
  int absences = 0;  // single crystal: consistent absences
  int n_peaks = 0;   // powder: distinct allowed peak positions
  float merit = 0.0f;
};

// What a test produced: the lines of the screen and of the result file, and
// the accepted settings in the order of the table.  A run that ends early
// (too few good reflections) has ended true and its message in stop_text.
struct Group_Test_Report {
  std::vector<std::string> screen;
  std::vector<std::string> file;
  std::vector<Accepted_Setting> accepted;  // report order
  int n_good = 0;
  bool ended = false;
  bool program_ends = false;  // too few good reflections: the stop ends the program, dialog included
  std::string stop_text;
};

// Range of table positions of a system letter; false for an unknown letter.
bool System_Range(char letter, std::string& name, int& first, int& last);

// Checks that a run can start: a known system, and for powder data a
// positive wavelength and a cell the metric accepts.  The message is empty
// when the run may go on.
std::string Check_Run_Settings(const Group_Test_Settings& s);

// The test proper on a filled list; the threshold of the settings becomes
// the absolute threshold.
Group_Test_Report Test_Space_Groups(Group_Test_Settings& s, Test_Reflection_List& list);

// Readers of the four layouts.  False with a message on a refused file.
bool Read_Single_Crystal_List(std::istream& in, int list_format, Test_Reflection_List& list);
bool Read_CIF_Reflections(std::istream& in, Test_Reflection_List& list);
bool Read_Powder_List(std::istream& in, const std::string& name, Group_Test_Settings& s,
                      Test_Reflection_List& list, std::string& message);

// The Run button: resolves and reads the reflection file, tests, shows the
// report in the Info Window and writes <code>.spg whole.  Returns false
// (after an error box) when the run was refused or ended early.
bool Run_Group_Test(Group_Test_Settings& s, Group_Test_Report* report = nullptr);

// What a picked reflection file tells the dialog.
enum class File_Kind { None, Powder, Single_Crystal, CIF };
struct Reflection_File_Findings {
  File_Kind kind = File_Kind::None;
  bool has_wavelength = false;
  float wavelength = 0.0f;
  std::string wavelength_format;  // "(f12.4)" from a list header, "(f12.5)" for a CIF
  bool has_cell = false;
  std::string cell_text;
  int system_entry = 0;  // 1-6 of the system list; 0 none
};
// current_wavelength is returned for a CIF that gives none.
Reflection_File_Findings Inspect_Reflection_File(const std::string& name, bool cif, float current_wavelength);
// The value of a CIF item; found is false when missing, blank or "?".
std::string Read_CIF_Item_Value(std::istream& in, const std::string& item, bool& found);
// key "wave" or "symmetry"; blank when nothing was found.
std::string Get_CIF_Info_Value(std::istream& in, const std::string& key);

// Fills the settings from the keyword file named by input_file.
void Read_Group_Test_Input(Group_Test_Settings& s);

}  // namespace TELK_Sorvinel

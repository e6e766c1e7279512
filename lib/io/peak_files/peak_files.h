// Background points and peak files of the plotting programs: the background
// points file (.bgr) read and written, and the peak lists for the indexing
// and propagation-vector programs (plain list, TREOR .inp, indexing .dic, ITO .ito, the propagation-vector search .sat).
// Writers replace the file whole; a failed write leaves it as it was.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace TELK_Peak_Files {

struct Background_Point {
  float x = 0, y = 0;
};
struct Peak_Entry {
  float position = 0, intensity = 0, background = 0;
};

// ---- Background points file: "! Data file : ...", "! Format    : ...",
// a heading, then one line of two F15.5 values per point; every line ends
// with `line_end`.
std::string Background_Points_Text(const std::string& data_file, const std::string& format,
                                   const std::vector<Background_Point>& points, const std::string& line_end = "\n");
bool Write_Background_Points_File(const std::string& path, const std::string& data_file, const std::string& format,
                                  const std::vector<Background_Point>& points, std::string* why = nullptr,
                                  const std::string& line_end = "\n");
// Lines that begin with "!" (after blanks) or are blank are skipped; every
// other line holds x and y.  False with "FILE, line N: ..." on a bad line.
bool Read_Background_Points_File(const std::string& path, std::vector<Background_Point>& points, std::string& message);

// ---- Peak list ("FreeFormat"): the same header, then 3F15.5 per peak.
std::string Peak_List_Text(const std::string& data_file, const std::string& format,
                           const std::vector<Peak_Entry>& peaks);

// ---- TREOR input (.inp).
struct Treor_Input {
  std::string file_name, instrument, title;
  float wave1 = 0, wave2 = 0, ratio = 0;  // the "! WAVE:" comment
  int choice = 2;                        // spacing type: 1 theta, 2 2theta, 3 d
  float wave = 1.540599f, mono = 125.0f, vol = 1500.0f, cem = 20.0f, merit = 10.0f;
};
std::string Treor_Text(const Treor_Input& in, const std::vector<Peak_Entry>& peaks);

// ---- Powder-indexing input (.dic).
struct Dic_Input {
  std::string date, file_name, instrument, title;
  float wave1 = 0, wave2 = 0, ratio = 0;  // the "! WAVE:" comment
  int lines = 0, spacing = 2;             // lines used; 1 theta, 2 2theta, 3 d, 4 Q
  std::array<int, 6> symmetry{1, 1, 1, 1, 0, 0};  // cubic ... triclinic
  float amax = 25, bmax = 25, cmax = 25, volmin = 0, volmax = 2500, bemin = 90, bemax = 125;
  float wave = 1.540599f, poimol = 0, dens = 0, delden = 0, eps = 0.03f, fom = 10;
  int impurities = 0;
  bool zero_search = false, zero_refinement = true, option = false;
};
std::string Dic_Text(const Dic_Input& in, const std::vector<Peak_Entry>& peaks);

// ---- ITO input (.ito).
struct Ito_Input {
  std::string title;
  float wave = 1.540599f, zero = 0.0f;
};
std::string Ito_Text(const Ito_Input& in, const std::vector<Peak_Entry>& peaks);

// ---- Propagation-vector search input (.sat).
struct Sat_Input {
  std::string date, data_file, title, lattice, cell;
  int output = 1;          // 1 short, 2 long, 3 none
  bool commensurate = false;
  std::string variable;    // the first profile's: "2theta", "TOF" or other
  std::string wave, tolerance, k_range, points;  // the dialog's fields as typed
  std::string list_variable = "----";            // the plot's x variable
};
std::string Sat_Text(const Sat_Input& in, const std::vector<Peak_Entry>& peaks);
// The title, lattice type and cell of the dialog preset from a title that
// may hold "CELL:" and "SPGR:".
void Sat_Presets(const std::string& title, std::string& name, std::string& lattice, std::string& cell);
// "dd/mm/yyyy at hh:mm:ss" as (I2,A,I2,A,I4,A,3(I2,A)).
std::string Peak_File_Date();

// The text replaces the file whole; false with why.
bool Write_Peak_Text_File(const std::string& path, const std::string& text, std::string* why = nullptr);

}  // namespace TELK_Peak_Files

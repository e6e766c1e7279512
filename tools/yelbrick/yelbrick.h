// yelbrick: numors of the diffractometers to pattern files (console).
//
// One option record per command, filled by Read_Options; one run record for
// the program (console, log, instruction file, buffer file, clocks).  Every
// console line goes through Retrieval_Run::say.
#pragma once

#include <array>
#include <fstream>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lib/io/instrument_data/instrument_data.h"

namespace TELK_Yelbrick {

enum class Instrument_Kind {
  unknown,
  banana,
  detector_bank,
  vertical_cells,
  scan_detectors,
  single_crystal_small,
  single_crystal_large
};

struct Instrument_Entry {
  Instrument_Kind kind = Instrument_Kind::unknown;
  bool powder = true;
};

// The instrument names and their kinds: Docs/retrieval_instruments.txt of
// the suite directory, else the built-in table of the same content.
std::map<std::string, Instrument_Entry> Load_Instrument_Kinds();
Instrument_Kind Kind_From_Word(const std::string& word);

inline constexpr int kMaxDetectors = 128;
inline constexpr int kMaxCells = 6400;
inline constexpr int kMaxBlocks = 5;

struct Retrieval_Options {
  std::string instrument;
  bool powder = true;
  int n_blocks = 0;
  std::array<int, kMaxBlocks> num_first{};
  std::array<int, kMaxBlocks> num_last{};
  int num_step = 1;
  bool skip_multiples = false;
  int skip_modulus = 0;
  std::string data_dir;
  // initial: kept from command to command of an instruction file
  std::string ub_file;
  TELK_Instrument_Data::Mat3 ub_matrix{};
  bool ub_from_file = false;
  float ub_wavelength = 0.0f;
  bool ub_wavelength_read = false;
  bool verbose = false;
  bool add = false;
  int add_count = 0;  // initial
  float add_dtemp = 0.0f;
  std::string cal_file;
  float zero_shift = 0.0f;      // initial
  bool cal_angles = false;      // initial
  bool permute_alphas = false;  // initial
  int out_format = 1;
  bool format_given = false;
  int year = 0, cycle = 0;
  bool year_cycle = false;
  std::vector<bool> excl_det = std::vector<bool>(kMaxDetectors, false);  // initial
  std::vector<bool> excl_cell = std::vector<bool>(kMaxCells, false);     // initial
  std::string code;
  float norm_value = -1.0f;
  float norm_signed = 0.0f;  // initial
  float xmin = 0.0f, xmax = 0.0f;             // initial
  bool xmin_given = false, xmax_given = false;  // initial
  float vert_percent = 100.0f;                  // initial
  bool temp_label = false;
  int det_number = 0;
  bool info_only = false;
  std::string instr_file;
};

// Fields that start each command anew; the "initial" ones are kept.
void Reset_Options(Retrieval_Options& opt);

struct Retrieval_Run {
  Retrieval_Run(std::ostream& console, std::istream& keyboard);
  std::ostream& con;
  std::istream& in;
  Retrieval_Options opt;
  std::map<std::string, Instrument_Entry> instruments;
  std::ofstream log;
  std::string log_name = "yelbrick.log";
  std::ifstream instr;
  bool from_file = false;
  int commands_done = 0;
  double t_start = 0.0, t_command = 0.0;
  std::string buf_name;                // the buffer file of the command, blank when none
  std::vector<std::string> buf_lines;  // written whole at the end of the command
  int files_failed = 0;                // output files not written: the run does not end as a success
  bool ended = false;                  // the program has ended (information run, error)
  int status = 0;

  void say(const std::string& line);             // console
  void note(const std::string& line);            // log
  void both(const std::string& line);            // console and log
  void error(const std::string& message);        // an error line on the console
  void finish(int exit_status);                  // the Enter prompt, then the end
};

// Returns 0 on success, 1 on failure (messages given through the run).
int Read_Options(Retrieval_Run& run, const std::string& text);
// The option words Read_Options knows ("-ins", "-num", ...).
const std::vector<std::string>& Option_Words();
void Write_Help(Retrieval_Run& run);

// One command: numors found, read, then the information table or the
// grouping and output files.
void Run_Command(Retrieval_Run& run);
// Grouping and output of the numors read by one command.
void Group_And_Write(Retrieval_Run& run, std::vector<TELK_Instrument_Data::Powder_Numor_Type>& numors, int k);
// Single-crystal numors: grouping, orientation and detector set, then the volume.
void Group_And_Write(Retrieval_Run& run, std::vector<TELK_Instrument_Data::SXTAL_Numor_Type>& numors, int k);

// The I(qh,qk,ql) volume of n single-crystal numors, its limits and
// divisions asked on the console, written to Z_hkl_<first>_<last>.bin.
// The current orientation and detector geometry must be set.
void Build_HKL_Volume(Retrieval_Run& run, const std::vector<TELK_Instrument_Data::SXTAL_Numor_Type>& numors, int n);

// The detector image of the active numors (128 tubes of 128 cells), written
// to <instrument>.bin, and its central band integrated into pattern.  Failure:
// the instrument-data error state, the pattern empty, no file.  Without a
// calibration every cell takes part with efficiency 1.  norm: the monitor
// (positive) or counting time (negative) every frame is normalised to;
// without it the monitor of the first frame that has one.
void Integrate_2D_Powder_Detector(Retrieval_Run& run, const std::vector<TELK_Instrument_Data::Powder_Numor_Type>& numors,
                                  int k, const std::vector<bool>& active, const std::vector<bool>& excl_det,
                                  TELK_Pattern_Files::Diffraction_Pattern& pattern, const float* norm = nullptr,
                                  const float* vert_percent = nullptr,
                                  const TELK_Instrument_Data::Calibration_Detector_Type* cal = nullptr);
// calib_<instrument>.bin: 1000 x the efficiency of each active cell, 0 elsewhere.
void Write_Calibration_Image(Retrieval_Run& run, const TELK_Instrument_Data::Calibration_Detector_Type& cal);

// The whole program; args without the program's own name.  Returns the exit
// status: 0 after a normal end only.
int Run_Yelbrick(const std::vector<std::string>& args, std::ostream& console, std::istream& keyboard);

}  // namespace TELK_Yelbrick

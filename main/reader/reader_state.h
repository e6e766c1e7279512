// Internal helpers of the control-file reader: the line state of one
// reading, data lines through FindFMT, whole-line reads with their count and
// echo, look-ahead with step-back, and the error state (the format reader's
// status and message block).
#pragma once

#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "main/model/control_model.h"

namespace Pcr_Reader::detail {

using Run_Model::Control_File_Model;
using Target = fortran_io::Target;

inline constexpr int kPcrUnit = 1;
inline constexpr int kEchoUnit = 111;

// The state of one reading: the model, the echo file and the line buffers.
struct Reader {
  Control_File_Model& m;
  std::ostream* echo = nullptr;
  std::string line;  // the last data line (Pcr_Line)
  std::string fmt;   // the format FindFMT built for it
  int unit = kPcrUnit;      // the unit the file is read from
  bool echo_file = true;    // "print_pcr" in the title opens the echo file

  explicit Reader(Control_File_Model& model) : m(model) {}
};

// True while the format reader holds no error.
inline bool ok() { return TELK_String_Utilities::FindFMT_Status == 0; }

// Sets the error code and the message lines (at most five, 132 characters).
void set_error(int code, std::initializer_list<std::string> lines);
// Appends one message line and sets the code.
void add_error_line(int code, const std::string& line);
// A count of the file beyond a fixed limit of the model: error 100, the text
// and the line number of the line just read.
void limit_error(const std::string& text);
// An integer right-aligned in w columns.
std::string I(long long v, int w);

// Next data line through FindFMT with the field pattern, then its items
// into the targets.  False on any error (the status and message set).
bool read_data(Reader& r, const std::string& fields, const std::vector<Target>& targets);
// The same on a text of the caller (no line read).
bool decode_text(Reader& r, const std::string& text, const std::string& fields, const std::vector<Target>& targets);

// Reads the next line whole and counts it.  With echo it is written to the
// echo file at once; a look-ahead reads without echo and then calls
// consume() (echo) or step_back() (the line is read again by the next read).
// Returns 0, -1 at the end of the file, > 0 on a read error.
int read_whole(Reader& r, std::string& line, bool echo = true);
void consume(Reader& r, const std::string& line);
void step_back(Reader& r);
// End of file or read error on a line read whole: error 100 naming the line.
void whole_line_error(const std::string& what);

// Free-format reads of a text: false when the values run out or are bad.
bool free_read(const std::string& text, const std::vector<Target>& targets);

// Keyword switches of a pattern's VARY and FIX lines on a code word: VARY
// sets 1.0 where |code| < 0.001, FIX sets 0; FIX is applied after VARY.
void switch_code(const Run_Model::Pattern_Record& p, const std::string& keyword, float& code);
// The integer after "back_"-style keywords; false when there is none.
bool keyword_count(const std::string& line, const std::string& keyword, int& n);

// The profile-intensity file of a pattern (a search with Ipr -1 or -2)
// into the model's profile points; false with the error set.
bool Read_Spr_File(Reader& r, int pattern);

// Left-adjusted copy.
std::string left(const std::string& s);

// The ordinary space-group record of a Shubnikov group.
void Copy_MagSpG_to_SpG(const TELK_Magnetic_Symmetry::Magnetic_Space_Group_Type& mspg,
                        TELK_Crystallographic_Symmetry::Space_Group_Type& spg);

// Phase readers.
void Read_Pattern_Blocks(Reader& r);
void Read_Phase_Header(Reader& r, int n, int& nat_out);
void Read_Phase_Symmetry(Reader& r, int n, const std::string& symbol);
void Read_Phase_Profile(Reader& r, int n);
void Read_Atom_Lines(Reader& r, int n);
// The SASH block of atom a after its form-factor lines; false on error.
bool Read_Sash_Block(Reader& r, Run_Model::Atom_Record& a);
// The site block of a multipolar atom (DIPO, QUAD, HXAP, DISP, MULT) after
// its form-factor lines, with the checks of its radial model; false on error.
bool Read_Multipolar_Block(Reader& r, Run_Model::Atom_Record& a);
// Label tests of the rigid-body layout: no digit 1-9 (a free atom); the index
// after the first one or two characters is 1 (the first atom of a group).
bool Word_Has_No_Digit(const std::string& word, int len);
bool Word_Index_Is_One(const std::string& word, int len);
// One atom of a modulated phase (types +-15): its lines and waves; false on error.
bool Read_Modulated_Atom(Reader& r, Run_Model::Phase_Record& ph, Run_Model::Atom_Record& a);
// The mode blocks after the atoms of a phase of type +-6; false on error.
bool Read_Mode_Blocks(Reader& r, int n);
void Read_Soft_Constraints(Reader& r, int n);
void Read_Vary_Fix_Lines(Reader& r, int k);
// The block of pattern k of intensity sets (Uni 10).
bool Read_Intensity_Sets(Reader& r, int k);

}  // namespace Pcr_Reader::detail

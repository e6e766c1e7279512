// gkirenza's document: the representation input file <code>.smb as the
// input dialog edits it, its reading and writing.  No windowing here:
// messages come back as texts for the window shell to show.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace Gkirenza {

struct Atom {
  std::string label;  // in sublattice mode: prefix, "_" and the running number
  double x = 0, y = 0, z = 0;
};

struct Document {
  std::string full_code, name_code;
  std::string title, spg_text;
  std::string bz_label = "  ";  // Brillouin-zone label, two characters
  std::array<double, 3> k{0, 0, 0};
  int polar = 1;  // 1 polar vectors, 0 axial
  // Kept by New: set only by reading a file or the dialog.
  bool full_reps = false, extended = false, short_output = false, sublattices = false;
  bool atoms_in_cell = false;
  std::vector<Atom> atoms;  // any number
  std::string working_dir;
};

// New: the starting values; the four flags above stay.
void Clear_Input_Data(Document& d);

// The database of physically irreducible representations as the front end
// uses it: its folder (the suite directory), read at most once per run.
struct Database_Link {
  std::string directory;
  bool loaded = false;
  std::string message;  // of the last block that could not be written
};

// The lines of the input file, in order.  The irreps block of the database
// is asked for with "Full Physically Irreps" (it wins) or "Extended Little
// Group"; when it is not written (no database link, a group or k without
// records, a fault of the database: db->message) the warning line stands in
// its place.
std::vector<std::string> Input_File_Lines(const Document& d, Database_Link* db = nullptr);
bool Write_Input_File(const Document& d, const std::string& path, std::string* error = nullptr,
                      Database_Link* db = nullptr);

// Reads path into the document: title, group, k, flags, atoms.  Messages
// name the file, the line and what was expected (a short or unreadable
// sublattice block); the atoms read until then are kept.
std::vector<std::string> Read_Input_Keywords(Document& d, const std::string& path);
// Blank when the group field builds a space group as kirenza reads it (a
// symbol, or generators when it holds a comma) or is blank; else the message.
std::string Group_Field_Fault(const std::string& spg_text);

// Blank when the file holds a keyword line of the input file; else what is
// wrong, to follow the file's name ("holds no ...").
std::string Input_File_Fault(const std::string& path);

// The sublattice prefix of a label: its text before the first "_" (blank
// when it has none or begins with it).
std::string Sublattice_Prefix(const std::string& label);

}  // namespace Gkirenza

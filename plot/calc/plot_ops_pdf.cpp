// The pair-distribution input file (dialog 184): a structure typed in or
// imported (CIF, library input, control or SHELX file) with the ranges of
// the calculation, written as a library input file; and the run of the
// pair-distribution program on such a file, its profile file read back.
#include <algorithm>
#include <sstream>

#include "kits/wkit/wkit.h"
#include "lib/crystal/atoms/atoms.h"
#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/io/structure_files/structure_files.h"
#include "lib/io/structure_writers/structure_writers.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/symmetry/spacegroups/sg_builders.h"
#include "platform/os.h"
#include "plot/fit/plot_fit.h"
#include "plot/calc/plot_ops.h"
#include "plot/calc/plot_ops_ids.h"
#include "plot/writers/text_files.h"

namespace cardomex {

namespace {

namespace CS = TELK_Crystallographic_Symmetry;
namespace CM = TELK_Crystal_Metrics;
namespace SF = TELK_Structure_Files;
namespace AT = TELK_Atoms;

// The place in this table is also the index into Pdf_Inputs::values, and Pdf_Tkr_Text picks the
// values by number: 0 and 1 are the ends of the range, 2 the step, 4 the broadening, 5 the
// damping. Moving an entry here without changing the indices there would put a value on the wrong
// line of the file.
constexpr int Real_Fields[8] = {Pdf_Dialog::R_Min,
                                Pdf_Dialog::R_Max,
                                Pdf_Dialog::Step,
                                Pdf_Dialog::Q_Max,
                                Pdf_Dialog::Q_Broad,
                                Pdf_Dialog::Q_Damp,
                                Pdf_Dialog::Linear_Sharpening,
                                Pdf_Dialog::Quadratic_Sharpening};  // in the order of Pdf_Inputs
// Counts the lines that are not blank, anisotropic ones included, so atoms that each carry a
// second line use up the limit at 200.
constexpr int Max_Atom_Lines = 400;

// The one copy that outlives the dialog. It is handed out by reference, so what
// Prepare_PDF_Tkr_File assigns to it is there at the next opening.
Pdf_Inputs& kept() {
  static Pdf_Inputs in;
  return in;
}

std::string f(double v, int w, int d) { return fortran_io::write_F(v, w, d); }

// The three panels from a structure.
void Fill_PDF_Structure_Panels(const CM::Cell_Type& cell, const CS::Space_Group_Type& sg, const AT::Atom_List_Type& atoms,
                 Pdf_Inputs& in) {
  // Lengths take 12 columns with 5 decimals, angles 10 with 4. A length of 5.431 becomes "
  // 5.43100", and the leading blanks separate the numbers when Pdf_Tkr_Text reads the string back
  // as a list.
  std::string c;
  for (int k = 0; k < 3; ++k) c += f(cell.Cell_Len[static_cast<std::size_t>(k)], 12, 5);
  for (int k = 0; k < 3; ++k) c += f(cell.Cell_Ang[static_cast<std::size_t>(k)], 10, 4);
  std::string a;
  // Stops at the smaller of the stated count and the real size of the list, so neither one alone
  // has to be right.
  for (int k = 0; k < atoms.Natoms && k < static_cast<int>(atoms.Atoms.size()); ++k) {
    const auto& t = atoms.Atoms[static_cast<std::size_t>(k)];
    std::string sym = t.Chem_Symbol;
    // Pads a one-letter symbol such as "O" to two characters and cuts a longer one, which keeps
    // the number columns aligned.
    sym.resize(2, ' ');
    a += "Atom " + text::strip(t.Label) + "  " + sym + "  ";
    for (float v : {t.Coord[0], t.Coord[1], t.Coord[2], t.Biso, t.Occ}) a += f(v, 9, 5);
    a += "\r\n";
    // An anisotropic atom takes a second line that begins with the kind of its factors, padded to
    // four characters, instead of "Atom". Pdf_Tkr_Text counts atoms by that first word, so the
    // line adds to the text but not to the count.
    if (text::strip(t.Therm_Type) == "aniso") {
      std::string kind = t.Aniso_Type;
      kind.resize(4, ' ');
      a += kind + "    ";
      for (float v : t.Aniso) a += f(v, 12, 6);
      a += "\r\n";
    }
  }
  in.cell = c;
  in.group = text::strip(sg.HM_Symbol);
  // The same limit of 8000 characters as in read_fields, with the carriage returns counted in.
  in.atoms = a.substr(0, 8000);
}

// Writes just the cell, the space group and the atoms, so an import leaves the ranges typed in the
// dialog as they are.
void put_panels(const Pdf_Inputs& in) {
  wkit::WDialogPutString(Pdf_Dialog::Cell, in.cell);
  wkit::WDialogPutString(Pdf_Dialog::Space_Group, in.group);
  // The kit's text box ends its lines in line feeds.
  std::string shown = in.atoms;
  shown.erase(std::remove(shown.begin(), shown.end(), '\r'), shown.end());
  wkit::WDialogPutString(Pdf_Dialog::Atoms, shown);
}

void read_fields(Pdf_Inputs& in) {
  for (int k = 0; k < 8; ++k) {
    // Starts from the stored value, so that a read which delivers nothing would leave the field's
    // last number in place.
    double v = in.values[static_cast<std::size_t>(k)];
    wkit::WDialogGetReal(Real_Fields[k], v);
    in.values[static_cast<std::size_t>(k)] = static_cast<float>(v);
  }
  wkit::WDialogGetString(Pdf_Dialog::Output, in.output);
  in.output = text::strip(in.output);
  int r = 0;
  wkit::WDialogGetRadioButton(Pdf_Dialog::Neutrons, r);
  // Radiation is coded 2 for X-rays and 1 for everything else; Pdf_Tkr_Text tests for the 2.
  in.radiation = r == Pdf_Dialog::X_Rays ? 2 : 1;
  wkit::WDialogGetString(Pdf_Dialog::Cell, in.cell);
  wkit::WDialogGetString(Pdf_Dialog::Space_Group, in.group);
  std::string a;
  wkit::WDialogGetString(Pdf_Dialog::Atoms, a);
  // Lines end in carriage return and line feed in the file's own form.
  std::string crlf;
  // Carriage returns already present are dropped before one is put ahead of each line feed, so
  // "A\nB\r\nC" becomes "A\r\nB\r\nC" and no ending is doubled.
  for (char ch : a) {
    if (ch == '\r') continue;
    if (ch == '\n') crlf += '\r';
    crlf += ch;
  }
  in.atoms = crlf.substr(0, 8000);
}

// True when the panels were filled from the chosen file.
bool import(Plot_State& S, int button, Pdf_Inputs& in) {
  struct Kind {
    int button;
    const char *filter, *title, *mode, *what;
  } kinds[] = {{Pdf_Dialog::Import_Cif, "Select a CIF file (*.cif)|*.cif|", "Import a CIF to a TKR file", "CIF", "CIF"},
               {Pdf_Dialog::Import_Tkr, "Select a TKR file (*.tkr)|*.tkr|", "Import a TKR file", "TKR", "TKR"},
               {Pdf_Dialog::Import_Pcr, "Select a PCR file (*.pcr)|*.pcr|", "Import a PCR file", "PCR", "PCR"},
               {Pdf_Dialog::Import_Shelx, "Select a SHELX file (*.res,*.inp)|*.res;*.inp|", "Import a SHELX file",
                "SHX", "SHELX"}};
  // The pressed button selects one row, which gives the file filter, the window title, the
  // reader's mode and the name used in the error message. A button outside the table falls through
  // to false.
  for (const auto& k : kinds) {
    if (k.button != button) continue;
    std::string path = in.last_import;
    const bool chosen = wkit::WSelectFile(k.filter, wkit::SelectOption::MustExist, path, k.title);
    in.imported = true;
    if (!chosen) return false;
    // Changed once a file is chosen, even if reading it then fails; a cancelled selection keeps
    // the earlier path.
    in.last_import = path;
    // The file is read into fresh objects, so a failed read leaves the panels and the texts in the
    // inputs as they were.
    CM::Cell_Type cell;
    CS::Space_Group_Type sg;
    AT::Atom_List_Type atoms;
    const std::string mode = k.mode;
    // The reader reports through a flag shared by the whole module. It is cleared first so that
    // the test below does not see an earlier failure.
    SF::Init_Err_XtalFile();
    SF::Read_Xtal_Structure(platform::file_name_part(path), cell, sg, atoms, &mode);
    if (SF::Err_XtalFile || atoms.Natoms < 1) {
      // The reader's own message comes first; the text about zero atoms is used when it gave none.
      const std::string why = text::strip(SF::Err_XtalFile_Mess);
      Error_Message(S, !why.empty() ? why
                                    : std::string("The number of atoms is zero!, Check the ") + k.what + " file ");
      return false;
    }
    Fill_PDF_Structure_Panels(cell, sg, atoms, in);
    put_panels(in);
    return true;
  }
  return false;
}

}  // namespace

// Works from the strings alone and touches no dialog. The text panels are parsed into cell, group
// and atoms, and the file is written from these objects, not from the typed text. On failure the
// message is set, false is returned, and both out and the optional structure stay unchanged, since
// they are filled at the very end.
bool Pdf_Tkr_Text(const Pdf_Inputs& in, std::string& out, std::string& message, Pdf_Inputs* structure) {
  float c[6] = {};
  {
    std::vector<fortran_io::Target> t;
    for (float& v : c) t.push_back(&v);
    const auto r = fortran_io::read_list(in.cell, t);
    // Fewer than six numbers are refused: "5.43 5.43 5.43 90 90" stops here with a count of 5. The
    // comma expression sets the message and then returns false.
    if (r.status != 0 || r.count < 6) return message = "The cell parameters need six numbers: a b c alpha beta gamma", false;
  }
  CM::Cell_Type cell;
  CM::Set_Crystal_Cell({c[0], c[1], c[2]}, {c[3], c[4], c[5]}, cell);
  if (CM::Crys_Err_Flag) return message = "Wrong cell parameters", false;
  CS::Space_Group_Type sg;
  CS::Set_SpaceGroup(text::strip(in.group), sg);
  // The atom lines: those ended by a line feed (not one between double
  // quotes), blank ones dropped.
  std::vector<int> feeds(in.atoms.size() + 1);
  int nfeeds = 0;
  TELK_String_Utilities::Get_Separator_Pos(in.atoms, '\n', feeds, nfeeds);
  std::vector<std::string> lines;
  std::size_t a = 0;
  for (int k = 0; k < nfeeds; ++k) {
    // The positions count from 1. In "Atom A\r\nAtom B\r\n" the first feed is at position 8, so b
    // is 7, the piece is "Atom A\r" before its last character is removed, and the next line starts
    // at index 8.
    const auto b = static_cast<std::size_t>(feeds[static_cast<std::size_t>(k)] - 1);
    std::string l = in.atoms.substr(a, b - a);
    a = b + 1;
    if (!l.empty() && l.back() == '\r') l.pop_back();
    l = l.substr(0, 132);
    if (!text::strip(l).empty()) lines.push_back(l);
  }
  if (static_cast<int>(lines.size()) > Max_Atom_Lines)
    return message = "The atoms panel holds more than " + std::to_string(Max_Atom_Lines) + " lines", false;
  int n = 0;
  for (auto& l : lines) {
    std::string u = text::upper(text::strip(l));
    // Only lines beginning with "Atom", in either case, are counted, because n is the number of
    // atoms to allocate and not the number of lines.
    if (u.rfind("ATOM", 0) == 0) ++n;
    l = text::strip(l);  // the reader takes atom lines from column 1
  }
  AT::Atom_List_Type atoms;
  int status = 0;
  AT::Allocate_Atom_List(n, atoms, &status);
  SF::Init_Err_XtalFile();
  // The reader is skipped when no atom was counted, which makes an empty atoms panel valid input.
  if (status == 0 && n > 0) SF::Read_TKR_Atoms(lines, 1, static_cast<int>(lines.size()), atoms);
  // No atom line: the structure is written without atoms.
  if (status != 0 || SF::Err_XtalFile || (n > 0 && atoms.Natoms < 1))
    return message = "Error reading the atoms panel!", false;
  const auto& v = in.values;
  std::ostringstream o;
  o << "PATTERN_1   1.00\n";
  o << (in.imported ? "Title   TKR-file imported from file:" + text::strip(in.last_import)
                    : std::string("Title   TKR-file created by Cardomex-2006:"))
    << "\n";
  o << "!           Rmin    Rstep     Rmax \n";
  // The file wants start, step, end, while the values are kept as start, end, step; hence the
  // order 0, 2, 1. A range from 0 to 20 in steps of 0.01 gives "   0.0000   0.0100  20.0000".
  o << "PDF_RANGE " << f(v[0], 9, 4) << f(v[2], 9, 4) << f(v[1], 9, 4) << "\n";
  o << "QMAX  " << f(v[3], 9, 4) << "\n";
  // Damping is value 5 and broadening value 4, so these two lines run against the order of the
  // table.
  o << "DAMP  " << f(v[5], 9, 4) << "\n";
  o << "BROAD " << f(v[4], 9, 4) << "\n";
  o << "JOBTYPE " << (in.radiation == 2 ? "X-rays" : "Neutrons") << "\n";
  o << "PHASE_01   1.00\n";
  SF::Write_TKR(o, cell, sg, atoms);
  o << "DELTAS" << f(v[6], 9, 4) << f(v[7], 9, 4) << "\n";
  out = o.str();
  // Hands back the structure as it was understood, in the layout an import gives, so the next
  // opening of the dialog shows tidy panels.
  if (structure) Fill_PDF_Structure_Panels(cell, sg, atoms, *structure);
  return true;
}

// The result lies in both outputs. An empty file name means nothing was written; a name with
// status 0 means the file was saved; a name with status -1 means it was saved with the Harvend
// button.
void Prepare_PDF_Tkr_File(Plot_State& S, std::string& file, int& status) {
  file.clear();
  status = 0;
  Register_Ops_Tables();
  if (!wkit::WDialogLoad(Pdf_Dialog::Id)) return;
  Pdf_Inputs& in = kept();
  // The dialog edits this copy, while "in" refers to the kept inputs and is updated at chosen
  // points: after an import and before the file is written.
  Pdf_Inputs work = in;
  // The kept values are shown only if all three panels have text. Otherwise the fields stay as the
  // dialog was loaded, apart from the radiation button.
  const bool earlier = !text::strip(in.cell).empty() && !text::strip(in.group).empty() && !text::strip(in.atoms).empty();
  if (earlier) {
    put_panels(in);
    // In full, so that OK on the untouched fields keeps the values.
    for (int k = 0; k < 8; ++k) Put_Real_Exact(Real_Fields[k], in.values[static_cast<std::size_t>(k)], "(f10.4)");
    wkit::WDialogPutString(Pdf_Dialog::Output, in.output);
    wkit::WDialogPutRadioButton(in.radiation == 2 ? Pdf_Dialog::X_Rays : Pdf_Dialog::Neutrons);
  } else {
    wkit::WDialogPutRadioButton(Pdf_Dialog::Neutrons);
  }
  wkit::WDialogShow(-1, -1, wkit::DialogMode::SemiModeless);
  for (;;) {
    const wkit::Message m = Next_Dialog_Message(S, Pdf_Dialog::Id);
    if (Dialog_Closing(m)) break;
    if (m.kind != wkit::MessageKind::PushButton) continue;
    const int b = m.value1;
    if (b == Pdf_Dialog::Import_Cif || b == Pdf_Dialog::Import_Tkr || b == Pdf_Dialog::Import_Pcr ||
        b == Pdf_Dialog::Import_Shelx) {
      read_fields(work);
      // The import is kept for the next use of the dialog, written or not.
      if (import(S, b, work)) in.cell = work.cell, in.group = work.group, in.atoms = work.atoms;
      in.last_import = work.last_import;
      in.imported = work.imported;
      // The calls on fields name no dialog, so this one is made current again after the file
      // selector or a message box.
      wkit::WDialogSelect(Pdf_Dialog::Id);
      continue;
    }
    if (b != Pdf_Dialog::Save && b != Pdf_Dialog::Harvend) continue;
    read_fields(work);
    // What was read is kept for the next use, whether the file is written or not.
    in = work;
    std::string text, message;
    // The text is built from the copy while the kept inputs receive the tidied panels. On an error
    // the dialog stays open with what the user typed.
    if (!Pdf_Tkr_Text(work, text, message, &in)) {
      Error_Message(S, message);
      continue;
    }
    std::string why;
    // An empty output name is caught before any writing is tried; the reason is then empty too,
    // and the message ends without the colon.
    if (work.output.empty() || !plot_files::replace_text_file(work.output, text, &why)) {
      Error_Message(S, "The file " + work.output + " cannot be written" + (why.empty() ? "" : ": " + why));
      continue;
    }
    file = work.output;
    if (b == Pdf_Dialog::Harvend) status = -1;
    break;
  }
  wkit::WDialogUnload(Pdf_Dialog::Id);
}

void Load_Result_Prf_File(Plot_State& S, std::string& file, int& status) {
  // Stays -1 through each early return and becomes 0 only once the profile is loaded.
  status = -1;
  // The caller's string is changed as well: the directory is removed. The dot searched for next
  // can therefore not belong to a directory name, and "nio.tkr" or plain "nio" both give
  // "nio.prf".
  file = platform::file_name_part(text::rtrim(file));
  const auto dot = file.find_last_of('.');
  const std::string prf = (dot == std::string::npos ? file : file.substr(0, dot)) + ".prf";
  // The program of the suite by the configured name, or the lower-case one.
  const std::string name = S.Config.Pdf_Program;
  std::string program;
  // The configured spelling is tried in the suite directory and then on the PATH, before the
  // lower-case one is tried in the same two places.
  for (const std::string& n : {name, text::lower(name)}) {
    const std::string in_suite = S.Config.Suite_Directory + "/" + n;
    if (!S.Config.Suite_Directory.empty() && platform::file_exists(in_suite)) program = in_suite;
    else if (platform::program_on_path(n)) program = n;
    if (!program.empty()) break;
  }
  if (program.empty()) {
    Error_Message(S, "The pair-distribution program " + name +
                         " is not installed (neither in the suite directory nor on the PATH).\rThe input file " + file +
                         " is written: run it with \"" + name + " " + file + " calcp\"");
    return;
  }
  if (!Run_Program_And_Wait(S, Console_Command(S, {program, file, "calcp"}), "harvend_screen.txt")) return;
  // Checked after the run and before loading, so with a full list the program has still run but no
  // profile is added.
  if (S.nperfiles >= MaxProfiles) {
    Error_Message(S, "The maximum number of profiles has been attained!");
    return;
  }
  std::string message;
  if (!Load_Run_Profile(S, prf, message, true)) {
    Error_Message(S, message);
    return;
  }
  status = 0;
}

}  // namespace cardomex

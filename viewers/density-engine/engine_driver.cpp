// The engine's driver: file names from the command line, the control file
// and the listing, the steps of a run in order, the exchange files, and the
// banner and end lines of the listing.
#include <fstream>
#include <iostream>
#include <sstream>

#include "lib/crystal/atoms/atoms.h"
#include "lib/io/structure_writers/structure_writers.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "viewers/density-engine/quendal.h"

namespace Quendal {

namespace {

// Cuts or fills to exactly n characters, so the boxed lines of the listing keep their right border
// in place: pad("abc", 5) gives "abc" and two blanks, pad("abcdef", 5) gives "abcde".
std::string pad(const std::string& s, std::size_t n) {
  std::string r = s.substr(0, std::min(n, s.size()));
  r.resize(n, ' ');
  return r;
}

std::string two(int v) { return fortran_io::write_I(v, 2, 2); }

// The border is 78 characters wide (2 + 75 + 1). The other boxed lines have to add up to the same
// width, as 8 + 63 + 7 does in date_line.
std::string star_line() { return " !" + std::string(75, '*') + "!"; }

std::string date_line() {
  const platform::DateTime t = platform::local_date_time();
  std::string field = "Date: " + two(t.day) + "/" + two(t.month) + "/" + fortran_io::write_I(t.year, 4, 4);
  // "Date: dd/mm/yyyy" takes 16 characters and is filled up to 49; the 14 characters of "Time:
  // hh:mm:ss" then end exactly at the 63 that the box leaves free.
  field = pad(field, 49) + "Time: " + two(t.hour) + ":" + two(t.minute) + ":" + two(t.second);
  return " !****  " + pad(field, 63) + "  ****!";
}

// A name's file part holds a ".".
bool has_extension(const std::string& name) { return !platform::file_extension(name).empty(); }

// Returns false both when the input has ended and when the answer is blank. Only the first case
// sets InputEnded, which is how Run_Engine tells a closed input from an empty reply.
bool read_prompted(Engine_State& E, const std::string& prompt, std::string& answer) {
  *E.Screen << prompt << std::flush;
  std::string line;
  if (!std::getline(*E.Keyboard, line)) {
    E.InputEnded = true;
    return false;
  }
  answer = text::rtrim(text::ltrim(line, " \t"), " \t\r\n");
  return !answer.empty();
}

}  // namespace

// Up to the first "." of the file name (a "." in a folder name is not cut).
std::string Root_Of(const std::string& name) {
  // Without a "." find gives npos and the whole name is kept; "a.b.inp" gives "a".
  const std::string file = platform::file_name_part(name);
  return platform::folder_part(name) + file.substr(0, file.find('.'));
}

// Writes the message to the listing once that is open, before that to the screen, and sets
// ErrorFlag. It does not stop anything itself, so the caller has to return or test the flag.
// report_failure finds these lines by their prefix, so the two texts must change together.
void Engine_Error(Engine_State& E, const std::string& text) {
  std::ostream& o = E.ListingOpen ? static_cast<std::ostream&>(E.Listing) : *E.Screen;
  o << " => Message Error: " << text::rtrim(text, " \t\r\n") << '\n';
  E.ErrorFlag = true;
}

// Goes to the same place as Engine_Error but leaves ErrorFlag alone, so the run continues.
void Engine_Info(Engine_State& E, const std::string& text) {
  std::ostream& o = E.ListingOpen ? static_cast<std::ostream&>(E.Listing) : *E.Screen;
  o << " => " << text << '\n';
}

void Init_Engine_State(Engine_State& E) {
  // The two stream pointers belong to the caller and would be lost when the fresh state replaces
  // the old one, so they are kept aside and put back.
  std::ostream* screen = E.Screen;
  std::istream* keyboard = E.Keyboard;
  {
    Engine_State fresh;
    E = std::move(fresh);
  }
  E.Screen = screen;
  E.Keyboard = keyboard;
  TELK_Atoms::Allocate_Atom_List(Max_Engine_Atoms, E.Atoms);
  // The list starts empty with a count of zero; the atom readers append to it and set Natoms from
  // its size.
  E.Atoms.Natoms = 0;
  E.Atoms.Atoms.clear();
  E.VersionLine = pad("(Version: Windows XP/Vista/7)", 32);
}

// With no arguments both names are asked for on the screen; with one or two they are taken from
// the command line; more are refused. ErrorFlag tells the caller that no run can start.
void Read_Engine_Command_Line(Engine_State& E, const std::vector<std::string>& args) {
  E.ErrorFlag = false;
  std::string input, listing;
  if (args.empty()) {
    Write_Engine_Banner(E, *E.Screen);
    // The second question is asked only after the first was answered. A blank reply to either one
    // fails without a message.
    if (!read_prompted(E, " Input Data File (.inp): ", input) ||
        !read_prompted(E, " Output Data File (.out): ", listing)) {
      E.ErrorFlag = true;
      return;
    }
  } else if (args.size() > 2) {
    Engine_Error(E, "Wrong arguments in command line");
    return;
  } else {
    input = text::rtrim(text::ltrim(args[0], " \t"), " \t\r\n");
    if (args.size() == 2) listing = text::rtrim(text::ltrim(args[1], " \t"), " \t\r\n");
  }
  if (input.empty()) {
    E.ErrorFlag = true;
    return;
  }
  // With the single argument "run1" the names become run1.inp, run1.fout, run1.pks, run1.bin and
  // run1.fou. The last two are defaults that a "file" line of the control file can replace.
  E.InputFile = has_extension(input) ? input : input + ".inp";
  E.RootName = Root_Of(E.InputFile);
  if (listing.empty())
    E.ListingFile = E.RootName + ".fout";
  else
    E.ListingFile = has_extension(listing) ? listing : listing + ".fout";
  E.PeaksFile = E.RootName + ".pks";
  E.BinaryMapFile = E.RootName + ".bin";
  E.ReflectionFile = E.RootName + ".fou";
}

// Checks the names without creating the listing file: the listing is gathered in memory and
// Run_Engine writes it at the end.
void Open_Engine_Files(Engine_State& E) {
  E.ErrorFlag = false;
  if (!platform::file_exists(E.InputFile)) {
    Engine_Error(E, "Input Control File does not exist");
    return;
  }
  // A file can exist and still not be readable; this trial opening finds that out before the run
  // starts.
  std::ifstream probe(E.InputFile);
  if (!probe) {
    Engine_Error(E, "Opening the Input Control File: " + E.InputFile);
    return;
  }
  // A missing folder is reported now, not after the whole map has been computed. A listing name
  // without a folder part needs no such test.
  const std::string folder = platform::folder_part(E.ListingFile);
  if (!folder.empty() && !platform::directory_exists(folder)) {
    Engine_Error(E, "Opening the Output File: " + E.ListingFile);
    return;
  }
  // From here on Engine_Error and Engine_Info write to the listing, so the failures above still
  // reach the screen.
  E.ListingOpen = true;
  Write_Engine_Banner(E, E.Listing);
}

void Write_Engine_Banner(const Engine_State& E, std::ostream& out) {
  out << star_line() << '\n'
      << " !****  QUENDAL MAPS CALCULATION PROGRAM " << pad(E.VersionLine, 32) << "****!\n"
      << pad(" !****  ", 57) << "Release:  " << Engine_Release << " ****!\n"
      << " !****  " << std::string(63, ' ') << "  ****!\n"
      << date_line() << '\n'
      << star_line() << '\n'
      << " \n";
}

// CpuStart and CpuEnd must both be set before this call. A failed run gets the banner a second
// time, above its end lines.
void Write_End_Lines(const Engine_State& E, std::ostream& out) {
  if (E.ErrorFlag) Write_Engine_Banner(E, out);
  out << " \n"
      << "       Cpu Time: " << fortran_io::write_F(E.CpuEnd - E.CpuStart, 8, 2) << " secs\n"
      << " \n"
      << "       " << (E.ErrorFlag ? "Quendal Program finished in Error" : "Quendal Program finished OK") << '\n'
      << " \n"
      << star_line() << '\n'
      << " !****  " << pad(E.ShortTitle, 63) << "  ****!\n"
      << date_line() << '\n'
      << " !****" << std::string(67, ' ') << "****!\n"
      << star_line() << '\n';
}

void Write_Exchange_Files(Engine_State& E) {
  const std::array<int, 3> n{E.NX, E.NY, E.NZ};
  const auto& g = E.Grid;
  // Each row of Grid holds a start and an extent, so the upper bound passed on is their sum: a
  // start of 0.25 and an extent of 0.5 end at 0.75.
  TELK_Export::Write_Grid_VTK(E.Rho.v, n, E.Cell, g[0][0], g[0][0] + g[0][1], g[1][0], g[1][0] + g[1][1], g[2][0],
                              g[2][0] + g[2][1], E.RootName);
  TELK_Export::Write_PDB_File(E.Cell, E.SpaceGroup, E.Atoms, E.RootName);
  TELK_Export::Write_Grid_VESTA(E.Rho.v, n, E.Cell, E.Title, E.RootName, "P");
  if (TELK_Export::Err_Export) Engine_Error(E, TELK_Export::Err_Export_Mess);
}

// Has to come after the exchange files and the peaks file, which still read the map and the peaks.
// shrink_to_fit asks for the storage back, as clear alone keeps the capacity.
void Release_Map_Arrays(Engine_State& E) {
  E.Rho = TELK_Density_Maps::Density_Grid();
  E.Peaks.clear();
  E.Peaks.shrink_to_fit();
}

namespace {

// Steps 4.1-4.7 of a run; each clears ErrorFlag and the first failure ends them.
void run_steps(Engine_State& E, const std::vector<std::string>& args) {
  (void)args;
  Open_Engine_Files(E);
  if (E.ErrorFlag) return;
  std::vector<std::string> lines;
  {
    // Binary mode can leave a "\r" at the end of a line; Read_Map_Input takes it off. The file is
    // read whole because a "tran matr" line may need the lines after it.
    std::ifstream in(E.InputFile, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    // getline stops in the same way at the end of the file and at a read error; only bad() shows
    // the second.
    if (in.bad()) {
      Engine_Error(E, "Reading instructions on Input File");
      return;
    }
  }
  Read_Map_Input(E, lines);
  if (E.ErrorFlag) return;
  Read_Reflections_And_Atoms(E);
  if (E.ErrorFlag) return;
  if (E.MemDensity)
    Import_Mem_Density(E);
  else
    Fourier_Synthesis(E);
  if (E.ErrorFlag) return;
  // Set only when the map exists, so that Run_Engine can still write the map's exchange files if a
  // later step fails.
  E.DensityDone = true;
  if (E.ScanWanted) {
    Search_Map_Peaks(E);
    if (E.ErrorFlag) return;
  }
  Write_Listing(E, E.Listing);
  if (E.ErrorFlag) return;
  if (E.BinaryWanted) Write_Binary_Map(E);
}

// A failed run on the screen: the error lines of its listing, which holds
// the run up to the failure, and the files it leaves alone.
void report_failure(const Engine_State& E, bool listing_written, const std::string& map_files, std::ostream& out) {
  std::istringstream listing(E.Listing.str());
  // Only lines that begin with one of the two prefixes are shown, so the rest of the listing does
  // not flood the screen.
  for (std::string line; std::getline(listing, line);)
    if (line.find(" => Message Error: ") == 0 || line.find(" => Control file ") == 0) out << line << '\n';
  out << " => Quendal Program finished in Error on " << E.InputFile << ": ";
  out << (map_files.empty() ? std::string("no map; ") : map_files);
  if (listing_written)
    out << "the listing " << E.ListingFile << " tells the run up to the failure, the other files of the run are"
        << " left as they were\n";
  else
    out << "the listing " << E.ListingFile << " and the other files of the run are left as they were\n";
}

}  // namespace

int Run_Engine(const std::vector<std::string>& args, std::istream& in, std::ostream& out) {
  Engine_State E;
  // The streams are set before Init_Engine_State, which carries them over into the fresh state.
  E.Screen = &out;
  E.Keyboard = &in;
  Init_Engine_State(E);
  Read_Engine_Command_Line(E, args);
  // An input that ends at a prompt is no failure: it returns 0 before any result set is begun.
  if (E.InputEnded) {
    out << "\n => End of input: no map computed\n";
    return 0;
  }
  E.CpuStart = static_cast<float>(platform::cpu_time());
  // The files of a run replace the earlier ones together when the run ends
  // well.  A failed run writes none of them but its listing; once its map
  // was made, also the map's exchange files and the peaks file of a search
  // that ended well (the binary map stays as it was).
  platform::begin_result_set();
  if (!E.ErrorFlag) run_steps(E, args);
  // Keeps the outcome of the steps apart from errors that the writing of late files may add to
  // ErrorFlag.
  const bool failed = E.ErrorFlag;
  std::string late_files;
  if (failed) {
    platform::discard_result_set();
    if (E.DensityDone && E.ScanWanted && !E.Peaks.empty()) {
      std::string err;
      if (!platform::replace_file(E.PeaksFile, [&](std::ostream& o) {
            Write_Peaks_List(E, o);
            return true;
          }, &err))
        Engine_Error(E, "Opening the Peaks Information File: " + E.PeaksFile + " (" + err + ")");
    }
  }
  // Exchange files describe a map: none after a failed density step.
  if (E.DensityDone) {
    Write_Exchange_Files(E);
    // The text is made here because Release_Map_Arrays empties Peaks, and the peaks file is named
    // only when there are some.
    if (failed && !TELK_Export::Err_Export)
      late_files = std::string("the map's exchange files") + (E.ScanWanted && !E.Peaks.empty() ? " and the peaks file" : "") +
                   " are written, no binary map; ";
    // A failed export also fails a run whose steps all went well, so its result set is not
    // committed.
    E.ErrorFlag = failed || E.ErrorFlag;
  }
  Release_Map_Arrays(E);
  E.CpuEnd = static_cast<float>(platform::cpu_time());
  bool ok = !E.ErrorFlag;
  if (E.ListingOpen) {
    // The end lines must be added before the text of the listing is taken for the file.
    Write_End_Lines(E, E.Listing);
    std::string err;
    // The listing joins the other files only in a good run. If either call fails, the run counts
    // as failed although ErrorFlag is still clear.
    if (ok && (!platform::replace_file(E.ListingFile, E.Listing.str(), &err) ||
               !platform::commit_result_set({E.ListingFile}, &err))) {
      out << " => Message Error: Opening the Output File: " << E.ListingFile << " (" << err << ")\n";
      ok = false;
    }
    if (!ok) {
      // The other files of a failed run are dropped; its listing is written.
      platform::discard_result_set();
      // With ErrorFlag clear, the failure lay in writing the results and the listing is not tried
      // again; report_failure then says that it was left as it was.
      const bool written = !E.ErrorFlag || platform::replace_file(E.ListingFile, E.Listing.str(), &err);
      report_failure(E, E.ErrorFlag && written, late_files, out);
    }
  } else {
    platform::discard_result_set();
    // The listing never opened, so the end lines go to the screen, provided that an input name was
    // found at all.
    if (!E.InputFile.empty()) Write_End_Lines(E, out);
  }
  return ok ? 0 : 1;
}

}  // namespace Quendal

/*
 * Repeats the refinement job over a numbered range of data files, with options taken from a
 * command line or asked on the console. Sequential_Runs opens the log, finds the width of the file
 * numbers and hands over to Run_Series, which gives each number a new model, runs the job and
 * copies its results to per-file names before the next run reuses the job's own names. The job's
 * screen is pointed at the log unit, while progress and prompts go to the console. The log is
 * still open when Sequential_Runs returns, and Close_Series_Log ends it.
 */
#include "main/job/sequential_runs.h"

#include <cstdlib>
#include <istream>
#include <ostream>
#include <utility>
#include <vector>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"

namespace Sequential_Runs {

namespace fio = fortran_io;
using detail::dotted;
using Refinement_Job::Job;
using Refinement_Job::Job_End;

namespace {

const char* const Dashes = "    ----------------------------------------------------------------------------";

// The text up to the next blank; rest keeps what follows without its
// leading blanks.  False (rest emptied) when there is no blank.
bool cut_word(std::string& rest, std::string& word) {
  // "abc zn.dat 5 20" gives the word "abc" and leaves "zn.dat 5 20". A blank in first place would
  // give an empty word; trimming the rest prevents that on the next call.
  const auto b = rest.find(' ');
  if (b == std::string::npos) {
    word = rest;
    rest.clear();
    return false;
  }
  word = rest.substr(0, b);
  rest = text::ltrim(rest.substr(b + 1));
  return true;
}

// Splits a data file at the dot of its file name: ".dat" when it has none.
void split_data_file(const std::string& data, std::string& code, std::string& ext) {
  // A dot before the last slash belongs to a folder: "run.1/zn" keeps its whole text as the code
  // and gets ".dat".
  const auto d = data.find_last_of('.');
  const auto slash = data.find_last_of('/');
  if (d == std::string::npos || (slash != std::string::npos && d < slash)) {
    code = data;
    ext = ".dat";
    return;
  }
  code = data.substr(0, d);
  // The extension keeps its dot and at most five characters after it: "zn.uxd" gives "zn" and
  // ".uxd".
  ext = data.substr(d, 6);
}

// Writes s into the record from column col (1-based), over what is there.
void put_at(std::string& record, std::size_t col, const std::string& s) {
  // col starts at 1; 0 would wrap around in the unsigned subtraction. Short records are filled
  // with blanks first, because replace throws when its position lies past the end.
  if (record.size() < col - 1) record.resize(col - 1, ' ');
  record.replace(col - 1, s.size(), s);
}

std::string progress_line(const Series_Options& o, const std::string& file, int processed, float chi2) {
  std::string record = "     ";
  if (o.Multi_Pattern) {
    record += " ## Zandrovi processing sequential multi_pattern file number: " + fio::write_I(processed, 3);
    put_at(record, 72, ": Chi2 = " + fio::write_G(chi2, 12, 3));
  } else {
    record += " ## Zandrovi processing " + file;
    // The text before the name fills 29 columns, so a name has 40 columns, and what goes beyond
    // them is overwritten by the Chi2 part.
    put_at(record, 70, ": Chi2 = " + fio::write_G(chi2, 12, 3));
  }
  return record;
}

// May be null when the unit has no stream, so log_line tests it. A null job.Screen sends the job's
// screen lines to std::cout.
std::ostream* log_stream() { return fio::unit_stream(Log_Unit); }

void log_line(const std::string& line) {
  if (std::ostream* l = log_stream()) *l << line << '\n';
}

// Removes a file the run left; a file that is there but stays is logged.
void remove_result(const std::string& path) {
  std::string error;
  if (platform::file_exists(path) && !platform::delete_file(path, &error))
    log_line(" => Error deleting file: " + path + ": " + error);
}

// The result files of the run kept under per-file names (from, to).
std::vector<std::pair<std::string, std::string>> per_file_copies(const Series_Options& o,
                                                                const Control_File_Model& m) {
  // Needs the model after its run, since the phase and pattern counts are used here. The list may
  // name files the run did not write; copy_results passes over those.
  const std::string C = text::rtrim(o.Code), N = text::rtrim(m.Pattern(1).Dat_Name);
  std::vector<std::pair<std::string, std::string>> c;
  const int phases = m.Nph;
  if (o.Save_Prf) {
    if (!o.Multi_Pattern) {
      c.emplace_back(C + ".prf", N + ".prf");
    } else {
      for (int i = 1; i <= m.Npatt; ++i)
        c.emplace_back(C + "_" + std::to_string(i) + ".prf", text::rtrim(m.Pattern(i).Dat_Name) + ".prf");
    }
  }
  // Phases keep their own digits, as the job names their files.
  if (o.Save_Hkl) {
    // With code "abc" and data "zn005", phase 1 goes from "abc1.hkl" to "zn005_1.hkl"; for pattern
    // 2 of a multi-pattern run the source is "abc1_2.hkl". The underscore keeps the phase apart
    // from the file number.
    for (int j = 1; j <= phases; ++j) {
      const std::string J = std::to_string(j);
      if (!o.Multi_Pattern) {
        c.emplace_back(C + J + ".hkl", N + "_" + J + ".hkl");
      } else {
        for (int i = 1; i <= m.Npatt; ++i)
          c.emplace_back(C + J + "_" + std::to_string(i) + ".hkl",
                         text::rtrim(m.Pattern(i).Dat_Name) + "_" + J + ".hkl");
      }
    }
  }
  for (int j = 1; j <= phases; ++j) {
    const std::string J = std::to_string(j);
    if (o.Save_Mic) {
      c.emplace_back(C + J + ".mic", N + "_" + J + ".mic");
      c.emplace_back(C + "_strain_" + J + ".str", N + "_strain_" + J + ".str");
      c.emplace_back(C + "_size_" + J + ".siz", N + "_size_" + J + ".siz");
    }
    if (o.Save_Dis) c.emplace_back(C + "_" + J + ".dis", N + "_" + J + ".dis");
  }
  return c;
}

void copy_results(const Series_Options& o, const Control_File_Model& m) {
  for (const auto& [from, to] : per_file_copies(o, m)) {
    if (!platform::file_exists(from)) continue;
    std::string error;
    // A failed copy is logged and the series goes on.
    if (!platform::copy_file(from, to, &error)) log_line(" => Error copying file " + from + " to " + to + ": " + error);
  }
}

std::string read_answer(std::istream& in) {
  std::string l;
  // At the end of the input each further answer is empty, which the save questions take as no.
  if (!std::getline(in, l)) return std::string();
  // Input with CR LF line ends leaves the CR in the text.
  if (!l.empty() && l.back() == '\r') l.pop_back();
  return l;
}

std::string ask(std::istream& in, std::ostream& console, const std::string& prompt) {
  console << prompt << std::flush;
  return read_answer(in);
}

bool yes(const std::string& answer) { return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y'); }

bool ask_number(std::istream& in, std::ostream& console, const std::string& prompt, int& v) {
  const std::string a = ask(in, console, prompt);
  if (fio::read_list(a, {&v}).status == 0) return true;
  console << "  ==> Error: not a number: " << a << '\n';
  return false;
}

// The options asked on the console.  False on an answer that is not a number.
bool prompt_options(std::istream& in, std::ostream& console, Series_Options& o) {
  std::string code = text::strip(ask(in, console, "  ==> Code of the starting *.pcr file (xx for xx.pcr): "));
  // "zn.PCR" becomes "zn"; a bare ".pcr" is left alone so that the code does not become empty.
  if (code.size() > 4 && text::lower(code.substr(code.size() - 4)) == ".pcr") code.resize(code.size() - 4);
  o.Code = code;
  console << "  ==> Give the code of data files (yy for yynnn.dat,uxd,acq)  \n";
  std::string shown = code;
  if (shown.size() < 17) shown.resize(17, ' ');
  const std::string data = text::strip(ask(in, console, "                               (<cr> =" + shown + "): "));
  // An empty answer takes the control-file code, so "zn" gives data code "zn" and extension
  // ".dat".
  split_data_file(data.empty() ? code : data, o.Dat_Code, o.Dat_Ext);
  // A wrong number is not asked for again: it ends the prompts, and with them the series.
  if (!ask_number(in, console, "  ==> Number of the starting *.dat file: ", o.First)) return false;
  if (!ask_number(in, console, "  ==> Number of the     last *.dat file: ", o.Last)) return false;
  o.Save_Prf = yes(ask(in, console, "  ==> Do you want to save PRF files (<cr>=n)?: "));
  o.Save_Hkl = yes(ask(in, console, "  ==> Do you want to save HKL files of each phase (<cr>=n)?: "));
  o.Save_Mic = yes(ask(in, console, "  ==> Do you want to save MIC/STR/SIZ files of each phase (<cr>=n)?: "));
  o.Save_Dis = yes(ask(in, console, "  ==> Do you want to save DIS files of each phase (<cr>=n)?: "));
  return true;
}

// The system the program runs on: "WIN", "LIN" or "MAC".
std::string system_word() {
#ifdef _WIN32
  return "WIN";
#elif defined(__APPLE__)
  return "MAC";
#else
  // Stands for every system other than Windows and macOS.
  return "LIN";
#endif
}

// The windowed log's platform line.
std::string windowed_platform_line(const std::string& system_word) {
  if (system_word == "WIN") return "        (Multi_Pattern: Windows-version - Sequential mode)";
  if (system_word == "MAC") return "        (Multi_Pattern:  MAC OS-version - Sequential mode)";
  return "        (Multi_Pattern:  Linux-version - Sequential mode)";
}

std::string platform_line(const std::string& system_word) {
  if (system_word == "WIN") return "           (WindowsConsole-version - Sequential mode)";
  if (system_word == "LIN") return "            (LinuxConsole-version - Sequential mode)";
  if (system_word == "MAC") return "           (MacOS Console-version - Sequential mode)";
  return "                (Console-version - Sequential mode)";
}

}  // namespace

bool Parse_Command_Line(const std::string& text, bool pause_character, Series_Options& o, std::string& shown,
                        std::string* why) {
  const auto fail = [why](const std::string& w) {
    if (why) *why = w;
    return false;
  };
  const std::string form = ": the form is CODE DATAFILE FIRST LAST [5 switches y/n] [count] [-temp FILE]";
  // An error shows the whole text until both names are cut off, and from then on just what follows
  // them.
  shown = text;
  std::string rest = text, data, word;
  if (!cut_word(rest, o.Code)) return fail("no data file after the control-file code \"" + o.Code + "\"" + form);
  if (!cut_word(rest, data)) return fail("no first and last numbers after the data file \"" + data + "\"" + form);
  shown = rest;
  if (fio::read_list(rest, {&o.First, &o.Last}).status != 0)
    return fail("the first and last numbers cannot be read from \"" + rest + "\"" + form);
  split_data_file(data, o.Dat_Code, o.Dat_Ext);
  // read_list left the two numbers in rest, so two cuts remove them. The results are ignored
  // because nothing has to follow the numbers.
  cut_word(rest, word);
  cut_word(rest, word);
  bool* switches[] = {&o.Save_Prf, &o.Save_Hkl, &o.Save_Mic, &o.Save_Dis, &o.Save_Calc};
  // Each switch takes one character and the blanks after it, so "ynnyn" and "y n n y n" mean the
  // same. A missing switch is off, and any character other than y or Y is used up as a no; a count
  // or -temp therefore has to come after all five.
  for (bool* s : switches) {
    const char c = rest.empty() ? ' ' : rest[0];
    *s = c == 'y' || c == 'Y';
    rest = text::ltrim(rest.empty() ? rest : rest.substr(1));
  }
  if (pause_character && !rest.empty()) {
    // The next character is used up whatever it is, and only n or N turns the pause off. A count
    // has to follow it.
    o.Pause = !(rest[0] == 'n' || rest[0] == 'N');
    rest.erase(0, 1);
  }
  if (!text::strip(rest).empty()) {
    int count = 0;
    // With "3 -temp t.dat" the count is 3; with "-temp t.dat" alone no number can be read and it
    // is 0.
    o.Start_Count = fio::read_list(rest, {&count}).status == 0 ? count : 0;
  }
  // Takes everything to the end of the line, so -temp has to come last and its file name may hold
  // blanks.
  if (const auto t = rest.find("-temp"); t != std::string::npos) o.Temperature_File = text::strip(rest.substr(t + 5));
  return true;
}

void Write_Log_Header(std::ostream& log, const Series_Options& o, bool windowed) {
  const std::string stars = "   **********************************************************";
  const std::string program = "   ** PROGRAM Zandrovi.2k (Version 6.00 - Mar2017-JQX QVZ) **";
  std::vector<std::string> banner = {stars, program, stars};
  if (!windowed) banner.push_back("                  M U L T I -- P A T T E R N                ");
  const std::string pad = windowed ? "" : " ";  // the console's lines sit one column further right
  banner.push_back(pad + "      Rietveld, Profile Matching & Integrated Intensity");
  banner.push_back(pad + "           Refinement of X-ray and/or Neutron Data");
  banner.push_back(windowed ? windowed_platform_line(system_word()) : platform_line(system_word()));
  log << "\n\n";
  for (const std::string& l : banner) log << "     " << l << '\n';
  log << (windowed ? "\n                     L O G   F I L E\n\n\n" : "\n                       L O G   F I L E\n\n\n");
  log << " => Analysis of data files of code: " << o.Dat_Code << '\n';
  log << "    between  numbers " << fio::write_I(o.First, 4) << " and " << fio::write_I(o.Last, 4) << '\n';
  log << " => The code of the starting *.pcr file is:" << o.Code << '\n';
  // Puts the header out before the first run starts.
  log.flush();
}

// Call it before the series: a run may rewrite the .pcr file with refined parameters, and the next
// run starts from that file. Code "abc" is kept as "abc_init_save.pcr".
bool Save_Starting_Control_File(const std::string& code, std::string* error) {
  const std::string c = text::rtrim(code);
  return platform::copy_file(c + ".pcr", c + "_init_save.pcr", error);
}

Series_Result Run_Series(Job& job, const Series_Options& o, int width, std::ostream& console, const Job_Runner& run,
                         const std::function<bool()>& go_on) {
  Series_Result r;
  // Counting goes on from an earlier series: a start count of 3 and two finished runs give 5.
  r.Processed = o.Start_Count;
  const std::string ext = dotted(o.Dat_Ext), code = text::rtrim(o.Code);
  const int step = o.First <= o.Last ? 1 : -1;
  // First 10 and Last 7 give step -1 and four runs: 10, 9, 8, 7. Equal numbers give one run.
  // Counting runs lets one loop serve both directions.
  const int runs = std::abs(o.Last - o.First) + 1;
  for (int k = 0, n = o.First; k < runs; ++k, n += step) {
    const std::string name = Numbered_Name(o.Dat_Code, n, width);
    // Asked before each run, the first included; an empty function lets the series run through.
    // Ending here is not a stop, so r.Stop stays unset.
    if (go_on && !go_on()) {
      log_line(" => Series ended by the user before " + (o.Multi_Pattern ? std::string("the next run") : name + ext));
      break;
    }
    // Gaps in the numbers are allowed: a missing file is logged and not counted. Multi-pattern
    // runs skip this test.
    if (!o.Multi_Pattern && !platform::file_exists(name + ext)) {
      log_line(" => Data file not found, not processed: " + name + ext);
      continue;
    }
    // A new model for each run keeps values of the last one out; refined parameters pass on
    // through the control file on disk.
    Control_File_Model m;
    m.Job_Code = code;
    m.Pattern(1).Dat_Name = name;
    m.Pattern(1).Dat_Ext = ext;
    m.Seq_Mode = 1;
    m.Multi_Pattern_Seq = o.Multi_Pattern;
    m.Temperature_File = o.Temperature_File;
    m.Processed_File_Count = r.Processed;
    m.Save_Calc_Files = o.Save_Calc;
    job.Screen = log_stream();
    const Job_End e = run ? run(job, m) : Refinement_Job::Run_Refinement_Job(job, m, 0);
    // A stopped run ends the series before its listing and summary are deleted or its results
    // copied, and it is not counted.
    if (e.Stopped) {
      r.Stop = e;
      return r;
    }
    ++r.Processed;
    console << progress_line(o, name + ext, r.Processed, m.Pattern(1).Chi2) << '\n' << std::flush;
    remove_result(code + ".out");
    remove_result(code + ".sum");
    // Must come before the next run, which writes under the same job code.
    copy_results(o, m);
    log_line(std::string(80, '-'));
    if (std::ostream* l = log_stream()) l->flush();
  }
  return r;
}

Series_End Sequential_Runs(Job& job, const std::string& text, bool multi_pattern, std::istream& in,
                           std::ostream& console, const Job_Runner& run) {
  Series_Options o;
  o.Multi_Pattern = multi_pattern;
  if (text::strip(text).empty()) {
    if (!prompt_options(in, console, o)) return {true, ""};
  } else if (std::string shown, why; !Parse_Command_Line(text, true, o, shown, &why)) {
    console << "  ==> Error in command line! cmd_line=" << shown << '\n' << "  ==> " << why << '\n' << std::flush;
    return {true, ""};
  }
  // Done before the search for the number width, so that it sees the extension in the form
  // Run_Series uses.
  o.Dat_Ext = dotted(o.Dat_Ext);
  const std::string log_name = text::rtrim(o.Code) + ".log";
  std::string message;
  if (!fio::open_unit(Log_Unit, log_name, fio::UnitMode::Replace, &message)) {
    console << "  ==> Error opening the log file " << log_name << ": " << message << '\n' << std::flush;
    return {true, ""};
  }
  // Valid only after the unit is open, as the header is written through this pointer.
  job.Screen = log_stream();
  Write_Log_Header(*job.Screen, o);
  console << " \n\n";
  // A negative width means no usable form of the data file names was found, and Run_Series could
  // not build them.
  const int width = Find_Number_Width(o);
  if (width < 0) {
    console << " => Abnormal end... Illegal format of names of data files! " << Missing_Files_Text(o) << '\n'
            << " => Press <Enter> to close this session ....\n"
            << std::flush;
    read_answer(in);
    return {true, "END "};
  }
  console << '\n'
          << Dashes << "\n    -- Running Zandrovi (Version 6.00 - Mar2017-JQX QVZ) in sequential mode ... \n"
          << Dashes << "\n\n"
          << std::flush;
  const Series_Result r = Run_Series(job, o, width, console, run);
  job.Screen = log_stream();
  // The stop text goes back to the caller, with no closing lines and no wait for Enter.
  if (r.Stop.Stopped) return {true, r.Stop.Text};
  console << "\n\n    \n";
  if (r.Processed == 0) console << " => No file processed! Check the input code for data files! \n";
  console << " => Number of processed files: " << fio::write_I(r.Processed, 5) << '\n'
          << " => Normal end...Details in " << text::rtrim(o.Code) << ".log file\n"
          << std::flush;
  if (o.Pause) {
    console << " => Press <Enter> to close this session ....\n" << std::flush;
    read_answer(in);
  }
  // The first value is true when no run was completed: with a start count of 3, a final count of 3
  // means nothing was added.
  return {r.Processed == o.Start_Count, "END "};
}

// May be called after any end of the series, since an unopened log counts as success. A write
// error that shows on closing goes to the console, as the log can no longer take it.
bool Close_Series_Log(std::ostream& console) {
  if (!fio::unit_is_open(Log_Unit)) return true;
  std::string message;
  if (fio::close_unit(Log_Unit, &message)) return true;
  console << "  ==> Error writing the log file: " << message << '\n' << std::flush;
  return false;
}

}  // namespace Sequential_Runs

/*
 * Turns the command line, or a code typed at the prompt, into refinement runs and an exit status.
 * The arguments are joined into one line, which is then split into control-file code, data-file
 * code and a third word; a line beginning with cyc or seq goes to the sequential runs instead. One
 * job and one set of cycle results serve the whole session, and the job's steps are wired before
 * the first run. Job messages go through the job's Screen stream, which a log name moves from the
 * console to a file.
 */
#include "main/job/console.h"
#include "main/job/sequential_runs.h"

#include <fstream>
#include <iostream>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/job/cycle_driver.h"
#include "main/job/job.h"

namespace Console_Program {

namespace {

std::string left(const std::string& s) { return text::ltrim(s); }

// The first word of s: quoted text, or up to the first blank; rest gets
// what follows.
std::string take_word(const std::string& s, std::string& rest) {
  // Without a closing quote the whole remainder is the word and rest is empty. With one, "my file"
  // dat gives my file and leaves dat.
  if (!s.empty() && s[0] == '"') {
    const auto q = s.find('"', 1);
    if (q == std::string::npos) {
      rest.clear();
      return left(s.substr(1));
    }
    rest = left(s.substr(q + 1));
    return left(s.substr(1, q - 1));
  }
  const auto b = s.find(' ');
  if (b == std::string::npos) {
    rest.clear();
    return s;
  }
  rest = left(s.substr(b + 1));
  return s.substr(0, b);
}

std::string strip_extension(const std::string& code) {
  const auto d = code.find_last_of('.');
  const auto slash = code.find_last_of('/');
  // A dot before the last slash belongs to a directory: runs.d/abc stays whole, while runs/abc.pcr
  // becomes runs/abc.
  if (d == std::string::npos || (slash != std::string::npos && d < slash)) return code;
  return code.substr(0, d);
}

}  // namespace

std::string Join_Arguments(const std::vector<std::string>& args) {
  std::string line;
  for (const std::string& a0 : args) {
    const std::string a = text::strip(a0);
    // The quotes let take_word read the argument back as one word. A blank argument adds nothing
    // to the line, so it cannot hold the place of a missing data name.
    const std::string arg = a.find(' ') != std::string::npos ? "\"" + a + "\"" : a;
    line = left(text::rtrim(line) + " " + arg);
  }
  return text::rtrim(line);
}

Command_Words Split_Command_Line(const std::string& line) {
  Command_Words w;
  std::string rest;
  const std::string code = take_word(left(line), rest);
  // A copy is needed because take_word writes rest before it has finished reading its input;
  // passing rest as both would spoil the word returned.
  const std::string after_code = rest;
  std::string data = after_code.empty() ? std::string() : take_word(after_code, rest);
  w.Code = strip_extension(text::strip(code));
  data = text::strip(data);
  if (data.empty()) {
    w.Dat_Code = w.Code;
  } else if (const auto d = data.find_last_of('.'); d != std::string::npos) {
    w.Dat_Code = data.substr(0, d);
    // The six characters include the dot: ab.cdefghij gives the code ab and the extension .cdefg.
    w.Dat_Ext = data.substr(d, 6);
  } else {
    w.Dat_Code = data;
  }
  w.Third = text::strip(rest);
  return w;
}

std::vector<std::string> Banner(const std::string& system_word) {
  std::string platform_line = "                     (Multi_Pattern: generic-version)";
  if (system_word == "WIN") platform_line = "                 (Multi_Pattern: WindowsConsole-version)";
  else if (system_word == "LIN") platform_line = "                     (Multi_Pattern: Linux-version)";
  else if (system_word == "MAC") platform_line = "                     (Multi_Pattern: MacIntosh-version)";
  else if (system_word == "SOL") platform_line = "                     (Multi_Pattern: Solaris-version)";
  return {"        **********************************************************",
          "        ** PROGRAM Zandrovi.2k (Version 6.00 - Mar2017-JQX QVZ) **",
          "        **********************************************************",
          "                       M U L T I -- P A T T E R N                ",
          "            Rietveld, Profile Matching & Integrated Intensity",
          "                 Refinement of X-ray and/or Neutron Data",
          platform_line,
          " "};
}

int Console_Main(const std::vector<std::string>& args, std::istream& in, std::ostream& out) {
  Refinement_Job::Job job;
  std::ofstream log;
  job.Screen = &out;
  auto read_line = [&in]() {
    std::string l;
    // End of input reads as an empty line, so a closed keyboard ends the prompts below instead of
    // repeating them.
    if (!std::getline(in, l)) return std::string();
    if (!l.empty() && l.back() == '\r') l.pop_back();
    return l;
  };
  job.Read_User_Line = read_line;
  Cycle_Driver::Cycle_Run cycles;
  Cycle_Driver::Wire_Job_Steps(job, cycles);
  auto say = [&](const std::string& t) { Refinement_Job::Write_Screen_Line(job, t); };
  auto banner = [&]() {
    for (const std::string& l : Banner("LIN")) say(l);
  };
  bool lprompt = false;
  auto end = [&](const std::string& text) {
    // The trailing blank is part of the normal end mark; any other text gives status 1 and skips
    // the wait for Enter.
    if (text == "END " && lprompt) {
      out << "  ==> Please press <Enter> to finish ...  " << std::flush;
      read_line();
    }
    say(text);
    out.flush();
    return text == "END " ? 0 : 1;
  };
  std::string line = Join_Arguments(args);
  const std::string lower3 = text::lower(line.substr(0, 3));
  // A series ends with "END " (or a run's stop text) in its log.
  auto sequential = [&](const std::string& text) {
    const bool multi = line.find("multi_pattern") != std::string::npos;
    const Sequential_Runs::Series_End s = Sequential_Runs::Sequential_Runs(job, text, multi, in, out);
    const int status = s.Stop_Text.empty() ? 1 : end(s.Stop_Text);
    // The log is closed first, so this happens even after a failed series. Status 0 needs a good
    // close, no failed run and the normal end text.
    return Sequential_Runs::Close_Series_Log(out) && !s.Failed ? status : 1;
  };
  // Only the first three letters are tested, so a code such as cycle1 also lands here. The series
  // text starts at the fifth character: "seq abc" passes abc.
  if (!line.empty() && (lower3 == "cyc" || lower3 == "seq")) return sequential(line.size() > 4 ? line.substr(4) : "");
  Command_Words w;
  const bool interactive = line.empty();
  if (!interactive) {
    w = Split_Command_Line(line);
    if (w.Third == "lprompt") {
      lprompt = true;
    } else if (!w.Third.empty()) {
      std::string t = w.Third;
      if (t.find('\n') != std::string::npos) t.pop_back();
      const std::string log_name = text::rtrim(t) + ".log";
      banner();
      out << "                       PCR file: " << w.Code << ".pcr\n"
          << "                       DAT file: " << w.Dat_Code << (w.Dat_Ext.empty() ? ".dat" : w.Dat_Ext) << "\n"
          << "    Zandrovi log-output in file: " << log_name << "\n";
      log.open(log_name, std::ios::out | std::ios::trunc);
      if (!log) return end(" Cannot create the log file: " + log_name);
      // Switched only after the file has opened, so a failure message still reaches the console.
      // The banner then appears in both places.
      job.Screen = &log;
    }
    banner();
  }
  char answer = 's';
  for (;;) {
    if (line.empty()) {
      banner();
      out << "  ==> Give the code of the files (xx for xx.pcr): " << std::flush;
      const std::string code = text::strip(read_line());
      if (code.empty()) return end("  No input file has been provided! ");
      // Clears the data name and extension left from an earlier problem.
      w = Command_Words{};
      w.Code = code;  // as typed, an extension included
    }
    const std::string lower = text::lower(w.Code.substr(0, 3));
    if (lower == "cyc" || lower == "seq") return sequential(line);
    while (answer == 's' || answer == 'S') {
      // A fresh model for each run, so answering s starts again from the code rather than from the
      // refined values.
      Run_Model::Control_File_Model m;
      m.Job_Code = w.Code;
      m.Pattern(1).Dat_Name = w.Dat_Code;
      m.Pattern(1).Dat_Ext = w.Dat_Ext;
      const Refinement_Job::Job_End r = Refinement_Job::Run_Refinement_Job(job, m, 0);
      if (r.Stopped) return end(r.Text);
      say(" ");
      say(" => Data Files : ");
      for (int k = 1; k <= m.Npatt; ++k)
        say(std::string(12, ' ') + "- " + text::rtrim(m.Pattern(k).Dat_Name) + text::rtrim(m.Pattern(k).Dat_Ext));
      say(" => PCR  File  : " + text::rtrim(m.Job_Code));
      if (!interactive) {
        // Any letter other than s or a would do: it leads past both tests to the normal end, with
        // no question asked.
        answer = 'q';
        break;
      }
      say(" => Do you want to continue (<cr>=N)? ");
      out << "         (s:same, a:another problem): " << std::flush;
      const std::string a = read_line();
      answer = a.empty() ? 'n' : a[0];
    }
    if (answer == 'a' || answer == 'A') {
      // Without this reset the next problem would skip the run loop and end at once.
      answer = 's';
      line.clear();
      continue;
    }
    return end("END ");
  }
}

}  // namespace Console_Program

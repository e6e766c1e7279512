#include "main/job/job.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <system_error>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/findfmt.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/reader/control_reader.h"
#include "main/setup/preliminary.h"
#include "platform/os.h"

namespace Refinement_Job {

namespace fio = fortran_io;
namespace fs = std::filesystem;
namespace SU = TELK_String_Utilities;

namespace {

void unit_line(int unit, const std::string& line) {
  if (std::ostream* o = fio::unit_stream(unit)) *o << line << '\n';
}
void to_listing_and_summary(const std::string& line) {
  unit_line(7, line);
  unit_line(8, line);
}

std::string two_digits(int v) { return fio::write_I(v, 2, 2); }

}  // namespace

std::string Screen_Line_Text(const std::string& text, bool pane_form) {
  const std::string t = text::rtrim(text);
  if (t.empty()) return pane_form ? std::string() : std::string("  ");
  if (t[0] == '=' || (t.size() > 1 && t[1] == '=')) return t;
  return " => " + (pane_form ? text::ltrim(t) : t);
}

void Write_Screen_Line(Job& job, const std::string& text) {
  std::ostream& o = job.Screen ? *job.Screen : std::cout;
  o << Screen_Line_Text(text, job.Pane_Form) << '\n';
  o.flush();
}

std::string Message_Value_Line(const std::string& text, int ivalue, float rvalue, int selector, Message_Form form) {
  const bool eq = (!text.empty() && text[0] == '=') || (text.size() > 1 && text[1] == '=');
  const bool windowed = form == Message_Form::Windowed;
  std::string line = windowed ? (eq ? "   " : " =>") + text::rtrim(text) : (eq ? " " : " => ") + text::rtrim(text);
  const std::string integer = fio::write_I(ivalue, 8);
  const std::string real = windowed ? fio::write_G(rvalue, 14, 6) : fio::write_F(rvalue, 16, 4);
  if (selector == 1) line += integer;
  else if (selector == 2) line += real;
  else if (selector == 3) line += integer + (windowed ? "and " : " and ") + real;
  return windowed ? text::rtrim(line.substr(0, 132)) : line;
}

void Write_Message_Value(Job& job, const std::string& text, int ivalue, float rvalue, int selector) {
  std::ostream& o = job.Screen ? *job.Screen : std::cout;
  o << Message_Value_Line(text, ivalue, rvalue, selector, job.Value_Form) << '\n';
  o.flush();
}

std::string Date_Time_Text(std::string* date, std::string* time) {
  const platform::DateTime d = platform::local_date_time();
  const std::string sec = two_digits(d.second) + "." + fio::write_I(d.millisecond, 3, 3);
  if (date) *date = fio::write_I(d.year, 4, 4) + two_digits(d.month) + two_digits(d.day);
  if (time) *time = two_digits(d.hour) + two_digits(d.minute) + sec;
  return "    Date: " + two_digits(d.day) + "/" + two_digits(d.month) + "/" + fio::write_I(d.year, 4, 4) + "  Time: " + two_digits(d.hour) +
         ":" + two_digits(d.minute) + ":" + sec;
}

std::string Stamp_Line(const std::string& head, const std::string& date, const std::string& time) {
  return head + date.substr(6, 2) + "/" + date.substr(4, 2) + "/" + date.substr(0, 4) + "  Time => " +
         time.substr(0, 2) + ":" + time.substr(2, 2) + ":" + time.substr(4, 6);
}

namespace {
double elapsed_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

void Cpu_Timer(Job& job, int action) {
  if (action == 1) {
    job.Timer_Start = elapsed_seconds();
    return;
  }
  if (action != 2) return;
  // Labelled CPU time; the job's elapsed wall-clock time.
  const float s = static_cast<float>(elapsed_seconds() - job.Timer_Start);
  const std::string seconds = "              CPU Time:" + fio::write_F(s, 10, 3) + " seconds";
  const std::string minutes = std::string(23, ' ') + fio::write_F(s / 60.0f, 10, 3) + " minutes";
  Write_Screen_Line(job, "");
  Write_Screen_Line(job, "");
  Write_Screen_Line(job, seconds);
  for (int u : {7, 8}) {
    unit_line(u, "");
    unit_line(u, " ");
    unit_line(u, seconds);
  }
  Write_Screen_Line(job, minutes);
  to_listing_and_summary(minutes);
}

std::string Stop_File_Path() {
  const std::string dir = text::strip(platform::get_env("ZANDROVI").value_or(""));
  return dir.empty() ? std::string("zandrovi.tmp") : (fs::path(dir) / "zandrovi.tmp").string();
}

int Check_Stop_File(const Job& job, const Control_File_Model& m, int& cycle_counter) {
  const std::string path = Stop_File_Path();
  std::error_code ec;
  const auto when = fs::last_write_time(path, ec);
  // A request left from an earlier run is not this run's.
  if (ec || when <= job.Job_Start) return 0;
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return 0;
  char buf[257] = {};
  const bool got = std::fgets(buf, sizeof buf, f) != nullptr;
  std::fclose(f);
  if (!got) return 0;
  const std::string line = text::strip(text::rtrim(std::string(buf), " \r\n"));
  if (line == "ZANDROVI STOP REQUIRED") return 2;
  if (line == "ZANDROVI FINISH REQUIRED") {
    cycle_counter = m.NCY + 1;
    return 1;
  }
  return 0;
}

namespace {

// The control files a run may rewrite: renamed after every other result file.
std::vector<std::string> control_files(const Control_File_Model& m) {
  const std::string C = text::rtrim(m.Job_Code);
  return {C + ".pcr", C + ".new"};
}

// A control file saved again since the run read it (an edit) is kept: the
// refined one goes to the .new file instead, and the screen and the listing
// say so.
void keep_edited_control_file(Job& job, const Control_File_Model& m) {
  const std::string C = text::rtrim(m.Job_Code), pcr = C + ".pcr";
  const std::string temp = platform::result_set_temp(pcr);
  if (temp.empty() || job.Control_Read != pcr || platform::file_version(pcr) == job.Control_Version) return;
  std::string why;
  {
    const platform::Interrupts_Held held;
    platform::leave_result_set(pcr);
    // The refined file enters the set again as the .new file.
    if (!platform::copy_file(temp, C + ".new", &why)) platform::fail_result_set(why);
    platform::delete_file(temp);
  }
  const std::string line = " The control file " + pcr +
                           " was changed on disk during the run: it is kept as it is, and the refined parameters"
                           " are saved in " + C + ".new";
  Write_Screen_Line(job, line);
  to_listing_and_summary(line);
}

// Closes the units of the run and renames its result set.  A file that
// could not be completed commits nothing: "", or the line that says which
// file failed.  What the commit noted goes to the screen.
std::string commit_results(Job& job, const Control_File_Model& m) {
  keep_edited_control_file(job, m);
  std::string message, failed;
  // The listing, the summary, and the keyword and symmetry files the set-up opened.
  for (int u : {2, 3, 7, 8})
    if (fio::unit_is_open(u) && !fio::close_unit(u, &message) && failed.empty()) failed = message;
  fio::close_unit(1);
  if (!failed.empty())
    platform::discard_result_set();
  else if (!platform::commit_result_set(control_files(m), &message))
    failed = message;
  for (const std::string& note : platform::take_commit_notes()) Write_Screen_Line(job, " " + note);
  if (failed.empty()) return {};
  return " Error writing a result file: " + failed + " (no result file of the run is replaced)";
}

}  // namespace

Job_End Run_Refinement_Job(Job& job, Control_File_Model& m, int new_file) {
  // Every result file of the run goes into one set, renamed whole at its end:
  // a run that fails, or is interrupted, leaves the earlier files as they were.
  platform::begin_result_set();
  auto stop = [&](const std::string& text) {
    // After the first cycle the listing and the summary say how the run
    // ended; nothing else of the set replaces an earlier file.
    for (int u : {1, 2, 3, 7, 8}) fio::close_unit(u);
    if (job.Cycles_Begun) {
      const std::string C = text::rtrim(m.Job_Code);
      platform::keep_in_result_set({C + ".out", C + ".sum"});
      if (const std::string failed = commit_results(job, m); !failed.empty()) Write_Screen_Line(job, failed);
    } else {
      platform::discard_result_set();
    }
    return Job_End{true, text};
  };
  job.Cycles_Begun = false;
  Cpu_Timer(job, 1);
  job.Job_Start = fs::file_time_type::clock::now();
  job.Numbering = false;
  job.Job_Error_Flag = false;
  job.Job_Error_Text.clear();
  m.Screen = job.Screen ? job.Screen : &std::cout;
  m.Extinction_Warning.clear();
  if (job.Read_User_Line) m.Read_User_Line = job.Read_User_Line;
  Open_Job_File(job, m, new_file == 1 ? Kind_New_Control : Kind_Control, 0, 0);
  job.Control_Read = job.Job_Error_Flag ? std::string() : job.File_Name;
  job.Control_Version = platform::file_version(job.Control_Read);
  if (job.Job_Error_Flag) return stop(job.Job_Error_Text);
  Open_Job_File(job, m, Kind_Reports, 0, 0);
  if (job.Job_Error_Flag) return stop(job.Job_Error_Text);
  for (const char* l : {"", "", "        **********************************************************",
                        "        ** PROGRAM Zandrovi.2k (Version 6.00 - Mar2017-JQX QVZ) **",
                        "        **********************************************************",
                        "                       M U L T I -- P A T T E R N                 ",
                        "            Rietveld, Profile Matching & Integrated Intensity     ",
                        "                 Refinement of X-ray and/or Neutron Data", "", ""})
    to_listing_and_summary(l);
  std::string date, time;
  m.Date_Time = Date_Time_Text(&date, &time);
  to_listing_and_summary(m.Date_Time);
  to_listing_and_summary("");
  Write_Screen_Line(job, " ");
  Write_Screen_Line(job, Stamp_Line(" => START Date:", date, time));
  to_listing_and_summary(" => PCR file code: " + text::rtrim(m.Job_Code));
  if (std::ostream* o = fio::unit_stream(7)) o->flush();
  Write_Screen_Line(job, " => Reading control file *.PCR ...");
  // Only the windowed build asks for the live plot of pattern 1.
  Pcr_Reader::Read_Control_File(m, job.Value_Form == Message_Form::Windowed ? std::optional<int>(1) : std::nullopt);
  if (m.Main_Error) return stop(m.Main_Error_Mess);
  auto reader_error = [&](const char* head) {
    Write_Screen_Line(job, head);
    for (int k = 0; k < SU::FindFMT_Message.nlines; ++k)
      Write_Screen_Line(job, SU::FindFMT_Message.txt[static_cast<std::size_t>(k)]);
    return stop(" Program interrupted");
  };
  if (SU::FindFMT_Status != 0) return reader_error(" Error reading the PCR file:");
  if (m.Npatt > 1) Open_Job_File(job, m, Kind_Numbering, 0, 0);
  Prelim_Setup::Preliminary_Calculations(m);
  if (m.Main_Error) return stop(m.Main_Error_Mess);
  if (SU::FindFMT_Status > 0) return reader_error(" Error during treating the content of the PCR file:");
  const bool search = std::abs(m.Cry) == 3 || std::abs(m.Cry) == 2;
  if (search && !job.Configuration_Search)
    return stop(" The job has no search routine to run (Cry 2 or 3) ");
  if (!search && !job.Least_Squares_Cycles) return stop(" The job has no least-squares cycles to run ");
  const bool normal = search ? job.Configuration_Search(m, job) : job.Least_Squares_Cycles(m, job);
  if (job.Job_Error_Flag) return stop(job.Job_Error_Text);
  if (normal) {
    if (!job.Write_Final_Results) return stop(" The job has no writer of the final results ");
    job.Write_Final_Results(m, job);
    if (job.Job_Error_Flag) {
      // The cycles ended: what the final output wrote (the listing, the
      // summary, the profile...) is kept and says what failed; a control
      // file that could not be written is left as it was.
      const std::string text = job.Job_Error_Text;
      for (const std::string& l : {std::string(), " => The final output failed: " + text::strip(text)})
        to_listing_and_summary(l);
      if (const std::string failed = commit_results(job, m); !failed.empty()) Write_Screen_Line(job, failed);
      return Job_End{true, text};
    }
  }
  if (!m.Extinction_Warning.empty()) Write_Screen_Line(job, m.Extinction_Warning);
  Cpu_Timer(job, 2);
  const std::string finished = Date_Time_Text(&date, &time);
  for (const std::string& l : {std::string(), " => Run finished at: " + finished}) to_listing_and_summary(l);
  Write_Screen_Line(job, " ");
  Write_Screen_Line(job, Stamp_Line(" => END   Date:", date, time));
  if (const std::string failed = commit_results(job, m); !failed.empty()) return Job_End{true, failed};
  return {};
}

}  // namespace Refinement_Job

/*
 * Reads the opening lines of a control file to learn whether it has several patterns and which job
 * it runs, then finds its data file and builds the main program's arguments. The scans differ in
 * how far they look and which job number they accept; two hand over to the plain forty-line scan
 * when their rules ask for nothing else. Every scan starts from a freshly opened file and sets
 * Read once that succeeds.
 */
#include "main/model/job_start.h"

#include <cstdlib>
#include <fstream>

#include "platform/os.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"

namespace Refinement_Job {
namespace {

std::string without_folder(const std::string& s) {
  const auto sep = s.find_last_of("/\\");
  return text::rtrim(sep == std::string::npos ? s : s.substr(sep + 1), " \r\t");
}

}  // namespace

Control_File_Head Scan_Control_File_Head(const std::string& path) {
  Control_File_Head h;
  std::ifstream in(path);
  if (!in) return h;
  h.Read = true;
  std::string line;
  bool after_job = false;
  // The number is taken from the line after "!Job", so a heading on the fortieth line finds no
  // job.
  for (int n = 0; n < 40 && std::getline(in, line); ++n) {
    if (line.find("NPATT") != std::string::npos) h.Multi_Pattern = true;
    if (after_job) {
      char* end = nullptr;
      const long v = std::strtol(line.c_str(), &end, 10);
      if (end != line.c_str()) h.Job = static_cast<int>(v);
      break;
    }
    if (line.rfind("!Job", 0) == 0) after_job = true;
  }
  return h;
}

Control_File_Head Scan_Control_File_Head(const std::string& path, const Head_Scan_Rules& rules) {
  Control_File_Head h;
  std::ifstream in(path);
  if (!in) return h;
  h.Read = true;
  std::string line;
  for (int n = 0; n < rules.Npatt_Lines && std::getline(in, line); ++n)
    if (line.find("NPATT") != std::string::npos) h.Multi_Pattern = true;
  if (h.Multi_Pattern) return h;
  // A first pass that ran off the end leaves the fail bit set, and seekg would then do nothing;
  // clear must come first.
  in.clear();
  in.seekg(0);
  for (int n = 0; n < rules.Job_Lines && std::getline(in, line); ++n) {
    if (line.find("!Job") == std::string::npos) continue;
    if (!std::getline(in, line)) break;
    int job = 0;
    if (fortran_io::read_list(line, {&job}).status != 0) continue;
    h.Job = job;
    // Jobs 2 and 3 of either sign end the search; after another number a later "!Job" line can
    // replace it, so 0 followed by 3 gives 3.
    if (std::abs(job) == 2 || std::abs(job) == 3) break;
  }
  return h;
}

Control_File_Head Scan_Control_File_Head(const std::string& path, const Head_Probe& probe) {
  if (!probe.Job_Anywhere && probe.Columns <= 0 && probe.Lines == 40) return Scan_Control_File_Head(path);
  Control_File_Head h;
  std::ifstream in(path);
  if (!in) return h;
  h.Read = true;
  // Only the searched lines are cut; the line with the job number is read whole.
  auto cut = [&](std::string l) {
    if (probe.Columns > 0 && l.size() > static_cast<std::size_t>(probe.Columns)) l.resize(probe.Columns);
    return l;
  };
  std::string line;
  for (int n = 0; n < probe.Lines && std::getline(in, line); ++n) {
    line = cut(line);
    if (line.find("NPATT") != std::string::npos) {
      h.Multi_Pattern = true;
      break;
    }
    if (line.find("!Job") == std::string::npos) continue;
    std::string value;
    if (!std::getline(in, value)) break;
    int job = 0;
    if (fortran_io::read_list(value, {&job}).status == 0) h.Job = job;
    if (std::abs(h.Job) > 1) break;
  }
  return h;
}

Control_File_Job_Head Scan_Control_File_Head(const std::string& path, const Head_After_Title& rules) {
  if (!rules.After_Title) return {Scan_Control_File_Head(path)};
  Control_File_Job_Head r;
  std::ifstream in(path);
  if (!in) return r;
  r.Head.Read = true;
  std::string line;
  if (!std::getline(in, line)) return r;  // the title
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if ((!line.empty() && line[0] == '!') || line.rfind("W_PAT", 0) == 0) continue;
    if (text::rtrim(line, " \t").empty()) continue;  // a free-format read goes on to the next line
    if (line.rfind("NPATT", 0) == 0) {
      r.Head.Multi_Pattern = true;
      int n = 0;
      if (fortran_io::read_list(std::string_view(line).substr(5), {&n}).status == 0) r.Npatt = n;
      continue;
    }
    int job = 0;
    // Set before the number is parsed, so an unreadable job line gives both Job_Found and
    // Job_Error.
    r.Job_Found = true;
    if (fortran_io::read_list(line, {&job}).status != 0) {
      r.Job_Error = true;
    } else {
      r.Head.Job = job;
    }
    break;
  }
  return r;
}

std::string Find_Data_File(const std::string& code) {
  // Order matters: with both ab.dat and ab.int present, ab.dat is returned.
  for (const char* ext : {".dat", ".int", ".csv"})
    if (platform::file_exists(text::rtrim(code, " \r\t") + ext)) return text::rtrim(code, " \r\t") + ext;
  return {};
}

bool Needs_Data_File(bool single_pattern, int job, const std::string& code) {
  // Jobs beyond 1 in magnitude need no data file, so 2 gives false even when none exists.
  return single_pattern && std::abs(job) <= 1 && Find_Data_File(code).empty();
}

std::vector<std::string> Main_Program_Arguments(const std::string& program, const std::string& code,
                                                const std::string& data_code) {
  std::vector<std::string> argv = {text::rtrim(program, " \r\t"), without_folder(code)};
  // The third argument appears only when a name remains after its folder is removed.
  if (!without_folder(data_code).empty()) argv.push_back(without_folder(data_code));
  return argv;
}

}  // namespace Refinement_Job

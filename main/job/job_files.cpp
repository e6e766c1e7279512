/*
 * Turns a file kind with its pattern and phase numbers into a name, a unit and a way of opening,
 * and opens the file. Open_Job_File handles the numbering switch and the report pair itself, takes
 * unit and mode for the rest from kind_info, and tries several names in order for kinds that have
 * fallbacks. Each attempt leaves its name and unit in the Job, where the common error text finds
 * them. A failed open is reported through Job_Error_Flag, which the caller clears beforehand
 * because success does not reset it.
 */
#include <array>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/data/observed_data.h"
#include "main/job/job.h"
#include "platform/os.h"

namespace Refinement_Job {

namespace fio = fortran_io;

namespace {

// A phase outside 1 to 99 adds nothing to a name: 7 gives "7", while 0, -1 and 100 give an empty
// text.
std::string phase_digits(int m) { return m >= 1 && m <= 99 ? std::to_string(m) : std::string(); }

struct Kind_Info {
  int channel;
  fio::UnitMode mode;
};

// Channel and way of opening of each kind; result files replace their old
// copy only when complete.
bool kind_info(int kind, Kind_Info& k) {
  using M = fio::UnitMode;
  // Kind and unit numbers differ: kind 5 reads on unit 4 and kind 4 appends on unit 2. For 12 and
  // -12 the sign chooses between reading and replacing on one unit. Kind 2 is absent because the
  // reports need two units.
  switch (kind) {
    case -1: case 1: k = {1, M::Read}; return true;
    case 3: k = {3, M::Replace}; return true;
    case 4: k = {2, M::Append}; return true;
    case 5: k = {4, M::Read}; return true;
    case 6: k = {15, M::Read}; return true;
    case 7: k = {9, M::Replace}; return true;
    case 8: k = {10, M::Replace}; return true;
    case 9: k = {11, M::Append}; return true;
    case 10: k = {16, M::Replace}; return true;
    case 11: k = {17, M::Replace}; return true;
    case 12: k = {12, M::Read}; return true;
    case -12: k = {12, M::Replace}; return true;
    case 13: k = {13, M::Read}; return true;
    case 14: k = {14, M::Replace}; return true;
    case 15: k = {18, M::Replace}; return true;
    case 16: k = {19, M::Replace}; return true;
    case 17: k = {21, M::Replace}; return true;
    case 18: k = {22, M::Replace}; return true;
    case 19: k = {23, M::Replace}; return true;
    case 20: k = {24, M::Read}; return true;
    case 21: k = {25, M::Read}; return true;
    case 22: k = {26, M::Replace}; return true;
    case 24: k = {29, M::Replace}; return true;
    case 25: k = {31, M::Replace}; return true;
    case 26: k = {32, M::Replace}; return true;
    default: return false;
  }
}

// Name and unit are recorded before the attempt, so after a failure they tell what was tried last.
// A missing file to be read fails here without reaching open_unit.
bool open_on(Job& job, int channel, const std::string& name, fio::UnitMode mode) {
  job.File_Name = name;
  job.Channel = channel;
  if (mode == fio::UnitMode::Read && !platform::file_exists(name)) return false;
  return fio::open_unit(channel, name, mode);
}

void fail(Job& job, const std::string& text) {
  job.Job_Error_Flag = true;
  job.Job_Error_Text = text;
}

std::string I2(int v) { return fio::write_I(v, 2); }

}  // namespace

// With numbering on, n = 2 gives "_2" and n = 0 a bare "_".
std::string Pattern_Suffix(const Job& job, int n) {
  if (!job.Numbering) return "";
  return n <= 0 ? "_" : "_" + std::to_string(n);
}

std::string Job_File_Name(const Job& job, const Control_File_Model& m, int kind, int n, int phase) {
  const std::string C = text::rtrim(m.Job_Code), P = phase_digits(phase), S = Pattern_Suffix(job, n);
  std::string D, E;
  if (n >= 1 && n <= m.Pattern_Count()) {
    D = text::rtrim(m.Pattern(n).Dat_Name);
    E = text::rtrim(m.Pattern(n).Dat_Ext);
  }
  switch (kind) {
    case -1: return C + ".new";
    case 1: return C + ".pcr";
    case 2: return C + ".out";
    case 3: return C + ".sym";
    case 4: return C + ".rpa";
    case 5: return D + (E.empty() ? ".dat" : E);
    case 6: return C + P + S + ".hkl";
    case 7: return C + S + ".fou";
    case 8: return C + S + ".hkl";
    case 9: return C + ".sav";
    // Reflection_Fallback is 1 once opening kind 6 had to go past its first name; this name then
    // starts with "hkl_out" in place of the job code.
    case 10: return (job.Reflection_Fallback == 1 ? "hkl_out" : C) + P + S + ".hkl";
    // Phase -3 with code "abc" and no numbering gives "abc3.prf"; phases from -1 upwards give
    // "abc.prf".
    case 11: return phase <= -2 ? C + S + phase_digits(-phase) + ".prf" : C + S + ".prf";
    case 12: case -12: return C + S + ".bac";
    case 13: return n >= 1 && n <= m.Pattern_Count() ? text::rtrim(m.Pattern(n).Irf_Name) : "";
    case 14: return C + ".sim";
    case 15: return C + P + ".sch";
    case 16: return C + ".new";
    case 17: return n == 0 ? C + ".ins" : C + S + ".inp";
    case 18: return C + P + ".atm";
    case 19: return C + P + S + ".sub";
    case 20: return C + ".shp";
    case 21: return C + S + ".cor";
    case 22: return n <= 1 ? C + P + "_cltr.int" : C + P + S + "_cltr.int";
    case 24: return C + P + S + ".mic";
    case 25: return C + ".spf";
    case 26: return "edma.input";
    default: return "";
  }
}

// Reads File_Name, so it has to follow the failed attempt before another name is tried.
void Set_Open_Error(Job& job, int channel) {
  fail(job, " => Error opening file: " + text::rtrim(job.File_Name) + " Unit:" + I2(channel));
}

void Open_Job_File(Job& job, Control_File_Model& m, int kind, int n, int phase) {
  // Has to come before kind_info, which would refuse 1000 as an illegal kind.
  if (kind == Kind_Numbering) {
    job.Numbering = true;
    return;
  }
  if (kind == Kind_Reports) {
    const std::string C = text::rtrim(m.Job_Code);
    // Both are written as the run goes, beside the old copies they replace
    // with the rest of the run's result set.
    if (!open_on(job, 7, C + ".out", fio::UnitMode::Replace)) return Set_Open_Error(job, 7);
    if (!open_on(job, 8, C + ".sum", fio::UnitMode::Replace)) return Set_Open_Error(job, 8);
    return;
  }
  Kind_Info k{};
  if (!kind_info(kind, k)) return fail(job, " => Illegal option nopf:" + fio::write_I(kind, 5));
  const std::string C = text::rtrim(m.Job_Code), P = phase_digits(phase), S = Pattern_Suffix(job, n);
  if (kind == 5) {
    Run_Model::Pattern_Record& p = m.Pattern(n);
    const std::string D = text::rtrim(p.Dat_Name);
    const std::vector<std::string> tries = Observed_Data::Data_File_Tries(m, n);
    for (const std::string& f : tries) {
      // Each try must begin with D, as the extension is cut off by length: "zn.uxd" with D "zn"
      // leaves ".uxd". It is stored before the attempt, so the name that opens leaves its own
      // extension in the pattern.
      p.Dat_Ext = f.substr(D.size());
      if (open_on(job, k.channel, f, k.mode)) return;
    }
    return fail(job, Observed_Data::Data_File_Open_Error(D, tries, k.channel));
  }
  if (kind == 6) {
    const std::string D = n >= 1 && n <= m.Pattern_Count() ? text::rtrim(m.Pattern(n).Dat_Name) : "";
    std::vector<std::string> tries{C + P + S + ".hkl", D + S + ".int", "hkl" + P + S + ".hkl", C + P + S + ".int"};
    // With Int set, the pattern's own data file takes the place of the first name.
    if (n >= 1 && n <= m.Pattern_Count() && m.Pattern(n).Int) tries.front() = D + text::rtrim(m.Pattern(n).Dat_Ext);
    job.Reflection_Fallback = m.Reflection_Fallback = 0;
    for (std::size_t i = 0; i < tries.size(); ++i) {
      // Set from the second name on, and left at 1 when all names fail.
      if (i > 0) job.Reflection_Fallback = m.Reflection_Fallback = 1;
      if (open_on(job, k.channel, tries[i], k.mode)) return;
    }
    return fail(job, text::fit(" => Error opening a (hkl)-file: " + C + P + ".hkl" + "," + "hkl" + P + ".hkl" + "," + D +
                                   S + ".int" + " Unit:" + I2(k.channel),
                               132));
  }
  if (kind == 12 || kind == -12) {
    const std::string D = n >= 1 && n <= m.Pattern_Count() ? text::rtrim(m.Pattern(n).Dat_Name) : "";
    const std::string first = C + S + ".bac", second = D + ".bac";
    // Holds for writing too: kind -12 replaces an existing first file, and otherwise writes under
    // the data code.
    const std::string name = platform::file_exists(first) ? first : second;
    if (kind == 12 && !platform::file_exists(name))
      return fail(job, text::fit(" => Error opening a BAC-file: " + first + "   - or - " + second, 132));
    if (!open_on(job, k.channel, name, k.mode))
      return fail(job, kind == 12 ? text::fit(" => Error opening a BAC-file: " + first + "   - or - " + second, 132)
                                  : " => Error opening a BAC-file: " + second);
    return;
  }
  if (kind == 13) {
    const std::string name = Job_File_Name(job, m, 13, n, phase);
    if (!open_on(job, k.channel, name, k.mode)) fail(job, "Error opening Instrumental Resolution File: " + name);
    return;
  }
  if (kind == 20 || kind == 21) {
    const std::string first = Job_File_Name(job, m, kind, n, phase);
    const std::string second = kind == 20 ? std::string("global.shp") : "cor" + S + ".cor";
    // The second name is tried only when the first fails, so an error names the second.
    if (open_on(job, k.channel, first, k.mode) || open_on(job, k.channel, second, k.mode)) return;
    return Set_Open_Error(job, k.channel);
  }
  if (!open_on(job, k.channel, Job_File_Name(job, m, kind, n, phase), k.mode)) Set_Open_Error(job, k.channel);
}

}  // namespace Refinement_Job

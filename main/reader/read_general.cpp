// The reader's driver: head of the file, general section, VARY and FIX lines.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "lib/maths/strings/text_helpers.h"
#include "lib/symmetry/tables/symmetry_tables.h"
#include "main/codes/refinement_codes.h"
#include "main/model/resolution_file.h"
#include "main/reader/control_reader.h"
#include "main/reader/reader_state.h"
#include "platform/os.h"

namespace Glb_Slot = Run_Model::Glb_Slot;

namespace Pcr_Reader {

namespace detail {

namespace SU = TELK_String_Utilities;
namespace fio = fortran_io;
using Run_Model::Pattern_Record;

namespace {

// Name and extension of a data file: the extension starts at the last point
// of the base name (a point in a directory name is not one).
void split_extension(const std::string& name, std::string& base, std::string& ext) {
  const std::string t = text::strip(name);
  const auto sep = t.find_last_of("/\\");
  const auto dot = t.rfind('.');
  // The extension keeps its point and at most six characters in all: "yy.dat" gives "yy" and
  // ".dat". For "run.1/yy" the last point lies before the separator, so the whole name is the
  // base.
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) {
    base = t;
    ext.clear();
    return;
  }
  base = t.substr(0, dot);
  ext = t.substr(dot, 6);
}

// Lines read whole up to the first that does not begin with "!", that line
// left-adjusted.  False (with the error set) at the end of the file.
bool next_name_line(Reader& r, std::string& out, const std::string& what) {
  for (;;) {
    std::string l;
    if (read_whole(r, l) != 0) {
      whole_line_error(what);
      return false;
    }
    // An empty line also ends the search and is returned as an empty name; only lines starting
    // with "!" are passed over.
    out = text::rtrim(left(l));
    if (out.empty() || out[0] != '!') return true;
  }
}

// ---- Head: title, comments, NPATT and W_PAT lines ---------------------------

bool read_title(Reader& r) {
  std::string l;
  if (read_whole(r, l, false) != 0) {
    set_error(-2, {"  Error reading the *.PCR at the first line"});
    return false;
  }
  r.m.Title = l.substr(0, 150);
  r.m.Print_Pcr = text::lower(r.m.Title).find("print_pcr") != std::string::npos;
  // Zero stands for no echo, and the closing step at the end of the reading relies on it.
  r.m.Echo_Unit = 0;
  // The echo needs the word print_pcr in the title, in either case, and a reader that allows it.
  // If the file cannot be opened, the reading goes on without an echo. It is opened before the
  // title is consumed.
  if (r.m.Print_Pcr && r.echo_file && fio::open_unit(kEchoUnit, "debug_PCR.lst", fio::UnitMode::Write)) {
    r.m.Echo_Unit = kEchoUnit;
    r.echo = fio::unit_stream(kEchoUnit);
  }
  consume(r, r.m.Title);
  return true;
}

// Comment lines; leaves the first other line read and counted in l, not
// yet echoed.
bool read_head_comments(Reader& r, std::string& l) {
  static const std::string chi2 = "! Current global Chi2 (Bragg contrib.) = ";
  for (;;) {
    if (read_whole(r, l, false) != 0) {
      whole_line_error("the comment lines of the head");
      return false;
    }
    // The line as written is kept for consume, while the left-adjusted copy is the one tested, so
    // an indented "!" still marks a comment.
    const std::string raw = l;
    l = left(l);
    // The text searched for is 41 characters long, so the number is read from column 41 on. If it
    // cannot be read, both Chi2 values keep what read_head gave them.
    if (const auto p = l.find(chi2); p != std::string::npos && l.size() > 41) {
      float v = 0.0f;
      if (free_read(l.substr(41), {&v})) r.m.Global_Chi2 = r.m.Initial_Chi2 = v;
    }
    if (l.empty() || l[0] != '!') return true;
    consume(r, raw);
  }
}

// Takes the NPATT line already read by read_head and then reads the W_PAT line after it. A wrong
// count is an error, but unusable flags or weights only fall back to 1.
bool read_npatt_lines(Reader& r, const std::string& l) {
  Control_File_Model& m = r.m;
  const auto w = text::words_of(l);
  long long n = 0;
  // The tests run from left to right, so the second word is looked at only if it exists and n only
  // if it was read.
  if (w.size() < 2 || !fio::read_I(w[1], n) || n < 1 || n > Run_Model::NPATT) {
    set_error(100, {" Wrong number of patterns on the NPATT line (1 to 80): " + text::rtrim(l),
                    " => Please check your input file at line: " + I(SU::FindFMT_LineNum, 6) + " !"});
    return false;
  }
  m.Npatt = static_cast<int>(n);
  std::vector<int> flags(static_cast<std::size_t>(n), 1);
  // The flags are taken all together or not at all: "NPATT 3 1 0 1" has the five words needed for
  // three patterns, but one missing or unreadable flag turns all of them into 1.
  bool good = static_cast<int>(w.size()) >= m.Npatt + 2;
  for (int k = 0; good && k < m.Npatt; ++k) {
    long long f = 0;
    good = fio::read_I(w[static_cast<std::size_t>(k + 2)], f);
    flags[static_cast<std::size_t>(k)] = static_cast<int>(f);
  }
  for (int k = 1; k <= m.Npatt; ++k) m.Pattern(k).Pat_Flag = good ? flags[static_cast<std::size_t>(k - 1)] : 1;
  std::string wl;
  if (read_whole(r, wl) != 0) {
    whole_line_error("the W_PAT line");
    return false;
  }
  std::vector<float> wp(static_cast<std::size_t>(m.Npatt), 1.0f);
  std::vector<Target> t;
  for (auto& v : wp) t.push_back(&v);
  // The first five characters hold the keyword. If the read fails, weights that were already
  // filled are reset to 1 as well.
  if (!free_read(wl.size() > 5 ? wl.substr(5) : "", t)) std::fill(wp.begin(), wp.end(), 1.0f);
  for (int k = 1; k <= m.Npatt; ++k) m.Pattern(k).W_PAT = wp[static_cast<std::size_t>(k - 1)];
  // Cleared even when the line gives one pattern, since it is the presence of the NPATT line that
  // selects the layout with separate lines per pattern.
  m.Single_Format = false;
  return true;
}

void ask_data_file(Reader& r) {
  Control_File_Model& m = r.m;
  Pattern_Record& p = m.Pattern(1);
  // A name that is already set is kept and no question is asked.
  if (text::len_trim(p.Dat_Name) != 0) return;
  Run_Model::Write_Screen_Line(m, "==> Give the name of data file (yy for yy.dat)  ");
  Run_Model::Write_Screen_Line(m, "                           (yy.uxd, or yy.acq)  ");
  Run_Model::Write_Screen_Line(m, "                 (<cr> =" + text::rtrim(m.Job_Code) + "): ");
  // Without an input function the answer is empty, which has the same effect as a bare return: the
  // job code becomes the name and the extension is left empty.
  const std::string answer = m.Read_User_Line ? m.Read_User_Line() : std::string();
  if (text::len_trim(answer) == 0) {
    p.Dat_Name = m.Job_Code;
    p.Dat_Ext.clear();
    return;
  }
  split_extension(answer, p.Dat_Name, p.Dat_Ext);
}

// Sets the defaults first, then reads title, comments and the optional NPATT and W_PAT lines. The
// line count is handed back in own_lines because read_file starts the count again from it after
// setting up the arrays.
bool read_head(Reader& r, int& own_lines) {
  Control_File_Model& m = r.m;
  m.Opt = m.Aut = false;
  m.Single_Format = true;
  m.Npatt = 1;
  m.Pattern(1).W_PAT = 1.0f;
  for (auto& p : m.patterns) p.Pat_Flag = 1;
  m.Global_Chi2 = 1.0e8f;
  m.Initial_Chi2 = 1.0e8f;  // until the head gives it
  SU::Init_FindFMT(0);
  if (!read_title(r)) return false;
  std::string l;
  if (!read_head_comments(r, l)) return false;
  // The key must start the line and be all capitals or all small letters.
  m.No_Npatt_Line = !(l.compare(0, 5, "NPATT") == 0 || l.compare(0, 5, "npatt") == 0);
  if (!m.No_Npatt_Line) {
    consume(r, l);
    if (!read_npatt_lines(r, l)) return false;
  } else {
    // Without an NPATT line the line just read is the first one of the general section, so it is
    // given back before the line count is taken.
    step_back(r);
    ask_data_file(r);
  }
  own_lines = SU::FindFMT_LineNum;
  return true;
}

// ---- General section ---------------------------------------------------------

// The counts of the job line `line` that size the lists of pattern k
// (excluded regions and background points, unused and cleared in a
// single-crystal or search job, and scattering-factor entries); a negative
// Nba or Nsc keeps its meaning.
bool job_counts_in_range(const Pattern_Record& p, int k, int line, bool profile) {
  const std::string at = " => Please check your input file at line: " + I(line, 6) + " !";
  // Always returns false after setting the error, so that a check can report and leave in one
  // statement.
  const auto below = [&](const char* field, int v, int least) {
    set_error(100, {" The count " + std::string(field) + " of the job line of pattern" + I(k, 3) + " is" + I(v, 12) +
                        ", below its least value" + I(least, 5),
                    at});
    return false;
  };
  if (p.Nsc < -Run_Model::N_SPE) return below("Nsc", p.Nsc, -Run_Model::N_SPE);
  if (p.Nsc > Run_Model::N_SPE) {
    set_error(100, {" Too many additional scattering factors (limit " + I(Run_Model::N_SPE, 2) + "):" + I(p.Nsc, 4) +
                        " -> Pattern#" + I(k, 3),
                    at});
    return false;
  }
  // The abscissa units: 2theta, time of flight, energy, Q, 1/d; sets of integrated intensities.
  if (!(p.Uni >= 0 && p.Uni <= 4) && p.Uni != 10) {
    set_error(100, {" Unknown abscissa unit Uni =" + I(p.Uni, 4) + " in the job line of pattern" + I(k, 3) +
                        " (0 2theta, 1 TOF, 2 energy, 3 Q, 4 1/d, 10 integrated intensities)",
                    at});
    return false;
  }
  // With Cry non-zero read_file sets Nex and Nba to zero later, so their ranges do not matter
  // there.
  if (!profile) return true;
  if (p.Nex < 0) return below("Nex", p.Nex, 0);
  // Tested before abs is used: the most negative int has no positive counterpart, and taking its
  // size would overflow.
  if (p.Nba < -Run_Model::IBACP) return below("Nba", p.Nba, -Run_Model::IBACP);
  if (std::abs(p.Nba) > Run_Model::IBACP) {
    set_error(100, {"         Number of backg. points/pattern:" + I(std::abs(p.Nba), 4),
                    " Maximum Number of backg. points/pattern:" + I(Run_Model::IBACP, 4), " Too many background points ",
                    at});
    return false;
  }
  if (p.Nex > Run_Model::IEXCL) {
    set_error(100, {"          Number of excl. regions/pattern: " + I(p.Nex, 4),
                    "  Maximum number of excl. regions/pattern: " + I(Run_Model::IEXCL, 4), " Too many excluded regions ",
                    at});
    return false;
  }
  return true;
}

// The single layout packs everything into one line of 19 numbers; the other has a line common to
// all patterns and then one line for each. The counts are checked only at the end, once Cry has
// its final value.
bool read_job_lines(Reader& r) {
  Control_File_Model& m = r.m;
  int opt = 0, aut = 0;
  // The line number of each job line is remembered because the checks run after all of them are
  // read; by then the current line would be the wrong one to report.
  std::vector<int> job_line(static_cast<std::size_t>(std::max(m.Npatt, 1)), 0);
  if (m.Single_Format && m.Npatt == 1) {
    Pattern_Record& p = m.Pattern(1);
    if (!read_data(r, "iiiiiiiiiiiiiiiiiii",
                   {&p.Job, &p.Npr, &m.Nph, &p.Nba, &p.Nex, &p.Nsc, &p.Nor, &m.Dum, &p.Iwg, &p.Ilo, &m.Ias, &p.Res,
                    &p.Ste, &m.Nre, &m.Cry, &p.Uni, &p.Cor, &opt, &aut}))
      return false;
    job_line[0] = SU::FindFMT_LineNum;
  } else {
    if (!read_data(r, "iiiiiii", {&m.Nph, &m.Dum, &m.Ias, &m.Nre, &m.Cry, &opt, &aut})) return false;
    for (int k = 1; k <= m.Npatt; ++k) {
      Pattern_Record& p = m.Pattern(k);
      int in = 0;
      if (!read_data(r, "iiiiiiiiiiiiii",
                     {&p.Job, &p.Npr, &p.Nba, &p.Nex, &p.Nsc, &p.Nor, &p.Iwg, &p.Ilo, &p.Res, &p.Ste, &p.Uni, &p.Cor,
                      &p.Anm, &in}))
        return false;
      job_line[static_cast<std::size_t>(k - 1)] = SU::FindFMT_LineNum;
      p.Int = in != 0;
    }
  }
  // Only the value 1 switches these two on, whereas any non-zero value marks a pattern as Int.
  m.Opt = opt == 1;
  m.Aut = aut == 1;
  for (int k = 1; k <= m.Npatt; ++k) {
    Pattern_Record& p = m.Pattern(k);
    p.Neutron_Like = std::abs(p.Job) == 1 || std::abs(p.Job) == 3 || p.Ilo == 3 || p.Ilo == -2;
  }
  // Has to precede the count checks below, which depend on whether Cry is zero.
  if (m.Single_Format && m.Pattern(1).Uni == 10 && m.Cry == 0) m.Cry = 1;
  // No phases at all is accepted here; read_file later turns a zero into 1.
  if (m.Nph > Run_Model::NPHT || m.Nph < 0) {
    limit_error(" Too many phases (limit " + I(Run_Model::NPHT, 2) + "): Nph =" + I(m.Nph, 4));
    return false;
  }
  for (int k = 1; k <= m.Npatt; ++k)
    if (!job_counts_in_range(m.Pattern(k), k, job_line[static_cast<std::size_t>(k - 1)], m.Cry == 0)) return false;
  return true;
}

// WGHT lines are optional, so lines are looked at one by one until one that is neither a comment
// nor a WGHT line, which is given back. Without a pattern of Iwg 3 nothing is read.
bool read_wght_lines(Reader& r) {
  Control_File_Model& m = r.m;
  std::vector<int> wpat;
  for (int k = 1; k <= m.Npatt; ++k)
    if (m.Pattern(k).Iwg == 3) wpat.push_back(k);
  if (wpat.empty()) return true;
  std::size_t next = 0;
  for (;;) {
    std::string l;
    const int e = read_whole(r, l, false);
    if (e != 0) {
      whole_line_error("the WGHT lines");
      return false;
    }
    if (!l.empty() && l[0] == '!') {
      consume(r, l);
      continue;
    }
    const std::string key = l.substr(0, 4);
    if (key != "WGHT" && key != "Wght" && key != "wght") {
      step_back(r);
      return true;
    }
    consume(r, l);
    // The lines go to the patterns with Iwg 3 in order. If these are patterns 2 and 5, the first
    // line belongs to 2, the second to 5, and any further line overwrites the one of 5.
    const int k = wpat[std::min(next, wpat.size() - 1)];
    ++next;
    Run_Model::Wght_Record& w = m.Arrays.WGHT[static_cast<std::size_t>(k - 1)];
    std::array<float, 6> c{};
    std::string word;
    // The line must supply six numbers and a word. If that fails the defaults below are used in
    // full, with no refinement, and no error is raised.
    if (free_read(l.substr(4), {&c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &word})) {
      w.Coef = c;
      w.Refine = text::rtrim(word.substr(0, 6)) == "refine";
    } else {
      w.Coef = {m.Single_Format ? 0.1f : 0.2f, 0.0f, 0.0f, 0.0f, 0.0f, 0.33333334f};
      w.Refine = false;
    }
  }
}

bool read_data_file_names(Reader& r) {
  Control_File_Model& m = r.m;
  for (int k = 1; k <= m.Npatt; ++k) {
    Pattern_Record& p = m.Pattern(k);
    // The name line is read even when a sequential run ignores its content, so that the next lines
    // are still met in their places.
    std::string l;
    if (!next_name_line(r, l, "the data-file name of pattern" + I(k, 3))) return false;
    if (m.Seq_Mode == 1 && !m.Multi_Pattern_Seq) {
      p.Dat_Name = m.Pattern(1).Dat_Name;
      p.Dat_Ext = m.Pattern(1).Dat_Ext;
    } else {
      split_extension(l, p.Dat_Name, p.Dat_Ext);
      // A name without an extension is tried as .dat first; if that file is absent .int is
      // assumed, and the check below reports it when it does not exist either.
      if (p.Dat_Ext.empty()) {
        p.Dat_Name = l;
        p.Dat_Ext = platform::file_exists(l + ".dat") ? ".dat" : ".int";
      }
    }
    const std::string full = text::rtrim(p.Dat_Name) + text::rtrim(p.Dat_Ext);
    if (!platform::file_exists(full)) {
      set_error(100, {" The data file: " + full + " does not exist! -> Pattern#" + I(k, 3)});
      return false;
    }
  }
  return true;
}

// The resolution-file name of each pattern with a resolution switch; a file
// that does not exist is refused, or noted when missing input files are allowed.
bool read_resolution_file_names(Reader& r) {
  Control_File_Model& m = r.m;
  for (int k = 1; k <= m.Npatt; ++k) {
    Pattern_Record& p = m.Pattern(k);
    // Patterns without a resolution switch have no name line in the file.
    if (p.Res == 0) continue;
    std::string l;
    if (!next_name_line(r, l, "the name of resolution file of pattern" + I(k, 3))) {
      set_error(100, {" Error reading the name of resolution file of pattern " + I(k, 3)});
      return false;
    }
    p.Irf_Name = l;
    // A missing file is put on the list and the loop goes on, so all the missing names are
    // collected when this is allowed.
    if (!platform::file_exists(l) && m.Input_Files_Optional) {
      m.Missing_Input_Files.push_back(l);
    } else if (!platform::file_exists(l)) {
      set_error(100, {" The IRF file: " + l + " does not exist! -> Pattern#" + I(k, 3)});
      return false;
    }
  }
  return true;
}

bool check_pattern_switches(Reader& r) {
  Control_File_Model& m = r.m;
  for (int k = 1; k <= m.Npatt; ++k) {
    Pattern_Record& p = m.Pattern(k);
    // Size and sign are stored apart: -5 becomes 5 with sign -1. Later code uses Nba as a count,
    // and read_background multiplies the two to get the type back. Zero gets the sign 1.
    if (p.Nba < 0) {
      p.Nba = -p.Nba;
      p.Nba_Sign = -1;
    } else {
      p.Nba_Sign = 1;
    }
    // The file's job type, wavelengths, range, geometry and profile win
    // over the lines of this file still to come.
    const bool missing = m.Input_Files_Optional && !platform::file_exists(p.Irf_Name);
    if (p.Res != 0 && !missing && !Instrument_Resolution_Files::Read_Instrument_Resolution(m, k)) return false;
  }
  return true;
}

bool read_output_lines(Reader& r) {
  Control_File_Model& m = r.m;
  if (m.Single_Format && m.Npatt == 1) {
    Pattern_Record& p = m.Pattern(1);
    if (!read_data(r, "iiiiiiiiiiiiiiiii",
                   {&p.Ipr, &p.Ppl, &p.Ioc, &m.Mat, &m.Pcr, &p.Ls1, &p.Ls2, &p.Ls3, &m.NLI, &p.Prf, &p.Ins, &m.Rpa,
                    &m.Sym, &p.Hkl, &p.Fou, &m.Sho, &p.Ana}))
      return false;
  } else {
    if (!read_data(r, "iiiiii", {&m.Mat, &m.Pcr, &m.NLI, &m.Rpa, &m.Sym, &m.Sho})) return false;
    for (int k = 1; k <= m.Npatt; ++k) {
      Pattern_Record& p = m.Pattern(k);
      if (!read_data(r, "iiiiiiiiiii",
                     {&p.Ipr, &p.Ppl, &p.Ioc, &p.Ls1, &p.Ls2, &p.Ls3, &p.Prf, &p.Ins, &p.Hkl, &p.Fou, &p.Ana}))
        return false;
    }
  }
  for (int k = 1; k <= m.Npatt; ++k) {
    Pattern_Record& p = m.Pattern(k);
    // A pattern with a resolution switch does not keep Ioc at zero.
    if (p.Ioc == 0 && p.Res != 0) p.Ioc = 1;
    // The names of the spr files follow after the output lines of all patterns, in pattern order,
    // and only for Ipr -2. For -1 the job code is used and no line is read.
    if (p.Ipr == -2) {
      std::string l;
      if (!next_name_line(r, l, "the name of *.spr file of pattern" + I(k, 3))) {
        set_error(100, {" Error reading the name of *.spr file of pattern " + I(k, 3)});
        return false;
      }
      p.Spr_Name = l;
    } else if (p.Ipr == -1) {
      p.Spr_Name = left(m.Job_Code);
    }
  }
  if (m.NLI > Run_Model::N_LINC) {
    limit_error(" Too many linear restraints (limit " + I(Run_Model::N_LINC, 2) + "): NLI =" + I(m.NLI, 4));
    return false;
  }
  return true;
}

// Runs after the output lines so that it replaces what they gave, and before the wavelength lines.
// The sequential settings come last and win where both groups set the same switch.
void apply_overrides(Control_File_Model& m, std::optional<int> plot_request) {
  if (plot_request) {
    bool any = false;
    for (int k = 1; k <= m.Npatt; ++k) any = any || std::abs(m.Pattern(k).Ls2) == 4;  // -4 also asks for the stop file
    // The request changes pattern 1 only if no pattern has asked for the plot already.
    if (!any && *plot_request == 1) m.Pattern(1).Ls2 = 4;
  }
  if (std::abs(m.Cry) >= 2) {
    for (auto& p : m.patterns) {
      p.Ppl = p.Ls1 = p.Ls3 = p.Ana = p.Hkl = 0;
      p.Ioc = 1;
    }
    m.Mat = 0;
    m.Sho = 0;
    if (m.Cry == 4) {
      m.Nph = 1;
      int& job = m.Pattern(1).Job;
      // Job 0 becomes 2, 1 becomes 3 and 4 becomes -4; other values stay. The else chain keeps a
      // changed value from being changed a second time.
      if (job == 0) job = 2;
      else if (job == 1) job = 3;
      else if (job == 4) job = -4;
    }
  }
  if (m.Seq_Mode == 1) {
    // Rpa 0 becomes -2 and -1 becomes -4; any other choice is kept.
    if (m.Rpa == 0) m.Rpa = -2;
    else if (m.Rpa == -1) m.Rpa = -4;
    m.Sym = 0;
    for (auto& p : m.patterns) {
      p.Ipr = p.Ppl = 0;
      p.Ioc = 1;
      p.Ls1 = p.Ls3 = p.Hkl = p.Fou = p.Ana = 0;
    }
    m.Mat = 0;
    m.Pcr = 1;
    m.Sho = 1;
  }
}

// Which line a pattern has depends on its unit: sets of intensities for Uni 10, three numbers for
// Uni 1 and 2, ten for the others, and none for a pattern marked Int. VARY and FIX lines are
// looked for right after the number line.
bool read_wavelength_lines(Reader& r) {
  Control_File_Model& m = r.m;
  // In these jobs the file has no wavelength line; the weights are set and nothing is read.
  if (m.Cry != 0 && m.Pattern(1).Uni != 10) {
    for (auto& p : m.patterns) p.Lambda_Weight = {1.0f, 0.0f};
    return true;
  }
  for (int k = 1; k <= m.Npatt; ++k) {
    Pattern_Record& p = m.Pattern(k);
    if (p.Uni == 10) {
      if (!Read_Intensity_Sets(r, k)) return false;
      continue;
    }
    if (p.Int) continue;
    if (p.Uni == 1 || p.Uni == 2) {
      if (!read_data(r, "ffi", {&p.Bkpos, &p.Wdt, &p.Iabscor})) return false;
      Read_Vary_Fix_Lines(r, k);
      p.Lambda = {1.0f, 1.0f};
      p.Lambda_Weight = {1.0f, 1.0f};
      if (p.Uni == 1) {
        if (std::abs(p.Job) == 3 || p.Prf == 1) p.Prf = 3;
        // Only the profiles 7, 9, 10 and 13 are kept for Uni 1; any other number is replaced by 9.
        if (p.Npr != 7 && p.Npr != 9 && p.Npr != 10 && p.Npr != 13) p.Npr = 9;
      }
      continue;
    }
    // These five are read into locals so that values from a resolution file can take precedence
    // before anything is stored in the pattern.
    float l1 = 0, l2 = 0, ratio = 0, cthm = 0, rpol = 0;
    if (!read_data(r, "ffffffffff",
                   {&l1, &l2, &ratio, &p.Bkpos, &p.Wdt, &cthm, &p.muR[0], &p.AsyLim, &rpol, &p.muR[1]}))
      return false;
    // A resolution file's wavelengths, ratio, Cthm and Rpolarz stand.
    const auto& g = p.Resolution;
    const bool own = p.Res != 0;
    if (own && g.wave_given) {
      l1 = p.Lambda[0], l2 = p.Lambda[1], ratio = p.Lambda_Weight[1];
    }
    p.Lambda = {l1, l2};
    if (!own || !g.cthm_given) p.Cthm = cthm;
    if (!own || !g.rpolarz_given) p.Rpolarz = rpol;
    // The sign selects the kind of correction: -0.5 sets Iabscor to 4 and stores 0.5. A positive
    // value above 1.0e-4 gives 1 or 2 according to Ilo, and one from zero up to that bound leaves
    // Iabscor as it was.
    if (p.muR[0] < 0.0f) {
      p.Iabscor = 4;
      p.muR[0] = -p.muR[0];
    } else if (p.muR[0] > 1.0e-4f) {
      p.Iabscor = p.Ilo == 2 ? 1 : 2;
    }
    // A negative ratio is stored by its size with the sign kept in Ratio_Neg, so -0.5 gives 0.5
    // and 1. This also covers a ratio taken over from a resolution file.
    if (ratio < 0.0f) {
      p.Ratio_Neg = 1;
      ratio = -ratio;
    } else {
      p.Ratio_Neg = 0;
    }
    p.Lambda_Weight = {1.0f, ratio};
    // The second value is copied from the first when a second wavelength has a ratio between 0 and
    // 1 and no value of its own. It must come after the sign of the first has been removed.
    if (ratio > 0.0f && ratio < 1.0f && p.muR[1] < 1.0e-9f) p.muR[1] = p.muR[0];
    // Wdt is raised to at least 3 in this branch only; the units 1 and 2 left the loop earlier.
    p.Wdt = std::max(p.Wdt, 3.0f);
    Read_Vary_Fix_Lines(r, k);
    // The word ratio on the VARY line puts the final, positive ratio into its slot and gives it
    // the code 1.
    if (p.Vary_Flag && p.Vary_Line.find("ratio") != std::string::npos) {
      p.Glb[Glb_Slot::Lambda_rat] = ratio;
      p.Glb_Code[Glb_Slot::Lambda_rat] = 1.0f;
    }
  }
  return true;
}

// The range line of a pattern; with a resolution file it can only raise
// the range, the PSD value and Sent0 that the file left.
void take_range(Pattern_Record& p, const float* t) {
  const bool own = p.Res != 0;
  if (!own || !p.Resolution.range_given) {
    p.Thmin = t[0];
    p.Step = t[1];
    p.Thmax = t[2];
  } else {
    // If the resolution file left 10 to 120 and the line gives 5 to 130, the range becomes 10 to
    // 130.
    p.Thmin = std::max(p.Thmin, t[0]);
    p.Step = std::max(p.Step, t[1]);
    p.Thmax = std::max(p.Thmax, t[2]);
  }
  p.PSD = own ? std::max(p.PSD, t[3]) : t[3];
  p.Sent0 = own ? std::max(p.Sent0, t[4]) : t[4];
}

bool read_range_lines(Reader& r) {
  Control_File_Model& m = r.m;
  if (m.Single_Format && m.Npatt == 1) {
    Pattern_Record& p = m.Pattern(1);
    // The array starts from the pattern's present values, so an element the read leaves untouched
    // keeps its value.
    float t[5] = {p.Thmin, p.Step, p.Thmax, p.PSD, p.Sent0};
    if (!read_data(r, "iffffffffff",
                   {&m.NCY, &m.Eps, &m.Relax[0], &m.Relax[1], &m.Relax[2], &m.Relax[3], &t[0], &t[1], &t[2], &t[3],
                    &t[4]}))
      return false;
    if (p.Uni != 10) take_range(p, t);
  } else {
    if (!read_data(r, "ifffff", {&m.NCY, &m.Eps, &m.Relax[0], &m.Relax[1], &m.Relax[2], &m.Relax[3]})) return false;
    for (int k = 1; k <= m.Npatt; ++k) {
      Pattern_Record& p = m.Pattern(k);
      // Patterns marked Int have no range line of their own.
      if (p.Int) continue;
      float t[5] = {p.Thmin, p.Step, p.Thmax, p.PSD, p.Sent0};
      if (!read_data(r, "fffff", {&t[0], &t[1], &t[2], &t[3], &t[4]})) return false;
      take_range(p, t);
    }
  }
  // A value below 0.001, zero and negative ones included, becomes 0.01 and not the bound itself.
  // At least one cycle is always left.
  if (m.Eps < 0.001f) m.Eps = 0.01f;
  m.NCY = std::max(m.NCY, 1);
  return true;
}

// Both ends of a region count as excluded. Excl_Low and Excl_High must already hold Nex entries
// each.
bool inside_excluded(const Pattern_Record& p, float x) {
  for (int j = 0; j < p.Nex; ++j)
    if (x >= p.Excl_Low[static_cast<std::size_t>(j)] && x <= p.Excl_High[static_cast<std::size_t>(j)]) return true;
  return false;
}

bool read_background_points(Reader& r) {
  Control_File_Model& m = r.m;
  if (m.Cry != 0) return true;
  for (int k = 1; k <= m.Npatt; ++k) {
    Pattern_Record& p = m.Pattern(k);
    if (p.Bkpos <= 0.0f) p.Bkpos = (p.Thmax - p.Thmin) * 0.5f;
    if (p.Int) continue;
    // Points are listed in the file for 2 and above and for -6 and below. The types between are
    // given by coefficients, which read_background reads later.
    const bool points = (p.Nba >= 2 && p.Nba_Sign == 1) || (p.Nba >= 6 && p.Nba_Sign == -1);
    if (points) {
      p.Bkpos_Points.assign(static_cast<std::size_t>(p.Nba), 0.0f);
      for (int i = 1; i <= p.Nba; ++i) {
        // Point 1 goes to element 13, the same place where read_background puts the first
        // coefficient of the other types.
        if (!read_data(r, "fff", {&p.Bkpos_Points[static_cast<std::size_t>(i - 1)], &p.Glb[12 + i], &p.Glb_Code[12 + i]}))
          return false;
        if (std::abs(p.Glb_Code[12 + i]) > 0.5f) p.Bkg_Refined = true;
      }
    }
    // The excluded regions follow the points in the file, so the keyword backgd has to wait until
    // both are read, as it tests the points against the regions.
    p.Excl_Low.assign(static_cast<std::size_t>(p.Nex), 0.0f);
    p.Excl_High.assign(static_cast<std::size_t>(p.Nex), 0.0f);
    for (int j = 0; j < p.Nex; ++j)
      if (!read_data(r, "ff", {&p.Excl_Low[static_cast<std::size_t>(j)], &p.Excl_High[static_cast<std::size_t>(j)]}))
        return false;
    if (!points) continue;
    if (p.Vary_Flag && p.Vary_Line.find("backgd") != std::string::npos) {
      for (int i = 1; i <= p.Nba; ++i) {
        float& code = p.Glb_Code[12 + i];
        // VARY frees a point only if it lies outside the excluded regions and has practically no
        // code yet; codes written in the file are kept.
        if (!inside_excluded(p, p.Bkpos_Points[static_cast<std::size_t>(i - 1)]) && std::abs(code) < 0.05f)
          code = 1.0f;
      }
      p.Bkg_Refined = true;
    }
    // Handled after VARY, so backgd on both lines leaves the points fixed.
    if (p.Fix_Flag && p.Fix_Line.find("backgd") != std::string::npos) {
      for (int i = 1; i <= p.Nba; ++i) p.Glb_Code[12 + i] = 0.0f;
      p.Bkg_Refined = false;
    }
  }
  return true;
}

bool read_scattering_factors(Reader& r) {
  Control_File_Model& m = r.m;
  for (int k = 1; k <= m.Npatt; ++k) {
    Pattern_Record& p = m.Pattern(k);
    if (p.Nsc == 0) continue;
    // The list has as many entries as the size of Nsc; the sign is used below to choose between
    // the two layouts.
    p.Sf.assign(static_cast<std::size_t>(p.Nsc_Abs), {});
    for (auto& e : p.Sf) {
      if (!read_data(r, "4ffi", {&e.Sf_Label, &e.Sf_Anom_Real, &e.Sf_Anom_Imag, &e.Sf_Kind})) return false;
      const bool xray = std::abs(p.Job) != 1 && std::abs(p.Job) != 3;
      if (xray && e.Sf_Kind == 0) SU::Lcase(e.Sf_Label);
      // These entries consist of their label line alone, so nothing more may be read for them.
      if ((!xray && e.Sf_Kind == 0) || e.Sf_Kind == 2) continue;
      if (p.Nsc > 0) {
        e.Sf_Coef.assign(9, 0.0f);
        int pairs = 0;
        for (;;) {
          std::array<float, 9> c{};
          if (!read_data(r, "fffffffff", {&c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7], &c[8]}))
            return false;
          // The third number tells the lines apart: if it is not practically zero, the line holds
          // the nine coefficients and ends the entry; otherwise its first two numbers are one pair
          // and another line follows.
          if (std::abs(c[2]) > 1.0e-6f) {
            std::copy(c.begin(), c.end(), e.Sf_Coef.begin());
            break;
          }
          // The count is raised before the test, so at most N_FORM - 1 pairs are stored.
          if (++pairs >= Run_Model::N_FORM) {
            set_error(100, {" Too many scattering factor entries "});
            return false;
          }
          p.Sf_Pair1.push_back(c[0]);
          p.Sf_Pair2.push_back(c[1]);
          e.Sf_Pair_X.push_back(c[0]);
          e.Sf_Pair_Y.push_back(c[1]);
        }
      } else {
        // For a negative Nsc the entry is a table of points. It ends at a line whose first number
        // is -100, which is not stored, or once N_FORM - 1 points are held.
        for (int j = 0; j < Run_Model::N_FORM - 1; ++j) {
          float x = 0, y = 0;
          if (!read_data(r, "ff", {&x, &y})) return false;
          if (std::abs(x + 100.0f) < 1.0e-4f) break;
          e.Sf_Tab_X.push_back(x);
          // The ordinates go into Sf_Coef and the abscissae into Sf_Tab_X, so equal indices belong
          // to the same point.
          e.Sf_Coef.push_back(y);
        }
        e.Sf_Tab_N = static_cast<int>(e.Sf_Tab_X.size());
      }
    }
  }
  return true;
}

// Searches the rest of the file for the line announcing the plot range, which is why it is the
// last reader to run. Reaching the end of the file is no error: pattern 1 with its full range
// remains the choice.
void read_plot_range(Reader& r) {
  Control_File_Model& m = r.m;
  m.Pattern(1).Plot_Min = m.Pattern(1).Thmin;
  m.Pattern(1).Plot_Max = m.Pattern(1).Thmax;
  m.Plot_Pattern = 1;
  std::string l;
  while (read_whole(r, l) == 0) {
    if (l.find("Pattern to plot") == std::string::npos) continue;
    if (read_whole(r, l) != 0) break;
    float xmin = 0, xmax = 0;
    int np = 0;
    if (free_read(l, {&xmin, &xmax, &np})) {
      // With a single pattern the number on the line does not matter.
      if (m.Npatt == 1) np = 1;
      if (np >= 1 && np <= m.Npatt) {
        m.Pattern(np).Plot_Min = xmin;
        m.Pattern(np).Plot_Max = xmax;
        m.Plot_Pattern = np;
      } else {
        Run_Model::Write_Screen_Line(m, " Pattern to plot outside 1 to NPATT: " + I(np, 4) + ", pattern 1 is plotted");
      }
    }
    break;
  }
  if (m.Plot_Pattern == 0) m.Plot_Pattern = 1;
  // The chosen pattern gets a plot switch if it has none; a value that is already set is left
  // alone.
  if (m.Pattern(m.Plot_Pattern).Ls2 == 0) m.Pattern(m.Plot_Pattern).Ls2 = 4;
}

}  // namespace

// Both lines are optional, but VARY must come before FIX: once the search for FIX has begun, a
// VARY line is no longer recognised. Comment lines before either are used up. The flags are only
// ever set here, never cleared.
void Read_Vary_Fix_Lines(Reader& r, int k) {
  Pattern_Record& p = r.m.Pattern(k);
  auto look = [&](const char* key, bool& flag, std::string& text) {
    std::string l;
    for (;;) {
      // At the end of the file the search stops without raising an error here, and FIX is then not
      // looked for.
      if (read_whole(r, l, false) != 0) return false;
      if (!l.empty() && l[0] == '!') {
        consume(r, l);
        continue;
      }
      break;
    }
    // The key may stand anywhere in the line but must be in capitals. A line without it is given
    // back, so the next search or reader sees it again.
    if (l.find(key) != std::string::npos) {
      consume(r, l);
      text = l;
      flag = true;
      return true;
    }
    step_back(r);
    return true;
  };
  if (look("VARY", p.Vary_Flag, p.Vary_Line)) look("FIX", p.Fix_Flag, p.Fix_Line);
}

}  // namespace detail

namespace {

void read_file(detail::Reader& r, std::optional<int> plot_request);

}  // namespace

// Returns no status: a failure shows only in the error state that the readers set.
void Read_Control_File(Run_Model::Control_File_Model& m, std::optional<int> plot_request) {
  detail::Reader r(m);
  read_file(r, plot_request);
}

// Reads from the given unit and never opens the echo file, even if the title asks for it; no plot
// request is passed on.
void Read_Control_File_From(Run_Model::Control_File_Model& m, int unit) {
  detail::Reader r(m);
  r.unit = unit;
  r.echo_file = false;
  read_file(r, std::nullopt);
}

namespace {

// Runs the readers in the order of the file, each starting at the line where the previous one
// stopped, so the calls cannot be exchanged. The first failure ends the reading and leaves the
// error set.
void read_file(detail::Reader& r, std::optional<int> plot_request) {
  using namespace detail;
  Control_File_Model& m = r.m;
  m.Missing_Input_Files.clear();
  int own_lines = 0;
  const bool head = read_head(r, own_lines);
  // Every way out passes through here once the head has been tried, so an opened echo file is
  // closed after a failure too.
  auto finish = [&]() {
    if (m.Echo_Unit != 0) fio::close_unit(m.Echo_Unit);
  };
  if (!head) return finish();
  // Run arrays, dimensions, reset.
  Run_Model::Deallocate_Run_Arrays(m);
  Run_Model::Read_Dimensions_File(m);
  Run_Model::Allocate_Run_Arrays(m);
  Run_Model::Init_Control_Model(m);
  m.Sash.clear();
  m.Multipolar_Sites.clear();
  m.Cycle_Flag = 1;
  float x = 0.0f;
  for (int k = 1; k <= m.Npatt; ++k)
    if (m.Pattern(k).Pat_Flag != 0) x += m.Pattern(k).W_PAT;
  // The weights are scaled so that those of the flagged patterns add up to 1: weights 1 and 3
  // become 0.25 and 0.75. If the sum is not positive they are left as they are, which avoids a
  // division by zero.
  if (x > 0.0f)
    for (int k = 1; k <= m.Npatt; ++k) m.Pattern(k).W_PAT /= x;
  // The line count goes on from the end of the head, so that line numbers in later messages refer
  // to the whole file.
  SU::Init_FindFMT(own_lines);

  if (!read_job_lines(r)) return finish();
  // Comes after the job lines, because these supply the counts of phases, points and regions.
  Run_Model::Size_Records(m);
  // The searches (Cry -2, -3 as 2, 3) run on integrated intensities too.
  if (m.Cry >= 1 || m.Cry == -2 || m.Cry == -3) m.Pattern(1).Int = true;
  if (std::abs(m.Cry) == 3) Run_Model::Allocate_Annealing_Arrays(m);
  if (!read_wght_lines(r)) return finish();
  if (!m.Single_Format && !read_data_file_names(r)) return finish();
  for (auto& p : m.patterns) p.Nsc_Abs = std::abs(p.Nsc);
  TELK_Symmetry_Tables::Set_Spgr_Info();
  // Outside profile work one pattern is kept. Clearing Res here, before the resolution names are
  // read, means that no such names are expected in the file.
  if (m.Cry != 0) {
    m.Npatt = 1;
    for (auto& p : m.patterns) p.Npr = p.Nba = p.Nex = p.Res = p.Ste = 0;
    m.Dum = 0;
  } else if (m.Dum == 3) {
    for (auto& p : m.patterns) p.Pat_Factor = 1.0f;
  }
  if (m.Nph == 0) m.Nph = 1;
  if (!read_resolution_file_names(r)) return finish();
  if (!check_pattern_switches(r)) return finish();
  if (!read_output_lines(r)) return finish();
  apply_overrides(m, plot_request);
  if (!read_wavelength_lines(r)) return finish();
  if (!read_range_lines(r)) return finish();
  if (!read_background_points(r)) return finish();
  if (!read_scattering_factors(r)) return finish();
  Read_Pattern_Blocks(r);
  // Read_Pattern_Blocks gives no result of its own, so the error state is tested before the
  // symmetry constraints use the codes it read.
  if (!ok()) return finish();
  Main_Codes::Apply_Symmetry_Constraints(m);
  read_plot_range(r);
  finish();
}

}  // namespace

}  // namespace Pcr_Reader

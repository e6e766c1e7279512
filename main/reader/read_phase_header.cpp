// Phase header: title, COMMANDS block, control lines, distance and
// bond-valence lines, space-group line.
#include <cmath>

#include "lib/crystal/chem_tables/chem_tables.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/symmetry/magnetic/magnetic_structures.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "main/reader/reader_state.h"

namespace Pcr_Reader::detail {

namespace SU = TELK_String_Utilities;
namespace CS = TELK_Crystallographic_Symmetry;
using Run_Model::Phase_Pattern_Record;
using Run_Model::Phase_Record;

namespace {

void phase_error(const std::string& text, int n, int w = 3) { set_error(100, {text + I(n, w)}); }

// Lines starting with ! are passed over as comments. The first other line is the title, cut to 164
// characters.
bool read_title(Reader& r, int n) {
  Phase_Record& ph = r.m.Phase(n);
  std::string l;
  do {
    if (read_whole(r, l) != 0) {
      phase_error(" Error reading the phase name in PCR file. Phase: ", n);
      return false;
    }
  } while (!l.empty() && l[0] == '!');
  ph.Phase_Name = l.substr(0, 164);
  // The title can switch on the same flag as the MAG_ONLY command, in either letter case, if the
  // word lies within its first 132 characters.
  if (text::upper(left(ph.Phase_Name)).substr(0, 132).find("MAG_ONLY") != std::string::npos) ph.Mag_Only = -1;
  return true;
}

// The domain set that the phase's MAGDOM lines fill (1..3; above 3 ignored).
int domain_set_index(const Control_File_Model& m, int n) {
  // The last earlier phase that owns a set decides. If phase 1 has set 1 and phase 2 none, phase 3
  // gets set 2.
  int d = 1;
  for (int i = 1; i < n; ++i)
    if (m.Phase(i).Dom_Set > 0) d = 1 + m.Phase(i).Dom_Set;
  return d;
}

// Handles one line of the form operator, colon, populations and codes. The caller's `count` runs
// through the whole COMMANDS block, and p is where MAGDOM starts in w.
bool domain_line(Reader& r, int n, int d, int& count, const std::string& w, std::size_t p) {
  Control_File_Model& m = r.m;
  Phase_Record& ph = m.Phase(n);
  // The caller passes d no larger than 3, which keeps this index within the three sets.
  auto& set = m.Mag_Domain_Set[static_cast<std::size_t>(d - 1)];
  // Tested before the count goes up, so the zero-based index below stays under N_DOM.
  if (count >= Run_Model::N_DOM) {
    set_error(100, {" Too many magnetic domains (at most 24). Phase: " + I(n, 3),
                    " => Please check your input file " + text::rtrim(m.Job_Code) + ".pcr at line: " + I(SU::FindFMT_LineNum, 6) + " !"});
    return false;
  }
  const std::size_t c = w.find(':');
  ++count;
  ph.Dom_Set = d;
  set.N_Dom = count;
  const std::size_t i = static_cast<std::size_t>(count - 1);
  if (w.find("TWIN") != std::string::npos) set.Dom_Twin = -1;
  // Stays zero for MAGDOMT lines, whose reader returns a translation instead of a phase. Such a
  // line therefore cannot turn on the paired populations.
  float ph_mag = 0.0f;
  if (c == std::string::npos) {
    phase_error(" Error reading population of magnetic domains. Phase: ", n);
    return false;
  }
  if (w.find("MAGDOMT") != std::string::npos) {
    set.Dom_Trans = -1;
    // Skips the seven letters of MAGDOMT and the character after them. The operator is what
    // remains before the colon, at most 30 characters, or empty if the colon comes sooner.
    const std::size_t from = p + 8;
    const std::string op = from < c ? w.substr(from, std::min<std::size_t>(30, c - from)) : "";
    CS::Read_Xsym(op, 1, set.Dom_Rot[i], set.Dom_Tr[i]);
  } else {
    // MAGDOM has six letters, so one place less is skipped than for MAGDOMT.
    const std::size_t from = p + 7;
    const std::string op = from < c ? w.substr(from, std::min<std::size_t>(30, c - from)) : "";
    CS::Read_Msymm(op, set.Dom_Rot[i], ph_mag);
    set.Dom_Tr[i] = {0.0f, 0.0f, 0.0f};
  }
  // A phase on the operator: chirality domains, two populations a domain.
  if (ph_mag > 0.001f) set.Dom_Pairs = -1, set.Dom_Chiral = true;
  const std::string rest = w.substr(c + 1);
  bool good;
  // Dom_Pairs belongs to the set, not to the line. Once one domain has carried a phase, the later
  // lines of that set must also give two populations and two codes.
  if (set.Dom_Pairs != 0)
    good = free_read(rest, {&set.Dom_Pop[i][0], &set.Dom_Pop[i][1], &set.Dom_Pop_Code[i][0], &set.Dom_Pop_Code[i][1]});
  else
    good = free_read(rest, {&set.Dom_Pop[i][0], &set.Dom_Pop_Code[i][0]});
  if (!good) {
    phase_error(" Error reading population of magnetic domains. Phase: ", n);
    return false;
  }
  return true;
}

// Keywords are searched in an upper-case copy, while CONTENT takes its symbols from the stored
// text with its letter case intact. A line without a known keyword is accepted and has no effect
// here.
bool interpret_command(Reader& r, int n, const std::string& stored, int d, int& domains) {
  Control_File_Model& m = r.m;
  Phase_Record& ph = m.Phase(n);
  const std::string w = text::upper(left(stored));
  if (w.find("CONTENT") != std::string::npos) {
    // Decoded into local arrays, so a text that cannot be decoded leaves the model's content list
    // unchanged.
    std::array<std::string, 16> sym{};
    std::array<int, 16> cnt{};
    std::vector<Target> t;
    for (int k = 0; k < 16; ++k) {
      t.push_back(&sym[static_cast<std::size_t>(k)]);
      t.push_back(&cnt[static_cast<std::size_t>(k)]);
    }
    const std::string tail = stored.size() > 7 ? stored.substr(7, 125) : "";
    // decode_text reports through these shared variables. They are put back afterwards so that a
    // failed attempt does not look like a read error to later code.
    const int keep_status = SU::FindFMT_Status;
    const auto keep_msg = SU::FindFMT_Message;
    if (decode_text(r, tail, "2i2i2i2i2i2i2i2i2i2i2i2i2i2i2i2i", t)) {
      m.Content_Symbol = sym;
      m.Content_Count = cnt;
      // The list ends at the first zero count: 4, 8, 0, 2 gives two entries. A zero in first place
      // leaves N_Content as it was.
      if (cnt[0] != 0) {
        int nc = 0;
        while (nc < 16 && cnt[static_cast<std::size_t>(nc)] != 0) ++nc;
        m.N_Content = nc;
      }
      for (int k = 0; k < m.N_Content; ++k) {
        std::string s;
        int z = 0;
        // Each symbol is replaced by the one the table returns, and its number is stored beside
        // it.
        TELK_Scattering_Chemical_Tables::Get_Chem_Symbol(m.Content_Symbol[static_cast<std::size_t>(k)], s, &z);
        m.Content_Symbol[static_cast<std::size_t>(k)] = s;
        m.Content_Z[static_cast<std::size_t>(k)] = z;
      }
      ph.Content_Flag = -1;
    }
    SU::FindFMT_Status = keep_status;  // an undecodable CONTENT text is not an error
    SU::FindFMT_Message = keep_msg;
  }
  if (const auto p = w.find("NN_GRID"); p != std::string::npos) {
    if (!free_read(w.substr(p + 7), {&ph.NN_Grid[0], &ph.NN_Grid[1], &ph.NN_Grid[2]})) {
      phase_error(" Error reading the grid for density map in phase number: ", n);
      return false;
    }
  }
  // LAYER_A, LAYER_B and LAYER_C give axis 1, 2 and 3. The key is seven characters long, hence the
  // offset to the supercell order. A match ends the line's interpretation, so the keywords below
  // are not looked for.
  for (int axis = 1; axis <= 3; ++axis) {
    const std::string key = std::string("LAYER_") + static_cast<char>('A' + axis - 1);
    if (const auto p = w.find(key); p != std::string::npos) {
      ph.Layer_Axis = axis;
      if (!free_read(w.substr(p + 7), {&ph.Layer_Order})) {
        phase_error(" Error reading the order of the supercell in layered structure. Phase: ", n);
        return false;
      }
      return true;
    }
  }
  // The first keyword found in this chain wins. A MAGDOM line beyond the third set falls through
  // and is accepted without being read.
  if (w.find("MAG_MERGE") != std::string::npos) ph.Mag_Merge = -1;
  else if (w.find("EFF_MOMENT") != std::string::npos) ph.Eff_Moment = -1;
  else if (w.find("SAVE_MAG_STRF") != std::string::npos) ph.Save_Mag_Strf = -1;
  else if (w.find("MAG_ONLY") != std::string::npos) ph.Mag_Only = -1;
  else if (const auto p = w.find("MAGDOM"); p != std::string::npos && d <= 3)
    return domain_line(r, n, d, domains, w, p);
  return true;
}

// The block is optional. Comment lines before it are consumed, and the first line that is not
// COMMANDS is handed back for read_control_lines.
bool read_commands(Reader& r, int n) {
  Phase_Record& ph = r.m.Phase(n);
  std::string l;
  for (;;) {
    if (read_whole(r, l, false) != 0) {
      phase_error(" Error reading the command lines of Phase: ", n);
      return false;
    }
    const std::string w = text::upper(left(l));
    if (!w.empty() && (w[0] == '!' || w[0] == '#')) {
      consume(r, l);
      continue;
    }
    if (w.compare(0, 8, "COMMANDS") != 0) {
      step_back(r);
      return true;
    }
    consume(r, l);
    break;
  }
  // Fixed once for the block, so all its MAGDOM lines fill the same set.
  const int d = domain_set_index(r.m, n);
  int domains = 0, lines = 0, first_over = 0;
  for (;;) {
    if (read_whole(r, l) != 0) {
      phase_error(" Error reading the command lines of Phase: ", n);
      return false;
    }
    // Three letters are compared, so any line beginning with END closes the block, in either
    // letter case.
    if (text::upper(left(l)).compare(0, 3, "END") == 0) break;
    ++lines;
    // Past the limit the lines are still read up to END but neither stored nor interpreted. The
    // error afterwards can then name the first line that was too many.
    if (lines == Run_Model::N_COMMAND_LINES + 1) first_over = SU::FindFMT_LineNum;
    if (lines > Run_Model::N_COMMAND_LINES) continue;
    const std::string stored = l.substr(0, 132);
    ph.Command_Lines.push_back(stored);
    if (!interpret_command(r, n, stored, d, domains)) return false;
  }
  if (lines > Run_Model::N_COMMAND_LINES) {
    set_error(100, {" Too many command lines for Phase: " + I(n, 3) + " # limited to: " + I(Run_Model::N_COMMAND_LINES, 3),
                    " => Please check your input file " + text::rtrim(r.m.Job_Code) + ".pcr at line: " + I(first_over, 6) + " !"});
    return false;
  }
  // Equals the number of stored Command_Lines, since a block over the limit has already been
  // refused.
  ph.N_Commands = lines;
  return true;
}

// The pattern number appears in the message when the file is in the multi-pattern layout. The
// result is false, for direct return by the caller.
bool atoms_without_intensity(int n, int k, bool single) {
  std::string l1 = "  ERROR: You are trying to perform a calculation of intensities without atoms for phase " + I(n, 2);
  if (!single) l1 += " and pattern #" + I(k, 2);
  set_error(100, {l1, "  Introduce atoms or, if you have experimental data, just do a Profile Matching refinement!!! "});
  return false;
}

bool read_control_lines(Reader& r, int n) {
  Control_File_Model& m = r.m;
  Phase_Record& ph = m.Phase(n);
  // Single-pattern layout: the phase values and those of its one pattern share the control line.
  // The other layout splits them into a phase line and two lines for each contributing pattern.
  if (m.Npatt == 1 && m.Single_Format) {
    Phase_Pattern_Record& pp = m.In_Pattern(n, 1);
    auto& po = pp.Pref_hkl[0];
    if (!read_data(r, "iiifffiiiiifiii",
                   {&ph.Nat, &ph.Dis, &ph.Ang, &po[0], &po[1], &po[2], &ph.Jbt, &pp.Irf, &ph.Isy, &ph.Str, &ph.Furth,
                    &ph.ATZ, &ph.Nvk, &pp.Npr_Phase, &ph.More}))
      return false;
    pp.Jtyp = m.Pattern(1).Job;
    // With Irf 0, Job 2, 3 or 5 stops here, while Job 1 or 4 goes on. The sign of Jbt does not
    // matter.
    if (std::abs(ph.Jbt) == 2 && pp.Irf == 0 && m.Pattern(1).Job > 1 && m.Pattern(1).Job != 4) return atoms_without_intensity(n, 1, true);
    if (ph.More != 0) {
      if (!read_data(r, "iiiiiiffffiiii",
                     {&ph.Jvi, &ph.Jdi, &ph.Hel, &ph.Sol, &ph.Mom, &ph.Ter, &pp.Brind, &pp.Rmua, &pp.Rmub, &pp.Rmuc,
                      &pp.Jtyp, &pp.Nsp_Ref, &pp.Ph_Shift, &ph.N_Domains}))
        return false;
      if (ph.N_Domains != 0) m.Any_Domains = -1;
      // The Jtyp field on the extra line has to be read to keep the following fields in place, but
      // the pattern's Job replaces its value.
      pp.Jtyp = m.Pattern(1).Job;
    }
    // The layout has no contribution flags, so the one pattern is marked as contributing.
    pp.Phase_Contrib = 1;
    return true;
  }
  if (!read_data(r, "iiiiiiifii",
                 {&ph.Nat, &ph.Dis, &ph.Ang, &ph.Jbt, &ph.Isy, &ph.Str, &ph.Furth, &ph.ATZ, &ph.Nvk, &ph.More}))
    return false;
  if (ph.More != 0) {
    if (!read_data(r, "iiiiiii", {&ph.Jvi, &ph.Jdi, &ph.Hel, &ph.Sol, &ph.Mom, &ph.Ter, &ph.N_Domains})) return false;
    if (ph.N_Domains != 0) m.Any_Domains = -1;
  }
  // One flag for each pattern, all on one line. A pattern with flag 0 must have no lines of its
  // own in the file, because the loop below skips both reads for it.
  std::vector<Target> t;
  for (int k = 1; k <= m.Npatt; ++k) t.push_back(&m.In_Pattern(n, k).Phase_Contrib);
  if (!read_data(r, std::string(82, 'i'), t)) return false;
  for (int k = 1; k <= m.Npatt; ++k) {
    Phase_Pattern_Record& pp = m.In_Pattern(n, k);
    if (pp.Phase_Contrib == 0) continue;
    if (!read_data(r, "iiiii", {&pp.Irf, &pp.Npr_Phase, &pp.Jtyp, &pp.Nsp_Ref, &pp.Ph_Shift})) return false;
    if (std::abs(ph.Jbt) == 2 && pp.Irf == 0 && m.Pattern(k).Job > 1 && m.Pattern(k).Job != 4) return atoms_without_intensity(n, k, false);
    // Replaces the Jtyp just read, as in the single-pattern layout.
    pp.Jtyp = m.Pattern(k).Job;
    auto& po = pp.Pref_hkl[0];
    if (!read_data(r, "fffffff", {&po[0], &po[1], &po[2], &pp.Brind, &pp.Rmua, &pp.Rmub, &pp.Rmuc})) return false;
  }
  return true;
}

// The atom and parameter limits of the phase.
bool check_phase_kind(Control_File_Model& m, int n) {
  // Runs before after_control_lines changes the counts, and before anything is stored for the
  // atoms.
  const Phase_Record& ph = m.Phase(n);
  // Atoms of all phases share one limit, so the offset of this phase is added to its own count.
  if (ph.Nat < 0 || m.Atom_Offset(n) + ph.Nat > Run_Model::NATS) {
    limit_error(" Too many atoms in all phases (limit " + I(Run_Model::NATS, 4) + ") at Phase#" + I(n, 3));
    return false;
  }
  // Further parameters come after slot 97: with Furth 3 the last one needed is slot 100.
  if (97 + ph.Furth > Run_Model::MPAR) {
    limit_error(" Too many further parameters (slots past " + I(Run_Model::MPAR, 4) + ") -> Phase#" + I(n, 3));
    return false;
  }
  for (auto [count, name] : {std::pair{ph.Dis, "distance"}, {ph.Ang, "angle"}, {ph.Mom, "moment"}})
    if (count > Run_Model::NCONST) {
      limit_error(std::string(" Too many soft ") + name + " constraints (limit " + I(Run_Model::NCONST, 4) +
                      ") -> Phase#" + I(n, 3));
      return false;
    }
  // The sign of Nvk is still a flag at this point, so its size is compared.
  if (std::abs(ph.Nvk) > Run_Model::N_EQ / 2) {
    limit_error(" Too many propagation vectors (limit " + I(Run_Model::N_EQ / 2, 4) + ") -> Phase#" + I(n, 3));
    return false;
  }
  return true;
}

// FILE_HKL lines of the stored COMMANDS block.
bool file_hkl_lines(Control_File_Model& m, int n) {
  // The COMMANDS block is read before Jbt is known, so its stored lines are searched again here
  // once the control lines have shown that the phase needs them.
  Phase_Record& ph = m.Phase(n);
  for (const std::string& line : ph.Command_Lines) {
    const std::string w = text::upper(left(line));
    if (w.compare(0, 8, "FILE_HKL") != 0) continue;
    int k = 1;
    // A line without a readable number refers to pattern 1.
    if (!free_read(line.size() > 8 ? line.substr(8) : "", {&k})) k = 1;
    if (k < 1 || k > m.Npatt) {
      set_error(100, {" FILE_HKL pattern number outside 1 to NPATT:" + I(k, 4) + " -> Phase#" + I(n, 3)});
      return false;
    }
    const std::string t = text::rtrim(line);
    // The file name is the last word of the line, so it cannot contain blanks: "FILE_HKL 2
    // mag.hkl" gives mag.hkl for pattern 2.
    const auto b = t.find_last_of(' ');
    m.In_Pattern(n, k).Hkl_File = b == std::string::npos ? text::strip(t) : text::strip(t.substr(b + 1));
  }
  return true;
}

// A symmetry-mode phase refines its amplitudes, never the coordinates: the
// title's first "VARY xyz" is blanked and "FIX xyz" is added.
void fix_mode_coordinates(std::string& title) {
  // Eight blanks replace eight characters, so the rest of the title keeps its place.
  if (const auto p = title.find("VARY xyz"); p != std::string::npos) title.replace(p, 8, 8, ' ');
  if (title.find("FIX xyz") != std::string::npos) return;
  const std::size_t len = text::rtrim(title).size();
  // A title of up to 30 characters gets the words at index 31. A longer one gets them after one
  // blank: length 40 puts them at 41.
  const std::size_t at = len <= 30 ? 31 : len + 1;
  // Padding first makes sure that the seven characters to be replaced exist.
  if (title.size() < at + 7) title.resize(at + 7, ' ');
  title.replace(at, 7, "FIX xyz");
  if (title.size() > 164) title.resize(164);
}

// Settles defaults and flags that depend on several control values at once. It must run before
// read_distance_lines and read_space_group, and the latter relies on Shub_Group from here.
void after_control_lines(Control_File_Model& m, int n) {
  Phase_Record& ph = m.Phase(n);
  ph.Shub_Group = ((std::abs(ph.Jbt) == 10 && ph.Isy == 2) || ph.Jbt == -6) ? -1 : 0;
  if (std::abs(ph.Jbt) == 6) fix_mode_coordinates(ph.Phase_Name);
  if (ph.Isy == -2 && ph.Jbt == -1) ph.Jbt = 1;
  const int a = std::abs(ph.Jbt);
  for (int k = 1; k <= m.Npatt; ++k) {
    Phase_Pattern_Record& pp = m.In_Pattern(n, k);
    // Irf has to be settled first, because the later tests in this loop use its final value.
    if (m.Pattern(k).Int) pp.Irf = 4;
    if (std::abs(pp.Irf) == 4) {
      m.Int_Data_Flag = 1;
      // For Jbt of size 1 the negative form of Irf is turned into plain 4.
      if (a == 1 && pp.Irf == -4) pp.Irf = 4;
    } else if (m.Cry == 4) {
      m.Int_Data_Flag = 1;
    } else if (m.Cry != 0) {
      pp.Irf = 4;
    }
    auto& po = pp.Pref_hkl[0];
    // A missing preferred-orientation direction becomes 0 0 1.
    if (std::abs(po[0]) + std::abs(po[1]) + std::abs(po[2]) < 0.01f) po[2] = 1.0f;
    // This test must come before the next one, which may clear Sol. Sol belongs to the phase, so
    // once it is cleared the later patterns keep their Fou.
    if (ph.Sol == 1 && pp.Irf == 1) m.Pattern(k).Fou = 0;
    if (std::abs(pp.Irf) == 4 || m.Cry == 4) ph.Sol = 0;
    // Values at or near zero, and negative ones, count as not given and become 1. The same holds
    // for Brind below.
    if (std::abs(pp.Irf) == 4 && pp.Rmua < 1e-5f) pp.Rmua = 1.0f;
    if (pp.Brind < 1e-15f) pp.Brind = 1.0f;
    // Zero means that the phase takes the profile function number of its pattern.
    if (pp.Npr_Phase == 0) pp.Npr_Phase = m.Pattern(k).Npr;
    if (pp.Jtyp == 0 && ph.More == 0) pp.Jtyp = m.Pattern(k).Job;
  }
  if (ph.Dis != 0 || ph.Mom != 0 || ph.Ang != 0) m.Soft_Cons_Flag = -1;
  // A negative count is a request, not a size: -2 becomes flag Y and two vectors. From here on Nvk
  // is not negative.
  if (ph.Nvk < 0) {
    ph.K_Equiv_Flag = "Y";
    ph.Nvk = -ph.Nvk;
  } else {
    ph.K_Equiv_Flag = "N";
  }
}

// True also means that no such line was expected. The lines exist when More is set and Jdi is 3 or
// 4.
bool read_distance_lines(Reader& r, int n) {
  Phase_Record& ph = r.m.Phase(n);
  if (ph.More == 0 || (ph.Jdi != 3 && ph.Jdi != 4)) return true;
  if (!read_data(r, "ff3", {&ph.Max_Dst, &ph.Max_Ang, &ph.Bv_Calc})) return false;
  ph.Bv_Calc = text::upper(ph.Bv_Calc);
  // Any other word ends the block here, and the counts and names are then not looked for. The
  // upper-case step lets bvs pass too.
  if (ph.Bv_Calc != "BVS") return true;
  if (!read_data(r, "iif", {&ph.N_cations, &ph.N_anions, &ph.Tolerance})) return false;
  for (auto [count, names, kind] : {std::tuple{ph.N_cations, &ph.Cation_Name, "cations"},
                                    std::tuple{ph.N_anions, &ph.Anion_Name, "anions"}}) {
    // The names line has 16 fields, and the count is used as a size below, so both ends of the
    // range are checked first.
    if (count > 16 || count < 0) {
      limit_error(std::string(" Too many ") + kind + " for the bond-valence sums (at most 16) -> Phase#" + I(n, 3));
      return false;
    }
    // The list gets its final size before pointers to its strings are collected for the read.
    names->assign(static_cast<std::size_t>(count), std::string());
    if (count == 0) continue;  // no names: no line (blank lines are passed over)
    std::vector<Target> t;
    for (auto& s : *names) t.push_back(&s);
    if (!read_data(r, "4444444444444444", t)) return false;
  }
  return true;
}

// The symbol that the second line of a phase's reflection file gives between
// its first ":" and its first ";", when the phase's symbol is not in it.
bool symbol_from_reflection_files(Control_File_Model& m, int n) {
  // A file that cannot be opened is an error, but one with too few lines or without the two marks
  // is passed over and the symbol stays as it is.
  Phase_Record& ph = m.Phase(n);
  for (int k = 1; k <= m.Npatt; ++k) {
    const std::string name = text::strip(m.In_Pattern(n, k).Hkl_File);
    if (name.empty()) continue;
    if (!fortran_io::open_unit(15, name, fortran_io::UnitMode::Read)) {
      set_error(100, {" => Error opening the file " + name + " when checking space group", " Phase#" + I(n, 3)});
      return false;
    }
    std::string l1, l2;
    const bool two = fortran_io::read_line(15, l1) == 0 && fortran_io::read_line(15, l2) == 0;
    // Closed before the text is examined, so that the next pattern can open the same unit.
    fortran_io::close_unit(15);
    const auto colon = l2.find(':'), semi = l2.find(';');
    if (!two || colon == std::string::npos || semi == std::string::npos || semi < colon) continue;
    const std::string between = l2.substr(colon + 1, semi - colon - 1);
    // The symbol is compared as it now stands, so a later pattern's file may replace what an
    // earlier one gave.
    if (between.find(text::strip(ph.SpG_Symbol)) == std::string::npos) ph.SpG_Symbol = text::strip(between).substr(0, 20);
  }
  return true;
}

// The lines of a Shubnikov group written out as text, up to the line holding
// "Atom", and the magnetic group built from them.
bool shubnikov_block(Reader& r, int n) {
  namespace MS = TELK_Magnetic_Symmetry;
  // Sym_Lines already holds the space-group line, put there by read_space_group. It therefore
  // counts towards the limit and is the first line passed to the magnetic reader.
  Phase_Record& ph = r.m.Phase(n);
  std::string l;
  for (;;) {
    if (read_whole(r, l) != 0) {
      add_error_line(100, "Error trying to read Shubnikov Group information ");
      return false;
    }
    // The line with Atom ends the block. It has been read by now but is not stored.
    if (l.find("Atom") != std::string::npos) break;
    if (static_cast<int>(ph.Sym_Lines.size()) >= Run_Model::N_SYM_LINES) {
      limit_error(" Too many lines in the Shubnikov group of phase " + I(n, 2));
      return false;
    }
    ph.Sym_Lines.push_back(l.substr(0, 256));
  }
  ph.N_SymLines = static_cast<int>(ph.Sym_Lines.size());
  const std::string uvw = "uvw";
  MS::Read_Magnetic_Space_Group(ph.Sym_Lines, 1, ph.N_SymLines, ph.MSpG, "PCR", &uvw);
  if (MS::Err_MagSym) {
    add_error_line(100, MS::Err_MagSym_Mess.substr(0, 132));
    add_error_line(100, " => Please check the Shubnikov group of phase " + I(n, 2) + " in " + text::rtrim(r.m.Job_Code) +
                            ".pcr, lines " + I(SU::FindFMT_LineNum - ph.N_SymLines, 6) + " to " + I(SU::FindFMT_LineNum - 1, 6));
    return false;
  }
  // Cen is kept at 1 or more so that the factors cannot vanish. With Centred 2, one lattice and
  // one anti-lattice translation, g is 2, Fac_SF is 4 and Fac_SF2 is 16.
  ph.Cen = std::max(1, ph.MSpG.Centred);
  const int g = ph.MSpG.Num_Lat + ph.MSpG.Num_aLat;
  const int f = ph.Cen * g;
  ph.Fac_SF = static_cast<float>(f);
  ph.Fac_SF2 = f * f;
  // The ordinary group record is filled from the magnetic one, so both describe this phase.
  Copy_MagSpG_to_SpG(ph.MSpG, ph.SpG);
  CS::Lattice_Count = g;
  return true;
}

// Space-group line and the group.
bool read_space_group(Reader& r, int n) {
  // Isy and Shub_Group choose the way: Isy 0 builds the group from the symbol, otherwise a
  // Shubnikov phase reads its text block. What is left goes to Read_Phase_Symmetry.
  Control_File_Model& m = r.m;
  Phase_Record& ph = m.Phase(n);
  std::string l;
  do {
    if (read_whole(r, l, false) != 0) {
      add_error_line(100, "  Error reading the space group symbol of phase " + I(n, 2));
      return false;
    }
    l = left(l);
  } while (!l.empty() && l[0] == '!');
  // The first 20 characters are the symbol and the next 10 a remark, counted after leading blanks
  // are removed. The word Mag has an effect below if it lies in that remark.
  std::string symbol = l.substr(0, 20);
  const std::string aside = l.size() > 20 ? l.substr(20, 10) : "";
  if (ph.Shub_Group != 0) {
    // The Shubnikov block keeps its first line whole (not echoed, as any
    // space-group line); the symbol loses its comment as any other.
    ph.Sym_Lines = {l.substr(0, 256)};
  }
  if (const auto lt = symbol.find('<'); lt != std::string::npos) symbol.erase(lt);
  // Runs of blanks shrink to one: "P  n m  a" becomes "P n m a".
  std::string clean;
  for (char c : text::strip(symbol))
    if (!(c == ' ' && !clean.empty() && clean.back() == ' ')) clean += c;
  ph.SpG_Symbol = clean;
  // Needs the Hkl_File names that file_hkl_lines stored earlier.
  if (std::abs(ph.Jbt) == 3 && !symbol_from_reflection_files(m, n)) return false;
  // These settings belong to the whole model, so one such phase changes them for all phases. A Dum
  // already given is kept.
  if (std::abs(ph.Jbt) == 2) {
    m.Ias = 1;
    if (m.Dum == 0) m.Dum = 1;
  }
  ph.Mag_Below = 0;
  if ((std::abs(ph.Jbt) == 10 || std::abs(ph.Jbt) == 15 || ph.Shub_Group != 0) &&
      aside.find("Mag") != std::string::npos)
    ph.Mag_Below = 1;
  if (ph.Isy == 0) {
    // A symbol beginning with HALL is passed on without that word and marked, so that the group is
    // built from Hall notation.
    if (text::upper(ph.SpG_Symbol.substr(0, 4)) == "HALL") {
      ph.Sym_Input = 1;
      ph.SpG_Symbol = text::strip(ph.SpG_Symbol.substr(4));
    } else {
      ph.Sym_Input = 0;
    }
    // The group builder reports through shared error variables, so what an earlier call left there
    // is cleared first.
    CS::Init_Err_Symm();
    if (ph.Sym_Input == 1) CS::Set_SpaceGroup(ph.SpG_Symbol, ph.SpG, nullptr, std::nullopt, std::string("HALL"));
    else CS::Set_SpaceGroup(ph.SpG_Symbol, ph.SpG);
    // A group without any general positions counts as a failure too, even if no error was raised.
    if (CS::Symm_Error_Flag || ph.SpG.General_Multip == 0) {
      set_error(100, {" Error building the space group '" + ph.SpG_Symbol + "' of phase" + I(n, 3),
                      " " + CS::Symm_Error_Text});
      return false;
    }
    ph.Nsym = ph.SpG.Num_Ops;
    // A Shubnikov phase with Isy 0 has its group from the symbol and leaves before the factors and
    // Read_Phase_Symmetry.
    if (ph.Shub_Group != 0) return true;
  } else if (ph.Shub_Group != 0) {
    return shubnikov_block(r, n);
  } else {
    ph.Sym_Input = 2;
  }
  // Neutral factors for phases that do not take them from a magnetic group.
  ph.Fac_SF2 = 1;
  ph.Fac_SF = 1.0f;
  Read_Phase_Symmetry(r, n, ph.SpG_Symbol);
  return ok();
}

}  // namespace

void Copy_MagSpG_to_SpG(const TELK_Magnetic_Symmetry::Magnetic_Space_Group_Type& mspg,
                        TELK_Crystallographic_Symmetry::Space_Group_Type& spg) {
  // Starting from an empty record keeps nothing of an earlier group in fields that are not copied.
  spg = TELK_Crystallographic_Symmetry::Space_Group_Type{};
  spg.Spg_Num = mspg.Parent_num;
  spg.HM_Symbol = mspg.Parent_spg.substr(0, 20);
  spg.Crystal_Sys = mspg.CrystalSys;
  spg.Setting_Info = text::strip(mspg.trn_from_parent);
  spg.Lattice_Symbol = mspg.BNS_symb.substr(0, 2);
  spg.Bravais = mspg.BNS_symb.substr(0, 51);
  // Anti-translations are counted as lattice translations, matching the list joined below: the
  // ordinary ones come first, the anti ones after them.
  spg.Num_Lat = mspg.Num_Lat + mspg.Num_aLat;
  spg.Latt_trans = mspg.Latt_trans;
  spg.Latt_trans.insert(spg.Latt_trans.end(), mspg.aLatt_trans.begin(), mspg.aLatt_trans.end());
  spg.Centre_Text = mspg.Centre.substr(0, 80);
  spg.Centred = mspg.Centred;
  spg.Centre_Coord = mspg.Centre_coord;
  spg.Num_Ops = mspg.NumOps;
  spg.General_Multip = mspg.Multip;
  spg.SymOp = mspg.SymOp;
  spg.SymopSymb.clear();
  for (const auto& s : mspg.SymopSymb) spg.SymopSymb.push_back(text::fit(s.substr(0, 40), 50));
}

// Nothing is returned, so the caller has to look at the error state. The steps follow the order of
// the lines in the file, and each failure leaves the rest unread.
void Read_Phase_Header(Reader& r, int n, int& nat_out) {
  Control_File_Model& m = r.m;
  if (!read_title(r, n) || !read_commands(r, n) || !read_control_lines(r, n)) return;
  Phase_Record& ph = m.Phase(n);
  if (!check_phase_kind(m, n)) return;
  if (std::abs(ph.Jbt) == 3 && ph.N_Commands > 0 && !file_hkl_lines(m, n)) return;
  // Set once the limits have been checked. After an earlier failure the caller's value is
  // unchanged.
  nat_out = ph.Nat;
  after_control_lines(m, n);
  if (!read_distance_lines(r, n)) return;
  // The result can be dropped because this is the last step and a failure is already recorded in
  // the error state.
  read_space_group(r, n);
}

}  // namespace Pcr_Reader::detail

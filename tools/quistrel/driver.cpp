// The program: the job code, the structure and its codes, the cost terms
// and observations, the annealing and the result files.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "lib/crystal/geometry/geometry_calc.h"
#include "lib/io/structure_writers/structure_writers.h"
#include "lib/maths/messages/console_messages.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/refinement/refinement_codes/refinement_codes.h"
#include "lib/refinement/structure_factors/structure_factors.h"
#include "lib/symmetry/spacegroups/sg_settings.h"
#include "platform/os.h"
#include "tools/quistrel/quistrel.h"

namespace TELK_Quistrel {

namespace SA = TELK_Simulated_Annealing;
namespace RC = TELK_Refinement_Codes;
namespace SF = TELK_Structure_Factors;
namespace Con = TELK_Messages::Console;
using fortran_io::write_F;
using fortran_io::write_I;

namespace {

// A run that must stop: its message is already on the screen.
struct Stop {
  // Returned by Run_Quistrel as the exit status. Any value but 0 also keeps the log from being
  // written.
  int status;
  bool prompt = true;  // the end prompt follows
};

void say(const std::string& s) { Con::Write_Scroll_Text(s); }

// Does not return: the exception unwinds to Prepare_Run during preparation and to Run_Quistrel
// afterwards, so callers need no return after it.
void fatal(const std::string& s) {
  say(s);
  throw Stop{1};
}

// Trailing blanks are trimmed in the log copy only. The log is held in memory and reaches the disk
// through write_log, at the end of a run with status 0.
void say_log(Quistrel_Run& r, const std::string& s) {
  say(s);
  r.Log << text::rtrim(s) << "\n";
}

// Both banner printers pick these lines by index and place their blank lines around them, so a
// line added or moved here means changing their loops too.
const std::array<std::string, 8>& banner() {
  static const std::array<std::string, 8> b = {
      std::string(41, ' ') + "Q U I S T R E L",
      std::string(21, ' ') + "------ Global Optimization by Simulated Annealing ------",
      std::string(29, ' ') + "------  of Crystal Structures  ------",
      std::string(30, ' ') + "---- Version 0.5 February-2015 ----",
      "    " + std::string(88, '*'),
      "    * Optimizes X-tal structures against combined cost functions described in a *.TKR file *",
      "    " + std::string(88, '*'),
      text::fit(std::string(15, ' ') + "(Created in December 2008, last updated in February 2015)", 80)};
  return b;
}

// Cuts at the first ".tkr" wherever it stands and keeps a leading path: "dir/x.tkr" gives "dir/x".
// The match is case-sensitive, so "X.TKR" stays whole.
std::string code_of(std::string t) {
  t = text::strip(t);
  if (const auto p = t.find(".tkr"); p != std::string::npos) t = t.substr(0, p);
  return t;
}

// Lines whose first n characters, in upper case, are the keyword.
const std::string* first_keyword(const Quistrel_Run& r, const std::string& key) {
  // The first match wins. Leading blanks are not skipped and no separator is required after the
  // keyword. The key itself must be given in upper case. The pointer refers into r.Lines, so it
  // holds only while that list is left unchanged.
  for (const auto& l : r.Lines.line)
    if (text::upper(l.substr(0, key.size())) == key) return &l;
  return nullptr;
}

// Without a '!' find gives npos, and substr then returns the whole line.
std::string cut_comment(const std::string& s) { return s.substr(0, s.find('!')); }

// Columns count from 1, as in the input format: column 9 of "HKL-OBS a.int" starts at "a.int". The
// size test makes a short line give an empty string instead of an exception from substr.
std::string columns_from(const std::string& s, std::size_t col) { return col - 1 < s.size() ? s.substr(col - 1) : ""; }

// The term numbers decide which data and reports a run needs: 0, 1 and 7 use structure factors, 2
// to 4 restraints, 5 and 6 bond valences, 10 and 11 the powder profile.
bool active(const Quistrel_Run& r, int k) { return r.Cost.Cost_Active[static_cast<std::size_t>(k)] != 0; }

// ---- Steps

void open_banner(Quistrel_Run& r) {
  say(" ");
  say(" ");
  const auto& b = banner();
  for (int i = 0; i < 7; ++i) say(b[static_cast<std::size_t>(i)]);
  say(" ");
  say(b[7]);
  say(" ");
  say(" ");
  (void)r;
}

void log_banner(Quistrel_Run& r) {
  const auto& b = banner();
  r.Log << "\n\n";
  for (int i = 0; i < 6; ++i) r.Log << b[static_cast<std::size_t>(i)] << "\n";
  r.Log << "\n" << b[6] << "\n" << b[7] << "\n\n";
}

// Must be the first step: it fills the cell, space group, atoms and r.Lines, and the keyword
// searches of the later steps go through r.Lines.
void read_structure(Quistrel_Run& r) {
  const std::string file = r.Code + ".tkr";
  if (!platform::file_exists(file)) fatal(" File: " + r.Code + ".cif (or .tkr) does'nt exist!");
  const std::string mode = "TKR";
  TELK_Structure_Files::Read_Xtal_Structure(file, r.Cell, r.SpG, r.Atoms, &mode, nullptr, nullptr, &r.Lines);
  if (TELK_Structure_Files::Err_XtalFile) fatal(text::rtrim(TELK_Structure_Files::Err_XtalFile_Mess));
  if (r.Atoms.Natoms < 1) fatal(" => No atoms in the file: " + file);
  // A multiplicity below 1 or an empty operator list means that no usable space group came out of
  // the file. The message then quotes the SPGR line if there is one, so the user sees which symbol
  // was refused.
  if (r.SpG.General_Multip < 1 || r.SpG.SymOp.empty()) {
    const std::string* l = first_keyword(r, "SPGR");
    fatal(l ? " => The space group " + text::strip(cut_comment(l->substr(4))) + " of " + file + " is not known" +
                  " (line: " + text::strip(*l) + ")"
            : " => No space group in the file: " + file);
  }
}

void reports_and_costs(Quistrel_Run& r) {
  TELK_Crystal_Metrics::Write_Crystal_Cell(r.Cell, r.Log);
  TELK_Crystallographic_Symmetry::Write_SpaceGroup(r.SpG, &r.Log);
  TELK_Atoms::Write_Atom_List(r.Atoms, 0, &r.Log);
  // Room for eleven parameters per atom, so 20 atoms give 220 places. The atoms must have been
  // read before this.
  RC::Allocate_Refinable_Parameters(11 * r.Atoms.Natoms);
  RC::Refinable_Count = 0;  // a fresh list: nothing of an earlier run
  // Sets the cost terms that active() tests, so the steps that choose their input by term have to
  // come after it.
  Readn_Set_CostFunctPars(r);
  if (r.Cost.Cost_Error) fatal(text::rtrim(r.Cost.Cost_Error_Message));
  Write_Cost_Functions(r, r.Log);
}

// Restraint file and bond-valence exclusions, then the refinement codes.
void restraints_and_codes(Quistrel_Run& r) {
  // The restraint arrays have to be allocated before the codes are read below. Without a
  // RESTR_FILE line the restraints are looked for in the structure file itself.
  if (active(r, 2) || active(r, 3) || active(r, 4)) {
    if (const std::string* l = first_keyword(r, "RESTR_FILE")) {
      const std::string name = text::strip(cut_comment(columns_from(*l, 12)));
      r.Restr_Lines = {};
      TELK_Structure_Files::File_To_Line_List(name, r.Restr_Lines);
      // An empty file counts as an error too. The reader may have left no message in that case, so
      // one is made up here from the file name.
      if (TELK_Structure_Files::Err_XtalFile || r.Restr_Lines.nlines == 0)
        fatal(text::rtrim(TELK_Structure_Files::Err_XtalFile_Mess.empty()
                              ? " => Error reading the restraint file: " + name
                              : TELK_Structure_Files::Err_XtalFile_Mess));
      r.Restraints_From_File = true;
    }
    // The same list that sizes the arrays here is read for restraints further down.
    RC::Allocate_Restraint_Arrays(r.Restraints_From_File ? r.Restr_Lines : r.Lines);
  }
  if (active(r, 5)) {
    if (const std::string* l = first_keyword(r, "BVS_RESTR")) {
      std::vector<float> v(static_cast<std::size_t>(r.Atoms.Natoms));
      std::vector<int> iv(v.size());
      std::vector<fortran_io::Target> t;
      for (auto& x : iv) t.push_back(&x);
      // One integer per atom is asked for, and the values are used only if the whole list reads
      // without error. Otherwise the atoms of the bond-valence list keep what they had.
      if (fortran_io::read_list(cut_comment(columns_from(*l, 10)), t).status == 0)
        for (std::size_t i = 0; i < iv.size() && i < r.Cost.BV.Atoms.size(); ++i)
          r.Cost.BV.Atoms[i].Free_Var[4] = static_cast<float>(iv[i]);
    }
  }
  // Initialises the codes of all atoms before the lines of the files set them, so it must precede
  // both reads.
  RC::Init_Refinement_Codes(&r.Atoms);
  RC::Read_Refinement_Codes_File(r.Lines, 1, r.Lines.nlines, r.Atoms, &r.SpG);
  // An error in the codes is shown but does not stop the run, unlike the errors of the structure
  // file.
  if (RC::Err_RefCodes) say(text::rtrim(RC::Err_RefCodes_Mess));
  if (r.Restraints_From_File) {
    RC::Read_Refinement_Codes_File(r.Restr_Lines, 1, r.Restr_Lines.nlines, r.Atoms, &r.SpG);
    if (RC::Err_RefCodes) say(text::rtrim(RC::Err_RefCodes_Mess));
  }
  // Comes last because it works from the parameters that the codes have just defined.
  Set_Parameter_Atoms(r);
}

void anti_bump_report(Quistrel_Run& r) {
  const auto& L = r.Cost.Anti_Bump_List;
  // Without anti-bump relations the log gets no heading either.
  if (L.empty()) return;
  r.Log << "\n =>   Anti-Bump relations: " << write_I(static_cast<long long>(L.size()), 5) << "\n";
  r.Log << " => Repulsion of the form: (dmin/d)**power \n \n";
  r.Log << "   N.A-Bump   Minimal-Distance   Power    Species1  Species2\n " << std::string(59, '=') << "\n";
  for (std::size_t i = 0; i < L.size(); ++i)
    r.Log << write_I(static_cast<long long>(i + 1), 7) << std::string(8, ' ') << write_F(L[i].Dmin, 8, 4)
          << write_I(L[i].Power, 11) << std::string(9, ' ') << text::fit(L[i].Species_1, 2) << std::string(9, ' ')
          << text::fit(L[i].Species_2, 2) << "\n";
}

void driver_keywords(Quistrel_Run& r) {
  r.Scene_Commands.clear();
  if (const std::string* l = first_keyword(r, "YKVX_CMD")) {
    // The keyword takes eight columns and a separator one, so the commands start in column 10.
    // They may be empty: Scene_Given alone decides whether a scene is written.
    r.Scene_Commands = text::strip(cut_comment(columns_from(*l, 10)));
    r.Scene_Given = true;
  }
  // The presence of the line is enough, and anything after the keyword is ignored. anneal looks at
  // this flag only when there is more than one configuration.
  r.Local_Opt = first_keyword(r, "LOCAL_OPT") != nullptr;
}

// Clears the weight along with the flag. Later tests with active() then also skip the reports that
// belong to these terms.
void switch_off(Quistrel_Run& r, std::initializer_list<int> terms) {
  for (int k : terms) {
    r.Cost.Cost_Active[static_cast<std::size_t>(k)] = 0;
    r.Cost.Cost_Weight[static_cast<std::size_t>(k)] = 0.0f;
  }
}

void resolution_cut(Quistrel_Run& r, float dmin) {
  Observed_Data& o = r.Obs;
  // A dmin of zero, the value used when MIN-DSPACING is absent or unreadable, means no cut. It
  // would also be a division by zero below.
  if (dmin <= 0.001f) return;
  // S is sin(theta)/lambda, which equals 1/(2d). A dmin of 1.0 gives 0.5, and the margin of one
  // per cent raises the limit to 0.505.
  const float limit = 1.01f * 0.5f / dmin;
  int n = o.Reflex.NRef;
  for (int i = 0; i < o.Reflex.NRef; ++i)
    if (o.Reflex.Ref[static_cast<std::size_t>(i)].S > limit) {
      n = i + 1;
      o.Selected_Reflections = n;
      break;
    }
  o.Reflex.NRef = n;
  o.Reflex.Ref.resize(static_cast<std::size_t>(n));
  // Positions runs parallel to the reflection list and has to be shortened with it.
  if (o.Positions.size() > o.Reflex.Ref.size()) o.Positions.resize(o.Reflex.Ref.size());
  // The reader summed over everything in the file, so the sum is built again from what remains
  // after the cut.
  o.Obs_Sum = 0.0;
  if (active(r, 7)) {
    int kept = 0;
    for (const auto& c : o.Obs.Ob) {
      // The highest list entry that the cluster refers to. Entries count from 1, so it compares
      // directly with n.
      int last = 0;
      for (int k : c.Ind) last = std::max(last, k);
      // The clusters kept are the leading ones of the list. With n = 40 and highest entries of 12,
      // 39 and 41, the first two stay and the third ends the loop.
      if (last > n) break;
      ++kept;
      o.Obs_Sum += c.Gobs;
    }
    o.Obs.Ob.resize(static_cast<std::size_t>(kept));
    o.Obs.NObs = kept;
  } else {
    for (const auto& h : o.Reflex.Ref) o.Obs_Sum += std::fabs(h.Fobs);
  }
  say_log(r, " ");
  say_log(r, " => Number of reflections to consider: " + write_I(n, 5));
  say_log(r, "    Resolution: " + write_F(dmin, 8, 4));
  if (active(r, 7)) say_log(r, " => Number of Observations to consider: " + write_I(o.Obs.NObs, 5));
}

// Runs after the resolution cut, because the profile reader is given the selected and the total
// number of reflections.
void profile(Quistrel_Run& r) {
  std::string name;
  for (const auto& l : r.Lines.line) {
    const std::string u = text::upper(l.substr(0, 11));
    // The scan ends at PROFILE-OBS, so a WEIGHT line takes effect only when it stands before that
    // line. Of several such lines the last one counts, and a code that cannot be read becomes 0.
    if (u.compare(0, 6, "WEIGHT") == 0) {
      r.Obs.Weight_Given = true;
      if (fortran_io::read_list(columns_from(l, 7), {&r.Obs.Weight_Code}).status != 0) r.Obs.Weight_Code = 0;
    }
    if (u == "PROFILE-OBS") {
      name = text::strip(cut_comment(columns_from(l, 12)));
      break;
    }
  }
  // No PROFILE-OBS line, or its file missing: the profile terms go off.
  if (name.empty() || !platform::file_exists(name)) {
    say(" => No profile-file (or wrong name!) has been provided! ");
    switch_off(r, {10, 11});
    return;
  }
  // The reader reports failure through Err_Spr. A cut message can come without an error, and it is
  // then passed on to screen and log.
  TELK_Spr_File::Read_Spr_File(name, r.Obs.Selected_Reflections, r.Obs.Profile, r.Obs.Reflex.NRef);
  if (TELK_Spr_File::Err_Spr) {
    say(" => Error reading powder profile file");
    fatal(text::rtrim(TELK_Spr_File::Err_Spr_Mess));
  }
  if (!TELK_Spr_File::Spr_Cut_Mess.empty()) say_log(r, TELK_Spr_File::Spr_Cut_Mess);
}

// The data must give the terms something to divide by.
void check_observations(Quistrel_Run& r) {
  const bool sf = active(r, 0) || active(r, 1) || active(r, 7);
  // Written as a negated comparison so that a sum that is not a number is refused as well as zero
  // or a negative one.
  if (sf && !(r.Obs.Obs_Sum > 0.0))
    fatal(" => No observed intensity in the reflection file: the structure-factor cost cannot be computed");
  if (active(r, 10) || active(r, 11)) {
    if (!(r.Obs.Profile.Yobs_Sum > 0.0)) fatal(" => No observed intensity in the profile file");
    // Applies only when weights were asked for: 50 points with 50 free parameters are refused, 51
    // are accepted. The count comes from the refinement codes, which must therefore be read first.
    if (r.Obs.Weight_Given && r.Obs.Profile.Npoints <= RC::Refinable_Count)
      fatal(" => The profile has " + std::to_string(r.Obs.Profile.Npoints) + " points for " +
            std::to_string(RC::Refinable_Count) + " free parameters: the weighted profile cost needs more points");
  }
}

void observations(Quistrel_Run& r) {
  // A run whose terms need no diffraction data leaves here and never looks for a reflection file.
  if (!(active(r, 0) || active(r, 1) || active(r, 7) || active(r, 10) || active(r, 11))) return;
  std::string name;
  if (const std::string* l = first_keyword(r, "HKL-OBS")) name = text::strip(cut_comment(columns_from(*l, 9)));
  // No line, or a file of that name missing: the terms of the data go off.
  if (name.empty() || !platform::file_exists(name)) {
    say(" => No hkl-file (or wrong name!) has been provided! ");
    switch_off(r, {0, 1, 7, 10, 11});
    return;
  }
  float dmin = 0.0f;
  r.Obs.Selected_Reflections = 0;
  if (const std::string* l = first_keyword(r, "MIN-DSPACING"))
    if (fortran_io::read_list(columns_from(*l, 14), {&dmin}).status != 0) dmin = 0.0f;
  r.Obs.Read_Error = false;
  // The cluster term decides the reader. Both fill the same reflection list, but only the cluster
  // reader also fills the observations that term 7 is summed over.
  if (active(r, 7))
    Read_Observed_Clusters(r, name, true);
  else
    Read_Observed_Reflections(r, name, true);
  if (r.Obs.Read_Error) {
    say(" => Error reading observations");
    say(text::rtrim(r.Obs.Read_Error_Message));
    throw Stop{1, false};  // at once, without the end prompt
  }
  // The wavelength of the data replaces the one of the cost settings, and must do so before the
  // structure factors are initialised with it.
  if (active(r, 7) || active(r, 10) || active(r, 11)) r.Cost.Wavelength = r.Obs.Lambda_Obs;
  // The cut has to precede the profile, the checks and the initialisation below, since all of them
  // work with the shortened list.
  resolution_cut(r, dmin);
  if (active(r, 10) || active(r, 11)) profile(r);
  check_observations(r);
  // Initialising and calculating once here brings an error to light before the annealing starts.
  SF::Init_Structure_Factors(r.Obs.Reflex, r.Atoms, r.SpG, r.Cost.Radiation_Kind, r.Cost.Wavelength, &r.Log);
  if (!SF::SF_Error)
    SF::Calc_Structure_Factors(r.Atoms, r.SpG, r.Obs.Reflex, r.Cost.Radiation_Kind, r.Cost.Wavelength);
  if (SF::SF_Error) {
    say(" => Error in Structure factor calculations");
    fatal(text::rtrim(SF::SF_Error_Mess));
  }
}

// Copies the refinable arrays into the description the annealing library takes. Entry i keeps its
// place, and solutions relies on this when it copies a result vector back by index.
SA::Parameter_Description parameters() {
  SA::Parameter_Description p;
  p.npar = RC::Refinable_Count;
  for (int i = 0; i < p.npar; ++i) {
    const auto k = static_cast<std::size_t>(i);
    p.bcond.push_back(RC::Refinable_Conditions[k]);
    p.limits.push_back(RC::Refinable_Bounds[k]);
    p.names.push_back(RC::Refinable_Names[k]);
    p.values.push_back(RC::Refinable_Values[k]);
  }
  return p;
}

void anneal(Quistrel_Run& r) {
  // The flag is shared by the whole library, so an error left by an earlier run must be cleared
  // before it is tested.
  SA::Annealing_Error = false;
  SA::Read_Annealing_Conditions(r.Lines, r.Cond);
  if (SA::Annealing_Error) {
    say(" => Error setting Simulated Annealing conditions");
    fatal(text::rtrim(SA::Annealing_Error_Message));
  }
  SA::Write_Annealing_Conditions(r.Log, r.Cond);
  // The CPU time reported by closing counts from here, so reading and preparation are left out.
  r.Start_Time = platform::cpu_time();
  // Both callbacks hold r by reference and change its state, so r must stay alive and in place
  // during the search.
  const SA::Cost_Function cost = [&r](const SA::Vec80& v, float& c) { Combined_Cost(r, v, c); };
  // File name and commands travel in a single string, separated by two blanks.
  const std::string scene_name = r.Code + ".ykvx  " + r.Scene_Commands;
  const SA::Scene_Writer scene = [&r, scene_name](const SA::Vec80& conf, float) { Write_YKVX(r, scene_name, conf); };
  // A null pointer tells the library that no scene is wanted, which is the case without a YKVX_CMD
  // line.
  const SA::Scene_Writer* sw = r.Scene_Given ? &scene : nullptr;
  const SA::Parameter_Description p = parameters();
  const auto refused = [&]() {
    say(" => Error setting Simulated Annealing State Vector");
    fatal(text::rtrim(SA::Annealing_Error_Message));
  };
  // One configuration works on r.Vs, several on r.Mvs. solutions makes the same choice from
  // num_conf, so the two tests must agree.
  if (r.Cond.num_conf == 1) {
    SA::Setup_State_Vector(p, r.Vs);
    if (SA::Annealing_Error) refused();
    SA::Write_State_Vector(r.Log, r.Vs, "INITIAL STATE");
    SA::Simanneal_Gen(cost, r.Cond, r.Vs, r.Log, std::nullopt, sw);
    if (SA::Annealing_Error) throw Stop{1};
    SA::Write_State_Vector(r.Log, r.Vs, "FINAL STATE");
  } else {
    SA::Setup_Multi_State_Vector(p, r.Cond.num_conf, r.Mvs);
    if (SA::Annealing_Error) refused();
    SA::Write_Multi_State_Vector(r.Log, r.Mvs, "INITIAL STATE");
    if (r.Local_Opt)
      SA::SimAnneal_MultiConf_LocalOpt(cost, r.Cond, r.Mvs, r.Log, std::nullopt, sw);
    else
      SA::SimAnneal_MultiConf(cost, r.Cond, r.Mvs, r.Log, std::nullopt, sw);
    if (SA::Annealing_Error) throw Stop{1};
    SA::Write_Multi_State_Vector(r.Log, r.Mvs, "FINAL STATE", true);
  }
  // Logged so that a run can be repeated with the same random numbers.
  say_log(r, " => Seed of the random generator: " + std::to_string(SA::Seed_Used));
}

// Writes whatever r.Sol_Atoms holds, so the caller must set the atoms first. A failure is only
// reported, and the remaining files are still attempted.
void write_solution(Quistrel_Run& r, const std::string& file, const std::string& title) {
  std::string error;
  if (!platform::replace_file(
          file,
          [&](std::ostream& o) {
            TELK_Structure_Files::Write_TKR(o, r.Cell, r.SpG, r.Sol_Atoms, title);
            return true;
          },
          &error))
    say(" => Error writing " + file + ": " + error);
}

void solutions(Quistrel_Run& r) {
  // The solutions are built in a copy, so stepping through the configurations below does not go
  // through r.Atoms.
  TELK_Atoms::Copy_Atom_List(r.Atoms, r.Sol_Atoms);
  if (r.Cond.num_conf == 1) {
    write_solution(r, r.Code + "_sol.tkr",
                   "  Best Configuration found by Simanneal_Gen,  cost=" + write_F(r.Vs.best_cost, 12, 2));
    return;
  }
  for (int i = 0; i < r.Mvs.nconf; ++i) {
    const auto c = static_cast<std::size_t>(i);
    // A configuration reaches the atoms in two steps: its values go into the shared refinable
    // array, then the library sets the atoms from that array.
    for (int k = 0; k < RC::Refinable_Count; ++k)
      RC::Refinable_Values[static_cast<std::size_t>(k)] = r.Mvs.Value[c][static_cast<std::size_t>(k)];
    RC::Set_Atoms_From_Refinable_Vector(r.Sol_Atoms, "V");
    // Numbers below ten get a leading zero: the first file ends in _sol01, the twelfth in _sol12.
    const std::string nn = (i + 1 < 10 ? "0" : "") + std::to_string(i + 1);
    write_solution(r, r.Code + "_sol" + nn + ".tkr",
                   "  Configuration #" + write_I(i + 1, 2) + " found by SimAnneal_MultiConf,  cost=" +
                       write_F(r.Mvs.cost[c], 12, 2));
  }
  // The best configuration of all, which no single configuration may hold.
  for (int k = 0; k < RC::Refinable_Count; ++k)
    RC::Refinable_Values[static_cast<std::size_t>(k)] = r.Mvs.BestConf[static_cast<std::size_t>(k)];
  RC::Set_Atoms_From_Refinable_Vector(r.Sol_Atoms, "V");
  // r.Mvs.cost holds one value per configuration, so the cost of the best vector is calculated
  // afresh for the title. Without atoms it stays 0.
  float best = 0.0f;
  if (!r.Atoms.Atoms.empty()) {
    SA::Vec80 b = r.Mvs.BestConf;
    Combined_Cost(r, b, best);
  }
  write_solution(r, r.Code + "_sol.tkr",
                 "  Best Configuration found by SimAnneal_MultiConf,  cost=" + write_F(best, 12, 2));
}

// The reports follow the terms still active at this point, so terms switched off for want of data
// leave no listing. Errors in these files are shown without stopping, and the log is still
// written.
void final_files(Quistrel_Run& r) {
  Write_Final_Costs(r, r.Log);
  TELK_Atoms::Write_Atom_List(r.Atoms, 0, &r.Log);
  if (active(r, 1)) Write_Reflection_Factors(r.Log, r);
  if (active(r, 7)) Write_Cluster_Factors(r.Log, r);
  if (active(r, 2) || active(r, 3) || active(r, 4)) RC::Write_Restraints_Report(r.Atoms, r.Log);
  if (active(r, 5) || active(r, 6)) {
    // The list was copied before the search: give it the best positions.
    for (std::size_t i = 0; i < r.Cost.BV.Atoms.size() && i < r.Atoms.Atoms.size(); ++i)
      r.Cost.BV.Atoms[i].Coord = r.Atoms.Atoms[i].Coord;
    TELK_Bond_Valence::Calc_BVS(r.Cost.BV, &r.Log);
  }
  if (active(r, 10) || active(r, 11)) Write_Profile_Prf(r);
  TELK_Structure_Files::Write_CIF_Template(r.Code + "_gen.cif", 2, text::fit(r.Title_Buffer, 80), r.Cell, r.SpG,
                                           r.Atoms);
  if (TELK_Structure_Files::Err_XtalFile) say(text::rtrim(TELK_Structure_Files::Err_XtalFile_Mess));
  if (!Write_Vesta_Import_File(r)) say(" => Error writing " + r.Code + ".vesta");
}

// Runs before write_log, so the time line added here still gets into the .out file.
void closing(Quistrel_Run& r) {
  say(" Normal End of: PROGRAM FOR OPTIMIZING X-TAL STRUCTURES ");
  say(" Results in File: " + r.Code + ".out");
  const double t = platform::cpu_time() - r.Start_Time;
  say("  CPU-Time: " + write_F(t, 10, 2) + " seconds");
  say("  CPU-Time: " + write_F(t / 60.0, 10, 2) + " minutes");
  r.Log << "\n  CPU-Time: " << write_F(t, 10, 2) << " seconds\n";
}

// The whole log goes out in one call. Run_Quistrel turns a false return into exit status 1.
bool write_log(Quistrel_Run& r) {
  std::string error;
  if (platform::replace_file(r.Code + ".out", r.Log.str(), &error)) return true;
  say(" => Error writing " + r.Code + ".out: " + error);
  return false;
}

}  // namespace

// The order is fixed: the structure supplies lines and atoms, the cost terms decide what else is
// read, and the codes give the parameter count that the observations are checked against. No Stop
// leaves this function; it becomes a nonzero return value.
int Prepare_Run(Quistrel_Run& r) {
  try {
    read_structure(r);
    reports_and_costs(r);
    restraints_and_codes(r);
    anti_bump_report(r);
    RC::Write_Refinable_Parameters(r.Atoms, r.SpG, r.Log);
    driver_keywords(r);
    observations(r);
  } catch (const Stop& s) {
    // The return value carries only the status, so the wish for an end prompt is kept in r for the
    // caller.
    r.Prompt_At_End = s.prompt;
    return s.status;
  }
  return 0;
}

int Run_Quistrel(const std::vector<std::string>& args, std::ostream& out, std::istream& in) {
  // The console messages go through these two streams for the length of the run, and each way out
  // below detaches them again.
  Con::Set_Console(&out, &in);
  Quistrel_Run r;
  int status = 0;
  bool prompt = true;
  try {
    if (!args.empty()) {
      r.Code = code_of(args[0]);
      r.Code_Given = true;
    }
    open_banner(r);
    if (!r.Code_Given) {
      out << " => Code of the file xx.tkr (give xx): " << std::flush;
      std::string answer;
      if (!std::getline(in, answer)) {
        out << "\n => End of input at the prompt: nothing done\n";
        answer.clear();
      }
      // At most 256 characters of the answer are used. An empty answer, or the end of input, ends
      // the program with status 0.
      r.Code = code_of(answer.substr(0, 256));
      if (r.Code.empty()) {
        // This return bypasses the common end of the function, so the console is detached here as
        // well.
        Con::Set_Console(nullptr, nullptr);
        return 0;
      }
    }
    log_banner(r);
    // Thrown again with the stored prompt setting, so that a stop in preparation and one in the
    // search end in the same handler.
    if (const int s = Prepare_Run(r)) throw Stop{s, r.Prompt_At_End};
    anneal(r);
    solutions(r);
    final_files(r);
    closing(r);
  } catch (const Stop& s) {
    status = s.status;
    prompt = s.prompt;
  }
  // The log of a run that stopped replaces no earlier one.
  if (status == 0 && !r.Code.empty() && r.Log.tellp() > 0 && !write_log(r)) status = 1;
  // No wait at the end prompt when the input has ended.
  if (in.good() && prompt) Con::Press_Enter_To_Finish();
  Con::Set_Console(nullptr, nullptr);
  return status;
}

}  // namespace TELK_Quistrel

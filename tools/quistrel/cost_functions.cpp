// The cost-function lines of the input file and the two cost reports.
#include <ostream>

#include "lib/crystal/geometry/geometry_calc.h"
#include "lib/maths/messages/console_messages.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "tools/quistrel/quistrel.h"

namespace TELK_Quistrel {

namespace {

using fortran_io::write_F;

// Reads the cost-function lines of the input into the run's Cost_State, prepares the bond-valence
// and coordination tables that the chosen terms need, and prints the weights and final costs. A
// term is known throughout by its index 0 to 11, which links its keyword, text, active flag,
// weight and value, so a new term has to take the same index in all of them. The reports compute
// no cost: they print what the set-up and the latest evaluation stored in Cost_State.
const std::array<const char*, 12> kNames = {"f2obs-f2cal", "fobs-fcal", "dis-restr",   "ang-restr",
                                            "tor-restr",   "bond-valence", "bvs_coulomb", "fofc-powder",
                                            "coordination", "anti_bump", "powder_profile", "powder_wprofile"};
// Term 5 must come before term 6: the bvs_coulomb entry carries two weights and overwrites the
// weight of term 5, which would be lost if term 5 were handled afterwards.
const std::array<int, 12> kOrder = {0, 1, 7, 2, 3, 4, 5, 6, 8, 9, 10, 11};

const std::array<const char*, 12> kText = {
    "  => Cost(F2obs-F2cal): Optimization of C0=Sum|F2obs-F2cal|/Sum|F2obs|, with weight: ",
    "  => Cost(Fobs-Fcal): Optimization of C1=Sum|Fobs-Fcal|/Sum|Fobs|, with weight: ",
    "  => Cost(dis-restr): Optimization of C2=Sum{w(dobs-dcal)^2}, w=1/var(d),with weight: ",
    "  => Cost(Ang-restr): Optimization of C3=Sum{w(Ang_obs-Ang_cal)^2}, w=1/var(Ang),with weight: ",
    "  => Cost(Tor-restr): Optimization of C4=Sum{w(Tor_obs-Tor_cal)^2}, w=1/var(Tor),with weight: ",
    "  => Cost(bond-valence): Optimization of C5=Sum{|q-BVS|/tot_Atoms}, with weight: ",
    "  => Cost(Coulomb): Optimization of C6=Sum{qi qj/dij},          with weight: ",
    "  => Cost(FoFc-Powder): Optimization of C7=Sum|Gobs-Sum(Fcal)|/Sum|Gobs|, with weight: ",
    "  => Cost(Coordination): Optimization of C8=Sum|Coord-Efcn|/Sum|Coord|, with weight: ",
    "  => Cost(Anti_Bump): Optimization of C9=Sum{(dmin/d)**power}, with weight: ",
    "  => Cost(Powder_Profile): Optimization of C10=Sum{|yiobs-yicalc|/|yiobs|}, with weight: ",
    "  => Cost(Powder_WProfile): Optimization of C11=Sum{w(yiobs-yicalc)^2/(N-P)}=Chi2, with weight: "};
const char* kTerm6First = "  => Cost(bond-valence): Optimization of C5=Sum{|q-BVS|/tot_Atoms}}, with weight: ";
const char* kFinal0 = "  => Cost(F2obs-F2cal): Optimization of C1=Sum|F2obs-F2cal|/Sum|F2obs|, with weight: ";
const char* kFinal11 = "  => Cost(Powder_WProfile): Optimization of C11=Sum{w(yiobs-yicalc)^2/(N-P)}, with weight: ";

void fail(Cost_State& c, const std::string& m) {
  c.Cost_Error = true;
  c.Cost_Error_Message = m.substr(0, 132);
}

// Reals read from the start of t; false unless all n were read.
bool read_reals(const std::string& t, std::vector<float>& v, std::size_t n) {
  v.assign(n, 0.0f);
  if (n == 0) return true;
  return fortran_io::read_list_reals(t, v).status == 0;
}

float weight_after(const std::string& line, std::size_t pos) {
  float w = 0.0f;
  // A name without a readable number after it counts with weight 1: "dis-restr 2.5" gives 2.5,
  // "dis-restr" alone gives 1.
  return fortran_io::read_list(line.substr(pos), {&w}).status == 0 ? w : 1.0f;
}

// Sets or clears every term from one line, so a later selection line replaces the flags and
// weights of an earlier one. The names are in lower case, and the caller has to lower the line
// first.
void read_selection(Cost_State& c, const std::string& line, bool coord_given, const TELK_Atoms::Atom_List_Type& A) {
  for (int k : kOrder) {
    const std::string name = kNames[static_cast<std::size_t>(k)];
    const auto p = line.find(name);
    const auto kk = static_cast<std::size_t>(k);
    if (k == 6) {
      if (p == std::string::npos) {
        c.Cost_Active[6] = 0;
        c.Cost_Weight[6] = 0.0f;
        continue;
      }
      float w5 = 0.0f, w6 = 0.0f;
      if (fortran_io::read_list(line.substr(p + name.size()), {&w5, &w6}).status != 0) w5 = w6 = 1.0f;
      c.Cost_Active[6] = 1;
      c.Cost_Weight[5] = w5;
      c.Cost_Weight[6] = w6;
      continue;
    }
    // Coordination is accepted only when its target values were read from an earlier line, so the
    // coor line has to stand above the opti line.
    if (p == std::string::npos || (k == 8 && !coord_given)) {
      c.Cost_Active[kk] = 0;
      c.Cost_Weight[kk] = 0.0f;
      continue;
    }
    c.Cost_Active[kk] = 1;
    c.Cost_Weight[kk] = weight_after(line, p + name.size());
    if (k == 8) {
      float s = 0.0f;
      for (int i = 0; i < A.Natoms; ++i) s += A.Atoms[static_cast<std::size_t>(i)].Free_Var[3];
      // Turns the summed deviation of Term_Coordination into a percentage: targets 4 and 6 give
      // 100 / 10 = 10, so a total deviation of 0.7 costs 7. Without a positive sum the factor is 0
      // and so is the term.
      c.Coordination_Norm = s > 0.0f ? 100.0f / s : 0.0f;
    }
  }
}

void read_anti_bump(Cost_State& c, const std::vector<std::string>& L) {
  int counted = 0;
  c.Anti_Bump_List.clear();
  for (const std::string& l : L) {
    if (text::lower(l.substr(0, 6)) != "damin ") continue;
    ++counted;
    Anti_Bump_Relation a;
    // A relation that cannot be read is skipped but stays counted, which is how the warning below
    // finds that some were lost.
    if (fortran_io::read_list(l.substr(6), {&a.Species_1, &a.Species_2, &a.Dmin, &a.Power}).status != 0) continue;
    // Brought to two characters because Term_Anti_Bump compares them with symbols treated the same
    // way.
    a.Species_1 = text::fit(a.Species_1, 2);
    a.Species_2 = text::fit(a.Species_2, 2);
    c.Anti_Bump_List.push_back(a);
  }
  if (static_cast<int>(c.Anti_Bump_List.size()) < counted)
    TELK_Messages::Console::Write_Scroll_Text(" => Warning: some anti-bump relations are badly written! ");
}

}  // namespace

// Resets the cost state, reads the lines in their order, scales the weights and then builds the
// tables. Problems end up in Cost_Error of r.Cost. The atom list must be filled beforehand,
// because the coor line is read for Natoms values, which are stored in the atoms.
void Readn_Set_CostFunctPars(Quistrel_Run& r) {
  Cost_State& c = r.Cost;
  TELK_Bond_Valence::BV_Atom_List_Type bv_keep;
  c = Cost_State{};
  auto& A = r.Atoms;
  const auto& L = r.Lines.line;
  read_anti_bump(c, L);
  bool coord_given = false, tol_given = false;
  float tol = 0.0f;
  for (const std::string& raw : L) {
    std::string line = text::lower(raw.substr(0, 132));
    if (text::strip(line).empty() || line[0] == '!' || line[0] == '#') continue;
    if (const auto b = line.find('!'); b != std::string::npos) line.resize(b);
    const std::string key = text::fit(line, 4);
    if (key == "coor") {
      std::vector<float> v;
      const bool ok = read_reals(line.size() > 12 ? line.substr(12) : "", v, static_cast<std::size_t>(A.Natoms));
      // Free_Var[3] holds the wanted coordination; an unreadable line sets it to 0 for every atom,
      // and such atoms are left out of the term.
      for (int i = 0; i < A.Natoms; ++i) A.Atoms[static_cast<std::size_t>(i)].Free_Var[3] = ok ? v[static_cast<std::size_t>(i)] : 0.0f;
      if (ok) coord_given = true;
    } else if (key == "opti") {
      read_selection(c, line, coord_given, A);
    } else if (key == "dmax" || key == "tol " || key == "wave") {
      float v = 0.0f;
      if (fortran_io::read_list(line.substr(4), {&v}).status != 0) continue;
      if (key == "dmax") c.Dmax_Coordination = v;
      if (key == "wave") c.Wavelength = v;
      if (key == "tol ") {
        tol = v;
        // Kept apart from the value so that the species table is told when no tolerance was given,
        // instead of receiving 0.
        tol_given = true;
      }
    } else if (key == "radi") {
      if (line.find("xra") != std::string::npos || line.find("x-ra") != std::string::npos) c.Radiation_Kind = "XRA";
      if (line.find("elect") != std::string::npos) c.Radiation_Kind = "ELE";
    }
  }
  float total = 0.0f;
  for (float w : c.Cost_Weight) total += w;
  // The weights are scaled to a sum of 1: 1 and 3 become 0.25 and 0.75. A sum that is not positive
  // leaves them alone.
  if (total > 0.0f)
    for (float& w : c.Cost_Weight) w /= total;
  if (c.Cost_Active[8] && !c.Cost_Active[5] && !c.Cost_Active[6]) {
    fail(c, " Coordination cost requires the bond-valence or bvs_coulomb cost, which compute the coordination");
    return;
  }
  if (!(c.Cost_Active[5] || c.Cost_Active[6] || c.Cost_Active[9])) return;
  if (A.Natoms <= 0) {
    fail(c, " Fatal Error: 0 atoms! => Atom-list must be allocated before calling Readn_Set_CostFunctPars");
    return;
  }
  namespace BV = TELK_Bond_Valence;
  BV::Init_Err_BondValence();
  BV::Allocate_BV_Atom_List(A.Natoms, c.BV);
  // Copied after the input lines were read, so the copy includes the Free_Var[3] values that
  // Term_Coordination takes as its targets.
  for (int i = 0; i < A.Natoms; ++i) c.BV.Atoms[static_cast<std::size_t>(i)] = A.Atoms[static_cast<std::size_t>(i)];
  c.BV.Num_Atoms = A.Natoms;
  BV::Set_Species_Table(c.BV, r.SpG.General_Multip, tol_given ? std::optional<float>(tol) : std::nullopt);
  if (!BV::Err_BondValence) {
    TELK_Geometry_Calc::Allocate_Coordination_Arrays(A.Natoms, r.SpG.General_Multip, c.Dmax_Coordination,
                                                     c.Max_Coordination);
    if (c.Cost_Active[5] || c.Cost_Active[6]) BV::Set_Species_BVS_Table(c.BV);
  }
  if (BV::Err_BondValence) fail(c, BV::Err_BondValence_Mess);
}

void Write_Cost_Functions(const Quistrel_Run& r, std::ostream& lun) {
  const Cost_State& c = r.Cost;
  lun << "\n " << std::string(34, '=') << "\n = Cost functions to be minimized =\n " << std::string(34, '=') << "\n\n";
  for (int k = 0; k < 12; ++k) {
    const auto kk = static_cast<std::size_t>(k);
    if (!c.Cost_Active[kk]) continue;
    // This term adds the bond-valence cost with its own weight, so it prints two lines, the first
    // with weight 5.
    if (k == 6) {
      lun << kTerm6First << write_F(c.Cost_Weight[5], 8, 4) << "\n";
      lun << kText[6] << write_F(c.Cost_Weight[6], 8, 4) << "\n";
    } else {
      lun << kText[kk] << write_F(c.Cost_Weight[kk], 8, 4) << "\n";
    }
  }
}

// Cost_Value holds what the latest evaluation left, so the final vector has to be evaluated before
// this is called.
void Write_Final_Costs(const Quistrel_Run& r, std::ostream& lun) {
  const Cost_State& c = r.Cost;
  lun << "\n " << std::string(37, '=') << "\n = Final Cost of minimized functions =\n " << std::string(37, '=')
      << "\n\n";
  const auto line = [&](const char* t, int k) {
    const auto kk = static_cast<std::size_t>(k);
    lun << t << write_F(c.Cost_Weight[kk], 8, 4) << "  Final Cost: " << write_F(c.Cost_Value[kk], 12, 4) << "\n";
  };
  for (int k = 0; k < 12; ++k) {
    const auto kk = static_cast<std::size_t>(k);
    if (!c.Cost_Active[kk]) continue;
    if (k == 6) {
      line(kTerm6First, 5);
      line(kText[6], 6);
      continue;
    }
    line(k == 0 ? kFinal0 : k == 11 ? kFinal11 : kText[kk], k);
    if (k >= 8) lun << "\n";
    // Uses the same threshold as Term_Coordination, so the atoms listed are those that enter the
    // cost.
    if (k == 8)
      for (const auto& a : c.BV.Atoms)
        if (a.Free_Var[3] >= 0.001f)
          lun << "  Obs-Calc Coordination for Atom " << text::fit(a.Label, 20) << write_F(a.Free_Var[3], 8, 4)
              << write_F(a.Free_Var[2], 8, 4) << "\n";
  }
}

}  // namespace TELK_Quistrel

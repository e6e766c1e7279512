/*
 * Writes the magnetic results of a phase: a table of structure-factor and interaction vectors, a
 * merged reflection file with its RF2, a magnetic CIF in the group's own setting, a magnetic CIF
 * in P1, and a text block of domain contributions. The file writers return an empty string on
 * success and a message otherwise, while the domain block is returned as text for the caller. Both
 * CIF writers first collect what their steps share, in Mcif_Phase or P1_Job, and pass it to small
 * functions that each write one section. Section order matters, because the head opens the data
 * block that holds the later items.
 */
#include "main/outputs/magnetic_files.h"
#include "main/outputs/magnetic_files_steps.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ostream>
#include <sstream>
#include <vector>

#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/crystal/reflct_util/reflections_utilities.h"
#include "lib/maths/messages/directory_date.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "main/kernels/magnetic_kernels.h"
#include "main/reflections/intensity_file.h"
#include "main/results/sx_reflections.h"
#include "main/results/thermal_ellipsoid.h"
#include "main/kernels/modes_kernel.h"
#include "platform/os.h"

namespace Glb_Slot = Run_Model::Glb_Slot;

namespace Final_Outputs {

namespace {

namespace fio = fortran_io;
using Run_Model::Reflection_Row;

// One line of the reflection file, made of one or more merged reflections. rep is the table index
// of the last member taken in, so indices, Q and d-spacing are printed from that one; obs and calc
// are sums over the members.
struct Entry {
  int rep = 0, members = 0;
  float obs = 0.0f, calc = 0.0f;
};

// Hs_R gives half the reciprocal spacing, so d is 0.5 / s: s = 0.25 gives d = 2. A zero vector
// gives 0 instead of a division by zero.
float d_of(const Run_Model::Phase_Record& ph, const Reflection_Row& r) {
  const float s = TELK_Reflections_Utilities::Hs_R(r.H_Eff, ph.Cell_Rec);
  return s > 0.0f ? 0.5f / s : 0.0f;
}

// The ends belong to the excluded side: a position equal to Thmin, Thmax or either end of an
// excluded range counts as excluded. If the two range lists differ in length, the surplus ends are
// ignored.
bool excluded(const Run_Model::Pattern_Record& pat, float x) {
  if (x >= pat.Thmax || x <= pat.Thmin) return true;
  for (std::size_t i = 0; i < pat.Excl_Low.size() && i < pat.Excl_High.size(); ++i)
    if (x >= pat.Excl_Low[i] && x <= pat.Excl_High[i]) return true;
  return false;
}

// Magnetic structure-factor and interaction vectors of the phase's rows of pattern 1.
std::string write_vectors(const Run_Model::Control_File_Model& m, int ph, const std::string& code,
                          const std::vector<int>& rows) {
  // rows holds indices into the reflection table of pattern 1, which is why Write_Mstf_File calls
  // this only when p is 1; indices of another pattern's table would pick wrong reflections here.
  const auto& phase = m.Phase(ph);
  const auto& tab = m.Reflections[0].Rows;
  // Every blank of the job code is left out of the name.
  const std::string name = text::strip(TELK_String_Utilities::Pack_String(code + "_ph" + std::to_string(ph) + ".mstf"));
  const int unit = 61;
  std::string why;
  if (!fio::open_unit(unit, name, fio::UnitMode::Replace, &why)) return "The magnetic structure-factor file " + name + " is not written: " + why;
  std::ostream& o = *fio::unit_stream(unit);
  o << "   Magnetic structure factor and Magnetic Interaction vector from Zandrovi  \n"
    << "   They are calculated per a volume corresponding to the conventional crystallographic cell\n\n"
    << "                                                  Real-Magnetic Structure Factor      Imag-Magnetic Structure Factor       Real-Magnetic Interaction Vector    "
    << "Imag-Magnetic Interaction Vector\n"
    << "   h   k   l   n      Qx       Qy       Qz        MRx         MRy         MRz         MIx         MIy         MIz           MpRx        MpRy        MpRz        MpIx        MpIy"
    << "        MpIz        d-spacing\n";
  for (int e : rows) {
    const auto& r = tab[static_cast<std::size_t>(e)];
    // The vector number means something only for a phase with propagation vectors; otherwise the
    // column is filled with 0 so that the layout stays the same.
    const int n = phase.Nvk != 0 ? r.IHKL : 0;
    const auto& Q = r.H_Eff;
    const float d = d_of(phase, r);
    const auto mi = Sx_Reflections::Magnetic_Interaction(phase, r);
    o << fio::write_I(r.H[0], 4) << fio::write_I(r.H[1], 4) << fio::write_I(r.H[2], 4) << fio::write_I(n, 4) << "  ";
    for (int a = 0; a < 3; ++a) o << fio::write_F(Q[a], 9, 4);
    for (int a = 0; a < 3; ++a) o << fio::write_F(r.Mhv[a].real(), 12, 5);
    for (int a = 0; a < 3; ++a) o << fio::write_F(r.Mhv[a].imag(), 12, 5);
    o << "  ";
    for (int a = 0; a < 3; ++a) o << fio::write_F(mi[a].real(), 12, 5);
    for (int a = 0; a < 3; ++a) o << fio::write_F(mi[a].imag(), 12, 5);
    o << "  " << fio::write_F(d, 12, 5) << '\n';
  }
  // Closing is checked as well as opening, so the empty return that means success comes only after
  // the unit has closed without an error.
  if (!fio::close_unit(unit, &why)) return "The magnetic structure-factor file " + name + " is not written: " + why;
  return {};
}

}  // namespace

// Pattern p and phase ph count from 1. A pattern without a reflection table gives an empty result
// and no file. The vector file is written first, and its failure does not stop the reflection
// file: the messages of both are joined, one per line.
std::string Write_Mstf_File(const Run_Model::Control_File_Model& m, int p, int ph, const std::string& code) {
  if (static_cast<int>(m.Reflections.size()) < p) return {};
  const auto& phase = m.Phase(ph);
  const auto& pat = m.Pattern(p);
  const auto& tab = m.Reflections[static_cast<std::size_t>(p - 1)].Rows;
  std::vector<int> all;
  // Only rows of this phase with Component 1 are taken, so a reflection listed once per component
  // enters the sums once.
  for (int e = 0; e < static_cast<int>(tab.size()); ++e)
    if (tab[static_cast<std::size_t>(e)].Phase == ph && tab[static_cast<std::size_t>(e)].Component == 1) all.push_back(e);
  std::string report;
  if (p == 1 && phase.Save_Mag_Strf != 0) report = write_vectors(m, ph, code, all);
  // Reflection file: FF >= 0.001, groups at one position, merged when equal.
  std::vector<int> sel;
  for (int e : all)
    if (tab[static_cast<std::size_t>(e)].FF >= 0.001f) sel.push_back(e);
  const auto pos = [&](int e) { return tab[static_cast<std::size_t>(e)].REFS[1]; };
  const auto ff = [&](int e) { return tab[static_cast<std::size_t>(e)].FF; };
  // Groups are runs of neighbours in table order whose position lies within 0.001 of the run's
  // first member. Sorting each run by falling FF brings equal intensities side by side, which the
  // merge below needs because it compares only neighbours. The stable sort keeps table order among
  // equal FF.
  for (std::size_t i = 0; i < sel.size();) {
    std::size_t j = i + 1;
    while (j < sel.size() && std::fabs(pos(sel[j]) - pos(sel[i])) <= 0.001f) ++j;
    std::stable_sort(sel.begin() + static_cast<long>(i), sel.begin() + static_cast<long>(j), [&](int a, int b) { return ff(a) > ff(b); });
    i = j;
  }
  std::vector<Entry> entries;
  Entry cur;
  // Adds reflections to cur until the next one differs, then stores it and starts afresh. Three
  // reflections at one position with FF 10, 10 and 4 give two entries: two members with calc 20,
  // then one member with calc 4. The last reflection has no successor, so merge stays false and
  // its entry is stored.
  for (std::size_t i = 0; i < sel.size(); ++i) {
    const int e = sel[i];
    cur.rep = e, ++cur.members, cur.calc += ff(e), cur.obs += tab[static_cast<std::size_t>(e)].F2_Obs;
    bool merge = false;
    if (i + 1 < sel.size()) {
      const int nx = sel[i + 1];
      const float a = ff(e), b = ff(nx);
      // The FF test is the difference in percent of the mean, with a limit of 0.1. For 10.000 and
      // 10.005 it is 0.05, so they merge; for 10.00 and 10.02 it is 0.2, so they stay apart. The
      // sum a + b cannot be zero, since sel holds only FF of at least 0.001.
      merge = pos(nx) - pos(e) < 0.001f && std::fabs(a - b) * 200.0f / (a + b) < 0.1f;
    }
    if (!merge) entries.push_back(cur), cur = Entry{};
  }
  const std::string name = Intensity_File::Phase_Reflection_Name(m, code, p, ph);
  const int unit = 16;
  std::string why;
  if (!fio::open_unit(unit, name, fio::UnitMode::Replace, &why)) {
    return report + (report.empty() ? "" : "\n") + "The reflection file " + name + " is not written: " + why;
  }
  std::ostream& o = *fio::unit_stream(unit);
  o << "! Phase No: " << fio::write_I(ph, 3) << ' ' << text::rtrim(phase.Phase_Name) << '\n';
  double num = 0.0, den = 0.0;
  std::vector<bool> out(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // The zero shift is added to the position before it is compared with the pattern's limits. The
    // result is kept in out, because the same decision is needed again for the flag at the end of
    // each line.
    out[i] = excluded(pat, pos(entries[i].rep) + pat.Glb[Glb_Slot::Zero]);
    if (out[i]) continue;
    num += std::fabs(entries[i].calc - entries[i].obs), den += entries[i].obs;
  }
  // With observed values 100 and 50 and calculated 90 and 55, this gives 100 * 15 / 150 = 10.00.
  // When nothing observed remains, the divisor becomes 1 to avoid a division by zero.
  const double rf2 = 100.0 * num / (den < 1e-20 ? 1.0 : den);
  // The count is that of all the entries, including those left out of RF2, because they are
  // written below too and only carry a flag.
  o << fio::write_I(static_cast<long long>(entries.size()), 8) << fio::write_I(pat.Numor, 8) << fio::write_F(pat.TSAMP, 8, 2)
    << " RF2 = Sum{|F2obs-F2cal|}/Sum{F2obs} = " << fio::write_F(static_cast<float>(rf2), 6, 2) << '\n';
  // The loop over the vectors is limited to those stored in Kvec, so a larger Nvk cannot make it
  // read past the end.
  const int nvk = std::min<int>(phase.Nvk, static_cast<int>(phase.Kvec.size()));
  if (phase.Nvk != 0) {
    o << " Number of propagation vectors:" << fio::write_I(phase.Nvk, 3) << "\n          Kx        Ky        Kz \n";
    for (int u = 1; u <= nvk; ++u) {
      o << fio::write_I(u, 3) << "  ";
      for (float c : phase.Kvec[static_cast<std::size_t>(u - 1)]) o << fio::write_F(c, 10, 5);
      o << '\n';
    }
    o << "   h   k   l   n  Mult      F2(obs)       F2(calc)      Qx     Qy      Qz     d-spacing\n";
  } else {
    o << "   h   k   l  Mult       F2(obs)      F2(calc)     d-spacing\n";
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& en = entries[i];
    const auto& r = tab[static_cast<std::size_t>(en.rep)];
    // Merged reflections stand for one line, so the multiplicity is scaled by their number: two
    // members with MLT 6 print 12. It rests on the MLT of the representative.
    const long long mult = static_cast<long long>(en.members) * r.MLT;
    const std::string flag = out[i] ? "Excluded from RF2" : std::string(17, ' ');
    for (int a = 0; a < 3; ++a) o << fio::write_I(r.H[static_cast<std::size_t>(a)], 4);
    if (phase.Nvk != 0) {
      o << fio::write_I(r.IHKL, 4) << fio::write_I(mult, 5) << fio::write_F(en.obs, 14, 3) << fio::write_F(en.calc, 14, 3) << "  ";
      for (float q : r.H_Eff) o << fio::write_F(q, 8, 4);
    } else {
      o << fio::write_I(mult, 5) << fio::write_F(en.obs, 14, 3) << fio::write_F(en.calc, 14, 3);
    }
    o << fio::write_F(d_of(phase, r), 12, 5) << "   " << flag << '\n';
  }
  if (!fio::close_unit(unit, &why)) return report + (report.empty() ? "" : "\n") + "The reflection file " + name + " is not written: " + why;
  return report;
}

namespace {

// A setting text as read, without the comment that followed it on its line.
std::string setting_text(const std::string& s) {
  // A text such as "a,b,c;0,0,0 <-- note" gives "a,b,c;0,0,0"; without the arrow the whole text is
  // kept. The cut keeps the note out of the quoted CIF value.
  const auto c = s.find("<--");
  return text::strip(c == std::string::npos ? s : s.substr(0, c));
}

}  // namespace

namespace {

// The ion of a magnetic form-factor code ("MFE3" -> "Fe3+", "JDY3" ->
// "Dy3+"), the type symbol a magnetic CIF gives; any other type as it is.
std::string ion_of(const std::string& typ) {
  const std::string s = text::strip(typ);
  // A code is M or J, one or two letters, then one digit. The length is tested first, so the
  // indexing and the iterator range that follow are valid even for an empty or very short type.
  const bool code = (s.size() == 3 || s.size() == 4) && (s[0] == 'M' || s[0] == 'J') &&
                    std::isdigit(static_cast<unsigned char>(s.back())) &&
                    std::all_of(s.begin() + 1, s.end() - 1, [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
  if (!code) return s;
  // Dropping the first and last characters leaves the element: MFE3 gives FE, which becomes Fe,
  // and the digit then returns as the charge in Fe3+.
  std::string ion = s.substr(1, s.size() - 2);
  ion[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(ion[0])));
  if (ion.size() > 1) ion[1] = static_cast<char>(std::tolower(static_cast<unsigned char>(ion[1])));
  return ion + s.back() + "+";
}

// The species of a site of the P1 file: a magnetic form-factor code loses
// its first letter and its digit (MFE3 -> Fe), then the letters take the
// element's case.
std::string p1_species(const std::string& typ) {
  // Unlike ion_of, this keeps no charge and does not ask that the middle be letters. The remainder
  // may be empty, hence the length tests before each change of case. A type that is no such code
  // keeps all its characters and has only its first two recased.
  std::string s = text::rtrim(text::ltrim(typ));
  if (s.size() >= 2 && (s[0] == 'M' || s[0] == 'J') && std::isdigit(static_cast<unsigned char>(s.back())))
    s = s.substr(1, s.size() - 2);
  if (!s.empty()) s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
  if (s.size() > 1) s[1] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[1])));
  return s;
}

}  // namespace

namespace {

namespace SU = TELK_String_Utilities;

// What the steps of the magnetic CIF share: the phase, its group, the
// deviations of refined values and the moments converted for the file.
struct Mcif_Phase {
  // The model is held by reference and must outlive this object. The reference members are set in
  // the order of their declaration, so phase is ready when g, modes and amp use it. built stays
  // null unless Jbt is -6, and mcif_site tests it before taking positions from the modes.
  Mcif_Phase(const Run_Model::Control_File_Model& model, int ph)
      : m(model), n(ph), phase(model.Phase(ph)), g(phase.MSpG), mom(Structure_Kernels::Convert_Moments(model, ph)),
        modes(phase.Jbt == -6), amp(model.In_Pattern(ph, 1).Slots) {
    // Magnetic-mode phases: positions and moments from the refined amplitudes.
    if (modes) built = &Structure_Kernels::Mode_Positions_Of(m, ph, scratch);
  }
  // Parameter numbers count from 1, so number 0 marks an unrefined value and gives a deviation of
  // 0, as does a number beyond the array.
  float svalx(int k) const {
    const auto& v = m.Arrays.SVALX;
    return k >= 1 && static_cast<std::size_t>(k) < v.size() ? v[static_cast<std::size_t>(k)] : 0.0f;
  }
  // The code is the factor between the refined parameter and this slot: a parameter deviation of
  // 0.02 with code -0.5 gives 0.01. The absolute value keeps the deviation from becoming negative.
  float sigma(const Run_Model::Atom_Record& at, int slot) const {
    return std::fabs(at.Slots.Code(slot)) * svalx(at.Slots.Num(slot));
  }
  // A deviation own, with each amplitude's deviation carried through the
  // coefficient and vector of the links of component c.
  float linked(float own, const std::vector<Run_Model::Mode_Build::Link>& links, int c) const {
    // The parts are added as squares, taken as independent with no correlation terms: an own
    // deviation of 0.003 and one amplitude's share of 0.004 give 0.005. Links of another component
    // and unrefined amplitudes add nothing.
    double v = static_cast<double>(own) * own;
    for (const auto& l : links) {
      if (l.C != c || amp.Num(l.Slot) < 1) continue;
      const double d = std::fabs(amp.Code(l.Slot)) * svalx(amp.Num(l.Slot)) * l.V;
      v += d * d;
    }
    return static_cast<float>(std::sqrt(v));
  }

  const Run_Model::Control_File_Model& m;
  const int n;
  const Run_Model::Phase_Record& phase;
  const TELK_Magnetic_Symmetry::Magnetic_Space_Group_Type& g;
  const Structure_Kernels::Moment_Record mom;
  const bool modes;
  const Run_Model::Slot_Table& amp;
  Run_Model::Mode_Build scratch;
  const Run_Model::Mode_Build* built = nullptr;
};

std::string std_text(float v, float s) {
  std::string t;
  SU::SetNum_Std(v, s, t);
  return text::rtrim(t);
}
// Each value text after the line without its trailing blanks and one blank.
void appended(std::string& line, const std::string& v) { line = text::rtrim(line) + " " + text::rtrim(v); }
// Takes out all white space, inside the text as well as at its ends, so a symbol typed as "P n m
// a" becomes "Pnma".
std::string packed(const std::string& t) {
  std::string p;
  for (char c : t)
    if (!std::isspace(static_cast<unsigned char>(c))) p += c;
  return p;
}
// An item without a value is no CIF: an unknown one is "?".
std::string or_unknown(const std::string& t) { return t.empty() ? std::string("?") : t; }

void put(std::ostream& o, const std::string& l) { o << l << '\n'; }

// The banner, the data block and the empty citation and property items.
void mcif_head(std::ostream& o, const std::string& name) {
  const std::string hashes(78, '#');
  // In this list an empty entry stands for the line of hashes, while an entry of one blank prints
  // as a blank line. The list of items further down prints its empty entries as they are.
  for (const char* l : {"", "###      Zandrovi-generated mCIF output file  (version: March 2017)        ###", "", " ",
                        "# Please notify any error or suggestion to: ", "#           Zandrovi maintainers (zandrovi@example.org)",
                        "# Improvements will be progressively added as needed.", " "})
    put(o, *l ? std::string(l) : hashes);
  // One data block, named after the file (the job code and the phase): a
  // block without a name is no CIF, and the readers of magnetic CIFs take
  // the first block, so no empty global block stands before it.
  std::string block = text::strip(name);
  // The extension goes first, then the directory: "out/job 1.mcif" becomes "job 1", and the blank
  // then turns into an underscore, giving data_job_1. White space has to go because it would end
  // the block name in a CIF. If nothing is left, the name is "phase".
  if (const auto dot = block.rfind('.'); dot != std::string::npos) block.resize(dot);
  if (const auto sep = block.find_last_of("/\\"); sep != std::string::npos) block = block.substr(sep + 1);
  for (char& c : block)
    if (std::isspace(static_cast<unsigned char>(c))) c = '_';
  put(o, "data_" + (block.empty() ? std::string("phase") : block));
  for (const char* l : {"_citation_journal_abbrev ?", "_citation_journal_volume ?", "_citation_page_first     ?",
                        "_citation_page_last      ?", "_citation_article_id     ?", "_citation_year           ?", "loop_",
                        "_citation_author_name", "?", "", "_atomic_positions_source_database_code_ICSD  ?",
                        "_atomic_positions_source_other    .  ", "", "_Neel_temperature  ?", "_magn_diffrn_temperature  ?",
                        "_exptl_crystal_magnetic_properties_details", ";", ";", "_active_magnetic_irreps_details", ";", ";", " ",
                        "_magnetic_space_group_standard_setting  'no'"})
    put(o, l);
}

// The parent group, the magnetic group's BNS number and symbol, and the settings.
void mcif_group(std::ostream& o, const Mcif_Phase& c) {
  // Missing BNS values go out as "?" through or_unknown, since an item name must be followed by a
  // value. The two settings pass through setting_text, because the stored text may still carry the
  // comment from its input line.
  const auto& g = c.g;
  put(o, "_parent_space_group_name_H-M  \"" + packed(g.Parent_spg) + "\"");
  put(o, "_parent_space_group.IT_number  " + fio::write_I(g.Parent_num, 3));
  put(o, "");
  put(o, "_space_group.magn_number_BNS " + or_unknown(text::strip(g.BNS_num)));
  put(o, "_space_group.magn_name_BNS   " + or_unknown(packed(g.BNS_symb)));
  put(o, "_magnetic_space_group.transform_from_parent_Pp_abc  '" + setting_text(g.trn_from_parent) + "'");
  put(o, "_magnetic_space_group.transform_to_standard_Pp_abc  '" + setting_text(g.trn_to_standard) + "'");
  put(o, "_space_group.magn_number_OG  ?"), put(o, "_space_group.magn_name_OG    ?"), put(o, ""), put(o, "");
}

// The cell: refined parameters with their deviations; hexagonal axes
// repeat a for b and keep the angles as stored.
void mcif_cell(std::ostream& o, const Mcif_Phase& c) {
  const auto& pp = c.m.In_Pattern(c.n, 1);
  // For Laue classes 8 to 12 the angles are written with deviation 0, which treats them as fixed.
  // The b axis takes the finished text of a, so value and deviation of the two agree to the last
  // digit.
  const bool hex = c.phase.Laue >= 8 && c.phase.Laue <= 12;
  std::array<std::string, 6> cell;
  for (int k = 0; k < 6; ++k) {
    const bool fixed = hex && k >= 3;
    // Slots 6 to 11 hold the codes and parameter numbers of a, b, c and the three angles, in the
    // same order as Phase_Cell.
    cell[static_cast<std::size_t>(k)] = std_text(pp.Phase_Cell[static_cast<std::size_t>(k)],
                                                 fixed ? 0.0f : std::fabs(pp.Slots.Code(6 + k)) * c.svalx(pp.Slots.Num(6 + k)));
  }
  if (hex) cell[1] = cell[0];
  const char* cell_items[6] = {"_cell_length_a", "_cell_length_b", "_cell_length_c", "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma"};
  for (std::size_t k = 0; k < 6; ++k) put(o, text::fit(cell_items[k], 18) + cell[k]);
  put(o, ""), put(o, "");
}

// The operators of the reduced set, then the centring translations.
void mcif_operators(std::ostream& o, const Mcif_Phase& c) {
  const auto& g = c.g;
  // The symbols, the operators and their magnetic parts are parallel lists. The shortest one sets
  // the limit, so an incompletely filled group cannot lead to reading past an end.
  const int nops = std::min({static_cast<int>(g.SymopSymb.size()), static_cast<int>(g.SymOp.size()), static_cast<int>(g.MSymOp.size())});
  const auto op_line = [&](int id, int i) {
    const bool plus = g.MSymOp[static_cast<std::size_t>(i)].Phas > 0.0f;
    return fio::write_I(id, 4) + "  " + text::strip(g.SymopSymb[static_cast<std::size_t>(i)]) + (plus ? ",+1" : ",-1");
  };
  // The reduced set stands first in the list: NumOps operators, or twice as many when Centred is
  // 2. With NumOps 4 and Centred 2 the first eight are written here, and the search for centrings
  // starts at index 8.
  const int r = std::min(nops, g.Centred == 2 ? 2 * g.NumOps : g.NumOps);
  put(o, "loop_"), put(o, "    _space_group_symop_magn_operation.id"), put(o, "    _space_group_symop_magn_operation.xyz");
  for (int i = 0; i < r; ++i) put(o, op_line(i + 1, i));
  // The loop is written when there is a lattice centring or at least one anti-translation. The
  // identity is entry 1; of the operators after the reduced set only those with the identity as
  // rotation are pure translations. op_line gives an anti-translation its -1.
  if ((g.Num_Lat > 1 || g.Num_aLat >= 1) && nops >= 1) {
    put(o, ""), put(o, "loop_"), put(o, "    _space_group_symop_magn_centering.id"), put(o, "    _space_group_symop_magn_centering.xyz");
    put(o, fio::write_I(1, 4) + "  " + text::strip(g.SymopSymb[0]) + ",+1");
    int id = 1;
    const Run_Model::IMat3 I{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    for (int i = r; i < std::min(nops, g.Multip); ++i)
      if (g.SymOp[static_cast<std::size_t>(i)].Rot == I) put(o, op_line(++id, i));
  }
}

// This is 8 pi squared, the factor in B = 8 pi^2 U. Dividing by it turns B into the U that the CIF
// items ask for: B = 0.5 gives U of about 0.0063.
constexpr float eight_pi2 = 78.95683520871486f;

// The type symbol of atom at: a magnetic atom of a Shubnikov phase by its
// ion (MFE3 gives Fe3+: the converter of magnetic CIFs takes its form
// factor from the charge), else the element of its code.
std::string mcif_type(const Mcif_Phase& c, const Run_Model::Atom_Record& at) {
  const bool shubnikov = std::abs(c.phase.Jbt) == 10 || c.phase.Shub_Group != 0;
  const bool magnetic = at.N_type == 1 || at.N_type == 3;
  // Fitting to four characters makes sure that a second character exists to be recased, even for a
  // one-letter element; the padding is stripped on return.
  std::string type = text::fit(at.Atom_Typ, 4);
  type[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(type[0])));
  type[1] = static_cast<char>(std::tolower(static_cast<unsigned char>(type[1])));
  return shubnikov && magnetic ? ion_of(at.Atom_Typ) : text::strip(type);
}

// The lines of the site loops: positions, the anisotropic U and the moments.
struct Mcif_Site_Lines {
  std::vector<std::string> sites, aniso, moments;
};

// Atom j of the phase: its site line (position, U, occupancy, ADP type),
// its aniso line when anisotropic and its moment line when magnetic.
void mcif_site(const Mcif_Phase& c, int j, Mcif_Site_Lines& out) {
  // j counts the atoms of the phase from 1, whereas the mode positions, their links and the
  // converted moments are indexed from 0 through jj. The values are appended in the order of the
  // headers in mcif_sites, so a change in one needs the same change in the other.
  const auto& phase = c.phase;
  const auto& at = c.m.Atom(c.m.Atom_Offset(c.n) + j);
  const auto jj = static_cast<std::size_t>(j - 1);
  const int nt = at.N_type;
  const std::string type = mcif_type(c, at);
  std::string line = " " + text::strip(at.Atom_Lab);
  appended(line, type);
  for (int k = 0; k < 3; ++k) {
    float x = at.Slots.Par(k + 1), s = c.sigma(at, k + 1);
    // In a mode phase the coordinates follow from the amplitudes, so value and deviation are both
    // replaced. The own part passed to linked is 0, which leaves the deviation to the amplitudes
    // alone.
    if (c.built && jj < c.built->Pos.size())
      x = c.built->Pos[jj][static_cast<std::size_t>(k)], s = c.linked(0.0f, c.built->Links[jj], k);
    appended(line, std_text(x, s));
  }
  std::string adp = ".";
  std::array<float, 6> U{}, sU{};
  if (nt == 2 || nt == 3 || nt == 5) {
    // Slots 13 to 18 hold the six betas. They are turned into U with the phase's cell, and the
    // deviations go through the same conversion. The betas themselves are still needed below for
    // the equivalent B.
    TELK_Crystal_Metrics::Tensor6 B{}, sB{};
    for (int k = 0; k < 6; ++k) B[static_cast<std::size_t>(k)] = at.Slots.Par(13 + k), sB[static_cast<std::size_t>(k)] = c.sigma(at, 13 + k);
    const auto u = TELK_Crystal_Metrics::Convert_Betas_U(B, phase.Cell_Rec), su = TELK_Crystal_Metrics::Convert_Betas_U(sB, phase.Cell_Rec);
    for (std::size_t k = 0; k < 6; ++k) U[k] = u[k], sU[k] = su[k];
    // Ueq with its deviation, as the structure-report CIF gives it.
    Cycle_Report::Beta_Set b;
    for (std::size_t k = 0; k < 6; ++k) {
      const int slot = 13 + static_cast<int>(k), num = at.Slots.Num(slot);
      b.Beta[k] = B[k], b.Sigma[k] = sB[k], b.Mult[k] = at.Slots.Code(slot);
      // A parameter number outside the deviation array is passed on as 0, the mark of an unrefined
      // value, so the routine called next is never given an index beyond that array.
      b.Number[k] = num >= 1 && static_cast<std::size_t>(num) < c.m.Arrays.SVALX.size() ? num : 0;
    }
    const auto e = Cycle_Report::Equivalent_B(phase.Cell_Rec, b);
    appended(line, std_text(static_cast<float>(e.Beq / eight_pi2), static_cast<float>(e.Sigma_Beq / eight_pi2)));
    adp = "Uani";
  } else if (nt == 0 || nt == 1 || nt == 4) {
    appended(line, std_text(at.Slots.Par(Run_Model::Atom_Slot::Biso) / eight_pi2, c.sigma(at, Run_Model::Atom_Slot::Biso) / eight_pi2));
    adp = "Uiso";
  }
  const float t = phase.Occ_Normaliser > 0.0f ? phase.Occ_Normaliser : 1.0f;
  // The stored occupancy includes the site's share of the general multiplicity, which is divided
  // out. With Mult 4 and Multip 8 the share is 0.5, so a stored 0.5 is written as 1 when the
  // normaliser is 1. If either count is not positive the share is taken as 1.
  const float share = c.g.Multip > 0 && at.Mult > 0 ? static_cast<float>(at.Mult) / static_cast<float>(c.g.Multip) : 1.0f;
  float occ = at.Slots.Par(Run_Model::Atom_Slot::Occ) / share / t;
  // Removes rounding left by the divisions: a stored 0.4998 with share 0.5 gives 0.9996 and is
  // written as exactly 1. The deviation below is divided by the same two factors as the value.
  if (std::fabs(occ - 1.0f) <= 0.001f) occ = 1.0f;
  appended(line, std_text(occ, c.sigma(at, 5) / share / t));
  appended(line, adp);
  out.sites.push_back(line);
  if (nt == 2 || nt == 3) {
    std::string l = " " + text::strip(at.Atom_Lab);
    for (std::size_t k = 0; k < 6; ++k) appended(l, std_text(U[k], sU[k]));
    out.aniso.push_back(l + "  " + text::fit(type, 6));
  }
  const auto& q = c.mom.Atom[jj];
  if ((nt == 1 || nt == 3) && q.Magnetic) {
    std::string l = " " + text::strip(at.Atom_Lab);
    for (int k = 0; k < 3; ++k) {
      // The deviation stays 0 unless a branch applies. Phases with positive Jbt use the atom's own
      // slots 6 to 8; mode phases add the shares of the amplitudes, but only for moments not given
      // in spherical form.
      float s = 0.0f;
      if (phase.Jbt == 10) s = c.sigma(at, 6 + k);
      else if (c.modes && !q.Spherical) s = c.linked(c.sigma(at, 6 + k), q.Mode_Links, k);
      else if (phase.Jbt > 0) s = c.sigma(at, 6 + k);
      // A deviation of 1e-4 or less is written as none, so that a negligible one does not force
      // extra digits onto the moment.
      appended(l, std_text(q.R[static_cast<std::size_t>(k)], s > 1e-4f ? s : 0.0f));
    }
    out.moments.push_back(l);
  }
}

// The site loop, the aniso loop (when an atom is anisotropic) and the moment loop.
void mcif_sites(std::ostream& o, const Mcif_Phase& c) {
  // One pass over the atoms fills the three line lists, because a CIF loop has to be complete
  // before the next starts. This also shows beforehand whether any atom needs the anisotropic
  // loop.
  Mcif_Site_Lines lines;
  for (int j = 1; j <= c.phase.Nat; ++j) mcif_site(c, j, lines);
  put(o, ""), put(o, "loop_");
  for (const char* l : {"    _atom_site_label", "    _atom_site_type_symbol", "    _atom_site_fract_x", "    _atom_site_fract_y",
                        "    _atom_site_fract_z", "    _atom_site_U_iso_or_equiv", "    _atom_site_occupancy", "    _atom_site_adp_type"})
    put(o, l);
  for (const auto& l : lines.sites) put(o, l);
  if (!lines.aniso.empty()) {
    put(o, " "), put(o, "loop_");
    for (const char* l : {"    _atom_site_aniso_label", "    _atom_site_aniso_U_11", "    _atom_site_aniso_U_22", "    _atom_site_aniso_U_33",
                          "    _atom_site_aniso_U_12", "    _atom_site_aniso_U_13", "    _atom_site_aniso_U_23"})
      put(o, text::fit(l, 27));
    put(o, text::fit("    _atom_site_aniso_type_symbol", 32));
    for (const auto& l : lines.aniso) put(o, l);
  }
  put(o, " "), put(o, ""), put(o, "loop_");
  for (const char* l : {"    _atom_site_moment.label", "    _atom_site_moment.crystalaxis_x", "    _atom_site_moment.crystalaxis_y",
                        "    _atom_site_moment.crystalaxis_z"})
    put(o, l);
  for (const auto& l : lines.moments) put(o, l);
  put(o, "");
}

}  // namespace

// The whole text is built in memory and handed over in one call, so the target file is not touched
// while the sections are still being made.
std::string Write_Mcif_File(const Run_Model::Control_File_Model& m, int ph, const std::string& name) {
  const Mcif_Phase c(m, ph);
  std::ostringstream o;
  mcif_head(o, name);
  mcif_group(o, c);
  mcif_cell(o, c);
  mcif_operators(o, c);
  mcif_sites(o, c);
  std::string why;
  if (!platform::replace_file(name, o.str(), &why)) return "The magnetic CIF " + name + " is not written: " + why;
  return {};
}

namespace {

using detail::P1_Site;

// The smallest multiplier up to 8 that makes m k integral, else 1.
int multiplier(float k) {
  for (int n = 1; n <= 8; ++n)
    if (std::fabs(n * k - std::round(n * k)) < 1e-4f) return n;
  return 1;
}

std::string with_std(float v, float s) {
  std::string t;
  TELK_String_Utilities::SetNum_Std(v, s, t);
  return text::strip(t);
}

}  // namespace

namespace detail {

std::vector<Run_Model::Vec3> P1_Translations(const std::string& symbol, const std::array<int, 3>& nm) {
  std::vector<Run_Model::Vec3> centring;
  switch (text::strip(symbol).empty() ? 'P' : text::strip(symbol)[0]) {
    case 'A': centring = {{0, 0.5f, 0.5f}}; break;
    case 'B': centring = {{0.5f, 0, 0.5f}}; break;
    case 'C': centring = {{0.5f, 0.5f, 0}}; break;
    case 'I': centring = {{0.5f, 0.5f, 0.5f}}; break;
    case 'R': centring = {{2.0f / 3, 1.0f / 3, 1.0f / 3}, {1.0f / 3, 2.0f / 3, 2.0f / 3}}; break;
    case 'F': centring = {{0.5f, 0.5f, 0}, {0.5f, 0, 0.5f}, {0, 0.5f, 0.5f}}; break;
    default: break;
  }
  std::vector<Run_Model::Vec3> L;
  for (int i = 0; i < nm[0]; ++i)
    for (int j = 0; j < nm[1]; ++j)
      for (int k = 0; k < nm[2]; ++k) {
        const Run_Model::Vec3 t{float(i), float(j), float(k)};
        L.push_back(t);
        for (const auto& c : centring) L.push_back({t[0] + c[0], t[1] + c[1], t[2] + c[2]});
      }
  return L;
}

// Works in place in three steps whose order matters: coordinates are folded into the magnetic
// cell, coinciding sites are switched off, and the remaining ones are numbered. Each entry of nm
// must be at least 1, because it is a divisor.
void P1_Reduce_Sites(std::vector<P1_Site>& sites, const std::array<int, 3>& nm) {
  for (auto& st : sites)
    for (int i = 0; i < 3; ++i) {
      // Divides by the multiplier to get fractions of the larger cell, then folds into 0 to 1: r =
      // -0.25 with nm = 2 gives -0.125 and ends as 0.875.
      const float v = st.r[i] / static_cast<float>(nm[i]);
      st.r[i] = v - std::floor(v);
      // A tiny negative value can round to 1 after folding. Setting it to 0 keeps coordinates
      // below 1 and writes sites at the origin alike.
      if (st.r[i] >= 1.0f - 1e-6f) st.r[i] = 0.0f;
    }
  for (std::size_t i = 0; i < sites.size(); ++i) {
    if (!sites[i].active) continue;
    for (std::size_t j = i + 1; j < sites.size(); ++j) {
      if (!sites[j].active) continue;
      float d = 0.0f;
      for (int c = 0; c < 3; ++c) {
        const float e = std::fabs(sites[i].r[c] - sites[j].r[c]);
        // The distance is taken across the cell edge when that is shorter: 0.9998 and 0.0001
        // differ by 0.0003, not 0.9997. The three axes are summed as fractions. Of two coinciding
        // sites the earlier one stays, with its moment.
        d += std::min(e, 1.0f - e);
      }
      if (d <= 0.001f) sites[j].active = false;
    }
  }
  std::string run;
  int counter = 0;
  for (auto& st : sites) {
    if (!st.active) continue;
    // run keeps the label as it was before numbering, so the sites of one atom count on: Fe
    // becomes Fe_1, Fe_2 and so on. This relies on the sites of an atom standing together in the
    // list. The cut to 10 characters matches the label column in p1_site_loops.
    if (st.label != run) run = st.label, counter = 0;
    st.label = (st.label + "_" + std::to_string(++counter)).substr(0, 10);
  }
}

}  // namespace detail

namespace {

// What the steps of the P1 file share: the phase, its propagation vectors,
// the multipliers of the magnetic cell and its lattice translations.
struct P1_Job {
  // Only the model, the phase number and the phase are set here. Write_P1_Mcif fills the rest, in
  // an order that matters: the vectors give the multipliers, and these give the translations.
  P1_Job(const Run_Model::Control_File_Model& model, int n) : m(model), ph(n), phase(model.Phase(n)) {}
  const Run_Model::Control_File_Model& m;
  int ph = 0;
  const Run_Model::Phase_Record& phase;
  std::vector<Run_Model::Vec3> ks;
  std::array<int, 3> nm{1, 1, 1};
  Run_Model::Vec3 k1{};
  std::vector<Run_Model::Vec3> L;
  int slot0 = 0;  // the phase's first irreducible representation, less one
};

// The moment parts of an atom of a basis-function phase (Isy -2) at
// operator s: sum of c (B_R + i B_I) over its coefficients.
void p1_basis_moment(const P1_Job& job, const Run_Model::Atom_Record& at, int s, Run_Model::Vec3& SR, Run_Model::Vec3& SI) {
  const auto& phase = job.phase;
  const auto& sl = at.Slots;
  // Representations of all phases lie in one list, so the atom's own number is shifted by those of
  // the phases before. An index outside the list leaves both moment parts as they came in, which
  // is zero for the caller here.
  const int slot = job.slot0 + at.Mag;
  if (slot < 1 || slot > static_cast<int>(job.m.Irreps.size())) return;
  const auto& ir = job.m.Irreps[static_cast<std::size_t>(slot - 1)];
  for (int q = 0; q < std::min(phase.N_Bas, Run_Model::NBASIS); ++q) {
    // The first six coefficients are in slots 6 to 11 and the seventh goes on at slot 13. Slot 12
    // is skipped because it holds the atom's magnetic phase, read in p1_atom_sites.
    const float c = sl.Par(q < 6 ? 6 + q : 13 + q - 6);
    const bool imag = phase.Coef_Imag[static_cast<std::size_t>(q)] != 0;
    const auto br = static_cast<std::size_t>(s) < ir.Bas_Real.size() ? ir.Bas_Real[static_cast<std::size_t>(s)][static_cast<std::size_t>(q)] : Run_Model::Vec3{};
    const auto bi = static_cast<std::size_t>(s) < ir.Bas_Imag.size() ? ir.Bas_Imag[static_cast<std::size_t>(s)][static_cast<std::size_t>(q)] : Run_Model::Vec3{};
    for (int i = 0; i < 3; ++i) {
      // c (B_R + i B_I), c real or i times real
      SR[i] += imag ? -c * bi[i] : c * br[i];
      SI[i] += imag ? c * br[i] : c * bi[i];
    }
  }
}

// The moment parts of an atom with moment q at operator s through the
// operator's magnetic matrix on unit axes; its phase added to phi0.
void p1_matrix_moment(const P1_Job& job, const Run_Model::Atom_Record& at, const Structure_Kernels::Moment_Atom& q, int s,
                      float& phi0, Run_Model::Vec3& SR, Run_Model::Vec3& SI) {
  namespace CS = TELK_Crystallographic_Symmetry;
  const auto& phase = job.phase;
  // With Mag 0, or no matrix stored for this operator, M stays the identity and the phase is
  // unchanged.
  std::array<std::array<float, 3>, 3> M{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  if (at.Mag != 0 && static_cast<std::size_t>(s) < phase.Op_Matrices.size()) {
    const int set = std::clamp(at.Mag, 1, Run_Model::NMAGM) - 1;
    const int code = phase.Op_Matrices[static_cast<std::size_t>(s)].Mag_Rot[static_cast<std::size_t>(set)];
    // The size of the code selects the rotation, counted from 1, and its sign negates the matrix.
    // Code 0 is raised to 1 to keep the index in range.
    const auto& T = CS::Rot_Ref_Table[static_cast<std::size_t>(std::max(1, std::abs(code)) - 1)];
    const float cs = code < 0 ? -1.0f : 1.0f;
    const auto& l = phase.Cell_Rec.Cell_Len;
    // The table's matrix acts on components along the cell axes, while moments are given along
    // unit vectors. The ratio of axis lengths converts between them: with a = 4 and b = 8, the
    // term that takes y into x is halved.
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) M[a][b] = cs * T[a][b] * l[a] / l[b];
    phi0 += phase.Op_Matrices[static_cast<std::size_t>(s)].Mag_Phase[static_cast<std::size_t>(set)];
  }
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b) SR[a] += M[a][b] * q.R[b], SI[a] += M[a][b] * q.I[b];
}

// The sites of atom j in the magnetic cell: each operator's image in every
// lattice translation with its moment, and the centric partner.
void p1_atom_sites(const P1_Job& job, const Structure_Kernels::Moment_Record& mom, int j, std::vector<P1_Site>& sites) {
  namespace CS = TELK_Crystallographic_Symmetry;
  const auto& phase = job.phase;
  const int N = std::min<int>({phase.Nsym, static_cast<int>(phase.Op_Rot.size()), static_cast<int>(phase.Op_Tr.size())});
  const bool cen = phase.Cen == 2;
  // The centre counts as time-reversing when the first stored sign is 1 and the last is -1; the
  // partner's moment is then negated below.
  const bool reversed_centre = !phase.Time_Rev.empty() && phase.Time_Rev.front() == 1 && phase.Time_Rev.back() == -1;
  const auto& at = job.m.Atom(job.m.Atom_Offset(job.ph) + j);
  const auto& sl = at.Slots;
  // In a basis-function phase, atoms with N_type 0 or 2 give no sites, so they never reach the
  // basis vectors.
  if (phase.Isy == -2 && (at.N_type == 0 || at.N_type == 2)) return;
  const Run_Model::Vec3 x{sl.Par(1), sl.Par(2), sl.Par(3)};
  const auto& k1 = job.k1;
  for (int s = 0; s < N; ++s) {
    const int idx = phase.Op_Rot[static_cast<std::size_t>(s)];
    // The rotation is stored as a signed index into the shared table, counted from 1: the size
    // picks the matrix and a negative sign means its product with the inversion.
    const auto& R = CS::Rot_Ref_Table[static_cast<std::size_t>(std::abs(idx) - 1)];
    const float sg = idx < 0 ? -1.0f : 1.0f;
    const auto& t = phase.Op_Tr[static_cast<std::size_t>(s)];
    Run_Model::Vec3 r{};
    for (int i = 0; i < 3; ++i) r[i] = sg * (R[i][0] * x[0] + R[i][1] * x[1] + R[i][2] * x[2]) + t[i];
    Run_Model::Vec3 SR{}, SI{};
    float phi0 = sl.Par(12);
    if (phase.Isy == -2)
      p1_basis_moment(job, at, s, SR, SI);
    else
      p1_matrix_moment(job, at, mom.Atom[static_cast<std::size_t>(j - 1)], s, phi0, SR, SI);
    for (const auto& t2 : job.L) {
      // Phases are in cycles until the factor of 2 pi on the next line. With k1 = (0.5,0,0) and t2
      // = (1,0,0) and no other phase, phi is 0.5 and the cosine is -1, so the moment is reversed
      // in the neighbouring cell. The operator's own translation does not enter here.
      const float phi = phi0 + k1[0] * t2[0] + k1[1] * t2[1] + k1[2] * t2[2];
      const float c = std::cos(6.2831855f * phi), sn = std::sin(6.2831855f * phi);
      P1_Site site;
      for (int i = 0; i < 3; ++i) site.r[i] = r[i] + t2[i], site.mom[i] = SR[i] * c + SI[i] * sn;
      site.label = text::strip(at.Atom_Lab), site.species = p1_species(at.Atom_Typ);
      sites.push_back(site);
      if (cen) {
        P1_Site inv = site;
        // The inverted image goes into the same list after its source. For an atom on the centre
        // both fall on one point, and P1_Reduce_Sites then keeps the first.
        for (int i = 0; i < 3; ++i) inv.r[i] = -r[i] + t2[i];
        if (phase.Isy != -2 && reversed_centre)
          for (auto& v : inv.mom) v = -v;
        sites.push_back(inv);
      }
    }
  }
}

// The file's head: its comment lines, the date, the data block, the
// citation and parent-group items.
void p1_head(std::ostream& o, const P1_Job& job, const std::string& name) {
  const auto& phase = job.phase;
  o << "#  ---------------------------------------------\n"
       "#  Magnetic CIF file generated by Zandrovi in P1\n"
       "#  ---------------------------------------------\n"
       "# This is a simple mCIF in P1 in the magnetic unit cell\n"
       "# This is valid only for simple commensurate structures\n"
       "# (waiting for a more appropriate tool in the future...)\n"
    << "# MagCIF file for: " << text::rtrim(phase.Phase_Name) << "\n";
  std::string stamp;
  TELK_Directory_Date::Write_Date_Time(stamp);
  o << text::rtrim(stamp) << "\n \n"
    << "data_" << text::strip(name).substr(0, text::strip(name).rfind('.')) << "\n"
    << "_citation_journal_abbrev ?\n_citation_journal_volume ?\n_citation_page_first     ?\n_citation_page_last      ?\n"
       "_citation_article_id     ?\n_citation_year           ?\nloop_\n_citation_author_name\n?\n\n"
       "_atomic_positions_source_database_code_ICSD  ?\n_atomic_positions_source_other    .  \n\n"
       "_Neel_temperature  ?\n_magn_diffrn_temperature  ?\n_exptl_crystal_magnetic_properties_details\n;\n;\n \n"
       "_magnetic_space_group_standard_setting  'no'\n"
    << "_parent_space_group.name_H-M  \"" << text::strip(phase.SpG_Symbol) << "\"\n\n"
    << "_space_group.magn_number_BNS  ?\n_space_group.magn_name_BNS    ?\n_space_group.magn_number_OG   ?\n"
       "_space_group.magn_name_OG     ?\n\n\n";
}

// The magnetic cell, the propagation vectors and the identity operator.
void p1_cell_vectors(std::ostream& o, const P1_Job& job) {
  const auto& cell = job.phase.Cell_Rec;
  const auto& nm = job.nm;
  const auto& ks = job.ks;
  const char* len[3] = {"_cell_length_a    ", "_cell_length_b    ", "_cell_length_c    "};
  const char* ang[3] = {"_cell_angle_alpha ", "_cell_angle_beta  ", "_cell_angle_gamma "};
  // Lengths and their deviations grow with the multiplier: a = 5.4 with nm = 2 gives 10.8. The
  // angles do not change, because each axis is only lengthened along itself.
  for (int i = 0; i < 3; ++i) o << len[i] << with_std(nm[i] * cell.Cell_Len[i], nm[i] * cell.Len_Sigma[i]) << '\n';
  for (int i = 0; i < 3; ++i) o << ang[i] << with_std(cell.Cell_Ang[i], cell.Ang_Sigma[i]) << '\n';
  o << '\n';
  o << "loop_\n_magnetic_propagation_vector_seq_id\n_magnetic_propagation_vector_kxkykz\n";
  if (ks.empty()) {
    o << "GM  '0,0,0'\n";
  } else {
    for (std::size_t i = 0; i < ks.size(); ++i) {
      std::string f;
      TELK_String_Utilities::Frac_Trans_2Dig(ks[i], f);
      f = text::strip(f);
      // The outer brackets are taken off because the item wants the bare triple between quotes.
      // Both tests allow for an empty text.
      if (!f.empty() && f.front() == '(') f = f.substr(1);
      if (!f.empty() && f.back() == ')') f.pop_back();
      o << "Kv_" << i + 1 << "  '" << f << "'\n";
    }
  }
  // The identity is the only operator needed, since the sites of the whole magnetic cell are
  // listed one by one.
  o << "\nloop_\n_space_group_symop_magn_operation.id\n_space_group_symop_magn_operation.xyz\n1   x,y,z,+1\n\n";
}

// The site loop and the moment loop of the sites kept.
void p1_site_loops(std::ostream& o, const std::vector<P1_Site>& sites) {
  o << "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
       "_atom_site_occupancy\n";
  // Both loops pass over the same list with the same test, so each site written here has its
  // moment row under the same label and in the same order.
  for (const auto& st : sites)
    if (st.active)
      o << text::fit(st.label, 10) << ' ' << fio::write_A(st.species, 6) << fio::write_F(st.r[0], 14, 5)
        << fio::write_F(st.r[1], 14, 5) << fio::write_F(st.r[2], 14, 5) << fio::write_F(1.0f, 8, 4) << '\n';
  o << "\nloop_\n_atom_site_moment.label\n_atom_site_moment.crystalaxis_x\n_atom_site_moment.crystalaxis_y\n"
       "_atom_site_moment.crystalaxis_z\n";
  for (const auto& st : sites)
    if (st.active)
      o << text::fit(st.label, 10) << ' ' << fio::write_F(st.mom[0], 14, 5) << fio::write_F(st.mom[1], 14, 5)
        << fio::write_F(st.mom[2], 14, 5) << '\n';
  o << '\n';
}

}  // namespace

std::string Write_P1_Mcif(const Run_Model::Control_File_Model& m, int ph, const std::string& name) {
  P1_Job job(m, ph);
  const auto& phase = job.phase;
  // With K_Equiv_Flag "Y" only the first half of the vector list is used, so Nvk = 2 gives one
  // vector. The loop below also stops at the end of the stored list.
  const int nk = phase.K_Equiv_Flag == "Y" ? phase.Nvk / 2 : phase.Nvk;
  for (int i = 0; i < nk && i < static_cast<int>(phase.Kvec.size()); ++i) job.ks.push_back(phase.Kvec[static_cast<std::size_t>(i)]);
  // Each axis takes the largest multiplier found over the vectors: a single k = (0.5,0,0) makes nm
  // {2,1,1}, a cell doubled along a.
  for (const auto& k : job.ks)
    for (int j = 0; j < 3; ++j) job.nm[j] = std::max(job.nm[j], multiplier(k[j]));
  // Without propagation vectors k1 is zero, so the phase does not change with the translation and
  // the moments repeat from cell to cell.
  job.k1 = job.ks.empty() ? Run_Model::Vec3{} : job.ks[0];
  // Lattice translations of the magnetic cell, centrings after each.
  job.L = detail::P1_Translations(phase.SpG_Symbol, job.nm);
  const Structure_Kernels::Moment_Record mom = Structure_Kernels::Convert_Moments(m, ph);
  // Counts the representations of the preceding phases: with MagMat 2 and -1 before this phase,
  // slot0 is 3, and an atom with Mag 1 uses the fourth entry.
  for (int q = 1; q < ph; ++q) job.slot0 += std::abs(m.Phase(q).MagMat);
  std::vector<P1_Site> sites;
  for (int j = 1; j <= phase.Nat; ++j) p1_atom_sites(job, mom, j, sites);
  // Runs after the sites of all atoms are collected, because it compares the full list and its
  // numbering must follow the removal of duplicates. The file is opened only after this, once the
  // sites are final.
  detail::P1_Reduce_Sites(sites, job.nm);
  const int unit = 62;
  std::string why;
  if (!fio::open_unit(unit, name, fio::UnitMode::Replace, &why)) return "The magnetic CIF " + name + " is not written: " + why;
  std::ostream& o = *fio::unit_stream(unit);
  p1_head(o, job, name);
  p1_cell_vectors(o, job);
  p1_site_loops(o, sites);
  if (!fio::close_unit(unit, &why)) return "The magnetic CIF " + name + " is not written: " + why;
  return {};
}

std::string Domain_Contributions_Block(const Run_Model::Control_File_Model& m, int ph,
                                       const std::vector<Integrated_Cycle::Work::Domain_Row>& rows) {
  namespace fio = fortran_io;
  const auto& phase = m.Phase(ph);
  // Dom_Set counts from 1. A value outside the stored sets, or a set without domains, gives an
  // empty text, so the caller has nothing to print.
  if (phase.Dom_Set < 1 || phase.Dom_Set > static_cast<int>(m.Mag_Domain_Set.size())) return {};
  const auto& d = m.Mag_Domain_Set[static_cast<std::size_t>(phase.Dom_Set - 1)];
  if (d.N_Dom < 1) return {};
  // The flag decides the layout throughout: with chirality each domain has a second population and
  // code, a translation beside its matrix, and a second group of column headings after the plain
  // domains.
  const bool chiral = d.Dom_Chiral;
  std::string o = " => Contributions to the square of Magnetic interaction vector of Magnetic Domains for phase:" +
                  fio::write_I(ph, 2) + "\n => Calculations displayed only for the first cycle\n";
  if (chiral) o += "  => Chirality domains are included for this phase\n";
  for (int k = 0; k < d.N_Dom; ++k) {
    const auto u = static_cast<std::size_t>(k);
    o += "      Matrix of Magnetic Domain #:" + fio::write_I(k + 1, 2);
    if (chiral)
      o += " -> Populations: " + fio::write_F(d.Dom_Pop[u][0], 12, 4) + fio::write_F(d.Dom_Pop[u][1], 12, 4) + "  Codes:" +
           fio::write_F(d.Dom_Pop_Code[u][0], 12, 4) + fio::write_F(d.Dom_Pop_Code[u][1], 12, 4) + "\n";
    else
      o += " -> Population: " + fio::write_F(d.Dom_Pop[u][0], 12, 4) + "  Code:" + fio::write_F(d.Dom_Pop_Code[u][0], 12, 4) +
           "\n";
    for (std::size_t r = 0; r < 3; ++r) {
      o += std::string(20, ' ');
      for (std::size_t c = 0; c < 3; ++c) o += fio::write_I(d.Dom_Rot[u][r][c], 4);
      if (chiral) o += fio::write_F(d.Dom_Tr[u][r], 8, 4);
      o += "\n";
    }
  }
  const std::string rule = "  " + std::string(85, '=') + "\n";
  o += "   \n" + rule +
       (chiral ? "  = h      k      l      F2mag      F2-for each domain + F2-for each chirality domain =\n"
               : "  = h      k      l      F2mag                  F2-for each domain                    =\n") +
       rule + std::string(31, ' ');
  for (int k = 1; k <= d.N_Dom; ++k) o += "      D:" + fio::write_I(k, 2);
  if (chiral)
    for (int k = 1; k <= d.N_Dom; ++k) o += "     Ch:" + fio::write_I(k, 2);
  o += "\n\n";
  // rows may hold reflections of several phases, and only those of ph are listed. Values follow in
  // the order h, k, l, F2mag and then the domain values as stored, so that order must match the
  // headings above.
  for (const auto& r : rows) {
    if (r.Phase != ph) continue;
    std::vector<fio::Value> v{r.H[0], r.H[1], r.H[2], r.F2_Mag};
    for (float f : r.Domains) v.push_back(f);
    o += fio::write_list(v) + "\n";
  }
  return o;
}

}  // namespace Final_Outputs

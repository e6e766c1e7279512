/*
 * Builds a structure report in CIF form as one string, with known items filled from the refined
 * model and the rest left as "?" for the user, and then writes it to a file. A global block comes
 * first, then one data block per phase, with its sections in a fixed order. The section writers
 * append to a shared Cif_Text, so the order of calls is the order of the text. One powder flag,
 * set per block, decides which items those sections list. Values and deviations come from the
 * model's parameter arrays through a few small helpers, which return deviation 0 for a parameter
 * that is not refined.
 */
#include "main/outputs/cif_file.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>
#include <sstream>
#include <vector>

#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/operator_text.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/symmetry/spacegroups/written_symbol.h"
#include "main/kernels/modes_kernel.h"
#include "main/results/thermal_ellipsoid.h"

namespace Glb_Slot = Run_Model::Glb_Slot;

namespace Final_Outputs {

namespace fio = fortran_io;
namespace cm = TELK_Crystal_Metrics;
using Run_Model::Control_File_Model;

namespace {

// Converts B to U, since B = 8 pi^2 U: a B of 0.79 is a U of about 0.010.
constexpr double eight_pi2 = 78.95683520871486;

// Collects the report in memory. CIF ties meaning to position in two places used here: a ";" in
// the first column opens or closes a text field, and loop values are matched to their headings by
// count.
struct Cif_Text {
  std::ostringstream o;
  void line(const std::string& s) { o << s << '\n'; }
  void blank() { line(" "); }
  void rule() { line("#" + std::string(77, '=')); }
  // Puts the "?" in column col, or one blank after the name when the name is too long. With col 38
  // a short name is padded to 37 characters; a name of 40 is padded to 41 and its mark stands in
  // column 42.
  void q(const std::string& name, std::size_t col) {
    line(text::fit(name, std::max(col - 1, name.size() + 1)) + "?");
  }
  void q38(std::initializer_list<const char*> names) {
    for (const char* n : names) q(n, 38);
  }
  void q35(std::initializer_list<const char*> names) {
    for (const char* n : names) q(n, 35);
  }
  // An unknown text field: the opening ";" with the "?" after it, then the closing ";" on a line
  // of its own. Both must stay in the first column or a CIF reader will not see the field end.
  void field(const std::string& name) { line(name), line("; ?"), line(";"); }
};

// Stripped so that the number can be joined into a loop row as a single token.
std::string num_std(float v, float s) {
  std::string t;
  TELK_String_Utilities::SetNum_Std(v, s, t);
  return text::strip(t);
}

// Kind "I" drops any fraction and ignores d; any other kind is written with d decimals.
std::string num(const std::string& f, double v, int w, int d) {
  return f == "I" ? text::strip(fio::write_I(static_cast<long long>(v), w)) : text::strip(fio::write_F(v, w, d));
}

// Value and sigma of refined parameter k (1-based) or the given value.
void refined(const Control_File_Model& m, int k, float value, bool use_refined, float& v, float& s) {
  v = value, s = 0.0f;
  if (!use_refined || k <= 0 || k > m.N_Refined) return;
  const auto u = static_cast<std::size_t>(k);
  if (u < m.Arrays.VALX.size()) v = static_cast<float>(m.Arrays.VALX[u]);
  if (u < m.Arrays.SVALX.size()) s = static_cast<float>(m.Arrays.SVALX[u]);
}

float sigma_of(const Control_File_Model& m, int k) {
  float v = 0.0f, s = 0.0f;
  refined(m, k, 0.0f, true, v, s);
  return s;
}

// The sigma of beta slot s of an atom: SVALX holds the parameter's sigma
// times the multiplier of the slot that first read it (the first of the
// atom's slots with that number and a positive multiplier).
float slot_sigma(const Control_File_Model& m, const Run_Model::Atom_Record& a, int s) {
  const int num = a.Slots.Num(s);
  float first = 1.0f;
  for (int q = 13; q <= 18; ++q)
    if (a.Slots.Num(q) == num && a.Slots.Code(q) > 0.0f) {
      first = a.Slots.Code(q);
      break;
    }
  return sigma_of(m, num) * std::abs(a.Slots.Code(s)) / first;
}

// The 6-character type symbol of an atom of a phase of kind jbt.
std::string type_symbol(const Run_Model::Atom_Record& a, int jbt) {
  static const std::set<std::string> expansions{"DIPO", "QUAD", "HXAP", "OCTU", "DISP", "MULT", "MPOL"};
  const std::string word = text::fit(a.Atom_Typ, 4);
  // A type word from the list does not name an element, so the symbol is taken from the first two
  // characters of the label instead.
  std::string t = expansions.count(text::rtrim(word)) ? text::fit(a.Atom_Lab, 2) : word;
  bool two = expansions.count(text::rtrim(word)) != 0;
  // In these phases the element is read from the second and third characters of the type word:
  // "MFE3" gives "FE", and finally "Fe".
  if ((jbt == 10 || jbt == -10 || jbt == -6) && (a.N_type == 1 || a.N_type == 3)) t = word.substr(1, 2), two = true;
  // A two-character cut may catch a digit after a one-letter element: label "O1" becomes "O ".
  // Words used whole keep their digits.
  if (two && t.size() >= 2 && std::isdigit(static_cast<unsigned char>(t[1]))) t[1] = ' ';
  // Padding comes before the two case changes, so that t[0] and t[1] exist even for an empty type
  // word.
  t = text::fit(t, 6);
  t[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(t[0])));
  t[1] = static_cast<char>(std::tolower(static_cast<unsigned char>(t[1])));
  return t;
}

// Trims both sides and joins them with one blank, so padding in a value does not pile up along a
// row.
void append(std::string& row, const std::string& value) { row = text::rtrim(row) + " " + text::rtrim(value); }

// U values of an anisotropic atom and their sigmas.
void u_aniso(const Control_File_Model& m, const Run_Model::Atom_Record& a, const cm::Cell_Type& cell, cm::Tensor6& u,
             cm::Tensor6& su) {
  cm::Tensor6 b{}, sb{};
  for (int k = 0; k < 6; ++k) {
    b[static_cast<std::size_t>(k)] = a.Slots.Par(13 + k);
    sb[static_cast<std::size_t>(k)] = sigma_of(m, a.Slots.Num(13 + k));
  }
  u = cm::Convert_Betas_U(b, cell);
  su = cm::Convert_Betas_U(sb, cell);
  // A deviation has no sign, so whatever sign the conversion leaves is dropped.
  for (auto& v : su) v = std::abs(v);
}

// Types whose site row is marked Uani. Type 5 is among them but gets no row in the anisotropic
// loop; see the test on N_type there.
bool aniso_type(int nt) { return nt == 2 || nt == 3 || nt == 5; }

// Writes the scattering data of the species that the phase's atoms use in pattern n. The tables
// are reached by pattern, then by the atom's number over all phases (offset plus j), and the entry
// found is a species number counted from 1. Entries out of range are skipped.
void species_loop(Cif_Text& c, const Control_File_Model& m, int ph, int n) {
  const auto& phase = m.Phase(ph);
  const int off = m.Atom_Offset(ph);
  const auto& tables = m.Scattering;
  const bool has_table = n >= 1 && n <= static_cast<int>(tables.Pattern.size()) && n <= static_cast<int>(tables.Atom.size());
  // Species of this block, each once.
  std::vector<int> species;
  for (int j = 1; j <= phase.Nat && has_table; ++j) {
    const auto& at = tables.Atom[static_cast<std::size_t>(n - 1)];
    const int g = off + j;
    if (g < 1 || g > static_cast<int>(at.size())) continue;
    const int s = at[static_cast<std::size_t>(g - 1)][0];
    if (s < 1 || s > static_cast<int>(tables.Pattern[static_cast<std::size_t>(n - 1)].Species.size())) continue;
    // A linear search keeps the order of first appearance, so the loop follows the atom list. Ten
    // atoms of two species give two entries.
    if (std::find(species.begin(), species.end(), s) == species.end()) species.push_back(s);
  }
  // Leaves before "loop_" is written, because a CIF loop with headings and no values is invalid.
  if (species.empty()) return;
  const int jtyp = m.In_Pattern(ph, n).Jtyp;
  // This flag picks the headings here and the row layout below, and the two have to agree. The
  // first form has 13 headings and 13 values: symbol, nine coefficients, two dispersion terms and
  // source. The other has three of each.
  const bool xray = jtyp == 0 || jtyp == 2 || jtyp == 4;
  c.line("loop_");
  c.line("    _atom_type_symbol               ");
  if (xray) {
    for (const char* h : {"a1", "b1", "a2", "b2", "a3", "b3", "a4", "b4"})
      c.line(std::string("    _atom_type_scat_Cromer_Mann_") + h + " ");
    c.line("    _atom_type_scat_Cromer_Mann_c ");
    c.line("    _atom_type_scat_dispersion_real ");
    c.line("    _atom_type_scat_dispersion_imag ");
  } else {
    c.line("    _atom_type_scat_length_neutron      ");
  }
  c.line("    _atom_type_scat_source          ");
  for (int s : species) {
    const auto& sp = tables.Pattern[static_cast<std::size_t>(n - 1)].Species[static_cast<std::size_t>(s - 1)];
    // The symbol in the case of the site loop's type symbols (Mg, not MG).
    std::string sym = text::fit(sp.Spe_Symb, 4);
    sym[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sym[0])));
    sym[1] = static_cast<char>(std::tolower(static_cast<unsigned char>(sym[1])));
    if (xray) {
      std::string l1 = sym, l2 = "    ";
      for (int k = 0; k < 6; ++k) l1 += fio::write_F(sp.Form_Coef[static_cast<std::size_t>(k)], 10, 5);
      for (int k = 6; k < 9; ++k) l2 += fio::write_F(sp.Form_Coef[static_cast<std::size_t>(k)], 10, 5);
      l2 += fio::write_F(sp.Dfp, 10, 5) + fio::write_F(sp.Dfpp, 10, 5);
      // One loop row spread over three lines. CIF counts values and not lines, so the breaks are
      // harmless, and the leading blanks keep the second line apart.
      c.line(l1), c.line(l2);
      c.line(" International_Tables_for_Crystallography_Vol.C(1991)_Tables_6.1.1.4_and_6.1.1.5");
    } else {
      // For neutrons the Dfp field supplies the scattering length, in place of a dispersion term.
      c.line(sym + fio::write_F(sp.Dfp, 10, 5) + text::fit(" Neutron_scattering_lengths_(1992)", 36));
    }
  }
}

// Writes the site loop and, if it is needed, the anisotropic loop. Coordinates and isotropic B go
// through refined(), so the current parameter value is preferred to the one in the slot;
// anisotropic atoms are reduced to an equivalent U in the first loop and listed in full in the
// second.
void atom_loops(Cif_Text& c, const Control_File_Model& m, int ph) {
  const auto& phase = m.Phase(ph);
  if (phase.Nat < 1) return;
  const int off = m.Atom_Offset(ph);
  const float M = static_cast<float>(std::max(1, phase.SpG.General_Multip));
  // A normaliser of 0 counts as 1, since the occupancy and its deviation are divided by it.
  const float t = phase.Occ_Normaliser != 0.0f ? phase.Occ_Normaliser : 1.0f;
  const auto& cell = phase.Cell_Rec;
  c.line("loop_");
  for (const char* h : {"label", "fract_x", "fract_y", "fract_z", "U_iso_or_equiv", "occupancy", "adp_type", "type_symbol"})
    c.line(std::string("    _atom_site_") + h);
  bool any_aniso = false;
  // Symmetry-mode phases: the deviation of a coordinate from the refined
  // amplitudes that move it.
  const bool modes = Structure_Kernels::Mode_Phase(phase);
  // Built once per phase, ahead of the atom loop. Links then gives, for an atom, the amplitude
  // slots that move it, the coordinate concerned (C, from 0) and the shift per unit of amplitude
  // (V).
  const Run_Model::Mode_Build built = modes ? Structure_Kernels::Build_Mode_Positions(m, ph) : Run_Model::Mode_Build{};
  const auto& amp = m.In_Pattern(ph, 1).Slots;
  for (int j = 1; j <= phase.Nat; ++j) {
    const auto& a = m.Atom(off + j);
    std::string row = " " + text::rtrim(a.Atom_Lab);
    for (int k = 1; k <= 3; ++k) {
      float v, s;
      refined(m, a.Slots.Num(k), a.Slots.Par(k), true, v, s);
      // In mode phases the position keeps its value but its deviation is rebuilt from the
      // amplitudes. Their terms add in quadrature, so contributions of 0.003 and 0.004 give 0.005;
      // correlations between amplitudes do not enter. The amplitude slots are those of pattern 1,
      // whichever pattern is being reported.
      if (modes && static_cast<std::size_t>(j - 1) < built.Links.size()) {
        float var = 0.0f;
        for (const auto& l : built.Links[static_cast<std::size_t>(j - 1)]) {
          if (l.C != k - 1) continue;
          const float d = std::fabs(amp.Code(l.Slot)) * sigma_of(m, amp.Num(l.Slot)) * l.V;
          var += d * d;
        }
        s = std::sqrt(var);
      }
      append(row, num_std(v, s));
    }
    std::string adp = "Uiso";
    if (aniso_type(a.N_type)) {
      Cycle_Report::Beta_Set b;
      for (int k = 0; k < 6; ++k) {
        const auto q = static_cast<std::size_t>(k);
        const int num = a.Slots.Num(13 + k);
        b.Beta[q] = a.Slots.Par(13 + k);
        b.Mult[q] = a.Slots.Code(13 + k);
        // Numbers outside 1..N_Refined become 0, which marks the component as fixed; its sigma is
        // then set to 0 without a lookup.
        b.Number[q] = num >= 1 && num <= m.N_Refined ? num : 0;
        b.Sigma[q] = b.Number[q] ? std::abs(slot_sigma(m, a, 13 + k)) : 0.0f;
      }
      const auto e = Cycle_Report::Equivalent_B(cell, b);
      // The equivalent B and its sigma are divided by the same constant as an isotropic B, so the
      // column holds U for both kinds of atom.
      append(row, num_std(static_cast<float>(e.Beq / eight_pi2), static_cast<float>(e.Sigma_Beq / eight_pi2)));
      adp = "Uani";
      // Has to match the filter of the second loop. If type 5 set this flag, a phase with no other
      // anisotropic atoms would get headings without rows.
      any_aniso = any_aniso || a.N_type != 5;
    } else {
      float v, s;
      refined(m, a.Slots.Num(4), a.Slots.Par(4), true, v, s);
      append(row, num_std(static_cast<float>(v / eight_pi2), static_cast<float>(s / eight_pi2)));
    }
    // The stored occupation includes the site multiplicity, and dividing by Mult / M takes it out:
    // 0.25 on a site of multiplicity 8 in a group of 32 gives 0.25 / 0.25 = 1. The floors of 1
    // here and on M avoid a division by 0.
    const float f = static_cast<float>(std::max(1, a.Mult)) / M;
    append(row, num_std(a.Slots.Par(5) / f / t, sigma_of(m, a.Slots.Num(5)) / f / t));
    c.line(text::rtrim(row) + " " + adp + " " + type_symbol(a, phase.Jbt));
  }
  // With no atom of type 2 or 3 the second loop is left out altogether, headings included.
  if (!any_aniso) return;
  c.blank();
  c.line("loop_");
  c.line("    _atom_site_aniso_label ");
  for (const char* h : {"11", "22", "33", "12", "13", "23"}) c.line(std::string("    _atom_site_aniso_U_") + h + "  ");
  c.line("    _atom_site_aniso_type_symbol");
  for (int j = 1; j <= phase.Nat; ++j) {
    const auto& a = m.Atom(off + j);
    // The same types that set any_aniso above, so at least one row follows the headings.
    if (a.N_type != 2 && a.N_type != 3) continue;
    cm::Tensor6 u, su;
    u_aniso(m, a, cell, u, su);
    std::string row = " " + text::rtrim(a.Atom_Lab);
    for (int k = 0; k < 6; ++k) append(row, num_std(u[static_cast<std::size_t>(k)], su[static_cast<std::size_t>(k)]));
    c.line(text::rtrim(row) + "  " + type_symbol(a, phase.Jbt));
  }
}

// Writes the part common to the whole file: the comment banner, the global data block and its
// unfilled publication items. The job title is the one value taken from the model.
void header_and_global(Cif_Text& c, const Control_File_Model& m) {
  c.line(std::string(78, '#'));
  c.line("###      Zandrovi-generated CIF output file  (version: December 2016)      ###");
  c.line("###      Template of CIF submission form for structure report              ###");
  c.line(std::string(78, '#'));
  c.blank();
  c.line("# This file has been generated using Zandrovi.2k taking one example of ");
  c.line("# structure report provided by Acta Cryst. It is given as a 'template' with ");
  c.line("# filled structural items. Many other items are left unfilled and it is the  ");
  c.line("# responsibility of the user to properly fill or suppress them. In principle ");
  c.line("# all question marks '?' should be replaced by the appropriate text or ");
  c.line("# numerical value depending on the kind of CIF item. ");
  c.line("# See the document: cif_core.dic (URL: https://www.iucr.org/resources/cif/dictionaries) for details. ");
  c.blank();
  c.line("# Please notify any error or suggestion to: ");
  c.line("#           Zandrovi maintainers (zandrovi@example.org)");
  c.line("# Improvements will be progressively added as needed.");
  c.blank();
  c.rule(), c.line(" data_global"), c.rule(), c.blank();
  c.line("# PROCESSING SUMMARY (IUCr Office Use Only)");
  c.blank();
  c.q38({"_journal_data_validation_number"});
  c.blank();
  c.q38({"_journal_date_recd_electronic", "_journal_date_to_coeditor", "_journal_date_from_coeditor",
         "_journal_date_accepted", "_journal_date_printers_first", "_journal_date_printers_final",
         "_journal_date_proofs_out", "_journal_date_proofs_in", "_journal_coeditor_name", "_journal_coeditor_code"});
  c.field("_journal_coeditor_notes");
  c.q38({"_journal_techeditor_code"});
  c.field("_journal_techeditor_notes");
  c.q38({"_journal_coden_ASTM", "_journal_name_full", "_journal_year", "_journal_volume", "_journal_issue",
         "_journal_page_first", "_journal_page_last", "_journal_paper_category", "_journal_suppl_publ_number",
         "_journal_suppl_publ_pages"});
  c.blank();
  c.rule(), c.blank();
  c.line("# 1. SUBMISSION DETAILS");
  c.blank();
  c.line("_publ_contact_author_name            ?  # Name of author for correspondence");
  c.line("_publ_contact_author_address            # Address of author for correspondence");
  c.line("; ?"), c.line(";");
  c.q38({"_publ_contact_author_email", "_publ_contact_author_fax", "_publ_contact_author_phone"});
  c.blank();
  c.field("_publ_contact_letter");
  c.blank();
  c.q38({"_publ_requested_journal", "_publ_requested_coeditor_name"});
  c.line("_publ_requested_category             ?   # Acta C: one of CI/CM/CO/FI/FM/FO");
  c.blank(), c.blank();
  // These five names are not standard CIF items and are defined here for the reader.
  // refinement_data writes values under the same names, so a rename has to be made in both places.
  c.line("# Definition of non standard CIF items (Reliability indices used in ZANDROVI) ");
  c.blank();
  c.line("loop_ ");
  c.line("_publ_manuscript_incl_extra_item");
  c.line("_publ_manuscript_incl_extra_info");
  c.line("_publ_manuscript_incl_extra_defn");
  c.line("#      Name                               Explanation                 Standard?");
  c.line("#     ------                              -----------                 ---------");
  c.line(" '_pd_proc_ls_prof_cR_factor'    'Prof. R-factor CORRECTED for background'   no");
  c.line(" '_pd_proc_ls_prof_cwR_factor'   'wProf.R-factor CORRECTED for background'   no");
  c.line(" '_pd_proc_ls_prof_cwR_expected' 'wProf.Expected CORRECTED for background'   no");
  c.line(" '_pd_proc_ls_prof_chi2'         'Chi-square for all considered points'      no");
  c.line(" '_pd_proc_ls_prof_echi2'        'Chi-2 for points with Bragg contribution'  no");
  c.rule(), c.blank();
  c.line("# 3. TITLE AND AUTHOR LIST");
  c.blank();
  c.line("_publ_section_title");
  std::string title = text::rtrim(m.Title);
  // Removes a leading "COMM" keyword but not the blank after it: "COMM LaB6" becomes " LaB6".
  if (title.rfind("COMM", 0) == 0) title = text::rtrim(title.substr(4));
  // The title stands inside a semicolon text field, so the quotes are part of the text and an
  // apostrophe in the title does no harm.
  c.line("; '" + title + "'");
  c.line(";");
  c.line("_publ_section_title_footnote");
  // Opens and closes the field at once: an empty text and not a "?".
  c.line(";"), c.line(";");
  c.blank();
  c.line("# The loop structure below should contain the names and addresses of all ");
  c.line("# authors, in the required order of publication. Repeat as necessary.");
  c.blank();
  c.line("loop_");
  c.line("    _publ_author_name");
  c.line("    _publ_author_footnote");
  c.line("    _publ_author_address");
  c.line("?                                   #<--'Last name, first name' ");
  c.line("; ?"), c.line(";"), c.line("; ?"), c.line(";");
  c.blank();
  c.rule(), c.blank();
  c.line("# 4. TEXT");
  c.blank();
  c.line("_publ_section_synopsis");
  c.line(";  ?"), c.line(";");
  c.line("_publ_section_abstract");
  c.line("; ?"), c.line(";" + std::string(10, ' '));
  c.field("_publ_section_comment");
  c.line("_publ_section_exptl_prep      # Details of the preparation of the sample(s)");
  c.line(std::string(30, ' ') + "# should be given here. ");
  c.line("; ?"), c.line(";");
  for (const char* f : {"_publ_section_exptl_refinement", "_publ_section_references", "_publ_section_figure_captions",
                        "_publ_section_acknowledgements"})
    c.field(f);
  c.blank();
  c.rule(), c.blank(), c.rule();
  c.line("# If more than one structure is reported, the remaining sections should be ");
  c.line("# completed per structure. For each data set, replace the '?' in the");
  c.line("# data_? line below by a unique identifier.");
}

// Jtyp is tested before Uni, so the time-of-flight wording is reached when Jtyp is none of 0, 2
// and 4. The wavelength line is prepared up front but left out in two branches: X-rays with Ilo
// other than 3, and time of flight.
void radiation(Cif_Text& c, const Control_File_Model& m, int ph, int n) {
  const auto& pat = m.Pattern(n);
  const int jtyp = m.In_Pattern(ph, n).Jtyp;
  const std::string wl = "_diffrn_radiation_wavelength      " + fio::write_F(pat.Lambda[0], 12, 5);
  if (jtyp == 0 || jtyp == 2) {
    if (pat.Ilo == 3) {
      c.line("_diffrn_source          'Synchrotron' ");
      c.line("_diffrn_radiation_type  ?  # Put here the name of the beam-line and site ");
      c.line(wl);
    } else {
      c.line("_diffrn_source              ? # Put here: 'rotating-anode X-ray tube' or similar ");
      c.line("_diffrn_radiation_type     'X-ray' ");
      c.line("_diffrn_source_target       ? # Put here the chemical symbol of the anode");
    }
  } else if (jtyp == 4) {
    c.line("_diffrn_source                   'Electron Microscope' ");
    c.line("_diffrn_radiation_type           'Electrons' ");
    c.line(wl);
    c.line("_diffrn_source_type  ?  # Put here the type of electron microscope and site");
  } else if (pat.Uni == 1) {
    c.line("_diffrn_source           'spallation source'");
    c.line("_diffrn_source_target     ?  # Put here the type of target ");
    c.line("_diffrn_radiation_type   'TOF Neutron Diffraction' ");
    c.line("_diffrn_source_type       ?  # Put here the diffractometer and site ");
  } else {
    c.line("_diffrn_source           'nuclear reactor' ");
    c.line("_diffrn_radiation_type   'Constant Wavelength Neutron Diffraction' ");
    c.line(wl);
    c.line("_diffrn_source_type      ?  # Put here the diffractometer and site");
  }
}

// Section 5: the chemical data and the species' scattering factors.
void chemical_data(Cif_Text& c, const Control_File_Model& m, int ph, int n) {
  c.line("# 5. CHEMICAL DATA");
  c.blank();
  c.field("_chemical_name_systematic");
  c.q35({"_chemical_name_common", "_chemical_formula_moiety", "_chemical_formula_structural",
         "_chemical_formula_analytical", "_chemical_formula_iupac", "_chemical_formula_sum", "_chemical_formula_weight",
         "_chemical_melting_point"});
  c.line("_chemical_compound_source         ?       # for minerals and ");
  c.line(std::string(42, ' ') + "# natural products");
  c.blank();
  species_loop(c, m, ph, n);
}

// Section 6: the symmetry and the cell, with the refined cell's s.u.s.
void crystal_data(Cif_Text& c, const Control_File_Model& m, int ph, int n, bool powder) {
  const auto& phase = m.Phase(ph);
  const auto& pp = m.In_Pattern(ph, n);
  const auto& pat = m.Pattern(n);
  c.line(powder ? "# 6. POWDER SPECIMEN AND CRYSTAL DATA" : "# 6. CRYSTAL DATA");
  c.blank();
  const auto& sg = phase.SpG;
  // A CIF value is never empty: "?" for a system the group does not give.
  const std::string system = text::strip(sg.Crystal_Sys);
  c.line(text::fit("_symmetry_cell_setting", 38) + (system.empty() ? std::string("?") : system));
  c.line("_symmetry_space_group_name_H-M       '" + TELK_Crystallographic_Symmetry::Written_HM_Symbol(sg) + "'");
  c.line("_symmetry_space_group_name_Hall      '" + text::strip(sg.Hall_Symbol) + "'");
  c.blank();
  c.line("loop_");
  c.line("    _symmetry_equiv_pos_as_xyz   #<--must include 'x,y,z'");
  // Takes the smaller of the multiplicity and the number of stored operators, so the loop cannot
  // read past the list if the two differ.
  const int nops = std::min<int>(sg.General_Multip, static_cast<int>(sg.SymopSymb.size()));
  for (int i = 0; i < nops; ++i) c.line("'" + text::cif_operator_text(text::strip(sg.SymopSymb[static_cast<std::size_t>(i)])) + "'");
  c.blank();
  // Cell.
  const bool use = std::abs(pat.Job) <= 1;
  std::array<std::string, 6> ct;
  const bool hex = phase.Laue >= 8 && phase.Laue <= 12;
  for (int k = 0; k < 6; ++k) {
    float v, s;
    // Cell parameters sit in slots 6 to 11, in the order a, b, c, alpha, beta, gamma.
    refined(m, pp.Slots.Num(6 + k), pp.Phase_Cell[static_cast<std::size_t>(k)], use, v, s);
    // For these Laue classes the angles are fixed by symmetry, so they are taken from the phase's
    // cell with no deviation, even if their slots carry a parameter number.
    if (hex && k >= 3) v = pp.Phase_Cell[static_cast<std::size_t>(k)], s = 0.0f;
    ct[static_cast<std::size_t>(k)] = num_std(v, s);
  }
  // Copies the finished text of a to b, so value, deviation and rounding are identical in the two
  // lines.
  if (hex) ct[1] = ct[0];
  const char* names[6] = {"_cell_length_a", "_cell_length_b", "_cell_length_c", "_cell_angle_alpha", "_cell_angle_beta",
                          "_cell_angle_gamma"};
  for (int k = 0; k < 6; ++k) c.line(text::fit(names[k], 37) + ct[static_cast<std::size_t>(k)]);
  // The volume of the cell record is preferred, with the pattern's own volume as a fallback when
  // the record holds none.
  const float vol = phase.Cell_Rec.Cell_Vol > 0.0f ? phase.Cell_Rec.Cell_Vol : pp.Cell_Volume;
  c.line(text::fit("_cell_volume", 37) + num_std(vol, use ? cm::Cell_Volume_Sigma(phase.Cell_Rec) : 0.0f));
  c.line(text::fit("_cell_formula_units_Z", 37) + "?");
  c.line(text::fit("_cell_measurement_temperature", 37) + "?");
  c.field("_cell_special_details");
}

// Section 6 continued: the crystal or the powder specimen, and absorption.
void specimen(Cif_Text& c, bool powder) {
  if (!powder) {
    c.q38({"_cell_measurement_reflns_used", "_cell_measurement_theta_min", "_cell_measurement_theta_max"});
    c.blank();
    c.q38({"_exptl_crystal_description", "_exptl_crystal_colour", "_exptl_crystal_size_max", "_exptl_crystal_size_mid",
           "_exptl_crystal_size_min", "_exptl_crystal_size_rad", "_exptl_crystal_density_diffrn",
           "_exptl_crystal_density_meas", "_exptl_crystal_density_method", "_exptl_crystal_F_000"});
  } else {
    const std::string pad(42, ' ');
    c.line("# The next three fields give the specimen dimensions in mm.  The equatorial");
    c.line("# plane contains the incident and diffracted beam.");
    c.blank();
    c.line("_pd_spec_size_axial               ?       # perpendicular to "), c.line(pad + "# equatorial plane");
    c.line("_pd_spec_size_equat               ?       # parallel to "), c.line(pad + "# scattering vector"),
        c.line(pad + "# in transmission");
    c.line("_pd_spec_size_thick               ?       # parallel to "), c.line(pad + "# scattering vector"),
        c.line(pad + "# in reflection");
    c.blank();
    c.line("# The next five fields are character fields that describe the specimen.");
    c.blank();
    c.line("_pd_spec_mounting                         # This field should be");
    c.line(pad + "# used to give details of the "), c.line(pad + "# container.");
    c.line("; ?"), c.line(";");
    c.line("_pd_spec_mount_mode               ?       # options are 'reflection'"), c.line(pad + "# or 'transmission'");
    c.line("_pd_spec_shape                    ?       # options are 'cylinder' "), c.line(pad + "# 'flat_sheet' or 'irregular'");
    c.q35({"_pd_char_particle_morphology"});
    c.line("_pd_char_colour                   ?       # use ICDD colour descriptions");
    c.blank();
    c.line("# The following three fields describe the preparation of the specimen.");
    c.line("# The cooling rate is in K/min.  The pressure at which the sample was ");
    c.line("# prepared is in kPa.  The temperature of preparation is in K.        ");
    c.blank();
    c.q35({"_pd_prep_cool_rate", "_pd_prep_pressure", "_pd_prep_temperature"});
  }
  c.blank();
  c.line("# The next four fields are normally only needed for transmission experiments.");
  c.blank();
  c.q38({"_exptl_absorpt_coefficient_mu", "_exptl_absorpt_correction_type", "_exptl_absorpt_process_details",
         "_exptl_absorpt_correction_T_min", "_exptl_absorpt_correction_T_max"});
}

// Section 7: the experiment, the radiation and the measured range.
void experimental_data(Cif_Text& c, const Control_File_Model& m, int ph, int n, bool powder) {
  const auto& pat = m.Pattern(n);
  c.line("# 7. EXPERIMENTAL DATA");
  c.blank();
  c.field("_exptl_special_details");
  if (powder) {
    c.blank();
    c.line("# The following item is used to identify the equipment used to record ");
    c.line("# the powder pattern when the diffractogram was measured at a laboratory ");
    c.line("# other than the authors' home institution, e.g. when neutron or synchrotron");
    c.line("# radiation is used.");
    c.blank();
    c.field("_pd_instr_location");
    c.line("_pd_calibration_special_details           # description of the method used");
    c.line(std::string(42, ' ') + "# to calibrate the instrument");
    c.line("; ?"), c.line(";");
  }
  c.blank();
  c.q38({"_diffrn_ambient_temperature"});
  radiation(c, m, ph, n);
  c.blank();
  c.q38({"_diffrn_radiation_monochromator", "_diffrn_measurement_device_type", "_diffrn_measurement_method"});
  c.line("_diffrn_detector_area_resol_mean     ? ");
  c.q38({"_diffrn_detector"});
  c.line("_diffrn_detector_type                ? # make or model of detector");
  if (powder) {
    c.line("_pd_meas_scan_method      ?   # options are 'step', 'cont',");
    c.line(std::string(30, ' ') + "# 'tof', 'fixed' or");
    c.line(std::string(30, ' ') + "# 'disp' (= dispersive)");
    c.line("_pd_meas_special_details");
    c.line(";  ?"), c.line(";");
    c.blank();
    c.line("#  The following four items give details of the measured (not processed)");
    c.line("#  powder pattern.  Angles are in degrees.");
    c.blank();
    c.line("_pd_meas_number_of_points         " + num("I", pat.NPTS, 6, 0));
    // Time-of-flight data skip the three range lines, since their abscissae are not angles, and
    // give the fixed detector angle instead.
    if (pat.Uni != 1) {
      c.line("_pd_meas_2theta_range_min         " + num("F", pat.Thmin, 12, 5));
      c.line("_pd_meas_2theta_range_max         " + num("F", pat.Thmax, 12, 5));
      c.line("_pd_meas_2theta_range_inc         " + num("F", pat.Step, 12, 6));
    } else {
      // The range of a time-of-flight pattern is not an angle: only the bank's.
      const float bank = pat.TwoTheta_Bank != 0.0f ? pat.TwoTheta_Bank : pat.TwoThetaBank_i;
      c.blank();
      c.line("# The following three items are used for time-of-flight measurements only.");
      c.blank();
      c.line("_pd_instr_dist_src/spec           ?");
      c.line("_pd_instr_dist_spec/detc          ?");
      c.line("_pd_meas_2theta_fixed             " + num("F", bank, 10, 4));
    }
  } else {
    c.blank();
    c.q38({"_diffrn_reflns_number", "_diffrn_reflns_av_R_equivalents", "_diffrn_reflns_av_sigmaI/netI",
           "_diffrn_reflns_theta_min", "_diffrn_reflns_theta_max", "_diffrn_reflns_theta_full",
           "_diffrn_measured_fraction_theta_max", "_diffrn_measured_fraction_theta_full", "_diffrn_reflns_limit_h_min",
           "_diffrn_reflns_limit_h_max", "_diffrn_reflns_limit_k_min", "_diffrn_reflns_limit_k_max",
           "_diffrn_reflns_limit_l_min", "_diffrn_reflns_limit_l_max", "_diffrn_reflns_reduction_process"});
    c.blank();
    c.q38({"_diffrn_standards_number", "_diffrn_standards_interval_count", "_diffrn_standards_interval_time",
           "_diffrn_standards_decay_%"});
    c.line("loop_");
    c.line("    _diffrn_standard_refln_index_h");
    c.line("    _diffrn_standard_refln_index_k");
    c.line("    _diffrn_standard_refln_index_l");
    c.line("?   ?   ?");
  }
}

// Section 8: the refinement, with the profile R-factors of a powder.
void refinement_data(Cif_Text& c, const Control_File_Model& m, int ph, int n, bool powder,
                     const Cycle_Statistics::Pattern_Statistics* st) {
  const auto& phase = m.Phase(ph);
  const auto& pp = m.In_Pattern(ph, n);
  const auto& pat = m.Pattern(n);
  c.line("# 8. REFINEMENT DATA");
  c.blank();
  c.field("_refine_special_details");
  // A pattern beyond the reflection lists gives a count of 0 instead of a read past the end.
  const int nref = n <= static_cast<int>(m.Reflections.size()) ? m.Reflections[static_cast<std::size_t>(n - 1)].Nref(ph) : 0;
  // Distance and angle restraints of this phase. The parameter count written next to it is
  // N_Refined of the whole model, so it repeats in each block of a report with several phases.
  const int nres = static_cast<int>(phase.Dis_Restraints.size() + phase.Ang_Restraints.size());
  if (powder) {
    c.blank();
    c.line("# Use the next field to give any special details about the fitting of the");
    c.line("# powder pattern.");
    c.blank();
    c.field("_pd_proc_ls_special_details");
    c.blank();
    c.line("# The next three items are given as text.");
    c.blank();
    c.q35({"_pd_proc_ls_profile_function", "_pd_proc_ls_background_function"});
    c.field("_pd_proc_ls_pref_orient_corr");
    const Cycle_Statistics::Point_Set_Statistics none{};
    const auto& a = st ? st->All_Points : none;
    // The Bragg-point set is used for the echi2 line alone; the other profile figures come from
    // the set of all points.
    const auto& b = st ? st->Bragg_Points : none;
    const auto F = [](float v) { return fio::write_F(v, 12, 4); };
    c.blank();
    c.line("#  The following profile R-factors are NOT CORRECTED for background");
    c.line("#  The sum is extended to all non-excluded points.");
    c.line("#  These are the current CIF standard");
    c.blank();
    c.line("_pd_proc_ls_prof_R_factor          " + F(a.Rp));
    c.line("_pd_proc_ls_prof_wR_factor         " + F(a.Rwp));
    c.line("_pd_proc_ls_prof_wR_expected       " + F(a.Rexp));
    c.blank();
    c.line("#  The following profile R-factors are CORRECTED for background");
    c.line("#  The sum is extended to all non-excluded points.");
    c.line("#  These items are not in the current CIF standard, but are defined above");
    c.blank();
    c.line("_pd_proc_ls_prof_cR_factor          " + F(a.Rp_Conv));
    c.line("_pd_proc_ls_prof_cwR_factor         " + F(a.Rwp_Conv));
    c.line("_pd_proc_ls_prof_cwR_expected       " + F(a.Rexp_Conv));
    c.blank();
    c.line("#  The following items are not in the CIF standard, but are defined above");
    c.blank();
    c.line("_pd_proc_ls_prof_chi2           " + F(a.Chi2));
    c.line("_pd_proc_ls_prof_echi2          " + F(b.Chi2));
    c.blank();
    c.line("#  Items related to LS refinement");
    c.blank();
    // Belongs to this phase in this pattern, whereas the profile factors above describe the
    // pattern as a whole and are the same in each phase's block.
    c.line("_refine_ls_R_I_factor           " + F(pp.R_Bragg));
    c.line("_refine_ls_number_reflns          " + fio::write_I(nref, 12));
    c.line("_refine_ls_number_parameters      " + fio::write_I(m.N_Refined, 12));
    c.line("_refine_ls_number_restraints      " + fio::write_I(nres, 12));
    if (pat.Uni == 0) {
      const float zero = pat.Glb[Glb_Slot::Zero];
      c.blank();
      c.line("# The following four items apply to angular dispersive measurements.");
      c.line("# 2theta minimum, maximum and increment (in degrees) are for the ");
      c.line("# intensities used in the refinement.");
      c.blank();
      // The limits are corrected for the zero shift: a minimum of 10.00 with a zero of 0.05 is
      // written as 9.9500. The step is a difference, so the shift does not affect it.
      c.line("_pd_proc_2theta_range_min          " + fio::write_F(pat.Thmin - zero, 12, 4));
      c.line("_pd_proc_2theta_range_max          " + fio::write_F(pat.Thmax - zero, 12, 4));
      c.line("_pd_proc_2theta_range_inc          " + fio::write_F(pat.Step, 12, 6));
      c.line("_pd_proc_wavelength                " + fio::write_F(pat.Lambda[0], 12, 6));
    }
    c.blank();
    c.line("_pd_block_diffractogram_id        ?  # The id used for the block containing");
    c.line(std::string(37, ' ') + "# the powder pattern profile (section 11)");
    c.blank();
    c.line("# Give appropriate details in the next two text fields.");
    c.blank();
    c.q35({"_pd_proc_info_excluded_regions", "_pd_proc_info_data_reduction"});
  } else {
    c.blank();
    c.q38({"_reflns_number_total", "_reflns_number_gt", "_reflns_threshold_expression"});
    c.blank();
    c.q38({"_refine_ls_structure_factor_coef", "_refine_ls_matrix_type", "_refine_ls_R_I_factor",
           "_refine_ls_R_Fsqd_factor", "_refine_ls_R_factor_all", "_refine_ls_R_factor_gt", "_refine_ls_wR_factor_all",
           "_refine_ls_wR_factor_ref", "_refine_ls_goodness_of_fit_all", "_refine_ls_goodness_of_fit_ref",
           "_refine_ls_restrained_S_all", "_refine_ls_restrained_S_obs", "_refine_ls_number_reflns",
           "_refine_ls_number_parameters", "_refine_ls_number_restraints", "_refine_ls_number_constraints",
           "_refine_ls_hydrogen_treatment", "_refine_ls_weighting_scheme", "_refine_ls_weighting_details",
           "_refine_ls_shift/su_max", "_refine_ls_shift/su_mean", "_refine_diff_density_max", "_refine_diff_density_min",
           "_refine_ls_extinction_method", "_refine_ls_extinction_coef", "_refine_ls_abs_structure_details",
           "_refine_ls_abs_structure_Flack", "_refine_ls_abs_structure_Rogers"});
  }
}

// The programs used.
void programs(Cif_Text& c, bool powder) {
  c.blank();
  c.line("# The following items are used to identify the programs used.");
  c.blank();
  c.q38({"_computing_data_collection"});
  if (!powder) {
    c.q38({"_computing_cell_refinement"});
    c.line("_computing_data_reduction            'SULVENOR (TELK-v.1)'");
  }
  c.q38({"_computing_structure_solution"});
  c.line("_computing_structure_refinement      ZANDROVI");
  c.q38({"_computing_molecular_graphics", "_computing_publication_material"});
}

// Section 9: the sites and the displacement parameters.
void atom_section(Cif_Text& c, const Control_File_Model& m, int ph) {
  c.line("# 9. ATOMIC COORDINATES AND DISPLACEMENT PARAMETERS");
  c.blank();
  atom_loops(c, m, ph);
  c.blank();
  c.line("# Note: if the displacement parameters were refined anisotropically");
  c.line("# the U matrices should be given as for single-crystal studies.");
}

// Section 10: the geometry loops, left for the user to fill.
void geometry(Cif_Text& c) {
  c.line("# 10. DISTANCES AND ANGLES / MOLECULAR GEOMETRY ");
  c.blank();
  c.q38({"_geom_special_details"});
  c.blank();
  // text::fit sets a fixed width, so pad has to hold the indent and the longest name. The torsion
  // loop passes 32 for names of up to 31 characters.
  const auto loop = [&](std::initializer_list<const char*> names, const std::string& indent, std::size_t pad,
                        const std::string& row) {
    c.line("loop_");
    for (const char* nm : names) c.line(text::fit(indent + nm, pad));
    c.line(row);
  };
  loop({"_geom_bond_atom_site_label_1", "_geom_bond_atom_site_label_2", "_geom_bond_site_symmetry_1",
        "_geom_bond_site_symmetry_2", "_geom_bond_distance", "_geom_bond_publ_flag"},
       "    ", 38, "    ?   ?   ?   ?   ?   ?");
  c.blank();
  loop({"_geom_contact_atom_site_label_1", "_geom_contact_atom_site_label_2", "_geom_contact_distance",
        "_geom_contact_site_symmetry_1", "_geom_contact_site_symmetry_2", "_geom_contact_publ_flag"},
       "    ", 40, "    ?   ?   ?   ?   ?   ?");
  c.blank();
  // Builds a row of k marks three blanks apart; the loop starts at 1 because the first mark is
  // already there, so qs(3) gives "?   ?   ?".
  const auto qs = [](int k) {
    std::string r = "?";
    for (int i = 1; i < k; ++i) r += "   ?";
    return r;
  };
  loop({"_geom_angle_atom_site_label_1", "_geom_angle_atom_site_label_2", "_geom_angle_atom_site_label_3",
        "_geom_angle_site_symmetry_1", "_geom_angle_site_symmetry_2", "_geom_angle_site_symmetry_3", "_geom_angle",
        "_geom_angle_publ_flag"},
       "", 30, qs(8));
  c.blank();
  loop({"_geom_torsion_atom_site_label_1", "_geom_torsion_atom_site_label_2", "_geom_torsion_atom_site_label_3",
        "_geom_torsion_atom_site_label_4", "_geom_torsion_site_symmetry_1", "_geom_torsion_site_symmetry_2",
        "_geom_torsion_site_symmetry_3", "_geom_torsion_site_symmetry_4", "_geom_torsion", "_geom_torsion_publ_flag"},
       "", 32, qs(10));
  c.blank();
  loop({"_geom_hbond_atom_site_label_D", "_geom_hbond_atom_site_label_H", "_geom_hbond_atom_site_label_A",
        "_geom_hbond_site_symmetry_D", "_geom_hbond_site_symmetry_H", "_geom_hbond_site_symmetry_A",
        "_geom_hbond_distance_DH", "_geom_hbond_distance_HA", "_geom_hbond_distance_DA", "_geom_hbond_angle_DHA",
        "_geom_hbond_publ_flag"},
       "", 30, qs(11));
}

// Writes one complete data block, numbered sections 5 to 10. The block name must be unique in the
// file, which block_name sees to.
void phase_block(Cif_Text& c, const Control_File_Model& m, int ph, int n, const std::string& block,
                 const Cycle_Statistics::Pattern_Statistics* st) {
  // Decided once and handed to the sections below, so that they agree: powder wording needs Cry 0
  // and a pattern without the Int flag.
  const bool powder = m.Cry == 0 && !m.Pattern(n).Int;
  c.blank();
  c.line("data_" + block + " ");
  c.blank(), c.rule(), c.blank();
  chemical_data(c, m, ph, n);
  c.blank(), c.rule(), c.blank();
  crystal_data(c, m, ph, n, powder);
  specimen(c, powder);
  c.blank(), c.rule(), c.blank();
  experimental_data(c, m, ph, n, powder);
  c.blank(), c.rule(), c.blank();
  refinement_data(c, m, ph, n, powder, st);
  programs(c, powder);
  c.blank(), c.rule(), c.blank();
  atom_section(c, m, ph);
  c.blank(), c.rule(), c.blank();
  geometry(c);
  c.blank(), c.rule(), c.blank(), c.rule();
  c.line("# Additional structures (last six sections and associated data_? identifiers) ");
  c.line(text::fit("# may be added at this point.", 78));
  c.rule();
}

// The block name of a phase: the first word of its name line, made unique
// among the blocks of the file.
std::string block_name(const Control_File_Model& m, int ph, std::set<std::string>& used) {
  std::string w = text::strip(m.Phase(ph).Phase_Name);
  // Without a blank find returns npos and the whole name is kept. A blank name line gives an empty
  // word, replaced by "phase" so that the block line is not a bare "data_".
  w = w.substr(0, w.find(' '));
  if (w.empty()) w = "phase";
  std::string lower = w;
  for (auto& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  std::string name = w;
  if (used.count(lower)) {
    name = w + "_phase" + std::to_string(ph);
    lower += "_phase" + std::to_string(ph);
  }
  used.insert(lower);
  return name;
}

}  // namespace

// Builds the report for phases 1 to nph as seen in pattern n; nph must not exceed the phases of
// the model. The blocks share the same pattern and statistics.
std::string Structure_Report_Cif(const Control_File_Model& m, int nph, int n,
                                 const Cycle_Statistics::Pattern_Statistics* st) {
  Cif_Text c;
  header_and_global(c, m);
  // Reserves the name of the opening block: a phase called "Global" is written as "Global_phase1"
  // if it is the first.
  std::set<std::string> used{"global"};
  for (int ph = 1; ph <= nph; ++ph) phase_block(c, m, ph, n, block_name(m, ph, used), st);
  c.blank();
  // Comment lines after the last block; a CIF reader skips them, so they add nothing to the data.
  c.line("# The following lines are used to test the character set of files sent by     ");
  c.line("# network email or other means. They are not part of the CIF data set.        ");
  c.line("# abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789              ");
  c.line("# !@#$%^&*()_+{}:\"~<>?|\\-=[];'`,./ ");
  return c.o.str();
}

// Returns false, with why handed to the unit routines for the reason, when the file cannot be
// opened or closed.
bool Write_Structure_Report_Cif(const Control_File_Model& m, const std::string& name, int nph, int n,
                                const Cycle_Statistics::Pattern_Statistics* st, std::string& why) {
  // The text is complete before the file is opened, so an existing report is not touched while the
  // new one is being built.
  const std::string body = Structure_Report_Cif(m, nph, n, st);
  // A fixed unit number: unit 61 must not be in use elsewhere when this is called.
  const int unit = 61;
  if (!fio::open_unit(unit, name, fio::UnitMode::Replace, &why)) return false;
  *fio::unit_stream(unit) << body;
  // The result of closing is returned and not ignored, so a failure reported at that point reaches
  // the caller.
  return fio::close_unit(unit, &why);
}

}  // namespace Final_Outputs

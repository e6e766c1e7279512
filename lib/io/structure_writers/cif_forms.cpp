// Fixed content of the CIF submission forms.
#include "lib/io/structure_writers/cif_forms.h"

#include <initializer_list>

#include "lib/io/structure_writers/writers_detail.h"

namespace TELK_Structure_Files::cif_forms {

namespace {

using writers_detail::fixed;

// Every line of the forms reaches the output through this function or B, and both only append. The
// order of calls is therefore the order of the form. The text is joined as it stands, not used as
// a format, so a "%" inside a data name stays literal.
void L(std::string& o, const std::string& line) { o += line + "\n"; }
// The spacer line holds one blank and is not empty; a comparison of the output byte by byte would
// notice the difference.
void B(std::string& o) { o += " \n"; }
// The rule is 78 characters long, "#" and 77 "=", the same width to which charset_test pads its
// lines.
std::string sep() { return "#" + std::string(77, '='); }
// Section numbers are part of the title passed in and nothing counts them, so inserting or moving
// a section means editing the titles by hand.
void head(std::string& o, const std::string& h) {
  B(o);
  L(o, sep());
  B(o);
  L(o, h);
  B(o);
}
// Placeholder with "?" in column 38 (or 35), an optional comment after it.
void P(std::string& o, const std::string& name, const std::string& comment = "") {
  // CIF needs white space between a data name and its value, so a name has to stay shorter than
  // the 37 characters of the field. The 36 characters of _diffrn_measured_fraction_theta_full,
  // written by N with the same width, leave just one blank. A comment must bring its own "#",
  // which lands in column 42 (37 + 1 + 3 characters before it).
  L(o, fixed(name, 37) + "?" + (comment.empty() ? "" : "   " + comment));
}
void P35(std::string& o, const std::string& name, const std::string& comment = "") {
  // With a field of 34 the "#" of a comment lands in column 39. Callers that carry a comment on to
  // a further line start that line with 38 blanks so that both "#" stand under each other.
  L(o, fixed(name, 34) + "?" + (comment.empty() ? "" : "   " + comment));
}
// The default gap puts the remark in column 42, level with the comments of P; a gap of two blanks
// moves it to column 41.
void N(std::string& o, const std::string& name, const char* gap = "   ") {
  L(o, fixed(name, 37) + "?" + gap + "# Not in version 2.0.1");
}
// Writes the value as a CIF text field. The semicolons that open and close such a field count only
// in the first column of a line, so name, field and close are separate lines and none of them may
// be indented. The default field holds just the "?" placeholder.
void T(std::string& o, const std::string& name, const std::string& field = "; ?", const std::string& close = ";") {
  L(o, name);
  L(o, field);
  L(o, close);
}
void Ps(std::string& o, std::initializer_list<const char*> names) {
  for (const char* n : names) P(o, n);
}
void P35s(std::string& o, std::initializer_list<const char*> names) {
  for (const char* n : names) P35(o, n);
}
// Builds the value row while it writes the names, so the number of "?" always equals the number of
// names, as a CIF loop requires. Three names give "?   ?   ?". The list needs at least one name,
// or the loop would have neither header nor values. The indent applies to names and row alike.
void loop_placeholder(std::string& o, std::initializer_list<const char*> names, bool indent) {
  B(o);
  L(o, "loop_");
  std::string row;
  for (const char* n : names) {
    L(o, std::string(indent ? "    " : "") + n);
    // The row is empty only at the first name, so the three separating blanks go between values
    // and not in front of them.
    row += row.empty() ? "?" : "   ?";
  }
  L(o, std::string(indent ? "    " : "") + row);
}
// These are comment lines only: the data_ identifier they speak of is not opened here.
void request_copies(std::string& o) {
  L(o, "# Please give one copy of each of the following sections for every structure");
  L(o, "# reported, each with its own data_ identifier (data_? below); the above");
  L(o, "# sections hold information common to all of them.");
}

}  // namespace

// Writes the part of the form that is common to all structures and ends with the request to repeat
// what follows for each of them, so it belongs before the sections of a single structure. The
// first title is written directly, without the blank lines and rule that head would put in front
// of it.
void global_sections(std::string& o) {
  // A. processing summary
  L(o, "# PROCESSING SUMMARY (IUCr Office Use Only)");
  B(o);
  P(o, "_journal_data_validation_number");
  B(o);
  Ps(o, {"_journal_date_recd_electronic", "_journal_date_to_coeditor", "_journal_date_from_coeditor",
         "_journal_date_accepted", "_journal_date_printers_first", "_journal_date_printers_final",
         "_journal_date_proofs_out", "_journal_date_proofs_in", "_journal_coeditor_name",
         "_journal_coeditor_code"});
  T(o, "_journal_coeditor_notes");
  P(o, "_journal_techeditor_code");
  T(o, "_journal_techeditor_notes");
  Ps(o, {"_journal_coden_ASTM", "_journal_name_full", "_journal_year", "_journal_volume", "_journal_issue",
         "_journal_page_first", "_journal_page_last", "_journal_paper_category", "_journal_suppl_publ_number",
         "_journal_suppl_publ_pages"});
  // B. submission details
  head(o, "# 1. SUBMISSION DETAILS");
  P(o, "_publ_contact_author_name", "# Name of author for correspondence");
  // The value is the text field on the next two lines, so the remark takes the place of the "?" in
  // column 38. T can't be used because it has no room for a remark after the name.
  L(o, fixed("_publ_contact_author_address", 37) + "# Address of author for correspondence");
  L(o, "; ?");
  L(o, ";");
  Ps(o, {"_publ_contact_author_email", "_publ_contact_author_fax", "_publ_contact_author_phone"});
  T(o, "_publ_contact_letter");
  Ps(o, {"_publ_requested_journal", "_publ_requested_coeditor_name"});
  P(o, "_publ_requested_category", "# Acta C: one of CI/CM/CO/FI/FM/FO");
  // This rule is written out because it is one character longer than that of sep: 79 instead of
  // 78.
  L(o, "#" + std::string(78, '='));
  // C. title and authors
  B(o);
  L(o, "# 3. TITLE AND AUTHOR LIST");
  B(o);
  T(o, "_publ_section_title");
  // With a bare semicolon as the field, the text is left empty here instead of holding a "?".
  T(o, "_publ_section_title_footnote", ";", ";");
  L(o, "# The loop structure below should contain the names and addresses of all");
  L(o, "# authors, in the required order of publication. Repeat as necessary.");
  // Written by hand because loop_placeholder can only make a row of "?" on one line. The single
  // row here has three values for the three names: the "?" of the name, then one text field each
  // for footnote and address. Dropping either field would leave the loop one value short.
  L(o, "loop_");
  L(o, "    _publ_author_name");
  L(o, "    _publ_author_footnote");
  L(o, "    _publ_author_address");
  L(o, "?                                   #<--'Last name, first name' ");
  L(o, "; ?");
  L(o, ";");
  L(o, "; ?");
  L(o, ";");
  // D. text
  head(o, "# 4. TEXT");
  T(o, "_publ_section_synopsis", ";  ?");
  // The blanks after the closing semicolon do no harm to the field, since the semicolon itself is
  // still in the first column.
  T(o, "_publ_section_abstract", "; ?", ";          ");
  T(o, "_publ_section_comment");
  // The two guidance lines stand between the name and its value, where CIF allows comments but T
  // has no place for them.
  L(o, "_publ_section_exptl_prep");
  L(o, "# Details of the preparation of the sample(s)");
  L(o, "# should be given here.");
  L(o, "; ?");
  L(o, ";");
  for (const char* n : {"_publ_section_exptl_refinement", "_publ_section_references", "_publ_section_figure_captions",
                        "_publ_section_acknowledgements"})
    T(o, n);
  B(o);
  L(o, sep());
  B(o);
  L(o, sep());
  request_copies(o);
}

void chemical(std::string& o) {
  head(o, "# 5. CHEMICAL DATA");
  T(o, "_chemical_name_systematic");
  P35s(o, {"_chemical_name_common", "_chemical_formula_moiety", "_chemical_formula_structural",
           "_chemical_formula_analytical", "_chemical_formula_iupac", "_chemical_formula_sum",
           "_chemical_formula_weight", "_chemical_melting_point"});
  P35(o, "_chemical_compound_source", "# for minerals and");
  // Second half of the comment on the line before; 38 blanks bring its "#" to column 39, under the
  // one written by P35.
  L(o, std::string(38, ' ') + "# natural products");
  B(o);
  L(o, "loop_");
  for (const char* n : {"_atom_type_symbol", "_atom_type_description", "_atom_type_scat_dispersion_real",
                        "_atom_type_scat_dispersion_imag", "_atom_type_scat_source"})
    L(o, std::string("    ") + n);
  // The sixth name is written apart from the other five because it carries a remark. The row below
  // has to keep six "?", one for each name, so a name added to or taken from the list above
  // changes that row too.
  L(o, "    _atom_type_scat_length_neutron       # include if applicable");
  L(o, "    ?    ?    ?    ?    ?      ?    ");
}

// Writes no section heading, so its items continue whatever section the caller has begun. Kind 0
// gives the _exptl_crystal_ items and any other value the powder specimen items (_pd_); the items
// before and after the branch are common to both.
void cell_rest(std::string& o, int kind) {
  Ps(o, {"_cell_formula_units_Z", "_cell_measurement_temperature"});
  T(o, "_cell_special_details");
  if (kind == 0) {
    Ps(o, {"_cell_measurement_reflns_used", "_cell_measurement_theta_min", "_cell_measurement_theta_max"});
    B(o);
    Ps(o, {"_exptl_crystal_description", "_exptl_crystal_colour", "_exptl_crystal_size_max",
           "_exptl_crystal_size_mid", "_exptl_crystal_size_min", "_exptl_crystal_size_rad",
           "_exptl_crystal_density_diffrn", "_exptl_crystal_density_meas", "_exptl_crystal_density_method",
           "_exptl_crystal_F_000"});
  } else {
    B(o);
    L(o, "# The next three fields give the specimen dimensions in mm.  The equatorial");
    L(o, "# plane contains the incident and diffracted beam.");
    B(o);
    P35(o, "_pd_spec_size_axial", "# perpendicular to equatorial plane");
    P35(o, "_pd_spec_size_equat", "# parallel to scattering vector in transmission");
    P35(o, "_pd_spec_size_thick", "# parallel to scattering vector in reflection");
    B(o);
    L(o, "# The next five fields are character fields that describe the specimen.");
    B(o);
    // Name, remark and text field are written line by line, since the remark runs over two lines
    // and the value has to follow it as a text field.
    L(o, "_pd_spec_mounting                # This field should be used to give details of the");
    L(o, "                                 # container.");
    L(o, "; ?");
    L(o, ";");
    P35(o, "_pd_spec_mount_mode", "# options are 'reflection' or 'transmission'");
    P35(o, "_pd_spec_shape", "# options are 'cylinder' 'flat_sheet' or 'irregular'");
    P35s(o, {"_pd_char_particle_morphology"});
    P35(o, "_pd_char_colour", "# use ICDD colour descriptions");
    B(o);
    L(o, "# The following three fields describe the preparation of the specimen.");
    L(o, "# The cooling rate is in K/min.  The pressure at which the sample was");
    L(o, "# prepared is in kPa.  The preparation temperature is in K.");
    B(o);
    P35s(o, {"_pd_prep_cool_rate", "_pd_prep_pressure", "_pd_prep_temperature"});
  }
  B(o);
  L(o, "# The next four fields are normally only needed for transmission experiments.");
  B(o);
  Ps(o, {"_exptl_absorpt_coefficient_mu", "_exptl_absorpt_correction_type", "_exptl_absorpt_process_details",
         "_exptl_absorpt_correction_T_min", "_exptl_absorpt_correction_T_max"});
}

// Callers should pass kind as 0 or 1: the first branch tests for 1 and the later one for 0, so the
// two agree on what is a powder form only for these values. The radiation and detector items
// between them go into both forms.
void experimental(std::string& o, int kind) {
  head(o, "# 7. EXPERIMENTAL DATA");
  T(o, "_exptl_special_details");
  if (kind == 1) {
    B(o);
    L(o, "# The following item is used to identify the equipment used to record");
    L(o, "# the powder pattern when the diffractogram was measured at a laboratory");
    L(o, "# other than the authors' home institution, e.g. when neutron or synchrotron");
    L(o, "# radiation is used.");
    B(o);
    T(o, "_pd_instr_location");
    L(o, "_pd_calibration_special_details");
    L(o, "# description of the method used to calibrate the instrument");
    L(o, "# (angles, wavelength, zero point ...)");
    L(o, "; ?");
    L(o, ";");
  }
  B(o);
  Ps(o, {"_diffrn_ambient_temperature", "_diffrn_radiation_type", "_diffrn_radiation_wavelength",
         "_diffrn_radiation_source", "_diffrn_source", "_diffrn_source_target", "_diffrn_source_type"});
  B(o);
  Ps(o, {"_diffrn_radiation_monochromator", "_diffrn_measurement_device_type", "_diffrn_measurement_method"});
  // Items with the version remark need N, so they break up the lists given to Ps. The calls are
  // split at these points to keep the items in the order of the form.
  N(o, "_diffrn_detector_area_resol_mean");
  P(o, "_diffrn_detector");
  P(o, "_diffrn_detector_type", "# make or model of detector");
  if (kind == 0) {
    Ps(o, {"_diffrn_reflns_number", "_diffrn_reflns_av_R_equivalents", "_diffrn_reflns_av_sigmaI/netI",
           "_diffrn_reflns_theta_min", "_diffrn_reflns_theta_max"});
    N(o, "_diffrn_reflns_theta_full");
    N(o, "_diffrn_measured_fraction_theta_max");
    N(o, "_diffrn_measured_fraction_theta_full");
    Ps(o, {"_diffrn_reflns_limit_h_min", "_diffrn_reflns_limit_h_max", "_diffrn_reflns_limit_k_min",
           "_diffrn_reflns_limit_k_max", "_diffrn_reflns_limit_l_min", "_diffrn_reflns_limit_l_max",
           "_diffrn_reflns_reduction_process"});
    B(o);
    Ps(o, {"_diffrn_standards_number", "_diffrn_standards_interval_count", "_diffrn_standards_interval_time",
           "_diffrn_standards_decay_%"});
    // Differs from the layout of loop_placeholder, which would add a blank line first and indent
    // the row like the names. Three names, so three "?" in the row.
    L(o, "loop_");
    L(o, "    _diffrn_standard_refln_index_h");
    L(o, "    _diffrn_standard_refln_index_k");
    L(o, "    _diffrn_standard_refln_index_l");
    L(o, "?   ?   ?");
  } else {
    B(o);
    P35(o, "_pd_meas_scan_method", "# options are 'step', 'cont',");
    // The list of options runs over three lines; this one and the next repeat the 38 blanks that
    // keep the "#" in column 39.
    L(o, std::string(38, ' ') + "# 'tof', 'fixed' or");
    L(o, std::string(38, ' ') + "# 'disp' (= dispersive)");
    T(o, "_pd_meas_special_details", ";  ?");
    B(o);
    L(o, "# The following four items give details of the measured (not processed)");
    L(o, "# powder pattern.  Angles are in degrees.");
    B(o);
    P35s(o, {"_pd_meas_number_of_points", "_pd_meas_2theta_range_min", "_pd_meas_2theta_range_max",
             "_pd_meas_2theta_range_inc"});
    B(o);
    L(o, "# The following three items are used for time-of-flight measurements only.");
    B(o);
    P35s(o, {"_pd_instr_dist_src/spec", "_pd_instr_dist_spec/detc", "_pd_meas_2theta_fixed"});
  }
}

// Kind 0 adds the reflection counts and threshold, any other value the powder fitting items. The
// least-squares, density and program items after the branch are written for both.
void refinement(std::string& o, int kind) {
  head(o, "# 8. REFINEMENT DATA");
  T(o, "_refine_special_details");
  if (kind == 0) {
    P(o, "_reflns_number_total");
    // The shorter gap puts the remark of these two items in column 41, one column to the left of
    // the other version remarks.
    N(o, "_reflns_number_gt", "  ");
    N(o, "_reflns_threshold_expression", "  ");
  } else {
    B(o);
    L(o, "# Use the next field to give any special details about the fitting of the");
    L(o, "# powder pattern.");
    B(o);
    T(o, "_pd_proc_ls_special_details");
    B(o);
    L(o, "# The next three items are given as text.");
    B(o);
    P35s(o, {"_pd_proc_ls_profile_function", "_pd_proc_ls_background_function"});
    // This item takes a text field, unlike its neighbours with a "?" on the same line, so it
    // stands between two P35s calls instead of inside one list.
    T(o, "_pd_proc_ls_pref_orient_corr");
    B(o);
    P35s(o, {"_pd_proc_ls_prof_R_factor", "_pd_proc_ls_prof_wR_factor", "_pd_proc_ls_prof_wR_expected"});
    B(o);
    L(o, "# The following four items apply to angular dispersive measurements.");
    L(o, "# 2theta minimum, maximum and increment (in degrees) are for the");
    L(o, "# intensities used in the refinement.");
    B(o);
    P35s(o, {"_pd_proc_2theta_range_min", "_pd_proc_2theta_range_max", "_pd_proc_2theta_range_inc",
             "_pd_proc_wavelength"});
    B(o);
    P35(o, "_pd_block_diffractogram_id", "# The id used for the block containing");
    L(o, std::string(38, ' ') + "# the powder pattern profile (section 11).");
    B(o);
    L(o, "# Give appropriate details in the next two text fields.");
    B(o);
    P35s(o, {"_pd_proc_info_excluded_regions", "_pd_proc_info_data_reduction"});
  }
  B(o);
  Ps(o, {"_refine_ls_structure_factor_coef", "_refine_ls_matrix_type", "_refine_ls_R_I_factor",
         "_refine_ls_R_Fsqd_factor", "_refine_ls_R_factor_all"});
  N(o, "_refine_ls_R_factor_gt");
  P(o, "_refine_ls_wR_factor_all");
  N(o, "_refine_ls_wR_factor_ref");
  P(o, "_refine_ls_goodness_of_fit_all");
  N(o, "_refine_ls_goodness_of_fit_ref");
  Ps(o, {"_refine_ls_restrained_S_all", "_refine_ls_restrained_S_obs", "_refine_ls_number_reflns",
         "_refine_ls_number_parameters", "_refine_ls_number_restraints", "_refine_ls_number_constraints",
         "_refine_ls_hydrogen_treatment", "_refine_ls_weighting_scheme", "_refine_ls_weighting_details"});
  N(o, "_refine_ls_shift/su_max");
  N(o, "_refine_ls_shift/su_mean");
  Ps(o, {"_refine_diff_density_max", "_refine_diff_density_min", "_refine_ls_extinction_method",
         "_refine_ls_extinction_coef", "_refine_ls_abs_structure_details", "_refine_ls_abs_structure_Flack",
         "_refine_ls_abs_structure_Rogers"});
  B(o);
  L(o, "# The following items are used to identify the programs used.");
  B(o);
  Ps(o, {"_computing_data_collection", "_computing_cell_refinement", "_computing_data_reduction",
         "_computing_structure_solution", "_computing_structure_refinement", "_computing_molecular_graphics",
         "_computing_publication_material"});
}

// The value rows are sized by the name lists alone: the bond loop gets 6 "?", the angle loop 8 and
// the hydrogen bond loop 11. A name can be added to a list without touching anything else. The
// first two loops are indented and the last three are not.
void geometry(std::string& o) {
  head(o, "# 10. MOLECULAR GEOMETRY");
  P(o, "_geom_special_details");
  loop_placeholder(o,
                   {"_geom_bond_atom_site_label_1", "_geom_bond_atom_site_label_2", "_geom_bond_site_symmetry_1",
                    "_geom_bond_site_symmetry_2", "_geom_bond_distance", "_geom_bond_publ_flag"},
                   true);
  loop_placeholder(o,
                   {"_geom_contact_atom_site_label_1", "_geom_contact_atom_site_label_2", "_geom_contact_distance",
                    "_geom_contact_site_symmetry_1", "_geom_contact_site_symmetry_2", "_geom_contact_publ_flag"},
                   true);
  loop_placeholder(o,
                   {"_geom_angle_atom_site_label_1", "_geom_angle_atom_site_label_2", "_geom_angle_atom_site_label_3",
                    "_geom_angle_site_symmetry_1", "_geom_angle_site_symmetry_2", "_geom_angle_site_symmetry_3",
                    "_geom_angle", "_geom_angle_publ_flag"},
                   false);
  loop_placeholder(o,
                   {"_geom_torsion_atom_site_label_1", "_geom_torsion_atom_site_label_2",
                    "_geom_torsion_atom_site_label_3", "_geom_torsion_atom_site_label_4",
                    "_geom_torsion_site_symmetry_1", "_geom_torsion_site_symmetry_2",
                    "_geom_torsion_site_symmetry_3", "_geom_torsion_site_symmetry_4", "_geom_torsion",
                    "_geom_torsion_publ_flag"},
                   false);
  loop_placeholder(o,
                   {"_geom_hbond_atom_site_label_D", "_geom_hbond_atom_site_label_H", "_geom_hbond_atom_site_label_A",
                    "_geom_hbond_site_symmetry_D", "_geom_hbond_site_symmetry_H", "_geom_hbond_site_symmetry_A",
                    "_geom_hbond_distance_DH", "_geom_hbond_distance_HA", "_geom_hbond_distance_DA",
                    "_geom_hbond_angle_DHA", "_geom_hbond_publ_flag"},
                   false);
}

// Ends the form with comment lines only, so no data item is left open. The character set lines
// come last.
void closing(std::string& o) {
  B(o);
  L(o, sep());
  B(o);
  L(o, sep());
  L(o, "# Additional structures (last six sections and associated data_? identifiers)");
  L(o, "# may be added at this point.");
  L(o, sep());
  B(o);
  charset_test(o);
}

// Each line starts with "#", so a CIF reader skips it as a comment and the characters can't be
// taken for data. The first three lines are padded to 78 characters; the last is written at its
// own length and ends in a blank.
void charset_test(std::string& o) {
  L(o, fixed("# The following lines are used to test the character set of files sent by", 78));
  L(o, fixed("# network email or other means. They are not part of the CIF data set.", 78));
  L(o, fixed("# abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 78));
  // The std::string at the start is needed: adding a character to a plain literal would move a
  // pointer and not join text. The quote, backslash and backtick are added as single characters,
  // and each appears once in the output.
  L(o, std::string("# !@#$%^&*()_+{}:") + '"' + "~<>?|" + '\\' + "-=[];'" + '`' + ",./ ");
}

}  // namespace TELK_Structure_Files::cif_forms

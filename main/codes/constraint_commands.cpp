/*
 * Reads the refinement commands of one phase out of free text, first from the phase name and then
 * from its stored command lines, and gathers them as flags, multipliers and lists. Commands add
 * up: a later line can set a flag or replace a multiplier, but no line clears a flag. Reading also
 * changes the model, as Dlim values are stored, Maximum_Lcode grows and SAME lines are edited. A
 * second call for a phase with SAME pairs therefore hands out new numbers.
 */
#include "main/codes/constraint_commands.h"

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"

namespace Main_Codes {

namespace {

bool free_read(const std::string& text, const std::vector<fortran_io::Target>& t) {
  return fortran_io::read_list(text, t).status == 0;
}

// The multiplier read from the second character after a keyword; 1.0 when
// none reads.
float multiplier_after(const std::string& text, std::size_t pos, std::size_t len) {
  // Exactly one separator is skipped: in "VARY xyz 0.5" the keyword is at 5 with length 3, so
  // reading starts at 9, on the 0.
  float v = 0.0f;
  const std::size_t from = pos + len + 1;
  if (from >= text.size() || !free_read(text.substr(from), {&v})) return 1.0f;
  return v;
}

// The first occurrence of key not directly followed by "_".
std::size_t first_plain(const std::string& text, const std::string& key) {
  const auto p = text.find(key);
  if (p == std::string::npos) return p;
  // An underscore after the key opens a label such as "xyz_Fe1". Those go to label_lists and do
  // not switch on the flag of the keyword itself.
  const std::size_t after = p + key.size();
  if (after < text.size() && text[after] == '_') return std::string::npos;
  return p;
}

void labels_after(const std::string& text, const std::string& prefix, std::vector<std::string>& list) {
  for (auto p = text.find(prefix); p != std::string::npos; p = text.find(prefix, p + 1)) {
    // A label ends at the next blank or after 6 characters, the width In_List compares. A prefix
    // with a blank right after it gives an empty label, which is dropped.
    const std::size_t from = p + prefix.size();
    const auto end = text.find(' ', from);
    const std::string label = text.substr(from, std::min<std::size_t>(6, (end == std::string::npos ? text.size() : end) - from));
    if (!label.empty()) list.push_back(label);
  }
}

void label_lists(const std::string& w, std::array<std::vector<std::string>, 5>& lists) {
  labels_after(w, "xyz_", lists[Lab_xyz]);
  labels_after(w, "x_", lists[Lab_x]);
  labels_after(w, "y_", lists[Lab_y]);
  // The blank before z_ keeps the tail of "xyz_Fe1" from being listed under z as well.
  labels_after(w, " z_", lists[Lab_z]);
  labels_after(w, "b_", lists[Lab_b]);
}

void name_commands(const std::string& name, Phase_Commands& c) {
  const auto V = name.find("VARY"), F = name.find("FIX");
  if (V != std::string::npos) {
    std::string region;
    // Text after FIX belongs to FIX: "VARY xyz FIX b" gives the region "VARY xyz ", so b is not
    // varied.
    if (F == std::string::npos) region = name.substr(V);
    else if (F > V) region = name.substr(V, F - V);
    if (auto p = region.find("xyz"); p != std::string::npos) c.vary_xyz = true, c.mult_xyz = multiplier_after(region, p, 3);
    if (auto p = region.find("mxmymz"); p != std::string::npos)
      c.vary_mxmymz = true, c.mult_mxmymz = multiplier_after(region, p, 6);
    if (auto p = region.find('b'); p != std::string::npos) c.vary_b = true, c.mult_b = multiplier_after(region, p, 1);
    if (region.find("cell") != std::string::npos) c.vary_cell = true;
  }
  if (F != std::string::npos) {
    const std::string region = name.substr(F);
    if (region.find("xyz") != std::string::npos) c.fix_xyz = true;
    if (region.find("mxmymz") != std::string::npos) c.fix_mxmymz = true;
    if (region.find('b') != std::string::npos) c.fix_b = true;
    if (region.find("cell") != std::string::npos) c.fix_cell = true;
  }
}

}  // namespace

bool In_List(const std::vector<std::string>& list, const std::string& label) {
  const std::string l = text::fit(label, 6);
  for (const auto& s : list)
    if (text::fit(s, 6) == l) return true;
  return false;
}

void Apply_Dlim(Run_Model::Control_File_Model& m, int n, const std::string& t) {
  for (auto p = t.find("DLIM"); p != std::string::npos; p = t.find("DLIM", p + 4)) {
    int np = 0;
    float d = 0.0f;
    // "DLIM 2 1.5" is read from offset 5, giving np 2 and d 1.5.
    const bool good = p + 5 < t.size() && free_read(t.substr(p + 5), {&np, &d});
    Run_Model::Write_Screen_Line(m, " Values of n_pat and dlim: " + fortran_io::write_I(np, 4) + fortran_io::write_F(d, 10, 4));
    // np selects the pattern record below, so it must lie in 1 to Npatt before the store.
    if (!good || np < 1 || np > m.Npatt) {
      Run_Model::Write_Screen_Line(m, " => W A R N I N G: Dlim not applied!");
      continue;
    }
    m.In_Pattern(n, np).Dlim = d;
  }
}

Phase_Commands Read_Phase_Commands(Run_Model::Control_File_Model& m, int n) {
  Phase_Commands c;
  Run_Model::Phase_Record& ph = m.Phase(n);
  name_commands(ph.Phase_Name, c);
  // A reference, since the SAME branch writes back to the stored line. The pairs are cut from w, a
  // copy that still has its minus signs.
  for (std::string& stored : ph.Command_Lines) {
    const std::string w = text::ltrim(stored);
    const std::string key = w.substr(0, 4);
    if (key == "DLIM") {
      Apply_Dlim(m, n, w);
    } else if (key == "VARY") {
      if (auto p = first_plain(w, "xyz"); p != std::string::npos) c.vary_xyz = true, c.mult_xyz = multiplier_after(w, p, 3);
      if (auto p = first_plain(w, "mxmymz"); p != std::string::npos)
        c.vary_mxmymz = true, c.mult_mxmymz = multiplier_after(w, p, 6);
      if (auto p = first_plain(w, "b"); p != std::string::npos) c.vary_b = true, c.mult_b = multiplier_after(w, p, 1);
      if (w.find("cell") != std::string::npos) c.vary_cell = true;
      label_lists(w, c.vary_labels);
    } else if (key == "FIX_") {
      // A later FIX_ line replaces the species of an earlier one, and at most ten are kept.
      c.fix_species.clear();
      for (const auto& word : text::words_of(w.size() > 7 ? w.substr(7) : ""))
        if (c.fix_species.size() < 10) c.fix_species.push_back(word.substr(0, 4));
    } else if (key == "SAME") {
      c.same_pairs.clear();
      c.same_numbers.clear();
      const auto words = text::words_of(w.size() > 9 ? w.substr(9) : "");
      // Words are taken two by two, ten pairs at most. An odd last word is dropped, so five words
      // give two pairs.
      for (std::size_t i = 0; i + 1 < std::min<std::size_t>(words.size(), 20); i += 2) {
        c.same_pairs.emplace_back(words[i].substr(0, 12), words[i + 1].substr(0, 12));
        // Incremented before use: with Maximum_Lcode at 14, two pairs get 15 and 16. same_numbers
        // stays parallel to same_pairs.
        c.same_numbers.push_back(++m.Maximum_Lcode);
      }
      for (char& ch : stored)
        if (ch == '-') ch = ' ';
    } else if (key == "FIX ") {
      if (first_plain(w, "xyz") != std::string::npos) c.fix_xyz = true;
      if (first_plain(w, "b") != std::string::npos) c.fix_b = true;
      if (w.find("cell") != std::string::npos) c.fix_cell = true;
      label_lists(w, c.fix_labels);
    }
  }
  return c;
}

}  // namespace Main_Codes

/*
 * Translates between the place of a parameter (atom, k-vector, domain, phase in a pattern, or
 * pattern) and its readable name. The writers pick a word from the slot and from settings such as
 * Jbt, Irf and Uni, then append "_ph" and "_pat" suffixes. Decode_Parameter_Name goes the other
 * way: it cuts off the last suffixes and looks the head up in word tables. Those tables repeat the
 * words and slot arithmetic of the writers, so a change on one side has to be made on the other.
 * Build_Parameter_Names and List_All_Parameter_Names run the writers over a whole model.
 */
#include "main/codes/parameter_names.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "lib/maths/strings/text_helpers.h"
#include "main/codes/refinement_codes.h"

namespace Main_Codes {

namespace {

using Run_Model::Control_File_Model;

// A formatted name that does not fit ends in " ..?".
std::string fitted(const std::string& name, int length) {
  // A negative length counts as 0. At length 10, "Biso_Fe123_ph1" keeps its first 6 characters and
  // becomes "Biso_F ..?". At 4 or less only the start of the marker is left.
  const std::size_t len = static_cast<std::size_t>(std::max(length, 0));
  if (name.size() <= len) return name;
  if (len <= 4) return std::string(" ..?").substr(0, len);
  return text::rtrim(name.substr(0, len - 4)) + " ..?";
}

std::string num(long long v) { return std::to_string(v); }

std::string ph(int phase) { return "_ph" + num(phase); }

// Names atom slots 6 to 15, whose meaning depends on the phase. The tests run from the most
// specific setting to the general one: Isy -2, then Hel 2, then Jbt, with the table "other" as the
// fallback. The slot must be in 6 to 15, since it indexes the ten-word tables directly; with Jbt
// 5, slot 9 gives index 3, "PhCon_".
std::string moment_word(const Run_Model::Phase_Record& p, float magph, int slot) {
  static const char* isy[] = {"C1_", "C2_", "C3_", "C4_", "C5_", "C6_", nullptr, "C7_", "C8_", "C9_"};
  static const char* hel[] = {"Mr_", "Mi_", "HChi_", "HPhi_", "HThet_"};
  static const char* j1[] = {"Rx_", "Ry_", "Rz_", "Ix_", "Iy_", "Iz_", "Mphas_", "bet11_", "bet22_", "bet33_"};
  static const char* jm1[] = {"Rmom_", "RPhi_", "RThet_", "Imon_", "IPhi_", "IThet_", "Mphas_", "bet11_", "bet22_", "bet33_"};
  static const char* j5[] = {"Rmom_", "RPhi_", "Mphas_", "PhCon_", "ThCon_", "PhiIn_", "X_RGB_", "bet11_", "bet22_", "bet33_"};
  static const char* jm6s[] = {"Rmom_", "RPhi_", "RThet_"};
  static const char* jm6[] = {"Rx_", "Ry_", "Rz_", "Dm_In_", "TheIn_", "PhiIn_", "X_RGB_", "bet11_", "bet22_", "bet33_"};
  static const char* other[] = {"Rmom_", "ThRGB_", "PhRGB_", "Dm_In_", "TheIn_", "PhiIn_", "X_RGB_", "bet11_", "bet22_", "bet33_"};
  static const char* rgb[] = {"Y_RGB_", "Z_RGB_", "ChRGB_"};
  const int i = slot - 6;
  // Crystal-and-magnetic atoms keep betas in slots 13..15.
  if (p.Isy == -2 && isy[i] && !(std::abs(p.Jbt) == 10 && i >= 7)) return isy[i];
  // hel has five words only, so slots 11 to 15 of such a phase go on to the Jbt tables.
  if (p.Hel == 2 && i < 5) return hel[i];
  const int j = p.Jbt;
  if (j == 1 || j == 10) return j1[i];
  if (j == -1 || j == -10) return jm1[i];
  if (j == 5) return j5[i];
  // magph is the atom's parameter 12. Above 1 it turns the first three words from
  // Cartesian-looking Rx_, Ry_, Rz_ into Rmom_, RPhi_, RThet_; the other slots keep their words.
  if (j == -6) return (i < 3 && magph > 1.0f) ? jm6s[i] : jm6[i];
  if (i >= 7 && std::abs(j) == 4) return rgb[i - 7];
  return other[i];
}

// Numbers the scale factors, which are scattered over the slots: 1 to 5, 12, 20 to 34 and 36 to
// 38. Slot 20 is Scale7 and slot 36 is Scale22; the offset grows from 13 to 14 because slot 35 is
// not a scale. With domains the first stays "Scale" and the others count one lower, so slot 20 is
// Dom_x6. An empty result sends the caller on to its ordinary words.
std::string scale_or_domain(int slot, bool domains) {
  auto word = [&](int scale_n, int dom_n) { return domains ? (dom_n == 0 ? std::string("Scale") : "Dom_x" + num(dom_n)) : "Scale" + num(scale_n); };
  if (slot == 1) return word(1, 0);
  if (slot >= 2 && slot <= 5) return word(slot, slot - 1);
  if (slot == 12) return word(6, 5);
  if (slot >= 20 && slot <= 32) return word(slot - 13, slot - 14);
  if (slot == 33 || slot == 34) return word(slot - 13, slot - 14);
  if (slot >= 36 && slot <= 38) return word(slot - 14, slot - 15);
  return "";
}

// Gives the word of a fixed slot without suffixes; an empty string means the slot has no name in
// this kind of pattern. The time-of-flight Beta0 is tested ahead of the Irf 4 block, which would
// otherwise claim slot 35 as x-Lamb1_2. Irf 4 slots that this block leaves unnamed, such as the
// cell in 6 to 11, go on to the general switch.
std::string fixed_phase_word(const Control_File_Model& m, int phase, int slot, int pattern) {
  const auto& pp = m.In_Pattern(phase, pattern);
  const auto& p = m.Phase(phase);
  const int uni = m.Pattern(pattern).Uni, npr = pp.Npr_Phase;
  const bool ii = std::abs(pp.Irf) == 4;
  // The width terms of an energy pattern are the Caglioti terms in E: a
  // refined parameter without a name could not be told in the listing.
  const bool cw = uni == 0 || uni == 2, tof = uni == 1;
  if (slot == 35 && tof) return "Beta0";
  if (ii) {
    if (slot >= 13 && slot <= 19) return "Ext" + num(slot - 12);
    if (slot == 35) return "x-Lamb1_2";
    if (slot == 39) return "Chir_frac";
    if (slot == 40) return "";
    const std::string w = scale_or_domain(slot, p.N_Domains != 0);
    if (!w.empty()) return w;
  }
  static const char* cell[] = {"Cell_A", "Cell_B", "Cell_C", "Cell_D", "Cell_E", "Cell_F"};
  // For a Uni other than 0, 1 or 2 both tof and cw are false, and slots 3 to 5 and 15 to 17 stay
  // without a name.
  switch (slot) {
    case 1: return "Scale";
    case 2: return "Bover";
    case 3: return tof ? "Sig-2" : cw ? (npr == 11 ? "U-left" : "U-Cagl") : "";
    case 4: return tof ? "Sig-1" : cw ? (npr == 11 ? "V-left" : "V-Cagl") : "";
    case 5: return tof ? "Sig-0" : cw ? (npr == 11 ? "W-left" : "W-Cagl") : "";
    case 12: return "Or1";
    case 13: return "Or2";
    case 14: return tof ? "Alpha0" : "Asym1";
    case 15: return tof ? "XTOF" : cw ? (npr == 11 ? "X-left" : "X-tan") : "";
    case 16: return tof ? "YTOF" : cw ? (npr == 11 ? "Y-left" : "Y-cos") : "";
    case 17: return tof ? "ExtTOF" : cw ? (npr == 5 || npr == 12 ? "EtaPV" : npr == 6 ? "MPears" : "") : "";
    case 18: return "Strain1";
    case 19: return "Strain2";
    case 33: return "LorStr";
    case 34: return tof ? "Z1" : "G-Size";
    case 35: return "Asym2";
    case 36: return tof ? "Alpha1" : "Asym3";
    case 37: return tof ? "Beta1" : "Asym4";
    case 41: return tof ? "TOF_Abs1" : (npr == 7 || npr == 12) ? "SL_asym" : "Shp1";
    case 42: return tof ? "TOF_Abs2" : (npr == 7 || npr == 12) ? "DL_asym" : "Shp2";
    case 43: return "U-Lam2";
    case 44: return "V-Lam2";
    case 45: return "W-Lam2";
    case 95: return "phZero";
    case 96: return "phSyCos";
    case 97: return "phSySin";
    default: break;
  }
  if (slot >= 6 && slot <= 11) return cell[slot - 6];
  // Strain1 and Strain2 sit in slots 18 and 19, so the numbering resumes here: slot 20 is Strain3
  // and slot 32 is Strain15.
  if (slot >= 20 && slot <= 32) return "Strain" + num(slot - 17);
  if (slot >= 38 && slot <= 40) return "Shift" + num(slot - 37);
  if (slot >= 46 && slot <= 51) {
    static const char* t[] = {"Gam-2", "Gam-1", "Gam-0", "LStr", "LSiz", "Z0"};
    static const char* c[] = {"U-Rght", "V-Rght", "W-Rght", "EtaRght0", "X-Rght", "L-Size"};
    return tof ? t[slot - 46] : c[slot - 46];
  }
  if (slot >= 52 && slot <= 59) return "Size" + num(slot - 50);
  if (slot >= 60 && slot <= 63) {
    static const char* t[] = {"Alph0t", "Beta0t", "Alph1t", "Beta1t"};
    return t[slot - 60];
  }
  if (slot >= 64 && slot <= 84) {
    const int k = slot - 63;
    // With ModS of 100 or more in size the 21 shifts split in two groups: slots 64 to 69 are
    // D2_Shf1 to 6 and slots 70 to 84 are D4_Shf1 to 15.
    if (std::abs(p.ModS) < 100) return "Shf" + num(k);
    return k <= 6 ? "D2_Shf" + num(k) : "D4_Shf" + num(k - 6);
  }
  if (slot >= 85 && slot <= 94) {
    const int k = slot - 84;
    // Two kinds alternate: slot 85 is PO_MDol_1, slot 86 is PO_Frac_1 and slot 94 is PO_Frac_5.
    return k % 2 == 0 ? "PO_Frac_" + num(k / 2) : "PO_MDol_" + num((k + 1) / 2);
  }
  return "";
}

}  // namespace

// The atom index runs through all phases, so callers add Atom_Offset to the index within the
// phase. Slot 4 of atom "Fe1" in phase 2 gives "Biso_Fe1_ph2". A slot outside 1 to NAT_P gives an
// empty name.
std::string Atom_Parameter_Name(const Control_File_Model& m, int atom, int slot, int phase, int length) {
  if (slot < 1 || slot > Run_Model::NAT_P) return "";
  const auto& a = m.Atom(atom);
  std::string word;
  static const char* first[] = {"X_", "Y_", "Z_", "Biso_", "Occ_"};
  if (slot <= 5) word = first[slot - 1];
  else if (slot <= 15) word = moment_word(m.Phase(phase), a.Slots.Par(12), slot);
  else if (slot <= Form_Factor_Slot_0) word = slot == 16 ? "bet12_" : slot == 17 ? "bet13_" : "bet23_";
  else word = "FF" + num(slot - Form_Factor_Slot_0) + "_";
  return fitted(word + text::rtrim(a.Atom_Lab) + ph(phase), length);
}

// Component 2 of vector 1 in phase 3 is "Ky_1_ph3". A component outside 1 to 3 gets a visible
// "unknown" name instead of an index past the table.
std::string Kvector_Parameter_Name(int phase, int vector, int component, int length) {
  static const char* w[] = {"Kx_", "Ky_", "Kz_"};
  if (component < 1 || component > 3) return fitted("PVK_unknown" + num(vector) + ph(phase), length);
  return fitted(w[component - 1] + num(vector) + ph(phase), length);
}

std::string Domain_Parameter_Name(int phase, int slot, int domain, int length) {
  const std::string w = slot == 1 ? "Pop_MagD_" : slot == 2 ? "Pop_Chir_MagD_" : "PMagD_unknown";
  return fitted(w + num(domain) + ph(phase), length);
}

// The slots come in three layers: fixed ones up to Last_Fixed_Phase_Slot, then the further
// parameters with names of their own up to Last_Par_Slot, then groups of five for the special
// reflections. An empty name is returned where a fixed slot has no word, or where the pattern has
// no such reflections.
std::string Phase_Pattern_Parameter_Name(const Control_File_Model& m, int phase, int slot, int pattern, int length) {
  const std::string suffix = "_ph" + num(phase) + "_pat" + num(pattern);
  if (slot <= 0) return fitted("PAR_unknown" + suffix, length);
  if (slot <= Last_Fixed_Phase_Slot) {
    const std::string w = fixed_phase_word(m, phase, slot, pattern);
    if (w.empty()) return "";
    // Names from this slot on are cut at length without the " ..?" marker, as are the further
    // names below.
    if (slot >= First_Phase_Shift_Slot) return (w + suffix).substr(0, static_cast<std::size_t>(length));
    return fitted(w + suffix, length);
  }
  const auto& p = m.Phase(phase);
  const int last = p.Last_Par_Slot;
  if (p.Furth > 0 && slot <= last) {
    const int f = slot - Last_Fixed_Phase_Slot;
    // A slot with no stored further name yields the bare suffix.
    const std::string name = f <= static_cast<int>(p.Further_Name.size()) ? text::rtrim(p.Further_Name[static_cast<std::size_t>(f - 1)]) : "";
    return (name + suffix).substr(0, static_cast<std::size_t>(length));
  }
  const int mm = slot - last;
  if (m.In_Pattern(phase, pattern).Nsp_Ref < 1 || mm < 1) return "";
  static const char* w[] = {"DYG2_ref", "DHG2_ref", "DHLo_ref", "Shft_ref", "DUS1_ref"};
  // mm counts from 1 and DYG2 comes first in the table because the fifth of a group has remainder
  // 0. So mm 5 is DYG2_ref1 and mm 6 is DHG2_ref2.
  return fitted(w[mm % 5] + num((mm - 1) / 5 + 1) + suffix, length);
}

namespace {

// Pairs a name word with its slot. Several words may share a slot, since the writers name one slot
// differently for different settings; decoding accepts each of them whatever the settings are.
struct Word {
  const char* text;
  int slot;
};

// Atom words; "FF" takes its index.
constexpr Word Atom_Words[] = {
    {"X_", 1},      {"Y_", 2},      {"Z_", 3},      {"Biso_", 4},   {"Occ_", 5},    {"C1_", 6},     {"Rx_", 6},
    {"Rmom_", 6},   {"Mr_", 6},     {"C2_", 7},     {"Ry_", 7},     {"RPhi_", 7},   {"ThRGB_", 7},  {"Mi_", 7},
    {"C3_", 8},     {"Rz_", 8},     {"RThet_", 8},  {"PhRGB_", 8},  {"HChi_", 8},   {"C4_", 9},     {"Ix_", 9},
    {"Imon_", 9},   {"Dm_In_", 9},  {"HPhi_", 9},   {"C5_", 10},    {"Iy_", 10},    {"IPhi_", 10},  {"TheIn_", 10},
    {"HThet_", 10}, {"C6_", 11},    {"Iz_", 11},    {"IThet_", 11}, {"PhiIn_", 11}, {"Mphas_", Moment_Phase_Slot},
    {"X_RGB_", 12},
    {"C7_", 13},    {"bet11_", 13}, {"Y_RGB_", 13}, {"C8_", 14},    {"bet22_", 14}, {"Z_RGB_", 14}, {"C9_", 15},
    {"bet33_", 15}, {"ChRGB_", 15}, {"bet12_", 16}, {"bet13_", 17}, {"bet23_", 18}, {"FF", Form_Factor_Slot_0 + 1}};

// Compared whole, in upper case, with the text before "_pat". Background names are not listed, as
// they carry a number and are read apart.
constexpr Word Pattern_Words[] = {{"Zero", 1},     {"SyCos", 2},    {"Dtt1", 2},     {"SySin", 3},       {"Dtt2", 3},
                                  {"Ztherm", 4},   {"Dtt1t", 5},    {"Dtt2t", 6},    {"Xcross", 7},      {"Wcross", 8},
                                  {"Lambda", 9},   {"TOF_2Theta", 9}, {"P0_mabs", 10}, {"Cp_mabs", 11},  {"Tau_mabs", 12},
                                  {"Lambda_rat", 13}};

// These are tried before Phase_Families. They hold the numbered names that break the regular step,
// such as Scale1 to Scale6 and Scale20 to Scale24.
constexpr Word Phase_Words[] = {
    {"Scale1", 1},     {"Scale", 1},     {"Scale2", 2},    {"Bover", 2},    {"Scale3", 3},   {"Sig-2", 3},
    {"U-left", 3},     {"U-cagl", 3},    {"Scale4", 4},    {"Sig-1", 4},    {"V-left", 4},   {"V-cagl", 4},
    {"Scale5", 5},     {"Sig-0", 5},     {"W-left", 5},    {"W-cagl", 5},   {"Cell_A", 6},   {"Cell_B", 7},
    {"Cell_C", 8},     {"Cell_D", 9},    {"Cell_E", 10},   {"Cell_F", 11},  {"Scale6", 12},  {"Or1", 12},
    {"Ext1", 13},      {"Or2", 13},      {"Ext2", 14},     {"Alpha0", 14},  {"Asym1", 14},   {"Ext3", 15},
    {"XTOF", 15},      {"X-left", 15},   {"X-tan", 15},    {"Ext4", 16},    {"YTOF", 16},    {"Y-left", 16},
    {"Y-cos", 16},     {"Ext5", 17},     {"ExtTOF", 17},   {"EtaPV", 17},   {"MPears", 17},  {"Ext6", 18},
    {"Strain1", 18},   {"Ext7", 19},     {"Strain2", 19},  {"LorStr", 33},  {"Scale20", 33}, {"Z1", 34},
    {"G-Size", 34},    {"Scale21", 34},  {"Beta0", 35},    {"Asym2", 35},   {"Alpha1", 36},  {"Asym3", 36},
    {"Scale22", 36},   {"Beta1", 37},    {"Asym4", 37},    {"Scale23", 37}, {"Shift1", 38},  {"Scale24", 38},
    {"Shift2", 39},    {"Shift3", 40},   {"TOF_Abs1", 41}, {"SL_asym", 41}, {"Shp1", 41},    {"TOF_Abs2", 42},
    {"DL_asym", 42},   {"Shp2", 42},     {"U-Lam2", 43},   {"V-Lam2", 44},  {"W-Lam2", 45},  {"Gam-2", 46},
    {"U-Rght", 46},    {"Gam-1", 47},    {"V-Rght", 47},   {"Gam-0", 48},   {"W-Rght", 48},  {"LStr", 49},
    {"EtaRght0", 49},  {"LSiz", 50},     {"X-Rght", 50},   {"Z0", 51},      {"L-Size", 51},  {"Size1", 51},
    {"Alph0t", 60},    {"Beta0t", 61},   {"Alph1t", 62},   {"Beta1t", 63},  {"phZero", 95},  {"phSyCos", 96},
    {"phSySin", 97}};

// Families whose index follows the word: slot = first + step * (n - 1), n = 1..count.
struct Family {
  const char* text;
  int first, step, count;
};
// The two PO families interleave, hence step 2: PO_Frac_3 is 86 + 2 * 2 = 90.
constexpr Family Phase_Families[] = {{"Strain", 20, 1, 13},  // Strain3..Strain15
                                     {"Scale", 20, 1, 13},   // Scale7..Scale19
                                     {"Size", 52, 1, 8},     // Size2..Size9
                                     {"Shf", 64, 1, 21},     {"D2_Shf", 64, 1, 6}, {"D4_Shf", 70, 1, 15},
                                     {"PO_MDol_", 85, 2, 5}, {"PO_Frac_", 86, 2, 5}};
// The index where the family's numbering starts (Strain3, Scale7, Size2).
int family_base(const Family& f) {
  // Subtracting this base turns the written number into a count from 1: Scale9 is 9 - 7 + 1 = 3,
  // which is slot 20 + 2 = 22.
  const std::string t = f.text;
  return t == "Strain" ? 3 : t == "Scale" ? 7 : t == "Size" ? 2 : 1;
}

// The position k of a word is its offset in a group of five slots, so the order must match what
// Phase_Pattern_Parameter_Name gives for mm 1 to 5. The words are in upper case because they are
// compared with an upper-case head.
constexpr const char* Reflection_Words[] = {"DHG2_REF", "DHLO_REF", "SHFT_REF", "DUS1_REF", "DYG2_REF"};

bool starts_with(const std::string& s, const std::string& w) { return s.compare(0, w.size(), w) == 0; }

// An integer read from a text: blanks around it allowed, nothing else.
struct Number_Reader {
  // Refers to the caller's status, so a failed read is reported without a check after each call.
  int& status;
  bool ok = true;  // the last read
  int read(const std::string& t) {
    const std::string v = text::strip(t);
    int st = 0, value = 0;
    if (v.empty()) {
      st = Name_No_Number;
    } else {
      std::size_t used = 0;
      try {
        // std::stoi throws when there are no digits or the value does not fit an int, and it stops
        // quietly at the first odd character. Comparing used with the full length catches both:
        // "12a" uses 2 of 3 characters and counts as a bad number with value 0.
        value = std::stoi(v, &used);
      } catch (...) {
        used = 0;
      }
      if (used != v.size()) st = Name_Bad_Number, value = 0;
    }
    ok = st == 0;
    if (status == 0) status = st;  // the first failure stands
    return value;
  }
};

// The slot of an exact head among the words and families of a phase in a pattern.
int phase_word_slot(const std::string& head, Number_Reader& numbers) {
  // Whole words go first; only then is the head split into a family word and a number.
  for (const Word& w : Phase_Words)
    if (head == text::upper(w.text)) return w.slot;
  for (const Family& f : Phase_Families) {
    const std::string w = text::upper(f.text);
    if (!starts_with(head, w) || head.size() == w.size()) continue;
    const std::string rest = head.substr(w.size());
    // Only digits may follow, which keeps out signs that the number reader would accept. A number
    // beyond the family's count leads to 0, and the caller goes on to the further and reflection
    // names.
    if (rest.find_first_not_of("0123456789") != std::string::npos) continue;
    const int n = numbers.read(rest) - family_base(f) + 1;
    if (n >= 1 && n <= f.count) return f.first + f.step * (n - 1);
  }
  return 0;
}

}  // namespace

// The suffixes decide the kind of place, and each kind then has its own branch. A refusal returns
// an empty place with Name_Not_Recognised, even over an earlier number error. A bad number alone
// does not stop the decoding: the place may come back partly filled, with 0 for that number, so
// callers must look at status first.
Parameter_Place Decode_Parameter_Name(const Control_File_Model& m, const std::string& name, int& status) {
  status = 0;
  Parameter_Place r;
  const std::string s = text::strip(name);
  // Words are matched in upper case through key, while s keeps its case for the suffixes and atom
  // labels. Positions found in s are used on key too, so both must keep the same length.
  const std::string key = text::upper(s);
  Number_Reader numbers{status};
  auto refused = [&status] {
    status = Name_Not_Recognised;
    return Parameter_Place{};
  };
  // The suffixes are the last ones: a label or a further name may hold the same letters.
  const std::size_t pat = s.rfind("_pat");
  // In "Scale_ph1_pat2" pat is 9 and ph is 5; the phase suffix must come before the pattern
  // suffix. With pat at 0, pat - 1 would wrap round and search the whole text, so that case is set
  // apart.
  const std::size_t ph = pat == std::string::npos ? s.rfind("_ph") : pat == 0 ? std::string::npos : s.rfind("_ph", pat - 1);
  const std::string two = s.substr(0, 2);
  if (pat != std::string::npos) r.kind = ph != std::string::npos ? Phase_Pattern_Place : Pattern_Place;
  else r.kind = two == "Kx" || two == "Ky" || two == "Kz" ? Kvector_Place : Atom_Place;

  if (r.kind == Pattern_Place) {
    r.pattern = numbers.read(s.substr(pat + 4));
    const std::string head = key.substr(0, pat);
    for (const Word& w : Pattern_Words)
      if (head == text::upper(w.text)) r.slot = w.slot;
    if (r.slot == 0) {
      if (!starts_with(head, "BCK_")) return refused();
      const int n = numbers.read(s.substr(4, pat - 4));
      // Background numbers start at 0: Bck_0 is slot Background_Slot_0 itself, and the last one
      // allowed lands on NGL. A number that does not read is not refused here; slot stays 0 and
      // status tells why.
      if (numbers.ok && (n < 0 || n + Background_Slot_0 > Run_Model::NGL)) return refused();
      r.slot = numbers.ok ? n + Background_Slot_0 : 0;
    }
    return r;
  }
  if (ph == std::string::npos) return refused();
  if (r.kind == Kvector_Place) {
    r.slot = two == "Kx" ? 1 : two == "Ky" ? 2 : 3;
    if (s.size() < 3 || s[2] != '_') return refused();
    r.phase = numbers.read(s.substr(ph + 3));
    // For "Ky_2_ph1" ph is 4 and the vector is the "2" at position 3. In "Kx_ph1" ph is 2 and ph -
    // 3 would wrap, so an empty text is read and reported as a missing number.
    r.vector = numbers.read(ph > 3 ? s.substr(3, ph - 3) : "");
    return r;
  }
  if (r.kind == Atom_Place) {
    r.phase = numbers.read(s.substr(ph + 3));
    const Word* word = nullptr;
    for (const Word& w : Atom_Words) {
      const std::string u = text::upper(w.text);
      // The longest fitting word wins, otherwise "X_RGB_Fe1_ph1" would be read as X_ of an atom
      // "RGB_Fe1". The word must also end before the phase suffix.
      if (starts_with(key, u) && u.size() <= ph && (!word || u.size() > std::string(word->text).size())) word = &w;
    }
    if (!word) return refused();
    std::size_t label_at = std::string(word->text).size();
    r.slot = word->slot;
    // The form factor index stands between "FF" and the first underscore, and the label begins
    // after that. In "FF3_Fe1_ph1" the index is 3 and the label "Fe1".
    if (r.slot == Form_Factor_Slot_0 + 1) {
      const std::size_t us = s.find('_');
      if (us == std::string::npos || us >= ph) return refused();
      const int n = numbers.read(s.substr(2, us - 2));
      if (!numbers.ok || n < 1 || n > Run_Model::NAT_P - Form_Factor_Slot_0) return refused();
      r.slot = n + Form_Factor_Slot_0;
      label_at = us + 1;
    }
    // The phase is used as an index from here on, so an unread number, which gives 0, is refused
    // at this point.
    if (r.phase < 1 || r.phase > m.Nph || r.phase > m.Phase_Count()) return refused();
    // moment_word has Mphas_ at slot 8 in the table for Jbt 5 and at slot 12 in those for Jbt 1,
    // -1, 10 and -10. The word table can hold only one slot, so the phase has to decide.
    if (r.slot == Moment_Phase_Slot && std::string(word->text) == "Mphas_" && m.Phase(r.phase).Jbt == Conical_Jbt)
      r.slot = Conical_Moment_Phase_Slot;
    const std::string label = s.substr(label_at, ph - label_at);
    // Labels are compared with case. If two atoms of the phase share a label, the first one is
    // returned.
    const int first = m.Atom_Offset(r.phase);
    for (int i = 1; i <= m.Phase(r.phase).Nat && first + i <= m.Atom_Count(); ++i)
      if (!label.empty() && text::rtrim(m.Atom(first + i).Atom_Lab) == label) {
        r.atom = first + i;
        return r;
      }
    return refused();
  }
  // A phase in a pattern.
  r.phase = numbers.read(s.substr(ph + 3, pat - ph - 3));
  r.pattern = numbers.read(s.substr(pat + 4));
  const std::string head = key.substr(0, ph);
  r.slot = phase_word_slot(head, numbers);
  // Checks that both records exist, because the rows of in_pattern may differ in length. Without
  // them only the fixed words can be decoded, as the names below need the phase and its pattern
  // record.
  const bool held = r.phase >= 1 && r.phase <= m.Phase_Count() && r.pattern >= 1 &&
                    r.phase <= static_cast<int>(m.in_pattern.size()) &&
                    r.pattern <= static_cast<int>(m.in_pattern[static_cast<std::size_t>(r.phase - 1)].size());
  if (r.slot == 0 && held) {
    const auto& p = m.Phase(r.phase);
    for (int g = 1; g <= p.Furth && g <= static_cast<int>(p.Further_Name.size()); ++g)
      if (!text::rtrim(p.Further_Name[static_cast<std::size_t>(g - 1)]).empty() &&
          head == text::upper(text::rtrim(p.Further_Name[static_cast<std::size_t>(g - 1)]))) {
        // The place of the name in Further_Name gives the slot, counted on from the last fixed
        // one. When names repeat, the first match stands.
        r.slot = Last_Fixed_Phase_Slot + g;
        break;
      }
    if (r.slot == 0 && m.In_Pattern(r.phase, r.pattern).Nsp_Ref != 0) {
      for (int k = 0; k < 5 && r.slot == 0; ++k) {
        const std::string w = Reflection_Words[k];
        if (!starts_with(head, w) || head.size() == w.size()) continue;
        const std::string rest = head.substr(w.size());
        if (rest.find_first_not_of("0123456789") != std::string::npos) continue;
        const int n = numbers.read(rest);
        // Reverses the reflection numbering of Phase_Pattern_Parameter_Name: DHLo_ref2 has k 1 and
        // n 2, giving Last_Par_Slot + 5 + 2, which is mm 7 there.
        const int slot = p.Last_Par_Slot + 5 * (n - 1) + k + 1;
        if (n >= 1 && slot <= Run_Model::MPAR) r.slot = slot;
      }
    }
  }
  if (r.slot == 0) return refused();
  return r;
}

// Builds a Fortran format with fields just wide enough for two indices: n 12 and m 3 give
// "(a,i2,a,i1)". For n below 1 the caller's format is left as it was.
void Index_Format(int n, int m, std::string& format) {
  if (n < 1) return;
  const int wn = n <= 9 ? 1 : n <= 99 ? 2 : 3;
  const int wm = m <= 9 ? 1 : 2;
  format = "(a,i" + num(wn) + ",a,i" + num(wm) + ")";
}

std::string Pattern_Parameter_Name(const Control_File_Model& m, int slot, int pattern, int length) {
  const int uni = m.Pattern(pattern).Uni;
  const std::string pat = "_pat" + num(pattern);
  if (uni == 10) {
    if (slot <= 0) return "";
    const std::string word = slot <= 11 ? "Laue_DEff_" : slot <= 39 ? "Laue_Abs_" : "Laue_flux_";
    // The second and third groups count from 0, so slot 12 is Laue_Abs_0 and slot 40 is
    // Laue_flux_0, while the first group counts from 1.
    const int n = slot <= 11 ? slot : slot <= 39 ? slot - 12 : slot - 40;
    return fitted(word + num(n) + pat, length);  // an index 0 is written as 0
  }
  if (slot <= 0) return fitted("GLB_unknown_pat" + num(pattern), length);
  static const char* cw[] = {"Zero", "SyCos", "SySin", "Ztherm", "Dtt1t", "Dtt2t", "Xcross", "Wcross", "Lambda",
                             "P0_mabs", "Cp_mabs", "Tau_mabs", "Lambda_rat"};
  // cw has 13 words and is indexed without a further check, so this holds only while
  // Background_Slot_0 is at most 14.
  if (slot < Background_Slot_0) {
    std::string w = cw[slot - 1];
    // Three slots change their word when Uni is not 0. Pattern_Words lists both forms, so either
    // one decodes to the same slot.
    if (uni != 0 && slot == 2) w = "Dtt1";
    if (uni != 0 && slot == 3) w = "Dtt2";
    if (uni != 0 && slot == 9) w = "TOF_2Theta";
    return fitted(w + pat, length);
  }
  return fitted("Bck_" + num(slot - Background_Slot_0) + pat, length);
}

namespace {

// Takes the stored number once the codes have been decoded and otherwise works it out from the raw
// code, so names can be built before or after that step.
int number_of(const Control_File_Model& m, float code, int decoded) {
  return m.Codes_Decoded ? decoded : Decode_Code(code).number;
}

}  // namespace

// Fills NAMPAR so that entry r - 1 names refined parameter r. Parameters tied together share a
// number, and the first place visited names it: atoms, k-vectors and domains of each phase, then
// phases in patterns, then patterns. Changing the order of the loops changes the names of tied
// parameters. Numbers no place carries keep their former entry.
void Build_Parameter_Names(Control_File_Model& m, int n) {
  if (n < 1) return;
  auto& names = m.Arrays.NAMPAR;
  // The table grows but is not shortened, so entries beyond n may remain from an earlier call.
  if (static_cast<int>(names.size()) < n) names.resize(static_cast<std::size_t>(n));
  std::vector<bool> marked(static_cast<std::size_t>(n) + 1, false);
  auto offer = [&](int r, auto build) {
    // Numbers outside 1 to n are passed over. The name is built through a callback after this
    // test, so no text is formed for a place that loses.
    if (r < 1 || r > n || marked[static_cast<std::size_t>(r)]) return;
    names[static_cast<std::size_t>(r - 1)] = text::fit(build(), 20);
    marked[static_cast<std::size_t>(r)] = true;
  };
  for (int p = 1; p <= m.Nph && p <= m.Phase_Count(); ++p) {
    const auto& ph = m.Phase(p);
    const int off = m.Atom_Offset(p);
    for (int i = 1; i <= ph.Nat && off + i <= m.Atom_Count(); ++i) {
      const auto& s = m.Atom(off + i).Slots;
      for (int sl = 1; sl <= Run_Model::NAT_P; ++sl)
        offer(number_of(m, s.Code(sl), s.Num(sl)), [&] { return Atom_Parameter_Name(m, off + i, sl, p); });
    }
    // Bounded by both the stored codes and Nvk, with a negative Nvk counted as 0 before the cast
    // to an unsigned type.
    const std::size_t nvk = std::min(ph.Kvec_Code.size(), static_cast<std::size_t>(std::max(ph.Nvk, 0)));
    for (std::size_t v = 0; v < nvk; ++v)
      for (int c = 0; c < 3; ++c) {
        const int dec = v < ph.Kvec_Num.size() ? ph.Kvec_Num[v][static_cast<std::size_t>(c)] : 0;
        offer(number_of(m, ph.Kvec_Code[v][static_cast<std::size_t>(c)], dec),
              [&] { return Kvector_Parameter_Name(p, static_cast<int>(v) + 1, c + 1); });
      }
    // Dom_Set is a 1-based choice among three domain sets; another value means that no domain
    // names are offered for the phase.
    if (ph.Dom_Set >= 1 && ph.Dom_Set <= 3) {
      const auto& set = m.Mag_Domain_Set[static_cast<std::size_t>(ph.Dom_Set - 1)];
      for (int d = 0; d < set.N_Dom; ++d)
        for (int sl = 0; sl < 2; ++sl)
          offer(number_of(m, set.Dom_Pop_Code[static_cast<std::size_t>(d)][static_cast<std::size_t>(sl)],
                          set.Dom_Pop_Num[static_cast<std::size_t>(d)][static_cast<std::size_t>(sl)]),
                [&] { return Domain_Parameter_Name(p, sl + 1, d + 1); });
    }
  }
  for (int k = 1; k <= m.Npatt && k <= m.Pattern_Count(); ++k) {
    for (int p = 1; p <= m.Nph && p <= m.Phase_Count(); ++p) {
      if (p > static_cast<int>(m.in_pattern.size()) || k > static_cast<int>(m.in_pattern[static_cast<std::size_t>(p - 1)].size()))
        continue;
      const auto& s = m.In_Pattern(p, k).Slots;
      for (int sl = 1; sl <= s.Size(); ++sl)
        offer(number_of(m, s.Code(sl), s.Num(sl)), [&] { return Phase_Pattern_Parameter_Name(m, p, sl, k); });
    }
    const auto& pat = m.Pattern(k);
    for (int sl = 1; sl <= Run_Model::NGL; ++sl)
      offer(number_of(m, pat.Glb_Code[static_cast<std::size_t>(sl - 1)], pat.Glb_Num[static_cast<std::size_t>(sl - 1)]),
            [&] { return Pattern_Parameter_Name(m, sl, k); });
  }
}

// Lists names by slot whether or not the parameter is refined, with room for 30 characters. Slots
// without a name still add an empty entry. With Cry above 0 the pattern and k-vector names are
// left out, and the phases are listed for pattern 1 alone, slots 1 to 19.
std::vector<std::string> List_All_Parameter_Names(const Control_File_Model& m) {
  std::vector<std::string> out;
  auto background = [](const Run_Model::Pattern_Record& p) {
    // Nba_Sign 0 counts as plus. From 2 up the value is itself the number of background terms,
    // while 0 and some negative values stand for fixed counts: 0 gives six, listed as Bck_0 to
    // Bck_5.
    const int nba = p.Nba * (p.Nba_Sign == 0 ? 1 : p.Nba_Sign);
    if (nba >= 2) return nba;
    switch (nba) {
      case 0: return 6;
      case -1: return 18;
      case -3: return 12;
      case -4: return 18;
      default: return 0;
    }
  };
  if (m.Cry <= 0)
    for (int k = 1; k <= m.Npatt; ++k)
      for (int sl = 1; sl < Background_Slot_0 + background(m.Pattern(k)); ++sl) out.push_back(Pattern_Parameter_Name(m, sl, k, 30));
  for (int p = 1; p <= m.Nph; ++p) {
    const auto& ph = m.Phase(p);
    const int off = m.Atom_Offset(p);
    int s = 0;
    for (int i = 1; i <= ph.Nat; ++i) {
      const int nt = m.Atom(off + i).N_type;
      // Fifteen slots reach the Y_RGB_, Z_RGB_ and ChRGB_ words that moment_word gives when Jbt is
      // 4 or -4. The 18 used for types 2 and 3 ends at bet23_.
      if (nt == 0) s = std::abs(ph.Jbt) == 4 ? 15 : 5;
      else if (nt == 1) s = 12;
      else if (nt == 2 || nt == 3) s = 18;
      else if (nt == 4 || nt == 5) s = 32;
      for (int sl = 1; sl <= s; ++sl) out.push_back(Atom_Parameter_Name(m, off + i, sl, p, 30));
    }
    if (m.Cry <= 0) {
      // With the flag at "Y" only the first half of the vectors is listed, so Nvk 4 gives vectors
      // 1 and 2.
      const int nvk = ph.K_Equiv_Flag == "Y" ? ph.Nvk / 2 : ph.Nvk;
      for (int v = 1; v <= nvk; ++v)
        for (int c = 1; c <= 3; ++c) out.push_back(Kvector_Parameter_Name(p, v, c, 30));
    }
  }
  if (m.Cry <= 0) {
    for (int k = 1; k <= m.Npatt; ++k)
      for (int p = 1; p <= m.Nph; ++p)
        for (int sl = 1; sl <= Run_Model::MPAR; ++sl) out.push_back(Phase_Pattern_Parameter_Name(m, p, sl, k, 30));
  } else {
    for (int p = 1; p <= m.Nph; ++p)
      for (int sl = 1; sl <= 19; ++sl) out.push_back(Phase_Pattern_Parameter_Name(m, p, sl, 1, 30));
  }
  return out;
}

}  // namespace Main_Codes

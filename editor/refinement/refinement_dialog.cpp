// The refinement dialog (104): cycles, convergence, relaxation factors and
// weighting, the tabs of the patterns and phases, and the roads to the pages.
#include "editor/refinement/refinement_dialog.h"

#include <algorithm>
#include <cmath>

#include "editor/app/ovrin_window.h"
#include "editor/refinement/page_protocol.h"
#include "kits/wkit/wkit.h"
#include "kits/wkit/wkit_dialogs.h"

namespace Ovrin {
namespace {

using wkit::FieldState;

constexpr int Pattern_Tab_Control = 1051, Phase_Tab_Control = 1093;
// The dialog has room for this many tabs. Loops over the patterns stop at the smaller of this and
// the model's count.
constexpr int Patterns_Shown = 7, Phases_Shown = 8;

void state(int field, bool on) { wkit::WDialogFieldState(field, on ? FieldState::Enabled : FieldState::Disabled); }

// The position is 1-based so that it serves directly as a pattern or phase number, and 0 says that
// the page is not in the list.
int index_of(const auto& list, int page) {
  const auto it = std::find(list.begin(), list.end(), page);
  return it == list.end() ? 0 : static_cast<int>(it - list.begin()) + 1;
}

// The chosen button of a radio group as its 1-based index among `first`..: 0 none.
int chosen(int first) {
  // If the group starts at 1209 and button 1211 is set, the result is 3. Callers that store a
  // 0-based value subtract 1, so no choice becomes -1 and the old value is kept.
  int id = 0;
  wkit::WDialogGetRadioButton(first, id);
  return id >= first ? id - first + 1 : 0;
}

struct Working {
  int pattern = 0, phase = 0, chosen_pattern = 0;
};

// Writes the model into the dialog's own fields. store_own_fields reads the same ids back, so a
// change in one must be made in the other.
void fill_own_fields(const Editor_State& E) {
  const auto& m = E.Model;
  wkit::WDialogSelect(Refinement_Dialog);
  wkit::WDialogPutInteger(1045, m.NCY);
  wkit::WDialogPutReal(1049, m.Eps, "(f5.2)");
  wkit::WDialogPutReal(1052, m.Relax[0], "(f5.2)");
  // The ids do not follow the order of Relax: elements 0 to 3 belong to 1052, 1054, 1053 and 1055.
  wkit::WDialogPutReal(1054, m.Relax[1], "(f5.2)");
  wkit::WDialogPutReal(1053, m.Relax[2], "(f5.2)");
  wkit::WDialogPutReal(1055, m.Relax[3], "(f5.2)");
  // The menu counts from 1 and Dum from 0, so Dum = 2 is entry 3. The value 3 has no entry: it is
  // shown by the box, which closes the menu.
  if (m.Dum >= 0 && m.Dum <= 2) wkit::WDialogPutOption(1041, m.Dum + 1);
  if (m.Dum == 3) {
    wkit::WDialogPutCheckBox(1059, 1);
    state(1041, false);
  }
  if (m.Ias == 0) wkit::WDialogPutRadioButton(1212);
  if (m.Ias == 1) wkit::WDialogPutRadioButton(1213);
}

// OK of dialog 104: its own fields, read whole before any is stored.
bool store_own_fields(Editor_State& E) {
  auto& m = E.Model;
  wkit::WDialogSelect(Refinement_Dialog);
  // Takes away any older error, so that the test after the reads reports just these fields.
  wkit::take_dialog_error();
  int ncy = 0;
  double eps = 0, r[4] = {};
  wkit::WDialogGetInteger(1045, ncy);
  wkit::WDialogGetReal(1049, eps);
  wkit::WDialogGetReal(1052, r[0]);
  wkit::WDialogGetReal(1054, r[1]);
  wkit::WDialogGetReal(1053, r[2]);
  wkit::WDialogGetReal(1055, r[3]);
  const int ias = chosen(1212) - 1;
  int box = 0, entry = 0;
  std::string text;
  wkit::WDialogGetCheckBox(1059, box);
  wkit::WDialogGetMenu(1041, entry, text);
  std::vector<std::pair<int, int>> tabs;  // Ste, Iwg of the patterns shown
  // The tabs are read into a list, not into the patterns, because a later field may still be
  // undefined and the whole OK is then refused.
  for (int k = 1; k <= std::min(m.Npatt, Patterns_Shown); ++k) {
    wkit::WDialogSelect(Pattern_Tabs[static_cast<std::size_t>(k - 1)]);
    int ste = 0;
    wkit::WDialogGetInteger(1094, ste);
    tabs.emplace_back(ste, chosen(1209) - 1);
  }
  wkit::WDialogSelect(Refinement_Dialog);
  // One test covers the reads from the dialog and from the pattern tabs together. Nothing in the
  // model has changed at this point.
  if (wkit::take_dialog_error() != wkit::DialogError::None) {
    wkit::clear_error();
    Error_Box("Some fields are undefined");
    wkit::WDialogSelect(Refinement_Dialog);
    return false;
  }
  // make_tuple copies the values, so the comparison below sees the state before the assignments.
  const auto before = std::make_tuple(m.NCY, m.Eps, m.Relax, m.Ias, m.Dum);
  m.NCY = ncy;
  m.Eps = static_cast<float>(eps);
  for (int i = 0; i < 4; ++i) m.Relax[static_cast<std::size_t>(i)] = static_cast<float>(r[i]);
  if (ias >= 0) m.Ias = ias;
  // The box wins over the menu. Otherwise entry 2 gives Dum = 1, and without a chosen entry Dum
  // stays as it is.
  m.Dum = box == 1 ? 3 : (entry >= 1 ? entry - 1 : m.Dum);
  if (before != std::make_tuple(m.NCY, m.Eps, m.Relax, m.Ias, m.Dum)) E.Changed = true;
  for (std::size_t k = 0; k < tabs.size(); ++k) {
    auto& p = m.Pattern(static_cast<int>(k) + 1);
    if (p.Ste != tabs[k].first || (tabs[k].second >= 0 && p.Iwg != tabs[k].second)) E.Changed = true;
    p.Ste = tabs[k].first;
    // With no weighting button chosen the value is -1, and the pattern keeps its Iwg.
    if (tabs[k].second >= 0) p.Iwg = tabs[k].second;
  }
  return true;
}

// The model keeps size and sign apart: Nba = 5 with a negative sign gives -5, the form the tests
// on the kind of background use.
int signed_nba(const Run_Model::Pattern_Record& p) { return p.Nba_Sign < 0 ? -p.Nba : p.Nba; }

void pattern_button(Editor_State& E, int button, int p) {
  if (p < 1) return;
  if (button == 1125) {
    Open_Background_Page(E, p);
  } else if (button == 1127) {
    Dialog_Ref_Instrumental(E, p);
  } else if (button == 1126) {
    Dialog_Ref_Micro_Absorption(E, p);
  }
}

}  // namespace

void Open_Background_Page(Editor_State& E, int p) {
  // From 2 up and from -6 down the point list opens; from -5 to 1 the coefficients do, except for
  // -2, which opens neither. Setup_Pattern_Tab disables the background button for that value.
  const int nba = signed_nba(E.Model.Pattern(p));
  // -5 is the main program's Chebychev background (24 coefficients), no point list.
  if (nba >= 2 || nba <= -6) Dialog_Ref_Background_Points(E, p);
  else if (nba >= -5 && nba <= 1 && nba != -2) Dialog_Ref_Background_Coefficients(E, p);
  // The page that was opened may leave another dialog selected, so the refinement dialog is
  // selected again for the caller.
  wkit::WDialogSelect(Refinement_Dialog);
}

void Open_Atoms_Page(Editor_State& E, int ph) {
  // The sign of Jbt plays no part in the choice of page. A value without a case opens nothing.
  switch (std::abs(E.Model.Phase(ph).Jbt)) {
    case 0:
    case 2: Dialog_Ref_Atoms_Nuclear(E, ph); break;
    case 1: Dialog_Ref_Atoms_Magnetic(E, ph); break;
    case 4: Dialog_Ref_Atoms_Rigid(E, ph); break;
    case 5: Dialog_Ref_Atoms_Conical(E, ph); break;
    case 6: Dialog_Ref_Atoms_Modes(E, ph); break;
    case 10: Dialog_Ref_Atoms_Multipolar(E, ph); break;
    case 15: Dialog_Ref_Atoms_Modulated(E, ph); break;
    default: break;
  }
  wkit::WDialogSelect(Refinement_Dialog);
}

namespace {

// The atoms and the vectors belong to the phase alone and are served first. The remaining pages
// need a pattern too, taken from the radio group of the phase tab, so the caller must have
// selected that tab.
void phase_button(Editor_State& E, int button, int ph) {
  if (ph < 1) return;
  if (button == 1034) return Open_Atoms_Page(E, ph);
  if (button == 1273) return Dialog_Ref_Propagation_Vectors(E, ph);
  const int q = chosen(1190);
  if (q < 1) return;
  // Button 1271 leads to two pages: to the intensities when Irf is 4 or -4 in the chosen pattern,
  // otherwise to the profile.
  if (button == 1396) Dialog_Ref_Further(E, ph, q);
  else if (button == 1271 && std::abs(E.Model.In_Pattern(ph, q).Irf) == 4) Page_Intensities(E, ph, q);
  else if (button == 1271) Dialog_Ref_Profile(E, ph, q);
  else if (button == 1346) Page_Size_Strain(E, ph, q);
  else if (button == 1383) Page_Shifts(E, ph, q);
}

}  // namespace

// Brings the tab of pattern p to the front and fills it. It may run again at each change of tab;
// it disables fields but does not enable any. Pattern numbers start at 1, and 0 stands for none.
void Setup_Pattern_Tab(Editor_State& E, int p) {
  const auto& m = E.Model;
  if (m.Npatt == 0 || p < 1) {
    wkit::WDialogSelect(Pattern_Tabs[0]);
    for (int f : {1125, 1127, 1126, 1094, 1209, 1210, 1211}) state(f, false);
    wkit::WDialogSelect(Refinement_Dialog);
    return;
  }
  wkit::WDialogSelect(Refinement_Dialog);
  wkit::WDialogSetTab(Pattern_Tab_Control, Pattern_Tabs[static_cast<std::size_t>(p - 1)]);
  wkit::WDialogSelect(Pattern_Tabs[static_cast<std::size_t>(p - 1)]);
  const auto& pat = m.Pattern(p);
  wkit::WDialogRangeInteger(1094, 0, 1000);
  wkit::WDialogPutInteger(1094, pat.Ste);
  // The three buttons are consecutive, so Iwg = 2 sets 1211; chosen(1209) - 1 turns it back into
  // 2.
  if (pat.Iwg >= 0 && pat.Iwg <= 2) wkit::WDialogPutRadioButton(1209 + pat.Iwg);
  if (signed_nba(pat) == -2) state(1125, false);
  if (m.Cry != 0)
    for (int f : {1125, 1127, 1126}) state(f, false);
  // The micro-absorption button stays open just for Job 0 or 2 with Ilo 0.
  if ((pat.Job != 0 && pat.Job != 2) || pat.Ilo != 0) state(1126, false);
  wkit::WDialogSelect(Refinement_Dialog);
}

void Setup_Phase_Tab(Editor_State& E, int ph) {
  const auto& m = E.Model;
  if (m.Nph == 0 || ph < 1) {
    wkit::WDialogSelect(Phase_Tabs[0]);
    for (int f : {1034, 1273, 1190, 1191, 1192, 1193, 1194, 1195, 1196, 1271, 1346, 1383, 1396}) state(f, false);
    wkit::WDialogSelect(Refinement_Dialog);
    return;
  }
  wkit::WDialogSelect(Refinement_Dialog);
  wkit::WDialogSetTab(Phase_Tab_Control, Phase_Tabs[static_cast<std::size_t>(ph - 1)]);
  wkit::WDialogSelect(Phase_Tabs[static_cast<std::size_t>(ph - 1)]);
  // Pattern k has radio button 1189 + k. With two patterns, 1192 to 1196 are closed here.
  for (int k = m.Npatt + 1; k <= Patterns_Shown; ++k) state(1189 + k, false);
  int first = 0;
  for (int k = 1; k <= std::min(m.Npatt, Patterns_Shown); ++k) {
    const bool contributes = m.In_Pattern(ph, k).Phase_Contrib != 0;
    if (!contributes) state(1189 + k, false);
    // The first pattern to which the phase contributes becomes the chosen one, each time the tab
    // is set up.
    if (contributes && first == 0) first = k;
  }
  if (first > 0) {
    wkit::WDialogPutRadioButton(1189 + first);
    if (std::abs(m.In_Pattern(ph, first).Irf) == 4) {
      wkit::WDialogPutString(1271, "Intensities");
      state(1346, false);
    }
  } else {
    // Without a contributing pattern the pages that need one are closed, while atoms and
    // propagation vectors remain within reach.
    for (int f : {1271, 1346, 1383, 1396}) state(f, false);
  }
  const int jbt = std::abs(m.Phase(ph).Jbt);
  if (jbt == 2 || jbt == 3) state(1034, false);
  wkit::WDialogSelect(Refinement_Dialog);
}

void Dialog_Refinement(Editor_State& E) {
  auto& m = E.Model;
  if (!wkit::WDialogLoad(Refinement_Dialog)) return;
  Working w;
  w.pattern = m.Npatt >= 1 ? 1 : 0;
  w.phase = m.Nph >= 1 ? 1 : 0;
  // A single phase in a single pattern must contribute to it. This is settled before the tabs are
  // set up, since Setup_Phase_Tab closes buttons by this flag.
  if (m.Npatt == 1 && m.Nph == 1 && m.In_Pattern(1, 1).Phase_Contrib != 1) {
    m.In_Pattern(1, 1).Phase_Contrib = 1;
    E.Changed = true;
  }
  wkit::WDialogSelect(Refinement_Dialog);
  for (int k = m.Npatt + 1; k <= Patterns_Shown; ++k)
    wkit::WDialogTabState(Pattern_Tab_Control, Pattern_Tabs[static_cast<std::size_t>(k - 1)], FieldState::Disabled);
  for (int n = m.Nph + 1; n <= Phases_Shown; ++n)
    wkit::WDialogTabState(Phase_Tab_Control, Phase_Tabs[static_cast<std::size_t>(n - 1)], FieldState::Disabled);
  fill_own_fields(E);
  if (m.Npatt == 0) Setup_Pattern_Tab(E, 0);
  // Runs downwards because each call brings its tab to the front: pattern 1 comes last and agrees
  // with w.pattern. Other phases are set up when their tab is first chosen.
  for (int k = std::min(m.Npatt, Patterns_Shown); k >= 1; --k) Setup_Pattern_Tab(E, k);
  Setup_Phase_Tab(E, w.phase);
  wkit::WDialogSelect(Refinement_Dialog);
  wkit::WDialogShow(-1, -1, wkit::DialogMode::SemiModeless);
  for (;;) {
    const wkit::Message msg = wkit::wait_message();
    // Closing the window skips store_own_fields, so edits to the dialog's own fields are dropped;
    // what the pages have already stored in the model stays.
    if (msg.kind == wkit::MessageKind::CloseRequest && msg.window == 0) break;
    if (msg.kind == wkit::MessageKind::TabChanged) {
      if (const int p = index_of(Pattern_Tabs, msg.value4); p > 0 && p <= m.Npatt) {
        w.pattern = p;
        Setup_Pattern_Tab(E, p);
      } else if (const int n = index_of(Phase_Tabs, msg.value4); n > 0 && n <= m.Nph) {
        w.phase = n;
        Setup_Phase_Tab(E, n);
        wkit::WDialogSelect(Phase_Tabs[static_cast<std::size_t>(n - 1)]);
        w.chosen_pattern = chosen(1190);
      }
      wkit::WDialogSelect(Refinement_Dialog);
      continue;
    }
    if (msg.kind == wkit::MessageKind::FieldChanged && msg.value2 == Refinement_Dialog && msg.value1 == 1059) {
      int on = 0;
      wkit::WDialogSelect(Refinement_Dialog);
      wkit::WDialogGetCheckBox(1059, on);
      // Mirrors fill_own_fields: the menu is closed while the box stands for Dum = 3.
      state(1041, on != 1);
      continue;
    }
    if (msg.kind != wkit::MessageKind::PushButton) continue;
    if (index_of(Pattern_Tabs, msg.value2) > 0) {
      wkit::WDialogSelect(msg.value2);
      pattern_button(E, msg.value1, w.pattern);
    } else if (const int n = index_of(Phase_Tabs, msg.value2); n > 0) {
      // The tab is selected first because phase_button reads the chosen pattern from its radio
      // group.
      wkit::WDialogSelect(msg.value2);
      phase_button(E, msg.value1, w.phase);
    } else if (msg.value2 == Refinement_Dialog) {
      if (msg.value1 == 9) Page_Help(E, "dialog_refinement.htm");
      if (msg.value1 == 2) break;
      // A refused OK does not leave the loop, so the dialog stays open with what the user typed.
      if (msg.value1 == 1 && store_own_fields(E)) break;
    }
    wkit::WDialogSelect(Refinement_Dialog);
  }
  // Each way out of the loop ends here, so the dialog is unloaded once.
  wkit::WDialogUnload(Refinement_Dialog);
}

}  // namespace Ovrin

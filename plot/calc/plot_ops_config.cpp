// How the profiles are shown: the list with its "shown" ticks and the
// display options of a profile result (dialog 119), the player of a series
// (dialog 147) and the wavelengths of the spectral lines (dialog 191).
#include <algorithm>
#include <cmath>

#include "kits/wkit/wkit.h"
#include "kits/wkit/wkit_dialogs.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "plot/calc/plot_ops.h"
#include "plot/calc/plot_ops_ids.h"

namespace cardomex {

// The order is tied to the option numbers: element k belongs to option k + 2, so Cu, element 2, is
// option 4. Moving an entry means changing the dialog's menu as well. Wavelengths are in
// angstroms.
const std::array<Anode_Line, 7> Anode_Lines{{{"Cr", 2.28988f, 2.29428f, 2.0848f},
                                             {"Fe", 1.93631f, 1.94043f, 1.7565f},
                                             {"Cu", 1.54059f, 1.54431f, 1.3922f},
                                             {"Mo", 0.70932f, 0.7136f, 0.63225f},
                                             {"Ag", 0.55942f, 0.5638f, 0.49708f},
                                             {"Co", 1.78919f, 1.79321f, 1.62083f},
                                             {"Ni", 1.65805f, 1.66199f, 1.50017f}}};

namespace {

// Shown for information in row 4 of dialog 191; it is never stored in a profile.
constexpr float W_L_Alpha1 = 1.4763f;

// Assigning also brings the vector to exactly one flag per profile.
void set_all_shown(Plot_State& S, bool on) {
  S.Ops.Profile_Shown.assign(static_cast<std::size_t>(S.nperfiles), on ? 1 : 0);
}
// The vector may be shorter than the list, and missing flags are filled with 1 because such
// profiles count as shown. With 2 flags and 5 profiles, hiding i = 4 gives flags 3 and 4 the value
// 1 and the fifth 0. It is never shortened here.
void set_shown(Plot_State& S, int i, bool on) {  // i from 0
  S.Ops.Profile_Shown.resize(std::max<std::size_t>(S.Ops.Profile_Shown.size(), static_cast<std::size_t>(S.nperfiles)), 1);
  S.Ops.Profile_Shown[static_cast<std::size_t>(i)] = on ? 1 : 0;
}

void fill_show_grid(const Plot_State& S) {
  wkit::WGridRows(Show_Dialog::Profiles, S.nperfiles);
  for (int i = 1; i <= S.nperfiles; ++i) {
    const auto k = static_cast<std::size_t>(i - 1);
    wkit::WGridLabelRow(Show_Dialog::Profiles, i, fortran_io::write_I(i, 4));
    wkit::WGridPutCellString(Show_Dialog::Profiles, 1, i, text::rtrim(S.ProfilePRF[k].File_Name));
    wkit::WGridPutCellString(Show_Dialog::Profiles, 2, i, text::rtrim(S.ProfilePRF[k].Kind));
    // The tick comes from Profile_Is_Shown and not from the vector directly, which may hold fewer
    // flags than there are profiles.
    wkit::WGridPutCellCheckBox(Show_Dialog::Profiles, 3, i, Profile_Is_Shown(S, i - 1) ? 1 : 0);
    wkit::WGridPutCellString(Show_Dialog::Profiles, 4, i, text::rtrim(S.ProfilePat[k].title));
  }
}

// Option 1 empties the three K lines for the user's own values; options 2 to 8 fill them from the
// table, so a larger option would read past its end. Row 4 does not depend on the anode and is
// written each time.
void fill_lines(int option) {
  if (option <= 1) {
    for (int r = 1; r <= 3; ++r) wkit::WGridClearCell(Lines_Dialog::Wavelengths, 1, r);
  } else {
    const auto& a = Anode_Lines[static_cast<std::size_t>(option - 2)];
    Put_Cell_Fixed(Lines_Dialog::Wavelengths, 1, 1, a.k_alpha1, 8, 5);
    Put_Cell_Fixed(Lines_Dialog::Wavelengths, 1, 2, a.k_alpha2, 8, 5);
    Put_Cell_Fixed(Lines_Dialog::Wavelengths, 1, 3, a.k_beta, 8, 5);
  }
  Put_Cell_Fixed(Lines_Dialog::Wavelengths, 1, 4, W_L_Alpha1, 8, 5);
  wkit::WGridStateCell(Lines_Dialog::Wavelengths, 1, 4, wkit::FieldState::ReadOnly);
}

}  // namespace

int Anode_Option(float l1) {
  // Written as a negation so that a NaN also gives 1, along with zero, negative and very small
  // values.
  if (!(l1 > 0.05f)) return 1;
  // The K-alpha1 values in the table lie more than 0.1 apart, so at most one can be within 0.01.
  // For l1 = 1.5406 the entry k = 2 matches and the option is 4.
  for (std::size_t k = 0; k < Anode_Lines.size(); ++k)
    if (std::fabs(Anode_Lines[k].k_alpha1 - l1) <= 0.01f) return static_cast<int>(k) + 2;
  return 1;
}

// c must lie in 1 to n. With n = 5, forward from 5 gives 1 and reverse from 1 gives 5, both with
// wrapped set. Without repeat the end returns c itself, which Player_Step takes as the sign to
// stop.
int Player_Advance(int c, int n, bool reverse, bool repeat, bool& wrapped) {
  wrapped = false;
  const int end = reverse ? 1 : n;
  if (c == end) {
    if (!repeat) return c;
    wrapped = true;
    return reverse ? n : 1;
  }
  return reverse ? c - 1 : c + 1;
}

bool Player_Step(std::vector<char>& shown, int& c, int n, bool reverse, bool repeat, bool keep) {
  bool wrapped = false;
  const int next = Player_Advance(c, n, reverse, repeat, wrapped);
  // The same number alone does not mean the end: a single profile with auto repeat wraps from 1 to
  // 1, and that counts as a step.
  if (next == c && !wrapped) return false;
  c = next;
  shown.resize(static_cast<std::size_t>(n), 1);
  // With keep, the set grows until the wrap and then starts anew. For n = 3 and c = 2 the flags 1
  // 1 0 become 1 1 1, and the next repeated step gives 1 0 0.
  if (!keep || wrapped) std::fill(shown.begin(), shown.end(), 0);
  shown[static_cast<std::size_t>(c - 1)] = 1;
  return true;
}

// OK works as an apply: it takes over the boxes and ticks, redraws and leaves the dialog open,
// which ends only on a close. The select buttons write the flags at once, but the plot follows
// with the next OK.
void ShowProfile_Config(Plot_State& S) {
  // The menu item is greyed without profiles; should it run, nothing to show.
  if (S.nperfiles < 1) return;
  Register_Ops_Tables();
  if (!wkit::WDialogLoad(Show_Dialog::Id)) return;
  const int boxes[4] = {Show_Dialog::Calculated, Show_Dialog::Difference, Show_Dialog::Reflections,
                        Show_Dialog::Background};
  // In the same order as boxes, since both are walked with one index k.
  bool* flags[4] = {&S.Ops.PRF_ShowYcal, &S.Ops.PRF_ShowDiff, &S.Ops.PRF_ShowRefl, &S.Ops.PRF_ShowBackg};
  // The active result is numbered from 1, so its range is checked before it is used as an index.
  // The answer is kept for the whole dialog and decides again at OK whether the boxes are read.
  const bool prf = S.ProfilePRFloaded && S.ProfilePRFactive >= 1 && S.ProfilePRFactive <= S.nperfiles;
  if (prf) {
    wkit::WDialogPutString(
        Show_Dialog::Prf_File,
        "File PRF loaded : " + text::rtrim(S.ProfilePRF[static_cast<std::size_t>(S.ProfilePRFactive - 1)].File_Name) +
            " ");
    for (int k = 0; k < 4; ++k) wkit::WDialogPutCheckBox(boxes[k], *flags[k] ? 1 : 0);
  } else {
    // "<<< none >>>": the caption and the four boxes greyed.
    wkit::WDialogFieldState(Show_Dialog::Prf_File, wkit::FieldState::Disabled);
    for (int b : boxes) wkit::WDialogFieldState(b, wkit::FieldState::Disabled);
  }
  fill_show_grid(S);
  wkit::WDialogShow(-1, -1, wkit::DialogMode::SemiModeless);
  for (;;) {
    const wkit::Message m = Next_Dialog_Message(S, Show_Dialog::Id);
    if (m.kind == wkit::MessageKind::Command && m.value1 == 40009) Save_Buffer_File(S);
    if (Dialog_Closing(m)) break;
    if (m.kind != wkit::MessageKind::PushButton) continue;
    if (m.value1 == Ok_Button) {
      // Without an active result the boxes were greyed and never filled, so reading them would
      // overwrite the display options with meaningless states.
      if (prf)
        for (int k = 0; k < 4; ++k) {
          int on = 0;
          wkit::WDialogGetCheckBox(boxes[k], on);
          *flags[k] = on == 1;
        }
      for (int i = 1; i <= S.nperfiles; ++i) {
        int on = 0;
        wkit::WGridGetCellCheckBox(Show_Dialog::Profiles, 3, i, on);
        set_shown(S, i - 1, on == 1);
      }
      Plot_Refresh(S);
    } else if (m.value1 == Show_Dialog::Select_All || m.value1 == Show_Dialog::Deselect_All) {
      set_all_shown(S, m.value1 == Show_Dialog::Select_All);
      for (int i = 1; i <= S.nperfiles; ++i)
        wkit::WGridPutCellCheckBox(Show_Dialog::Profiles, 3, i, m.value1 == Show_Dialog::Select_All ? 1 : 0);
    }
  }
  wkit::WDialogUnload(Show_Dialog::Id);
}

void Play_Profiles(Plot_State& S) {
  if (S.nperfiles < 1) return;
  Register_Ops_Tables();
  // Playing works through the ordinary shown flags and styles, so both are copied here and put
  // back after the loop.
  const std::vector<char> saved_shown = S.Ops.Profile_Shown;
  const auto saved_styles = S.Prefs.Profile_Styles;
  // All profiles take the style of the first, so the picture keeps its look while the player moves
  // from one to the next.
  for (std::size_t k = 1; k < S.Prefs.Profile_Styles.size(); ++k) S.Prefs.Profile_Styles[k] = S.Prefs.Profile_Styles[0];
  if (!wkit::WDialogLoad(Player_Dialog::Id)) return;
  // The buttons' images of the suite folder; a button keeps its text without one.
  const std::string images = S.Config.Suite_Directory + "/Images/cardomex/";
  const std::pair<int, int> pictures[5] = {{Player_Dialog::Play, 2002}, {Player_Dialog::Stop, 2004},
                                           {Player_Dialog::First, 2003}, {Player_Dialog::Step, 2006},
                                           {Player_Dialog::Close, 2005}};
  // A picture that cannot be used must not leave its error behind, where a later check would take
  // it for its own, so both error states are cleared.
  for (const auto& [button, number] : pictures) {
    const std::string file = images + std::to_string(number) + ".png";
    if (!S.Config.Suite_Directory.empty() && platform::file_exists(file) && !wkit::WDialogPutImage(button, file))
      wkit::take_dialog_error(), wkit::clear_error();
  }
  const int n = S.nperfiles;
  // The progress bar runs over the profile numbers, so c can be put into it directly.
  wkit::WDialogRangeInteger(Player_Dialog::Progress, 1, n);
  wkit::WDialogShow(-1, -1, wkit::DialogMode::SemiModeless);
  wkit::WMessageEnable(wkit::MessageKind::FieldChanged, true);
  wkit::WDialogPutTrackbar(Player_Dialog::Speed, 10);
  wkit::WDialogPutCheckBox(Player_Dialog::Auto_Repeat, 1);
  wkit::WDialogPutCheckBox(Player_Dialog::Reverse, 0);
  wkit::WDialogPutCheckBox(Player_Dialog::Keep, 0);
  // These must agree with the fields set above: speed 10 stands for a delay of 10000 / 10 = 1000.
  // From here on they change only through the field messages.
  int delay = 1000, c = 1;
  bool repeat = true, reverse = false, keep = false, playing = false, first_showing = true;
  set_all_shown(S, false);
  set_shown(S, 0, true);
  // Brings the dialog and the plot in line with c. The shown flags must be set before the call,
  // because the redraw uses them.
  auto show = [&] {
    const auto& p = S.ProfilePat[static_cast<std::size_t>(c - 1)];
    wkit::WDialogSelect(Player_Dialog::Id);
    wkit::WDialogPutTrackbar(Player_Dialog::Progress, c);
    wkit::WDialogPutString(Player_Dialog::Profile,
                           text::rtrim(S.ProfilePRF[static_cast<std::size_t>(c - 1)].File_Name));
    wkit::WDialogPutString(Player_Dialog::Title, text::rtrim(p.title));
    // A temperature near zero or below counts as not given. For 300 K the text also holds 26.84 C,
    // from 300 - 273.16.
    if (p.t_sample > 0.0001f) {
      wkit::WDialogPutString(Player_Dialog::Temperature, fortran_io::write_F(p.t_sample, 8, 2) +
                                                             (first_showing ? " K   " : " K    ") +
                                                             fortran_io::write_F(p.t_sample - 273.16f, 8, 2) + " C");
    }
    first_showing = false;
    Plot_Refresh(S);
  };
  auto buttons = [&](bool on) {
    wkit::WDialogSelect(Player_Dialog::Id);
    wkit::WDialogFieldState(Player_Dialog::Play, on ? wkit::FieldState::Enabled : wkit::FieldState::Disabled);
    wkit::WDialogFieldState(Player_Dialog::Step, on ? wkit::FieldState::Enabled : wkit::FieldState::Disabled);
  };
  // c is left alone, so a later Play goes on from the profile where the series stopped.
  auto stop = [&] {
    buttons(true);
    wkit::stop_timer(1);
    playing = false;
  };
  // Serves both the timer and the Step button; only the timer's call ends the playing at the end
  // of the series. Either way the current profile is shown afterwards.
  auto step = [&](bool timer) {
    if (!Player_Step(S.Ops.Profile_Shown, c, n, reverse, repeat, keep)) {
      // The end of the series without auto repeat: the timer stops playing,
      // and the last profile is shown as after a step.
      if (timer) stop();
      if (!keep) {
        set_all_shown(S, false);
        set_shown(S, c - 1, true);
      }
    }
    show();
  };
  show();
  for (;;) {
    const wkit::Message m = Next_Dialog_Message(S, Player_Dialog::Id);
    if (Dialog_Closing(m) || Dialog_Closing(m, Player_Dialog::Close)) break;
    if (m.kind == wkit::MessageKind::Timer && m.value1 == 1) {
      step(true);
      continue;
    }
    if (m.kind == wkit::MessageKind::PushButton) {
      const int b = m.value1;
      if (b == Player_Dialog::Play) {
        // Play and Step are greyed while the timer runs, so the user can neither start it twice
        // nor step in between; stop enables them again.
        buttons(false);
        wkit::start_timer(1, delay, true);
        playing = true;
      } else if (b == Player_Dialog::Stop) {
        stop();
      } else if (b == Player_Dialog::First) {
        stop();
        c = 1;
        // With keep on, the profiles shown so far stay and the first one joins them.
        if (!keep) set_all_shown(S, false);
        set_shown(S, 0, true);
        show();
      } else if (b == Player_Dialog::Step) {
        step(false);
      }
    } else if (m.kind == wkit::MessageKind::FieldChanged) {
      int v = 0;
      if (m.value1 == Player_Dialog::Speed) {
        wkit::WDialogGetTrackbar(Player_Dialog::Speed, v);
        // The limits keep the divisor away from zero and the delay between 10000 / 100 = 100 and
        // 10000 / 2 = 5000.
        delay = 10000 / std::clamp(v, 2, 100);
        // A running timer keeps the interval it was started with, so it is started anew. Otherwise
        // the new delay waits for the next Play.
        if (playing) wkit::stop_timer(1), wkit::start_timer(1, delay, true);
      } else if (m.value1 == Player_Dialog::Auto_Repeat || m.value1 == Player_Dialog::Reverse ||
                 m.value1 == Player_Dialog::Keep) {
        // One read serves all three boxes, and the expression below picks the variable that
        // belongs to the changed one. The new setting holds from the next step.
        wkit::WDialogGetCheckBox(m.value1, v);
        (m.value1 == Player_Dialog::Auto_Repeat ? repeat
         : m.value1 == Player_Dialog::Reverse   ? reverse
                                                : keep) = v == 1;
      }
    }
  }
  wkit::WMessageEnable(wkit::MessageKind::FieldChanged, false);
  // The timer must end with the dialog, or its messages would reach whichever loop reads them
  // next.
  wkit::stop_timer(1);
  wkit::WDialogUnload(Player_Dialog::Id);
  S.Ops.Profile_Shown = saved_shown;
  S.Prefs.Profile_Styles = saved_styles;
}

void Spectral_Lines_Settings(Plot_State& S) {
  if (S.nperfiles < 1) return;
  Register_Ops_Tables();
  if (!wkit::WDialogLoad(Lines_Dialog::Id)) return;
  const char* rows[4] = {"K-alpha1", "K-alpha2", "K-beta", "L-alpha1 (W)"};
  for (int r = 1; r <= 4; ++r) wkit::WGridLabelRow(Lines_Dialog::Wavelengths, r, rows[r - 1]);
  // A reference to the wavelengths of the first profile, which are edited in place; the other
  // profiles are not changed here.
  auto& w = S.ProfilePat.front().wavelengths;
  const int option = Anode_Option(w[0]);
  wkit::WDialogPutOption(Lines_Dialog::Anode, option);
  fill_lines(option);
  wkit::WDialogShow(-1, -1, wkit::DialogMode::SemiModeless);
  wkit::WMessageEnable(wkit::MessageKind::FieldChanged, true);
  for (;;) {
    const wkit::Message m = Next_Dialog_Message(S, Lines_Dialog::Id);
    if (Dialog_Closing(m)) break;
    // Choosing an anode only refills the grid. The profile takes the values at OK, so typed
    // changes can still follow.
    if (m.kind == wkit::MessageKind::FieldChanged && m.value1 == Lines_Dialog::Anode) {
      int entry = 1;
      std::string t;
      wkit::WDialogGetMenu(Lines_Dialog::Anode, entry, t);
      fill_lines(entry);
      continue;
    }
    if (m.kind != wkit::MessageKind::PushButton || m.value1 != Ok_Button) continue;
    // An error left from earlier calls is discarded, so that the check after a cell concerns that
    // cell alone.
    wkit::take_dialog_error();
    bool undefined = false;
    // Rows 1 to 3 go to elements 0, 1 and 3: the K-beta row is stored in w[3], and w[2] is not
    // touched.
    const std::size_t field[3] = {0, 1, 3};
    for (int r = 1; r <= 3; ++r) {
      // A cell left or made empty holds no value: the field keeps its own.
      std::string typed;
      if (!wkit::WInfoGridCell(Lines_Dialog::Wavelengths, 1, r) ||
          !wkit::WGridGetCellString(Lines_Dialog::Wavelengths, 1, r, typed) || text::strip(typed).empty())
        continue;
      double v = 0;
      wkit::WGridGetCellReal(Lines_Dialog::Wavelengths, 1, r, v);
      // An unreadable cell is skipped while the remaining rows are still read; one message after
      // the loop covers them all and the dialog stays open.
      if (wkit::take_dialog_error() != wkit::DialogError::None) {
        undefined = true;
        continue;
      }
      w[field[r - 1]] = static_cast<float>(v);
    }
    if (undefined) {
      Error_Message(S, "Some values were undefined");
      continue;
    }
    // The limit is the smallest normal float, so zero and negative values are refused alike. A
    // cell left empty is judged by the value the profile already had.
    if (w[0] <= 1.1754944e-38f || w[1] <= 1.1754944e-38f || w[3] <= 1.1754944e-38f) {
      Error_Message(S, "One or more values were zeros!");
      continue;
    }
    break;
  }
  // Field messages were switched on for this dialog only and are switched off before it goes.
  wkit::WMessageEnable(wkit::MessageKind::FieldChanged, false);
  wkit::WDialogUnload(Lines_Dialog::Id);
}

}  // namespace cardomex

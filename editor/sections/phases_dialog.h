// The Phases dialog (101): the phases of the model one at a time, with
// their names, kinds (Jbt) and weight coefficients (ATZ), navigation, Add
// (a copy of the phase on show, behind the last, up to 16) and Delete.
// Add and Delete change the model at once; the name, kind and coefficient
// of the phase on show are stored only by OK (the coefficient refused, with
// its range named, when it is no number from 0 to 1e15).
#pragma once

#include <string>

#include "editor/app/ovrin_state.h"
#include "kits/wkit/wkit.h"

namespace Ovrin {

inline constexpr int Phases_Dialog = 101;
inline constexpr int Editor_Max_Phases = 16;

void Dialog_Phases(Editor_State& E);
wkit::DialogTable Phases_Table();

// The dialog's steps on the loaded dialog (its loop calls them): the
// opening, a changed field, and one push button (true when the dialog ends).
struct Phases_Steps {
  explicit Phases_Steps(Editor_State& e) : E(e) {}
  Editor_State& E;
  int current = 0;  // 0: no phase
  void Open();
  void Field_Changed(int field);
  bool Button(int id);

 private:
  int shown_entry = 0;  // the kind entry shown with the phase; 0 none (a kind the list lacks)
  void show(int n);
  void add();
  void remove();
  bool store();
};

}  // namespace Ovrin

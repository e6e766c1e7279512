// The Patterns dialog (107): the patterns of the model one at a time, with
// their weights, navigation, Add (a copy of the pattern on show, weight 1,
// up to 7, with a box naming the data files and weights to set) and Delete, and the buttons of the pattern's pages.  Add and
// Delete change the model at once; a weight is stored when its pattern is
// left or at OK (refused, with its range named, when it is no number from 0
// to 1).  Cancel drops only the weight typed for the pattern on show.
#pragma once

#include <string>

#include "editor/app/ovrin_state.h"
#include "kits/wkit/wkit.h"

namespace Ovrin {

inline constexpr int Patterns_Dialog = 107;
inline constexpr int Editor_Max_Patterns = 7;

void Dialog_Patterns(Editor_State& E);
// The box after Add: pattern k (a copy of pattern `source`, or new when it is
// 0) and what the saved file needs before it can run, the data-file names
// and weights of every pattern as they now stand.
std::string Added_Pattern_Notice(const Editor_State& E, int k, int source);
wkit::DialogTable Patterns_Table();

// The dialog's steps on the loaded dialog (its loop calls them): the
// opening, and one push button (true when the dialog ends).
struct Patterns_Steps {
  Editor_State& E;
  int current = 0;  // 0: no pattern
  void Open();
  bool Button(int id);

 private:
  void write_label();
  void show_weight();
  bool keep_weight();
  void go_to(int to);
  void add();
  void remove();
  void page(int button);
  static Run_Model::Pattern_Record new_pattern();
};

// "Pattern: c/n", each number one digit.
std::string Pattern_Label(int current, int count);

}  // namespace Ovrin

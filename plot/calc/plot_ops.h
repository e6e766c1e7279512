// cardomex-2006: what the Profiles, Options, Calculations and Tools menus do
// to the list of loaded profiles: excluded regions, deletion, sorting,
// offsets, scaling, staggering, monitor normalisation, the plot limits, the
// display of the profiles and their player, the spectral lines, sums and
// means, multiplication and the efficiency correction, the reflection
// positions of a trial cell (HKL Gen), and the pair-distribution input file
// with its run.
//
// Operations with a result give status 0 or -1 (or an error flag) and a
// message; "Cancelled" is the user's cancel, which the caller never shows.
// Profiles are numbered from 1 in texts and from 0 in the code.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "plot/shell/plot_state.h"
#include "plot/shell/plot_table_fields.h"

namespace cardomex {

void Register_Ops_Tables();
// The next message for a dialog that reads its own: its push buttons and
// field changes (the dialog selected), timers, menu commands, and close
// requests of the dialog or the main window; exposures of the main window
// repaint it meanwhile from its picture, or redraw the plot.
wkit::Message Next_Dialog_Message(Plot_State& S, int dialog, bool redraw_on_expose = false);
// A close request, or the push button `button` (Cancel, Return, Close).
bool Dialog_Closing(const wkit::Message& m, int button = 2);

// ---- Excluded regions (dialogs 110 and 121)
// Dialog 121 with the two positions as the first limits (in either order).
void Insert_Excluded_Region(Plot_State& S, float x1, float x2, int& status, std::string& message);
void Admin_Excluded_Regions(Plot_State& S);
void Fill_Excluded_Regions_Tree(const Plot_State& S);
// "( k)" and both limits in f12.4 with " /" between.
std::string Excluded_Region_Text(int k, float low, float high);
// The region added to each ticked profile (0-based); the numbers (from 1) of
// the profiles that already hold 100 regions.
std::vector<int> Add_Excluded_Region(Plot_State& S, const std::vector<int>& ticked, float low, float high);
// Region k (from 1) of profile p (from 0) removed, the later ones moved down.
void Delete_Excluded_Region(Plot_State& S, int p, int k);

// ---- Deletion (dialog 138)
void Delete_Profiles(Plot_State& S);
// The ticked profiles (one flag per profile) removed, the others kept in order.
void Delete_Ticked_Profiles(Plot_State& S, std::vector<int> ticked);
// The confirmation of the deletion: the names of the ticked profiles and
// "Are you sure?", the whole text at most 500 characters.
std::string Delete_Question(const Plot_State& S, const std::vector<int>& ticked);

// ---- Profile-list operations
void Sort_Profiles(Plot_State& S);
// Grid 1290 of dialog 142 from the list, with the custom keys.
void Fill_Sort_Grid(const Plot_State& S, const std::vector<float>& custom);
void Offset_Align_Profiles(Plot_State& S, bool& manual, bool& error, std::string& message);
void Scale_X_Profiles(Plot_State& S, bool& manual, bool& error, std::string& message);
void Scale_Y_Profiles(Plot_State& S, bool& manual, bool& error, std::string& message);
void Shift_Profiles(Plot_State& S, bool& error, std::string& message);
void Normalize_Monitor_Profiles(Plot_State& S, bool& error, std::string& message);
void Focus_Profile(Plot_State& S, bool& error, std::string& message);
// v' = f v + c with r fixed and p going to q; false when p equals r.
bool Linear_Map(float r, float p, float q, float& f, float& c);
// The stagger: profile k (from 0) moved by k (sx - last x), k (sy - last y).
void Stagger_Profiles(Plot_State& S, float sx, float sy);

// ---- Display, player and spectral lines (dialogs 119, 147, 191)
void ShowProfile_Config(Plot_State& S);
void Play_Profiles(Plot_State& S);
void Spectral_Lines_Settings(Plot_State& S);
// The next profile of the player (from 1), and whether the shown set is cleared.
int Player_Advance(int c, int n, bool reverse, bool repeat, bool& wrapped);
// One step of the player over n profiles: c (from 1) moves on and the shown
// flags (one per profile) hold c alone, or c added with `keep`; a wrap clears
// them first.  False, with nothing changed, at the end without auto repeat.
bool Player_Step(std::vector<char>& shown, int& c, int n, bool reverse, bool repeat, bool keep);
struct Anode_Line {
  const char* name;
  float k_alpha1, k_alpha2, k_beta;
};
extern const std::array<Anode_Line, 7> Anode_Lines;  // options 2 to 8
// The option (2..8) of the anode within 0.01 of l1, 1 for "User define".
int Anode_Option(float l1);

// ---- Sums, means, multiplication and efficiency (dialogs 141 and 159)
void Sum_Average_Profiles(Plot_State& S, int average, int& status, std::string& message);
// The sum or mean of the ticked profiles (0-based, in order) appended.
bool Sum_Ticked_Profiles(Plot_State& S, const std::vector<int>& ticked, bool average, std::string& message);
void Multiply_Shift_Normalize(Plot_State& S, int& status, std::string& message);
void Apply_Efficiency_Correction(Plot_State& S, int& status, std::string& message);
// The efficiency file of a list position: "(i5,2f14.5)" with the cumulative
// shift and the reciprocal of the cumulative multiplier.
std::string Efficiency_File_Text(const Plot_State& S);

// ---- HKL Gen (dialogs 156 and 157)
void Change_HKLGen_Settings(Plot_State& S, int& status, std::string& message);
void Generate_HKL_Positions(Plot_State& S, int& status, std::string& message);
// Dialog 156: end labels, Fine boxes and scales anew; the group, the crystal
// system and the cell under its constraints with the field states of the
// stopped tool; the cell into its fields.
void Init_HKLGen_Dialog(Plot_State& S);
void Put_HKLGen_Cell(Plot_State& S);
void Put_HKLGen_Trackbars(const Plot_State& S);
// The generation from the tool's cell (no dialog): the marks of the x window.
void Generate_HKL_From_Cell(Plot_State& S, int& status, std::string& message);
// The messages of the modeless dialog 156; false for those of other dialogs.
bool ihand_hklgen(Plot_State& S, const wkit::Message& m);

// ---- Pair-distribution input file (dialog 184) and run
// The written file's name (blank when none) and status 0, or -1 after the
// run button.
void Prepare_PDF_Tkr_File(Plot_State& S, std::string& file, int& status);
// The pair-distribution program on the file (cut to its name), its profile
// file appended; 0 when appended.
void Load_Result_Prf_File(Plot_State& S, std::string& file, int& status);
struct Pdf_Inputs {
  std::array<float, 8> values{0.5f, 20.0f, 0.01f, 30.0f, 0.02f, 0.012f, 0.1f, 0.2f};  // Rmin Rmax step Qmax Qbroad Qdamp s1 s2
  int radiation = 1;  // 1 neutrons, 2 X-rays
  std::string output = "PDF_TKR_File.tkr", cell, group, atoms, last_import;
  bool imported = false;
};
// The file text from the dialog's inputs; false with the message of the
// refusal (cell, atoms).
// With `structure`, its cell, space-group and atom texts are written anew
// from the structure read (the panels of the next opening).
bool Pdf_Tkr_Text(const Pdf_Inputs& in, std::string& text, std::string& message, Pdf_Inputs* structure = nullptr);

}  // namespace cardomex

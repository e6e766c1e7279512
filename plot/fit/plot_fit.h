// cardomex-2006: the peak fit of the first profile (set-up dialog 170, the
// library's constant-wavelength engine, its files and the plot of the fit)
// and the automatic detections of peaks, satellites and background points
// (dialogs 148 and 149).
#pragma once

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "lib/io/pattern_files/x_space.h"
#include "plot/readers/plot_irf.h"
#include "lib/refinement/peak_fitting/peak_fitting.h"
#include "plot/shell/plot_state.h"

namespace cardomex {

// What the fit set-ups and the detections keep between commands.
struct Fit_Session {
  TELK_Peak_Fitting::CW_Fit Fit;
  TELK_Peak_Fitting::TOF_Fit Tof_Fit;
  int Fit_Cycles = 30;
  // Iteration lines of both kinds of fit count on from one another.
  int Iteration_Count = 0;
  bool Plot_Indiv_Peaks = false, Save_Calc_Pattern = false, Create_Irf = false, Create_Ipc = false;
  bool Auto_Peaks_Done = false, New_Auto_Peaks = false, Intensities_Integrated = false, Peak_Fit_Done = false;
  // The picked peaks and range the parameter set was last made from.
  std::vector<float> Synced_Positions;
  float Synced_Low = 0, Synced_High = 0;
  float Doublet_Lambda1 = 0, Doublet_Lambda2 = 0, Doublet_Ratio = 1;
  bool Doublet_Set = false;  // by a peak search
  // The background line a set-up built and gave the plot.
  std::vector<std::array<float, 2>> Built_Line;
  std::string Last_Report;  // the report file of the last fit
  std::vector<std::string> Failed_Fits;  // messages of the scripted fits that did not converge
};
Fit_Session& Fit_State();

// The menu commands of the fit and the detections; false for any other.
bool Fit_Command(Plot_State& S, int command);

// Steps, each as its command runs it.
bool Auto_Peak_Detection(Plot_State& S, const std::string& mode, std::string& message);
// Wavelengths 1 and 2 and their ratio for the peak type of the detection
// settings: the first profile's Lambda1 for single peaks, the K-alpha
// doublets of Cu, Mo and Co, zeros for any other type.
void Peak_Type_Wavelengths(const Plot_State& S, float& lambda1, float& lambda2, float& ratio);
// The peak type of the detection settings (1 single peaks, 2-4 doublets).
int Detection_Peak_Type();
// The satellite search of the first profile (dialog 148 as for peaks).
bool Satellite_Peak_Detection(Plot_State& S, std::string& message);
bool Auto_Background_Detection(Plot_State& S, std::string& message);
void Auto_Peaks_To_Fit(Plot_State& S);
// The parameter set from the picked range and peaks when they changed.
void Sync_Pik_From_Plot(Plot_State& S);
// Dialog 170; true when cancelled.
bool Start_CW_Profile_Fitting(Plot_State& S);
void CW_Peak_Fit_Program(Plot_State& S, int& error);
// The control file of a finished constant-wavelength fit beside base (a box
// when it cannot be written); its name.
std::string Write_CW_Pik_File(Plot_State& S, const TELK_Peak_Fitting::CW_Fit& f,
                              const TELK_Peak_Fitting::CW_Fit_Setup& setup, const std::string& base,
                              const std::string& title);
// The final parameters of a time-of-flight fit in the scroll window.
void Write_TOF_Final_Parameters(const TELK_Peak_Fitting::TOF_Fit& f);
// Work storage of a fit not available: the box with message, error = 1 and
// the report file holding the head written so far.
void Fit_Allocation_Failed(Plot_State& S, int& error, const std::string& message, const std::string& report_name,
                           const std::ostringstream& report);
// Dialog 178; true when cancelled.
bool Start_TOF_Profile_Fitting(Plot_State& S);
void TOF_Peak_Fit_Program(Plot_State& S, int& error);
// The set-up dialogs' cycles field takes 0 to Max_Fit_Cycles: a number
// above it (from a control file) becomes that largest value, said in a box.
constexpr int Max_Fit_Cycles = 1000;
// Three or more background points marked on the plot (by hand or by the
// background search) become the fit's line when it has at most two.
void Take_Plot_Background(Plot_State& S, Peak_Fit_Parameters& P);
// The fit's background line from one or two points; the plot's background
// points become that line.
void Set_Fit_Background_Line(Plot_State& S, Peak_Fit_Parameters& P);
void Limit_Fit_Cycles(Plot_State& S, Fit_Session& F);
// The points of entry 1 inside the fit range of f, their variances from
// its sigma array; false after an error box when they cannot be fitted.
bool Fit_Points_Of_Pattern(Plot_State& S, TELK_Peak_Fitting::Fit_State_Base& f);
// The runs of a fit and their report: run, and again while it has not
// converged, chi2 still moves and the user answers Yes; the message and
// the final chi2 in a box and on standard output; final_report,
// which writes the final parameters to the scroll window; the report text, completed by
// report_final, into base + "_pf.out".  split_box: the box shows a
// converged message as its initial chi2 and its outcome on two lines.
void Fit_Runs_And_Report(Plot_State& S, TELK_Peak_Fitting::Fit_State_Base& f,
                         const std::function<void(const std::function<void(const std::string&)>&)>& run,
                         const std::function<void()>& final_report,
                         const std::function<void(std::ostream&)>& report_final, std::ostringstream& report,
                         const std::string& base, bool split_box = false);
// The fitted pattern into entry 1 with one mark per active peak (values
// from `first`, 0-based, every `stride`), drawn over the fit range.
void Fit_To_Plot(Plot_State& S, const TELK_Peak_Fitting::Fit_State_Base& f, int first, int stride);
// The refined peaks and range back on the picked marks.
void Fit_To_Marks(Plot_State& S, const Peak_Fit_Parameters& P);
void Start_Refinement(Plot_State& S);
// True for the angle axes ("2theta", "distance"); every other x space but
// TOF is fitted on its own axis: widths in x, one line, symmetric peaks.
bool Angle_Axis_Of(const std::string& xspace);

// Library set-up from the parameter set and back.
TELK_Peak_Fitting::CW_Fit_Setup CW_Setup_Of(const Peak_Fit_Parameters& P, int cycles, bool angle_axis = true);
TELK_Peak_Fitting::TOF_Fit_Setup TOF_Setup_Of(const Peak_Fit_Parameters& P, int cycles);
void Store_CW_Setup(const TELK_Peak_Fitting::CW_Fit_Setup& s, Peak_Fit_Parameters& P);

void Register_Fit_Tables();

// ---- X space: "2theta", "TOF", "d-space", "q-space", "s-space" ("----" with
// no profile).  0 when converted, -1 with the message of the refusal.
std::string Present_Xspace(const Plot_State& S);
// A profile's scattering-variable word ("2theta" and "TOF" in any case).
std::string Scattering_Word(const Diffraction_Pattern& p);
// One profile through a chain of conversions, its reflections and excluded
// regions with it; the regions lost and points left out are told in boxes.
void Convert_Profile_Xspace(Plot_State& S, Diffraction_Pattern& p, PRF_Reflections& r,
                            const std::vector<TELK_X_Space::Xspace_Step>& chain);
// One step of a conversion on one profile: points, reflection marks and
// excluded regions (a region with a limit not above zero deleted with a box).
void Xspace_2theta_To_D(Plot_State& S, Diffraction_Pattern& p, PRF_Reflections& r);
void Xspace_D_To_2theta(Plot_State& S, Diffraction_Pattern& p, PRF_Reflections& r);
void Xspace_Tof_To_D(Plot_State& S, Diffraction_Pattern& p, PRF_Reflections& r);
void Xspace_D_To_Tof(Plot_State& S, Diffraction_Pattern& p, PRF_Reflections& r);
void Xspace_D_To_S(Plot_State& S, Diffraction_Pattern& p, PRF_Reflections& r);
void Xspace_S_To_D(Plot_State& S, Diffraction_Pattern& p, PRF_Reflections& r);
void Xspace_D_To_Q(Plot_State& S, Diffraction_Pattern& p, PRF_Reflections& r);
void Xspace_Q_To_D(Plot_State& S, Diffraction_Pattern& p, PRF_Reflections& r);
void Xspace_S_To_Q(Plot_State& S, Diffraction_Pattern& p, PRF_Reflections& r);
void Xspace_Q_To_S(Plot_State& S, Diffraction_Pattern& p, PRF_Reflections& r);
int Convert_Profiles_Xspace(Plot_State& S, const std::string& target, std::string& message);
// The refusal of 2theta and TOF while profiles of different scattering
// variables are loaded (`XSpace_Mixed`).
inline constexpr const char* Mixed_Scat_Var_Message =
    "Profiles with diferent scat_var were loaded.\rUnable to converter xspace to scar_var of origin.";
// Dialog 129 (wavelengths) or 135 (d-to-TOF constants) of the loaded
// profiles; code 0 after OK, -1 after Cancel.
void Change_Wavelength(Plot_State& S, int& code);
void Change_Dtt1_Dtt2(Plot_State& S, int& code);
// Before a conversion away from 2theta (wavelengths) or TOF (Dtt1): code 0
// when every first constant is above zero, the grid shown once otherwise;
// -1 with "Conversion of xspace cancelled" or the list of the files still
// invalid.
void Check_Profiles_Wavelength(Plot_State& S, int& code, std::string& message);
void Check_Profiles_Dtt(Plot_State& S, int& code, std::string& message);
void Set_Xspace_Menu(const Plot_State& S);

// ---- Runs of the main program: "Run Zandrovi" (40135) and the sequential
// mode (40161, dialog 151).  0 when the run's profile was read.
int Run_Zandrovi(Plot_State& S);
// The argument vector of the sequential run after the program ("seq", the
// control-file code, the data code, first and last numbers, five Y/N and
// "-temp" with its file); -1 with "Cancelled".
int Run_Temperature_Sequence(Plot_State& S, std::vector<std::string>& args, std::string& message);
// The profile file of a run appended to the list; with prf_legends the axis
// legends of a profile file by its scattering variable.
bool Load_Run_Profile(Plot_State& S, const std::string& name, std::string& message, bool prf_legends = false);
// The menu commands of a run: the run into an empty list (0 when its
// profile was appended), its profile checked as position 1; only then the
// loaded list replaced by it, the menus reset and the plot remade.  A run
// that fails or is cancelled leaves the list as it was.
void Run_Result_Command(Plot_State& S, const std::function<int()>& run);
bool Run_Command(Plot_State& S, int command);
// A program of the suite run in the current folder, the window served
// meanwhile, its screen output in `screen`; false (with the box shown) when
// it cannot start or ends with a nonzero status.
bool Run_Program_And_Wait(Plot_State& S, const std::vector<std::string>& argv, const std::string& screen);
// argv after the words of the console prefix (a program that needs a console).
std::vector<std::string> Console_Command(const Plot_State& S, const std::vector<std::string>& argv);
// One word of the console build's sequence script: as it is when it holds
// no blank nor a character of the shell, else quoted for a batch file or a
// shell script.
std::string Script_Word(const std::string& word, bool batch);

// ---- Smoothing (dialog 140): the Fourier filter (40020) or the five-point
// polynomial smoothing (40090) of the first or every profile.
// Dialog 140 and the five-point smoothing it asks for, without the redraw.
void Smooth_Polynomial(Plot_State& S);
void Smoothing_Command(Plot_State& S, bool fourier);
// The Fourier filter alone: dialog 140 and the smoothing on OK, the menus
// and the plot left to the caller.
void Smooth_Fourier(Plot_State& S);

// ---- Difference (40101, dialog 139): profile a less profile b (from 0)
// appended as "DIFF"; false with the message of the refusal.
bool Difference_Of_Profiles(Plot_State& S, int a, int b, std::string& message);
// The two profiles chosen in dialog 139 and their difference; false with the
// message ("Cancelled" when nothing was chosen).
bool Difference_Profiles(Plot_State& S, std::string& message);
void Difference_Command(Plot_State& S);

// A resolution file chosen in a selector, its name shown in the field of the
// selected dialog and read for a fit set-up; false (after a box on a bad
// file) when none was read.
bool Select_Irf_For_Fitting(Plot_State& S, int name_field, Irf_Fit& irf);

}  // namespace cardomex

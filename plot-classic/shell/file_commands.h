// cardomex's File menu commands that open raw-data, microstructure and
// buffer files, view a file, save the calculated or single pattern, save the
// scans of a multi-scan file one by one and print the plot; the (hkl) choice
// of single-crystal scans and their animation; the reloads of the data file
// and of the profile file; the toolbar buttons that step through a series of
// profile files (or the diffractograms of a powder CIF), open one, and start
// Lumidor, the Zandrovi toolbar and Sorvinel.
//
// Every command logs its echo line when the log is on, redraws and refreshes
// the menus after a good read; a cancelled selector or dialog ends it with
// nothing changed.  Programs are started from argument vectors.
#pragma once

#include <string>

#include "kits/rwkit/rwkit.h"
#include "plot-classic/shell/cardomex.h"

namespace cardomex {

// True when `id` is one of these commands (it has then been carried out).
bool file_menu_command(Cardomex& c, int id);

// Pattern k (from 1) written as an XY file whose name is asked; false when
// cancelled or not written (after a message).
bool save_as_sup_file(Cardomex& c, int k);
// Every scan of the multi-scan file held (formats 56, 58) as a file of its
// own beside the data file: the data file's stem, "_scan", the scan number
// and ".dat", in the X, Y, sigma columns of the instrument code 10; the
// names written (empty after a message).
std::vector<std::string> save_as_single_scans(Cardomex& c);

// Single-crystal scans (format 57): the scan shown becomes the active
// pattern; another scan shown (a series: by the step, held to the first and
// the last; one scan a file: the file numbered step further, `finished` set
// when there is none); the scan chosen in a list.
void get_num_file_on_screen_features(Cardomex& c);
void plot_another_hkl(Cardomex& c, int step, int& finished);
void select_hkl_dialog_box(Cardomex& c, int& choice);
void select_hkl_reflexion(Cardomex& c);
// The animation of the scans (toolbar 2031-2033): word "forward" or
// "rewind" shows the next or previous scan every second, with a box whose
// button "Stop HKLrama" ends it; it ends by itself after the last file of
// numbered scan files.  "stop" sets the step of a running animation to 0.
void hklrama(Cardomex& c, const std::string& word);
// The stop button's routine: the box closed, the stop flag set.
void proc_stop_hklrama(Cardomex& c);

// The first pattern restored from the copy the reader kept of it.
void yelbrick_file_features(Cardomex& c);

// The profile files of the folder of the profile file plotted, for the
// previous/next buttons (a list series), the buttons shown when it has more
// than one.
void dir_prf_files(Cardomex& c);
// The same for the profile file `file`, plotted or not.
void dir_prf_files(Cardomex& c, const std::string& file);
// A numbered series of profile files (CODE_1.prf, CODE_2.prf, ...) from the
// one plotted: its number and the last number present.
void numbered_prf_series(Cardomex& c);
// The structure viewer: "auto" on the last run's scene file when it
// exists, any other mode on a file the user chooses.
void launch_lumidor(Cardomex& c, const std::string& mode);
// The previous/next buttons shown when the profile file plotted is one of a
// series (a main window is there).
void prf_series_buttons(Cardomex& c);

// Marked text of a text window to the clipboard (the mark removed).
// The description of micro-structure format 201 to 204 ("202: Williamson Hall plot file").
std::string mic_format_description(int format);
// The data file of the fit begun last (constant wavelength, else time of
// flight); empty before any fit.
std::string fit_file_in_use(const Cardomex& c);
int drag_proc(int event, rwkit::Point p1, rwkit::Point p2, int window, rwkit::Rect rect, int keys);
// A fit's control file of refined values (".new") copied to the ".pik" the
// fit reads from then on; a ".pik" already there is kept as ".pik.bak".
bool copy_new_control_file(const std::string& from, const std::string& pik, std::string& why);

}  // namespace cardomex

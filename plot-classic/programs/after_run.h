// What follows a run of the main program started from the menu, and its
// repeat by the redo button: the run's profile file drawn (unless the
// settings' "[AFTER ZANDROVI RUN]" line says NO_PLOT_PRF), then the control
// file or CODE.new opened in the text editor (EDIT_PCR, EDIT_NEW: only the
// .new file when both are set), else the control file in the control-file
// editor (OVRIN).  Editors are started without waiting and leave the redo
// button to the run.
#pragma once

#include <string>

#include "plot-classic/shell/cardomex.h"

namespace cardomex {

// The chosen .new file copied over the control file, the older control file
// first kept as CONTROL.bak; false after the box saying which copy failed.
bool copy_new_over_pcr(Cardomex& c, const std::string& source, const std::string& pcr);
// The control file appended to CODE_pcr_history.lst in the current folder
// under a dated heading (the "pcr_history" setting); false after the box
// when the history cannot be written (the run goes on).
bool append_pcr_history(Cardomex& c, const std::string& pcr, const std::string& code);
// The after-run steps of the run recorded in c.zandrovi_run.
void after_zandrovi(Cardomex& c);
// The redo button on the last run of the main program: the .new copy again
// when the run began with one, the run waited for, its after-run steps.
// False when the redo command is not that run.
bool redo_zandrovi(Cardomex& c);
// The status line of the main program's zandrovi.tmp (in $ZANDROVI, else
// here): 0 while it waits or without the file, 1 after a normal end, -1
// after an interruption or any other text.
int lecture_zandrovi_tmp();

}  // namespace cardomex

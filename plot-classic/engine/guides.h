// The guides of cardomex and of the programs it starts: shown in text
// windows beside the dialogs or opened in the text editor; the settings view
// and the about box.
#pragma once

#include <string>

#include "plot-classic/shell/cardomex.h"

namespace cardomex {

// One chapter of the program's guide (docs/cardomex.ins of $CARDOMEX, else
// ./cardomex.ins): from the line beginning with `start` (compared over
// start_length characters, leading blanks removed) up to the line beginning
// with `end`, not included.
void cardomex_ins_text(Cardomex& c, const std::string& start, const std::string& end, int start_length,
                       int end_length);
// The guides of the main program ($ZANDROVI), of the indexing program, of
// TREOR and of habrinel ($CARDOMEX), each in a window of its own.
void zandrovi_ins_affichage(Cardomex& c);
void wmarbix_ins_affichage(Cardomex& c);
void treor_ins_affichage(Cardomex& c);
// The window of the program's own guide closed when it is open.
void close_program_guide();
// The TREOR guide's window closed when it is open.
void close_treor_guide();
// The indexing program's guide window closed when it is open.
void close_marbix_guide();
// Every guide window and the settings view closed.
void close_guide_windows();
void habrinel_ins_affichage(Cardomex& c);
// A guide of the documentation folder opened in the text editor.
void edit_user_guide(Cardomex& c, const std::string& name);
// The settings file in a window, or the defaults when there is none.
void cardomex_set(Cardomex& c);
void text_about_cardomex(Cardomex& c);
// The window shown by the guide routines last (0 when none); for tests.
int guide_window();
// The text of that window, kept when it has been closed since; for tests.
std::string guide_text();
// The Help menu items of the guides; false for any other identifier.
bool guide_command(Cardomex& c, int id);

}  // namespace cardomex

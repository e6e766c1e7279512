// cardomex's reader of powder-profile CIF files (format 105): the profile
// loop (x, observed and calculated intensities, with the d-spacing of each
// point when the file gives it) and the reflection loop of a diffractogram
// into patterns Yobs, Ycalc, Yobs-Ycalc and Bragg_position.
//
// A file that lists two or more diffractograms under
// "_pd_block_diffractogram_id" is a numbered series shown one block at a
// time: the file's lines and the place where the last read stopped are kept
// in `Cardomex::cif`, each read takes the next block, `cif_block_index`
// counts the profile loops read.  Time-of-flight blocks are plotted against
// the times of flight with their reflections (d-spacings) hidden; the two
// switches exchange the abscissa with the file's d column.
//
// Errors name the file and the line; `data_read_ok` false leaves the
// patterns as they were.
#pragma once

#include <string>
#include <vector>

#include "plot-classic/shell/cardomex.h"

namespace cardomex {

// The dispatcher's reading of `current_file`, whose lines are given: the
// count of diffractograms, then the first one.
void read_cif_profile(Cardomex& c, std::vector<std::string> lines);
// Counts the listed diffractograms (`prf_series_last`); with two or more
// the series is on (`prf_series_numbered`, `prf_series_index` 1) and the
// reading starts after the list, else at the file's start.
void lecture_fichier_cif_profile_nb_pattern(Cardomex& c);
// The next diffractogram from where the last read stopped.
void lecture_fichier_cif_profile(Cardomex& c);
// Diffractogram `index` (from 1) of the series: the next one read, or the
// file read again from the list up to it.  False when it could not be read
// (after the reader's message).
bool read_cif_block(Cardomex& c, int index);
// Time of flight to d-spacing and back for a time-of-flight CIF plot: the
// abscissa of patterns 1 to 3 exchanged with the file's d column, the
// reflections shown in d only.  False, after a message, when the file gives
// no d column.
bool passage_tof_d_cif(Cardomex& c);
bool passage_d_tof_cif(Cardomex& c);
// A time-of-flight powder CIF is plotted: the x-space change uses the two
// switches above.
bool cif_tof_plot(const Cardomex& c);

}  // namespace cardomex

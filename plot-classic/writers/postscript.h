// The plot as a one-page PostScript file and as an HP-GL plot, written
// record by record from the plot state that the screen drawing uses.
#pragma once

#include <string>

#include "plot-classic/shell/cardomex.h"

namespace cardomex {

// The page of the PostScript plot (points, in the rotated system of a
// landscape page) and its frame box and scales.
struct Ps_Frame {
  float x0 = 0, x1 = 0, y0 = 0, y1 = 0, page_width = 0, page_height = 0;
  float ps_left = 0, ps_right = 0, ps_bottom = 0, ps_top = 0, ps_width = 0, ps_height = 0;
  float page_frame_height = 0;  // nearest(0.7 x page height): the scale, ticks and titles
  float ps_scale_x = 0, ps_scale_y = 0;
  float data_left = 0, data_bottom = 0;  // the plot values at the frame's lower-left corner
};
Ps_Frame ps_frame(const Cardomex& c, bool landscape);

// Records (without the line end): " x y moveto" and " x y lineto" in F8.2.
std::string positionnement_ps(float x, float y);
std::string ligne_ps(float x, float y);
// The three components of a packed colour in F5.2, blank-padded to 16.
std::string conversion_cdmxcouleur_pscouleur(int colour);

// The routines below append whole records, each ended by a line end, to
// `out`, the text of the PostScript file being written.

// The header comments, the bounding box given as its 32-character text.
void debut_fichier_ps(std::string& out, const std::string& bounding_box);
// The prolog: ReEncodeSmall and the four re-encoded Times-Roman-Symbol fonts.
void definition_new_font(std::string& out);
// "/name findfont a*b scalefont setfont", the size in F5.2.
void def_font_ps(std::string& out, const std::string& name, float a, float b);
// A typeface name made fit for PostScript in place: its first word (up to a
// blank, comma or slash), Calibri as Arial.
void verif_ps_font(std::string& name);
// Shows the first `length` characters of a text (all of it when length is
// negative) as an escaped string; the mode "center" centres it on the
// current point, any other shows it from there.
void ecrire_ps(std::string& out, const std::string& text, const std::string& mode, int length = -1);
// Balances the parentheses of the first `length` characters of a text in
// place (all of it when length is negative): the surplus of the more
// frequent kind, taken from the end, becomes "{" or "}".
void verif_texte_ps(std::string& text, int length = -1);

// The PostScript name of a font: its face with the style suffixes, then
// `verif_ps_font`; Times-Roman when nothing is left.
std::string ps_font_name(const Font_Spec& f);
// A text as a PostScript string: the re-encoded letters and the degree sign,
// blanks and parentheses as octal escapes.
std::string ps_string(const std::string& text);

// The whole PostScript file of the plot as it is drawn now.
std::string postscript_text(Cardomex& c, bool landscape);

// HP-GL records: " PU x,y" and " PD x,y" in F6.0; a label " LB text^C;".
std::string positionnement_hp(float x, float y);
std::string ligne_hp(float x, float y);
std::string ecrire_hp(const std::string& text);
// The whole HP-GL file of the plot as it is drawn now.
std::string hpgl_text(Cardomex& c);

}  // namespace cardomex

// Fixed content of the CIF submission forms (placeholders for an author).
// Each routine appends its lines, newline-terminated, to the text.
// kind 0: single-crystal form; kind 1: powder form.
#pragma once

#include <string>

namespace TELK_Structure_Files::cif_forms {

void global_sections(std::string& o);   // A to D, with the closing request
void chemical(std::string& o);          // E: section 5
void cell_rest(std::string& o, int kind);     // F: after _cell_volume
void experimental(std::string& o, int kind);  // G: section 7
void refinement(std::string& o, int kind);    // H: section 8
void geometry(std::string& o);          // I: section 10
void closing(std::string& o);           // J, ending with the character-set test
void charset_test(std::string& o);      // the four character-set lines

}  // namespace TELK_Structure_Files::cif_forms

// Configuration_Search::Report: the screen, listing and summary lines of the
// searches (parameter blocks of eight, the ordered solutions of a phase).
#pragma once

#include <string>
#include <vector>

#include "main/search/configuration_search.h"

namespace Configuration_Search::Report {

void Screen(Search& s, const std::string& line);
void Files(Search& s, const std::string& line);  // listing and summary
void All(Search& s, const std::string& line, bool blank_around_files = false);
void Blank(Search& s);
// Names, parameter numbers and each row of values in blocks of eight;
// screen too when on_screen.
void Parameter_Block(Search& s, const Phase_Search& p, const std::vector<const std::vector<float>*>& rows, bool on_screen);
// The ordered list of a phase after its search, with the final cost.
void Solutions(Search& s, const Phase_Search& p, const std::string& head, const std::string& label);

}  // namespace Configuration_Search::Report

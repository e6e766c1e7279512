// Steps of the yelbrick option reader, reachable from its tests.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace TELK_Yelbrick::detail {

// One option of a command line: the text [a, b) from its "-" to the next one.
struct Option_Segment {
  std::size_t a, b;
};

// Cuts a command line into its options. A "-" starts an option only at the
// start or after a blank; a segment that reads as numbers joins the one before.
// Returns the count of option starts (0: none), -1 when there are too many.
int Option_Segments(const std::string& text, std::vector<Option_Segment>& seg);

}  // namespace TELK_Yelbrick::detail

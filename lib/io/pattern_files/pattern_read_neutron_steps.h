// Steps of the neutron pattern readers, reachable by tests.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace TELK_Pattern_Files::detail {

// What a GSAS BANK line gives besides its number.
struct Gsas_Bank_Line {
  std::string bintyp;           // BINTYP, at most 8 characters
  std::array<float, 4> bcoef{};  // BCOEF1-4, zero where not given
  std::string dtype;            // data type, "STD" when not given
  bool xy = false;              // FXYE or FXY records, where they are read
};

// The values of a BANK line's fields (number, points, records, BINTYP,
// BCOEF1-4, data type): the number of points into npts, the rest into bl.
// Returns the reader's message on a bad line, empty when it is sound.
std::string bank_line_values(const std::vector<std::string_view>& f, bool xy_records, int& npts, Gsas_Bank_Line& bl);

}  // namespace TELK_Pattern_Files::detail

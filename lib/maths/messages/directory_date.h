// TELK_Directory_Date: whether a directory exists, and the date-and-time stamp.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>

#include "platform/os.h"

namespace TELK_Directory_Date {

// True when the directory exists.  A blank path is false.  Both '\' and '/'
// separate directories; a final separator is optional.
bool Directory_Exists(const std::string& path);

// Reads the clock once.  With a unit: an empty line, then
// " => Date: dd/mm/yyyy  Time: hh:mm:ss.sss".  With a stamp: the text
// "#   Date: dd/mm/yyyy  Time: hh:mm:ss.sss" blank-padded or cut to
// stamp_length characters.
void Write_Date_Time(std::ostream* lun = nullptr, std::string* dtim = nullptr,
                     std::size_t stamp_length = 40);
void Write_Date_Time(std::ostream& lun);
void Write_Date_Time(std::string& dtim, std::size_t stamp_length = 40);
void Write_Date_Time(std::ostream& lun, std::string& dtim, std::size_t stamp_length = 40);

namespace detail {
std::string date_text(const platform::DateTime& t);  // dd/mm/yyyy
std::string time_text(const platform::DateTime& t);  // hh:mm:ss.sss
// Writes the stamp of the given clock reading (the body of Write_Date_Time).
void write_date_time(const platform::DateTime& t, std::ostream* lun, std::string* dtim,
                     std::size_t stamp_length);
}  // namespace detail

}  // namespace TELK_Directory_Date

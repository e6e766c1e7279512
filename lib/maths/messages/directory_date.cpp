/*
 * Normalises a path before asking the platform layer whether it is a directory, and builds a
 * fixed-width date and time stamp. The public Write_Date_Time overloads all end in the pointer
 * form, which reads the clock and hands that reading to detail::write_date_time. Formatting is
 * thus separate from the clock and can be run on a chosen time.
 */
#include "lib/maths/messages/directory_date.h"

#include <algorithm>
#include <ostream>

#include "lib/maths/strings/fortran_io.h"

namespace TELK_Directory_Date {

namespace {
constexpr std::size_t kPathLength = 512;
}

bool Directory_Exists(const std::string& path) {
  std::string buf = path.substr(0, std::min(path.size(), kPathLength));
  const auto last = buf.find_last_not_of(' ');
  // A blank path must leave here, since buf.back() below needs at least one character.
  if (last == std::string::npos) return false;
  buf.resize(last + 1);
  std::replace(buf.begin(), buf.end(), '\\', '/');
  // The query is made with a closing separator: "a\b  " is passed on as "a/b/".
  if (buf.back() != '/') buf.push_back('/');
  return platform::directory_exists(buf);
}

namespace detail {

std::string date_text(const platform::DateTime& t) {
  return fortran_io::write_I(t.day, 2, 2) + "/" + fortran_io::write_I(t.month, 2, 2) + "/" +
         fortran_io::write_I(t.year, 4, 4);
}

std::string time_text(const platform::DateTime& t) {
  return fortran_io::write_I(t.hour, 2, 2) + ":" + fortran_io::write_I(t.minute, 2, 2) + ":" +
         fortran_io::write_I(t.second, 2, 2) + "." + fortran_io::write_I(t.millisecond, 3, 3);
}

void write_date_time(const platform::DateTime& t, std::ostream* lun, std::string* dtim,
                     std::size_t stamp_length) {
  const std::string stamp = date_text(t) + "  Time: " + time_text(t);
  if (lun) *lun << '\n' << " => Date: " << stamp << '\n';
  if (dtim) {
    *dtim = "#   Date: " + stamp;
    // The whole stamp is 10 + 10 + 8 + 12 = 40 characters, so the default length neither cuts nor
    // pads it.
    dtim->resize(stamp_length, ' ');
  }
}

}  // namespace detail

void Write_Date_Time(std::ostream* lun, std::string* dtim, std::size_t stamp_length) {
  detail::write_date_time(platform::local_date_time(), lun, dtim, stamp_length);
}
void Write_Date_Time(std::ostream& lun) { Write_Date_Time(&lun, nullptr); }
void Write_Date_Time(std::string& dtim, std::size_t stamp_length) {
  Write_Date_Time(nullptr, &dtim, stamp_length);
}
void Write_Date_Time(std::ostream& lun, std::string& dtim, std::size_t stamp_length) {
  Write_Date_Time(&lun, &dtim, stamp_length);
}

}  // namespace TELK_Directory_Date

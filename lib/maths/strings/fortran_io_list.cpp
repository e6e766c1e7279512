// List-directed ("free-format") input of one record.
#include <climits>
#include <exception>
#include <string>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/fortran_io_detail.h"

namespace fortran_io {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

const char* kind_name(const Target& t) {
  switch (t.index()) {
    case 0:
    case 1: return "an integer";
    case 2:
    case 3: return "a real number";
    case 4: return "a text";
    default: return "a logical";
  }
}

// Stores text into the target; false when it is not a value of its kind.
bool assign(const Target& t, std::string_view text, bool quoted) {
  if (quoted && t.index() != 4) return false;
  switch (t.index()) {
    case 0: {
      long long v = 0;
      if (text.empty() || !detail::parse_int(text, v) || v < INT_MIN || v > INT_MAX) return false;
      *std::get<0>(t) = static_cast<int>(v);
      return true;
    }
    case 1: {
      long long v = 0;
      if (text.empty() || !detail::parse_int(text, v)) return false;
      *std::get<1>(t) = v;
      return true;
    }
    case 2: {
      float v = 0;
      if (text.empty() || !detail::parse_real(text, 0, false, v)) return false;
      *std::get<2>(t) = v;
      return true;
    }
    case 3: {
      double v = 0;
      if (text.empty() || !detail::parse_real(text, 0, false, v)) return false;
      *std::get<3>(t) = v;
      return true;
    }
    case 4:
      std::get<4>(t)->assign(text);
      return true;
    default: {
      bool v = false;
      if (!detail::parse_logical(text, v)) return false;
      *std::get<5>(t) = v;
      return true;
    }
  }
}

}  // namespace

ListReadResult read_list(std::string_view line, const std::vector<Target>& targets) {
  ListReadResult res;
  try {
    const std::size_t n = line.size();
    const std::size_t nt = targets.size();
    std::size_t i = 0;
    std::size_t next = 0;  // next target
    int value_no = 0;      // values seen (for messages)
    std::string word;
    while (next < nt) {
      while (i < n && is_blank(line[i])) ++i;
      if (i >= n) {
        res.status = -1;
        res.message = detail::cut_message("list-directed read: " + std::to_string(next) + " value(s) found, " +
                                          std::to_string(nt) + " expected");
        return res;
      }
      if (line[i] == '/') return res;  // ends the read, the rest unchanged
      if (line[i] == ',') {            // null value
        ++i;
        ++value_no;
        ++next;
        continue;
      }
      // Repeat count r*
      long long repeat = 1;
      bool had_repeat = false;
      std::size_t j = i;
      while (j < n && line[j] >= '0' && line[j] <= '9') ++j;
      if (j > i && j < n && line[j] == '*') {
        long long r = 0;
        if (!detail::parse_int(line.substr(i, j - i), r) || r < 1) {
          res.status = 1;
          res.message = detail::cut_message("list-directed read: bad repeat count '" +
                                            std::string(line.substr(i, j - i + 1)) + "'");
          return res;
        }
        repeat = r;
        had_repeat = true;
        i = j + 1;
      }
      bool null_value = false;
      bool quoted = false;
      const std::size_t vstart = i;
      word.clear();
      if (had_repeat) {
        if (i >= n || is_blank(line[i]) || line[i] == ',' || line[i] == '/') null_value = true;
      }
      if (!null_value) {
        if (line[i] == '\'' || line[i] == '"') {
          const char q = line[i++];
          bool closed = false;
          while (i < n) {
            if (line[i] == q) {
              if (i + 1 < n && line[i + 1] == q) {
                word.push_back(q);
                i += 2;
                continue;
              }
              ++i;
              closed = true;
              break;
            }
            word.push_back(line[i++]);
          }
          if (!closed) {
            res.status = 1;
            res.message = detail::cut_message("list-directed read: value " + std::to_string(value_no + 1) +
                                              " has no closing quote: " + std::string(line.substr(vstart)));
            return res;
          }
          quoted = true;
          if (i < n && !is_blank(line[i]) && line[i] != ',' && line[i] != '/') {
            res.status = 1;
            res.message = detail::cut_message("list-directed read: no separator after value " +
                                              std::to_string(value_no + 1) + " (" +
                                              std::string(line.substr(vstart, i - vstart + 1)) + ")");
            return res;
          }
        } else {
          while (i < n && !is_blank(line[i]) && line[i] != ',' && line[i] != '/') word.push_back(line[i++]);
        }
      }
      for (long long r = 0; r < repeat && next < nt; ++r) {
        ++value_no;
        if (!null_value) {
          if (!assign(targets[next], word, quoted)) {
            res.status = 1;
            res.message = detail::cut_message("list-directed read: value " + std::to_string(value_no) + " '" +
                                              std::string(line.substr(vstart, i - vstart)) + "' is not " +
                                              kind_name(targets[next]));
            return res;
          }
          ++res.count;
        }
        ++next;
      }
      // separator: blanks, then at most one comma
      while (i < n && is_blank(line[i])) ++i;
      if (i < n && line[i] == ',') ++i;
    }
  } catch (const std::exception& ex) {
    res.status = 1;
    res.message = detail::cut_message(std::string("list-directed read: ") + ex.what());
  }
  return res;
}

}  // namespace fortran_io

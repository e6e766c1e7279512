// Settings files of the suite: plain text of comment lines that begin "!"
// (after leading blanks), blank lines, and key lines "Key = value".
//
// Reading keeps the key lines in file order; a program recognises its keys
// by the first characters of the line (its own rule: how many, with or
// without case), so a key is never matched inside a value or a comment.
// Writing gives comment lines and key lines "  Key = value" in the order a
// program lists them, and replaces the file whole.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct Settings_Line {
  int line = 0;        // 1-based line number in the file
  std::string text;    // the line without its leading and trailing blanks
  bool has_value = false;  // the line holds "="
  std::string value;   // after the first "=", without the blanks around it; the whole text when no "="
};

// Key lines of a file's lines; each line is first cut to max_chars when that
// is nonzero, and only the first max_lines lines are read when that is nonzero.
std::vector<Settings_Line> parse_settings(const std::vector<std::string>& lines, std::size_t max_chars = 0,
                                          std::size_t max_lines = 0);
// The file's key lines; false (nothing read) when it cannot be opened.
bool read_settings_file(const std::string& path, std::vector<Settings_Line>& out, std::size_t max_chars = 0,
                        std::size_t max_lines = 0);

// True when the key line begins with `key` (compared without case when asked).
bool settings_key_is(const Settings_Line& l, const std::string& key, bool ignore_case = false);
// The value of the first key line that begins with `key`; nullopt when none.
std::optional<std::string> settings_value(const std::vector<Settings_Line>& lines, const std::string& key,
                                          bool ignore_case = false);

// One item of a written file: a comment line ("!" and the text), a key line
// ("  Key = value", the value without trailing blanks), or a blank line.
struct Settings_Item {
  enum class Kind { Comment, Key, Blank } kind = Kind::Blank;
  std::string key;
  std::string text;  // comment text (with its "!") or value
};
Settings_Item settings_comment(const std::string& text);
Settings_Item settings_key(const std::string& key, const std::string& value);
Settings_Item settings_blank();
std::string settings_text(const std::vector<Settings_Item>& items);
// Writes the file whole (temporary file, then rename); false with why.
bool write_settings_file(const std::string& path, const std::vector<Settings_Item>& items, std::string* why = nullptr);

// Where the toolbar keeps its settings file kvzq.set, read also by the
// programs that follow its folder: the suite folder ($ZANDROVI) on Windows,
// ~/.qmx elsewhere; without the flag, for the platform built for.
std::string toolbar_settings_path(bool windows);
std::string toolbar_settings_path();

}  // namespace platform

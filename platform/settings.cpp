/*
 * Turns settings text into key lines and item lists back into text. Reading goes from the file
 * through parse_settings to a vector that settings_value searches by prefix; writing goes through
 * settings_text to replace_file, so a failed write leaves the earlier file. No state is kept
 * between calls.
 */
#include "platform/settings.h"

#include <algorithm>
#include <cctype>
#include <fstream>

#include "platform/os.h"

namespace platform {
namespace {

std::string strip(const std::string& s) {
  const auto a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

}  // namespace

// Line numbers count skipped comments and blank lines too, so they match the file.
std::vector<Settings_Line> parse_settings(const std::vector<std::string>& lines, std::size_t max_chars,
                                          std::size_t max_lines) {
  std::vector<Settings_Line> out;
  const std::size_t n = max_lines ? std::min(max_lines, lines.size()) : lines.size();
  for (std::size_t k = 0; k < n; ++k) {
    std::string raw = lines[k];
    // The cut comes before stripping, so leading blanks use up part of max_chars.
    if (max_chars && raw.size() > max_chars) raw.resize(max_chars);
    Settings_Line l;
    l.line = static_cast<int>(k) + 1;
    l.text = strip(raw);
    if (l.text.empty() || l.text[0] == '!') continue;
    const auto eq = l.text.find('=');
    l.has_value = eq != std::string::npos;
    // Splits at the first "=" only: "Key = a=b" gives the value "a=b".
    l.value = l.has_value ? strip(l.text.substr(eq + 1)) : l.text;
    out.push_back(std::move(l));
  }
  return out;
}

bool read_settings_file(const std::string& path, std::vector<Settings_Line>& out, std::size_t max_chars,
                        std::size_t max_lines) {
  // Cleared before the open, so a failure never leaves entries of an earlier read.
  out.clear();
  std::ifstream in(path);
  if (!in) return false;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
    if (max_lines && lines.size() >= max_lines) break;
  }
  out = parse_settings(lines, max_chars, max_lines);
  return true;
}

// A prefix test: "Col" also matches "Colour = 1", and an empty key matches every line.
bool settings_key_is(const Settings_Line& l, const std::string& key, bool ignore_case) {
  if (l.text.size() < key.size()) return false;
  for (std::size_t i = 0; i < key.size(); ++i) {
    // toupper is undefined for negative values, hence the unsigned char.
    const unsigned char a = static_cast<unsigned char>(l.text[i]), b = static_cast<unsigned char>(key[i]);
    if (ignore_case ? std::toupper(a) != std::toupper(b) : a != b) return false;
  }
  return true;
}

std::optional<std::string> settings_value(const std::vector<Settings_Line>& lines, const std::string& key,
                                          bool ignore_case) {
  // File order decides between duplicates: the first match wins.
  for (const auto& l : lines)
    if (settings_key_is(l, key, ignore_case)) return l.value;
  return std::nullopt;
}

Settings_Item settings_comment(const std::string& text) { return {Settings_Item::Kind::Comment, {}, text}; }
Settings_Item settings_key(const std::string& key, const std::string& value) {
  return {Settings_Item::Kind::Key, key, value};
}
Settings_Item settings_blank() { return {}; }

std::string settings_text(const std::vector<Settings_Item>& items) {
  std::string t;
  for (const auto& i : items) {
    switch (i.kind) {
      // Written as given: text without its "!" would be read back as a key line.
      case Settings_Item::Kind::Comment: t += i.text; break;
      case Settings_Item::Kind::Key: {
        std::string v = i.text;
        while (!v.empty() && v.back() == ' ') v.pop_back();
        t += "  " + i.key + " = " + v;
        break;
      }
      case Settings_Item::Kind::Blank: break;
    }
    t += '\n';
  }
  return t;
}

bool write_settings_file(const std::string& path, const std::vector<Settings_Item>& items, std::string* why) {
  return replace_file(path, settings_text(items), why);
}

// The flag picks the rule at run time, so either platform's path can be had on both.
std::string toolbar_settings_path(bool windows) {
  const char sep = windows ? '\\' : '/';
  if (windows) {
    std::string dir = get_env("ZANDROVI").value_or("");
    const auto first = dir.find_first_not_of(" \t");
    dir = first == std::string::npos ? "" : dir.substr(first, dir.find_last_not_of(" \t") - first + 1);
    // without a suite folder: the root of the current drive
    if (!dir.empty() && dir.back() == sep) dir.pop_back();
    // "D:\kv\" gives "D:\kv\kvzq.set", the one trailing separator having been dropped above.
    return dir + sep + "kvzq.set";
  }
  // With HOME unset this is "/.qmx/kvzq.set".
  return get_env("HOME").value_or("") + sep + ".qmx" + sep + "kvzq.set";
}

std::string toolbar_settings_path() {
#ifdef _WIN32
  return toolbar_settings_path(true);
#else
  return toolbar_settings_path(false);
#endif
}

}  // namespace platform

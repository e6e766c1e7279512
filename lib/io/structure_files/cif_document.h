// The tokens of a CIF file grouped into data blocks, save frames, items and
// loops: the one tokenizer behind the CIF and magnetic CIF readers.
//
// Values are views into the caller's lines (text fields into storage owned by
// the document), so the lines must outlive the document.  Tags are kept in
// lower case; lines are numbered from 1 as in the file.  Quotes, tabs, CR LF,
// comments and blank lines are handled as CIF 1.1 says; a value of "?" or "."
// written without quotes is unknown / not applicable.
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace TELK_Structure_Files::cif {

// Sixteen bytes: loops of a large file hold hundreds of thousands.
struct Value {
  Value() = default;
  Value(std::string_view t, int at_line, bool is_quoted)
      : data_(t.data()), size_(static_cast<std::uint32_t>(t.size())), line(at_line), quoted(is_quoted) {}
  std::string_view text() const { return {data_, size_}; }
  // "?" or "." written bare.
  bool missing() const { return !quoted && size_ == 1 && (data_[0] == '?' || data_[0] == '.'); }

 private:
  const char* data_ = "";
  std::uint32_t size_ = 0;

 public:
  int line : 31 = 0;
  bool quoted : 1 = false;  // quoted or a text field
};
static_assert(sizeof(Value) == 16);

struct Loop {
  std::vector<std::string> tags;
  std::vector<Value> values;  // row after row
  int line = 0;               // line of "loop_"
  int last_line = 0;          // line of the last value
  int column(std::string_view tag) const;  // -1 when absent
  std::size_t rows() const { return tags.empty() ? 0 : values.size() / tags.size(); }
  const Value& at(std::size_t row, int col) const { return values[row * tags.size() + static_cast<std::size_t>(col)]; }
};

struct Pair {
  std::string tag;
  Value value;
  int line = 0;  // line of the tag
};

struct Block {
  std::string name;     // after "data_" or "save_"
  int line = 0;         // line of the header (0 for text before any block)
  int last_line = 0;
  std::vector<Pair> pairs;
  std::vector<Loop> loops;
  std::vector<Block> frames;  // save frames of a data block

  // The single item, or the first row of a loop holding the tag; null when absent.
  const Value* find(std::string_view tag) const;
  // First of several alternative names that is present.
  const Value* find_any(std::initializer_list<std::string_view> tags) const;
  // The loop that holds the tag; null when none.
  const Loop* find_loop(std::string_view tag) const;
  // Values of a tag: the loop column or the single item (empty when absent).
  std::vector<Value> column(std::string_view tag) const;
};

struct Document {
  std::vector<Block> blocks;  // blocks[0] holds what stands before the first data_ (often nothing)
  std::deque<std::string> text_fields;
  std::string source;  // the text of Parse_Text, which the values view
  bool ok = true;
  std::string error;  // what was wrong, with its line
  int error_line = 0;
};

// Tokenizes lines first..last (1-based, inclusive, clipped to the array).
// On malformed input ok is false and error says where; blocks read before
// the fault are kept.
void Parse(std::span<const std::string> lines, int first, int last, Document& doc);
// The same on a whole file's text (LF or CR LF line ends), kept by the document.
void Parse_Text(std::string text, Document& doc);

// The numeric value of a CIF number "1.234(5)": value and standard uncertainty
// of the last digits; false for text, "?" or ".".
bool Number(std::string_view s, double& v, double& su);

}  // namespace TELK_Structure_Files::cif

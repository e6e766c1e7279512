// harvend's own text routines: blank compaction, quoted-text case changes,
// substring editing, splitting at delimiters with backslash escapes, number
// readers and writers with status codes, bracket matching and data lines
// without comments.
//
// Texts are std::string; a routine that left-adjusts a text returns it
// without trailing blanks.  Status codes of the number readers: 0 success,
// 3 refused before reading, 15 outside the range of the result type, any
// other non-zero value a failed read; the value changes only on 0.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace Harvend {

void Compact_Blanks(std::string& text);
void Remove_Whitespace(std::string& text);
void Keep_Letters(std::string& text);
// Keeps the length: n > 0 shifts right, n < 0 left, blanks enter.
void Shift_Text(std::string& text, int n);
// Inserts sub (without its trailing blanks) before position pos (from 1);
// the text keeps its length.
void Insert_Text(std::string& text, const std::string& sub, int pos);
void Delete_Substring(std::string& text, const std::string& sub);
void Delete_All_Substrings(std::string& text, const std::string& sub);
std::string Upper_Case_Unquoted(const std::string& text);
std::string Lower_Case_Unquoted(const std::string& text);
bool Is_Letter(char c);
bool Is_Decimal_Digit(char c);

void Text_Value_dp(const std::string& text, double& value, int& status);
void Text_Value_sp(const std::string& text, float& value, int& status);
void Text_Value_i8(const std::string& text, std::int64_t& value, int& status);
void Text_Value_i4(const std::string& text, std::int32_t& value, int& status);

// format without its parentheses, e.g. "F10.4"; the text is left-adjusted.
void Write_Value_dp(double value, std::string& text, const std::string& format);
void Write_Value_sp(float value, std::string& text, const std::string& format);
void Write_Value_i8(std::int64_t value, std::string& text, const std::string& format);
void Write_Value_i4(std::int32_t value, std::string& text, const std::string& format);
// One line " name = value" (the reals with their trailing zeros trimmed).
void Write_Named_Value_dp(std::ostream& unit, const std::string& name, double value, const std::string& format);
void Write_Named_Value_sp(std::ostream& unit, const std::string& name, float value, const std::string& format);
void Write_Named_Value_i8(std::ostream& unit, const std::string& name, std::int64_t value, const std::string& format);
void Write_Named_Value_i4(std::ostream& unit, const std::string& name, std::int32_t value, const std::string& format);

void Trim_Zeros(std::string& number);
// The next line that is neither blank nor a comment, cut before a "!";
// status non-zero at the end of the data.
void Read_Data_Line(std::istream& unit, std::string& line, int& status);
// The partner of the bracket at pos (from 1); messages go to out.
void Match_Delimiter(const std::string& text, int pos, int& partner, std::ostream& out);
void Match_Delimiter(const std::string& text, int pos, int& partner);
void Split_First_Word(std::string& text, const std::string& delimiters, std::string& before,
                      char* separator = nullptr);
// Every word of the text; nwords counts them all, words holds at most
// capacity of them (each cut to width characters when width > 0).
void Parse_Words(const std::string& text, const std::string& delimiters, std::vector<std::string>& words,
                 int& nwords, std::size_t capacity = SIZE_MAX, std::size_t width = 0);
void Remove_Backslashes(std::string& text);

}  // namespace Harvend

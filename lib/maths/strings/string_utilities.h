// TELK_String_Utilities: fixed-length text, numbers and words in text, keyword
// readers over line lists, the fixed-format field reader, symbolic operators
// and fractions as text, file-name parts and free unit numbers.
//
// Texts are std::string.  A text that a routine changes in place keeps its
// size (its declared length): shorter results are padded with blanks, longer
// ones cut.  A text that a routine only writes receives the result at its own
// length.  Comparisons ignore trailing blanks.  Output arrays are spans: their
// size is the capacity, and a routine that would need more elements stops,
// keeps what it stored and sets the module error.  Line numbers, positions
// and counts are 1-based, as in the files and texts they describe.
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

namespace TELK_String_Utilities {

// Module error state: set by failing routines, cleared by Init_Err_String.
extern bool Err_String;
extern std::string Err_String_Message;  // at most 150 characters

void Init_Err_String();

// ---- String basics
std::string L_Case(const std::string& text);
std::string U_Case(const std::string& text);
void Lcase(std::string& text);
void Ucase(std::string& text);
// Characters before the first blank of the text; its trimmed length when it
// holds no blank; 0 when it begins with a blank.
int Length_To_Blank(const std::string& text);
std::string Pack_String(const std::string& text);
std::string Strip_String(const std::string& text, const std::string& marker);
int String_Count(const std::string& text, const std::string& pattern);
void SString_Replace(std::string& text, const std::string& pattern, const std::string& replacement,
                     std::string& warning);
// True when the first n1 and n2 texts form the same set (trailing blanks ignored).
bool Equal_Sets_Text(const std::vector<std::string>& text1, int n1, const std::vector<std::string>& text2,
                     int n2);
std::string Real_To_String(float value, int w);  // 40 characters

// ---- Numbers and words in text
// Cuts the first blank-separated word off line1 (which keeps its size).
void Cutst(std::string& line1, int* nlong1 = nullptr, std::string* line2 = nullptr, int* nlong2 = nullptr);
void Getword(const std::string& line, std::span<std::string> dire, int& ic);
void GETNUM(const std::string& line, std::span<float> vet, std::span<int> ivet, int& iv);
void Getnum_Std(const std::string& line, std::span<float> value, std::span<float> std, int& ic);
// line_len: the declared length of the caller's text.
void SetNum_Std(float value, float std, std::string& line, int line_len = 40);

// ---- File lines and keyword readers
void Number_Lines(const std::string& filename, int& n);
void Number_Lines(const std::string& filename, int& n, const std::string& input_string);
void Reading_Lines(const std::string& filename, int nlines, std::span<std::string> filevar);
// comment: a second comment character; a blank means none.
void Read_Key_Str(std::span<const std::string> filevar, int& nline_ini, int nline_end, const std::string& keyword,
                  std::string& string, char comment = ' ');
void Read_Key_StrVal(std::span<const std::string> filevar, int& nline_ini, int nline_end,
                     const std::string& keyword, std::string& string, char comment = ' ');
void Read_Key_StrVal(std::span<const std::string> filevar, int& nline_ini, int nline_end,
                     const std::string& keyword, std::string& string, std::span<float> vet, std::span<int> ivet,
                     int& iv, char comment = ' ');
void Read_Key_Value(std::span<const std::string> filevar, int& nline_ini, int nline_end, const std::string& keyword,
                    std::span<float> vet, std::span<int> ivet, int& iv, char comment = ' ',
                    std::string* line = nullptr);
void Read_Key_ValueSTD(std::span<const std::string> filevar, int& nline_ini, int nline_end,
                       const std::string& keyword, std::span<float> vet1, std::span<float> vet2, int& iv,
                       char comment = ' ');

// ---- Symbolic operators and fractions as text
using Mat3 = std::array<std::array<float, 3>, 3>;
using Vec3 = std::array<float, 3>;
using Codes3 = std::array<char, 3>;

void Frac_Trans_1Dig(const Vec3& vect, std::string& line);
void Frac_Trans_2Dig(const Vec3& vect, std::string& line);
void Get_Fraction_1Dig(float v, std::string& fracc);
void Get_Fraction_2Dig(float v, std::string& fracc);
void Read_Fract(const std::string& str, float& value);
void Get_Num_String(const std::string& str, Vec3& v, const Codes3& cod);
void Get_Mat_From_Symb(const std::string& symb, Mat3& mat, const Codes3& cod);
void Get_Transf(const std::string& str, Mat3& mat, Vec3& v, const std::string& cod = "abc;");
void Get_Symb_From_Mat(const Mat3& mat, std::string& symb, const Codes3& cod);
void Get_Separator_Pos(const std::string& line, char car, std::span<int> pos, int& ncar);
void Get_Substring_Positions(const std::string& string, const std::string& substr, std::span<int> pos,
                             int& nsubs);

// ---- File-name parts and free unit numbers
void Get_Basename(const std::string& filename, const std::string& dirsep, std::string& basename);
// Directory part before the last '/' or '\'.
void Get_Dirname(const std::string& filename, std::string& directory);
void Get_Extension(const std::string& filename, std::string& extension, bool dotinc = true);
void Get_LogUnit(int& lun);

}  // namespace TELK_String_Utilities

// The fixed-format field reader lives in its own files of this module.
#include "lib/maths/strings/findfmt.h"

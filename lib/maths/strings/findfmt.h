// Fixed-format field reader of TELK_String_Utilities (included by string_utilities.h).
//
// FindFMT reads the next data line of a hand-written input file, checks that
// it holds the fields the caller expects (field codes: I integer, F real,
// 1-9 and A-E texts of at most 1-9 and 10-14 characters) and builds the
// fixed-column format, such as "(i2,f5.0,tr1,a3,i3)", that reads the line.
#pragma once

#include <array>
#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>

namespace TELK_String_Utilities {

// Message block: up to five lines of at most 132 characters.
struct FindFMT_Message_Type {
  int nlines = 0;
  std::array<std::string, 5> txt;
};

extern int FindFMT_Status;    // status of the last FindFMT call; 0 is success
extern int FindFMT_LineNum;   // number of the last line read
extern FindFMT_Message_Type FindFMT_Message;
// One text per status from -2 to 12: FindFMT_Texts[status + 2].
extern const std::array<std::string, 15> FindFMT_Texts;

// Unlimited length of the format argument.
inline constexpr std::size_t FindFMT_No_Length_Limit = static_cast<std::size_t>(-1);

void Init_FindFMT(std::optional<int> nline = std::nullopt);
void Inc_LineNum(int n);

// Reads (unit >= 1, through the unit table) or takes (unit < 1, the caller's
// line) one data line and builds its format.  The line read is returned
// left-adjusted.  When echo is given, every line read is written to it.
// fmt_length is the length of the caller's format text (status 9 beyond it).
void FindFMT(int lun, std::string& aLine, const std::string& FMTfields, std::string& FMTstring,
             std::ostream* echo = nullptr, std::size_t fmt_length = FindFMT_No_Length_Limit);

// Steps of FindFMT.  Columns are counted from 1; nC_L is the last column consumed.
void FindFMT_Err(const std::string& aLine, int nC_L);
void SGetFTMfield(int& GetFTMfield, const std::string& FMTfields, int& nFld, int nFldMax);
void TreatNumerField(int iFld, std::string& aLine, int L_Line, int& nC_L, int& nC_X);
void TreatMCharField(int& iFld, const std::string& aLine, int L_Line, int& nC_L, int& nC_X);
void BuildFmt(int iFld, int nC_X, int& nC_F, std::string& FMTstring,
              std::size_t fmt_length = FindFMT_No_Length_Limit);

// Columns spanned by a numeric format such as "(2F10.4,3X,I5)" (28).
void NumCol_from_NumFmt(const std::string& Str_NumFmt, int& n_Col);

}  // namespace TELK_String_Utilities

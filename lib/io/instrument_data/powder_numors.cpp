// Powder numors of the layouts PL1-PL5, read whole into memory and taken
// apart by blocks.
#include <algorithm>
#include <array>
#include <fstream>

#include "lib/io/instrument_data/instrument_data.h"
#include "lib/io/instrument_data/instrument_data_detail.h"
#include "lib/io/pattern_files/pattern_files.h"
#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/text_helpers.h"

namespace TELK_Instrument_Data {

// The readers, both dispatchers and the generic report get their words through this call, so they
// compare against the same text for a given label.
std::string Instrm_Word(const std::string& label) { return TELK_Pattern_Files::Layout_Word(label); }

namespace detail {

// Reads block k of type t; false (the block's error set) when it is missing
// or could not be read.
bool read_block(Numor_Lines lines, int t, int k) {
  // b[0] and b[1] are handed to the block readers as the place of the block in lines. A 0 in b[0]
  // marks a block that was not found, so the lookup must follow Locate_Numor_Blocks on the same
  // lines.
  const auto b = block(t, k);
  if (b[0] == 0) {
    static constexpr char kLetter[7] = {'R', 'A', 'S', 'F', 'I', 'J', 'V'};
    // t is 1-based and must lie between 1 and 7: t = 4 picks kLetter[3], the letter F.
    set_error(" Block " + std::string(1, kLetter[t - 1]) + "-Type number " + std::to_string(k) +
              " is missing in the numor");
    return false;
  }
  switch (t) {
    case 4: Read_Block_F(lines, b[0], b[1]); break;
    case 5: Read_Block_I(lines, b[0], b[1]); break;
    case 6: Read_Block_J(lines, b[0], b[1]); break;
    case 7: Read_Block_V(lines, b[0], b[1]); break;
    // Types 1 and 2 have their own readers, read_R() and read_A(), because they return their
    // content through arguments and not through the shared value arrays.
    default: return false;
  }
  // Success is read from the global flag, so the flag must have been cleared earlier in the call.
  // One left set would make a good block look like a failed one and stop the reader.
  return !Err_Instrument_Data;
}

// Call this before sizing arrays from header numbers, so that a damaged header cannot cause an
// enormous allocation. The limit is ten values per line with one line to spare: 100 lines allow up
// to 1010 cells, so 69 x 14 = 966 passes and 69 x 15 = 1035 is refused.
bool sizes_the_file_holds(long long lines, int rows, int cols) {
  // The product is formed in long long, since 100000 x 100000 does not fit an int. Negative sizes
  // count as 0 and pass, so callers must clamp them before allocating.
  const long long cells = static_cast<long long>(std::max(rows, 0)) * std::max(cols, 0);
  if (cells <= 10LL * (std::max(lines, 0LL) + 1)) return true;
  set_error(" The numor header announces " + std::to_string(rows) + " x " + std::to_string(cols) +
            " values, more than the file can hold");
  return false;
}

bool read_R(Numor_Lines lines, int& numor) {
  const auto b = block(1, 1);
  int r3 = 0;
  if (b[0] == 0) {
    set_error(" Block R-Type number 1 is missing in the numor");
    return false;
  }
  // r3 takes the second number the block reader returns and is dropped; callers get the numor
  // alone.
  Read_Block_R(lines, b[0], b[1], numor, r3);
  return !Err_Instrument_Data;
}

bool read_A(Numor_Lines lines, int k, int& n_c, std::string& text, int text_len) {
  const auto b = block(2, k);
  if (b[0] == 0) {
    // The outputs are emptied when the block is missing, so a caller that ignores the result sees
    // no text left from an earlier block.
    n_c = 0;
    text.clear();
    set_error(" Block A-Type number " + std::to_string(k) + " is missing in the numor");
    return false;
  }
  Read_Block_A(lines, b[0], b[1], n_c, text, text_len);
  return !Err_Instrument_Data;
}

// Columns 1-4 become the instrument name. Columns 5-14 and 15-32 are joined with three blanks
// between them, and trailing blanks are dropped at the end.
void instrm_and_header(const std::string& text, std::string& instrm, std::string& header) {
  instrm = text::rtrim(columns(text, 1, 4));
  header = text::rtrim(columns(text, 5, 14) + "   " + columns(text, 15, 32));
}

// Tells whether the first four columns of A block 1 contain word. The blocks must have been
// located before.
bool a1_names(Numor_Lines lines, const std::string& word, bool upper) {
  int nc = 0;
  std::string text;
  // The result is not tested: a missing block leaves text empty, the search then fails, and the
  // caller replaces the error message with its own.
  read_A(lines, 1, nc, text, 80);
  const std::string w = columns(text, 1, 4);
  return (upper ? text::upper(w) : w).find(word) != std::string::npos;
}

// Positions are 1-based, as in the numor layout, and one outside the block last read gives 0, so a
// short block leaves zeros and is not overrun. The array is shared: the next integer block
// replaces its content, so take what you need before reading on.
float ival(int i) { return i >= 1 && i <= N_IVal ? static_cast<float>(Block_IVal[static_cast<std::size_t>(i - 1)]) : 0.0f; }
// The same lookup without the conversion to float, for sizes and codes that must stay exact
// integers.
int ivali(int i) { return i >= 1 && i <= N_IVal ? Block_IVal[static_cast<std::size_t>(i - 1)] : 0; }
float rval(int i) { return i >= 1 && i <= N_RVal ? Block_RVal[static_cast<std::size_t>(i - 1)] : 0.0f; }

}  // namespace detail

namespace {

using namespace detail;

bool counts_are(const std::array<int, 7>& want) {
  return TELK_Math_General::Equal_Vector_I(Block_Count, want, 7);
}

// Common steps 1-3 and 5: reset, lines, counts (checked by the caller), blocks.
bool load(const std::string& filename, const std::string& word, Powder_Numor_Type& num,
          std::vector<std::string>& lines, bool lower_numor = false) {
  // The record is reset before the file is opened, so a failed read does not leave values of an
  // earlier numor in it. lower_numor changes nothing but the spelling in the error message.
  Init_Powder_Numor(num);
  Err_Instrument_Data = false;
  if (!read_numor_lines(filename, lines)) {
    set_error(std::string(lower_numor ? " Problems trying to read the numor for " : " Problems trying to read the Numor for ") +
              word + " Instrument in file " + text::rtrim(filename));
    return false;
  }
  Count_Numor_Blocks(lines, static_cast<int>(lines.size()));
  return true;
}

// Must run before the first block is read, as every reader looks up its block's position; it uses
// the same lines that load() counted.
void locate(const std::vector<std::string>& lines) { Locate_Numor_Blocks(lines, static_cast<int>(lines.size())); }

std::string mismatch(const std::string& word) { return "This numor does not correspond with " + word + " Format"; }

}  // namespace

void Read_Numor_PL1(const std::string& filename, Powder_Numor_Type& num) {
  const std::string word = Instrm_Word("PL1");
  std::vector<std::string> lines;
  if (!load(filename, word, num, lines)) return;
  if (!counts_are({1, 2, 1, 1, 2, 0, 0})) return set_error(mismatch(word));
  locate(lines);
  if (!read_R(lines, num.Numor)) return;
  int nc = 0;
  std::string text;
  if (!read_A(lines, 1, nc, text, 80)) return;
  if (nc > 0) instrm_and_header(text, num.Instrm, num.Header);
  // The block counts alone do not identify the instrument, so its name is checked as well, after
  // upper-casing. By now Numor, Instrm and Header are already filled and stay so on a mismatch.
  if (text::upper(num.Instrm).find(word) == std::string::npos) return set_error(mismatch(word));
  if (!read_A(lines, 2, nc, text, 80)) return;
  if (nc > 0) num.Title = text::rtrim(text::strip(text, " \n").substr(0, 32));
  if (!read_block(lines, 5, 1)) return;
  if (N_IVal > 0) {
    num.Principal_Angle = ivali(4);
    num.Num_Angles = ivali(5);
    num.Num_Frames = ivali(7);
    num.Num_Pixels = ivali(24);
  }
  if (!read_block(lines, 4, 1)) return;
  if (N_RVal > 0) {
    num.Scan_Type = "2theta";
    num.Wave = rval(18);
    for (int i = 0; i < 5; ++i) num.Conditions[static_cast<std::size_t>(i)] = rval(46 + i);
  }
  // A header-only read ends with the sizes set but before the arrays are allocated. Time and
  // Monitor are not computed either, since they come from the frames.
  if (Numor_Header_Only) return;
  const int np = std::max(num.Num_Pixels, 0), nf = std::max(num.Num_Frames, 0), na = std::max(num.Num_Angles, 0);
  // The row count is the cells plus the na + 2 values of each frame, the same total that the two
  // arrays below take.
  if (!sizes_the_file_holds(static_cast<long long>(lines.size()), np + na + 2, nf)) return;
  num.Counts.assign(np, nf, 0.0f);
  num.Per_Frame_Values.assign(na + 2, nf, 0.0f);
  if (!read_block(lines, 5, 2)) return;
  if (N_IVal <= 0) return;
  // Each frame: monitor, time, angle(s), ..., then the cells.
  const long long stride = static_cast<long long>(np) + 2 + na;
  // The length must match exactly, because the offsets below rely on it. With 64 pixels and 1
  // angle the stride is 67, so 25 frames need 1675 values.
  if (static_cast<long long>(N_IVal) != stride * nf)
    return set_error("Counts problems in Numor format for " + word + " Instrument");
  float time = 0.0f, monitor = 0.0f;
  for (int i = 0; i < nf; ++i) {
    // g counts the values before frame i. With stride 67, frame 2 has g = 134: monitor at 135,
    // time at 136, angle at 137 and cells at 138 to 201, the end of the third stride.
    const int g = static_cast<int>(stride * i);
    // The file has the monitor before the time, while the record keeps time in row 0 and monitor
    // in row 1. Time and angle are scaled by 0.001 and the monitor is not.
    num.Per_Frame_Values(0, i) = ival(g + 2) * 0.001f;
    num.Per_Frame_Values(1, i) = ival(g + 1);
    // Row 2 exists only when there is at least one angle; without this test na = 0 would write
    // past the two allocated rows.
    if (na + 2 > 2) num.Per_Frame_Values(2, i) = ival(g + 3) * 0.001f;
    for (int j = 1; j <= np; ++j) num.Counts(j - 1, i) = ival(g + 2 + na + j);
    time += num.Per_Frame_Values(0, i);
    monitor += num.Per_Frame_Values(1, i);
  }
  num.Time = time;
  // Time is the total over the frames but Monitor is the mean per frame; the test avoids a
  // division by zero when there are none.
  num.Monitor = nf > 0 ? monitor / static_cast<float>(nf) : 0.0f;
}

// Reads three arrangements of the same instrument's numors, told apart by their block counts. The
// variant then decides which positions hold the header values and where the counts are.
void Read_Numor_PL2(const std::string& filename, Powder_Numor_Type& num) {
  const std::string word = Instrm_Word("PL2");
  std::vector<std::string> lines;
  if (!load(filename, word, num, lines)) return;
  char variant = counts_are({1, 2, 1, 2, 2, 0, 0})   ? 'a'
                 : counts_are({1, 2, 1, 1, 2, 0, 0}) ? 'b'
                 : counts_are({1, 2, 1, 2, 1, 0, 0}) ? 'c'
                                                     : 0;
  if (!variant) return set_error(mismatch(word));
  num.Scan_Type = "2theta";
  num.Num_Frames = 1;
  locate(lines);
  if (!read_R(lines, num.Numor)) return;
  // The step depends on the numor number: 102576 gives 0.2 and 102577 gives 0.1. The R block must
  // therefore be read first.
  num.Scans[1] = num.Numor < 102577 ? 0.2f : 0.1f;
  int nc = 0;
  std::string text;
  if (!read_A(lines, 1, nc, text, 80)) return;
  if (nc > 0) instrm_and_header(text, num.Instrm, num.Header);
  if (!read_A(lines, 2, nc, text, 80)) return;
  if (nc > 0) num.Title = text::rtrim(text::strip(text, " \n").substr(0, 32));
  if (!read_block(lines, 5, 1)) return;
  if (N_IVal > 0) {
    if (variant == 'a') {
      num.Principal_Angle = ivali(4);
      num.Num_Angles = ivali(5);
      num.Calc_Angle_Type = ivali(9);
      num.Num_Pixels = ivali(24);
      // Values 25 to 31 go to slots 0 to 6. The other variants fill slot 0 alone, from value 8.
      for (int i = 0; i < 7; ++i) num.Int_Values[static_cast<std::size_t>(i)] = ivali(25 + i);
    } else {
      num.Int_Values[0] = ivali(8);
    }
  }
  if (!read_block(lines, 4, 1)) return;
  if (N_RVal > 0) {
    if (variant == 'a') {
      num.Wave = rval(18);
      for (int i = 0; i < 5; ++i) num.Conditions[static_cast<std::size_t>(i)] = rval(46 + i);
      num.Scans[0] = rval(7);
    } else if (variant == 'b') {
      num.Wave = rval(18);
      for (int i = 0; i < 3; ++i) num.Conditions[static_cast<std::size_t>(i)] = rval(46 + i);
    } else {
      num.Monitor = rval(1);
      num.Time = rval(2);
      num.Scans[0] = rval(3);
      for (int i = 0; i < 3; ++i) num.Conditions[static_cast<std::size_t>(i)] = rval(15 + i);
      num.Wave = rval(18);
    }
  }
  if (variant == 'a') {
    // One row more than the three leading values and the angles need; the block may hold fewer
    // values, and the remaining rows stay 0.
    const int np = std::max(num.Num_Pixels, 0), rows = std::max(num.Num_Angles, 0) + 4;
    if (!sizes_the_file_holds(static_cast<long long>(lines.size()), np + rows, 1)) return;
    num.Counts.assign(np, 1, 0.0f);
    num.Per_Frame_Values.assign(rows, 1, 0.0f);
    num.Monitor = num.Time = 0.0f;
    read_block(lines, 4, 2);
    if (N_RVal <= 0)
      return set_error("Problem reading Time, Monitor, Counts, Angles parameters in Numor:" + numor6(num.Numor));
    // The loop below writes one row per value, so more values than rows would run past the array.
    if (N_RVal > rows)
      return set_error("Problem reading Time, Monitor, Counts, Angles parameters in Numor:" + numor6(num.Numor) +
                       ": " + std::to_string(N_RVal) + " values for " + std::to_string(rows) + " rows");
    num.Per_Frame_Values(0, 0) = rval(1) * 0.001f;
    num.Per_Frame_Values(1, 0) = rval(2);
    num.Per_Frame_Values(2, 0) = rval(3);
    // Rows 1 and 2 keep their values as read; row 0 and everything from the fourth value on are
    // scaled by 0.001.
    for (int r = 4; r <= N_RVal; ++r) num.Per_Frame_Values(r - 1, 0) = rval(r) * 0.001f;
    num.Time = num.Per_Frame_Values(0, 0);
    num.Monitor = num.Per_Frame_Values(1, 0);
    // Placed after the second F block, so a header-only read still has Time and Monitor; Counts
    // then stays at zeros.
    if (Numor_Header_Only) return;
    if (!read_block(lines, 5, 2)) return;
    // Num_Pixels came from the header block, and the array was sized from it; the counts block has
    // to agree before it is copied.
    if (N_IVal != num.Num_Pixels) return set_error("Problem reading Counts in Numor:" + numor6(num.Numor));
    for (int j = 0; j < np; ++j) num.Counts(j, 0) = ival(j + 1);
  } else if (variant == 'b') {
    // Cleared first, so a header-only read or an empty block leaves no cells.
    num.Counts = Matrix<float>();
    if (!read_block(lines, 5, 2)) return;
    if (N_IVal > 0) {
      // The first three values are monitor, time and scan start, and the rest are cells: 403
      // values give 400 pixels, with cell 0 at position 4.
      num.Num_Pixels = N_IVal - 3;
      num.Monitor = ival(1);
      num.Time = ival(2) * 0.001f;
      num.Scans[0] = ival(3) * 0.001f;
      // A block of three values or fewer gives no positive pixel count, so nothing is allocated
      // for it.
      if (!Numor_Header_Only && num.Num_Pixels >= 1) {
        num.Counts.assign(num.Num_Pixels, 1, 0.0f);
        for (int j = 0; j < num.Num_Pixels; ++j) num.Counts(j, 0) = ival(j + 4);
      }
    }
  } else {
    num.Counts = Matrix<float>();
    if (!read_block(lines, 4, 2)) return;
    if (N_RVal > 0) {
      // Here the counts are real numbers in the second F block, and the whole block is cells, so
      // its length is the pixel count.
      num.Num_Pixels = N_RVal;
      if (!Numor_Header_Only) {
        num.Counts.assign(N_RVal, 1, 0.0f);
        for (int j = 0; j < N_RVal; ++j) num.Counts(j, 0) = rval(j + 1);
      }
    }
  }
}

// The number of blocks grows with the number of frames, so this layout cannot be recognised by
// fixed block counts. It is recognised by the name in A block 1, which is why the blocks are
// located before the check.
void Read_Numor_PL3(const std::string& filename, Powder_Numor_Type& num) {
  const std::string word = Instrm_Word("PL3");
  std::vector<std::string> lines;
  if (!load(filename, word, num, lines)) return;
  locate(lines);
  if (!a1_names(lines, word, true)) return set_error("This numor does not correspond to " + word + " Format");
  int nc = 0;
  std::string text;
  if (!read_R(lines, num.Numor)) return;
  if (!read_A(lines, 1, nc, text, 80)) return;
  if (nc > 0) instrm_and_header(text, num.Instrm, num.Header);
  if (!read_A(lines, 2, nc, text, 80)) return;
  if (nc > 0) {
    num.Title = text::rtrim(columns(text, 1, 32));
    num.Scan_Type = text::strip(columns(text, 73, 80));
  }
  if (!read_block(lines, 5, 1)) return;
  // Nothing else in this reader fills the pixel, frame and angle numbers, on which the allocation
  // and the frame checks below depend.
  if (N_IVal > 0) fill_i1(num);
  if (!read_block(lines, 4, 1)) return;
  if (N_RVal > 0) {
    num.Wave = rval(18);
    for (int i = 0; i < 3; ++i) num.Scans[static_cast<std::size_t>(i)] = rval(36 + i);
    for (int i = 0; i < 5; ++i) num.Conditions[static_cast<std::size_t>(i)] = rval(46 + i);
  }
  const int np = std::max(num.Num_Pixels, 0), nf = std::max(num.Num_Frames, 0), na = std::max(num.Num_Angles, 0);
  if (!sizes_the_file_holds(static_cast<long long>(lines.size()), np + na + 3, nf)) return;
  num.Counts.assign(np, nf, 0.0f);
  num.Per_Frame_Values.assign(na + 3, nf, 0.0f);
  num.Time = 0.0f;
  // Returning here keeps the division by nf at the end from dividing by zero.
  if (nf < 1) return;
  num.Monitor = 0.0f;
  for (int k = 1; k <= nf; ++k) {
    const std::string frame_error = "Problem reading Time, Monitor, Counts, Angles parameters in Frame: " +
                                    std::to_string(k) + " Numor:" + numor6(num.Numor);
    if (!has_block(4, k + 1) || !has_block(5, k + 1)) return set_error(frame_error + ": its blocks are missing");
    read_block(lines, 4, k + 1);
    // The number of values must be exactly na + 3, the number of rows allocated, since the loop
    // below writes one row per value.
    if (N_RVal <= 0 || N_RVal != na + 3) return set_error(frame_error);
    num.Per_Frame_Values(0, k - 1) = rval(1) * 0.001f;
    num.Per_Frame_Values(1, k - 1) = rval(2);
    num.Per_Frame_Values(2, k - 1) = rval(3);
    for (int r = 4; r <= N_RVal; ++r) num.Per_Frame_Values(r - 1, k - 1) = rval(r) * 0.001f;
    num.Time += num.Per_Frame_Values(0, k - 1);
    num.Monitor += num.Per_Frame_Values(1, k - 1);
    // A header-only read stops inside the first frame, so Time and Monitor are those of frame 1
    // and its counts are not read.
    if (Numor_Header_Only) return;
    read_block(lines, 5, k + 1);
    if (N_IVal != num.Num_Pixels) return set_error("Problem reading Counts in Frame: " + std::to_string(k));
    for (int j = 0; j < np; ++j) num.Counts(j, k - 1) = ival(j + 1);
  }
  // The sum becomes the mean per frame, while Time stays the total.
  num.Monitor /= static_cast<float>(nf);
}

// The sizes are fixed in this layout: nine detector banks of 64 cells, each bank stored as one
// frame. The arrays are allocated before any block is read, so an early return leaves them
// full-sized and zero where nothing was stored.
void Read_Numor_PL4(const std::string& filename, Powder_Numor_Type& num) {
  const std::string word = Instrm_Word("PL4");
  std::vector<std::string> lines;
  if (!load(filename, word, num, lines)) return;
  locate(lines);
  if (!a1_names(lines, word, true)) return set_error(mismatch(word));
  int nc = 0;
  std::string text;
  num.Num_Frames = 9;
  num.Num_Pixels = 64;
  num.Counts.assign(64, 9, 0.0f);
  num.Per_Frame_Values.assign(9, 9, 0.0f);
  if (!read_R(lines, num.Numor)) return;
  if (!read_A(lines, 1, nc, text, 80)) return;
  if (nc > 0) {
    // The name is upper-cased here, which instrm_and_header() does not do, so the two lines are
    // written out.
    num.Instrm = text::rtrim(text::upper(columns(text, 1, 4)));
    num.Header = text::rtrim(columns(text, 5, 14) + "   " + columns(text, 15, 32));
  }
  if (!read_A(lines, 2, nc, text, 80)) return;
  if (nc > 0) {
    const auto t = text.find("Title");
    if (t != std::string::npos) {
      const auto s = text.find("Subtitle");
      // Takes the text between the two keywords; 5 is the length of "Title". If "Subtitle" is
      // absent or comes too early, the title is empty and the length cannot wrap around.
      std::string title = s == std::string::npos || s < t + 5 ? std::string() : text.substr(t + 5, s - t - 5);
      title = text::ltrim(title);
      // Drops everything up to the first colon: ": abc " becomes "abc".
      if (const auto c = title.find(':'); c != std::string::npos) title = text::strip(title.substr(c + 1, 80));
      num.Title = text::rtrim(title.substr(0, 32));
    }
    num.Scan_Type = "2Theta";
  }
  if (!read_block(lines, 4, 1)) return;
  if (N_RVal > 0) {
    // First bank: time, monitor, counts and six angles (nine rows).
    const int src[9] = {2, 1, 11, 31, 32, 33, 34, 35, 36};
    // src maps block positions to rows: position 2 goes to row 0, 1 to row 1, 11 to row 2 and
    // 31-36 to rows 3-8. Nothing is scaled here, and just column 0, the first bank, is filled.
    for (int r = 0; r < 9; ++r) num.Per_Frame_Values(r, 0) = rval(src[r]);
    num.Monitor = rval(1);
    num.Time = rval(2);
    num.Wave = rval(5);
    num.Scans[0] = rval(12);
  }
  if (!has_block(4, 2)) return set_error(" Block F-Type number 2 is missing in the numor");
  if (!read_block(lines, 4, 2)) return;
  if (N_RVal > 0) {
    // The order is reversed on the way in: value 3 goes to slot 0 and value 1 to slot 2.
    num.Conditions[0] = rval(3);
    num.Conditions[1] = rval(2);
    num.Conditions[2] = rval(1);
  }
  if (Numor_Header_Only) return;
  for (int k = 1; k <= 9; ++k) {
    const std::string bank_error =
        "Problem reading Counts for Detector " + std::to_string(k) + " for " + word + " Instrument";
    if (!has_block(5, k + 1)) return set_error(bank_error + ": its block is missing");
    read_block(lines, 5, k + 1);
    if (N_IVal != num.Num_Pixels) return set_error(bank_error);
    for (int j = 0; j < 64; ++j) num.Counts(j, k - 1) = ival(j + 1);
  }
}

void Read_Numor_PL5(const std::string& filename, Powder_Numor_Type& num) {
  const std::string word = Instrm_Word("PL5");
  std::vector<std::string> lines;
  if (!load(filename, word, num, lines, true)) return;
  if (!counts_are({1, 2, 1, 6, 0, 1, 0}))
    return set_error("This numor: " + text::rtrim(filename) + " does not correspond with " + word + " Format");
  num.Scan_Type = "2theta";
  num.Num_Frames = 1;
  locate(lines);
  if (!read_R(lines, num.Numor)) return;
  int nc = 0;
  std::string text;
  // Both A blocks are read with a limit of 1024 characters, not 80, because title and sample are
  // found by keyword in a longer text.
  if (!read_A(lines, 1, nc, text, 1024)) return;
  if (nc > 0) instrm_and_header(text, num.Instrm, num.Header);
  if (!read_A(lines, 2, nc, text, 1024)) return;
  if (nc > 0) {
    if (const auto t = text.find("Title :"); t != std::string::npos) {
      const auto l = text.find("Local");
      // The title starts after the 7 characters of "Title :" and stops one character before
      // "Local". With the keyword at 0 and "Local" at 12, characters 7 to 10 are taken. If "Local"
      // is missing or closer than 9, the title is empty, which also keeps the length from wrapping
      // around.
      num.Title = l == std::string::npos || l < t + 9 ? std::string() : text.substr(t + 7, l - 1 - (t + 7));
    }
    static const std::string kSample = "SAMPLE             :";
    if (const auto s = text.find(kSample); s != std::string::npos) {
      const auto e = text.find("Experimentalist");
      const std::size_t b = s + kSample.size();
      std::string sample = e == std::string::npos || e < b + 2 ? std::string() : text.substr(b, e - 1 - b);
      // Sample and title are joined and cut to 32 characters: "Fe" and "run" give "Fe--run". This
      // must follow the title step, as it uses its result. Without a sample entry the title is not
      // cut.
      num.Title = text::rtrim((text::strip(sample, " \n") + "--" + text::strip(num.Title, " \n")).substr(0, 32));
    }
    num.Title = text::rtrim(num.Title);
  }
  if (!read_block(lines, 4, 1)) return;
  if (N_RVal > 0) num.Wave = rval(4);
  if (!read_block(lines, 4, 5)) return;
  if (N_RVal > 0) {
    num.Monitor = rval(51);
    num.Time = rval(52);
  }
  if (!read_block(lines, 4, 6)) return;
  if (N_RVal > 0) {
    num.Conditions[0] = rval(2);
    num.Conditions[1] = rval(3);
    num.Conditions[2] = rval(4);
    num.Scans[0] = rval(5);
  }
  if (Numor_Header_Only) return;
  if (!read_block(lines, 6, 1)) return;
  // The pixel count is the length of the block just read, not a number from the header, so no size
  // check is needed before the allocation. A header-only read does not get this far and leaves it
  // unset.
  num.Num_Pixels = N_IVal;
  // The step divides a span of 160 by the number of cells: 1600 cells give 0.1. An empty block
  // gives 0 and not a division by zero.
  num.Scans[1] = N_IVal > 0 ? 160.0f / static_cast<float>(N_IVal) : 0.0f;
  if (N_IVal > 0) {
    num.Counts.assign(N_IVal, 1, 0.0f);
    for (int j = 0; j < N_IVal; ++j) num.Counts(j, 0) = ival(j + 1);
  }
}

namespace detail {

// Steps shared by both entry points: the file name split at its last
// separator and the compressed-file test.  Returns false when the call ends.
bool numor_entry(const std::string& filename, const std::string& instrm, std::string& word, std::string& path) {
  Err_Instrument_Data = false;
  Err_Instrument_Data_Mess = " ";
  // A blank file name or instrument ends the call without setting an error, so the caller sees a
  // cleared flag and nothing read.
  if (text::strip(filename).empty() || text::strip(instrm).empty()) return false;
  // The instrument word is upper-cased and cut to four characters before it is compared with the
  // layout words.
  word = text::rtrim(text::upper(text::ltrim(instrm)).substr(0, 4));
  const std::string name = text::strip(filename);
  const auto cut = name.find_last_of("/\\");
  const std::string file_part = cut == std::string::npos ? name : name.substr(cut + 1);
  // The test looks at the last path component, so a directory with ".Z" in its name does no harm.
  // It matches anywhere in the file name, not just at its end.
  if (file_part.find(".Z") != std::string::npos) {
    set_error(" Numor file is compressed. Please uncompress the numor before to use this routine");
    return false;
  }
  path = name;
  return true;
}

}  // namespace detail

// Picks the reader for the instrument. The record is reset first, so it is empty when the name is
// blank, the file is compressed or the instrument is unknown.
void Read_Powder_Numor(const std::string& filename, const std::string& instrm, Powder_Numor_Type& num,
                       const bool* header_only) {
  Init_Powder_Numor(num);
  std::string word, path;
  if (!numor_entry(filename, instrm, word, path)) return;
  const bool header = header_only && *header_only;
  // The readers learn of a header-only read through this global flag, which is raised for the call
  // and lowered at the end. A null or false argument leaves the flag alone, so a value set by the
  // caller stays in force; a true argument leaves it false afterwards.
  if (header) Numor_Header_Only = true;
  using Reader = void (*)(const std::string&, Powder_Numor_Type&);
  static constexpr std::pair<const char*, Reader> kReaders[] = {{"PL1", Read_Numor_PL1}, {"PL2", Read_Numor_PL2},
                                                               {"PL3", Read_Numor_PL3}, {"PL4", Read_Numor_PL4},
                                                               {"PL5", Read_Numor_PL5}};
  bool found = false;
  for (const auto& [label, reader] : kReaders) {
    // The whole word must match, and the first match ends the search, so two labels with the same
    // word would both go to the earlier reader.
    if (word == Instrm_Word(label)) {
      reader(path, num);
      found = true;
      break;
    }
  }
  if (!found) set_error(" Not Implemented for the Powder Instrument name: " + text::strip(instrm));
  if (header) Numor_Header_Only = false;
}

void Read_Powder_Numor(const std::string& filename, const std::string& instrm, Powder_Numor_Type& num,
                       bool header_only) {
  // The address of the local argument is enough, as the pointer is not used after the call
  // returns.
  Read_Powder_Numor(filename, instrm, num, &header_only);
}

}  // namespace TELK_Instrument_Data

// Single-crystal numors: layouts SL1-SL3 read whole, SL4 frame by frame.
#include <algorithm>
#include <fstream>

#include "lib/io/instrument_data/instrument_data.h"
#include "lib/io/instrument_data/instrument_data_detail.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"

namespace TELK_Instrument_Data {

namespace {

using namespace detail;

std::string frame_error(int k, int numor) {
  return "Problem reading Time, Monitor, Counts, Angles parameters in the Frame: " + std::to_string(k) +
         ", Numor:" + numor6(numor);
}

std::string counts_error(int k) { return "Problem reading Counts in the Frame: " + std::to_string(k); }

// Compares without upper-casing, unlike the powder readers, so the name in the numor must have the
// case of word.
bool names_word(Numor_Lines lines, const std::string& word) { return a1_names(lines, word, false); }

enum class Layout { SL1, SL2, SL3, SL4 };

// The header mapping of R #1, A #1, A #2, I #1 and F #1; false when the
// reading stops (a block failed, or a point-detector numor of SL2/SL3).
bool fill_header(Numor_Lines lines, Layout layout, const std::string& word, SXTAL_Numor_Type& num) {
  // The order matters because the integer and real blocks are read into shared arrays: each
  // block's values are copied into the record before the next read replaces them.
  if (!read_R(lines, num.Numor)) return false;
  int nc = 0;
  std::string text;
  if (!read_A(lines, 1, nc, text, 80)) return false;
  if (nc > 0) instrm_and_header(text, num.Instrm, num.Header);
  if (!read_A(lines, 2, nc, text, 80)) return false;
  if (nc > 0) {
    num.Title = text::rtrim(columns(text, 1, 32));
    num.Scan_Type = text::strip(columns(text, 73, 80));
  }
  // A blank scan type is taken as "q-scan" for the layouts read whole; SL4 keeps it blank.
  if (layout != Layout::SL4 && num.Scan_Type.empty()) num.Scan_Type = "q-scan";
  if (!read_block(lines, 5, 1)) return false;
  if (N_IVal > 0) {
    // The second integer must be 2 for these two layouts. The test comes before fill_i1(), so a
    // refused numor does not pass its sizes to the record.
    if ((layout == Layout::SL2 || layout == Layout::SL3) && ivali(2) != 2) {
      set_error("This numor was made using Point detector in the " + word + " Instrument");
      return false;
    }
    fill_i1(num);
  }
  if (!read_block(lines, 4, 1)) return false;
  if (N_RVal > 0) {
    for (int i = 0; i < 3; ++i) {
      num.Hmin[static_cast<std::size_t>(i)] = rval(1 + i);
      num.Hmax[static_cast<std::size_t>(i)] = rval(22 + i);
      num.Delta_Hkl[static_cast<std::size_t>(i)] = rval(25 + i);
      num.Scans[static_cast<std::size_t>(i)] = rval(36 + i);
      // The matrix is stored row by row in values 9 to 17: row 1, column 2 comes from 9 + 3 + 2 =
      // 14.
      for (int j = 0; j < 3; ++j) num.UB[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = rval(9 + 3 * i + j);
    }
    for (int i = 0; i < 5; ++i) {
      // The five angles are values 4 to 8, between Hmin at 1 to 3 and the matrix from 9 on.
      num.Angles[static_cast<std::size_t>(i)] = rval(4 + i);
      num.Conditions[static_cast<std::size_t>(i)] = rval(46 + i);
    }
    num.Wave = rval(18);
    num.Aux_Real = rval(30);
    num.Preset = rval(39);
    num.Coupling_Factor = rval(43);
  }
  return true;
}

// Column j of the frame arrays from the F and I blocks last read.
void store_frame(SXTAL_Numor_Type& num, int j, int nvalues) {
  const int rows = num.Per_Frame_Values.rows();
  // Values beyond the allocated rows are ignored, and a shorter block leaves the remaining rows at
  // 0. Column j must already exist.
  const int n = std::min(nvalues, rows);
  for (int r = 1; r <= n; ++r) {
    const float v = rval(r);
    // The second and third values are kept as read and the others are scaled by 0.001: a fourth
    // value of 12500 is stored as 12.5.
    num.Per_Frame_Values(r - 1, j) = (r == 2 || r == 3) ? v : v * 0.001f;
  }
}

// Three rows come before the angles, hence Num_Angles + 3. frames is the number of columns wanted,
// which for SL4 is the size of the selection and not of the file.
void allocate_frames(SXTAL_Numor_Type& num, int frames) {
  num.Counts.assign(std::max(num.Num_Pixels, 0), std::max(frames, 0), 0.0f);
  num.Per_Frame_Values.assign(std::max(num.Num_Angles + 3, 0), std::max(frames, 0), 0.0f);
}

// Reads SL1, SL2 and SL3, which differ in the tests on the header and on the number of values per
// frame. After an error in frame k, the frames before it stay in the record.
void read_whole(const std::string& filename, SXTAL_Numor_Type& num, Layout layout, const std::string& word) {
  Init_SXTAL_Numor(num);
  Err_Instrument_Data = false;
  std::vector<std::string> lines;
  if (!read_numor_lines(filename, lines))
    return set_error(" Problems trying to read the Numor for " + word + " Instrument in file " + text::rtrim(filename));
  Count_Numor_Blocks(lines, static_cast<int>(lines.size()));
  Locate_Numor_Blocks(lines, static_cast<int>(lines.size()));
  // The name check needs the located blocks, and it precedes fill_header() so that a numor of
  // another instrument is refused before its values are stored.
  if (!names_word(lines, word)) return set_error("This numor does not correspond with " + word + " Format");
  if (!fill_header(lines, layout, word, num)) return;
  if (Numor_Header_Only) return;
  if (!sizes_the_file_holds(static_cast<long long>(lines.size()), num.Num_Pixels + num.Num_Angles + 3,
                            num.Num_Frames))
    return;
  allocate_frames(num, num.Num_Frames);
  bool q_scan = false;
  const int rows = num.Num_Angles + 3;
  for (int k = 1; k <= num.Num_Frames; ++k) {
    // Block 1 of both types is the header, so frame k is in block k + 1 of each.
    if (!has_block(4, k + 1) || !has_block(5, k + 1)) return set_error(frame_error(k, num.Numor) + ": no such frame");
    if (!read_block(lines, 4, k + 1)) return;
    const int v = N_RVal;
    // SL3 needs exactly one value per row. The others also accept an empty block, or from 4 values
    // up to the number of rows: with 4 angles there are 7 rows, so 0 and 4 to 7 pass while 1 to 3
    // and 8 are refused.
    if (layout == Layout::SL3 ? (v <= 0 || v != rows) : (v >= 1 && v <= 3) || v > rows)
      return set_error(frame_error(k, num.Numor));
    // A frame without values keeps its column of zeros, but its counts are still read.
    if (v >= 4) store_frame(num, k - 1, v);
    // One frame with six or more values is enough to mark the numor; the scan type is replaced
    // after the loop, except for SL3.
    if (v >= 6) q_scan = true;
    if (!read_block(lines, 5, k + 1)) return;
    if (N_IVal != num.Num_Pixels) return set_error(counts_error(k));
    for (int p = 0; p < N_IVal; ++p) num.Counts(p, k - 1) = ival(p + 1);
  }
  if (q_scan && layout != Layout::SL3) num.Scan_Type = "q-scan";
}

// ---- SL4: the file is read by name on each call, line by line.

bool is_frame_start(const std::string& line) { return line.compare(0, 10, "SSSSSSSSSS") == 0; }

bool next_line(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  // The file is opened in binary mode, so a carriage return at the end of a line has to be removed
  // here. This comes before the length cut, so it does not count towards the limit.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > kNumorLineLength) line.resize(kNumorLineLength);
  return true;
}

// Counts the header and frame lines and keeps the header lines.
bool read_sl4_header(std::istream& in, const std::string& name, SXTAL_Numor_Type& num,
                     std::vector<std::string>& header) {
  // Goes through the file up to the second frame start: the first loop collects the header, the
  // second measures a frame. That length is then used for all frames of the file.
  std::string line;
  bool found = false;
  while (next_line(in, line)) {
    if (is_frame_start(line)) {
      found = true;
      break;
    }
    header.push_back(line);
  }
  num.Header_Lines = static_cast<int>(header.size());
  // Starts at 1 because the line that opens the frame has already been read: that line and 20 more
  // give 21.
  num.Lines_Per_Frame = 1;
  if (found)
    while (next_line(in, line) && !is_frame_start(line)) ++num.Lines_Per_Frame;
  if (num.Header_Lines == 0) {
    set_error(" " + name + " has no header.");
    return false;
  }
  // A count still at 1 means that no frame start was found, or that nothing followed it before the
  // next one or the end of the file.
  if (num.Lines_Per_Frame == 1) {
    set_error(" " + name + " has no frame.");
    return false;
  }
  return true;
}

// Declared ahead because Read_Numor_SL4() calls it before the unnamed namespace is opened again
// for its body.
void read_sl4(const std::string& filename, SXTAL_Numor_Type& num, const std::vector<int>* frames,
              const std::string& word);

}  // namespace

void Read_Numor_SL1(const std::string& filename, SXTAL_Numor_Type& num) {
  read_whole(filename, num, Layout::SL1, Instrm_Word("SL1"));
}
void Read_Numor_SL2(const std::string& filename, SXTAL_Numor_Type& num) {
  read_whole(filename, num, Layout::SL2, Instrm_Word("SL2"));
}
void Read_Numor_SL3(const std::string& filename, SXTAL_Numor_Type& num) {
  read_whole(filename, num, Layout::SL3, Instrm_Word("SL3"));
}

// frames lists 1-based frame numbers; a null pointer asks for all of them.
void Read_Numor_SL4(const std::string& filename, SXTAL_Numor_Type& num, const std::vector<int>* frames) {
  read_sl4(filename, num, frames, Instrm_Word("SL4"));
}

namespace {

void read_sl4(const std::string& filename, SXTAL_Numor_Type& num, const std::vector<int>* frames,
              const std::string& word) {
  Init_Err_Instrument_Data();
  const std::string name = text::strip(filename);
  if (!platform::file_exists(name)) return set_error(" The file " + name + " does not exist.");
  // Binary mode keeps the positions from tellg() equal to byte offsets, on which the jumps between
  // frames depend.
  std::ifstream in(name, std::ios::binary);
  if (!in) return set_error(" The file " + name + " cannot be opened.");
  // The record remembers its file: when the same name comes again, the header and the sizes
  // already in num are reused and just the frames are read. Pass the same record back, with these
  // fields unchanged, to gain from this.
  if (name != text::strip(num.File_Name)) {
    Init_SXTAL_Numor(num);
    num.File_Name = name;
    std::vector<std::string> header;
    if (!read_sl4_header(in, name, num, header)) return;
    Count_Numor_Blocks(header, num.Header_Lines);
    Locate_Numor_Blocks(header, num.Header_Lines);
    if (!names_word(header, word)) return set_error("This numor does not match with " + word + " Format");
    if (!fill_header(header, Layout::SL4, word, num)) return;
  }
  if (Numor_Header_Only) return;

  num.Selected_Frames.clear();
  if (!frames) {
    for (int k = 1; k <= num.Num_Frames; ++k) num.Selected_Frames.push_back(k);
  } else {
    // Numbers outside 1 to Num_Frames are dropped, while order and duplicates are kept: {3, 0, 3}
    // with 5 frames gives {3, 3}. It is an error when nothing is left.
    for (int k : *frames)
      if (k >= 1 && k <= num.Num_Frames) num.Selected_Frames.push_back(k);
    if (num.Selected_Frames.empty()) return set_error(" Invalid frames selection.");
  }
  const int m = static_cast<int>(num.Selected_Frames.size());
  // Reading the header may have run to the end of the file and left the stream in a failed state,
  // in which a seek does nothing.
  in.clear();
  in.seekg(0, std::ios::end);
  // A line takes at least its newline: the file's bytes bound its lines.
  if (!sizes_the_file_holds(static_cast<long long>(in.tellg()), num.Num_Pixels + num.Num_Angles + 3, m)) return;
  // One column per selected frame, in the order of the selection, not one per frame in the file.
  allocate_frames(num, m);

  // Byte offsets of the frame starts found so far; frames are reached from
  // the nearest known one by whole frames of lines.
  in.clear();
  in.seekg(0);
  std::string line;
  for (int i = 0; i < num.Header_Lines; ++i) next_line(in, line);
  // start[k - 1] is the offset of frame k; the first entry is where the header ends.
  std::vector<std::streamoff> start{static_cast<std::streamoff>(in.tellg())};
  std::vector<std::string> frame(static_cast<std::size_t>(num.Lines_Per_Frame));
  for (int j = 0; j < m; ++j) {
    const int k = num.Selected_Frames[static_cast<std::size_t>(j)];
    // With three offsets known and frame 5 wanted, known is 3: the loop below passes over frames 3
    // and 4 and records the starts of 4 and 5. A frame whose start is known is reached by a direct
    // seek.
    const int known = std::min<int>(k, static_cast<int>(start.size()));
    in.clear();
    in.seekg(start[static_cast<std::size_t>(known - 1)]);
    bool ok = true;
    for (int f = known; f < k && ok; ++f) {
      for (int i = 0; i < num.Lines_Per_Frame && ok; ++i) ok = next_line(in, line);
      if (ok) start.push_back(static_cast<std::streamoff>(in.tellg()));
    }
    for (auto& l : frame)
      if (ok) ok = next_line(in, l);
    // Offsets are found by counting lines, so this confirms that the frame begins where expected;
    // a frame of another length earlier in the file would shift it.
    if (ok) ok = is_frame_start(frame[0]);
    if (!ok) return set_error(frame_error(k, num.Numor) + ": the frame is missing or incomplete");
    // The stream now stands at the next frame. Its offset is added if it is the first unknown one,
    // so a selection in rising order without gaps skips no lines.
    if (static_cast<int>(start.size()) == k) start.push_back(static_cast<std::streamoff>(in.tellg()));
    Count_Numor_Blocks(frame, num.Lines_Per_Frame);
    Locate_Numor_Blocks(frame, num.Lines_Per_Frame);
    if (!has_block(4, 1) || !read_block(frame, 4, 1) || N_RVal <= 0 || N_RVal != num.Num_Angles + 3)
      return set_error(frame_error(k, num.Numor));
    // The column is j, the place in the selection, and not the frame number k.
    store_frame(num, j, N_RVal);
    if (!has_block(5, 1) || !read_block(frame, 5, 1) || N_IVal != num.Num_Pixels) return set_error(counts_error(k));
    for (int p = 0; p < N_IVal; ++p) num.Counts(p, j) = ival(p + 1);
  }
}

}  // namespace

// The record is not reset here, unlike in the powder entry, because SL4 may reuse the header it
// holds. If the name is blank or the file compressed, num is left as it was.
void Read_SXTAL_Numor(const std::string& filename, const std::string& instrm, SXTAL_Numor_Type& num,
                      const bool* header_only, const std::vector<int>* frames) {
  std::string word, path;
  if (!numor_entry(filename, instrm, word, path)) return;
  const bool header = header_only && *header_only;
  if (header) Numor_Header_Only = true;
  // An area-detector instrument of the site reads with the layout its word
  // names in the layout words (its own word then stands in the numor).
  const std::string layout = Instrm_Word(word);
  // An instrument fits a layout when its word is the one for that label, or when its own layout
  // word is the label itself.
  auto is = [&](const char* label) { return word == Instrm_Word(label) || layout == label; };
  if (is("SL1")) {
    // The instrument's own word is passed on, since the name check looks for it in the numor.
    read_whole(path, num, Layout::SL1, word);
  } else if (is("SL2")) {
    read_whole(path, num, Layout::SL2, word);
  } else if (is("SL3")) {
    read_whole(path, num, Layout::SL3, word);
  } else if (is("SL4")) {
    // The frame selection is used by this layout alone; the other three read all frames and ignore
    // it.
    read_sl4(path, num, frames, word);
  } else {
    set_error(" Not Implemented for the SXTAL Instrument name: " + text::strip(instrm));
  }
  // Each branch above returns here, also after an error, so the flag does not stay raised for the
  // next read.
  if (header) Numor_Header_Only = false;
}

void Read_SXTAL_Numor(const std::string& filename, const std::string& instrm, SXTAL_Numor_Type& num,
                      bool header_only, const std::vector<int>* frames) {
  Read_SXTAL_Numor(filename, instrm, num, &header_only, frames);
}

}  // namespace TELK_Instrument_Data

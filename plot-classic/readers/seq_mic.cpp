// The sequential micro-structure series.
#include "plot-classic/readers/seq_mic.h"

#include <algorithm>
#include <fstream>

#include "kits/rwkit/rwkit.h"
#include "lib/maths/strings/fortran_io.h"
#include "platform/os.h"
#include "plot-classic/engine/engine.h"

namespace cardomex {

namespace {

// Lines are compared with this text as a prefix once their leading blanks are gone, so its inner
// spacing must match exactly, while whatever follows "Max-strain" is ignored.
const char* const header =
    "!    s=1/d     HGo       HGi       HLo       HLi       betaG     betaL      beta    betaVo  App-size Max-strain";

std::string left(const std::string& s) {
  const auto k = s.find_first_not_of(" \t");
  return k == std::string::npos ? std::string() : s.substr(k);
}

// Entry n of labels is taken to name line n of each block in rows, though only the first block
// supplies labels. Later blocks may be shorter or empty, so a number chosen from labels has to be
// checked against a block's size.
struct Seq_Mic {
  std::vector<std::string> lines;
  std::vector<std::string> labels;             // the first block's reflections
  std::vector<std::vector<std::string>> rows;  // per refined file, its reflection lines
  int files = 0;
};

// Returns false so that read_series can report and refuse in one statement.
bool stop(Cardomex& c, const std::string& file, std::size_t line, const std::string& what) {
  message(c, "! " + platform::file_name_part(file) + ", line " + std::to_string(line) + ": " + what + " !", "Cardomex");
  return false;
}

bool read_series(Cardomex& c, const std::string& file, Seq_Mic& m) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return stop(c, file, 0, "the file can not be opened");
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    m.lines.push_back(std::move(l));
  }
  const auto colon = m.lines.size() > 1 ? m.lines[1].find("Number of data files:") : std::string::npos;
  if (colon == std::string::npos) return stop(c, file, 2, "\"Number of data files:\" expected");
  // The search for ':' restarts at the phrase, so a colon earlier in the line does no harm:
  // "Number of data files: 3" leaves " 3".
  const auto items = free_items(m.lines[1].substr(m.lines[1].find(':', colon) + 1));
  if (items.empty() || !read_int(items[0], m.files) || m.files < 0) return stop(c, file, 2, "a number of data files expected");
  if (m.files == 0) return message(c, "Number of data files = 0 !", "Cardomex"), false;
  std::size_t at = 2;
  for (int j = 0; j < m.files; ++j) {
    while (at < m.lines.size() && left(m.lines[at]).rfind(header, 0) != 0) ++at;
    if (at >= m.lines.size())
      return stop(c, file, at, "the reflections of data file " + std::to_string(j + 1) + " of " + std::to_string(m.files) +
                                   " are missing");
    ++at;
    std::vector<std::string> block;
    for (; at < m.lines.size() && !trim(m.lines[at]).empty(); ++at) {
      const std::string l = left(m.lines[at]);
      // Eleven items are the least that lets build_pattern index words 9 and 10 of a stored line
      // without a check.
      if (free_items(l).size() < 11) return stop(c, file, at + 1, "a reflection line of 14 values expected");
      block.push_back(l);
    }
    if (j == 0) {
      for (const auto& l : block) {
        // The indices stand in six-column fields at offsets 110, 116 and 122, counted after the
        // leading blanks are removed. A line too short for a field leaves that index 0; indices 1,
        // 1, 0 give "(   1   1   0)".
        long long h = 0, k = 0, i = 0;
        const auto field = [&](std::size_t from, long long& v) {
          if (from < l.size()) fortran_io::read_I(std::string_view(l).substr(from, 6), v);
        };
        field(110, h), field(116, k), field(122, i);
        m.labels.push_back("(" + fortran_io::write_I(h, 4) + fortran_io::write_I(k, 4) + fortran_io::write_I(i, 4) + ")");
      }
      // The list box, the clamp in lecture_seq_mic and the label lookup in build_pattern need at
      // least one label.
      if (m.labels.empty()) return stop(c, file, at, "no reflection under the column header");
    }
    m.rows.push_back(std::move(block));
  }
  return true;
}

// One point a refined file: the chosen reflection's size or strain.
void build_pattern(Cardomex& c, const std::string& file, const Seq_Mic& m, int chosen, bool size) {
  reinitialisation(c);
  Pattern& q = c.pat[0];
  for (std::size_t j = 0; j < m.rows.size(); ++j) {
    // A file without this line, or with a value that does not read, gives no point but still uses
    // up its number: if file 2 of 3 lacks it, x is 1 and 3.
    if (chosen > static_cast<int>(m.rows[j].size())) continue;
    const auto words = free_items(m.rows[j][static_cast<std::size_t>(chosen - 1)]);
    float v = 0;
    if (!read_real(words[size ? 9 : 10], v)) continue;
    q.x.push_back(static_cast<float>(j + 1)), q.y.push_back(v), q.sig.push_back(0.0f);
  }
  q.npts = static_cast<int>(q.x.size());
  q.file = {-10, file, trim(m.labels[static_cast<std::size_t>(chosen - 1)]), {}};
  c.title = q.file.short_name;
  c.y_legend = size ? "size (\xc3\x85)" : "strain (%% x10000)";
  if (q.npts <= 1) c.x_legend = "File order";
  c.error_bars = false;
  c.x_space = 0;
  c.nb_patterns = c.nb_selected_patterns = c.selected_pattern = 1;
  c.data_read_ok = true;
  c.zoom_active = c.range_from_command = false;
  c.legends_changed = true;
  dessin(c);
  modification_menus(c);
  modif_toolbar(c, "hkl");
}

}  // namespace

void lecture_seq_mic(Cardomex& c, const std::string& file) {
  Seq_Mic m;
  if (!read_series(c, file, m)) return;
  using namespace rwkit;
  DialogItems d(7);
  set_dialog_item(d[0], LIST_BOX, "", KitSize, KitSize, KitSize, KitSize,
                  {.font = DialogFont{"Courier New", 11}, .state = 1, .entries = m.labels});
  set_dialog_item(d[1], RADIO_BUTTON, "Size", KitSize, KitSize, KitSize, KitSize, {.state = 1});
  set_dialog_item(d[2], RADIO_BUTTON, "Max_strain");
  set_dialog_item(d[3], STATIC_TEXT, "X legend:");
  set_dialog_item(d[4], EDIT_TEXT, trim(c.x_legend), KitSize, KitSize, KitSize, KitSize, {.length = 256});
  set_dialog_item(d[5], OK_BUTTON, "OK");
  set_dialog_item(d[6], CANCEL_BUTTON, "Cancel");
  // the phase number of "<code>_<k>_seq.mic"
  const std::string name = platform::file_name_part(file);
  const auto u = name.rfind("_seq");
  // Only a one-character phase is recognised: "abc_2_seq.mic" gives "2", while "abc_12_seq.mic"
  // gives an empty phase and the plain title. The test u >= 2 keeps name[u - 2] inside the string.
  const std::string phase = u != std::string::npos && u >= 2 && name[u - 2] == '_' ? name.substr(u - 1, 1) : "";
  const std::string title = phase.empty() ? "Select reflexion to plot:" : "Select reflexion to plot for phase #" + phase + ": ";
  if (dialog_box(d, {title}) != 1) return;
  // List entries count from 1; a state of 0 becomes the first reflection, which keeps
  // build_pattern's chosen - 1 in range.
  const int chosen = std::clamp(d[0].options.state, 1, static_cast<int>(m.labels.size()));
  const std::string legend = trim(d[4].text);
  build_pattern(c, file, m, chosen, d[2].options.state == 0);
  if (c.x_legend != "File order" && !legend.empty()) c.x_legend = legend;
  // The legend is set after build_pattern has already called dessin, hence the second call.
  dessin(c);
}

}  // namespace cardomex

// The peak list of the indexing-program input files and the menu's tests
// on it.
#include "plot-classic/programs/indexing_sources.h"

#include <algorithm>

#include "kits/rwkit/rwkit.h"
#include "lib/maths/strings/fortran_io.h"
#include "platform/os.h"
#include "plot-classic/fit/cwl_fit.h"

namespace cardomex {

namespace {

const char* const Title = "Cardomex message: ";

// Appends each pair to both vectors, so they stay equally long, and leaves background empty. Even
// with no pairs the list is marked as a selection.
void from_pairs(Peak_List& l, const std::pair<float, float>* first, const std::pair<float, float>* last) {
  l.source = Peak_Source::selection;
  for (; first != last; ++first) l.position.push_back(first->first), l.intensity.push_back(first->second);
}

Peak_List search_list(const Cardomex& c) {
  const Calc_State& s = c.calc;
  Peak_List l;
  l.source = Peak_Source::search;
  // The shortest of the three arrays sets the count, so every peak kept has all its values: 12
  // positions, 12 intensities and 10 backgrounds give 10 peaks. peak_lines relies on this, as it
  // indexes the three vectors without a size test.
  const std::size_t n = std::min({s.position_pic.size(), s.intensite_pic.size(), s.background_pic.size()});
  l.position.assign(s.position_pic.begin(), s.position_pic.begin() + static_cast<long>(n));
  l.intensity.assign(s.intensite_pic.begin(), s.intensite_pic.begin() + static_cast<long>(n));
  l.background.assign(s.background_pic.begin(), s.background_pic.begin() + static_cast<long>(n));
  return l;
}

// The points of the mouse series after the patterns, as many as were picked.
Peak_List selection_list(const Cardomex& c) {
  Peak_List l;
  l.source = Peak_Source::selection;
  const int k = c.dlg.series_pattern;
  // series_pattern counts from 1. The count must be positive before it is cast to an unsigned type
  // below; otherwise the list stays empty, which peaks_for_indexing refuses.
  if (k < 1 || k > static_cast<int>(c.pat.size()) || c.nb_selected_points <= 0) return l;
  const Pattern& p = c.pat[static_cast<std::size_t>(k - 1)];
  const std::size_t n = std::min(p.X.size(), static_cast<std::size_t>(c.nb_selected_points));
  // A point without a Y value gets intensity 0 rather than being dropped, which keeps both vectors
  // the same length.
  for (std::size_t i = 0; i < n; ++i)
    l.position.push_back(p.X[i]), l.intensity.push_back(i < p.Y.size() ? p.Y[i] : 0.0f);
  return l;
}

// The null test comes before n_fit_peaks is read, and a false result guarantees fit_list a valid
// c.cwl with at least one peak. Without such a fit, the time-of-flight peaks are used.
bool tof_fit_current(const Cardomex& c) { return c.x_is_tof || !c.cwl || c.cwl->n_fit_peaks <= 0; }

Peak_List fit_list(const Cardomex& c) {
  Peak_List l;
  l.source = Peak_Source::fit;
  if (!tof_fit_current(c)) {
    const auto& peaks = c.cwl->setup.Peaks;
    const std::size_t n = std::min(peaks.size(), static_cast<std::size_t>(c.cwl->n_fit_peaks));
    for (std::size_t i = 0; i < n; ++i) l.position.push_back(peaks[i].Position);
  } else {
    const auto& peaks = c.tof.setup.Peaks;
    // A negative count is raised to 0 first: cast directly, it would become a huge unsigned number
    // and let the whole peak table through.
    const std::size_t n = std::min(peaks.size(), static_cast<std::size_t>(std::max(0, c.tof.n_fit_peaks)));
    for (std::size_t i = 0; i < n; ++i) l.position.push_back(peaks[i].Position);
  }
  return l;
}

}  // namespace

Peak_List::Peak_List(const std::vector<std::pair<float, float>>& pairs) {
  from_pairs(*this, pairs.data(), pairs.data() + pairs.size());
}

Peak_List::Peak_List(std::initializer_list<std::pair<float, float>> pairs) {
  from_pairs(*this, pairs.begin(), pairs.end());
}

// peak_lines reads as many vectors as this returns, so a source may only claim columns that its
// list fills.
int Peak_List::columns() const {
  switch (source) {
    case Peak_Source::search: return 3;
    case Peak_Source::selection: return 2;
    default: return 1;
  }
}

// peak_list_auto counts only while peak_list_on is set.
Peak_Source peak_source(const Cardomex& c) {
  if (!c.peak_list_on) return Peak_Source::fit;
  return c.peak_list_auto ? Peak_Source::search : Peak_Source::selection;
}

// The list is built afresh from the program's state at each call, so a change of flags or peaks
// shows in the next call, not in a list already held.
Peak_List current_peak_list(const Cardomex& c) {
  switch (peak_source(c)) {
    case Peak_Source::search: return search_list(c);
    case Peak_Source::selection: return selection_list(c);
    default: return fit_list(c);
  }
}

std::string data_file_name(const Pattern& p) {
  const std::string file = trim(platform::file_name_part(trim(p.file.file_name)));
  return file.empty() ? trim(p.file.short_name) : file;
}

std::string peak_lines(const Peak_List& peaks) {
  // Each value takes 17 characters, so a search peak's line has 51 and a fit peak's 17.
  const auto F = [](float v) { return "  " + fortran_io::write_F(v, 15, 5); };
  std::string o;
  for (std::size_t i = 0; i < peaks.size(); ++i) {
    o += F(peaks.position[i]);
    if (peaks.columns() >= 2) o += F(peaks.intensity[i]);
    if (peaks.columns() >= 3) o += F(peaks.background[i]);
    o += "\n";
  }
  return o;
}

bool peaks_for_indexing(Cardomex& c, Indexing_File kind) {
  // The peaks of the list to be written are counted, not the selection and
  // fit counters: those outlive a search taken back by a cancelled one.
  const std::size_t n = current_peak_list(c).size();
  // Changes only the wording and icon of the empty-list box.
  const bool points = kind == Indexing_File::habrinel || kind == Indexing_File::qorvex;
  if (n == 0) {
    if (points) message(c, "!No selected points !", Title, rwkit::MB_ICONEXCLAMATION);
    else message(c, "!No selected peaks !", Title, rwkit::MB_ICONWARNING);
    return false;
  }
  // Tested before the count: 10 peaks off 2theta bring up this message, not the one about 20
  // peaks.
  if (kind == Indexing_File::mcmaille && c.x_space != 1) {
    message(c, "! Data have to be displayed in 2theta!", Title, rwkit::MB_ICONWARNING);
    return false;
  }
  // 19 peaks are refused and 20 pass; the other kinds need just one.
  if ((kind == Indexing_File::ito || kind == Indexing_File::mcmaille) && n < 20) {
    message(c, kind == Indexing_File::ito ? "!20 selected peaks are necessary to run ITO!"
                                          : "!20 selected peaks are necessary to run McMaille!",
            Title, rwkit::MB_ICONWARNING);
    return false;
  }
  return true;
}

void keep_search_background(Cardomex& c) {
  if (c.pat.empty()) return;
  // An out-of-range selection falls to the nearest pattern. The empty test above must stay first,
  // since clamp needs an upper bound of at least 1.
  const int k = std::clamp(c.selected_pattern, 1, static_cast<int>(c.pat.size()));
  const std::string full = trim(c.pat[static_cast<std::size_t>(k - 1)].file.file_name);
  if (platform::file_name_part(full).find('.') == std::string::npos) return;
  const std::string background = "background.xy";
  if (!platform::file_exists(background)) return;  // no search has left one
  const std::string target = platform::path_before_first_dot(full) + "_background.xy";
  std::string why;
  // A failed copy is only reported; the caller gets no result to test.
  if (!platform::copy_file(background, target, &why))
    message(c, "! " + background + " could not be copied to " + target + ": " + why, "Cardomex message:");
}

}  // namespace cardomex

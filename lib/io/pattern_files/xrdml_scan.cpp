// XRDML measurements through a real XML parser: elements found by their
// local names, whatever the namespace version, attribute order or layout.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <pugixml.hpp>

#include "lib/io/pattern_files/pattern_files.h"

namespace TELK_Pattern_Files::scan {

namespace {

const char* local_name(const pugi::xml_node& n) {
  const char* s = n.name();
  const char* c = std::strrchr(s, ':');
  return c ? c + 1 : s;
}

pugi::xml_node child(const pugi::xml_node& n, const char* name) {
  for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && std::strcmp(local_name(c), name) == 0) return c;
  return {};
}

// Every descendant element of the given local name, in document order.
void find_all(const pugi::xml_node& n, const char* name, std::vector<pugi::xml_node>& out) {
  for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    if (std::strcmp(local_name(c), name) == 0) out.push_back(c);
    find_all(c, name, out);
  }
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The numbers of a text as strtod reads them one after another.  A plain
// number ended by a blank goes through from_chars (the same correctly
// rounded value); anything else (a plus sign, hex, a range error, a word stuck
// to it) through strtod itself.
bool numbers(const char* text, std::vector<double>& out) {
  out.clear();
  const char* p = text;
  const char* const end_of_text = p + std::strlen(p);
  // Room for every number the text can hold (one takes two characters), up
  // to 2^24 of them: only the part filled is ever touched.
  out.reserve(std::min<std::size_t>(static_cast<std::size_t>(end_of_text - p) / 2 + 1, std::size_t{1} << 24));
  char* end = nullptr;
  while (true) {
    while (blank(*p)) ++p;
    if (!*p) return true;
    // Counts: a whole number of at most 15 digits is exact in double precision.
    const char* q = p + (*p == '-');
    const char* const digits = q;
    std::uint64_t m = 0;
    while (static_cast<unsigned char>(*q - '0') < 10 && q - digits < 16) m = m * 10 + static_cast<unsigned>(*q++ - '0');
    if (q > digits && q - digits < 16 && (*q == '\0' || blank(*q))) {
      out.push_back(*p == '-' ? -static_cast<double>(m) : static_cast<double>(m));
      p = q;
      continue;
    }
    double v = 0.0;
    const auto r = std::from_chars(p, end_of_text, v);
    if (r.ec == std::errc() && r.ptr != p && (*r.ptr == '\0' || blank(*r.ptr))) {
      out.push_back(v);
      p = r.ptr;
      continue;
    }
    v = std::strtod(p, &end);
    if (end == p) return false;
    out.push_back(v);
    p = end;
  }
}

// A text whose lines each end at their first "!", joined by blanks.
std::string before_marks(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    const auto eol = text.find('\n');
    const std::string_view line = text.substr(0, eol);
    out.append(line.substr(0, line.find('!')));
    out.push_back(' ');
    if (eol == std::string_view::npos) break;
    text.remove_prefix(eol + 1);
  }
  return out;
}

bool number(const pugi::xml_node& n, double& v) {
  std::vector<double> t;
  if (!n || !numbers(n.child_value(), t) || t.size() != 1) return false;
  v = t[0];
  return true;
}

// Index of the xrdMeasurement that holds a node (0 when none does).
int measurement_of(pugi::xml_node n, const std::vector<pugi::xml_node>& measurements) {
  for (; n; n = n.parent())
    if (std::strcmp(local_name(n), "xrdMeasurement") == 0)
      for (std::size_t i = 0; i < measurements.size(); ++i)
        if (measurements[i] == n) return static_cast<int>(i);
  return 0;
}

// The 2Theta axis of a data point block.
pugi::xml_node two_theta_axis(const pugi::xml_node& dp) {
  for (pugi::xml_node c = dp.first_child(); c; c = c.next_sibling())
    if (std::strcmp(local_name(c), "positions") == 0 && std::strcmp(c.attribute("axis").value(), "2Theta") == 0)
      return c;
  return {};
}

}  // namespace

Xrdml_Data scan_xrdml(std::string_view xml) {
  Xrdml_Data d;
  pugi::xml_document doc;
  const pugi::xml_parse_result r = doc.load_buffer(xml.data(), xml.size());
  if (!r) {
    const auto at = std::min<std::size_t>(static_cast<std::size_t>(std::max<std::ptrdiff_t>(r.offset, 0)), xml.size());
    const auto line = 1 + std::count(xml.begin(), xml.begin() + static_cast<std::ptrdiff_t>(at), '\n');
    d.error = std::string("not a readable XML file: ") + r.description() + " (line " + std::to_string(line) + ")";
    return d;
  }
  std::vector<pugi::xml_node> wl;
  find_all(doc, "usedWavelength", wl);
  double v = 0.0;
  const char* tags[4] = {"kAlpha1", "kAlpha2", "ratioKAlpha2KAlpha1", "kBeta"};
  if (!wl.empty())
    for (int k = 0; k < 4; ++k)
      if (number(child(wl[0], tags[k]), v)) d.wavelengths[k] = static_cast<float>(v);
  if (wl.empty() || !child(wl[0], "kAlpha1")) {
    if (!Xrdml_Wavelength_Optional) {
      d.error = "end of file while trying to read Wavelength";
      return d;
    }
  } else {
    d.have_wavelengths = true;
  }
  std::vector<pugi::xml_node> entries;
  find_all(doc, "entry", entries);
  for (const auto& e : entries) {
    const std::string_view t = e.child_value();
    const std::string_view key = "Diffractometer system=";
    if (t.substr(0, key.size()) != key) continue;
    const std::string_view rest = t.substr(key.size());
    const auto b = rest.find_first_not_of(" \t");
    if (b != std::string_view::npos) d.diffractometer = std::string(rest.substr(b, rest.find_first_of(" \t", b) - b));
    break;
  }

  std::vector<pugi::xml_node> blocks, measurements;
  find_all(doc, "dataPoints", blocks);
  find_all(doc, "xrdMeasurement", measurements);
  for (const auto& dp : blocks) {
    Xrdml_Scan s;
    s.measurement = measurement_of(dp, measurements);
    const pugi::xml_node axis = two_theta_axis(dp);
    if (!axis) {
      d.error = "end of file while trying to read positions axis=\"2Theta\" ";
      return d;
    }
    if (pugi::xml_node lp = child(axis, "listPositions")) {
      if (!numbers(lp.child_value(), s.positions) || s.positions.empty()) {
        d.error = "unreadable <listPositions>";
        return d;
      }
      s.start = s.positions.front();
      s.end = s.positions.back();
    } else {
      if (!number(child(axis, "startPosition"), s.start)) {
        d.error = "end of file while trying to read 2Theta_min";
        return d;
      }
      if (!number(child(axis, "endPosition"), s.end)) {
        d.error = "end of file while trying to read <endPosition>";
        return d;
      }
    }
    number(child(dp, "commonCountingTime"), s.counting_time);
    pugi::xml_node c = child(dp, "counts");
    if (!c) c = child(dp, "intensities");
    if (!c) {
      d.error = "end of file while trying to read <intensities unit=\"counts\">";
      return d;
    }
    std::string marked;
    if (Xrdml_Marked_Lines) marked = before_marks(c.child_value());
    if (!numbers(Xrdml_Marked_Lines ? marked.c_str() : c.child_value(), s.counts) || s.counts.empty()) {
      d.error = "end of file while trying to read \"counts\"";
      return d;
    }
    if (pugi::xml_node a = child(dp, "beamAttenuationFactors")) {
      std::vector<double> f;
      if (!numbers(a.child_value(), f) || f.size() != s.counts.size()) {
        d.error = "<beamAttenuationFactors> does not match the counts";
        return d;
      }
      s.variances.resize(f.size());
      for (std::size_t i = 0; i < f.size(); ++i) {
        s.variances[i] = std::fabs(s.counts[i]) * f[i] * f[i];
        s.counts[i] *= f[i];
      }
    } else {
      s.variances.resize(s.counts.size());
      for (std::size_t i = 0; i < s.counts.size(); ++i) s.variances[i] = std::fabs(s.counts[i]);
    }
    if (!s.positions.empty() && s.positions.size() != s.counts.size()) {
      d.error = "<listPositions> does not match the counts";
      return d;
    }
    d.scans.push_back(std::move(s));
  }
  if (d.scans.empty()) d.error = "end of file while trying to read <intensities unit=\"counts\">";
  return d;
}

}  // namespace TELK_Pattern_Files::scan

// Shared pieces of the call-back kit's tests: the offscreen start, the
// window clean-up, and screenshots compared with the references.
#pragma once

#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/os.h"
#include "kits/rwkit/rwkit.h"

namespace rwkit_test {

// The tests never use a display, even where one is at hand.
inline const bool kOffscreen = platform::set_env("QT_QPA_PLATFORM", "offscreen");

inline std::string out_dir() {
  const auto d = std::filesystem::current_path() / "rwkit_core_out";
  std::filesystem::create_directories(d);
  return d.string();
}

inline std::string out(const std::string& name) { return out_dir() + "/" + name; }

// The picture against tests/data/NAME: channels within 8 on 99.5% of the
// pixels.  On failure the actual picture and a difference picture are
// written beside the test's output.  RWKIT_UPDATE_REFERENCES=1 writes the
// reference instead.
inline ::testing::AssertionResult matches_reference(const std::string& actual_png, const std::string& name) {
  const std::string ref = std::string(TELK_TEST_DATA_DIR) + "/" + name;
  const QImage a = QImage(QString::fromStdString(actual_png)).convertToFormat(QImage::Format_RGB32);
  if (a.isNull()) return ::testing::AssertionFailure() << actual_png << " cannot be read";
  if (const char* up = std::getenv("RWKIT_UPDATE_REFERENCES"); up && std::string(up) == "1") {
    std::filesystem::copy_file(actual_png, ref, std::filesystem::copy_options::overwrite_existing);
    return ::testing::AssertionSuccess();
  }
  const QImage r = QImage(QString::fromStdString(ref)).convertToFormat(QImage::Format_RGB32);
  if (r.isNull()) return ::testing::AssertionFailure() << "no reference " << ref;
  if (r.size() != a.size())
    return ::testing::AssertionFailure() << name << ": size " << a.width() << "x" << a.height() << ", reference "
                                         << r.width() << "x" << r.height();
  QImage diff(a.size(), QImage::Format_RGB32);
  long bad = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = r.pixel(x, y);
      const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
      if (d > 8) ++bad;
      diff.setPixel(x, y, d > 8 ? qRgb(255, 0, 0) : qRgb(255 - d * 8, 255 - d * 8, 255 - d * 8));
    }
  const long total = long(a.width()) * a.height();
  if (bad <= total / 200) return ::testing::AssertionSuccess();
  const std::string stem = out(std::filesystem::path(name).stem().string());
  std::filesystem::copy_file(actual_png, stem + "_actual.png", std::filesystem::copy_options::overwrite_existing);
  diff.save(QString::fromStdString(stem + "_diff.png"));
  return ::testing::AssertionFailure() << name << ": " << bad << " of " << total << " pixels differ by more than 8 ("
                                       << stem << "_actual.png, " << stem << "_diff.png)";
}

}  // namespace rwkit_test

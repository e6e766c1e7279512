// Notice windows, message boxes, file selectors and the colour and font
// choosers of the call-back kit, on the first kit's boxes and selectors.
#include <QApplication>
#include <QColorDialog>
#include <QFontDialog>
#include <QPointer>

#include <map>
#include <sstream>

#include "kits/rwkit/dialog_state.h"
#include "kits/wkit/wkit.h"
#include "lib/maths/strings/text_helpers.h"

namespace rwkit {

namespace {

// The QPointer turns null by itself when a notice is destroyed, so an entry can outlast its window
// without dangling.
std::map<int, QPointer<QWidget>>& notices() {
  static std::map<int, QPointer<QWidget>> m;
  return m;
}
// Handles only count up, so the handle of a closed notice is not given to a new one.
int next_notice = 2000001;

std::vector<DialogFont>& fonts_chosen() {
  static std::vector<DialogFont> f;
  return f;
}

// "text|patterns|" pairs for the first kit; blanks around each pattern go.
std::string filter_text(const std::vector<FileFilter>& filters) {
  std::string out;
  for (const FileFilter& f : filters) {
    std::string patterns;
    std::stringstream ss(f.pattern);
    // With the pattern "*.dat; *.txt ;" the pieces are stripped and the empty ones dropped,
    // leaving "*.dat;*.txt".
    for (std::string p; std::getline(ss, p, ';');)
      if (!text::strip(p, " \t").empty()) patterns += (patterns.empty() ? "" : ";") + text::strip(p, " \t");
    out += text::strip(f.description, " \t") + "|" + patterns + "|";
  }
  return out;
}

std::string& selector_title() {
  static std::string t;
  return t;
}

// The title is recorded before the selector opens, so it can be read back after a cancel too. The
// caller's file changes only when a choice was made.
bool select(std::string& file, const std::vector<FileFilter>& filters, const std::string& title,
            const std::string& start_folder, wkit::SelectOption options) {
  selector_title() = title;
  std::string path = text::strip(file, " \t");
  const std::string folder = text::strip(start_folder, " \t");
  // A relative or empty path is put under the start folder: "/data" with "a.txt" gives
  // "/data/a.txt", and an empty name gives "/data/". An absolute path ignores the folder.
  if (!folder.empty() && (path.empty() || path[0] != '/'))
    path = folder + (folder.back() == '/' ? "" : "/") + path;
  if (!wkit::WSelectFile(filter_text(filters), options, path, title)) return false;
  file = path;
  return true;
}

}  // namespace

// Null means either an unknown handle or a notice that has since been closed.
QWidget* detail::notice_widget(int handle) {
  auto it = notices().find(handle);
  return it == notices().end() ? nullptr : it->second.data();
}

int create_notice_window() {
  if (!wkit::WInitialise()) return 0;
  auto* w = new QWidget(nullptr, Qt::Tool);
  // Closing the notice deletes the widget, which is what clears the pointer in the map.
  w->setAttribute(Qt::WA_DeleteOnClose);
  w->resize(200, 60);
  const int h = next_notice++;
  notices()[h] = w;
  return h;
}

bool notice_window_exists(int window) { return detail::notice_widget(window) != nullptr; }

bool destroy_notice_window(int window) {
  QWidget* w = detail::notice_widget(window);
  // The entry goes even if the window was already closed. The widget was fetched beforehand, so
  // erasing first doesn't lose it.
  notices().erase(window);
  if (!w) return false;
  delete w;
  return true;
}

// A bitwise or, not a sum: a flag given twice stays set once, so 4 and 4 give 4.
int add_bit_2(int a, int b) { return a | b; }
int add_bit_3(int a, int b, int c) { return a | b | c; }

static std::string& box_title() {
  static std::string t;
  return t;
}

std::string last_box_title() { return box_title(); }

int message_box(const std::string& text, const std::string& title, int flags) {
  box_title() = title;
  // The low four bits choose the buttons and the next four the icon. Kind 3 is shown as a plain
  // yes/no box, and kinds not listed here get a single OK.
  const int kind = flags & 15;
  const wkit::BoxButtons buttons = kind == MB_YESNO || kind == 3 ? wkit::BoxButtons::YesNo
                                   : kind == MB_OKCANCEL        ? wkit::BoxButtons::OkCancel
                                                                : wkit::BoxButtons::Ok;
  const int icon = flags & 0xF0;
  const wkit::BoxIcon shown = icon == MB_ICONSTOP          ? wkit::BoxIcon::Stop
                              : icon == MB_ICONQUESTION    ? wkit::BoxIcon::Question
                              : icon == MB_ICONEXCLAMATION ? wkit::BoxIcon::Exclamation
                                                           : wkit::BoxIcon::Information;
  const int a = wkit::WMessageBox(buttons, shown, (flags & MB_DEFBUTTON2) ? 2 : 1, text, title);
  // Only answer 1 counts as agreement; whatever else the box returns becomes No or Cancel.
  if (buttons == wkit::BoxButtons::YesNo) return a == 1 ? IDYES : IDNO;
  if (buttons == wkit::BoxButtons::OkCancel) return a == 1 ? IDOK : IDCANCEL;
  return IDOK;
}

bool get_open_file_name(std::string& file, const std::vector<FileFilter>& filters, const std::string& title,
                        const std::string& start_folder, bool must_exist) {
  return select(file, filters, title, start_folder,
                must_exist ? wkit::SelectOption::MustExist : wkit::SelectOption::None);
}

bool get_save_file_name(std::string& file, const std::vector<FileFilter>& filters, const std::string& title,
                        const std::string& start_folder) {
  return select(file, filters, title, start_folder, wkit::SelectOption::Save);
}

namespace {
std::string& chooser_title() {
  static std::string t;
  return t;
}
}  // namespace

std::string last_chooser_title() { return chooser_title(); }
std::string last_selector_title() { return selector_title(); }

// A colour is one number with red in the lowest byte, then green, then blue: 255, 128, 0 is 255 +
// 256 * 128 = 33023. A negative start opens the chooser on white, and -1 is returned when no
// colour was chosen.
long choose_colour(long start, const std::string& title) {
  chooser_title() = title;
  long rgb = start;
  if (wkit::scripted()) return wkit::WSelectColour(rgb) ? rgb : -1;
  if (!wkit::WInitialise()) return -1;
  const QColor from = start >= 0 ? QColor(int(start & 255), int((start >> 8) & 255), int((start >> 16) & 255))
                                 : QColor(Qt::white);
  const QColor q = QColorDialog::getColor(from, nullptr, QString::fromStdString(title), QColorDialog::DontUseNativeDialog);
  if (!q.isValid()) return -1;
  return q.red() + 256L * q.green() + 65536L * q.blue();
}

// Under a script the answer is a selector step "FACE|SIZE|FLAGS" (flags any
// of b, i, u, s); an empty one cancels.
int choose_font(const DialogFont& start, const std::string& title) {
  chooser_title() = title;
  DialogFont f = start;
  if (wkit::scripted()) {
    wkit::ScriptStep st;
    if (!wkit::take_script_answer(wkit::ScriptStep::Kind::Selector, st) || st.text.empty()) return 0;
    std::stringstream ss(st.text);
    std::string size, flags;
    std::getline(ss, f.face, '|');
    std::getline(ss, size, '|');
    std::getline(ss, flags, '|');
    // A size that is missing, zero or not a number keeps the start font's size. The style flags
    // have no such fallback: "Arial|12|b" clears italic even if the start font had it.
    f.size = std::atoi(size.c_str()) > 0 ? std::atoi(size.c_str()) : f.size;
    f.bold = flags.find('b') != std::string::npos;
    f.italic = flags.find('i') != std::string::npos;
    f.underline = flags.find('u') != std::string::npos;
    f.strike_out = flags.find('s') != std::string::npos;
  } else {
    if (!wkit::WInitialise()) return 0;
    bool ok = false;
    const QFont q = QFontDialog::getFont(&ok, detail::to_qfont(start), nullptr, QString::fromStdString(title),
                                         QFontDialog::DontUseNativeDialog);
    if (!ok) return 0;
    f.face = q.family().toStdString();
    f.size = q.pointSize();
    f.bold = q.bold();
    f.italic = q.italic();
    f.underline = q.underline();
    f.strike_out = q.strikeOut();
  }
  // The handle is the list's length after the append, so handles start at 1 and 0 is free to mean
  // cancelled. Entries are not removed or merged, so earlier handles stay valid and the same font
  // chosen twice gets two.
  fonts_chosen().push_back(f);
  return static_cast<int>(fonts_chosen().size());
}

std::optional<DialogFont> chosen_font(int handle) {
  // The 0 of a cancelled choose_font falls outside the range and yields no font.
  if (handle < 1 || handle > static_cast<int>(fonts_chosen().size())) return std::nullopt;
  return fonts_chosen()[handle - 1];
}

}  // namespace rwkit

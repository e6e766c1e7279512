// Message boxes and the file and folder selectors.  Under a script they take
// their answers from the script and never wait.
#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QFileDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <filesystem>

#include "platform/os.h"
#include "kits/wkit/kit_state.h"
#include "lib/maths/strings/text_helpers.h"

namespace wkit {

using namespace detail;

namespace {

// Keeps the outcome in last_exit and hands it back: 1 for the first button or a choice made, 2 for
// the second button, a cancel or a failure. Functions returning bool use it as "answered(2),
// false".
int answered(int a) {
  state().last_exit = a;
  return a;
}

QMessageBox::Icon qt_icon(BoxIcon i) {
  switch (i) {
    case BoxIcon::Stop: return QMessageBox::Critical;
    case BoxIcon::Question: return QMessageBox::Question;
    case BoxIcon::Exclamation: return QMessageBox::Warning;
    case BoxIcon::Information: return QMessageBox::Information;
  }
  return QMessageBox::NoIcon;
}

// The folder of a chosen file becomes the current directory.
void enter_folder_of(const std::string& path, bool is_dir) {
  const std::filesystem::path p(path);
  const std::string dir = is_dir ? p.string() : p.parent_path().string();
  // A bare file name has an empty parent, and the current directory then stays as it is. "a/b.txt"
  // leads to "a".
  if (!dir.empty()) platform::change_directory(dir);
}

// When the script has no fitting answer, `text` and `id` keep the values the caller gave them.
bool scripted_answer(ScriptStep::Kind kind, std::string& text, int& id) {
  ScriptStep st;
  if (!take_script_answer(kind, st)) return false;
  text = st.text;
  id = st.id;
  return true;
}

}  // namespace

// Gives 1 for the first button (Yes or Ok) and 2 for anything else. Under a script the answer
// comes from the next step and is checked against the box; otherwise the box is run modally. A box
// that cannot be shown counts as 2.
int WMessageBox(BoxButtons buttons, BoxIcon icon, int default_button, const std::string& text,
                const std::string& title) {
  // Shared by the photographed box and the real one, so both have the same buttons. It returns the
  // first button, against which the click is compared at the end.
  auto build = [&](QMessageBox& box) {
    QPushButton* first = nullptr;
    QPushButton* second = nullptr;
    if (buttons == BoxButtons::YesNo) {
      first = box.addButton(QMessageBox::Yes);
      second = box.addButton(QMessageBox::No);
      // Escape or closing the box counts as No.
      box.setEscapeButton(second);
    } else if (buttons == BoxButtons::OkCancel) {
      first = box.addButton(QMessageBox::Ok);
      second = box.addButton(QMessageBox::Cancel);
      box.setEscapeButton(second);
    } else {
      first = box.addButton(QMessageBox::Ok);
      // The sole button also answers Escape, so closing such a box gives 1.
      box.setEscapeButton(first);
    }
    // Asking for button 2 on a box with Ok alone falls back to the first.
    box.setDefaultButton(default_button == 2 && second ? second : first);
    return first;
  };
  if (state().script_on) {
    int a = 2;
    if (state().started) {
      // Only built when the script photographs it.
      const auto& sc = state().script;
      const std::size_t pos = state().script_pos;
      // Looks at the coming step without taking it; the pictures themselves are taken by
      // take_modal_snapshots while the box is up.
      if (pos < sc.size() && sc[pos].kind == ScriptStep::Kind::Snapshot && sc[pos].window == ModalWindow) {
        QMessageBox box(qt_icon(icon), QString::fromStdString(title), QString::fromStdString(text),
                        QMessageBox::NoButton, state().root);
        build(box);
        // Shown without running it modally, so that the script does not wait for a click.
        box.show();
        const bool shot = take_modal_snapshots(&box);
        box.hide();
        if (!shot) return answered(2);
      }
    }
    std::string expected;
    // Remembered before the answer is taken, to tell a failure caused by this box from one that
    // came earlier.
    const bool failed_before = state().script_failed;
    if (!scripted_answer(ScriptStep::Kind::Box, expected, a)) {
      // Name the box that found no answer (not the later ones of a failed script).
      if (!failed_before && state().script_failed) state().script_failure += ": \"" + title + "\": \"" + text + "\"";
      return answered(2);
    }
    // The script may name any piece of the text or the title; an empty expectation fits every box.
    if (!expected.empty() && text.find(expected) == std::string::npos && title.find(expected) == std::string::npos) {
      fail_script("message box \"" + title + "\" shows \"" + text + "\", not \"" + expected + "\"");
      return answered(2);
    }
    // An answer of 1 fits every box, 2 needs a second button. So 2 on a box with Ok alone fails
    // the script, as does 3 on any box.
    if (a != 1 && !(a == 2 && buttons != BoxButtons::Ok)) {
      fail_script("message box \"" + title + "\" has no answer " + std::to_string(a));
      return answered(2);
    }
    return answered(a);
  }
  if (!state().started) {
    set_error("WMessageBox: the kit is not started");
    return answered(2);
  }
  QMessageBox box(qt_icon(icon), QString::fromStdString(title), QString::fromStdString(text),
                  QMessageBox::NoButton, state().root);
  QPushButton* first = build(box);
  exec_modal(box);
  return answered(box.clickedButton() == first ? 1 : 2);
}

namespace {

// The pairs of a filter: the text and its patterns.
std::vector<std::pair<std::string, std::vector<std::string>>> filter_pairs(const std::string& filter) {
  std::vector<std::pair<std::string, std::vector<std::string>>> out;
  std::size_t pos = 0;
  while (pos < filter.size()) {
    const auto a = filter.find('|', pos);
    // A text with no bar after it has no patterns and is left out.
    if (a == std::string::npos) break;
    auto b = filter.find('|', a + 1);
    // The last pair may end with the filter instead of a bar.
    if (b == std::string::npos) b = filter.size();
    std::vector<std::string> patterns;
    std::size_t p = a + 1;
    while (p < b) {
      auto q = filter.find(';', p);
      // A semicolon beyond b belongs to a later pair, so the pattern ends at b.
      if (q == std::string::npos || q > b) q = b;
      const std::string one = text::strip(filter.substr(p, q - p));
      if (!one.empty()) patterns.push_back(one);
      p = q + 1;
    }
    out.emplace_back(text::strip(filter.substr(pos, a - pos)), patterns);
    pos = b + 1;
  }
  return out;
}

// Whether one of the filter's pairs lists the file (no filter lists all).
bool shown_by(const std::string& filter, const std::string& path) {
  const auto pairs = filter_pairs(filter);
  if (pairs.empty()) return true;
  // Patterns are matched against the name alone, without its folder.
  const QString name = QString::fromStdString(std::filesystem::path(path).filename().string());
  for (const auto& [text, patterns] : pairs) {
    QStringList p;
    for (const auto& one : patterns) p << QString::fromStdString(one);
    // A pair without patterns lists every file.
    if (p.isEmpty() || QDir::match(p, name)) return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> selector_filters(const std::string& filter) {
  std::vector<std::string> out;
  for (const auto& [text, patterns] : filter_pairs(filter)) {
    std::string joined;
    for (const auto& one : patterns) joined += (joined.empty() ? "" : " ") + one;
    out.push_back(text + " (" + joined + ")");
  }
  return out;
}

namespace {

// Splits a script's answer at the bars and drops blank pieces: "a.txt| b.txt |" gives a.txt and
// b.txt. A blank answer gives an empty list, which select_files takes as cancelled.
std::vector<std::string> split_answer(const std::string& text) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    // Without a further bar the piece runs to the end; pos then becomes size + 1, which ends the
    // loop.
    const auto bar = std::min(text.find('|', pos), text.size());
    if (const std::string one = text::strip(text.substr(pos, bar - pos)); !one.empty()) out.push_back(one);
    pos = bar + 1;
  }
  return out;
}

// The file selector as a person sees it.
void prepare_selector(QFileDialog& dlg, const std::string& filter, SelectOption options, const std::string& proposed,
                      const std::string& title) {
  const bool save = has_option(options, SelectOption::Save);
  // Save wins over Multiple: a name to save under is a single one.
  const bool several = has_option(options, SelectOption::Multiple) && !save;
  QStringList filters;
  for (const auto& f : selector_filters(filter)) filters << QString::fromStdString(f);
  dlg.setWindowTitle(QString::fromStdString(title));
  dlg.setNameFilters(filters);
  // choose_on_screen looks for the name field and the buttons as child widgets, which exist in
  // Qt's own dialog but not in the system's.
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // The test for several files comes first, because ExistingFiles already asks for files that
  // exist.
  dlg.setFileMode(several                                          ? QFileDialog::ExistingFiles
                  : has_option(options, SelectOption::MustExist) ? QFileDialog::ExistingFile
                                                                   : QFileDialog::AnyFile);
  dlg.setOption(QFileDialog::DontConfirmOverwrite, !has_option(options, SelectOption::OverwritePrompt));
  if (!text::strip(proposed).empty()) dlg.selectFile(QString::fromStdString(text::strip(proposed)));
}

// A "choose" step: the selector shown and run modally as for a person, the
// file picked in it once it is on the screen.  False (the script failed)
// when the selector does not come up or does not take the file.
bool choose_on_screen(const std::string& filter, SelectOption options, const std::string& proposed,
                      const std::string& title, const std::string& file) {
  QFileDialog dlg(state().root);
  prepare_selector(dlg, filter, options, proposed, title);
  // The script's own question about replacing a file comes after.
  dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
  QTimer poll;
  // `ticks` counts every turn of the timer and `exposed` those with the selector on the screen. At
  // 20 ms a turn, 500 ticks are the 10 s after which it gives up, and 150 the 3 s it waits for the
  // focus.
  int ticks = 0, exposed = 0;
  QObject::connect(&poll, &QTimer::timeout, &dlg, [&] {
    if (++ticks == 500) {
      // Ends the modal run as a cancel, which the check after it turns into a failed script.
      dlg.reject();
      return;
    }
    // A few turns of the loop with the selector on the screen (and given the
    // focus, for up to 3 s) first.
    const QWindow* w = dlg.windowHandle();
    if (!w || !w->isExposed() || (!dlg.isActiveWindow() && ticks < 150)) return;
    // The windows behind it repaint meanwhile, as when a person's pointer
    // leaves them or a part of them is uncovered.
    if (++exposed == 1)
      for (QWidget* t : QApplication::topLevelWidgets())
        if (t != &dlg && t->isVisible()) t->update();
    // Tested for equality so that the file is entered and the button clicked once, although the
    // timer goes on.
    if (exposed == 5) {
      // The name typed into its file-name field, as a person does (the
      // field keeps what it shows while it has the focus).
      if (auto* name = dlg.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        name->setText(QString::fromStdString(file));
      else
        dlg.selectFile(QString::fromStdString(file));
      // Its Open (or Save) button, as a person clicks it.
      const auto* box = dlg.findChild<QDialogButtonBox*>();
      QPushButton* ok = box ? box->button(dlg.acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save
                                                                                     : QDialogButtonBox::Open)
                            : nullptr;
      if (ok && ok->isEnabled()) ok->click();
      else QMetaObject::invokeMethod(&dlg, "accept");
    }
  });
  // Must start before exec_modal, which does not return until the selector closes; the timer fires
  // in the event loop running inside it.
  poll.start(20);
  const bool accepted = exec_modal(dlg) == QDialog::Accepted;
  poll.stop();
  const QStringList got = dlg.selectedFiles();
  // Both paths are made canonical, so two spellings of one file count as equal. The weak form also
  // takes a file that does not exist yet, as when saving.
  if (!accepted || got.size() != 1 ||
      std::filesystem::weakly_canonical(got.first().toStdString()) != std::filesystem::weakly_canonical(file)) {
    fail_script("selector \"" + title + "\" " +
                (exposed == 0 ? "did not come up on the screen" : "did not take " + file));
    return false;
  }
  return true;
}

// The files chosen (empty when cancelled); `proposed` is the name offered.
std::vector<std::string> select_files(const std::string& filter, SelectOption options, const std::string& proposed,
                                      const std::string& title) {
  const bool save = has_option(options, SelectOption::Save);
  const bool several = has_option(options, SelectOption::Multiple) && !save;
  // Kept before any answer is known, so the last filter and name can be read after a cancel too.
  state().last_filter = filter;
  state().last_proposed = proposed;
  std::vector<std::string> chosen;
  if (state().script_on) {
    ScriptStep st;
    if (!take_script_answer(ScriptStep::Kind::Selector, st)) return {};
    const std::string& answer = st.text;
    chosen = split_answer(answer);
    if (chosen.empty()) return {};
    if (chosen.size() > 1 && !several) {
      fail_script("selector \"" + title + "\" takes one file, not " + std::to_string(chosen.size()));
      return {};
    }
    for (const std::string& one : chosen) {
      // When several files may be chosen they must exist even without MustExist, as in the
      // selector itself.
      if ((has_option(options, SelectOption::MustExist) || several) && !platform::file_exists(one)) {
        fail_script("selector \"" + title + "\": " + one + " does not exist");
        return {};
      }
      // A name to save under need not fit the filter.
      if (!save && !shown_by(filter, one)) {
        fail_script("selector \"" + title + "\": its filter \"" + filter + "\" does not show " + one);
        return {};
      }
      // WSelectFile hands back several files as one folder and their names, which works just when
      // they share that folder.
      if (std::filesystem::path(one).parent_path() != std::filesystem::path(chosen[0]).parent_path()) {
        fail_script("selector \"" + title + "\": the files are not in one folder");
        return {};
      }
    }
    // The answer has passed the checks above by now; a choose step also enters it in a real
    // selector, which needs a started kit and exactly one file.
    if (st.shown) {
      if (chosen.size() != 1) {
        fail_script("selector \"" + title + "\": a choose step picks one file");
        return {};
      }
      if (!state().started) {
        fail_script("selector \"" + title + "\": the kit is not started");
        return {};
      }
      if (!choose_on_screen(filter, options, proposed, title, chosen[0])) return {};
    }
    // The question takes its own answer from the script's next step, with No as the default
    // button. Anything but Yes cancels the selection.
    if (save && has_option(options, SelectOption::OverwritePrompt) && platform::file_exists(chosen[0]) &&
        WMessageBox(BoxButtons::YesNo, BoxIcon::Question, 2, chosen[0] + " exists. Replace it?", title) != 1)
      return {};
    return chosen;
  }
  if (!state().started) {
    set_error("WSelectFile: the kit is not started");
    return {};
  }
  QFileDialog dlg(state().root);
  prepare_selector(dlg, filter, options, proposed, title);
  if (exec_modal(dlg) != QDialog::Accepted) return {};
  for (const QString& f : dlg.selectedFiles()) chosen.push_back(f.toStdString());
  return chosen;
}

}  // namespace

std::string last_selector_filter() { return state().last_filter; }
std::string last_selector_name() { return state().last_proposed; }

// Offers no name. On a cancel `paths` and the current directory stay untouched.
bool WSelectFile(const std::string& filter, SelectOption options, std::vector<std::string>& paths,
                 const std::string& title) {
  const std::vector<std::string> chosen = select_files(filter, options, {}, title);
  if (chosen.empty()) return answered(2), false;
  paths = chosen;
  enter_folder_of(chosen[0], false);
  answered(1);
  return true;
}

// Several files come as the folder, a NUL, the names each ended by a NUL,
// and one more NUL.
bool WSelectFile(const std::string& filter, SelectOption options, std::string& path, const std::string& title) {
  // `path` goes in as the name offered and comes out as the choice; a cancel leaves it alone.
  const std::vector<std::string> chosen = select_files(filter, options, path, title);
  if (chosen.empty()) return answered(2), false;
  if (chosen.size() == 1) {
    path = chosen[0];
  } else {
    path = std::filesystem::path(chosen[0]).parent_path().string();
    path += '\0';
    // For /d/a.txt and /d/b.txt the result is /d, NUL, a.txt, NUL, b.txt, NUL, NUL. The string
    // holds NULs inside, so its length counts, not the first NUL.
    for (const std::string& one : chosen) path += std::filesystem::path(one).filename().string() + '\0';
    path += '\0';
  }
  enter_folder_of(chosen[0], false);
  answered(1);
  return true;
}

// Under a script the answer is a selector step with the RGB number (none:
// cancelled).
bool WSelectColour(long& rgb) {
  long picked = -1;
  if (state().script_on) {
    std::string answer;
    int unused = 0;
    if (!scripted_answer(ScriptStep::Kind::Selector, answer, unused)) return answered(2), false;
    answer = text::strip(answer);
    if (answer.empty()) return answered(2), false;
    char* end = nullptr;
    picked = std::strtol(answer.c_str(), &end, 10);
    // The whole answer must be a decimal number from 0 to 16777215; "255x" stops the conversion at
    // the x and fails the script.
    if (!end || *end != '\0' || picked < 0 || picked > 0xFFFFFF) {
      fail_script("colour chooser: \"" + answer + "\" is no RGB number");
      return answered(2), false;
    }
  } else {
    if (!state().started) {
      set_error("WSelectColour: the kit is not started");
      return answered(2), false;
    }
    // A negative number means no colour yet, and the chooser starts with white.
    const QColor start = rgb >= 0 ? QColor(int(rgb & 255), int((rgb >> 8) & 255), int((rgb >> 16) & 255)) : QColor(Qt::white);
    QColorDialog chooser(start, state().root);
    chooser.setOption(QColorDialog::DontUseNativeDialog);
    // A cancel gives an invalid colour, which the next line turns into the answer 2.
    const QColor c = exec_modal(chooser) == QDialog::Accepted ? chooser.selectedColor() : QColor();
    if (!c.isValid()) return answered(2), false;
    // Red 255, green 128 and blue 0 give 255 + 32768 = 33023.
    picked = c.red() + 256L * c.green() + 65536L * c.blue();
  }
  rgb = picked;
  answered(1);
  return true;
}

bool WSelectDir(SelectOption options, std::string& dir, const std::string& title) {
  std::string chosen;
  state().last_proposed = dir;
  if (state().script_on) {
    int unused = 0;
    // An empty answer counts as a cancel and does not fail the script.
    if (!scripted_answer(ScriptStep::Kind::Selector, chosen, unused) || chosen.empty())
      return answered(2), false;
    if (has_option(options, SelectOption::MustExist) && !platform::directory_exists(chosen)) {
      fail_script("folder selector \"" + title + "\": " + chosen + " does not exist");
      return answered(2), false;
    }
  } else {
    if (!state().started) {
      set_error("WSelectDir: the kit is not started");
      return answered(2), false;
    }
    QFileDialog dlg(state().root, QString::fromStdString(title), QString::fromStdString(text::strip(dir)));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setFileMode(QFileDialog::Directory);
    dlg.setOption(QFileDialog::ShowDirsOnly);
    if (exec_modal(dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return answered(2), false;
    chosen = dlg.selectedFiles().first().toStdString();
  }
  dir = chosen;
  // The chosen path is itself the folder to enter; with false its parent would become the current
  // directory.
  enter_folder_of(chosen, true);
  answered(1);
  return true;
}

}  // namespace wkit

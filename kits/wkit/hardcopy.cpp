// The hardcopy layer: a device chosen by its code, the options dialog, a
// page that stands in for the windows while the hardcopy is open, and the
// files it is closed into.  PDF pages are painted from the page's record by
// QPdfWriter; PostScript and the other forms come from our writers; the
// system's printer gets a PDF through `lp` (an argument vector, no shell).
#include <QBuffer>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include <unistd.h>

#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "kits/wkit/picture_writers.h"

namespace wkit {

using namespace detail;

namespace {

// Keeps one hardcopy for the program: its device, options, output name and, while it is open, a
// blank page the size of the selected window's canvas. A caller picks the device and file, opens
// the page, and closes it with a code that either drops it or sends its picture and record to the
// writer the device calls for. For the printer device and for text files, the ending of the name
// decides between PostScript, a PDF file and `lp`. Text files need no open page: they are split
// into pages and printed straight away. Failures return false and leave their reason in the error
// state.
struct Hardcopy {
  HardcopyDevice device = HardcopyDevice::PostScript;
  // Option 5 is the orientation, 1 portrait and 2 landscape; option 101 is the number of text
  // lines a page.
  std::map<int, int> options{{5, 1}, {6, 1}, {27, 1}, {101, 60}};
  std::string file;
  std::optional<Bitmap> page;  // while open
};

Hardcopy& hc() {
  static Hardcopy h;
  return h;
}

// Only the name is lowered, so `ext` must be given in lower case: "A.PDF" matches ".pdf".
bool ends_with(const std::string& name, const char* ext) { return text::lower(name).ends_with(ext); }

// An error box naming the file and the reason; the error state holds it too.
bool report(const std::string& what) {
  set_error(what);
  WMessageBox(BoxButtons::Ok, BoxIcon::Stop, 1, what, "Hardcopy");
  // Set again after the box, so that the reason stands even if showing the box changed the error
  // state.
  set_error(what);
  return false;
}

bool landscape() { return hc().options[5] == 2; }

// A PDF of pages painted by `paint_page(painter, page_rect, page_number)`;
// false with the reason when it cannot be made.
bool pdf_bytes(int pages, const std::function<void(QPainter&, const QRectF&, int)>& paint_page, std::string& bytes,
               std::string& why) {
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  {
    // The inner block ends the writer's life before `data` is read, so the PDF is finished by the
    // time its bytes are copied. The painter is declared after the writer and so goes first.
    QPdfWriter pdf(&buffer);
    pdf.setCreator("Telkora wkit");
    // At 72 dots an inch one painter unit is one point. A4 portrait is 595 by 842, and the 36
    // point margins leave an area of 523 by 770 whose origin lies inside the margins.
    pdf.setResolution(72);
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), landscape() ? QPageLayout::Landscape : QPageLayout::Portrait,
                                  QMarginsF(36, 36, 36, 36), QPageLayout::Point));
    QPainter painter;
    if (!painter.begin(&pdf)) return why = "the PDF page cannot be painted", false;
    const QRectF area(0, 0, pdf.width(), pdf.height());
    for (int k = 0; k < pages; ++k) {
      // The writer already stands on its first page, so a new one is asked for only between pages.
      if (k > 0) pdf.newPage();
      paint_page(painter, area, k);
    }
    painter.end();
  }
  bytes.assign(data.constData(), std::size_t(data.size()));
  return true;
}

// The picture scaled to fit the page, centred, its proportions kept.
void paint_picture(QPainter& painter, const QRectF& area, const Bitmap& page) {
  const double w = page.picture.width(), h = page.picture.height();
  // The smaller ratio wins so that both sides fit. A picture of 1000 by 500 on an area of 523 by
  // 770 gets k = min(0.523, 1.54) = 0.523, becomes 523 by 261.5 and starts 254.25 down.
  // hardcopy_open makes each side at least 1, so the division holds.
  const double k = std::min(area.width() / w, area.height() / h);
  painter.save();
  painter.translate(area.x() + (area.width() - k * w) / 2, area.y() + (area.height() - k * h) / 2);
  painter.scale(k, k);
  // Set after the scaling, so the clip is in the picture's own coordinates, and strokes that leave
  // the picture do not run into the rest of the page.
  painter.setClipRect(QRectF(0, 0, w, h));
  paint_record(painter, page.record);
  painter.restore();
}

// A PDF to the system's printer: a temporary file handed to `lp`.
bool to_printer(const std::string& bytes) {
  // The process number keeps the files of two running programs apart.
  const std::string tmp =
      (std::filesystem::temp_directory_path() / ("telk_print_" + std::to_string(::getpid()) + ".pdf")).string();
  const int slot = platform::register_temp_file(tmp);
  std::string why;
  if (!platform::replace_file(tmp, bytes, &why)) return platform::release_temp_file(slot), report("Printing: " + why);
  const platform::RunResult r = platform::run_program({"lp", tmp});
  // With an error code `remove` does not throw, and its result is ignored: a leftover file does
  // not turn a finished print into a failure.
  std::error_code ec;
  std::filesystem::remove(tmp, ec);
  platform::release_temp_file(slot);
  // Two kinds of failure: `lp` could not be run, or it ran and gave a status other than 0. The
  // message uses the error text if there is one, else the status.
  if (!r.ok || r.exit_status != 0)
    return report("Printing: the printer did not take the page (lp: " + (r.error.empty() ? "exit status " + std::to_string(r.exit_status) : r.error) + ")");
  return true;
}

bool write_whole(const std::string& name, const std::string& bytes) {
  std::string why;
  if (!platform::replace_file(name, bytes, &why)) return report("Hardcopy to " + name + ": " + why);
  return true;
}

// The options dialog on the screen: the file name and the orientation.
bool options_dialog(const std::string& title, bool printer, std::string& file) {
  QDialog dialog(state().root.data());
  dialog.setWindowTitle(QString::fromStdString(title));
  auto* form = new QFormLayout(&dialog);
  auto* name = new QLineEdit(QString::fromStdString(file), &dialog);
  if (printer) name->setPlaceholderText("blank: the system's printer; a name ending in .pdf or .ps: that file");
  form->addRow(printer ? "Print to file:" : "File name:", name);
  auto* orientation = new QComboBox(&dialog);
  orientation->addItems({"Portrait", "Landscape"});
  orientation->setCurrentIndex(landscape() ? 1 : 0);
  form->addRow("Orientation:", orientation);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  form->addRow(buttons);
  // A cancel leaves here before anything is stored, so the caller's name and the orientation stay
  // as they were.
  if (exec_modal(dialog) != QDialog::Accepted) return false;
  // A name of blanks alone becomes empty, which for the printer means `lp`.
  file = name->text().trimmed().toStdString();
  hc().options[5] = orientation->currentIndex() == 1 ? 2 : 1;
  return true;
}

// Gets the name from the script when one is running, else from the dialog. `last_exit` becomes 1
// when accepted and 2 when not, and the shared name changes only on acceptance. An empty script
// answer counts as a cancel, which is why clearing the name needs "-". A script answer does not
// touch the orientation.
bool options(const char* title, bool printer, std::string& file) {
  if (state().script_on) {
    ScriptStep step;
    if (!take_script_answer(ScriptStep::Kind::Selector, step)) return state().last_exit = 2, false;
    if (step.text.empty()) return state().last_exit = 2, false;
    file = step.text == "-" ? std::string() : step.text;  // "-": the name cleared
  } else if (!options_dialog(title, printer, file)) {
    return state().last_exit = 2, false;
  }
  state().last_exit = 1;
  hc().file = file;
  return true;
}

}  // namespace

namespace detail {
// The pointer leads into the shared state and is good only until hardcopy_close.
Bitmap* hardcopy_page() { return hc().page ? &*hc().page : nullptr; }
}  // namespace detail

// The code is cast only when it is one of those listed; otherwise `device` is left untouched.
bool hardcopy_device_of(int code, HardcopyDevice& device) {
  switch (code) {
    case 2: case 3: case 6: case 8: case 9: case 10: case 11: case 12: device = HardcopyDevice(code); return true;
    default: return set_error("hardcopy_device_of: no hardcopy device " + std::to_string(code)), false;
  }
}

bool hardcopy_select(HardcopyDevice device) {
  HardcopyDevice d{};
  // An enum can hold a number cast from elsewhere, so the value goes through the same check as a
  // plain code.
  if (!hardcopy_device_of(int(device), d)) return false;
  if (hc().page) return set_error("hardcopy_select: a hardcopy is open"), false;
  hc().device = device;
  return true;
}

// Only these four options exist, each with its own range; a refused value leaves the old one in
// place.
bool hardcopy_option(int option, int value) {
  const bool ok = (option == 5 && (value == 1 || value == 2)) || (option == 6 && (value == 1 || value == 2)) ||
                  (option == 27 && (value == 1 || value == 2)) || (option == 101 && value >= 1 && value <= 500);
  if (!ok)
    return set_error("hardcopy_option: option " + std::to_string(option) + " cannot be " + std::to_string(value)), false;
  hc().options[option] = value;
  return true;
}

// Gives -1 for an unknown option, which no stored value can be.
int hardcopy_option(int option) {
  const auto it = hc().options.find(option);
  return it == hc().options.end() ? -1 : it->second;
}

bool hardcopy_file(const std::string& name) {
  const std::size_t first = name.find_first_not_of(' ');
  hc().file = first == std::string::npos ? std::string() : text::rtrim(name.substr(first));
  return true;
}

std::string hardcopy_file() { return hc().file; }

bool WHardcopyOptions(std::string& file) {
  return options("Hardcopy options", hc().device == HardcopyDevice::Printer, file);
}

bool WHardcopyOptionsText(std::string& file) {
  // Switched before the question is asked, so the device stays the printer after a cancel too.
  hc().device = HardcopyDevice::Printer;
  return options("Print text file", true, file);
}

bool hardcopy_open() {
  if (hc().page) return set_error("hardcopy_open: a hardcopy is open"), false;
  const bool file_device = hc().device != HardcopyDevice::Printer;
  // Only the printer may go without a name.
  if (file_device && hc().file.empty()) return report("Hardcopy: no file name for the output");
  State& st = state();
  Window* w = find_window(st.selected);
  if (!w || !w->canvas) return report("Hardcopy: the selected window has no drawing surface");
  Bitmap page;
  // The page takes the canvas size, so drawing coordinates mean the same on both. A side is at
  // least 1, as paint_picture divides by it.
  page.picture = QImage(std::max(1, w->canvas->picture().width()), std::max(1, w->canvas->picture().height()),
                        QImage::Format_RGB32);
  // A new QImage holds undefined pixels until it is filled.
  page.picture.fill(Qt::white);
  hc().page = std::move(page);
  return true;
}

bool hardcopy_active() { return bool(hc().page); }

bool hardcopy_close(char code) {
  if (!hc().page) return set_error("hardcopy_close: no hardcopy is open"), false;
  // The page is taken out and closed before any writing, so a failed write still leaves no
  // hardcopy open, and an error box does not appear while the page stands in for the windows.
  const Bitmap page = std::move(*hc().page);
  hc().page.reset();
  if (code != 'S' && code != 's') return true;  // dropped
  const std::string& name = hc().file;
  switch (hc().device) {
    case HardcopyDevice::PostScript: return write_whole(name, postscript(page.picture, page.record, ends_with(name, ".eps")));
    case HardcopyDevice::Svg:
    case HardcopyDevice::Metafile: return write_whole(export_name(name, hc().device == HardcopyDevice::Metafile ? ExportKind::Metafile : ExportKind::Svg),
                                                                 svg(page.picture, page.record));
    case HardcopyDevice::Dxf: return write_whole(name, dxf_file(page.picture, page.record));
    case HardcopyDevice::Cgm: return write_whole(name, cgm_file(page.picture, page.record));
    case HardcopyDevice::HpGl: return write_whole(name, hpgl_file(page.picture, page.record));
    // Raster forms use the pixels alone, not the record, and the name's ending picks the format.
    case HardcopyDevice::Raster:
      if (ends_with(name, ".bmp")) return write_whole(name, bmp_file(page.picture));
      if (ends_with(name, ".pcx")) return write_whole(name, pcx_file(page.picture));
      if (ends_with(name, ".png")) {
        if (!write_png(name, to_picture(page.picture))) return report("Hardcopy to " + name + ": " + error_text());
        return true;
      }
      return report("Hardcopy to " + name + ": not a BMP, PCX or PNG name");
    // "a.ps" gets PostScript, "a.pdf" the PDF, an empty name sends the PDF to `lp`, and any other
    // ending is refused.
    case HardcopyDevice::Printer: {
      if (ends_with(name, ".ps") || ends_with(name, ".eps"))
        return write_whole(name, postscript(page.picture, page.record, ends_with(name, ".eps")));
      std::string bytes, why;
      if (!pdf_bytes(1, [&](QPainter& p, const QRectF& area, int) { paint_picture(p, area, page); }, bytes, why))
        return report("Printing: " + why);
      if (name.empty()) return to_printer(bytes);
      if (!ends_with(name, ".pdf")) return report("Printing to " + name + ": not a PDF or PostScript name");
      return write_whole(name, bytes);
    }
  }
  return false;
}

namespace {

// Makes a PostScript string: brackets and backslashes are escaped, as they would otherwise end or
// alter it, so a(b) becomes (a\(b\)). A tab becomes one blank.
std::string ps_text(const std::string& t) {
  std::string out = "(";
  for (char c : t) {
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    out += (c == '\t') ? ' ' : c;
  }
  return out + ")";
}

// Pages of a text: `per_page` lines a page, a form feed starts a new one.
std::vector<std::vector<std::string>> text_pages(const std::string& body, int per_page) {
  // Starting with one page keeps `pages.back()` valid, and an empty text still prints a blank
  // page.
  std::vector<std::vector<std::string>> pages(1);
  std::istringstream in(body);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t ff = 0;
    // Text before a form feed stays on the current page and the rest moves to the next: "a\fb"
    // puts a on page 1 and b on page 2.
    while ((ff = line.find('\f')) != std::string::npos) {
      if (ff > 0) pages.back().push_back(line.substr(0, ff));
      pages.emplace_back();
      line.erase(0, ff + 1);
    }
    // Checked before the line is added, so a text that just fills its pages gets no blank one
    // after them: 120 lines at 60 a page make 2 pages.
    if (int(pages.back().size()) == per_page) pages.emplace_back();
    pages.back().push_back(line);
  }
  if (pages.size() > 1 && pages.back().empty()) pages.pop_back();
  return pages;
}

}  // namespace

bool IGrHardcopyTextFile(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return report("Printing " + file + ": the file cannot be read");
  std::ostringstream body;
  body << in.rdbuf();
  const int per_page = std::max(1, hc().options[101]);
  const std::vector<std::vector<std::string>> pages = text_pages(body.str(), per_page);
  const std::string& name = hc().file;
  if (ends_with(name, ".ps")) {
    // Sizes in points, with 36 kept free at top and bottom. Portrait with 60 lines gives a step of
    // 770 / 60 = 12.83, a font of 10.91 and a first baseline at 795.73.
    const double w = landscape() ? 842 : 595, h = landscape() ? 595 : 842, step = (h - 72) / per_page;
    std::string ps = "%!PS-Adobe-3.0\n%%Creator: Telkora wkit\n%%Pages: " + std::to_string(pages.size()) +
                     "\n%%EndComments\n";
    char b[160];
    for (std::size_t k = 0; k < pages.size(); ++k) {
      // Each page sets its own size and font, so it does not lean on the page before it.
      std::snprintf(b, sizeof b, "%%%%Page: %zu %zu\n<< /PageSize [%g %g] >> setpagedevice\n", k + 1, k + 1, w, h);
      ps += b;
      std::snprintf(b, sizeof b, "/Courier findfont %.2f scalefont setfont\n", 0.85 * step);
      ps += b;
      for (std::size_t i = 0; i < pages[k].size(); ++i) {
        // PostScript counts y upwards, so lines are taken off the top edge. The buffer holds only
        // the numbers; the text is joined on as a string, so its length is not bound by `b`.
        std::snprintf(b, sizeof b, "36 %.2f moveto ", h - 36 - (double(i) + 0.8) * step);
        ps += b + ps_text(pages[k][i]) + " show\n";
      }
      ps += "showpage\n";
    }
    return write_whole(name, ps + "%%EOF\n");
  }
  std::string bytes, why;
  const auto paint = [&](QPainter& p, const QRectF& area, int k) {
    // The area already leaves out the margins and y runs downwards here, so the baseline is added,
    // not taken off.
    const double step = area.height() / per_page;
    QFont font(QString::fromLatin1(font_family(101)));
    // Many lines a page can round the size to 0: landscape with 500 lines gives 0.85 * 523 / 500 =
    // 0.89, which is raised to 1.
    font.setPixelSize(std::max(1, int(0.85 * step)));
    p.setFont(font);
    p.setPen(Qt::black);
    for (std::size_t i = 0; i < pages[std::size_t(k)].size(); ++i)
      p.drawText(QPointF(area.x(), area.y() + (double(i) + 0.8) * step), QString::fromStdString(pages[std::size_t(k)][i]));
  };
  if (!pdf_bytes(int(pages.size()), paint, bytes, why)) return report("Printing " + file + ": " + why);
  if (name.empty()) return to_printer(bytes);
  if (!ends_with(name, ".pdf")) return report("Printing " + file + " to " + name + ": not a PDF or PostScript name");
  return write_whole(name, bytes);
}

}  // namespace wkit

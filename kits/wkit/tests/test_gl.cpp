// OpenGL output with no display: a lit GLU sphere against the fixed-function
// lighting formula, the three targets, the model's render methods and the
// outline text.  Pictures of what is drawn are left in gl_pictures/.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <thread>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <map>

#include <QGuiApplication>
#include <QLabel>
#include <QOpenGLWidget>
#include <QPixmap>
#include <QScreen>

#include "platform/os.h"
#include "kits/wkit/kit_state.h"
#include "kits/wkit/wkit.h"

namespace {

namespace fs = std::filesystem;

// Offscreen unless the run is on a display (the xvfb-run test).
const bool kOffscreen =
    platform::get_env("TELK_WKIT_ON_SCREEN").has_value() || platform::set_env("QT_QPA_PLATFORM", "offscreen");

unsigned red(unsigned c) { return c & 0xFF; }
unsigned green(unsigned c) { return (c >> 8) & 0xFF; }
unsigned blue(unsigned c) { return (c >> 16) & 0xFF; }

unsigned at(const wkit::Picture& p, int x, int y) { return p.pixels[static_cast<std::size_t>(y) * p.width + x]; }

std::string picture_file(const std::string& name) {
  fs::create_directories("gl_pictures");
  return (fs::path("gl_pictures") / name).string();
}

class Gl : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kOffscreen);
    ASSERT_TRUE(wkit::WInitialise());
    wkit::clear_error();
  }
  void TearDown() override { wkit::gl_release(); }
};

// One directional light, a sphere of radius 1 seen along -z in an orthographic
// view of -1.2 to 1.2, into a bitmap of 201 x 201 pixels.
TEST_F(Gl, LitSphereFollowsTheLightingFormula) {
  const int n = 201;
  const int bitmap = wkit::WBitmapCreate(n, n);
  ASSERT_GT(bitmap, 0);
  ASSERT_TRUE(wkit::gl_select_bitmap(bitmap)) << wkit::error_text();
  EXPECT_EQ(wkit::gl_width(), n);
  const float light_dir[3] = {1, 1, 2};
  const float diffuse_m[4] = {0.8f, 0.3f, 0.2f, 1}, ambient_m[4] = {0.8f, 0.3f, 0.2f, 1};
  const float specular_m[4] = {0.5f, 0.5f, 0.5f, 1};
  const float shininess = 20;
  const float light_diffuse[4] = {0.9f, 0.9f, 0.9f, 1}, light_ambient[4] = {0.05f, 0.05f, 0.05f, 1};
  const float light_specular[4] = {1, 1, 1, 1};
  const float global_ambient[4] = {0.2f, 0.2f, 0.2f, 1};

  glViewport(0, 0, n, n);
  glClearColor(0.9f, 0.9f, 0.9f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-1.2, 1.2, -1.2, 1.2, -10, 10);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const float position[4] = {light_dir[0], light_dir[1], light_dir[2], 0};
  glLightfv(GL_LIGHT0, GL_POSITION, position);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, light_diffuse);
  glLightfv(GL_LIGHT0, GL_AMBIENT, light_ambient);
  glLightfv(GL_LIGHT0, GL_SPECULAR, light_specular);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, global_ambient);
  glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse_m);
  glMaterialfv(GL_FRONT, GL_AMBIENT, ambient_m);
  glMaterialfv(GL_FRONT, GL_SPECULAR, specular_m);
  glMaterialf(GL_FRONT, GL_SHININESS, shininess);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glEnable(GL_DEPTH_TEST);
  glShadeModel(GL_SMOOTH);
  // Through a display list, on the buffers a double-buffered window names
  // (the framebuffer keeps its own).
  glDrawBuffer(GL_BACK);
  glReadBuffer(GL_BACK);
  const GLuint list = glGenLists(1);
  ASSERT_NE(list, 0u);
  glNewList(list, GL_COMPILE);
  GLUquadric* q = gluNewQuadric();
  gluSphere(q, 1, 96, 48);
  gluDeleteQuadric(q);
  glEndList();
  glCallList(list);
  glDeleteLists(list, 1);
  ASSERT_TRUE(wkit::gl_swap_buffers());
  ASSERT_TRUE(wkit::IGrSelect(wkit::SelectKind::Bitmap, bitmap));
  ASSERT_TRUE(wkit::save_picture(picture_file("sphere.png")));
  const wkit::Picture p = wkit::selected_picture();
  ASSERT_EQ(p.width, n);

  // At the centre the normal and the viewer point along +z.
  const double len = std::sqrt(1.0 + 1 + 4);
  const double nl = light_dir[2] / len;
  const double hz = (light_dir[2] / len + 1) /
                    std::sqrt(std::pow(light_dir[0] / len, 2) + std::pow(light_dir[1] / len, 2) +
                              std::pow(light_dir[2] / len + 1, 2));
  const unsigned c = at(p, n / 2, n / 2);
  const unsigned got[3] = {red(c), green(c), blue(c)};
  for (int k = 0; k < 3; ++k) {
    const double v = global_ambient[k] * ambient_m[k] + light_ambient[k] * ambient_m[k] +
                     nl * light_diffuse[k] * diffuse_m[k] + std::pow(hz, shininess) * light_specular[k] * specular_m[k];
    EXPECT_NEAR(got[k], std::min(1.0, v) * 255, 2) << "channel " << k;
  }
  // The silhouette: radius 1 is 201 / 2.4 pixels.
  const unsigned background = at(p, 0, 0);
  int left = 0, right = 0, top = 0, bottom = 0;
  for (int x = 0; x < n; ++x)
    if (at(p, x, n / 2) != background) {
      right = x;
      if (!left) left = x;
    }
  for (int y = 0; y < n; ++y)
    if (at(p, n / 2, y) != background) {
      bottom = y;
      if (!top) top = y;
    }
  const double radius = n / 2.4;
  EXPECT_NEAR((right - left + 1) / 2.0, radius, 1);
  EXPECT_NEAR((bottom - top + 1) / 2.0, radius, 1);
  // The lit side faces the light: upper right brighter than lower left.
  EXPECT_GT(red(at(p, n / 2 + 40, n / 2 - 40)), red(at(p, n / 2 - 40, n / 2 + 40)) + 60);
  EXPECT_TRUE(wkit::WBitmapDestroy(bitmap));
}

// A lit sphere filling a viewport of w x h pixels, on grey.
void draw_sphere(int w, int h) {
  glViewport(0, 0, w, h);
  glClearColor(0.9f, 0.9f, 0.9f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  const double a = double(w) / h;
  glOrtho(-1.2 * a, 1.2 * a, -1.2, 1.2, -10, 10);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const float position[4] = {1, 1, 2, 0}, diffuse[4] = {0.2f, 0.4f, 0.9f, 1};
  glLightfv(GL_LIGHT0, GL_POSITION, position);
  glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, diffuse);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glEnable(GL_DEPTH_TEST);
  GLUquadric* q = gluNewQuadric();
  gluSphere(q, 1, 64, 32);
  gluDeleteQuadric(q);
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
}

// Share of the frame's pixels that the screen shows (within 2 levels) with
// the frame's top left at origin, once the screen has been painted; the
// screen is saved as the named picture.
double screen_share(const wkit::Picture& frame, QPoint origin, const std::string& picture) {
  const int w = frame.width, h = frame.height;
  const auto same_as = [&](QRgb s, unsigned f) {
    return std::abs(qRed(s) - int(red(f))) <= 2 && std::abs(qGreen(s) - int(green(f))) <= 2 &&
           std::abs(qBlue(s) - int(blue(f))) <= 2;
  };
  QImage screen;
  for (int i = 0; i < 250; ++i) {  // at most five seconds
    wkit::process_events();
    screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    if (same_as(screen.pixel(origin + QPoint(w / 2, h / 2)), at(frame, w / 2, h / 2))) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  screen.save(QString::fromStdString(picture_file(picture)));
  int same = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) same += same_as(screen.pixel(origin + QPoint(x, y)), at(frame, x, y));
  return double(same) / (double(w) * h);
}

// On a screen (the xvfb-run test) a window's frames show in an OpenGL widget:
// the screen, grabbed, shows the frame pixel for pixel, and it stays after
// the kit processed events; without a screen there is no such widget.
TEST_F(Gl, WindowFramesShowOnTheScreen) {
  ASSERT_TRUE(wkit::WindowOpen(wkit::WindowOption::SystemMenu, 0, 0, 420, 320, 0, "OpenGL on screen"));
  const int child = wkit::WindowOpenChild(wkit::WindowOption::SystemMenu, 20, 20, 240, 180, "Sphere");
  ASSERT_GT(child, 0);
  wkit::process_events();
  ASSERT_TRUE(wkit::gl_select_window(child)) << wkit::error_text();
  const int w = wkit::gl_width(), h = wkit::gl_height();
  draw_sphere(w, h);
  ASSERT_TRUE(wkit::gl_swap_buffers());
  const wkit::Picture frame = wkit::gl_picture();
  QWidget* canvas = wkit::detail::drawable(child);
  ASSERT_NE(canvas, nullptr);
  auto* view = canvas->findChild<QOpenGLWidget*>();
  if (!platform::get_env("TELK_WKIT_ON_SCREEN")) {
    EXPECT_EQ(view, nullptr);
    wkit::WindowClose();
    return;
  }
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->isVisible());
  EXPECT_EQ(view->size(), canvas->size());
  // The widget itself draws the frame (not the surface under it).
  const QImage drawn = view->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(drawn.size(), QSize(w, h));
  const QRgb centre = drawn.pixel(w / 2, h / 2);
  EXPECT_EQ(QColor(centre), QColor(int(red(at(frame, w / 2, h / 2))), int(green(at(frame, w / 2, h / 2))),
                                   int(blue(at(frame, w / 2, h / 2)))));
  wkit::gl_select_window(child);  // grabbing made the widget's context current
  // The screen as a person sees it, once the window is painted.
  EXPECT_GE(screen_share(frame, view->mapToGlobal(QPoint(0, 0)), "screen.png"), 0.995);
  // The program's next frame, after events, still goes to its framebuffer.
  wkit::process_events();
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_EQ(at(wkit::gl_picture(), 3, 3), 0x0000FFu);
  // Closing the window ends its widget, whose context must not stay current.
  const int bitmap = wkit::WBitmapCreate(8, 8);
  ASSERT_TRUE(wkit::gl_select_bitmap(bitmap));
  ASSERT_TRUE(wkit::WindowCloseChild(child));
  glClearColor(0, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_EQ(at(wkit::gl_picture(), 1, 1), 0x00FF00u);
  wkit::WBitmapDestroy(bitmap);
  wkit::gl_release();
  wkit::WindowClose();
}

// A dialog's OpenGL field: the frames inside its frame, in its picture; on a
// screen also in an OpenGL widget over it, which the screen shows.
TEST_F(Gl, DialogOpenGlFieldShowsItsFrames) {
  wkit::DialogTable t;
  t.resource = 102;
  t.title = "Model";
  t.fields = {{.id = 1002, .kind = wkit::FieldKind::OpenGL, .width = 160, .height = 120},
              {.id = 1, .kind = wkit::FieldKind::PushButton, .caption = "OK"}};
  ASSERT_TRUE(wkit::register_dialogs({t}));
  ASSERT_TRUE(wkit::WDialogLoad(102));
  ASSERT_TRUE(wkit::WDialogShow(0, 0, wkit::DialogMode::Modeless));
  wkit::process_events();
  ASSERT_TRUE(wkit::gl_select_field(102, 1002)) << wkit::error_text();
  const int w = wkit::gl_width(), h = wkit::gl_height();
  EXPECT_EQ(w, 158);  // inside the field's frame
  EXPECT_EQ(h, 118);
  draw_sphere(w, h);
  ASSERT_TRUE(wkit::gl_swap_buffers());
  const wkit::Picture frame = wkit::gl_picture();
  auto* field = qobject_cast<QLabel*>(wkit::detail::dialog_field_widget(102, 1002));
  ASSERT_NE(field, nullptr);
  const QImage shown = field->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shown.size(), QSize(w, h));
  for (const QPoint p : {QPoint(1, 1), QPoint(w / 2, h / 2), QPoint(w / 2 + 20, h / 2 - 15)}) {
    const unsigned f = at(frame, p.x(), p.y());
    EXPECT_EQ(QColor(shown.pixel(p)), QColor(int(red(f)), int(green(f)), int(blue(f)))) << p.x() << "," << p.y();
  }
  const std::string shot = picture_file("dialog_field.png");
  ASSERT_TRUE(wkit::save_loaded_dialog_picture(102, shot)) << wkit::error_text();
  auto* view = field->findChild<QOpenGLWidget*>();
  if (!platform::get_env("TELK_WKIT_ON_SCREEN")) {
    EXPECT_EQ(view, nullptr);
    wkit::WDialogUnload(102);
    return;
  }
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->isVisible());
  EXPECT_EQ(view->geometry(), field->contentsRect());
  const QImage drawn = view->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(drawn.size(), QSize(w, h));
  const unsigned c = at(frame, w / 2, h / 2);
  EXPECT_EQ(QColor(drawn.pixel(w / 2, h / 2)), QColor(int(red(c)), int(green(c)), int(blue(c))));
  ASSERT_TRUE(wkit::gl_select_field(102, 1002));  // grabbing made the widget's context current
  EXPECT_GE(screen_share(frame, view->mapToGlobal(QPoint(0, 0)), "dialog_screen.png"), 0.995);
  // A second frame replaces the first on the screen, and the program's
  // next calls after events still reach its framebuffer.
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  ASSERT_TRUE(wkit::gl_swap_buffers());
  const wkit::Picture blue_frame = wkit::gl_picture();
  EXPECT_GE(screen_share(blue_frame, view->mapToGlobal(QPoint(0, 0)), "dialog_screen2.png"), 0.995);
  EXPECT_EQ(field->findChildren<QOpenGLWidget*>().size(), 1);
  wkit::process_events();
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_EQ(at(wkit::gl_picture(), 3, 3), 0x0000FFu);
  wkit::gl_release();
  wkit::WDialogUnload(102);
}

TEST_F(Gl, FramesGoToAWindowADialogFieldAndABitmap) {
  ASSERT_TRUE(wkit::WindowOpen(wkit::WindowOption::SystemMenu, wkit::DefaultPosition, wkit::DefaultPosition, 400,
                               300, 0, "OpenGL"));
  const int child = wkit::WindowOpenChild(wkit::WindowOption::SystemMenu, 10, 10, 120, 90, "Surface");
  ASSERT_GT(child, 0);
  ASSERT_TRUE(wkit::gl_select_window(child)) << wkit::error_text();
  EXPECT_EQ(wkit::gl_width(), wkit::window_width(child));
  EXPECT_EQ(wkit::gl_height(), wkit::window_height(child));
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // Nothing shows before the swap.
  EXPECT_EQ(wkit::picture_pixel(child, 5, 5), 0xFFFFFF);
  EXPECT_EQ(at(wkit::gl_picture(), 5, 5), 0xFF0000u);
  ASSERT_TRUE(wkit::gl_swap_buffers());
  EXPECT_EQ(wkit::picture_pixel(child, 5, 5), 0xFF0000);
  EXPECT_EQ(wkit::picture_pixel(child, wkit::window_width(child) - 1, wkit::window_height(child) - 1), 0xFF0000);
  const std::string shot = picture_file("window.png");
  ASSERT_TRUE(wkit::save_window_picture(child, shot));
  EXPECT_GT(fs::file_size(shot), 0u);
  // The frame replaces what was drawn: the vector files embed it; DXF and
  // HP-GL, which hold no pixels, refuse it and write nothing.
  ASSERT_TRUE(wkit::IGrSelect(wkit::SelectKind::Window, child));
  const std::string svg = picture_file("window.svg");
  ASSERT_TRUE(wkit::export_picture(svg));
  std::ifstream in(svg);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto image = text.find("href=\"data:image/png;base64,");
  ASSERT_NE(image, std::string::npos);
  const std::string b64 = text.substr(image + 28, text.find('"', image + 28) - image - 28);
  const QImage embedded = QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(b64)), "PNG");
  ASSERT_EQ(embedded.width(), wkit::window_width(child));
  EXPECT_EQ(embedded.pixel(5, 5) & 0xFFFFFF, 0x0000FFu);
  for (const char* name : {"window.dxf", "window.hpgl"}) {
    const std::string file = picture_file(name);
    fs::remove(file);
    EXPECT_FALSE(wkit::export_picture(file)) << name;
    EXPECT_NE(wkit::error_text().find(file), std::string::npos) << wkit::error_text();
    EXPECT_FALSE(fs::exists(file)) << name;
  }

  // A dialog's static field.
  wkit::DialogTable t;
  t.resource = 101;
  t.title = "Viewer";
  t.fields = {{.id = 1001, .kind = wkit::FieldKind::Label, .caption = "                    "},
              {.id = 1, .kind = wkit::FieldKind::PushButton, .caption = "OK"}};
  ASSERT_TRUE(wkit::register_dialogs({t}));
  ASSERT_TRUE(wkit::WDialogLoad(101));
  ASSERT_TRUE(wkit::WDialogShow(wkit::DefaultPosition, wkit::DefaultPosition, wkit::DialogMode::Modeless));
  ASSERT_TRUE(wkit::gl_select_field(101, 1001)) << wkit::error_text();
  EXPECT_GT(wkit::gl_width(), 1);
  glClearColor(0, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  ASSERT_TRUE(wkit::gl_swap_buffers());
  const auto* label = qobject_cast<QLabel*>(wkit::detail::dialog_field_widget(101, 1001));
  ASSERT_NE(label, nullptr);
  const QImage shown = label->pixmap().toImage();
  ASSERT_FALSE(shown.isNull());
  EXPECT_EQ(shown.pixel(1, 1) & 0xFFFFFF, 0x00FF00u);
  EXPECT_FALSE(wkit::gl_select_field(101, 77));
  EXPECT_NE(wkit::error_text().find("77"), std::string::npos);
  EXPECT_FALSE(wkit::gl_select_field(999, 1001));
  EXPECT_NE(wkit::error_text().find("999"), std::string::npos);
  wkit::WDialogUnload(101);

  // A bitmap of 600 x 480, saved by extension, then the window again.  The
  // clear colour set before the new framebuffer stays.
  glClearColor(1, 1, 0, 1);
  const int bitmap = wkit::WBitmapCreate(600, 480);
  ASSERT_TRUE(wkit::gl_select_bitmap(bitmap));
  EXPECT_EQ(wkit::gl_width(), 600);
  EXPECT_EQ(wkit::gl_height(), 480);
  EXPECT_EQ(at(wkit::gl_picture(), 300, 200), 0u);  // black until drawn
  glClear(GL_COLOR_BUFFER_BIT);
  ASSERT_TRUE(wkit::gl_swap_buffers());
  ASSERT_TRUE(wkit::IGrSelect(wkit::SelectKind::Bitmap, bitmap));
  const std::string png = picture_file("export.png");
  ASSERT_TRUE(wkit::save_picture(png));
  EXPECT_EQ(fs::file_size(png) > 0, true);
  const wkit::Picture saved = wkit::selected_picture();
  EXPECT_EQ(at(saved, 599, 479), 0x00FFFFu);
  ASSERT_TRUE(wkit::WBitmapDestroy(bitmap));
  EXPECT_FALSE(wkit::gl_swap_buffers());
  EXPECT_NE(wkit::error_text().find("bitmap"), std::string::npos);
  ASSERT_TRUE(wkit::gl_select_window(child));
  EXPECT_EQ(wkit::gl_width(), wkit::window_width(child));

  EXPECT_FALSE(wkit::gl_select_bitmap(4242));
  EXPECT_NE(wkit::error_text().find("4242"), std::string::npos);
  EXPECT_FALSE(wkit::gl_select_window(77));
  wkit::gl_release();
  EXPECT_FALSE(wkit::gl_selected());
  EXPECT_FALSE(wkit::gl_swap_buffers());
  EXPECT_FALSE(wkit::w3d_draw(wkit::RenderMethod::Wireframe));
  wkit::WindowClose();
}

// Projects a model point as the observer sees it (the kit's field of view of
// 14 degrees), in pixels from the top left.
std::array<double, 2> project(const std::array<double, 3>& p, const std::array<double, 3>& eye, int w, int h) {
  // Looking at the origin, +y up.
  std::array<double, 3> f{-eye[0], -eye[1], -eye[2]};
  const double fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
  for (double& c : f) c /= fl;
  std::array<double, 3> s{f[1] * 0 - f[2] * 1, f[2] * 0 - f[0] * 0, f[0] * 1 - f[1] * 0};
  const double sl = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
  for (double& c : s) c /= sl;
  const std::array<double, 3> u{s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2], s[0] * f[1] - s[1] * f[0]};
  const std::array<double, 3> d{p[0] - eye[0], p[1] - eye[1], p[2] - eye[2]};
  const double xe = s[0] * d[0] + s[1] * d[1] + s[2] * d[2];
  const double ye = u[0] * d[0] + u[1] * d[1] + u[2] * d[2];
  const double ze = f[0] * d[0] + f[1] * d[1] + f[2] * d[2];
  const double t = std::tan(7 * M_PI / 180);
  const double nx = xe / (ze * t * w / h), ny = ye / (ze * t);
  return {(nx + 1) / 2 * w, (1 - ny) / 2 * h};
}

TEST_F(Gl, RenderMethodsOfTheModel) {
  const int w = 240, h = 180;
  const int bitmap = wkit::WBitmapCreate(w, h);
  ASSERT_TRUE(wkit::gl_select_bitmap(bitmap));
  // A square facing +z, a second behind it, and a label.
  ASSERT_TRUE(wkit::W3dWorkspace(20, 10, 4));
  ASSERT_TRUE(wkit::W3dVertices({-1, 1, 1, -1, -0.5f, 1.5f, 1.5f, -0.5f}, {-1, -1, 1, 1, -0.5f, -0.5f, 1.5f, 1.5f},
                                {0, 0, 0, 0, -1, -1, -1, -1}));
  ASSERT_TRUE(wkit::W3dMaterial(1, 0x2080E0));
  ASSERT_TRUE(wkit::W3dMaterial(2, 0x00C000));
  ASSERT_TRUE(wkit::W3dEdgeColour(0x000000));
  ASSERT_TRUE(wkit::W3dFacet({1, 2, 3, 4, 1}, 1));
  ASSERT_TRUE(wkit::W3dMaterialN(2));
  ASSERT_TRUE(wkit::W3dFacet({5, 6, 7, 8}, 0));
  wkit::w3d_background(0xC0C0C0);
  wkit::w3d_observer(0, 0, 12);
  wkit::w3d_light(0, 0, 12);

  const std::array<double, 3> eye{0, 0, 12};
  const auto corner = project({1, 1, 0}, eye, w, h);
  const int cx = w / 2 - 10, cy = h / 2 + 10;  // inside the front square only

  struct Case {
    wkit::RenderMethod method;
    const char* file;
  };
  std::map<int, wkit::Picture> frames;
  for (const Case& c : {Case{wkit::RenderMethod::Wireframe, "wireframe.png"},
                        Case{wkit::RenderMethod::HiddenLines, "hidden.png"},
                        Case{wkit::RenderMethod::SolidUnlit, "solid.png"}, Case{wkit::RenderMethod::LitFlat, "flat.png"},
                        Case{wkit::RenderMethod::LitGouraud, "gouraud.png"}}) {
    ASSERT_TRUE(wkit::w3d_draw(c.method)) << wkit::error_text();
    ASSERT_TRUE(wkit::gl_swap_buffers());
    ASSERT_TRUE(wkit::IGrSelect(wkit::SelectKind::Bitmap, bitmap));
    wkit::save_picture(picture_file(c.file));
    frames[static_cast<int>(c.method)] = wkit::selected_picture();
  }
  const auto& wire = frames[0];
  EXPECT_EQ(at(wire, cx, cy), 0xC0C0C0u);  // no fill
  // The front square's corner lies where the projection puts it.
  int dark = 0;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      dark += at(wire, static_cast<int>(corner[0]) + dx, static_cast<int>(corner[1]) + dy) == 0;
  EXPECT_GT(dark, 0) << corner[0] << " " << corner[1];
  // The back square's edge shows through in wireframe, not with hidden lines.
  auto near_dark = [&](const wkit::Picture& p, int x, int y) {
    for (int dx = -1; dx <= 1; ++dx)
      if (at(p, x + dx, y) == 0) return true;
    return false;
  };
  const auto outer = project({1.5, 0.5, -1}, eye, w, h);
  EXPECT_TRUE(near_dark(wire, static_cast<int>(std::lround(outer[0])), static_cast<int>(std::lround(outer[1]))));
  // The part of the back square's left edge hidden by the front square.
  const auto hidden_pt = project({-0.5, 0.5, -1}, eye, w, h);
  const int hx = static_cast<int>(std::lround(hidden_pt[0])), hy = static_cast<int>(std::lround(hidden_pt[1]));
  EXPECT_TRUE(near_dark(wire, hx, hy));
  EXPECT_FALSE(near_dark(frames[1], hx, hy));
  EXPECT_EQ(at(frames[1], cx, cy), 0xC0C0C0u);
  // Unlit: the material's colour exactly; its edges (flag 1) in black.
  EXPECT_EQ(at(frames[2], cx, cy), 0x2080E0u);
  const auto beside = project({1.3, 1.0, -1}, eye, w, h);  // the back square, right of the front one
  EXPECT_EQ(at(frames[2], static_cast<int>(beside[0]), static_cast<int>(beside[1])), 0x00C000u);
  // Lit from the eye, at the vertices (the corners, alike): ambient 0.2 and
  // diffuse of the material's colour, specular 0.3 of white, shininess 30.
  const double material[3] = {0xE0 / 255.0, 0x80 / 255.0, 0x20 / 255.0};
  const double nl = 12 / std::sqrt(1 + 1 + 144.0);
  const double nh = (nl + 1) / std::sqrt(2 / 146.0 + (nl + 1) * (nl + 1));
  for (const int method : {3, 4}) {
    const unsigned lit = at(frames[method], cx, cy);
    const unsigned got[3] = {red(lit), green(lit), blue(lit)};
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(got[k], std::min(1.0, (0.2 + nl) * material[k] + 0.3 * std::pow(nh, 30)) * 255, 2)
          << "method " << method << " channel " << k;
  }
  ASSERT_TRUE(wkit::WBitmapDestroy(bitmap));
}

TEST_F(Gl, OutlineTextAndModelTexts) {
  const int w = 320, h = 120;
  const int bitmap = wkit::WBitmapCreate(w, h);
  ASSERT_TRUE(wkit::gl_select_bitmap(bitmap));
  EXPECT_FALSE(wkit::WglTextFont(99, 0, 0.1f));
  ASSERT_TRUE(wkit::WglTextFont(102, 0, 0.1f));
  const float width = wkit::gl_text_width("abc");
  EXPECT_GT(width, 1.0);
  EXPECT_LT(width, 2.5);
  glViewport(0, 0, w, h);
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, 4, -0.25, 1.25, -5, 5);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glEnable(GL_DEPTH_TEST);
  glTranslatef(0.1f, 0, 0);
  glColor3f(1, 0, 0);
  ASSERT_TRUE(wkit::gl_text_string("abc"));
  glTranslatef(2, 0, 0);
  glRotatef(30, 1, 1, 0);  // the walls show
  glColor3f(0, 0, 1);
  ASSERT_TRUE(wkit::gl_text_string("ABC"));
  ASSERT_TRUE(wkit::gl_swap_buffers());
  ASSERT_TRUE(wkit::IGrSelect(wkit::SelectKind::Bitmap, bitmap));
  wkit::save_picture(picture_file("text.png"));
  const wkit::Picture p = wkit::selected_picture();
  // The first string covers x 0.1 to 0.1 + width, and its letters are red.
  int reddish = 0, left = w, right = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w / 2; ++x) {
      const unsigned c = at(p, x, y);
      if (red(c) > 150 && green(c) < 80) {
        ++reddish;
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
  EXPECT_GT(reddish, 300);
  EXPECT_NEAR(left, 0.1 / 4 * w, 4);
  EXPECT_NEAR(right, (0.1 + width) / 4 * w, 6);
  int bluish = 0;
  for (int y = 0; y < h; ++y)
    for (int x = w / 2; x < w; ++x) bluish += blue(at(p, x, y)) > 120 && red(at(p, x, y)) < 80;
  EXPECT_GT(bluish, 300);

  // A model text one unit high, centred on the origin, seen from the front.
  ASSERT_TRUE(wkit::W3dWorkspace(4, 1, 2));
  ASSERT_TRUE(wkit::W3dMaterial(1, 0x0000FF));
  ASSERT_TRUE(wkit::W3dTextFont(102, wkit::TextAlign3d::Centre));
  wkit::W3dTransformReset();
  wkit::W3dTranslate(0, -0.5f, 0);
  ASSERT_TRUE(wkit::W3dText("HH"));
  wkit::w3d_background(0xFFFFFF);
  wkit::w3d_observer(0, 0, 12);
  wkit::w3d_light(0, 0, 12);
  ASSERT_TRUE(wkit::w3d_draw(wkit::RenderMethod::SolidUnlit));
  ASSERT_TRUE(wkit::gl_swap_buffers());
  ASSERT_TRUE(wkit::IGrSelect(wkit::SelectKind::Bitmap, bitmap));
  wkit::save_picture(picture_file("model_text.png"));
  const wkit::Picture m = wkit::selected_picture();
  int top = h, bottom = 0, l = w, r = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (at(m, x, y) == 0x0000FFu) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        l = std::min(l, x);
        r = std::max(r, x);
      }
  // The front face at z = 1 (nearer the eye than z = 0): its projected height.
  const double px_per_unit = h / (2 * 11 * std::tan(7 * M_PI / 180));
  EXPECT_NEAR(bottom - top + 1, px_per_unit, 3);
  EXPECT_NEAR((l + r) / 2.0, w / 2.0, 2);  // centred
  EXPECT_NEAR((top + bottom) / 2.0, h / 2.0, 2);
  ASSERT_TRUE(wkit::WBitmapDestroy(bitmap));
}

}  // namespace

namespace {

// A surface of 12 points by 5 patterns with its x-axis rod and tick labels,
// seen from the model window's opening position.
TEST_F(Gl, SurfaceWithRodsAndLabelsFromTheOpeningView) {
  const int nx = 12, nz = 5, n = nx * nz;
  const float S = 3, U = 2, H = 2.5f;
  ASSERT_TRUE(wkit::W3dWorkspace(3 * n, 9 * n, 30));
  std::vector<float> x, y, z;
  for (int j = 0; j < nz; ++j)
    for (int i = 0; i < nx; ++i) {
      x.push_back(-S / 2 + i * S / (nx - 1));
      y.push_back(std::sin(i * 0.6f) * std::cos(j * 0.7f) * H / 3 + H / 6);
      z.push_back(-U / 2 + j * U / (nz - 1));
    }
  ASSERT_TRUE(wkit::W3dVertices(x, y, z));
  ASSERT_TRUE(wkit::W3dMaterialN(1));
  for (int j = 1; j < nz; ++j)
    for (int i = 1; i < nx; ++i) {
      const int k = (j - 1) * nx + i;
      ASSERT_TRUE(wkit::W3dFacet({k, k + 1, k + nx + 1, k + nx, k}, 1));
    }
  ASSERT_TRUE(wkit::W3dMaterialN(6));
  wkit::W3dRotate(wkit::Axis::Z, -90);
  wkit::W3dTranslate(H / 3, 0, 0.55f * U);
  const float t = S;
  ASSERT_TRUE(wkit::W3dRevolve(
      {-t / 2, -t / 2, -t / 2 + 0.005f, -t / 2 + 0.005f, -t / 4, -t / 4, -t / 4 + 0.005f, -t / 4 + 0.005f, -0.0025f,
       -0.0025f, 0.0025f, 0.0025f, t / 4, t / 4, t / 4 - 0.005f, t / 4 - 0.005f, t / 2, t / 2, t / 2 - 0.005f,
       t / 2 - 0.005f},
      {0, 0.025f, 0.025f, 0.005f, 0.005f, 0.025f, 0.025f, 0.005f, 0.005f, 0.025f, 0.025f, 0.005f, 0.005f, 0.025f,
       0.025f, 0.005f, 0.005f, 0.025f, 0.025f, 0},
      8));
  ASSERT_TRUE(wkit::W3dTextFont(102, wkit::TextAlign3d::Centre));
  for (const float tick : {-S / 2, 0.f, S / 2}) {
    wkit::W3dTransformReset();
    wkit::W3dRotate(wkit::Axis::X, -90);
    wkit::W3dScale(0.05f, 0.12f, 0.08f);
    wkit::W3dTranslate(tick / 0.05f, -0.625f * U / 0.12f, -(H / 3) / 0.08f);
    ASSERT_TRUE(wkit::W3dText(tick < 0 ? "10.0" : tick > 0 ? "80.0" : "45.0"));
  }
  ASSERT_TRUE(wkit::W3dMaterial(1, 160 + 256 * 50 + 65536 * 192));
  ASSERT_TRUE(wkit::W3dMaterial(6, 0));
  ASSERT_TRUE(wkit::W3dEdgeColour(0));

  const int w = 800, h = 600;
  const int bitmap = wkit::WBitmapCreate(w, h);
  ASSERT_TRUE(wkit::gl_select_bitmap(bitmap));
  wkit::w3d_background(0xC0C0C0);
  wkit::w3d_light(0, 8.485281f, 8.485281f);
  const std::array<double, 3> eye{-13.065629, 7.653669, 13.065629};
  wkit::w3d_observer(eye[0], eye[1], eye[2]);
  ASSERT_TRUE(wkit::w3d_draw(wkit::RenderMethod::LitGouraud));
  ASSERT_TRUE(wkit::gl_swap_buffers());
  ASSERT_TRUE(wkit::IGrSelect(wkit::SelectKind::Bitmap, bitmap));
  wkit::save_picture(picture_file("surface.png"));
  const wkit::Picture p = wkit::selected_picture();
  ASSERT_TRUE(wkit::WBitmapDestroy(bitmap));
  // The rod is black along the x axis at y = -H/3, z = 0.55 U, in front of the
  // surface as seen from the observer.
  auto projected = [&](double px, double py, double pz) {
    // gluLookAt at the origin with +y up, 14 degrees of view.
    std::array<double, 3> f{-eye[0], -eye[1], -eye[2]};
    const double fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    for (double& c : f) c /= fl;
    std::array<double, 3> s{-f[2], 0, f[0]};
    const double sl = std::hypot(s[0], s[2]);
    s[0] /= sl, s[2] /= sl;
    const std::array<double, 3> u{s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2], s[0] * f[1] - s[1] * f[0]};
    const double d[3] = {px - eye[0], py - eye[1], pz - eye[2]};
    const double xe = s[0] * d[0] + s[1] * d[1] + s[2] * d[2], ye = u[0] * d[0] + u[1] * d[1] + u[2] * d[2];
    const double ze = f[0] * d[0] + f[1] * d[1] + f[2] * d[2];
    const double tn = std::tan(7 * M_PI / 180);
    return std::array<int, 2>{static_cast<int>((xe / (ze * tn * w / h) + 1) / 2 * w),
                              static_cast<int>((1 - ye / (ze * tn)) / 2 * h)};
  };
  int black = 0;
  for (const double along : {-1.0, -0.5, 0.4, 1.0}) {
    const auto q = projected(along, -H / 3, 0.55 * U);
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) {
        const unsigned c = at(p, q[0] + dx, q[1] + dy);
        black += red(c) < 40 && green(c) < 40 && blue(c) < 40;
      }
  }
  EXPECT_GE(black, 4 * 3);
  // The surface's middle shows the model colour, lit.
  const auto mid = projected(0, H / 6, 0);
  const unsigned c = at(p, mid[0], mid[1]);
  EXPECT_GT(blue(c), green(c) + 40);
  EXPECT_GT(red(c), green(c) + 30);
}

}  // namespace

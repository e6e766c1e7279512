// OpenGL output of the kit: one context rendering into a framebuffer object,
// read back into the selected target at every buffer swap.  Without a screen
// the context is EGL's on Mesa's surfaceless platform; on a screen it is
// Qt's (the windowing system's), and a window or a dialog's field shows its
// frames in an OpenGL widget over its drawing surface.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QPixmap>


#include "kits/wkit/kit_state.h"

namespace wkit {

using namespace detail;

namespace {

enum class Target { None, Window, Field, Bitmap };

// The OpenGL widget of a window or a dialog's field on a screen: it draws
// the last frame swapped into the target, covers the inside of the surface
// under it (within a field's frame), follows its size and leaves the mouse
// to it.
class GlView : public QOpenGLWidget {
 public:
  explicit GlView(QWidget* surface) : QOpenGLWidget(surface) {
    setObjectName("telk_gl_view");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(surface->contentsRect());
    surface->installEventFilter(this);
  }
  void show_frame(const QImage& frame) {
    // Rows from the bottom, as OpenGL takes them.
    frame_ = frame.convertToFormat(QImage::Format_RGB32).mirrored(false, true);
    update();
  }
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == parent() && e->type() == QEvent::Resize) setGeometry(parentWidget()->contentsRect());
    return false;
  }

 protected:
  void paintGL() override {
    const double dpr = devicePixelRatioF();
    glViewport(0, 0, int(width() * dpr), int(height() * dpr));
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (frame_.isNull()) return;
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // The frame's top left at the widget's top left.
    const double up = 1 - 2.0 * frame_.height() / std::max(1.0, height() * dpr);
    glRasterPos2d(-1, std::max(-1.0, up));
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glDrawPixels(frame_.width(), frame_.height(), GL_BGRA, GL_UNSIGNED_BYTE, frame_.constBits());
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopAttrib();
  }

 private:
  QImage frame_;
};

struct Gl {
  bool tried = false;
  bool ok = false;
  std::string why;
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  // On a screen: Qt's context on an off-screen surface instead, owned by
  // the application (they must not outlive it).
  QPointer<QOpenGLContext> qt_context;
  QPointer<QOffscreenSurface> qt_surface;
  GLuint fbo = 0, colour = 0, depth = 0;
  int width = 0, height = 0;
  Target target = Target::None;
  int handle = 0, dialog = 0, field = 0;
  PFNGLGENFRAMEBUFFERSPROC gen_framebuffers = nullptr;
  PFNGLDELETEFRAMEBUFFERSPROC delete_framebuffers = nullptr;
  PFNGLBINDFRAMEBUFFERPROC bind_framebuffer = nullptr;
  PFNGLFRAMEBUFFERRENDERBUFFERPROC framebuffer_renderbuffer = nullptr;
  PFNGLCHECKFRAMEBUFFERSTATUSPROC check_framebuffer_status = nullptr;
  PFNGLGENRENDERBUFFERSPROC gen_renderbuffers = nullptr;
  PFNGLDELETERENDERBUFFERSPROC delete_renderbuffers = nullptr;
  PFNGLBINDRENDERBUFFERPROC bind_renderbuffer = nullptr;
  PFNGLRENDERBUFFERSTORAGEPROC renderbuffer_storage = nullptr;
};

Gl& gl() {
  static Gl g;
  return g;
}

template <class F>
bool load(F& f, const char* name) {
  const Gl& g = gl();
  f = g.qt_context ? reinterpret_cast<F>(g.qt_context->getProcAddress(name))
                   : reinterpret_cast<F>(eglGetProcAddress(name));
  return f != nullptr;
}

// Whether windows are on a screen (an OpenGL widget can show there).
bool on_screen() {
  const QString p = QGuiApplication::platformName();
  return !p.isEmpty() && p != "offscreen" && p != "minimal";
}

void make_current() {
  Gl& g = gl();
  if (g.qt_context) g.qt_context->makeCurrent(g.qt_surface);
  else eglMakeCurrent(g.display, EGL_NO_SURFACE, EGL_NO_SURFACE, g.context);
}

// After the kit processed events (the screen's composition makes its own
// context current): the selected target's context and framebuffer again.
void resume() {
  Gl& g = gl();
  if (g.target == Target::None || !g.ok) return;
  make_current();
  g.bind_framebuffer(GL_FRAMEBUFFER, g.fbo);
}

bool load_framebuffer_calls() {
  Gl& g = gl();
  return load(g.gen_framebuffers, "glGenFramebuffers") && load(g.delete_framebuffers, "glDeleteFramebuffers") &&
         load(g.bind_framebuffer, "glBindFramebuffer") &&
         load(g.framebuffer_renderbuffer, "glFramebufferRenderbuffer") &&
         load(g.check_framebuffer_status, "glCheckFramebufferStatus") &&
         load(g.gen_renderbuffers, "glGenRenderbuffers") && load(g.delete_renderbuffers, "glDeleteRenderbuffers") &&
         load(g.bind_renderbuffer, "glBindRenderbuffer") && load(g.renderbuffer_storage, "glRenderbufferStorage");
}

// Qt's context on a screen; false (the reason in g.why) when it has none.
bool start_on_screen() {
  Gl& g = gl();
  g.qt_context = new QOpenGLContext(QCoreApplication::instance());
  g.qt_surface = new QOffscreenSurface;
  g.qt_surface->setParent(QCoreApplication::instance());
  if (!g.qt_context->create()) {
    g.why = "the screen offers no OpenGL context";
  } else {
    g.qt_surface->setFormat(g.qt_context->format());
    g.qt_surface->create();
    if (!g.qt_context->makeCurrent(g.qt_surface)) g.why = "the screen's OpenGL context cannot be made current";
    else if (!load_framebuffer_calls()) g.why = "the OpenGL driver has no framebuffer objects";
    else return true;
  }
  delete g.qt_surface;
  delete g.qt_context;
  return false;
}

bool refuse(const std::string& what, const std::string& why) {
  set_error(what + ": " + why);
  return false;
}

// The context, made once.
bool start(const char* what) {
  Gl& g = gl();
  // A screen without OpenGL of its own falls back to EGL's frames.
  if (!g.tried && on_screen() && start_on_screen()) {
    g.tried = g.ok = true;
    register_gl_resume(resume);
  }
  if (!g.tried) {
    g.tried = true;
    register_gl_resume(resume);
    auto get_platform_display =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (get_platform_display)
      g.display = get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    // Other drivers: their default display, with a context needing no surface.
    if (g.display == EGL_NO_DISPLAY || !eglInitialize(g.display, &major, &minor)) {
      g.display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
      if (g.display != EGL_NO_DISPLAY && !eglInitialize(g.display, &major, &minor)) g.display = EGL_NO_DISPLAY;
    }
    if (g.display == EGL_NO_DISPLAY) {
      g.why = "no EGL display without a window (Mesa's surfaceless EGL is needed)";
    } else if (!eglBindAPI(EGL_OPENGL_API)) {
      g.why = "EGL offers no desktop OpenGL";
    } else {
      const EGLint attributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
      EGLConfig config = nullptr;
      EGLint n = 0;
      const bool have_config = eglChooseConfig(g.display, attributes, &config, 1, &n) && n > 0;
      g.context = eglCreateContext(g.display, have_config ? config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, nullptr);
      if (g.context == EGL_NO_CONTEXT) {
        g.why = "no OpenGL context can be created";
      } else if (!eglMakeCurrent(g.display, EGL_NO_SURFACE, EGL_NO_SURFACE, g.context)) {
        g.why = "the OpenGL context cannot be made current without a surface";
      } else if (!load_framebuffer_calls()) {
        g.why = "the OpenGL driver has no framebuffer objects";
      } else {
        g.ok = true;
      }
    }
  }
  if (!g.ok) return refuse(what, "no OpenGL: " + g.why);
  return true;
}

// A framebuffer of the size, bound.
bool framebuffer(const char* what, int width, int height) {
  Gl& g = gl();
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (width > 16384 || height > 16384)
    return refuse(what, "a size of " + std::to_string(width) + " x " + std::to_string(height) +
                            " pixels is over 16384 a side");
  make_current();
  if (g.fbo && g.width == width && g.height == height) {
    g.bind_framebuffer(GL_FRAMEBUFFER, g.fbo);
    return true;
  }
  if (g.fbo) {
    g.bind_framebuffer(GL_FRAMEBUFFER, 0);
    g.delete_framebuffers(1, &g.fbo);
    g.delete_renderbuffers(1, &g.colour);
    g.delete_renderbuffers(1, &g.depth);
    g.fbo = g.colour = g.depth = 0;
  }
  g.gen_renderbuffers(1, &g.colour);
  g.bind_renderbuffer(GL_RENDERBUFFER, g.colour);
  g.renderbuffer_storage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  g.gen_renderbuffers(1, &g.depth);
  g.bind_renderbuffer(GL_RENDERBUFFER, g.depth);
  g.renderbuffer_storage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
  g.gen_framebuffers(1, &g.fbo);
  g.bind_framebuffer(GL_FRAMEBUFFER, g.fbo);
  g.framebuffer_renderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, g.colour);
  g.framebuffer_renderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, g.depth);
  g.framebuffer_renderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, g.depth);
  if (g.check_framebuffer_status(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    g.target = Target::None;
    return refuse(what, "the off-screen framebuffer of " + std::to_string(width) + " x " + std::to_string(height) +
                            " pixels is not complete");
  }
  g.width = width;
  g.height = height;
  // A new framebuffer starts black, its viewport the whole; the program's
  // clear colour stays.
  glViewport(0, 0, width, height);
  GLfloat clear[4] = {0, 0, 0, 1};
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  glClearColor(clear[0], clear[1], clear[2], clear[3]);
  return true;
}

QLabel* field_label(int dialog, int field) {
  return qobject_cast<QLabel*>(dialog_field_widget(dialog, field));
}

QImage read_back() {
  const Gl& g = gl();
  QImage img(g.width, g.height, QImage::Format_RGBA8888);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glFinish();
  glReadPixels(0, 0, g.width, g.height, GL_RGBA, GL_UNSIGNED_BYTE, img.bits());
  // OpenGL rows run from the bottom; pictures are opaque.
  return img.mirrored(false, true).convertToFormat(QImage::Format_RGB32);
}

// A frame replaces what was drawn before: the record holds it as an image
// over the whole picture, which the vector writers embed.
Record frame_record(const QImage& frame) {
  Primitive p;
  p.kind = Primitive::Kind::Image;
  p.points = {QPointF(0, 0), QPointF(frame.width(), frame.height())};
  p.image = frame;
  return {p};
}

// The OpenGL widget over a window's or field's surface, made and shown with
// its first frame.
GlView* view_over(QWidget* surface) {
  auto* v = surface->findChild<GlView*>("telk_gl_view", Qt::FindDirectChildrenOnly);
  if (!v) {
    v = new GlView(surface);
    v->show();
  }
  return v;
}

// A dialog's OpenGL field: a framed label that holds the frames swapped into
// it (and their pictures), inside its frame.
QWidget* make_field(int, const DialogField& f) {
  auto* label = new QLabel;
  label->setObjectName("telk_gl_field");
  label->setFrameStyle(QFrame::Box | QFrame::Plain);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setFixedSize(f.width > 0 ? f.width : 200, f.height > 0 ? f.height : 150);
  return label;
}

[[maybe_unused]] const bool field_maker_registered = (register_gl_field_maker(make_field), true);

}  // namespace

bool gl_select_window(int handle) {
  Window* w = find_window(handle);
  if (!w || !w->canvas) return refuse("gl_select_window", "no drawing window " + std::to_string(handle));
  if (!start("gl_select_window")) return false;
  const QSize size = w->canvas->size();
  if (!framebuffer("gl_select_window", size.width(), size.height())) return false;
  Gl& g = gl();
  g.target = Target::Window;
  g.handle = handle;
  return true;
}

bool gl_select_field(int dialog, int field) {
  QLabel* label = field_label(dialog, field);
  if (!label)
    return refuse("gl_select_field", "dialog " + std::to_string(dialog) + " is not loaded or has no static field " +
                                         std::to_string(field));
  if (!start("gl_select_field")) return false;
  const QSize inside = label->contentsRect().size();
  if (!framebuffer("gl_select_field", inside.width(), inside.height())) return false;
  Gl& g = gl();
  g.target = Target::Field;
  g.dialog = dialog;
  g.field = field;
  return true;
}

bool gl_select_bitmap(int bitmap) {
  auto it = state().bitmaps.find(bitmap);
  if (it == state().bitmaps.end()) return refuse("gl_select_bitmap", "no bitmap " + std::to_string(bitmap));
  if (!start("gl_select_bitmap")) return false;
  if (!framebuffer("gl_select_bitmap", it->second.picture.width(), it->second.picture.height())) return false;
  Gl& g = gl();
  g.target = Target::Bitmap;
  g.handle = bitmap;
  return true;
}

void gl_release() {
  Gl& g = gl();
  g.target = Target::None;
  if (g.ok) g.bind_framebuffer(GL_FRAMEBUFFER, 0);
}

bool gl_selected() { return gl().target != Target::None; }
int gl_width() { return gl_selected() ? gl().width : 0; }
int gl_height() { return gl_selected() ? gl().height : 0; }

Picture gl_picture() {
  if (!gl_selected()) return {};
  return to_picture(read_back());
}

bool gl_swap_buffers() {
  Gl& g = gl();
  if (g.target == Target::None) return refuse("gl_swap_buffers", "no OpenGL output is selected");
  QImage frame = read_back();
  switch (g.target) {
    case Target::Window: {
      Window* w = find_window(g.handle);
      if (!w || !w->canvas) return refuse("gl_swap_buffers", "window " + std::to_string(g.handle) + " is closed");
      // While a hardcopy of this window is open the frame goes onto its page.
      if (hardcopy_page() && state().selected == g.handle) {
        const bool ok = put_image(frame, QRect(0, 0, frame.width(), frame.height()));
        resume();
        return ok;
      }
      QImage& picture = w->canvas->picture();
      QPainter p(&picture);
      p.drawImage(0, 0, frame);
      p.end();
      w->canvas->record() = frame_record(frame);
      w->canvas->repaint_now();
      if (g.qt_context) view_over(w->canvas)->show_frame(frame);
      resume();
      return true;
    }
    case Target::Field: {
      QLabel* label = field_label(g.dialog, g.field);
      if (!label)
        return refuse("gl_swap_buffers", "dialog " + std::to_string(g.dialog) + " field " + std::to_string(g.field) +
                                             " is gone");
      label->setPixmap(QPixmap::fromImage(frame));
      if (g.qt_context) view_over(label)->show_frame(frame);
      resume();
      return true;
    }
    case Target::Bitmap: {
      auto it = state().bitmaps.find(g.handle);
      if (it == state().bitmaps.end()) return refuse("gl_swap_buffers", "bitmap " + std::to_string(g.handle) + " is gone");
      QPainter p(&it->second.picture);
      p.drawImage(0, 0, frame);
      p.end();
      it->second.record = frame_record(frame);
      return true;
    }
    case Target::None: break;
  }
  return false;
}

}  // namespace wkit

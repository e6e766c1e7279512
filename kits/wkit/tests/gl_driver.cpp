// Renders a lit GLU sphere offscreen for the OpenGL reference test:
//   wkit_gl_driver OUT.png SIZE LX LY LZ [EXPORT...]
// radius 1 in an orthographic view of -1.2 to 1.2, one directional light
// along (LX, LY, LZ), the material and light of gl_reference.py; the frame
// also exported to each EXPORT file by its name.
#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdio>
#include <cstdlib>

#include "platform/os.h"
#include "kits/wkit/wkit.h"

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: wkit_gl_driver OUT.png SIZE LX LY LZ [EXPORT...]\n");
    return 2;
  }
  if (!platform::get_env("TELK_WKIT_ON_SCREEN")) platform::set_env("QT_QPA_PLATFORM", "offscreen");
  const int n = std::atoi(argv[2]);
  const float light[4] = {std::strtof(argv[3], nullptr), std::strtof(argv[4], nullptr), std::strtof(argv[5], nullptr), 0};
  if (!wkit::WInitialise()) return 1;
  const int bitmap = wkit::WBitmapCreate(n, n);
  if (!bitmap || !wkit::gl_select_bitmap(bitmap)) {
    std::fprintf(stderr, "%s\n", wkit::error_text().c_str());
    return 1;
  }
  const float diffuse[4] = {0.8f, 0.3f, 0.2f, 1}, specular[4] = {0.5f, 0.5f, 0.5f, 1};
  const float light_diffuse[4] = {0.9f, 0.9f, 0.9f, 1}, light_ambient[4] = {0.05f, 0.05f, 0.05f, 1};
  const float white[4] = {1, 1, 1, 1}, global[4] = {0.2f, 0.2f, 0.2f, 1};
  glViewport(0, 0, n, n);
  glClearColor(0.9f, 0.9f, 0.9f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glOrtho(-1.2, 1.2, -1.2, 1.2, -10, 10);
  glMatrixMode(GL_MODELVIEW);
  glLightfv(GL_LIGHT0, GL_POSITION, light);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, light_diffuse);
  glLightfv(GL_LIGHT0, GL_AMBIENT, light_ambient);
  glLightfv(GL_LIGHT0, GL_SPECULAR, white);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, global);
  glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, diffuse);
  glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
  glMaterialf(GL_FRONT, GL_SHININESS, 20);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glEnable(GL_DEPTH_TEST);
  GLUquadric* q = gluNewQuadric();
  gluSphere(q, 1, 128, 64);
  gluDeleteQuadric(q);
  if (!wkit::gl_swap_buffers() || !wkit::IGrSelect(wkit::SelectKind::Bitmap, bitmap) || !wkit::save_picture(argv[1])) {
    std::fprintf(stderr, "%s\n", wkit::error_text().c_str());
    return 1;
  }
  for (int i = 6; i < argc; ++i)
    if (!wkit::export_picture(argv[i])) {
      std::fprintf(stderr, "%s\n", wkit::error_text().c_str());
      return 1;
    }
  return 0;
}

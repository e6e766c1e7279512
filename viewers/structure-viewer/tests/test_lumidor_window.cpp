// lumidor run offscreen through the kit's script: a perovskite scene with
// its octahedra and a moment, drawn, turned by the mouse, edited from the
// menus and the dialogs, saved, exported and listed.  Pictures are left in
// lumidor_pictures/.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <QImage>

#include "platform/os.h"
#include "viewers/structure-viewer/lumidor_window.h"

namespace fs = std::filesystem;

namespace {


const bool kOffscreen = platform::set_env("QT_QPA_PLATFORM", "offscreen");

std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool read_png(const std::string& path, wkit::Picture& p) {
  QImage im;
  if (!im.load(QString::fromStdString(path))) return false;
  im = im.convertToFormat(QImage::Format_RGB32);
  p.width = im.width(), p.height = im.height();
  p.pixels.clear();
  for (int y = 0; y < im.height(); ++y)
    for (int x = 0; x < im.width(); ++x) {
      const QRgb c = im.pixel(x, y);
      p.pixels.push_back(unsigned(qRed(c)) | unsigned(qGreen(c)) << 8 | unsigned(qBlue(c)) << 16);
    }
  return true;
}

// Share of the pixels that differ from the background (0.9 grey).
double drawn_share(const wkit::Picture& p) {
  if (p.pixels.empty()) return 0;
  std::size_t n = 0;
  for (unsigned c : p.pixels) {
    const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
    n += std::abs(r - 230) > 8 || std::abs(g - 230) > 8 || std::abs(b - 230) > 8;
  }
  return double(n) / double(p.pixels.size());
}

TEST(CommandLine, QuotesAndExtensions) {
  EXPECT_EQ(lumidor::Command_Line_File("\"My Dir/FE.TKR\""), "My Dir/FE.TKR");
  EXPECT_EQ(lumidor::Command_Line_File("scene  "), "scene.ykvx");
  EXPECT_EQ(lumidor::Command_Line_File("a.ykvx"), "a.ykvx");
  EXPECT_EQ(lumidor::Moment_List_File("run/fe.v2.ykvx"), "run/fe.v2_moments.txt");
  EXPECT_EQ(lumidor::Moment_List_File(""), "");
}

TEST(Window, ScriptedSession) {
  ASSERT_TRUE(kOffscreen);
  const fs::path dir = fs::absolute("lumidor_pictures");
  fs::create_directories(dir);
  const fs::path scene = dir / "perovskite.ykvx";
  std::ofstream(scene) << "SPACEG P m -3 m\nCELL 3.9 3.9 3.9 90 90 90\nBOX -0.1 1.1 -0.1 1.1 -0.1 1.1\n"
                          "ATOM Ti1 Ti 0.5 0.5 0.5\nATOM O1 O 0.5 0.5 0.0 RADIUS 0.6\nATOM Sr1 Sr 0 0 0\n"
                          "BOND Ti1 O1 0 2.1 RADIUS 0.12\nPOLY Ti1 EDGE\nROTXYZ 20 30 0\n"
                          "MAG_STRUCTURE\nLATTICE P\nK 0 0 0\nSYMM x,y,z\nMSYM u,v,w,0.0\n"
                          "MATOM Ti1 Ti 0.5 0.5 0.5 SCALE 0.6 GROUP\nSKP 1 1 0 0 2 0 0 0 0 COLOR 0 0 1 1\n"
                          "END_MAG_STRUCTURE\n";
  const std::string out = (dir / "saved.ykvx").string(), png = (dir / "export.png").string(),
                    bmp = (dir / "export.bmp").string();
  fs::remove(out);
  fs::remove(png);
  fs::remove(bmp);
  fs::remove(dir / "saved_moments.txt");
  fs::remove(dir / "chosen_list.txt");
  std::ostringstream script;
  script << "snapshot 0 " << (dir / "start.png").string() << "\n"
         << "drag 0 300 300 380 330\n"
         << "snapshot 0 " << (dir / "rotated.png").string() << "\n"
         << "menu 40106\nsnapshot 0 " << (dir / "no_atoms.png").string() << "\nmenu 40110\n"
         << "menu 40002\nbox 1 not available\n"
         << "menu 40025\nfield 1017 103 2.1\nbutton 1 103\n"
         << "snapshot 0 " << (dir / "box.png").string() << "\n"
         << "menu 40005\nselector " << out << "\n"
         << "menu 40028\nselector " << png << "\n"
         << "menu 40028\nselector " << bmp << "\n"
         << "menu 40017\n"
         << "menu 40017\nselector " << (dir / "chosen_list.txt").string() << "\n"
         << "menu 40007\n";
  wkit::Script steps;
  std::string why;
  ASSERT_TRUE(wkit::parse_script(script.str(), steps, why)) << why;
  wkit::set_script(steps);
  lumidor::Viewer V;
  EXPECT_EQ(lumidor::Viewer_Main(V, {scene.string()}), 0);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  // The scene as read: atoms, the octahedron, the moment.
  EXPECT_EQ(V.S.Atoms.size(), 3u);
  ASSERT_EQ(V.S.Polys.size(), 1u);
  EXPECT_EQ(V.S.Polys[0].Groups[0].Hulls[0].faces.size(), 8u);
  EXPECT_EQ(V.S.Moments.size(), 1u);
  EXPECT_NEAR((*V.S.Box)[1], 2.1, 1e-5);
  // The rotation by the mouse moved the view.
  EXPECT_LT(V.S.View_Quat[0], 0.99);
  // Saved whole, and read back to the same atoms.
  const std::string saved = slurp(out);
  EXPECT_NE(saved.find("ATOM Ti1       Ti  0.50000  0.50000  0.50000"), std::string::npos) << saved;
  EXPECT_NE(saved.find("POLY Ti1"), std::string::npos);
  lumidor::Scene back;
  ASSERT_TRUE(lumidor::Read_Scene_File(back, out, nullptr));
  EXPECT_EQ(back.Atoms.size(), 3u);
  // The moment listing beside the scene (saved under a new name), under a name of its own.
  const std::string listing = slurp(dir / "saved_moments.txt");
  EXPECT_NE(listing.find("Atom : Ti1"), std::string::npos);
  // Listed again: that file exists, so the listing goes where the person chooses.
  EXPECT_EQ(slurp(dir / "chosen_list.txt"), listing);
  // Pictures: something drawn, and the drawing changed with the rotation and the hidden atoms.
  wkit::Picture a, b, c;
  ASSERT_TRUE(read_png((dir / "start.png").string(), a));
  ASSERT_TRUE(read_png((dir / "rotated.png").string(), b));
  ASSERT_TRUE(read_png((dir / "no_atoms.png").string(), c));
  EXPECT_GT(drawn_share(a), 0.05);
  EXPECT_NE(a.pixels, b.pixels);
  EXPECT_LT(drawn_share(c), drawn_share(b));
  wkit::Picture e;
  ASSERT_TRUE(read_png(png, e));
  EXPECT_EQ(e.width, 600);
  EXPECT_EQ(e.height, 480);
  EXPECT_GT(drawn_share(e), 0.05);
  // The same frame as a 24-bit BMP through the kit's writer.
  std::ifstream bf(bmp, std::ios::binary);
  char head[2] = {};
  bf.read(head, 2);
  EXPECT_EQ(std::string(head, 2), "BM");
  EXPECT_GT(fs::file_size(bmp), 600u * 480u * 3u);
}

}  // namespace

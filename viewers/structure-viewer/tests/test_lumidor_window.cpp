// lumidor run offscreen through the kit's script: a perovskite scene with
// its octahedra and a moment, drawn, turned by the mouse, edited from the
// menus and the dialogs, saved, exported and listed.  Pictures are left in
// lumidor_pictures/.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <QImage>

#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "viewers/structure-viewer/lumidor_window.h"
#include "kits/wkit/wkit_dialogs.h"

namespace fs = std::filesystem;

namespace {


const bool kOffscreen = platform::set_env("QT_QPA_PLATFORM", "offscreen");
// Taken before a file selector moves the working folder.
const fs::path kPictures = fs::absolute("lumidor_pictures");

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

// Share of the pixels below the first `top` rows that differ from the
// background (0.9 grey).
double drawn_share(const wkit::Picture& p, int top = 0) {
  const std::size_t first = static_cast<std::size_t>(std::min(top, p.height) * p.width);
  if (p.pixels.size() <= first) return 0;
  std::size_t n = 0;
  for (std::size_t i = first; i < p.pixels.size(); ++i) {
    const unsigned c = p.pixels[i];
    const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
    n += std::abs(r - 230) > 8 || std::abs(g - 230) > 8 || std::abs(b - 230) > 8;
  }
  return double(n) / double(p.pixels.size() - first);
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
  const fs::path dir = kPictures;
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
         << "menu 40025\nfield 1017 103 2.1\nbutton 1 103\n"
         << "snapshot 0 " << (dir / "box.png").string() << "\n"
         << "menu 40005\nselector " << out << "\n"
         << "menu 40028\nselector " << png << "\nbutton 1 122\n"
         << "menu 40028\nselector " << bmp << "\nfield 1221 122 1000\nfield 1222 122 800\nbutton 1 122\n"
         << "menu 40028\nselector " << (dir / "cancelled.png").string() << "\nbutton 2 122\n"
         << "menu 40028\nselector " << (dir / "too_big.png").string()
         << "\nfield 1221 122 90000\nbutton 1 122\nbox 1 from 16 to 8192\n"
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
  // A size of the person's choice, as a 24-bit BMP through the kit's writer.
  std::ifstream bf(bmp, std::ios::binary);
  unsigned char head[26] = {};
  bf.read(reinterpret_cast<char*>(head), 26);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(head), 2), "BM");
  EXPECT_EQ(head[18] | head[19] << 8, 1000);
  EXPECT_EQ(head[22] | head[23] << 8, 800);
  EXPECT_EQ(V.Export_Width, 1000);
  // A cancelled size and a size beyond the bitmaps write nothing.
  EXPECT_FALSE(fs::exists(dir / "cancelled.png"));
  EXPECT_FALSE(fs::exists(dir / "too_big.png"));
}

// Runs lumidor on `scene` with a script; the viewer afterwards.
void run_viewer(lumidor::Viewer& V, const std::string& scene, const std::string& script) {
  wkit::Script steps;
  std::string why;
  ASSERT_TRUE(wkit::parse_script(script, steps, why)) << why;
  wkit::set_script(steps);
  EXPECT_EQ(lumidor::Viewer_Main(V, scene.empty() ? std::vector<std::string>{} : std::vector<std::string>{scene}), 0);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
}

// New: the scene emptied (cell, group, atoms, moments), no file name, and
// no question while the scene is as read or saved; a scene built in the
// dialogs is then saved under the name chosen, and a change after that asks.
TEST(Window, NewSceneBuiltInTheDialogs) {
  ASSERT_TRUE(kOffscreen);
  const fs::path dir = kPictures;
  fs::create_directories(dir);
  const fs::path scene = dir / "new_from.ykvx", out = dir / "new_built.ykvx";
  fs::copy_file(fs::path(TELK_TEST_DATA_DIR) / "afm.ykvx", scene, fs::copy_options::overwrite_existing);
  const std::string before = slurp(scene);
  fs::remove(out);
  std::ostringstream script;
  script << "menu 40002\n"  // the scene as read: no question
         << "snapshot 0 " << (dir / "new_empty.png").string() << "\n"
         << "menu 40021\nfield 1029 105 5.43\nfield 1031 105 5.43\nfield 1033 105 5.43\n"
         << "field 1035 105 90\nfield 1037 105 90\nfield 1039 105 90\nbutton 1 105\n"
         << "menu 40013\nfield 1008 102 F d -3 m\nbutton 1 102\n"
         << "menu 40015\nfield 1080 109 Si1\nfield 1081 109 Si\nfield 1082 109 0.125\nfield 1083 109 0.125\n"
         << "field 1084 109 0.125\nfield 1103 114 1.1\nbutton 1070 107\n"
         << "snapshot 0 " << (dir / "new_silicon.png").string() << "\n"
         << "menu 40004\nselector\n"  // no name: Save asks, cancelled
         << "menu 40004\nselector " << out.string() << "\n"
         << "menu 40115\n"  // the toolbar's New File, on the scene as saved
         << "menu 40013\nfield 1008 102 P -1\nbutton 1 102\n"
         << "menu 40002\nbox 2 Do you want to save\n"  // changed: asked
         << "menu 40007\n";
  lumidor::Viewer V;
  run_viewer(V, scene.string(), script.str());
  EXPECT_EQ(slurp(scene), before);  // the earlier file as it was
  EXPECT_TRUE(V.S.Atoms.empty());
  EXPECT_TRUE(V.S.Moments.empty());
  EXPECT_FALSE(V.S.K_Vectors.has_value());
  EXPECT_FALSE(V.S.Cell.has_value());
  EXPECT_EQ(V.Current_File, "");
  lumidor::Scene back;
  ASSERT_TRUE(lumidor::Read_Scene_File(back, out.string(), nullptr));
  ASSERT_EQ(back.Atoms.size(), 1u);
  EXPECT_EQ(text::rtrim(back.Atoms[0].Label), "Si1");
  EXPECT_EQ(back.Atoms[0].Multiplicity, 8);
  ASSERT_TRUE(back.Cell.has_value());
  EXPECT_NEAR(back.Cell->a, 5.43, 1e-4);
  EXPECT_TRUE(back.Moments.empty());
  wkit::Picture empty, silicon;
  ASSERT_TRUE(read_png((dir / "new_empty.png").string(), empty));
  ASSERT_TRUE(read_png((dir / "new_silicon.png").string(), silicon));
  EXPECT_LT(drawn_share(empty, 100), 0.001);  // below the menu and the two toolbar rows: no cell, no atoms, no axes
  EXPECT_GT(drawn_share(silicon, 100), 0.02);
}

// Structure > Polyhedra: usable with a POLY line, hiding and showing the
// polyhedra; greyed without one.  A file opened from the menu that gives no
// scene is named in a box, and the scene and its file name stay; so does the
// group when the Symmetry dialog is given a symbol of none, and the cell when
// the Cell dialog is given values that close none.
TEST(Window, PolyhedraMenuAndAFileThatGivesNoScene) {
  ASSERT_TRUE(kOffscreen);
  const fs::path dir = kPictures;
  fs::create_directories(dir);
  const fs::path scene = dir / "poly_s.ykvx", plain = dir / "no_poly.ykvx", bad = dir / "bad_group.ykvx";
  std::ofstream(scene) << "SPACEG P m -3 m\nCELL 4 4 4 90 90 90\nATOM S S 0.5 0.5 0.5\nATOM O1 O 0.5 0.5 0\n"
                          "BOND S O1 0 2.1\nPOLY S\n";
  std::ofstream(plain) << "SPACEG P m -3 m\nCELL 4 4 4 90 90 90\nATOM S S 0.5 0.5 0.5\n";
  std::ofstream(bad) << "data_nacl\n_cell_length_a 5.64\nloop_\n_atom_site_label\nNa1\n";
  lumidor::Viewer V;
  run_viewer(V, scene.string(),
             "menu 40018\nmenu 40003\nselector " + bad.string() + "\nbox 1 gives no scene: it is a CIF file\n"
             "menu 40013\nfield 1008 102 Q 99 zz\nbutton 1 102\nbox 1 \"Q 99 zz\" is not known\n"
             "menu 40021\nfield 1035 105 10\nfield 1037 105 10\nfield 1039 105 170\nbutton 1 105\n"
             "box 1 The values 4.0000 4.0000 4.0000 10.0000 10.0000 170.0000 make no cell: the cell is kept\n"
             "field 1031 105 0\nbutton 1 105\nbox 1 The values 4.0000 0.0000 4.0000 90.0000 90.0000 90.0000 make no cell\n"
             "menu 40007\n");
  ASSERT_EQ(V.S.Polys.size(), 1u);
  EXPECT_TRUE(V.S.Polys[0].Hidden);
  EXPECT_EQ(V.S.Atoms.size(), 2u);
  EXPECT_EQ(V.Current_File, scene.string());
  EXPECT_EQ(V.S.Space_Group->General_Multip, 48);  // P m -3 m, kept through the file and the dialog
  ASSERT_TRUE(V.S.Cell.has_value());  // so is the cell through values that close none
  EXPECT_EQ(V.S.Cell->alpha, 90.0f);
  EXPECT_EQ(V.S.Cell->b, 4.0f);
  EXPECT_NEAR(V.S.Cell->Cell_Volume, 64.0f, 1e-3);
  lumidor::Viewer W;
  run_viewer(W, scene.string(), "menu 40018\nmenu 40018\nmenu 40007\n");
  EXPECT_FALSE(W.S.Polys.at(0).Hidden);
  wkit::Script steps;
  std::string why;
  ASSERT_TRUE(wkit::parse_script("menu 40018\nmenu 40007\n", steps, why)) << why;
  wkit::set_script(steps);
  lumidor::Viewer U;
  lumidor::Viewer_Main(U, {plain.string()});
  EXPECT_TRUE(wkit::script_failed());
  EXPECT_NE(wkit::script_failure().find("40018 is disabled"), std::string::npos) << wkit::script_failure();
}

// Magnetic atoms: a moment edited in dialog 121 is expanded again, drawn,
// saved in the scene file and read back; a term naming a missing
// propagation vector is refused with the group kept.
TEST(Window, MagneticAtomsEdited) {
  ASSERT_TRUE(kOffscreen);
  const fs::path dir = kPictures;
  fs::create_directories(dir);
  const fs::path scene = dir / "afm_edit.ykvx", out = dir / "afm_edited.ykvx";
  fs::copy_file(fs::path(TELK_TEST_DATA_DIR) / "afm.ykvx", scene, fs::copy_options::overwrite_existing);
  fs::remove(out);
  std::ostringstream script;
  script << "drag 0 300 300 330 240\nsnapshot 0 " << (dir / "afm_before.png").string() << "\n"
         << "menu 40020\n"
         << "snapshot dialog 121 " << (dir / "afm_dialog.png").string() << "\n"
         << "cell 1219 121 1 1 3\nbutton 1 121\nbox 1 no propagation vector 3\n"
         << "cell 1219 121 1 1 1\ncell 1219 121 2 1 9\nbutton 1 121\nbox 1 no magnetic operator set 9\n"
         << "cell 1219 121 2 1 1\n"
         << "cell 1219 121 5 1 1.5\nfield 1216 121 0.8\nbutton 1 121\n"
         << "snapshot 0 " << (dir / "afm_after.png").string() << "\n"
         << "menu 40005\nselector " << out.string() << "\n"
         << "menu 40007\n";
  lumidor::Viewer V;
  run_viewer(V, scene.string(), script.str());
  ASSERT_EQ(V.S.Moments.size(), 1u);
  const auto& g = V.S.Moments[0];
  ASSERT_EQ(g.Terms.size(), 1u);
  EXPECT_FLOAT_EQ(g.Terms[0].S[2].real(), 1.5f);
  EXPECT_FLOAT_EQ(g.Scale, 0.8f);
  // Expanded again: the body-centred copy turns the moment over (MSYM -u,-v,-w).
  const lumidor::Vec3 m0 = lumidor::Moment_At(V.S, g, 0, {0, 0, 0}), m8 = lumidor::Moment_At(V.S, g, 8, {0, 0, 0});
  EXPECT_NEAR(m0[2], 1.5, 1e-5);
  EXPECT_NEAR(m8[2], -1.5, 1e-5);
  lumidor::Scene back;
  ASSERT_TRUE(lumidor::Read_Scene_File(back, out.string(), nullptr));
  ASSERT_EQ(back.Moments.size(), 1u);
  EXPECT_FLOAT_EQ(back.Moments[0].Terms[0].S[2].real(), 1.5f);
  EXPECT_FLOAT_EQ(back.Moments[0].Scale, 0.8f);
  wkit::Picture a, b;
  ASSERT_TRUE(read_png((dir / "afm_before.png").string(), a));
  ASSERT_TRUE(read_png((dir / "afm_after.png").string(), b));
  EXPECT_NE(a.pixels, b.pixels);  // shorter arrows
}

}  // namespace

namespace {

// Pixels of one flat colour (within 3 levels) and their bounding box.
struct Patch {
  int count = 0, x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
};
Patch patch_of(const wkit::Picture& p, const lumidor::Colour& c, int top) {
  Patch r;
  const int want[3] = {static_cast<int>(std::lround(c[0] * 255)), static_cast<int>(std::lround(c[1] * 255)),
                       static_cast<int>(std::lround(c[2] * 255))};
  for (int y = top; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const unsigned v = p.pixels[static_cast<std::size_t>(y * p.width + x)];
      const int got[3] = {int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF)};
      if (std::abs(got[0] - want[0]) > 3 || std::abs(got[1] - want[1]) > 3 || std::abs(got[2] - want[2]) > 3) continue;
      ++r.count;
      r.x0 = std::min(r.x0, x), r.x1 = std::max(r.x1, x), r.y0 = std::min(r.y0, y), r.y1 = std::max(r.y1, y);
    }
  return r;
}

}  // namespace

// Bonds typed on the pages and inserted: with nothing selected, with the
// "-New bond-" line selected; with an existing bond selected Insert only
// refreshes, and names of no atom add nothing.
TEST(Window, BondsTypedAndInserted) {
  ASSERT_TRUE(kOffscreen);
  const fs::path dir = kPictures;
  fs::create_directories(dir);
  const fs::path scene = dir / "bonds_typed.ykvx";
  std::ofstream(scene) << "SPACEG P m -3 m\nCELL 3.9 3.9 3.9 90 90 90\n"
                          "ATOM Ti1 Ti 0.5 0.5 0.5\nATOM O1 O 0.5 0.5 0.0\nATOM Sr1 Sr 0 0 0\n";
  std::ostringstream script;
  script << "menu 40016\n"
         << "field 1168 115 Ti\nfield 1169 115 O\nfield 1150 115 2.0\nbutton 1142 112\n"
         << "field 1168 115 Sr\nfield 1150 115 2.9\nbutton 1142 112\n"  // Ti-O selected: refreshed
         << "field 1139 112 2\nfield 1168 115 Sr\nfield 1169 115 O\nfield 1150 115 2.9\nbutton 1142 112\n"
         << "button 1142 112\n"
         << "field 1139 112 3\nfield 1168 115 Xx\nbutton 1142 112\n"
         << "snapshot dialog 115 " << (dir / "bonds_typed_page.png").string() << "\n"
         << "menu 40007\n";
  lumidor::Viewer V;
  run_viewer(V, scene.string(), script.str());
  ASSERT_EQ(V.S.Bonds.size(), 2u);
  EXPECT_EQ(text::rtrim(V.S.Bonds[0].Name1), "Ti");
  EXPECT_FLOAT_EQ(V.S.Bonds[0].D_Max, 2.0f);
  EXPECT_TRUE(V.S.Bonds[0].By_Element);
  EXPECT_EQ(text::rtrim(V.S.Bonds[1].Name1), "Sr");
  EXPECT_FLOAT_EQ(V.S.Bonds[1].D_Max, 2.9f);
  std::size_t ti_o = 0, sr_o = 0;
  for (const auto& p : V.S.Bonds[0].Pairs) ti_o += p.Segments.size();
  for (const auto& p : V.S.Bonds[1].Pairs) sr_o += p.Segments.size();
  EXPECT_GT(ti_o, 0u);
  EXPECT_GT(sr_o, 0u);
}

// Save writes the values as read (six decimals of the cell and the sites)
// and the title; the moment listing gives every position of a group.
TEST(Window, SaveKeepsTheValuesAndTheListingEachSite) {
  ASSERT_TRUE(kOffscreen);
  const fs::path dir = kPictures;
  fs::create_directories(dir);
  const fs::path scene = dir / "precise_saved.ykvx", afm = dir / "afm_listed.ykvx";
  fs::copy_file(fs::path(TELK_TEST_DATA_DIR) / "precise.ykvx", scene, fs::copy_options::overwrite_existing);
  fs::copy_file(fs::path(TELK_TEST_DATA_DIR) / "afm.ykvx", afm, fs::copy_options::overwrite_existing);
  fs::remove(dir / "afm_listed_moments.txt");
  lumidor::Scene was;
  ASSERT_TRUE(lumidor::Read_Scene_File(was, scene.string(), nullptr));
  lumidor::Viewer V;
  run_viewer(V, scene.string(), "menu 40004\nmenu 40007\n");
  const std::string saved = slurp(scene);
  EXPECT_EQ(saved.rfind("!Title: ZnO wurtzite, cell and sites to six decimals\n", 0), 0u) << saved;
  EXPECT_NE(saved.find("CELL     3.249858    3.249858    5.206619   90.0000   90.0000  120.0000"), std::string::npos) << saved;
  lumidor::Scene back;
  ASSERT_TRUE(lumidor::Read_Scene_File(back, scene.string(), nullptr));
  EXPECT_EQ(back.Title, "ZnO wurtzite, cell and sites to six decimals");
  ASSERT_TRUE(back.Cell && was.Cell);
  EXPECT_EQ(back.Cell->a, 3.249858f);
  EXPECT_EQ(back.Cell->c, was.Cell->c);
  ASSERT_EQ(back.Atoms.size(), was.Atoms.size());
  for (std::size_t i = 0; i < was.Atoms.size(); ++i) {
    EXPECT_EQ(back.Atoms[i].Position, was.Atoms[i].Position);
    EXPECT_EQ(back.Atoms[i].Radius, was.Atoms[i].Radius);
  }
  EXPECT_EQ(back.Atoms[1].Position[2], 0.382012f);
  EXPECT_EQ(back.Bonds[0].D_Max, 1.992574f);
  ASSERT_TRUE(back.K_Vectors);
  EXPECT_EQ((*back.K_Vectors)[0][0], 0.123457f);
  ASSERT_EQ(back.Moments.size(), 1u);
  EXPECT_EQ(back.Moments[0].Terms[0].S[0].real(), 1.234567f);
  EXPECT_EQ(back.Moments[0].Terms[0].S[1].imag(), 0.876543f);
  EXPECT_EQ(back.Moments[0].Terms[0].phase, 0.0625f);
  // Fe on 0,0,0 of P_I m'm'm: two sites (0,0,0 and the body centre).
  lumidor::Viewer M;
  run_viewer(M, afm.string(), "menu 40017\nmenu 40007\n");
  std::istringstream listing(slurp(dir / "afm_listed_moments.txt"));
  std::vector<std::string> sites;
  for (std::string l; std::getline(listing, l);)
    if (l.size() == 27 && l.find('(') == std::string::npos && l.find("Atom") == std::string::npos) sites.push_back(l);
  // Every position of the group is listed with its moments, also those
  // that repeat an earlier site (16 operators on the two sites).
  ASSERT_EQ(M.S.Moments.size(), 1u);
  EXPECT_EQ(sites.size(), M.S.Moments[0].Positions.size());
  EXPECT_GT(sites.size(), 2u);
  EXPECT_EQ(std::count(sites.begin(), sites.end(), "    0.000    0.000    0.000") +
                std::count(sites.begin(), sites.end(), "    0.500    0.500    0.500"),
            static_cast<long>(sites.size()));
}

// The axis labels: each in its axis colour, darkened until it stands out on
// the light grey, unlit (no white highlight), upright ("b" taller than wide).
TEST(Window, AxisLabelsInTheirColoursUpright) {
  ASSERT_TRUE(kOffscreen);
  const fs::path dir = kPictures;
  fs::create_directories(dir);
  const fs::path scene = dir / "axes_only.ykvx", shot = dir / "axes_labels.png";
  std::ofstream(scene) << "CELL 4 4 4 90 90 90\nBOX 0 1 0 1 0 1\n";
  lumidor::Viewer V;
  run_viewer(V, scene.string(), "snapshot 0 " + shot.string() + "\nmenu 40007\n");
  const lumidor::Colour grey = V.S.Background;
  for (const lumidor::Colour& axis : {lumidor::Colour{1, 0, 0, 1}, lumidor::Colour{0, 1, 0, 1}, lumidor::Colour{0, 0, 1, 1}}) {
    const lumidor::Colour c = lumidor::Axis_Label_Colour(axis, grey);
    EXPECT_GE(lumidor::Contrast(c, grey), 4.5f);
    EXPECT_GE(lumidor::Contrast(lumidor::Axis_Label_Colour(axis, {0, 0, 0, 1}), {0, 0, 0, 1}), 4.5f);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(c[i] > 0, axis[i] > 0);  // the same hue
  }
  wkit::Picture p;
  ASSERT_TRUE(read_png(shot.string(), p));
  const Patch b = patch_of(p, lumidor::Axis_Label_Colour({0, 1, 0, 1}, grey), 50);
  const Patch a = patch_of(p, lumidor::Axis_Label_Colour({1, 0, 0, 1}, grey), 50);
  ASSERT_GT(b.count, 30);
  EXPECT_GT(a.count, 30);
  EXPECT_GT(b.y1 - b.y0, b.x1 - b.x0);
}

// A polyhedron whose hull fails (a square-planar centre) draws nothing: the
// picture is that of the scene without its POLY line (the bonds hidden,
// which would cover lines from the centre).
TEST(Window, PolyhedronWithoutHullDrawsNothing) {
  ASSERT_TRUE(kOffscreen);
  const fs::path dir = kPictures;
  fs::create_directories(dir);
  const std::string body = "SPACEG P 1\nCELL 4 4 8 90 90 90\nATOM Cu1 Cu 0.5 0.5 0.5\nATOM O1 O 0 0.5 0.5\n"
                           "ATOM O2 O 0.5 0 0.5\nBOND Cu1 O1 0 2.1 NODISPLAY\nBOND Cu1 O2 0 2.1 NODISPLAY\n";
  const fs::path with = dir / "planar_poly.ykvx", without = dir / "planar_bare.ykvx";
  std::ofstream(with) << body << "POLY Cu1 COLOR 1 0 0 1\n";
  std::ofstream(without) << body;
  for (const auto& [scene, png] : {std::pair{with, dir / "planar_poly.png"}, std::pair{without, dir / "planar_bare.png"}}) {
    lumidor::Viewer V;
    run_viewer(V, scene.string(), "snapshot 0 " + png.string() + "\nmenu 40007\n");
  }
  wkit::Picture a, b;
  ASSERT_TRUE(read_png((dir / "planar_poly.png").string(), a));
  ASSERT_TRUE(read_png((dir / "planar_bare.png").string(), b));
  EXPECT_EQ(a.pixels, b.pixels);
}

// Dialog 102 enables the symbol fields by its radio button 1009 and the
// generators' grid by 1010.
TEST(Window, SymmetryDialogFieldsFollowItsRadioButtons) {
  ASSERT_TRUE(kOffscreen);
  const fs::path dir = kPictures;
  fs::create_directories(dir);
  const fs::path scene = dir / "radio.ykvx";
  std::ofstream(scene) << "SPACEG P m -3 m\nCELL 4 4 4 90 90 90\nATOM Na1 Na 0 0 0\n";
  // Generators chosen, then the symbol again: the symbol field is usable.
  lumidor::Viewer V;
  run_viewer(V, scene.string(),
             "menu 40013\nfield 1010 102 1\nfield 1009 102 1\nfield 1008 102 F m -3 m\nbutton 1 102\nmenu 40007\n");
  EXPECT_EQ(V.S.Space_Group->General_Multip, 192);
  // Generators chosen: the symbol field cannot be typed into.
  wkit::Script steps;
  std::string why;
  ASSERT_TRUE(wkit::parse_script("menu 40013\nfield 1010 102 1\nfield 1008 102 F m -3 m\nmenu 40007\n", steps, why)) << why;
  wkit::set_script(steps);
  lumidor::Viewer U;
  lumidor::Viewer_Main(U, {scene.string()});
  EXPECT_TRUE(wkit::script_failed());
  EXPECT_NE(wkit::script_failure().find("no usable field 1008"), std::string::npos) << wkit::script_failure();
}

// The file name of the main panel in dark blue; the radius and box
// spinners step by tenths.
TEST(Window, InfoLineColourAndSpinnersStepByTenths) {
  ASSERT_TRUE(kOffscreen);
  ASSERT_TRUE(wkit::WInitialise());
  lumidor::Register_Tables();
  lumidor::Load_Main_Panel();
  EXPECT_EQ(wkit::dialog_field_colour(lumidor::Info_Line, false), 128L * 65536L);  // the file name in dark blue
  lumidor::Load_Dialogs();
  lumidor::Viewer V;
  for (int id : {lumidor::Cmd_Atoms, lumidor::Cmd_Bonds, lumidor::Cmd_Box}) lumidor::Run_Command(V, id);
  struct Case {
    int dialog, field;
  } cases[] = {{lumidor::Atom_Display_Page, lumidor::Atom_Radius}, {lumidor::Bond_Display_Page, lumidor::Bond_Radius},
               {lumidor::Box_Dialog, lumidor::Box_Xmin}, {lumidor::Box_Dialog, lumidor::Box_Zmax}};
  for (const auto& c : cases) {
    ASSERT_TRUE(wkit::WDialogSelect(c.dialog)) << c.dialog;
    EXPECT_DOUBLE_EQ(wkit::dialog_field_step(c.field), 0.1) << c.field;
  }
  for (int d : {lumidor::Main_Panel, lumidor::Atoms_Dialog, lumidor::Bonds_Dialog, lumidor::Box_Dialog}) wkit::WDialogUnload(d);
}

// The splash stands a little below the centre of the screen.
TEST(Window, SplashPositionOnTheScreen) {
  EXPECT_EQ(lumidor::Splash_Position(1920, 1080), std::make_pair(718, 368));
  EXPECT_EQ(lumidor::Splash_Position(1024, 768), std::make_pair(270, 212));
}

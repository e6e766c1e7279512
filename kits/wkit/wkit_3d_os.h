// The kit's operating-system and text services, help files, the clipboard,
// the three-dimensional model workspace, and the OpenGL output with its
// outline text (these last in telk_wkit_gl).  Included by wkit.h.
#pragma once

#include <array>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace wkit {

// ---- Error codes of the services below (read and cleared by one call)
enum class ServiceError : int {
  None = 0,
  NotANumber = 4,          // a text conversion found no number
  BadFormat = 6,           // an edit descriptor that does not parse
  NoFile = 7,              // a file or folder that is missing or cannot be made
  ModelFull = 8,           // the model workspace has no room left
  CommandNotStarted = 13,  // IOsCommand could not start the program
};
ServiceError take_service_error();

// ---- Programs started from a command-line text
// The text is split into an argument vector, never handed to a shell:
// blanks separate the words, double quotes group blanks into one word (the
// quotes themselves are dropped, "" is an empty word), every other
// character, apostrophes included, stands for itself.  The first word is the
// program, found on the search path.  Console starts it inside a terminal
// of its own (x-terminal-emulator -e program arguments...).
// When the program cannot be started: false, the kit's error state set and
// the service error CommandNotStarted (13).
struct CommandText {
  explicit CommandText(std::string line) : text(std::move(line)) {}
  std::string text;
};
bool run_command_text(const CommandText& command, CommandOption options, int* exit_status = nullptr);
// A template, so that a braced list of words still calls the vector form.
template <class Text, class = std::enable_if_t<std::is_same_v<Text, CommandText>>>
bool IOsCommand(const Text& command, CommandOption options, int* exit_status = nullptr) {
  return run_command_text(command, options, exit_status);
}
// The splitting rule by itself: false, with the reason, on an unclosed quote
// or a text without a program.
bool split_command_line(const std::string& text, std::vector<std::string>& argv, std::string& why);

// ---- Folders and files
// Regular files of `dir` (blank: the current folder) whose names match the
// pattern ('*' any run of characters, '?' one character; case sensitive).
// A folder part in the pattern is kept: "out/abc*.pcr" lists abc1.pcr of
// out as "out/abc1.pcr".  Names in alphabetical order.
int IOsDirCount(const std::string& dir, const std::string& pattern);
// The first `max_names` of those names (max_names < 0: all).
std::vector<std::string> IOsDirInfo(const std::string& dir, const std::string& pattern, int max_names = -1);
// Makes a folder and its missing parents; true when it exists afterwards.
bool IOsDirMake(const std::string& dir);
bool IOsDirExists(const std::string& dir);
struct FileInfo {
  long long size = -1;  // bytes; -1 when the file does not exist
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;  // last write, local time
};
FileInfo IOsFileInfo(const std::string& path);

// ---- The system
enum class SystemKind : int { Windows = 6, Unix = 4 };
enum class SystemFlavour : int { Linux = 14, MacOs = 15 };
SystemKind os_kind();
SystemFlavour os_flavour();
char os_separator();  // '/'
// The program's command line: argument 0 is the program.
int command_argument_count();  // arguments after the program
std::string command_argument(int index);
struct Date {
  int year = 0, month = 0, day = 0;
};
struct Time {
  int hour = 0, minute = 0, second = 0;
};
Date IOsDate();
Time IOsTime();

// ---- Text conversions (the edit descriptors are Fortran's: "(f10.5)",
// "(i5)", "(g12.5)"; a value too wide for its field shows asterisks)
// A blank format writes the number in the list-directed way, trimmed.
bool IRealToString(double value, std::string& text, const std::string& format);
bool IntegerToString(long long value, std::string& text, const std::string& format);
// The whole text (blanks around it ignored) as a number; otherwise false,
// value 0 and the service error NotANumber.
bool IStringToReal(const std::string& text, double& value);
bool IStringToInteger(const std::string& text, long long& value);
// Takes the next real off the front of the text: blanks and commas before it
// are skipped, the number ends at a blank or comma, and the text keeps what
// follows.  A word that is not a number leaves the text as it was, value 0
// and NotANumber.
bool INextReal(std::string& text, double& value);
// The same for the next word (blank-separated); false on a blank text.
bool INextString(std::string& text, std::string& word);
std::string IUpperCase(const std::string& text);
std::string ILowerCase(const std::string& text);

// ---- Documents in outside programs
// Starts the tool on the files: the tool is a command text split as
// IOsCommand splits it ("gedit -s"), each file is one more argument as it
// stands (blanks, apostrophes and all); a blank tool is the system's opener
// (xdg-open, on macOS open).
bool open_document(const std::string& tool, const std::vector<std::string>& files,
                   CommandOption options = CommandOption::None);

// ---- Help files
// The tools that show help pages: a command text split as IOsCommand splits
// it ("firefox -new-window"); the page is added as one more argument.  Blank:
// the system's opener.
void help_browser(const std::string& command);
void help_pdf_viewer(const std::string& command);
std::string help_browser();
std::string help_pdf_viewer();
// Shows a help file: .htm, .html and .txt in the help browser, .pdf in the
// PDF viewer (either, when not set, through xdg-open), .chm in xchm when it
// is installed, else a box naming the file.  A missing file gives an error
// box naming it, and false.  `topic` is kept for the callers (-1: none).
bool WHelpFile(const std::string& file, int topic = -1);
// The folder of the dialogs' help pages (blank: the current folder).
void help_folder(const std::string& dir);
std::string help_folder();

// ---- Clipboard (text)
bool clipboard_put_text(const std::string& text);
std::string clipboard_text();

// ---- Three-dimensional model workspace
// One model at a time: vertices, facets (polygons of vertex numbers, from 1),
// materials, solids of revolution and texts, each placed by the current
// transformation.  Colours are 0x00BBGGRR, as everywhere in the kit.
//
// The current transformation is a 4 x 4 matrix, columns major (elements
// 0-3 the first column; 12-14 the translation).  A transformation composed
// later applies to the object before the earlier ones: rotate, scale, then
// translate moves the object first.
using Matrix4 = std::array<float, 16>;

// A new, empty workspace with room for the given numbers of vertices, facets
// and materials (the old model is dropped).  Materials 1 onward start grey.
// The model may outgrow the vertices and facets reserved, up to four times
// them and 10,000 more; past that an addition is refused whole (ModelFull).
bool W3dWorkspace(int max_vertices, int max_facets, int max_materials);
// Adds vertices (x, y, z in model units; equal lengths), placed by the current
// transformation.  Vertex numbers run on from those already there.
bool W3dVertices(const std::vector<float>& x, const std::vector<float>& y, const std::vector<float>& z);
// A facet through the vertices (numbers from 1), given as the closed list
// (first number again at the end) or open; at least three corners.  Flag 1
// draws its edges in the current edge colour, 0 leaves them out.
bool W3dFacet(const std::vector<int>& vertices, int flag = 1);
bool W3dMaterial(int number, unsigned rgb);
bool W3dMaterialN(int number);  // the material of the facets that follow
bool W3dEdgeColour(unsigned rgb);
// Transformation of the objects added next.
void W3dTransformReset();
enum class Axis : int { X = 1, Y = 2, Z = 3 };
void W3dRotate(Axis axis, float degrees);
void W3dTranslate(float x, float y, float z);
void W3dScale(float x, float y, float z);
Matrix4 W3dGetMatrix();
void W3dSetMatrix(const Matrix4& m);
// A solid of revolution around the y axis: the profile of axial positions
// `a` and radii `r` turned in `segments` steps; points of radius 0 close it.
// Adds its vertices and four-sided facets (triangles at radius 0).
bool W3dRevolve(const std::vector<float>& a, const std::vector<float>& r, int segments);
// Text as solid characters one unit high (the capitals), the average
// character one unit wide, filling z = 0 to 1, reading along +x with its
// base line on y = 0, in the kit's font family
// (101 fixed, 102 sans, 103 serif, 104 the fallback sans), placed by the
// current transformation.
enum class TextAlign3d : int { Left = 0, Centre = 1, Right = 2 };
bool W3dTextFont(int family, TextAlign3d align);
bool W3dText(const std::string& text);

struct Model3d {
  struct Facet {
    std::vector<int> vertices;  // 1-based, open
    int material = 1;
    int flag = 1;
  };
  struct Text {
    std::string text;
    Matrix4 matrix{};
    int family = 102;
    TextAlign3d align = TextAlign3d::Left;
    int material = 1;
  };
  int max_vertices = 0, max_facets = 0, max_materials = 0;
  std::vector<std::array<float, 3>> vertices;
  std::vector<Facet> facets;
  std::vector<unsigned> materials;  // material n at n - 1
  std::vector<Text> texts;
  unsigned edge_colour = 0;
};
// The current model (empty before W3dWorkspace).
const Model3d& current_model();
struct ModelCounts {
  int vertices = 0, facets = 0, materials = 0, texts = 0;
  int max_vertices = 0, max_facets = 0, max_materials = 0;
};
ModelCounts W3dCounts();
// A point through a matrix.
std::array<float, 3> transform_point(const Matrix4& m, float x, float y, float z);

// Saves the model as a text file, replaced whole or not at all:
//   w3d 1
//   capacity VERTICES FACETS MATERIALS
//   edge R G B
//   material N R G B           (one line per material)
//   vertex X Y Z               (one line per vertex, numbered from 1)
//   facet MATERIAL FLAG N V1 ... VN
//   text FAMILY ALIGN MATERIAL M0 ... M15 "TEXT"   (" and \ escaped by \)
//   end
bool W3dSave(const std::string& path);
// Reads such a file into the workspace; false (the model unchanged) with the
// line and what was wrong.
bool W3dLoad(const std::string& path);

// ---- Drawing the model (telk_wkit_gl) into the OpenGL target selected below
// The light (positional, in model units) and its colour; white until set.
void w3d_light(float x, float y, float z, unsigned rgb = 0xFFFFFF);
// The observer at the eye looking at the target, +y up (perspective view).
void w3d_observer(float ex, float ey, float ez, float tx = 0, float ty = 0, float tz = 0);
void w3d_background(unsigned rgb);  // light grey until set
// 0 the edges of every facet; 1 the same with hidden lines removed; 2 solid
// in the material colours, unlit; 3 lit, one normal a facet; 4 lit, normals
// averaged at the vertices; 5 (no per-pixel shading in OpenGL 1.x) as 4.
// Solid methods draw the edges of the facets of flag 1 in the edge colour.
enum class RenderMethod : int { Wireframe = 0, HiddenLines = 1, SolidUnlit = 2, LitFlat = 3, LitGouraud = 4, LitPhong = 5 };
// Clears the target and draws the current model; the frame is shown by
// gl_swap_buffers.
bool w3d_draw(RenderMethod method);

// ---- OpenGL output (telk_wkit_gl)
// OpenGL 1.x with GLU renders into an off-screen framebuffer of an EGL
// context (Mesa's surfaceless platform: no display is needed), or on a
// screen of Qt's context; the program calls OpenGL directly between
// selecting a target and swapping the buffers.  Each swap reads the frame
// back and shows it in the target: a window's picture (on a screen also an
// OpenGL widget over it), a dialog's static field, or a bitmap (which
// save_picture then saves by extension).  The kit makes the target current
// again whenever it has processed events.  The framebuffer takes the target's size (at least
// 1 x 1) at every selection.  One context serves every target, so display
// lists survive a change of target.  A frame replaces the drawing record of
// the window or bitmap: the vector writers (SVG, PostScript, EPS, CGM) embed
// it as an image, and DXF and HP-GL, which hold no pixels, refuse it.
// False, with the reason, when OpenGL cannot be had.
bool gl_select_window(int handle);
bool gl_select_field(int dialog, int field);
bool gl_select_bitmap(int bitmap);
// Releases the output: OpenGL calls then draw nowhere until a selection.
void gl_release();
bool gl_selected();
int gl_width();
int gl_height();
// Shows the frame drawn so far in the selected target.
bool gl_swap_buffers();
// The frame drawn so far (without showing it).
Picture gl_picture();

// Outline text: characters as filled glyphs of the kit's font family (101
// fixed, 102 sans, 103 serif, 104 the fallback sans), one unit to the em,
// extruded `depth` towards -z, with normals for lighting.  Drawn by
// gl_text_string at the origin of the current model-view matrix, reading
// along +x, in the current colour.
bool WglTextFont(int family = 102, int style = 0, float depth = 0.1f);
bool gl_text_string(const std::string& text);
// Width of the string in the current outline font, in ems.
float gl_text_width(const std::string& text);

}  // namespace wkit

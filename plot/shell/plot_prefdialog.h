// Dialog 115 "Preferences": its eight tab pages, the choice lists of its
// combo boxes, the edit copy of the values it edits without reading them
// back from controls, and the routines that fill, read and repaint each tab.
// The routines work on the loaded dialog; each selects the page it needs
// and dialog 115 again before it returns.
#pragma once

#include <string>
#include <vector>

#include "plot/shell/plot_state.h"

namespace cardomex {

// Page numbers of the tab control 1075, in the order of its tabs.
enum Preference_Page : int {
  Pref_Dialog = 115,
  Pref_Tabs = 1075,
  Page_Environment = 118,
  Page_Graph2D = 111,
  Page_Graph3D = 112,
  Page_Surface = 114,
  Page_Profiles = 116,
  Page_PRF = 117,
  Page_QuickView = 113,
  Page_Contour = 125,
};

// The buttons of dialog 115 under its tabs (Apply and Exit are buttons 1 and 2).
namespace Preference_Buttons {
inline constexpr int Id = Pref_Dialog, Tabs = Pref_Tabs;
inline constexpr int Save_Global = 1076, Save_Local = 1321, Load_Local = 1393;
}  // namespace Preference_Buttons

// Environment: each program or directory with the button that selects it.
namespace Environment_Page {
inline constexpr int Id = Page_Environment;
inline constexpr int Suite_Path = 1232, Select_Suite_Path = 1237, Main_Exe = 1563, Select_Main_Exe = 1564,
                     Always_Save = 1235, Text_Editor = 1233, Select_Text_Editor = 1238, Internal_Editor = 1236,
                     Web_Browser = 1234, Select_Web_Browser = 1239, Pdf_Reader = 1387, Select_Pdf_Reader = 1388,
                     Cif_Viewer = 1389, Select_Cif_Viewer = 1390, Ps_Viewer = 1391, Select_Ps_Viewer = 1392,
                     Compression = 1645, Select_Compression = 1646, Console_Prefix = 1576;
}  // namespace Environment_Page

// Graphic 2D: colours (swatch and button), titles, and per text (title, x
// and y labels, legend, x and y scales) its position or format, font, style
// and size.
namespace Graph2D_Page {
inline constexpr int Id = Page_Graph2D;
inline constexpr int Back_Swatch = 1057, Back_Button = 1059, Fore_Swatch = 1058, Fore_Button = 1060,
                     Title_Single = 1301, Title_Multi = 1283;
inline constexpr int Title_Swatch = 1077, Title_Button = 1078, Title_Position = 1080, Title_Font = 1079,
                     Title_Style = 1081, Title_Size = 1088;
inline constexpr int X_Label_Swatch = 1083, X_Label_Button = 1084, X_Label_Position = 1085, X_Label_Font = 1086,
                     X_Label_Style = 1087, X_Label_Size = 1296;
inline constexpr int Y_Label_Swatch = 1292, Y_Label_Button = 1090, Y_Label_Orientation = 1091, Y_Label_Font = 1092,
                     Y_Label_Style = 1093, Y_Label_Size = 1298;
inline constexpr int Legend_Position = 1302, Legend_Font = 1303, Legend_Style = 1295, Legend_Size = 1297;
inline constexpr int X_Scale_Swatch = 1095, X_Scale_Button = 1096, X_Scale_Format = 1098, X_Scale_Font = 1294,
                     X_Scale_Style = 1099, X_Scale_Size = 1100;
inline constexpr int Y_Scale_Swatch = 1101, Y_Scale_Button = 1102, Y_Scale_Format = 1103, Y_Scale_Font = 1104,
                     Y_Scale_Style = 1105, Y_Scale_Size = 1304;
}  // namespace Graph2D_Page

// Graphic 3D.
namespace Graph3D_Page {
inline constexpr int Id = Page_Graph3D;
inline constexpr int Title = 1284, Back_Swatch = 1073, Back_Button = 1074, Type = 1223;
}  // namespace Graph3D_Page

// Graphic 3D Surf: the swatches and buttons of the background, lattice,
// minimum and maximum z colours.
namespace Surface_Page {
inline constexpr int Id = Page_Surface;
inline constexpr int Title = 1287, Type = 1222;
inline constexpr int Swatches[4] = {1061, 1062, 1063, 1064}, Buttons[4] = {1065, 1066, 1067, 1068};
}  // namespace Surface_Page

// Profiles Data: the controls of the twelve profile rows and the row that
// sets all of them.
namespace Profiles_Page {
inline constexpr int Id = Page_Profiles;
struct Row_Controls {
  int line_swatch, line_button, style, pitch, marker_swatch, marker_button, marker, size, match;
};
inline constexpr Row_Controls Rows[12] = {
    {1107, 1187, 1108, 1109, 1110, 1199, 1213, 1082, 1114}, {1115, 1191, 1205, 1209, 1116, 1200, 1214, 1089, 1117},
    {1118, 1195, 1206, 1210, 1119, 1201, 1215, 1094, 1120}, {1121, 1196, 1122, 1123, 1124, 1202, 1216, 1097, 1125},
    {1126, 1197, 1207, 1211, 1127, 1203, 1217, 1106, 1128}, {1129, 1198, 1208, 1212, 1130, 1204, 1131, 1132, 1133},
    {1134, 1139, 1135, 1136, 1137, 1140, 1218, 1138, 1141}, {1142, 1143, 1144, 1145, 1182, 1147, 1148, 1149, 1150},
    {1151, 1152, 1153, 1154, 1146, 1156, 1157, 1158, 1159}, {1160, 1161, 1162, 1163, 1155, 1165, 1166, 1167, 1168},
    {1169, 1170, 1171, 1172, 1164, 1174, 1175, 1176, 1177}, {1178, 1179, 1180, 1181, 1173, 1183, 1184, 1185, 1186}};
inline constexpr int All_Style = 1189, All_Pitch = 1190, All_Marker = 1193, Same_Line = 1188, Same_Marker = 1192;
}  // namespace Profiles_Page

// Profile PRF: the file shown, the calculated and difference curves, the
// reflections and the excluded regions.
namespace Prf_Page {
inline constexpr int Id = Page_PRF;
inline constexpr int File = 1241, Number = 1240;
inline constexpr int Calc_Swatch = 1251, Calc_Button = 1255, Calc_Style = 1243, Calc_Pitch = 1242, Calc_Marker = 1244,
                     Calc_Size = 1194;
inline constexpr int Diff_Swatch = 1250, Diff_Button = 1254, Diff_Style = 1249, Diff_Pitch = 1248, Diff_Marker = 1247,
                     Diff_Size = 1245;
inline constexpr int Refl_Swatch = 1252, Refl_Button = 1256, Refl_Pitch = 1253, Live_Mode = 1260;
inline constexpr int Show_Excluded = 1394, Excluded_Swatch = 1399, Excluded_Button = 1398, Match_Fore = 1396,
                     Ignore_Sides = 1395, Hide_Negative = 1397;
}  // namespace Prf_Page

// QuickView PRF.
namespace Quickview_Page {
inline constexpr int Id = Page_QuickView;
inline constexpr int Back_Swatch = 1069, Back_Button = 1071, Fore_Swatch = 1070, Fore_Button = 1072;
}  // namespace Quickview_Page

// Graph 2D contour: the swatches and buttons of the background, foreground,
// minimum and maximum z colours, then the twenty custom colours.
namespace Contour_Page {
inline constexpr int Id = Page_Contour;
inline constexpr int Title = 1286, Type = 1281, Levels = 1484, Colour_Count = 1442;
inline constexpr int Swatches[4] = {1273, 1274, 1275, 1276}, Buttons[4] = {1277, 1278, 1279, 1280};
inline constexpr int Custom_Swatch1 = 1444, Custom_Button1 = 1464, Palette_Button = 1506;
}  // namespace Contour_Page

// The choice lists (entries blank-padded to their width when shown).
namespace Pref_Lists {
extern const std::vector<std::string> Line_Styles_None, Line_Styles, Line_Styles_All, Pitches, Pitches_All, Markers,
    Markers_All, Text_Positions, Fonts, Text_Styles, YLabel_Orientations, Legend_Positions, Contour_Types,
    Colour_Counts, Surface_Types;
extern const int Marker_Codes[8], Marker_Second_Codes[8], Font_Codes[4], Style_Bits[9];
extern const char Justification[4];
extern const char* const Orientation_Codes[10];
}  // namespace Pref_Lists

// The values the dialog edits before Apply (colours, line styles, pitches,
// match flags, live mode, contour and surface choices).
extern Plot_Preferences Preferences_Edit_Copy;

void Register_Preference_Dialog();
void Fill_Preference_Dialog(Plot_State& S);
void Fill_Profile_Rows(Plot_State& S);
void PutFieldSubD_Pref_Environment(Plot_State& S);
void PutFieldSubD_Pref_PRF(Plot_State& S);
void PutFieldSubD_Pref_Contour(Plot_State& S);
void PutFieldSubD_Pref_Graph2D(Plot_State& S);
void PutFieldSubD_Pref_Graph3D(Plot_State& S);
void PutFieldSubD_Pref_Surface(Plot_State& S);
void GetFieldSubD_Pref_Profiles(Plot_State& S);
void GetFieldSubD_Pref_Graph2D(Plot_State& S);
void GetFieldSubD_Pref_PRF(Plot_State& S);
void Show_Swatches_Profiles();
void Show_Swatches_PRF();
void Show_Swatches_Contour();
void Show_Swatches_Graph2D();
void Show_Swatches_Graph3D();
void Show_Swatches_Surface();
void Show_Swatches_QuickView();
void Set_Palette_A();
// The page the dialog opens on for the plot mode (and the quick view).
int Preference_Start_Page(const Plot_State& S);
// A field-changed message of the dialog: acts only when the field left and
// the field entered are the same one.
void Preference_Field_Changed(Plot_State& S, const wkit::Message& m);
// A push button other than Exit; Apply, the saves, the load, the colour
// and program selectors.
void Preference_Button(Plot_State& S, int button);
// The messages of the shown dialog 115 until Exit or a close request: its
// buttons and field changes, the repaint of an expose; others are dropped.
void Preferences_Dialog_Loop(Plot_State& S);
// Apply: every tab into the preferences, then the plots redrawn.
void Apply_Preference_Dialog(Plot_State& S);

}  // namespace cardomex

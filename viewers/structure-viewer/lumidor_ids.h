// Resource numbers of lumidor's dialogs and the identifiers of their
// controls, as the window and its tables address them.
#pragma once

namespace lumidor {

// Dialogs and tab pages.
constexpr int Main_Panel = 101, Symmetry_Dialog = 102, Box_Dialog = 103, Cell_Dialog = 105, Axes_Dialog = 106,
              Atoms_Dialog = 107, About_Dialog = 108, Atom_General_Page = 109, K_Dialog = 110,
              Mag_Operators_Dialog = 111, Bonds_Dialog = 112, Atom_Thermal_Page = 113, Atom_Display_Page = 114,
              Bond_General_Page = 115, Bond_Display_Page = 116, Graphics_Dialog = 117, Lamp_Dialog = 118,
              Splash_Dialog = 119, Moment_Dialog = 120, Mag_Atoms_Dialog = 121, Picture_Size_Dialog = 122;

// Push buttons every dialog may send.
constexpr int Ok_Button = 1, Cancel_Button = 2, Help_Button = 9;

// Main panel (101).
constexpr int View_Field = 1001, Rotate_Radio = 1002, Zoom_Radio = 1003, Translate_Radio = 1004,
              Reset_Translation_Button = 1005, Info_Line = 1006, Continuous_Check = 1208;
// Symmetry (102).
constexpr int Symbol_Label = 1007, Symbol_Field = 1008, Symbol_Radio = 1009, Generators_Radio = 1010,
              Operators_Grid = 1012, HM_Field = 1061, Hall_Field = 1057, System_Field = 1059;
// Box limits (103): Xmin, Xmax, Ymin, Ymax, Zmin, Zmax two apart.
constexpr int Box_Xmin = 1015, Box_Xmax = 1017, Box_Ymin = 1019, Box_Ymax = 1021, Box_Zmin = 1023, Box_Zmax = 1025;
// Cell (105): a, b, c, alpha, beta, gamma two apart.
constexpr int Cell_A = 1029, Cell_B = 1031, Cell_C = 1033, Cell_Alpha = 1035, Cell_Beta = 1037, Cell_Gamma = 1039;
// Axes (106).
constexpr int Axes_X = 1041, Axes_Y = 1043, Axes_Z = 1062, Axes_Labels_Check = 1064, Axes_Rgb_Radio = 1066,
              Axes_Single_Radio = 1067, Axes_Change_Button = 1068;
// Atoms (107) and its pages 109, 113, 114.
constexpr int Atom_List = 1069, Atom_Insert_Button = 1070, Atom_Delete_Button = 1071, Atom_Tabs = 1072;
constexpr int Atom_Label = 1080, Atom_Element = 1081, Atom_X = 1082, Atom_Y = 1083, Atom_Z = 1084,
              Atom_Multiplicity = 1085;
constexpr int Isotropic_Radio = 1086, Anisotropic_Radio = 1087, U11_Field = 1090, U22_Field = 1092, U33_Field = 1094,
              U12_Field = 1096, U13_Field = 1098, U23_Field = 1100;
constexpr int Atom_Shown = 1101, Atom_Radius = 1103, Atom_Table_Radio = 1107, Atom_User_Radio = 1108,
              Atom_Red = 1124, Atom_Green = 1125, Atom_Blue = 1126, Atom_Alpha = 1105;
// Magnetic phase (110).
constexpr int Lattice_Choice = 1110, K_List = 1113, K_X = 1117, K_Y = 1118, K_Z = 1119, K_Insert_Button = 1120,
              K_Delete_Button = 1112;
// Magnetic operators (111).
constexpr int Symm_List = 1127, Symm_Field = 1130, Symm_Add = 1131, Symm_Remove = 1132, Msym_List = 1134,
              Msym_Field = 1136, Msym_Add = 1137, Msym_Remove = 1138;
// Bonds (112) and its pages 115, 116.
constexpr int Bond_List = 1139, Bond_Insert_Button = 1142, Bond_Delete_Button = 1140, Bond_Tabs = 1141;
constexpr int By_Symbol_Radio = 1144, By_Label_Radio = 1145, Bond_Name1 = 1168, Bond_Name2 = 1169,
              Bond_Min = 1149, Bond_Max = 1150;
constexpr int Bond_Shown = 1154, Bond_Radius = 1156, Bond_Atoms_Radio = 1157, Bond_User_Radio = 1158,
              Bond_Red = 1163, Bond_Green = 1164, Bond_Blue = 1165, Bond_Alpha = 1166;
// Graphics (117) and lamp (118).
constexpr int Quality_Bar = 1171, Shininess_Bar = 1175, Specular_Red = 1181, Specular_Green = 1182,
              Specular_Blue = 1183;
constexpr int Lamp_X = 1189, Lamp_Y = 1190, Lamp_Z = 1191, Lamp_Red = 1196, Lamp_Green = 1197, Lamp_Blue = 1198;
// Magnetic moment arrows (120).
constexpr int Arrow_Length_Bar = 1202, Arrow_Width_Bar = 1203, Moment_Radius_Bar = 1207;
// Magnetic atoms (121).
constexpr int Moment_List = 1210, Moment_Label = 1211, Moment_Element = 1212, Moment_X = 1213, Moment_Y = 1214,
              Moment_Z = 1215, Moment_Scale = 1216, Moment_Shown = 1217, Moment_Group = 1218, Terms_Grid = 1219;
// Picture size (122), about (108) and splash (119).
constexpr int Picture_Width = 1221, Picture_Height = 1222;
constexpr int About_Title = 1190, About_Text = 1191, Splash_Title = 1192;

}  // namespace lumidor

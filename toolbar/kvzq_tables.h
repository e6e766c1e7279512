// The toolbar's tables: file kinds of the File menu, programs of the
// Programs menu, documents of the Help menu.  The menu, the button bar and
// the dispatcher are all built from them.
#pragma once

#include <string>
#include <vector>

namespace Kvzq {

struct File_Type_Item {
  int command;
  const char* submenu;
  const char* text;
  const char* filter;
};
const std::vector<File_Type_Item>& File_Type_Items();

// Patterns that enable a file-type item when the working directory holds such a file.
struct File_Kind_Pattern {
  const char* pattern;
  int item;
};
const std::vector<File_Kind_Pattern>& File_Kind_Patterns();

// A program started on the current file: the first <code><ext> that exists
// is its argument.
struct Program_Row {
  int command;
  const char* menu;      // blank: on the button bar only
  const char* tooltip;   // blank: no button
  const char* program;   // Windows name
  const char* program_elsewhere;
  bool console;          // on Windows
  bool console_elsewhere;
  std::vector<std::string> extensions;
  bool refresh;
};
const std::vector<Program_Row>& Program_Rows();
const Program_Row* Program_Row_Of(int command);

enum class Help_Rule { Help_File, Help_File_B, Pdf, Pdf_B, Text, Html, Browser, Calculator_News, Calculator_Html };
struct Help_Item {
  int command;
  const char* submenu;  // "Help Files", "PDF Files", "Text Files", "News...", "" (Manuals), "Help"
  const char* text;
  Help_Rule rule;
  const char* name;     // file, page or address
  const char* outside = nullptr;  // the outside program whose help this is
};
const std::vector<Help_Item>& Help_Items();

// The suite's own names: the calculator's folder and its web pages.
inline constexpr const char* Calculator_Folder = "krystalk";
inline constexpr const char* Suite_News_Address = "https://zandrovi.example.org/news.html";
inline constexpr const char* Suite_Download_Address = "https://zandrovi.example.org/download.html";

}  // namespace Kvzq

// What the installed font files say, read directly with fontconfig and
// FreeType: the reference the font functions are checked against.
#pragma once

#include <string>
#include <vector>

#include "win/wingdi.h"

struct JudgeFace {
  std::string path;
  std::u16string family;    // name table, name 1
  std::u16string fullName;  // name 4
  int weight = 0;           // OS/2 usWeightClass
  bool italic = false;      // OS/2 fsSelection bit 0
  unsigned unitsPerEm = 0;
  int winAscent = 0;
  int winDescent = 0;
  FONTSIGNATURE sig{};
};

// Every scalable TrueType or OpenType face fontconfig lists.
std::vector<JudgeFace> JudgeFaces();

// The file fontconfig picks for a family name (its best match), or empty.
std::string JudgeMatchFile(const char *family);

// UTF-16 to UTF-8 for messages.
std::string U8(const std::u16string &s);

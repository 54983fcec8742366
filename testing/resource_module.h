// What a resource library holds, for the tests of TAVLIN_S and TAVLIN_R: the
// symbols its file exports, the numbers of a resource type and the languages
// of one resource.
#pragma once

#include <cstdio>
#include <set>
#include <string>

#include "win/windows.h"

// The names of the symbols the shared object defines in its dynamic symbol
// table (nm -D --defined-only); empty when the file cannot be read.
inline std::set<std::string> DynamicExports(const std::string &posixPath) {
  std::set<std::string> names;
  const std::string command = "nm -D --defined-only '" + posixPath + "' 2>/dev/null";
  FILE *p = popen(command.c_str(), "r");
  if (!p) return names;
  char line[512];
  while (fgets(line, sizeof line, p)) {
    std::string s(line);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    const size_t cut = s.find_last_of(' ');
    if (cut != std::string::npos) names.insert(s.substr(cut + 1));
  }
  if (pclose(p) != 0) names.clear();
  return names;
}

// The numbers of a type's resources.
inline std::set<int> ResourceIds(HMODULE module, LPCWSTR type) {
  std::set<int> found;
  EnumResourceNamesW(
      module, type,
      [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR p) {
        if (IS_INTRESOURCE(name)) reinterpret_cast<std::set<int> *>(p)->insert(int(ULONG_PTR(name)));
        return TRUE;
      },
      reinterpret_cast<LONG_PTR>(&found));
  return found;
}

// The languages one resource exists in.
inline std::set<WORD> ResourceLanguages(HMODULE module, LPCWSTR type, int id) {
  std::set<WORD> found;
  EnumResourceLanguagesW(
      module, type, MAKEINTRESOURCEW(id),
      [](HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR p) {
        reinterpret_cast<std::set<WORD> *>(p)->insert(language);
        return TRUE;
      },
      reinterpret_cast<LONG_PTR>(&found));
  return found;
}

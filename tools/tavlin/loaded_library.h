// A library the host program loads for one subcommand, freed when it goes,
// with its exports bound by name as the driver's callers bind them.
#pragma once

#include <string>

#include <win/windows.h>

class Library {
 public:
  explicit Library(const std::u16string &path) : h_(LoadLibraryW(path.c_str())) {}
  // Takes over a handle already loaded (null for none).
  explicit Library(HMODULE h) : h_(h) {}
  ~Library() {
    if (h_) FreeLibrary(h_);
  }
  Library(const Library &) = delete;
  Library &operator=(const Library &) = delete;
  HMODULE get() const { return h_; }
  template <class T>
  T Proc(const char *name) const {
    return h_ ? reinterpret_cast<T>(GetProcAddress(h_, name)) : nullptr;
  }

 private:
  HMODULE h_;
};

// Shared pieces of the fuzz targets: the entry every target defines, a state
// folder of the process's own for the stand-in, and inputs handed to readers
// that open files.
//
// Each target is built twice: with libFuzzer (clang, ./build.sh fuzz) and
// with the replay driver (replay_main.cpp), which feeds the target's corpus
// and findings to the same entry in the ordinary test run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

// The process's state folder (POSIX path): made at the first call, set as
// the stand-in's home, removed when the process ends.
const std::string &Fuzz_Home();

// Writes the input into the state folder under the name given; its Windows
// path.
std::u16string Fuzz_WriteFile(const char *pszName, const uint8_t *data, size_t size);

// The folder of the deliverables (Windows path with a trailing backslash):
// $TAVLIN_BIN_DIR, else the build's bin folder.
std::u16string Fuzz_BinDir();

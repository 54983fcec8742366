// Pictures of windows compared pixel for pixel with committed PNG files. With
// TAVLIN_UPDATE_GOLDEN=1 in the environment the picture is written over the
// committed file instead, for a deliberate change of the look. The pictures
// use the machine's fonts, as the committed files were made with.
#pragma once

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "win/windows.h"

// An 8-bit RGB PNG file read whole; false when it cannot be read.
bool ReadPng(const std::string &path, int *width, int *height, std::vector<unsigned char> *rgb);

// True when the window's picture is to be written over the committed files.
bool UpdatingGoldenPictures();

// Writes the window's picture to `workDir`/`name`.png and compares it with
// `goldenDir`/`name`.png (or writes the latter when updating): a failure
// names the first differing pixel and where the picture was kept.
::testing::AssertionResult MatchesGoldenPicture(HWND window, const std::string &goldenDir, const std::string &name,
                                                const std::string &workDir);

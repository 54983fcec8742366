// Small helpers shared by the kernel tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "standin/strings.h"

// Prints UTF-16 strings readably in assertion messages.
inline std::string U8(const std::u16string &s) { return Standin_Utf16ToUtf8(s); }

#define EXPECT_U16EQ(expected, actual) \
  EXPECT_EQ(U8(std::u16string(expected)), U8(std::u16string(actual)))

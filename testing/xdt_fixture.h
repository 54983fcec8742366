// Builds small device-description files (.XDT) for tests from a few lines of
// xdtc source (language: tools/xdtc/README.md).  The shared record layouts
// of data/layouts.xdts (PaperSizeRecord, OptionRecord, TrayRecord,
// MachineInfo, Country ...) are included unless asked otherwise.
//
//   ASSERT_TRUE(WriteXdtFixture(dir + "/TAVLIN_D.XDT",
//                               "section FeatureSetting table\n"
//                               "  Staple = Enable\n"));
//
// A source that does not compile, or a file that cannot be written, is a
// test failure (reported with the compiler's "line: message").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct XdtFixtureOptions {
  bool shared_layouts = true;  // include data/layouts.xdts first
};

// The compiled bytes; empty (and a test failure added) when the source does
// not compile.
std::vector<uint8_t> BuildXdtFixture(std::string_view source, const XdtFixtureOptions& options = {});

// Compiles the source and writes it to the POSIX path.  false (and a test
// failure added) when it does not compile or cannot be written.
bool WriteXdtFixture(const std::string& path, std::string_view source, const XdtFixtureOptions& options = {});

// Writes raw bytes to the POSIX path (for damaged files built by hand).
bool WriteXdtBytes(const std::string& path, const std::vector<uint8_t>& bytes);

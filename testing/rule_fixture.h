// Builds small constraint-rule files (TAVLIN_C.XDT) for tests from a few lines
// of rule source (language: tools/rulec/README.md). The keywords are checked
// against the shipped device description (data/TAVLIN_D.xdts) unless a
// device-description source is given (xdtc language, with the shared layouts).
//
//   ASSERT_TRUE(WriteRuleFixture(dir + "/TAVLIN_C.XDT",
//                                "change\n"
//                                "  when OpFinisher = DisOpFinisher\n"
//                                "  target Staple\n"
//                                "  value Off\n"
//                                "end\n"));
//
// A source that does not compile, or a file that cannot be written, is a test
// failure (reported with the compiler's "line: message").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The compiled bytes; empty (and a test failure added) when the source does
// not compile.
std::vector<uint8_t> BuildRuleFixture(std::string_view source, std::string_view device_source = {});

// Compiles the source and writes it to the POSIX path.
bool WriteRuleFixture(const std::string& path, std::string_view source, std::string_view device_source = {});

// The shipped device description, compiled once per process.
const std::vector<uint8_t>& ShippedDeviceDescription();

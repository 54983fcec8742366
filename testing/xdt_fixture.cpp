#include "testing/xdt_fixture.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <gtest/gtest.h>

#include "xdtc.h"

namespace {

bool CompileFixture(std::string_view source, const XdtFixtureOptions& options, std::vector<uint8_t>* out) {
  xdtc::Options compile;
  compile.source_name = "xdt fixture";
  compile.include_dirs.push_back(std::string(TAVLIN_SOURCE_DIR) + "/data");
  if (options.shared_layouts) compile.prelude_includes.push_back("layouts.xdts");
  std::string error;
  if (!xdtc::Compile(source, compile, out, &error)) {
    ADD_FAILURE() << "XDT fixture does not compile: " << error;
    return false;
  }
  return true;
}

}  // namespace

std::vector<uint8_t> BuildXdtFixture(std::string_view source, const XdtFixtureOptions& options) {
  std::vector<uint8_t> bytes;
  CompileFixture(source, options, &bytes);
  return bytes;
}

bool WriteXdtBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    ADD_FAILURE() << "cannot create " << path << ": " << std::strerror(errno);
    return false;
  }
  const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed) {
    ADD_FAILURE() << "cannot write " << path << ": " << std::strerror(errno);
    return false;
  }
  return true;
}

bool WriteXdtFixture(const std::string& path, std::string_view source, const XdtFixtureOptions& options) {
  std::vector<uint8_t> bytes;
  if (!CompileFixture(source, options, &bytes)) return false;
  return WriteXdtBytes(path, bytes);
}

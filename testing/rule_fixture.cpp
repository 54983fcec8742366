#include "testing/rule_fixture.h"

#include <gtest/gtest.h>

#include "rulec.h"
#include "testing/xdt_fixture.h"
#include "xdtc.h"

const std::vector<uint8_t>& ShippedDeviceDescription() {
  static const std::vector<uint8_t> bytes = [] {
    xdtc::Options options;
    options.include_dirs.push_back(std::string(TAVLIN_SOURCE_DIR) + "/data");
    std::vector<uint8_t> out;
    std::string error;
    if (!xdtc::CompileFile(std::string(TAVLIN_SOURCE_DIR) + "/data/TAVLIN_D.xdts", options, &out, &error))
      ADD_FAILURE() << "the shipped device description does not compile: " << error;
    return out;
  }();
  return bytes;
}

std::vector<uint8_t> BuildRuleFixture(std::string_view source, std::string_view device_source) {
  rulec::Options options;
  options.source_name = "rule fixture";
  options.device = device_source.empty() ? ShippedDeviceDescription() : BuildXdtFixture(device_source);
  std::vector<uint8_t> out;
  std::string error;
  if (!rulec::Compile(source, options, &out, &error)) ADD_FAILURE() << "rule fixture does not compile: " << error;
  return out;
}

bool WriteRuleFixture(const std::string& path, std::string_view source, std::string_view device_source) {
  const std::vector<uint8_t> bytes = BuildRuleFixture(source, device_source);
  return !bytes.empty() && WriteXdtBytes(path, bytes);
}

// Printing a job file with `tavlin print` in a test's state folder and
// reading back the PCL XL of the spool file it wrote.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tavlin_run.h"
#include "testing/xl_decoder.h"

inline std::string ReadAll(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Prints the job into home/out.prn and decodes its PCL XL stream, from the
// stream header line to the PJL trailer. program as for RunTavlin.
inline std::vector<XlDecOp> PrintAndDecode(const std::string &home, const std::string &jobPath,
                                           const std::string &program = TAVLIN_PATH) {
  const std::string out = home + "/out.prn";
  TavlinResult r = RunTavlin(home, "print '" + jobPath + "' -o '" + out + "'", program);
  EXPECT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  const std::string spool = ReadAll(out);
  const size_t start = spool.find(") HP-PCL XL;");
  const size_t trailer = spool.rfind("\x1B%-12345X@PJL EOJ");
  std::vector<XlDecOp> ops;
  if (start == std::string::npos || trailer == std::string::npos) {
    ADD_FAILURE() << "no PCL XL stream in the spool file";
    return ops;
  }
  const std::string stream = spool.substr(start, trailer - start);
  std::string error;
  EXPECT_TRUE(XlDecodeStream(std::vector<uint8_t>(stream.begin(), stream.end()), &ops, &error)) << error;
  return ops;
}

// The page's operators, from the first after BeginPage to the last before
// EndPage.
inline std::vector<std::string> PageListing(const std::vector<XlDecOp> &ops) {
  std::vector<std::string> lines = XlListingLines(ops), page;
  bool in = false;
  for (const std::string &line : lines) {
    if (line.rfind("EndPage", 0) == 0) break;
    if (in) page.push_back(line);
    if (line.rfind("BeginPage", 0) == 0) in = true;
  }
  return page;
}

inline size_t Count(const std::vector<XlDecOp> &ops, const char *name) {
  size_t n = 0;
  for (const XlDecOp &op : ops) n += op.Name() == name;
  return n;
}

// One attribute's first value on every operator of that name that has it.
inline std::vector<int64_t> AttrValues(const std::vector<XlDecOp> &ops, const char *name, const char *attr) {
  std::vector<int64_t> out;
  for (const XlDecOp &op : ops) {
    const XlDecAttr *a = op.Name() == name ? op.Find(attr) : nullptr;
    if (a) out.push_back(a->value.values.at(0));
  }
  return out;
}

// Reads a spool file as a printer does and shows what it says:
//
//   build/tests/xl_dump OUT.prn
//
// prints the PJL lines before the PCL XL stream, then one listing line per
// operator of the stream (testing/xl_decoder.h), then the PJL lines of the
// trailer. The stream is decoded with the protocol checks on; a file the
// checks reject prints the operators decoded and the reason, and exits 1.
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "testing/xl_decoder.h"

namespace {

// The "@PJL" lines of a piece of the spool file, without their line ends.
void PrintPjlLines(const std::string &text) {
  size_t at = 0;
  while ((at = text.find("@PJL", at)) != std::string::npos) {
    const size_t end = text.find_first_of("\r\n", at);
    std::cout << text.substr(at, end == std::string::npos ? std::string::npos : end - at) << "\n";
    if (end == std::string::npos) break;
    at = end;
  }
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::cerr << "usage: xl_dump SPOOL_FILE\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "xl_dump: cannot read " << argv[1] << "\n";
    return 2;
  }
  const std::string spool(std::istreambuf_iterator<char>(in), {});
  const size_t header = spool.find(") HP-PCL XL;");
  const size_t trailer = spool.rfind("\x1B%-12345X@PJL EOJ");
  if (header == std::string::npos || trailer == std::string::npos || trailer < header) {
    std::cerr << "xl_dump: " << argv[1] << " holds no PCL XL stream between a PJL header and trailer\n";
    return 1;
  }
  PrintPjlLines(spool.substr(0, header));
  const std::string stream = spool.substr(header, trailer - header);
  std::vector<XlDecOp> ops;
  std::string error;
  const bool ok = XlDecodeStream(std::vector<uint8_t>(stream.begin(), stream.end()), &ops, &error);
  std::cout << XlListing(ops);
  PrintPjlLines(spool.substr(trailer));
  if (!ok) {
    std::cerr << "xl_dump: " << error << "\n";
    return 1;
  }
  return 0;
}

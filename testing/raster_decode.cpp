// Decoders of PCL XL's compressed raster data.
#include "testing/raster_decode.h"

bool DecodePackBits(std::span<const uint8_t> coded, std::vector<uint8_t>& out) {
  size_t i = 0;
  while (i < coded.size()) {
    const uint8_t control = coded[i++];
    if (control < 128) {
      const size_t n = size_t(control) + 1;
      if (coded.size() - i < n) return false;
      out.insert(out.end(), coded.begin() + i, coded.begin() + i + n);
      i += n;
    } else if (control > 128) {
      if (i >= coded.size()) return false;
      out.insert(out.end(), size_t(257 - control), coded[i++]);
    }
  }
  return true;
}

bool DecodeDeltaRowCommands(std::span<const uint8_t> commands, std::vector<uint8_t>& row) {
  size_t i = 0, pos = 0;
  while (i < commands.size()) {
    const uint8_t command = commands[i++];
    const size_t count = size_t(command >> 5) + 1;
    size_t offset = command & 0x1F;
    if (offset == 31) {
      // Extension bytes: 255 goes on, anything below ends the offset.
      uint8_t more;
      do {
        if (i >= commands.size()) return false;
        more = commands[i++];
        offset += more;
      } while (more == 255);
    }
    pos += offset;
    if (pos > row.size() || row.size() - pos < count) return false;
    if (commands.size() - i < count) return false;
    for (size_t k = 0; k < count; ++k) row[pos + k] = commands[i + k];
    i += count;
    pos += count;
  }
  return true;
}

bool DecodeDeltaRowBlock(std::span<const uint8_t> block, std::vector<uint8_t>& seed,
                         std::vector<std::vector<uint8_t>>& rows) {
  size_t i = 0;
  while (i < block.size()) {
    if (block.size() - i < 2) return false;
    const size_t cb = size_t(block[i]) | size_t(block[i + 1]) << 8;
    i += 2;
    if (block.size() - i < cb) return false;
    if (!DecodeDeltaRowCommands(block.subspan(i, cb), seed)) return false;
    rows.push_back(seed);
    i += cb;
  }
  return true;
}

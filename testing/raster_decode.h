// Decoders of PCL XL's compressed raster data, written from the public
// format on their own so that tests can check the coders against them:
// method 1 (RLE, PackBits) and method 3 (delta row). Every decoder stays
// inside the bytes it is given and reports damaged data as false.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// RLE: control n 0..127 takes the next n + 1 bytes literally, n 129..255
// repeats the next byte 257 - n times, 128 does nothing. Appends the decoded
// bytes to out; false when a group runs past the data.
bool DecodePackBits(std::span<const uint8_t> coded, std::vector<uint8_t>& out);

// Delta row: applies one row's commands (without the 16-bit count in front)
// to row, which holds the seed row on entry and the decoded row on return.
// false when the commands run past the data or past the row.
bool DecodeDeltaRowCommands(std::span<const uint8_t> commands, std::vector<uint8_t>& row);

// A block of delta rows, each a 16-bit little-endian count and its commands,
// decoded against seed (the previous row, zero bytes before the first row of
// an image), which is carried from row to row. Appends the decoded rows to
// rows; false when a count or its commands run past the block or a row is
// damaged.
bool DecodeDeltaRowBlock(std::span<const uint8_t> block, std::vector<uint8_t>& seed,
                         std::vector<std::vector<uint8_t>>& rows);

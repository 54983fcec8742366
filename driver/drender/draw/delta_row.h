// The PCL XL delta-row coder of image and pattern rows (compression method 3).
//
// A coded row is a 16-bit little-endian count of its bytes followed by
// commands; the coders here write the commands only, and the caller puts the
// count in front. A command byte holds the number of replaced bytes minus 1
// (1 to 8 bytes) in its top three bits and, in its low five bits, the number
// of unchanged bytes since the end of the previous replacement (since the row
// start for the first). An offset of 31 or more writes 31 and continues in
// extension bytes: 255 for every full 255, then the remainder below 255. The
// replacement bytes follow.
#pragma once

#include <win/windows.h>

// The longest command stream of a row of cb bytes: every byte replaced, one
// command per 8 bytes. No row codes longer, against any seed row.
constexpr int Xl_DeltaRowMaxCoded(int cb) { return cb <= 0 ? 0 : cb + (cb + 7) / 8; }

// Codes the cb bytes of pRow with offset 0 (the first row of an image or
// pattern, whose seed row is not used): Xl_DeltaRowMaxCoded(cb) bytes.
// Returns the bytes written, 0 for no row.
int Xl_DeltaRowLiteral(const BYTE *pRow, BYTE *pOut, int cb);

// Codes the cb bytes of pRow against pSeed (the previous row): only changed
// bytes are sent; a row equal to its seed codes to nothing. pOut must hold
// Xl_DeltaRowMaxCoded(cb) bytes. Returns the bytes written.
int Xl_DeltaRowEncode(const BYTE *pRow, const BYTE *pSeed, BYTE *pOut, int cb);

// A stand-in for the spool output in encoder tests: WriteOutput appends the
// bytes to a buffer kept per device record.
#pragma once

#include <cstdint>
#include <vector>

struct PDEV;

// The bytes written for a device record so far.
std::vector<uint8_t> &CollectedOutput(const PDEV *pPdev);
// WriteOutput calls made for a device record so far.
int CollectedWriteCount(const PDEV *pPdev);
// Forgets everything collected.
void ClearCollectedOutput();

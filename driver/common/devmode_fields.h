// The public part of a DEVMODE as a caller handed it: only the fields that
// lie within its dmSize are there to be read.
#pragma once

#include <win/windows.h>
#include <win/wingdi.h>

// Copies the public part of pIn into *pOut, reduced to what pIn holds: bytes
// at and beyond pIn's dmSize are zero in the copy and the dmFields bits of the
// fields that lie (even partly) there are cleared, so that nothing behind a
// short DEVMODE is read. FALSE (the copy all zero) for a null argument or a
// DEVMODE too short to hold its dmFields.
BOOL Dm_CopyPublicFields(const DEVMODEW *pIn, DEVMODEW *pOut);

// The property sheet's entry for the common property-sheet UI, which needs to
// know whether the sheet ended with OK.
#pragma once

#include "win/prsht.h"

namespace comctl {

// PropertySheetW; *endedOk tells whether the user ended a modal sheet with OK.
INT_PTR runPropertySheet(const PROPSHEETHEADERW *header, bool *endedOk);

}  // namespace comctl

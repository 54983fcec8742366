// The check of an overlay form's body before a job takes it: the body must
// be whole PCL XL tokens (values, attribute identifiers, operators and the
// embedded data of the operators that read it), bound low byte first, with
// only the operators a page's content may hold, and end outside any value,
// attribute list or definition. The check is fed the body piece by piece as
// it is read, so that a damaged body is refused at its first fault.
#pragma once

#include <cstdint>

#include <win/windows.h>

#define FORM_BODY_REASON_CCH 160

struct FormBodyCheck {
  uint64_t nOffset;          // body bytes seen so far
  uint64_t nSkip;            // bytes of array elements or embedded data still to pass
  BYTE Pending[20];          // the fixed part of a token cut by the end of a piece (at most 17 bytes)
  uint32_t nPending;
  uint8_t nValues;           // values since the last attribute identifier (0 or 1)
  uint8_t nAttributes;       // attribute identifiers since the last operator
  uint8_t bDataAllowed;      // the token before was an operator that reads embedded data
  uint8_t nDefinition;       // the operator tag that opened the running definition, 0 none
  uint32_t nGraphicsDepth;   // PushGS not yet popped by the body itself
  uint8_t bFailed;
  char szReason[FORM_BODY_REASON_CCH];  // why the body was refused, English, one line
};

void Form_BeginBodyCheck(FormBodyCheck *pCheck);
// The next cb bytes of the body; FALSE (with the reason) at the first fault,
// and for every piece after it.
BOOL Form_CheckBodyBytes(FormBodyCheck *pCheck, const BYTE *pBytes, uint32_t cb);
// The end of the body: FALSE (with the reason) when it is empty or ends
// inside a token, an operator's attributes or a definition.
BOOL Form_EndBodyCheck(FormBodyCheck *pCheck);

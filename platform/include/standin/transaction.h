// Store transactions of the Windows stand-in: a caller groups its registry,
// printer-data and default-DEVMODE writes (RegSetValueEx*, RegDelete*,
// SetPrinterData*, DeletePrinterData*, SetPrinterW levels 8 and 9 ...) so
// that they reach the machine's state store together or not at all, as
// transacted registry keys do on Windows. The package's libraries may call
// these.
//
// While a transaction of the calling process is open, every write of the
// process joins it: other processes see none of them until the commit, and a
// process that dies before the commit (or a transaction that ends without
// one) leaves the store as it was before the first of them. Each write still
// reports its own failure; a caller that sees one rolls back. A commit that
// cannot be stored (a full disk), or one after a write of the store itself
// failed inside the transaction, stores none of the writes and fails. The
// transaction holds the process's store lock:
// the process's other threads wait for its end before they touch the store.
// Transactions nest: an inner one joins the outermost.
#pragma once

#include "win/windef.h"
#include "win/winbase.h"

// Opens a transaction; null (with the last error set) when the store cannot
// be written.
WINAPI_EXPORT HANDLE Standin_BeginStoreTransaction(void);
// Commits it and frees the handle: FALSE (with the last error set) when the
// writes could not be stored; then none of them is.
WINAPI_EXPORT BOOL Standin_CommitStoreTransaction(HANDLE transaction);
// Ends it without storing anything and frees the handle.
WINAPI_EXPORT void Standin_RollbackStoreTransaction(HANDLE transaction);

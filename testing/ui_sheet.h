// Sheet states for tests of the page context: the printer interface's own
// sheet (a zero UiState whose settings being edited are its own working
// settings) with the page record that leads to it.
#pragma once

#include <memory>

#include "page_context.h"

class UiSheet {
 public:
  explicit UiSheet(HANDLE hPrinter = nullptr, int nSheetKind = SHEET_KIND_DOCUMENT)
      : state_(std::make_unique<UiState>()) {
    state_->wHostKind = nSheetKind == SHEET_KIND_PRINTER ? 0x0100 : 0;
    state_->pSelf = state_->pSelfEnd = state_.get();
    state_->cbState = sizeof(UiState);
    state_->hPrinter = hPrinter;
    state_->bCanChange = 1;
    state_->nSheetKind = nSheetKind;
    state_->pWorkSettings = &state_->WorkSettings;
    state_->pOrigSettings = &state_->OrigSettings;
    page_.dwSize = sizeof(page_);
    page_.lParam = reinterpret_cast<LPARAM>(state_.get());
  }
  UiState &state() { return *state_; }
  OEMDEV &record() { return state_->WorkSettings.DriverDM.OemDev; }
  PageWorkArea &workArea() { return state_->PageWorkArea; }
  PageContext *page() { return &page_; }

 private:
  std::unique_ptr<UiState> state_;  // value-initialised: all zero
  PageContext page_{};
};

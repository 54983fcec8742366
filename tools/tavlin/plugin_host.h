// A core printer driver that hosts a plug-in's property pages, for the host
// program (tavlin ui --host plugin) and for tests: the records a core driver
// hands its user-interface plug-in (OEMUIPSPARAM; OEMCUIPPARAM with the core
// driver's OPTITEM items and its callback; the IPrintOemDriverUI helper) and a
// primary plug-in sheet state that points to them, zero-filled until the
// printer's settings are handed in. It logs every item update and callback
// the plug-in makes, with the item's selection and flags at that moment.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "win/printoem.h"

struct PluginHostCall {
  enum Kind { UPDATE_UI_SETTING = 1, CALLBACK_CALL = 2 } kind;
  int item;        // index in items(), -1 when the call named no item of the host
  LONG sel;        // the item's selection at the call
  DWORD flags;     // the item's flags at the call
  DWORD previous;  // DrvUpdateUISetting: previous selection
  DWORD mode;      // DrvUpdateUISetting: OEMCUIP_DOCPROP or OEMCUIP_PRNPROP
  WORD reason;     // callback: CPSUICBPARAM Reason
  std::vector<BYTE> userData;  // callback: the 48 bytes UserData points to (empty for null)
};

class PluginHost {
 public:
  // Offsets of the primary plug-in sheet state.
  static constexpr size_t kStateSize = 37532;
  static constexpr size_t kOemDevSize = 10584;

  // `documentSheet`: dwFlags without DM_USER_DEFAULT; otherwise the printer
  // sheet's DM_USER_DEFAULT. `noPermission` adds DM_NOPERMISSION.
  explicit PluginHost(bool documentSheet = true, bool noPermission = false);
  PluginHost(const PluginHost &) = delete;
  PluginHost &operator=(const PluginHost &) = delete;
  ~PluginHost();

  // The printer and its settings, as a core driver hands them to the pages:
  // the public DEVMODE, the plug-in's settings record (kOemDevSize bytes) and
  // the printer-wide device options (copied into the sheet state).
  void setSettings(HANDLE hPrinter, const DEVMODEW &publicDm, const void *pOemDev, const void *pDevOption);

  BYTE *state() { return state_.data(); }  // the primary sheet state
  std::vector<OPTITEM> &items() { return items_; }
  OEMUIPSPARAM &uiParam() { return ui_; }
  OEMCUIPPARAM &cuiParam() { return cui_; }
  IPrintOemDriverUI *helper() { return &helper_.iface; }
  std::vector<BYTE> &oemDm() { return oemDm_; }
  const std::vector<PluginHostCall> &calls() const { return calls_; }
  void clearCalls() { calls_.clear(); }

  // Items by DMPubID, by resource-number name, by the start of a text name; -1 when none.
  int itemByPubId(BYTE id) const;
  int itemByResource(WORD id) const;
  int itemByName(const char16_t *prefix) const;

 private:
  struct Helper {
    IPrintOemDriverUI iface;
    PluginHost *host;
  };
  static HRESULT STDMETHODCALLTYPE UpdateUiSetting(IPrintOemDriverUI *self, PVOID pci, PVOID item, DWORD previous,
                                                   DWORD mode);
  static LONG CALLBACK Callback(PCPSUICBPARAM param, OEMCUIPPARAM *cui);
  void addItem(BYTE level, LPWSTR name, BYTE pubId, std::vector<LPWSTR> params);

  std::vector<BYTE> state_;
  std::vector<OPTITEM> items_;
  std::vector<std::unique_ptr<OPTTYPE>> types_;
  std::vector<std::unique_ptr<std::vector<OPTPARAM>>> params_;
  std::vector<std::u16string> texts_;
  DEVMODEW publicDm_{};
  std::vector<BYTE> oemDm_;
  OEMUIOBJ uiObj_{};
  OEMUIPSPARAM ui_{};
  OEMCUIPPARAM cui_{};
  Helper helper_{};
  IPrintOemDriverUIVtbl vtbl_{};
  std::vector<PluginHostCall> calls_;
};

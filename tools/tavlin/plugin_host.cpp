#include "plugin_host.h"

#include <cstddef>
#include <cstring>
#include <memory>

#include "ui_state.h"
#include "win/winddiui.h"

static_assert(PluginHost::kStateSize == sizeof(PluginSheetState));
static_assert(PluginHost::kOemDevSize == sizeof(OEMDEV));

namespace {
PluginHost *g_host = nullptr;  // the host whose callback runs (one at a time)
}

PluginHost::PluginHost(bool documentSheet, bool noPermission) : state_(kStateSize, 0), oemDm_(kOemDevSize, 0) {
  g_host = this;
  texts_.reserve(64);
  auto text = [&](const char16_t *s) {
    texts_.emplace_back(s);
    return (LPWSTR)texts_.back().c_str();
  };
  // Public items, each with three choices.
  const BYTE pubIds[] = {DMPUB_ORIENTATION, DMPUB_COPIES_COLLATE, DMPUB_DEFSOURCE, DMPUB_PRINTQUALITY, DMPUB_DUPLEX,
                         DMPUB_TTOPTION,    DMPUB_FORMNAME,       DMPUB_ICMMETHOD, DMPUB_ICMINTENT,    DMPUB_MEDIATYPE,
                         DMPUB_NUP};
  for (BYTE id : pubIds) {
    if (id == DMPUB_FORMNAME)
      addItem(1, MAKEINTRESOURCEW(1000 + id), id, {text(u"A4"), text(u"Letter"), text(u"Custom Size")});
    else
      addItem(1, MAKEINTRESOURCEW(1000 + id), id, {MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(2), MAKEINTRESOURCEW(3)});
  }
  // Items named by resource number: printer memory, advanced printing features, pages per sheet.
  addItem(1, MAKEINTRESOURCEW(400), 0, {MAKEINTRESOURCEW(16), MAKEINTRESOURCEW(32), MAKEINTRESOURCEW(64)});
  addItem(1, MAKEINTRESOURCEW(419), 0, {MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(2)});
  addItem(1, MAKEINTRESOURCEW(464), 0, {MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(2), MAKEINTRESOURCEW(4)});
  // Installable options, level 2, named by text.
  const char16_t *options[] = {u"InstalledMemory", u"MemoryCard1",    u"PaperCassette1", u"PaperCassette2",
                               u"PaperCassette3",  u"PaperCassette4", u"PaperCassette5", u"OptionalDuplexer",
                               u"ManualFeeder",    u"HardDisk"};
  for (const char16_t *o : options) addItem(2, text(o), 0, {text(u"Not Installed"), text(u"Installed")});

  vtbl_.DrvUpdateUISetting = UpdateUiSetting;
  helper_.iface.lpVtbl = &vtbl_;
  helper_.host = this;
  uiObj_.cbSize = sizeof(uiObj_);
  publicDm_.dmSize = sizeof(DEVMODEW);
  DWORD flags = documentSheet ? 0 : DM_USER_DEFAULT;
  if (noPermission) flags |= DM_NOPERMISSION;
  ui_.cbSize = sizeof(ui_);
  ui_.poemuiobj = &uiObj_;
  ui_.hPrinter = (HANDLE)0x5151;
  ui_.pPublicDM = &publicDm_;
  ui_.pOEMDM = oemDm_.data();
  ui_.dwFlags = flags;
  cui_.cbSize = sizeof(cui_);
  cui_.poemuiobj = &uiObj_;
  cui_.hPrinter = ui_.hPrinter;
  cui_.pPublicDM = &publicDm_;
  cui_.pOEMDM = oemDm_.data();
  cui_.dwFlags = flags;
  cui_.pDrvOptItems = items_.data();
  cui_.cDrvOptItems = (DWORD)items_.size();
  cui_.OEMCUIPCallback = Callback;
  state_[0] = 1;  // the plug-in form
  state_[1] = 1;  // primary
  void *ptrs[3] = {&cui_, &helper_.iface, &ui_};
  memcpy(state_.data() + 32, ptrs, sizeof ptrs);
}

void PluginHost::setSettings(HANDLE hPrinter, const DEVMODEW &publicDm, const void *pOemDev, const void *pDevOption) {
  ui_.hPrinter = cui_.hPrinter = hPrinter;
  publicDm_ = publicDm;
  publicDm_.dmSize = sizeof(DEVMODEW);
  publicDm_.dmDriverExtra = 0;
  if (pOemDev) memcpy(oemDm_.data(), pOemDev, kOemDevSize);
  if (pDevOption) memcpy(state_.data() + offsetof(PluginSheetState, DevOption), pDevOption, sizeof(DevOption));
}

PluginHost::~PluginHost() {
  if (g_host == this) g_host = nullptr;
}

void PluginHost::addItem(BYTE level, LPWSTR name, BYTE pubId, std::vector<LPWSTR> values) {
  auto params = std::make_unique<std::vector<OPTPARAM>>();
  for (LPWSTR v : values) {
    OPTPARAM p{};
    p.cbSize = sizeof(OPTPARAM);
    p.pData = v;
    params->push_back(p);
  }
  auto type = std::make_unique<OPTTYPE>();
  *type = OPTTYPE{};
  type->cbSize = sizeof(OPTTYPE);
  type->Type = TVOT_LISTBOX;
  type->Count = (WORD)params->size();
  type->pOptParam = params->data();
  OPTITEM item{};
  item.cbSize = sizeof(OPTITEM);
  item.Level = level;
  item.pName = name;
  item.Sel = 0;
  item.pOptType = type.get();
  item.DMPubID = pubId;
  items_.push_back(item);
  types_.push_back(std::move(type));
  params_.push_back(std::move(params));
}

int PluginHost::itemByPubId(BYTE id) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].DMPubID == id) return (int)i;
  return -1;
}

int PluginHost::itemByResource(WORD id) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (IS_INTRESOURCE(items_[i].pName) && (WORD)(ULONG_PTR)items_[i].pName == id && !items_[i].DMPubID) return (int)i;
  return -1;
}

int PluginHost::itemByName(const char16_t *prefix) const {
  std::u16string p = prefix;
  for (size_t i = 0; i < items_.size(); ++i)
    if (!IS_INTRESOURCE(items_[i].pName) && std::u16string(items_[i].pName).compare(0, p.size(), p) == 0) return (int)i;
  return -1;
}

HRESULT STDMETHODCALLTYPE PluginHost::UpdateUiSetting(IPrintOemDriverUI *self, PVOID, PVOID item, DWORD previous,
                                                      DWORD mode) {
  PluginHost *host = ((Helper *)self)->host;
  PluginHostCall c{};
  c.kind = PluginHostCall::UPDATE_UI_SETTING;
  OPTITEM *it = (OPTITEM *)item;
  c.item = it >= host->items_.data() && it < host->items_.data() + host->items_.size() ? (int)(it - host->items_.data()) : -1;
  if (c.item >= 0) {
    c.sel = it->Sel;
    c.flags = it->Flags;
  }
  c.previous = previous;
  c.mode = mode;
  host->calls_.push_back(c);
  return 0;
}

LONG CALLBACK PluginHost::Callback(PCPSUICBPARAM param, OEMCUIPPARAM *) {
  if (!g_host || !param) return CPSUICB_ACTION_NONE;
  PluginHostCall c{};
  c.kind = PluginHostCall::CALLBACK_CALL;
  c.item = -1;
  c.reason = param->Reason;
  if (param->UserData) {
    const BYTE *p = (const BYTE *)param->UserData;
    c.userData.assign(p, p + 48);
  }
  g_host->calls_.push_back(c);
  return CPSUICB_ACTION_NONE;
}

// tavlin stores: a printer's stored lists decoded, one line per record: the
// shared and private watermarks and their order, and the overlay form list
// (form files with their headers, or the device's forms), read as the
// user-interface library reads them.
#include <cstdio>
#include <cstring>
#include <string>

#include <standin/strings.h>
#include <win/windows.h>
#include <win/winspool.h>

#include "device_model.h"
#include "module_path.h"
#include "presets/preset_store.h"
#include "overlay/form_lists.h"
#include "printer_interface.h"
#include "tavlin.h"
#include "user_input.h"
#include "user_key.h"
#include "watermark/store.h"
#include "xdt_reader.h"

namespace {

// The UTF-8 text goes through Echo with a limit of 200 and is then put in quotes.
std::string Text(const WCHAR *psz) { return "\"" + Echo(Standin_Utf16ToUtf8(psz), 200) + "\""; }

void PrintRecord(const char *kind, int n, const WatermarkRecord &r) {
  WCHAR title[WM_TITLE_CCH], text[WM_TEXT_CCH], font[WM_FONT_CCH];
  Wm_GetTitle(&r, title);
  Wm_GetText(&r, text);
  Wm_GetFontName(&r, font);
  // The key field is copied into a buffer one byte longer and zeroed, so it ends in NUL even when
  // the field is full.
  char key[sizeof r.szKey + 1] = {};
  memcpy(key, r.szKey, sizeof r.szKey);
  printf("%s %d: key \"%s\" title %s text %s font %s style %d size %u color 0x%08X angle %d position %d,%d "
         "frame %u transparent %u first-page %u repeat %u\n",
         kind, n, Echo(key).c_str(), Text(title).c_str(), Text(text).c_str(), Text(font).c_str(), r.nStyle,
         unsigned(r.wSize), unsigned(r.crColor), r.nAngle, r.ptWmkPos.x, r.ptWmkPos.y, unsigned(r.wFrame),
         unsigned(r.bBkGrnd), unsigned(r.bFstPg), unsigned(r.bMultiStamp));
}

// One list holds the presets of both stores. Nodes of the other side are skipped, with the private
// flags compared as true or false.
void PrintPresets(const char *kind, const PresetList &list, int bPrivate) {
  const int n = Es_CountPresets(&list, bPrivate);
  printf("%s presets = %d\n", kind, n);
  int i = 0;
  for (const PresetNode *p = list.pFirst; p; p = p->pNext) {
    if ((p->bPrivate != 0) != (bPrivate != 0)) continue;
    const PresetHeader &h = p->Header;
    WCHAR name[ES_NAME_CCH], comment[ES_COMMENT_CCH], model[32], version[16], language[8];
    // The whole field is copied and its last unit forced to NUL, so a header field without a
    // terminator is cut to cch - 1 units.
    auto Copy = [](WCHAR *dest, size_t cch, const WCHAR *src) {
      memcpy(dest, src, cch * sizeof(WCHAR));
      dest[cch - 1] = 0;
    };
    Copy(name, ES_NAME_CCH, h.szName);
    Copy(comment, ES_COMMENT_CCH, h.szComment);
    Copy(model, 32, h.szModel);
    Copy(version, 16, h.szVersion);
    Copy(language, 8, h.szLanguage);
    char mask[17];
    // Each call writes two digits and a terminator, and the next call overwrites that terminator.
    // The eight mask bytes end as 16 digits, with the final NUL at mask[16].
    for (int b = 0; b < 8; ++b) snprintf(mask + 2 * b, 3, "%02X", unsigned(h.RestoreMask[b]));
    printf("%s preset %d: name %s comment %s model %s version %s language %s fixed %d icon %d shown %d mask %s "
           "body %u bytes\n",
           kind, ++i, Text(name).c_str(), Text(comment).c_str(), Text(model).c_str(), Text(version).c_str(),
           Text(language).c_str(), int(h.nFixed), int(h.nIconIndex), int(h.nIconShown), mask, unsigned(h.cbBody));
  }
  // Index 1 holds the private store's unread bytes, index 0 the shared store's.
  const DWORD cbUnread = list.cbUnread[bPrivate ? 1 : 0];
  if (cbUnread) printf("%s presets: %u stored bytes do not read as presets (kept)\n", kind, unsigned(cbUnread));
}

// The form list the model keeps: form files (with their headers) or the
// forms stored on the device.
void PrintForms(const WCHAR *printer, const WCHAR *driver, bool deviceForms) {
  // Device forms are counted in one pass and printed in a second. A null list prints a count of 0
  // and no forms.
  if (deviceForms) {
    DeviceFormList *list = Ovl_OpenDeviceFormList(printer, driver);
    int n = 0;
    for (DeviceFormNode *p = list ? list->pFirst : nullptr; p; p = p->pNext) ++n;
    printf("device forms = %d\n", n);
    n = 0;
    for (DeviceFormNode *p = list ? list->pFirst : nullptr; p; p = p->pNext)
      printf("device form %d: name \"%s\" comment \"%s\" location %d\n", ++n, Echo(p->szName).c_str(),
             Echo(p->szComment).c_str(), p->nLocation);
    if (list) Ovl_CloseDeviceFormList(list);
    return;
  }
  FormFileList *list = Ovl_OpenFormFileList(printer, driver);
  printf("form files = %d\n", Ovl_CountFormFiles(list));
  int n = 0;
  for (FormFileNode *p = list ? list->pFirst : nullptr; p; p = p->pNext) {
    FormHeaderInfo info;
    Form_GetHeaderInfo(p->Header, &info);
    // Colour 1 prints as grayscale and 2 as color, orientation 1 as portrait and 2 as landscape;
    // any other value prints "-".
    printf("form %d: %s name %s paper %d x %d colour %s orientation %s resolution %u\n", ++n, Text(p->pszPath).c_str(),
           Text(info.szName).c_str(), info.nPaperWidth, info.nPaperLength,
           info.nColor == 1 ? "grayscale" : info.nColor == 2 ? "color" : "-",
           info.nOrientation == 1 ? "portrait" : info.nOrientation == 2 ? "landscape" : "-", unsigned(info.wResolution));
  }
  if (list) Ovl_CloseFormFileList(list);
}

}  // namespace

int Cmd_Stores(const std::vector<std::string> &args) {
  // Exactly one argument is taken, the printer name, and it may not start with '-'.
  if (args.size() != 1 || args[0].empty() || args[0][0] == '-') return Fail("usage: tavlin stores NAME");
  PrinterInterface printer;
  std::string error;
  if (!printer.Open(args[0], error)) return Fail(error);
  // The company name of the per-user keys, as the driver's libraries read it.
  WCHAR path[MAX_PATH];
  bool deviceForms = false;
  // The device description is taken beside the printer's library. When it does not open, the
  // company name is not loaded and the form files are listed.
  if (Mod_GetSiblingPath(printer.library(), u"TAVLIN_D.XDT", path, MAX_PATH)) {
    if (XdtFile *file = Xdt_Open(path)) {
      // This loads the CompanyName used below to find the private presets and the preset order.
      Reg_LoadCompanyName(file);
      if (DeviceModel *model = Dev_LoadDeviceModel(file)) {
        // An Overlay_DlgType of zero selects the device's forms instead of form files.
        deviceForms = !model->Overlay_DlgType;
        Dev_FreeDeviceModel(model);
      }
      Xdt_Close(file);
    }
  }
  // The driver name, together with the printer name, locates the private watermarks, the presets
  // and both orders.
  WCHAR driver[260] = {};
  if (!Ui_GetPrinterDriverName(printer.printer(), driver))
    return Fail("printer '" + Echo(args[0]) + "': its driver cannot be read");

  WatermarkRecord *shared = nullptr, *user = nullptr;
  const int nShared = Wm_LoadSharedWatermarks(printer.printer(), &shared);
  const int nUser = Wm_LoadUserWatermarks(printer.name(), driver, &user);
  WatermarkOrderEntry *order = nullptr;
  // The order is built from both loaded lists, so both loads must come before it.
  const int nOrder = Wm_LoadWatermarkOrder(printer.name(), driver, nShared, shared, nUser, user, &order);
  printf("shared watermarks = %d\n", nShared);
  for (int i = 0; i < nShared; ++i) PrintRecord("shared", i + 1, shared[i]);
  printf("private watermarks = %d\n", nUser);
  for (int i = 0; i < nUser; ++i) PrintRecord("private", i + 1, user[i]);
  printf("watermark order = %d\n", nOrder);
  for (int i = 0; i < nOrder; ++i)
    printf("order %d: %s %s\n", i + 1, order[i].nKind ? "shared" : "private", Text(order[i].szName).c_str());
  // The presets of both stores and their listing order.
  PresetList *presets = Es_NewPresetList();
  // Both stores load into one list, which PrintPresets then splits by side.
  if (presets) {
    Es_LoadSharedPresets(printer.printer(), presets);
    Es_LoadPrivatePresets(CompanyName, printer.name(), driver, presets);
    PrintPresets("shared", *presets, 0);
    PrintPresets("private", *presets, 1);
    Es_DestroyPresetList(presets);
  }
  PresetOrderTable presetOrder;
  Es_LoadPresetOrder(CompanyName, printer.name(), driver, &presetOrder);
  printf("preset order = %d\n", presetOrder.nCount);
  for (int i = 0; i < presetOrder.nCount; ++i)
    printf("preset order %d: %s %s\n", i + 1, presetOrder.Entries[i].bPrivate ? "private" : "shared",
           Text(presetOrder.Entries[i].szName).c_str());
  // The arrays from the watermark loaders are freed with GlobalFree once printed, before the forms
  // are listed.
  if (shared) GlobalFree(shared);
  if (user) GlobalFree(user);
  if (order) GlobalFree(order);
  PrintForms(printer.name(), driver, deviceForms);
  return 0;
}

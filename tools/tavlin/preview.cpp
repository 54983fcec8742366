// tavlin preview: a view of a printer's current settings as the document
// pages show it, drawn by the user-interface library beside the printer's
// driver into a picture, with the drawing steps listed on request. The
// printer view shows the printer's stored installed options, as a document
// page (with the selected tray and output bin) or as the printer sheet does.
#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <win/wingdi.h>
#include <win/wingdi_draw.h>

#include "module_path.h"
#include "oemdev.h"
#include "oemdev_members.h"
#include "print_job.h"
#include "printer_interface.h"
#include "private_devmode.h"
#include "device_model.h"
#include "xdt_reader.h"
#include "tavlin.h"
#include "ui_exports.h"
#include "ui_state.h"

namespace {

// The views a page shows; the library says which of them it draws.
const char *const kViews[] = {"paper", "quality", "panel", "printer", "printer-sheet"};
constexpr int kDefaultWidth = 208, kDefaultHeight = 204;
constexpr int kMaxSide = 4096;

struct PreviewArgs {
  std::string printer;
  std::string view = "paper";
  nlohmann::json members = nlohmann::json::object();
  int width = kDefaultWidth, height = kDefaultHeight;
  std::string output;
  std::string tray;  // --tray: a tray key of the model, "" to keep the settings' tray
  bool log = false;
};

bool ParseSize(const std::string &text, int *width, int *height) {
  const size_t x = text.find('x');
  if (x == std::string::npos) return false;
  auto side = [](const std::string &s, int *out) {
    if (s.empty() || s.size() > 5 || s.find_first_not_of("0123456789") != std::string::npos) return false;
    const int n = atoi(s.c_str());
    if (n < 1 || n > kMaxSide) return false;
    *out = n;
    return true;
  };
  return side(text.substr(0, x), width) && side(text.substr(x + 1), height);
}

// MEMBER=VALUE: an integer value as a number, anything else as a text; the
// record's member decides which it takes.
bool AddMember(const std::string &pair, nlohmann::json &members, std::string &error) {
  const size_t eq = pair.find('=');
  if (eq == std::string::npos || eq == 0) {
    error = "--oemdev needs MEMBER=VALUE, not '" + pair + "'";
    return false;
  }
  const std::string name = pair.substr(0, eq), value = pair.substr(eq + 1);
  const RecordMember *member = Rec_FindMember(&g_OemDevLayout, name.c_str());
  if (member && member->type != RMT_CHAR && member->type != RMT_WCHAR) {
    errno = 0;
    char *end = nullptr;
    const long long n = strtoll(value.c_str(), &end, 0);
    if (!value.empty() && end && !*end && errno == 0) {
      members[name] = n;
      return true;
    }
  }
  members[name] = value;
  return true;
}

bool ParseArgs(const std::vector<std::string> &args, PreviewArgs &a, std::string &error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string &arg = args[i];
    const bool hasValue = i + 1 < args.size();
    if (arg == "--view" || arg == "--oemdev" || arg == "--size" || arg == "-o" || arg == "--tray" ||
        arg == "--bin") {
      if (!hasValue) {
        error = arg + " needs a value";
        return false;
      }
      const std::string &value = args[++i];
      if (arg == "--view") {
        bool known = false;
        for (const char *v : kViews) known = known || value == v;
        if (!known) {
          error = "unknown view '" + value + "' (paper, quality, panel, printer or printer-sheet)";
          return false;
        }
        a.view = value;
      } else if (arg == "--oemdev") {
        if (!AddMember(value, a.members, error)) return false;
      } else if (arg == "--tray") {
        a.tray = value;
      } else if (arg == "--bin") {
        if (value.empty() || value.size() > 5 || value.find_first_not_of("0123456789") != std::string::npos ||
            atoi(value.c_str()) > 32767) {
          error = "--bin needs an output bin number from 0 to 32767, not '" + value + "'";
          return false;
        }
        a.members["nOutBin"] = atoi(value.c_str());
      } else if (arg == "--size") {
        if (!ParseSize(value, &a.width, &a.height)) {
          error = "--size needs WIDTHxHEIGHT in pixels, each 1 to " + std::to_string(kMaxSide) + ", not '" + value + "'";
          return false;
        }
      } else {
        a.output = value;
      }
    } else if (arg == "--log") {
      a.log = true;
    } else if (!arg.empty() && arg[0] == '-') {
      error = "unknown option " + arg + " (see tavlin preview --help)";
      return false;
    } else if (a.printer.empty()) {
      a.printer = arg;
    } else {
      error = "preview takes one printer name";
      return false;
    }
  }
  if (a.printer.empty()) error = "preview needs a printer name (see tavlin preview --help)";
  else if (a.output.empty()) error = "preview needs -o OUT.png";
  return error.empty();
}

// The value of the model's input tray with the key (any case), from the
// device description beside the driver; false with a message naming the
// model's trays when there is no such tray.
bool TrayValue(HMODULE hLibrary, const std::string &key, int *pnValue, std::string &error) {
  WCHAR path[MAX_PATH];
  XdtFile *pFile = Mod_GetSiblingPath(hLibrary, u"TAVLIN_D.XDT", path, MAX_PATH) ? Xdt_Open(path) : nullptr;
  DeviceModel *pModel = pFile ? Dev_LoadDeviceModel(pFile) : nullptr;
  if (pFile) Xdt_Close(pFile);
  if (!pModel) {
    error = "--tray: the device description TAVLIN_D.XDT beside the driver cannot be read";
    return false;
  }
  std::string known;
  bool found = false;
  for (const InTrayRow *p = pModel->InTrayList; p && p->szKey[0]; ++p) {
    const std::string rowKey(p->szKey, strnlen(p->szKey, sizeof p->szKey));
    if (!found && strcasecmp(rowKey.c_str(), key.c_str()) == 0) {
      *pnValue = p->nValue;
      found = true;
    }
    known += (known.empty() ? "" : ", ") + rowKey;
  }
  Dev_FreeDeviceModel(pModel);
  if (!found) error = "--tray: the model has no tray '" + key + "' (" + known + ")";
  return found;
}

// The printer interface's own document sheet over the given settings, as
// the printer interface builds it when it opens the document properties.
struct HostSheet {
  std::unique_ptr<UiState> state = std::make_unique<UiState>();
  PROPSHEETPAGEW page = {};
  HostSheet(HANDLE hPrinter, const BYTE *pDevmode) {
    state->pSelf = state->pSelfEnd = state.get();
    state->cbState = sizeof(UiState);
    state->hPrinter = hPrinter;
    state->bCanChange = 1;
    state->nSheetKind = SHEET_KIND_DOCUMENT;
    state->pWorkSettings = &state->WorkSettings;
    state->pOrigSettings = &state->OrigSettings;
    memcpy(&state->WorkSettings.DriverDM, pDevmode, sizeof(DriverDevMode));
    state->OrigSettings = state->WorkSettings;
    page.dwSize = sizeof(page);
    page.lParam = reinterpret_cast<LPARAM>(state.get());
  }
};

void CollectLine(void *pContext, LPCSTR pszLine) { static_cast<std::vector<std::string> *>(pContext)->push_back(pszLine); }

// The 32-bit top-down pixels as an RGB PNG file.
bool WritePng(const std::string &path, const BYTE *pBits, int width, int height, std::string &error) {
  std::vector<png_byte> rgb(size_t(width) * size_t(height) * 3);
  for (size_t i = 0; i < size_t(width) * size_t(height); ++i) {
    rgb[i * 3 + 0] = pBits[i * 4 + 2];
    rgb[i * 3 + 1] = pBits[i * 4 + 1];
    rgb[i * 3 + 2] = pBits[i * 4 + 0];
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(width);
  image.height = png_uint_32(height);
  image.format = PNG_FORMAT_RGB;
  if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr)) {
    error = "cannot write " + path + ": " + (image.message[0] ? image.message : strerror(errno));
    png_image_free(&image);
    remove(path.c_str());
    return false;
  }
  return true;
}

}  // namespace

int Cmd_Preview(const std::vector<std::string> &args) {
  PreviewArgs a;
  std::string error;
  if (!ParseArgs(args, a, error)) return Fail(error);

  PrinterInterface printer;
  if (!printer.Open(a.printer, error)) return Fail(error);
  std::vector<BYTE> devmode;
  LONG cb = 0;
  if (!printer.ReadDevmode(nullptr, devmode, &cb, error)) return Fail(error);
  OEMDEV *pRecord = DriverSettingsRecord(devmode, cb);
  if (!pRecord)
    return Fail("printer '" + a.printer + "': the driver's DEVMODE holds no valid settings record "
                "(is TAVLIN_U.DLL beside the driver?)");
  if (!a.tray.empty()) {
    int nTray = 0;
    if (!TrayValue(printer.library(), a.tray, &nTray, error)) return Fail(error);
    a.members["nDefaultSource"] = nTray;
  }
  if (!ApplyRecordMembers(a.members, pRecord, error, "--oemdev")) return Fail(error);

  HMODULE hUi = Mod_LoadSibling(printer.library(), u"TAVLIN_U.DLL");
  auto pfnDraw = hUi ? reinterpret_cast<PFN_Page_DrawViewForHost>(GetProcAddress(hUi, "Page_DrawViewForHost"))
                     : nullptr;
  if (!pfnDraw) {
    if (hUi) FreeLibrary(hUi);
    return Fail("printer '" + a.printer + "': the user-interface library TAVLIN_U.DLL beside its driver "
                "cannot draw previews");
  }

  HostSheet sheet(printer.printer(), devmode.data());
  // The installed options as the printer keeps them, or a new printer's.
  DevDMode &devDM = sheet.state->WorkSettings.DevDM;
  if (!Odm_ReadPrivateDevMode(printer.printer(), &devDM)) {
    auto pfnReset = reinterpret_cast<PFN_Prc_ResetDevDMode>(GetProcAddress(hUi, "Prc_ResetDevDMode"));
    if (pfnReset) pfnReset(&devDM, 0, printer.name());
  }
  sheet.state->OrigSettings = sheet.state->WorkSettings;
  BITMAPINFO bmi = {};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = a.width;
  bmi.bmiHeader.biHeight = -a.height;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  void *pBits = nullptr;
  HDC hdc = CreateCompatibleDC(nullptr);
  HBITMAP hBitmap = hdc ? CreateDIBSection(hdc, &bmi, DIB_RGB_COLORS, &pBits, nullptr, 0) : nullptr;
  int drawn = 0;
  std::vector<std::string> lines;
  if (hBitmap && pBits) {
    HGDIOBJ hOld = SelectObject(hdc, hBitmap);
    const RECT item = {0, 0, a.width, a.height};
    // The picture starts as the page's ground around the control, as on a
    // page: a view that draws nothing (no printer picture) leaves it so.
    HBRUSH hGround = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    FillRect(hdc, &item, hGround);
    DeleteObject(hGround);
    drawn = pfnDraw(a.view.c_str(), hdc, &item, &sheet.page, a.log ? CollectLine : nullptr, &lines);
    SelectObject(hdc, hOld);
  }
  bool written = false;
  if (drawn) written = WritePng(a.output, static_cast<const BYTE *>(pBits), a.width, a.height, error);
  if (hBitmap) DeleteObject(hBitmap);
  if (hdc) DeleteDC(hdc);
  FreeLibrary(hUi);
  if (!hBitmap || !pBits) return Fail("cannot make a picture of " + std::to_string(a.width) + "x" +
                                      std::to_string(a.height) + " pixels");
  if (!drawn) return Fail("the user-interface library beside the driver of '" + a.printer + "' draws no " + a.view +
                          " view");
  if (!written) return Fail(error);
  for (const std::string &line : lines) printf("%s\n", line.c_str());
  return 0;
}

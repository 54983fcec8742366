// A printer interface library for the tests of printer device contexts: its
// DrvDocumentEvent logs every event with what it received, can refuse one
// event, hands back a substitute DEVMODE at CREATEDCPRE and RESETDCPRE and
// can send an escape on the context from inside STARTDOC, as a real printer
// interface does.
#include <cstdio>
#include <string>

#include <win/windows.h>
#include <win/winddiui.h>
#include <win/wingdi.h>

#include "gdi_driver_double.h"

namespace {

// Log callback set by GdiDouble_SetLog; while it is null, Log drops every line silently.
GDI_DOUBLE_LOG g_log = nullptr;
// Settings copied in by GdiInterfaceDouble_Configure; they stay in force for every later event
// until the next call.
GDI_INTERFACE_DOUBLE_SETTINGS g_settings = {};

void Log(const std::string &line) {
  if (g_log) g_log(line.c_str());
}

// Maps an event code to the name written in the log; STARTDOCPRE is logged as plain "STARTDOC",
// and codes not listed come out as "OTHER".
const char *EventName(int event) {
  switch (event) {
    case DOCUMENTEVENT_CREATEDCPRE: return "CREATEDCPRE";
    case DOCUMENTEVENT_CREATEDCPOST: return "CREATEDCPOST";
    case DOCUMENTEVENT_RESETDCPRE: return "RESETDCPRE";
    case DOCUMENTEVENT_RESETDCPOST: return "RESETDCPOST";
    case DOCUMENTEVENT_STARTDOCPRE: return "STARTDOC";
    case DOCUMENTEVENT_STARTDOCPOST: return "STARTDOCPOST";
    case DOCUMENTEVENT_STARTPAGE: return "STARTPAGE";
    case DOCUMENTEVENT_ENDPAGE: return "ENDPAGE";
    case DOCUMENTEVENT_ENDDOCPRE: return "ENDDOCPRE";
    case DOCUMENTEVENT_ENDDOCPOST: return "ENDDOCPOST";
    case DOCUMENTEVENT_ABORTDOC: return "ABORTDOC";
    case DOCUMENTEVENT_DELETEDC: return "DELETEDC";
    case DOCUMENTEVENT_ESCAPE: return "ESCAPE";
    default: return "OTHER";
  }
}

}  // namespace

extern "C" DECLSPEC_EXPORT int DrvDocumentEvent(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn,
                                                ULONG cbOut, PVOID pvOut) {
  // Only the event part of iEsc decides what is logged and which setting applies.
  const int event = DOCUMENTEVENT_EVENT(iEsc);
  std::string line = std::string("event ") + EventName(event);
  if (!hPrinter) line += " no-printer";
  switch (event) {
    case DOCUMENTEVENT_CREATEDCPRE: {
      // The input is read only when cbIn covers the whole record; a shorter input is logged as
      // bad-input.
      const auto *pre = cbIn >= sizeof(DOCEVENT_CREATEDCPRE) ? static_cast<DOCEVENT_CREATEDCPRE *>(pvIn) : nullptr;
      line += hdc ? " hdc" : " no-hdc";
      line += pre ? (pre->bIC ? " ic" : " dc") : " bad-input";
      line += pre && pre->pdm ? " devmode" : " no-devmode";
      break;
    }
    case DOCUMENTEVENT_RESETDCPRE: {
      // pvIn is the new DEVMODE, cbIn its size.
      const auto *dm = cbIn >= sizeof(DEVMODEW) ? static_cast<const DEVMODEW *>(pvIn) : nullptr;
      line += hdc ? " hdc" : " no-hdc";
      line += dm ? " copies=" + std::to_string(dm->dmCopies) : std::string(" bad-input");
      break;
    }
    case DOCUMENTEVENT_CREATEDCPOST:
    case DOCUMENTEVENT_RESETDCPOST: {
      // For both POST events pvIn points at a DEVMODE pointer; a non-null pointer is logged as
      // "substitute".
      const auto *ppdm = cbIn >= sizeof(PDEVMODEW) ? static_cast<PDEVMODEW *>(pvIn) : nullptr;
      line += hdc ? " hdc" : " no-hdc";
      line += ppdm && *ppdm ? " substitute" : " no-substitute";
      break;
    }
    case DOCUMENTEVENT_STARTDOCPOST: {
      // A job id of zero is logged the same as a missing one: " no-job".
      const DWORD *jobId = cbIn >= sizeof(DWORD) ? static_cast<DWORD *>(pvIn) : nullptr;
      line += jobId && *jobId ? " job" : " no-job";
      break;
    }
    case DOCUMENTEVENT_ESCAPE: {
      const auto *escape = cbIn >= sizeof(DOCEVENT_ESCAPE) ? static_cast<DOCEVENT_ESCAPE *>(pvIn) : nullptr;
      char text[48];
      // Without a readable escape record, -1 goes through %x, so the line reads " 0xffffffff out="
      // followed by cbOut.
      snprintf(text, sizeof(text), " 0x%x out=%lu", escape ? escape->iEscape : -1, static_cast<unsigned long>(cbOut));
      line += text;
      break;
    }
    default:
      break;
  }
  Log(line);
  // The refusal check comes after Log, so a refused event is still logged, but its substitute or
  // escape is skipped.
  if (event == g_settings.failEvent) {
    SetLastError(ERROR_CANCELLED);
    return DOCUMENTEVENT_FAILURE;
  }
  if ((event == DOCUMENTEVENT_CREATEDCPRE || event == DOCUMENTEVENT_RESETDCPRE) && g_settings.substitute) {
    // pvOut must hold room for one pointer; if it does not, the event fails without setting a last
    // error.
    if (cbOut < sizeof(PDEVMODEW) || !pvOut) return DOCUMENTEVENT_FAILURE;
    *static_cast<const DEVMODEW **>(pvOut) = g_settings.substitute;
  }
  if (event == DOCUMENTEVENT_STARTDOCPRE && g_settings.escapeAtStartDoc) {
    char in[4] = {'p', 'i', 'n', 'g'};
    char out[4] = {};
    // The escape runs on the event's own context, and its answer is logged whatever it is;
    // STARTDOC still succeeds.
    int answer = ExtEscape(hdc, GDI_DOUBLE_ESC_ECHO, sizeof(in), in, sizeof(out), out);
    Log("escape from STARTDOC answered " + std::to_string(answer));
  }
  return DOCUMENTEVENT_SUCCESS;
}

extern "C" DECLSPEC_EXPORT void GdiDouble_SetLog(GDI_DOUBLE_LOG log) { g_log = log; }

extern "C" DECLSPEC_EXPORT void GdiInterfaceDouble_Configure(const GDI_INTERFACE_DOUBLE_SETTINGS *settings) {
  // A null argument restores the defaults; the substitute pointer is copied as is, so that DEVMODE
  // must outlive its use.
  g_settings = settings ? *settings : GDI_INTERFACE_DOUBLE_SETTINGS{};
}

// The placeholder vocabulary: each key with its form and producer.
#include "job_values.h"

#include <cstdio>
#include <cstring>

#include "pdev.h"
#include "template_expand.h"

JobValueCipher g_pfnJobValueCipher = nullptr;

namespace {

enum KeyForm { kPlain, kApi, kEither };

int ProduceText(const JobValueRequest &request, LPCSTR pszText, char *pszValue) {
  return Job_EmitValueText(pszText, request.bUtf8, pszValue, request.cbMax);
}

int ProduceCopies(PDEV *pPdev, const JobValueRequest &request, char *pszValue) {
  char szText[16];
  snprintf(szText, sizeof szText, "%d", static_cast<int>(pPdev->Settings.DriverDM.OemDev.nCopies));
  return ProduceText(request, szText, pszValue);
}

int ProducePublicUser(PDEV *, const JobValueRequest &request, char *pszValue) {
  return ProduceText(request, "Public", pszValue);
}

int ProduceDateStampType(PDEV *, const JobValueRequest &request, char *pszValue) {
  return ProduceText(request, "TYPE1", pszValue);
}

int ProduceDateStamp(PDEV *pPdev, const JobValueRequest &request, char *pszValue) {
  char szDate[sizeof pPdev->szDateStamp + 1] = {};
  memcpy(szDate, pPdev->szDateStamp, sizeof pPdev->szDateStamp);
  return ProduceText(request, szDate, pszValue);
}

int ProduceFailure(PDEV *, const JobValueRequest &, char *) { return 0; }

struct JobValueKey {
  const char *pszKey;
  KeyForm nForm;
  JobValueProducer pfnProduce;  // null: not available yet, the placeholder fails
};

// The keys in the order they are tried. A key whose producer is null is
// known but cannot be produced yet.
constexpr JobValueKey kJobValueKeys[] = {
    {"UserName", kApi, nullptr},
    {"DateStamp", kApi, ProduceDateStamp},
    {"JobName", kApi, nullptr},
    {"JobNameCustom", kPlain, nullptr},
    {"Password", kPlain, nullptr},
    {"HostName", kPlain, nullptr},
    {"EmailAddress", kPlain, nullptr},
    {"AccessNumber", kPlain, nullptr},
    {"Copies", kPlain, ProduceCopies},
    {"ColAdj_Brightness", kPlain, nullptr},
    {"ColAdj_Contrast", kPlain, nullptr},
    {"OutPaperSize", kPlain, nullptr},
    {"CustomPaperWidthM", kPlain, nullptr},
    {"CustomPaperHeightM", kPlain, nullptr},
    {"CustomPaperWidthI", kPlain, nullptr},
    {"CustomPaperHeightI", kPlain, nullptr},
    {"InTray", kPlain, nullptr},
    {"MediaType", kPlain, nullptr},
    {"MediaWeight", kPlain, nullptr},
    {"MediaColor", kPlain, nullptr},
    {"OutputTray", kPlain, nullptr},
    {"PaperArrangement", kPlain, nullptr},
    {"SecurePrintId", kEither, ProduceFailure},
    {"PPSInsertPage", kEither, nullptr},
    {"PBMode", kPlain, nullptr},
    {"PBTray", kPlain, nullptr},
    {"PBDuplex", kPlain, nullptr},
    {"PBTrim", kPlain, nullptr},
    {"PBSpin", kPlain, nullptr},
    {"TISInfo", kPlain, nullptr},
    {"FrontCoverTray", kPlain, nullptr},
    {"BackCoverTray", kPlain, nullptr},
    {"HolePunch", kPlain, nullptr},
    {"Staple", kPlain, nullptr},
    {"Binding", kPlain, nullptr},
    {"Duplex", kPlain, nullptr},
    {"OHPOpTray", kPlain, nullptr},
    {"Chapter", kPlain, nullptr},
    {"BoxNum", kEither, ProduceFailure},
    {"BoxFileName", kEither, ProduceFailure},
    {"RecipientUserName", kPlain, nullptr},
    {"RecipientPassword", kPlain, nullptr},
    {"PublicUser", kPlain, ProducePublicUser},
    {"DepartmentName", kPlain, nullptr},
    {"DepartmentPassword", kPlain, nullptr},
    {"DateStampType", kPlain, ProduceDateStampType},
    {"DriverJobId", kPlain, nullptr},
    {"FCTrayMediaType", kEither, nullptr},
    {"FCTrayMediaWeight", kEither, nullptr},
    {"FCTrayMediaColor", kEither, nullptr},
    {"FCTrayMediaPrePunched", kEither, nullptr},
    {"BCTrayMediaType", kEither, nullptr},
    {"BCTrayMediaWeight", kEither, nullptr},
    {"BCTrayMediaColor", kEither, nullptr},
    {"BCTrayMediaPrePunched", kEither, nullptr},
    {"ImgShiftMFP_FrontH", kEither, nullptr},
    {"ImgShiftMFP_FrontV", kEither, nullptr},
    {"ImgShiftMFP_FrontI", kEither, nullptr},
    {"ImgShiftMFP_FrontO", kEither, nullptr},
    {"ImgShiftMFP_BackH", kEither, nullptr},
    {"ImgShiftMFP_BackV", kEither, nullptr},
    {"ImgShiftMFP_BackI", kEither, nullptr},
    {"ImgShiftMFP_BackO", kEither, nullptr},
    {"DPE_DateTimeDate", kEither, nullptr},
    {"DPE_DateTimeTime", kEither, nullptr},
    {"PageStampStartPage", kEither, nullptr},
    {"DPE_PageNumStartPage", kEither, nullptr},
    {"PageStampStartNumber", kEither, nullptr},
    {"DPE_PageNumStartNum", kEither, nullptr},
    {"NumberingDensity", kEither, nullptr},
    {"NumberingColor", kEither, nullptr},
    {"NumberingStartNumber", kEither, nullptr},
    {"DivideFinish", kEither, nullptr},
    {"PPSParam2", kEither, nullptr},
    {"PPSMediaPrePrinted", kEither, nullptr},
    {"PPSParam", kEither, nullptr},
    {"CP_Pattern", kEither, nullptr},
    {"CP_Pattern2", kEither, nullptr},
    {"CP_PatIdx", kEither, nullptr},
    {"CP_Date", kEither, nullptr},
    {"CP_Date2", kEither, nullptr},
    {"CP_Time", kEither, nullptr},
    {"CP_Time2", kEither, nullptr},
    {"CP_PatSize", kEither, nullptr},
    {"CP_Effect", kEither, nullptr},
    {"CP_Composition", kEither, nullptr},
    {"CP_Color", kEither, nullptr},
    {"CP_Density", kEither, nullptr},
    {"CP_Contrast", kEither, nullptr},
    {"CP_Angle", kEither, nullptr},
    {"StartNumber", kEither, nullptr},
    {"ServerSetting", kEither, nullptr},
    {"TreeDomainName", kEither, nullptr},
    {"ExpenseCode", kEither, nullptr},
    {"ExpenseCodePassword", kEither, nullptr},
    {"InpControlCount", kEither, nullptr},
    {"InpControlNumber", kEither, nullptr},
    {"InpControlID", kEither, nullptr},
    {"InpControlType", kEither, nullptr},
    {"InpStringValue", kEither, nullptr},
    {"InpNumericValue", kEither, nullptr},
    {"InpToggleValue", kEither, nullptr},
    {"InpDateTimeYear", kEither, nullptr},
    {"InpDateTimeTZHour", kEither, nullptr},
    {"InpSelectionID", kEither, nullptr},
    {"InterimScreenID", kEither, nullptr},
    {"HFE_SelectDevSetting", kEither, nullptr},
    {"HFE_HeadStartNum", kEither, nullptr},
    {"PPSIndex", kEither, nullptr},  // and every key that begins so
};

}  // namespace

int Job_ProduceValue(PDEV *pPdev, const JobValueRequest &request, char *pszValue) {
  for (const JobValueKey &key : kJobValueKeys) {
    const bool bPrefix = strcmp(key.pszKey, "PPSIndex") == 0;
    if (bPrefix ? strncmp(request.pszKey, key.pszKey, 8) != 0 : strcmp(key.pszKey, request.pszKey) != 0) continue;
    if (key.nForm == kApi && !request.bApi) return 0;
    if (key.nForm == kPlain && request.bApi) return 0;
    if (key.pfnProduce == nullptr) return 0;
    return key.pfnProduce(pPdev, request, pszValue);
  }
  return 1;
}

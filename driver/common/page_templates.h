// Which template a sheet shows for a page that has variants: the printer
// interface's page table and the host program's sheets choose by the same
// rule, from the device model and whether the printer picture can be drawn.
#pragma once

#include <win/windows.h>

#include "device_model.h"

// The Configure page of the printer sheet: 102 plain, 156 with the input-tray
// media list and the encryption key, 177 as 156 without the printer picture.
#define SHEET_TEMPLATE_CONFIGURE 102
#define SHEET_TEMPLATE_CONFIGURE_TRAYS 156
#define SHEET_TEMPLATE_CONFIGURE_NO_PICTURE 177
// The Stamp/Composition page of the document sheet: 104 with the stamp
// block, 190 without it.
#define SHEET_TEMPLATE_OVERLAY_STAMPS 104
#define SHEET_TEMPLATE_OVERLAY 190
// The Finish page of the document sheet: 110 plain, 109 with the perfect
// binding and tab image shift controls.
#define SHEET_TEMPLATE_FINISH 110
#define SHEET_TEMPLATE_FINISH_BINDING 109

// The template shown for a page given by any of its templates: the Configure
// page (102, 156, 177) is 156 when the model turns on "MediaTypeInfo" or
// "EncryptionKey" (only the variants carry them), 177 in its place without a
// printer picture, else 102; the Stamp/Composition page (104, 190) is 104
// when the model turns on a stamp feature ("CopyProtect", "HeaderFooter",
// "DateTimePage" or numbering), else 190; the Finish page (110, 109) is 109
// when the model turns on "PerfectBinding" or "TABImageShift" (only 109
// carries their controls), else 110. Any other template is returned as it
// is; without a model the page keeps its plain template (102, 190, 110).
int Dev_GetSheetPageTemplate(const DeviceModel *pModel, int nTemplate, BOOL bPrinterPicture);

// Whether the printer picture can be drawn beside hModule: the device
// library that draws it (TAVLIN_D.DLL) is there. It is looked at as a data
// file, so that nothing of it runs.
BOOL Dev_HasPrinterPicture(HMODULE hModule);

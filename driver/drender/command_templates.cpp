// The command-template tables and the device text tables.
#include "command_templates.h"

#include "pdev.h"

// No tables are built yet: every table pointer stays null.
void Job_LoadCommandTemplates(PDEV *) {}

void Job_LoadDeviceTextTables(PDEV *) {}

void Job_FreeCommandTemplates(PDEV *pPdev) {
  pPdev->pBeginPageTemplates = nullptr;
  pPdev->pStartCommandTemplates = nullptr;
  pPdev->pEndCommandTemplates = nullptr;
  pPdev->pColorSettingCommands = nullptr;
}

// The edit-field rules read with the device data. Until they come every edit
// keeps its built-in limits, as a data file without rules leaves them.
#include "dproc.h"

void Ui_LoadEditFieldRules(XdtFile *) {}
void Ui_FreeEditFieldRules() {}

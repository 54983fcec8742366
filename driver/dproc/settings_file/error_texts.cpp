// The settings-transfer error texts of section "DDVRN_ErrMsg", loaded with the
// device data and freed at detach. Until settings transfer comes the table is
// empty, as a data file without the section leaves it.
#include "dproc.h"

void Sprinst_LoadErrorMessages(XdtFile *) {}
void Sprinst_FreeErrorMessages() {}

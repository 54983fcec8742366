// The hint lists' blocks, the stop-icon tooltips and the tab tips at start-up
// and shutdown. Until hints come the lists are empty, as a missing data file
// leaves them.
#include "dproc.h"

void Hint_AllocHintLists() {}
void Hint_FreeHintLists() {}
void Hint_LoadTabTooltipTexts(XdtFile *) {}

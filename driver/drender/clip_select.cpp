// Clip selection of the drawing hooks.
#include "clip_select.h"

#include "pdev.h"

// No clip path is kept yet.
void Draw_ForgetClipPath(PDEV *) {}

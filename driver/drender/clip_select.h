// Clip selection of the drawing hooks.
#pragma once

struct PDEV;

// Frees the record's copy of the last clip path and sets its segment count
// to 0.
void Draw_ForgetClipPath(PDEV *pPdev);

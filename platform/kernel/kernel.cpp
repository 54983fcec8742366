// Kernel services of the stand-in.
#include "win/windows.h"
#include "win/strsafe.h"
#include "win/wcrt.h"
#include "standin/control.h"
#include "standin/handles.h"
#include "standin/module.h"
#include "standin/paths.h"
#include "standin/strings.h"

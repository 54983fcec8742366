// Umbrella header of the stand-in's Windows interfaces. Each component of the
// stand-in adds its header here.
#pragma once

#include "windef.h"
#include "winerror.h"
#include "winbase.h"
#include "winnls.h"
#include "winsec.h"
#include "winreg.h"
#include "winuser.h"

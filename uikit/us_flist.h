// The text-mode UI kit US_FLIST, shared by fenlak and vornex.
#pragma once

#include "uikit/file_list.h"
#include "uikit/input.h"
#include "uikit/kit_memory.h"
#include "uikit/menu.h"
#include "uikit/screen_frame.h"

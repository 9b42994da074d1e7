// The renderer's services record (see RenderServices.h).
#include "render/RenderServices.h"

RenderServices g_RenderServices;

// The light built-ins' settings (see LightSettings.h).
#include "render/LightSettings.h"

LightSettings g_LightSettings = {{}, 0xFFFFFFFFu, false};

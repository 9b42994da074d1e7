// The drawing layer's services record (see DrawServices.h).
#include "draw/DrawServices.h"

DrawServices g_DrawServices;

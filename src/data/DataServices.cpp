// The data layer's services record (see DataServices.h).
#include "data/DataServices.h"

DataServices g_DataServices;

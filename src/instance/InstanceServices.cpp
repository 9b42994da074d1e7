// The instances layer's services record (see InstanceServices.h).
#include "instance/InstanceServices.h"

InstanceServices g_InstanceServices;

// The virtual machine's services record (see VmServices.h).
#include "vm/VmServices.h"

VmServices g_VmServices;

// Extension function lookup (see Extension.h).
#include "vm/Extension.h"

int Extension_FindFunction(const char*)
{
    return -1;
}

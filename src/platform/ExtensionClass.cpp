// The extension package objects (see ExtensionClass.h).
#include "platform/ExtensionClass.h"

#include <cstdio>

#include "vm/Random.h"

// Keeps a function's argument kinds within their sixteen slots, so that position 16 is ignored on
// writing and reads as a number, and gives a new package a placeholder name such as "temp42".
void CExtensionFunction::SetArgumentKind(int32_t position, int32_t kind)
{
    if (position >= 0 && position < EXTENSION_ARGUMENT_SLOTS)
        m_argumentKinds[position] = kind;
}

int32_t CExtensionFunction::ArgumentKind(int32_t position) const
{
    if (position < 0 || position >= EXTENSION_ARGUMENT_SLOTS)
        return EXTENSION_KIND_NUMBER;
    return m_argumentKinds[position];
}

CExtensionPackage::CExtensionPackage()
{
    char name[32];
    snprintf(name, sizeof name, "temp%d", static_cast<int>(Random_Below(999)));
    m_name = name;
}

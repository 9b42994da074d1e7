// The extension functions that scripts can call by name, for the built-in
// registry's name lookup. No extension package is loaded yet, so no name is
// an extension function.
#pragma once

// The index of the extension function of that name across all packages, or
// -1.
int Extension_FindFunction(const char* name);

// The object table (see Object.h).
#include "data/Object.h"

#include <string>
#include <unordered_map>

namespace {

// Maps each object index to its own copy of the name, so a lookup is one hash find and callers
// keep their buffers.
std::unordered_map<int, std::string> s_objects;

} // namespace

void Object_Reset()
{
    s_objects.clear();
}

void Object_Insert(int index, const char* name)
{
    s_objects[index] = name != nullptr ? name : "";
}

const char* Object_GetName(int index)
{
    auto it = s_objects.find(index);
    return it != s_objects.end() ? it->second.c_str() : "<undefined>";
}

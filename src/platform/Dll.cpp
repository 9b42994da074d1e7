// The table of native library functions (see Dll.h).
#include "platform/Dll.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "console/Console.h"
#include "ds/DsMap.h"
#include "ds/DsTables.h"
#include "host/HostLibrary.h"
#include "io/SaveArea.h"
#include "net/Async.h"
#include "platform/CommandLine.h"
#include "vm/ScriptValue.h"
#include "vm/ValueConvert.h"

namespace {

// Finds native functions in libraries of the game's folder and calls them with script values.
// DLL_Define resolves the path, reuses a library that is already open, looks up the entry and
// appends a record whose index is the id a script keeps. DLL_Call takes the record by that id,
// sorts the arguments into numbers and text pointers, and jumps through a table of call shapes
// built at compile time. DLL_Free closes a library but keeps its records, so other ids do not
// shift; DLL_Reset empties the table.
struct DllFunction {
    std::string path;  // the resolved absolute path
    // The handle shared by every record with the same path; null once DLL_Free has closed it,
    // which makes DLL_Call answer 0 without touching the entry.
    void* library = nullptr;
    std::string name;
    void* entry = nullptr;
    bool decorated = false;
    int32_t argCount = 0;
    bool stringArg[DLL_MAX_ARGUMENTS] = {};
    bool stringResult = false;
};

// A function's id is its index here, so records are appended and never removed one by one.
std::vector<DllFunction> s_functions;

// ---- Call shapes: each argument a double or a text pointer, in order.

struct Prepared {
    // Each argument has a slot of both kinds, starting at 0.0 and null. The shape reads the one
    // the definition asks for, so text passed for a number arrives as 0.0 and a number passed for
    // text as null.
    double number[DLL_MAX_ARGUMENTS] = {};
    const char* pointer[DLL_MAX_ARGUMENTS] = {};
};

template <unsigned Mask, size_t I>
using ArgType = std::conditional_t<((Mask >> I) & 1u) != 0, const char*, double>;

template <class T>
T Pick(const Prepared& args, size_t index)
{
    // Has to be decided at compile time: the two branches return different types, and just the one
    // matching T may be compiled.
    if constexpr (std::is_same_v<T, double>)
        return args.number[index];
    else
        return args.pointer[index];
}

// Rebuilds the native function's type from the mask and calls through it. With two arguments and
// mask 2 the type is R (*)(double, const char*). The cast takes the script's definition at its
// word, so the library's real signature has to agree.
template <class R, unsigned Mask, size_t... I>
R Invoke(void* entry, const Prepared& args, std::index_sequence<I...>)
{
    using Fn = R (*)(ArgType<Mask, I>...);
    return reinterpret_cast<Fn>(entry)(Pick<ArgType<Mask, I>>(args, I)...);
}

// Fixes the count and mask in the template, so every combination has the same outer signature and
// fits in one table.
template <class R, unsigned N, unsigned Mask>
R Shape(void* entry, const Prepared& args)
{
    return Invoke<R, Mask>(entry, args, std::make_index_sequence<N>{});
}

template <class R>
using ShapeFn = R (*)(void*, const Prepared&);

// Shapes of up to 4 arguments, every mix of kinds: the shape of N arguments
// with string mask M sits at (2^N - 1) + M.
constexpr unsigned kMixedShapes = 31;

// The argument count of slot k, the inverse of the table's layout: slot 0 has none, 1 and 2 have
// one, 3 to 6 two, 7 to 14 three, 15 to 30 four. For k = 5 the loop passes the limits 1 and 3 and
// stops at 7, giving 2.
constexpr unsigned ShapeCount(unsigned k)
{
    unsigned n = 0;
    while (k >= (2u << n) - 1)
        ++n;
    return n;
}

template <class R, size_t... K>
constexpr auto MixedTable(std::index_sequence<K...>)
{
    // A slot's mask is its distance from the first slot of its count: slot 5 holds two arguments
    // and mask 5 - 3 = 2, a number followed by text.
    return std::array<ShapeFn<R>, sizeof...(K)>{
        &Shape<R, ShapeCount(K), static_cast<unsigned>(K - ((1u << ShapeCount(K)) - 1))>...};
}

// Shapes of 5 to 16 numbers, at N - 5.
template <class R, size_t... K>
constexpr auto NumberTable(std::index_sequence<K...>)
{
    return std::array<ShapeFn<R>, sizeof...(K)>{&Shape<R, static_cast<unsigned>(K + 5), 0u>...};
}

// Picks the shape by count and mask and calls it. It checks no range itself: it relies on
// DLL_Define keeping the count between 0 and DLL_MAX_ARGUMENTS.
template <class R>
R CallShape(const DllFunction& function, const Prepared& args)
{
    static constexpr auto kMixed = MixedTable<R>(std::make_index_sequence<kMixedShapes>{});
    static constexpr auto kNumbers = NumberTable<R>(std::make_index_sequence<DLL_MAX_ARGUMENTS - 4>{});
    const int32_t n = function.argCount;
    // The string flags are not looked at here, because DLL_Define refuses text among more than 4
    // arguments.
    if (n > 4)
        return kNumbers[static_cast<size_t>(n - 5)](function.entry, args);
    unsigned mask = 0;
    for (int32_t i = 0; i < n; ++i)
        mask |= function.stringArg[i] ? 1u << i : 0u;
    // Two arguments with the second as text give mask 2 and slot 3 + 2 = 5, the slot MixedTable
    // filled for that shape.
    return kMixed[(1u << n) - 1 + mask](function.entry, args);
}

// ---- The callbacks a "RegisterCallbacks" function receives.

// A map id from the library is checked (under the map table's lock, as the
// library may call from a thread of its own): an id that names no map posts
// nothing. The event's kind is checked where it is delivered.
void CallbackPostEvent(int32_t mapId, int32_t kind)
{
    bool known = false;
    {
        // The inner block ends the lock before the event is posted, so Async_PostEvent does not
        // run with the map table locked.
        DsMutexGuard lock;
        known = DsMap_GetById(mapId) != nullptr;
    }
    if (known)
        Async_PostEvent(mapId, kind);
}

bool CallbackAddDouble(int32_t mapId, const char* key, double value)
{
    return DsMap_AddDouble(mapId, key, value);
}

bool CallbackAddString(int32_t mapId, const char* key, const char* value)
{
    return DsMap_AddString(mapId, key, value);
}

// The library receives untyped pointers in a fixed order: post event, create map, add double, add
// string. Their order and signatures are a contract with existing libraries and cannot change.
void HandCallbacks(void* entry)
{
    using Register = void (*)(void*, void*, void*, void*);
    reinterpret_cast<Register>(entry)(
        reinterpret_cast<void*>(CallbackPostEvent), reinterpret_cast<void*>(DsMap_CreateWithEntries),
        reinterpret_cast<void*>(CallbackAddDouble), reinterpret_cast<void*>(CallbackAddString));
}

// ---- Library names

bool EndsWithDll(const std::string& name)
{
    if (name.size() < 4)
        return false;
    std::string tail = name.substr(name.size() - 4);
    // Compares without regard to case, so "Foo.DLL" counts. The unsigned char cast matters because
    // tolower is undefined for negative values other than EOF.
    for (char& c : tail)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return tail == ".dll";
}

// Expects backslashes already turned into "/". An empty name counts as refused, and any ":" does,
// which covers drive letters such as "C:".
bool ClimbsOrIsAbsolute(const std::string& name)
{
    if (name.empty() || name[0] == '/' || name.find(':') != std::string::npos)
        return true;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        // Compares whole path parts, so "a/../b" is refused while "a..b" passes.
        if (name.compare(start, end - start, "..") == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// A plain prefix test: the folder must end in "/", or "/game" would also match "/gamedata/x".
bool Within(const std::string& path, const char* folder)
{
    const size_t n = strlen(folder);
    return n > 0 && path.compare(0, n, folder) == 0;
}

// The real path of the candidate when it is a readable file inside the
// bundle and outside the save area.
bool Candidate(const std::string& bundle, const std::string& relative, std::string* found)
{
    // Joined without a separator, so the bundle path has to bring its own trailing "/".
    const std::string joined = bundle + relative;
    char real[PATH_MAX];
    if (realpath(joined.c_str(), real) == nullptr)
        return false;
    const std::string path = real;
    char realBundle[PATH_MAX];
    // Both sides are resolved before comparing, so a symbolic link inside the bundle that leads
    // out of it is judged by where it leads.
    if (realpath(bundle.c_str(), realBundle) == nullptr)
        return false;
    std::string root = realBundle;
    if (root.back() != '/')
        root += '/';
    if (!Within(path, root.c_str()))
        return false;
    const char* save = SaveArea_Root();
    // With no save area, or one that does not exist yet, there is nothing to exclude and this
    // check is passed over.
    if (save[0] != '\0') {
        char realSave[PATH_MAX];
        if (realpath(save, realSave) != nullptr && Within(path + "/", (std::string(realSave) + "/").c_str()))
            return false;
    }
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    fclose(file);
    *found = path;
    return true;
}

}  // namespace

bool DLL_ResolveLibrary(const char* path, char* destination, size_t size)
{
    if (path == nullptr || size == 0)
        return false;
    std::string name = path;
    for (char& c : name)
        c = c == '\\' ? '/' : c;
    if (ClimbsOrIsAbsolute(name)) {
        DebugConsole->Output("DLL: library %s refused: only libraries of the game's folder load\n", path);
        return false;
    }
    const std::string bundle = SaveArea_Bundle();
    if (bundle.empty()) {
        DebugConsole->Output("DLL: library %s refused: no game folder\n", path);
        return false;
    }
    std::vector<std::string> candidates;
    // For "ext/foo.dll" the order is "ext/foo.so", "ext/libfoo.so", then the name as given. Any
    // other name is tried just as it stands.
    if (EndsWithDll(name)) {
        const std::string stem = name.substr(0, name.size() - 4);
        const size_t slash = stem.rfind('/');
        const std::string folder = slash == std::string::npos ? "" : stem.substr(0, slash + 1);
        const std::string base = stem.substr(folder.size());
        candidates = {stem + ".so", folder + "lib" + base + ".so"};
    }
    candidates.push_back(name);
    for (const std::string& candidate : candidates) {
        std::string found;
        // A path that does not fit with its terminator is passed over like a missing one, so the
        // destination is never cut short.
        if (Candidate(bundle, candidate, &found) && found.size() < size) {
            memcpy(destination, found.c_str(), found.size() + 1);
            return true;
        }
    }
    DebugConsole->Output("DLL: library %s not found in the game's folder\n", path);
    return false;
}

int32_t DLL_Define(const char* path, const char* name, int32_t convention, int32_t argCount, const int32_t* stringFlags,
                   int32_t resultIsString)
{
    (void)convention;
    const char* shownName = name != nullptr ? name : "";
    // Checked before anything is stored, as the record's flag array has room for DLL_MAX_ARGUMENTS
    // entries.
    if (argCount > DLL_MAX_ARGUMENTS) {
        DebugConsole->Output("ERROR :: DLL_Define :: function %s has too many parameters (limit 16) - has %d\n",
                             shownName, argCount);
        return -1;
    }
    if (argCount < 0)
        argCount = 0;
    bool anyString = false;
    for (int32_t i = 0; i < argCount; ++i)
        anyString = anyString || stringFlags[i] != 0;
    if (argCount > 4 && anyString) {
        DebugConsole->Output(
            "ERROR :: DLL_Define :: function %s has more than 4 parameters and they are not all numbers\n", shownName);
        return -1;
    }
    char resolved[PATH_MAX];
    if (name == nullptr || !DLL_ResolveLibrary(path, resolved, sizeof resolved))
        return -1;

    void* library = nullptr;
    // The last record of the path decides. After DLL_Free the older ones hold null, so the library
    // is opened again, and later definitions find the new handle.
    for (const DllFunction& function : s_functions) {
        if (function.path == resolved)
            library = function.library;
    }
    if (library == nullptr) {
        // Cleared so that the code reported below is not left over from an earlier call.
        errno = 0;
        library = HostLibrary_Open(resolved);
        if (library == nullptr) {
            ReleaseConsole->Output("LoadLibraryA failed with error code %d\n", errno);
            DebugConsole->Output("DLL: %s\n", HostLibrary_LastError());
            return -1;
        }
    }
    DllFunction function;
    function.path = resolved;
    function.library = library;
    function.name = name;
    function.entry = HostLibrary_Find(library, name);
    if (function.entry == nullptr) {
        int32_t bytes = 0;
        // The 32-bit stdcall name carries the bytes of its arguments, 4 for a pointer and 8 for a
        // double: text and a number make "_name@12".
        for (int32_t i = 0; i < argCount; ++i)
            bytes += stringFlags[i] != 0 ? 4 : 8;
        char decorated[512];
        const int length = snprintf(decorated, sizeof decorated, "_%s@%d", name, bytes);
        if (length > 0 && static_cast<size_t>(length) < sizeof decorated) {
            function.entry = HostLibrary_Find(library, decorated);
            function.decorated = true;
        }
    }
    if (function.entry == nullptr)
        return -1;
    function.argCount = argCount;
    for (int32_t i = 0; i < argCount; ++i)
        function.stringArg[i] = stringFlags[i] != 0;
    function.stringResult = resultIsString != 0;
    void* const entry = function.entry;
    s_functions.push_back(std::move(function));
    // Called as soon as it is defined, for any name containing this text, with the four callbacks
    // in place of the declared arguments. The record is already stored by then.
    if (strstr(name, "RegisterCallbacks") != nullptr)
        HandCallbacks(entry);
    return static_cast<int32_t>(s_functions.size() - 1);
}

void DLL_Call(int32_t id, int32_t argCount, const ScriptValue* args, ScriptValue* result)
{
    // The old value is released before its fields are overwritten. Number 0 is then the answer for
    // every early return below: an unknown id, a wrong argument count, a freed library or disabled
    // calls.
    ReleaseValue(result);
    result->real = 0.0;
    result->flags = 0;
    result->kind = KIND_NUMBER;
    if (id < 0 || static_cast<size_t>(id) >= s_functions.size())
        return;
    const DllFunction& function = s_functions[static_cast<size_t>(id)];
    if (argCount != function.argCount || function.library == nullptr)
        return;
    Prepared prepared;
    for (int32_t i = 0; i < argCount; ++i) {
        const ScriptValue& value = args[i];
        const uint32_t kind = value.kind & KIND_MASK;
        if (kind == KIND_NUMBER || kind == KIND_INT32 || kind == KIND_INT64 || kind == KIND_BOOL)
            prepared.number[i] = GetArgReal(args, i);
        if (kind == KIND_PTR)
            prepared.pointer[i] = static_cast<const char*>(value.ptr);
        else if (kind == KIND_STRING)
            prepared.pointer[i] = StringValueText(&value);
    }
    if (CommandLine.externalCallsDisabled)
        return;
    if (function.stringResult) {
        const char* text = CallShape<const char*>(function, prepared);
        // A null text becomes an empty string, so a string function that is called always leaves a
        // string.
        SetStringValue(result, text != nullptr ? text : "");
    } else {
        result->real = CallShape<double>(function, prepared);
    }
}

void DLL_Free(const char* path)
{
    char resolved[PATH_MAX];
    if (path == nullptr || !DLL_ResolveLibrary(path, resolved, sizeof resolved))
        return;
    void* freed = nullptr;
    for (DllFunction& function : s_functions) {
        if (function.path != resolved || function.library == nullptr)
            continue;
        // Closes the handle at its first live record and clears it in all of them, so a shared
        // library is closed once and no record keeps a dead handle.
        if (freed == nullptr) {
            freed = function.library;
            HostLibrary_Close(freed);
        }
        function.library = nullptr;
    }
}

void DLL_Reset()
{
    // Ids start from 0 again, so one kept from before may later name a different function.
    s_functions.clear();
}

// The extension packages (see Extension.h).
#include "platform/Extension.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "data/Constants.h"
#include "data/GameDataBlock.h"
#include "console/Console.h"
#include "instance/Instance.h"
#include "platform/Dll.h"
#include "platform/ExtensionClass.h"
#include "vm/RuntimeError.h"
#include "vm/Script.h"
#include "vm/ScriptValue.h"

namespace {

// Reads the extension chunk into packages of files and functions, defines the functions with the
// native library layer and routes calls to them by id. Extension_Load comes first, then
// Extension_Prepare, which fills s_dllIndex and s_callKind; before that the tables are empty and
// calls by id are refused. RunFunctions serves both the start and the end of the game, trying a
// script before a function of the package. s_packages owns the whole tree, so a pointer from
// Extension_Package is valid only until the slot is dropped or Extension_Free runs.
const char kMakerPackage[] = "NimboGames";

std::vector<std::unique_ptr<CExtensionPackage>> s_packages;
// The highest id among the kept packages' functions, and by id the DLL
// function index and the call kind (-1 none, 0 a DLL function).
int32_t s_highestId = 0;
// Both tables are indexed by function id and have s_highestId + 1 entries once prepared.
std::vector<int32_t> s_dllIndex;
std::vector<int32_t> s_callKind;

constexpr int32_t kCallNone = -1;
constexpr int32_t kCallDll = 0;

// Ids come from the file and size the tables: one outside 0..2^20 is
// reported and its function never called.
constexpr int32_t kHighestKeptId = 1 << 20;

bool IdKept(int32_t id)
{
    // Both ends are included: 0 and 1048576 are kept, -1 and 1048577 are not.
    return id >= 0 && id <= kHighestKeptId;
}

bool ReadText(const DataReader& reader, uint32_t reference, std::string* out, const char* what)
{
    const char* text = nullptr;
    if (!reader.Text(reference, &text, what))
        return false;
    *out = text != nullptr ? text : "";
    return true;
}

int32_t ClampCount(uint32_t count)
{
    // Without the cap a count of 0x80000000 would turn negative, and SetLength would make an empty
    // array that the caller's loop then indexes.
    return count > static_cast<uint32_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(count);
}

bool ReadFunction(const DataReader& reader, uint32_t record, CExtensionFunction* function)
{
    // The fixed part is checked as a whole before the raw reads: name at 0, id at 4, kind at 8,
    // return kind at 12, external name at 16, argument count at 20. The argument kinds follow from
    // 24.
    if (!reader.Range(record, 24, "function record"))
        return false;
    uint32_t argCount = DataReader::RawU32(record + 20);
    if (!ReadText(reader, DataReader::RawU32(record), &function->m_name, "function name") ||
        !ReadText(reader, DataReader::RawU32(record + 16), &function->m_externalName, "external name"))
        return false;
    function->m_id = DataReader::RawI32(record + 4);
    function->m_kind = DataReader::RawI32(record + 8);
    function->m_returnKind = DataReader::RawI32(record + 12);
    // The full count is kept even when the kinds are cut: with 20 arguments, 16 kinds are read and
    // m_argumentCount stays 20.
    function->m_argumentCount = ClampCount(argCount);
    // Only the kinds that are kept are read; a larger count stays for the
    // definition to refuse.
    const uint32_t kept = argCount < EXTENSION_ARGUMENT_SLOTS ? argCount : EXTENSION_ARGUMENT_SLOTS;
    if (!reader.Range(record + 24, 4ull * kept, "argument kinds"))
        return false;
    for (uint32_t m = 0; m < kept; ++m)
        function->SetArgumentKind(static_cast<int32_t>(m), DataReader::RawI32(record + 24 + 4 * m));
    return true;
}

bool ReadFile(const DataReader& reader, uint32_t record, CExtensionFile* file)
{
    uint32_t count = 0;
    uint32_t entries = 0;
    // The finalisation name at 4 comes before the initialisation name at 8; swapping them would
    // run each function at the wrong end of the game.
    if (!reader.Range(record, 16, "file record") ||
        !ReadText(reader, DataReader::RawU32(record), &file->m_fileName, "file name") ||
        !ReadText(reader, DataReader::RawU32(record + 4), &file->m_finalName, "finalisation name") ||
        !ReadText(reader, DataReader::RawU32(record + 8), &file->m_initName, "initialisation name") ||
        !reader.List(record + 16, &count, &entries, "function list"))
        return false;
    file->m_kind = DataReader::RawI32(record + 12);
    file->m_functions.SetLength(ClampCount(count));
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t offset = DataReader::RawU32(entries + 4 * k);
        // A zero offset leaves the default function in its slot, so the other functions keep their
        // positions.
        if (offset != 0 && !ReadFunction(reader, offset, &file->m_functions[static_cast<int32_t>(k)]))
            return false;
    }
    return true;
}

bool ReadPackage(const DataReader& reader, uint32_t record, CExtensionPackage* package)
{
    uint32_t count = 0;
    uint32_t entries = 0;
    // Three text references fill the first 12 bytes and the file list starts right after them. The
    // name read here replaces the constructor's temporary one.
    if (!reader.Range(record, 12, "package record") ||
        !ReadText(reader, DataReader::RawU32(record), &package->m_name, "package name") ||
        !ReadText(reader, DataReader::RawU32(record + 4), &package->m_secondText, "package text") ||
        !ReadText(reader, DataReader::RawU32(record + 8), &package->m_thirdText, "package text") ||
        !reader.List(record + 12, &count, &entries, "file list"))
        return false;
    package->m_files.SetLength(ClampCount(count));
    for (uint32_t j = 0; j < count; ++j) {
        const uint32_t offset = DataReader::RawU32(entries + 4 * j);
        if (offset != 0 && !ReadFile(reader, offset, &package->m_files[static_cast<int32_t>(j)]))
            return false;
    }
    return true;
}

template <class Visit>
void ForEachFunction(const CExtensionPackage& package, Visit visit)
{
    for (int32_t j = 0; j < package.m_files.Count(); ++j) {
        const CExtensionFile& file = package.m_files[j];
        for (int32_t k = 0; k < file.m_functions.Count(); ++k)
            visit(file, file.m_functions[k]);
    }
}

const CExtensionFunction* FindInPackage(const CExtensionPackage& package, const std::string& name)
{
    for (int32_t j = 0; j < package.m_files.Count(); ++j) {
        const CExtensionFile& file = package.m_files[j];
        for (int32_t k = 0; k < file.m_functions.Count(); ++k) {
            // The comparison is exact, case included, and the first match in file order wins.
            if (file.m_functions[k].m_name == name)
                return &file.m_functions[k];
        }
    }
    return nullptr;
}

void DefineFunction(const CExtensionFile& file, CExtensionFunction& function)
{
    if (!IdKept(function.m_id))
        return;
    int32_t stringFlags[EXTENSION_ARGUMENT_SLOTS + 1] = {};
    // Each kind is reduced to a flag: kinds 1, 2, 1 become 1, 0, 1, and unused slots, which hold
    // the number kind, become 0.
    for (int32_t m = 0; m < EXTENSION_ARGUMENT_SLOTS; ++m)
        stringFlags[m] = function.ArgumentKind(m) == EXTENSION_KIND_STRING ? 1 : 0;
    const int32_t resultIsString = function.m_returnKind == EXTENSION_KIND_STRING ? 1 : 0;
    const int32_t convention = function.m_kind == EXTENSION_KIND_CDECL ? 0 : 1;
    const int32_t index = DLL_Define(file.m_fileName.c_str(), function.m_externalName.c_str(), convention,
                                     function.m_argumentCount, stringFlags, resultIsString);
    // A failed definition is stored as -1 but still marked as a DLL function, so calling it
    // succeeds with the number 0 rather than counting as an unknown id. When two functions share
    // an id, the later one replaces the earlier.
    s_dllIndex[static_cast<size_t>(function.m_id)] = index;
    s_callKind[static_cast<size_t>(function.m_id)] = kCallDll;
}

bool RunFunctions(bool initialisation)
{
    for (const auto& package : s_packages) {
        if (package == nullptr)
            continue;
        for (int32_t j = 0; j < package->m_files.Count(); ++j) {
            const CExtensionFile& file = package->m_files[j];
            const std::string& name = initialisation ? file.m_initName : file.m_finalName;
            if (name.empty())
                continue;
            // Each named function gets its own temporary instance, which a script receives as both
            // of its instances.
            CInstance* instance = Instance_Create(0.0f, 0.0f, 0, 0, false);
            ScriptValue result;
            // The result starts as a valid number because a refused call leaves it untouched and
            // ReleaseValue reads it below.
            result.real = 0.0;
            result.kind = KIND_NUMBER;
            bool ran = true;
            const int32_t script = Script_FindByName(name.c_str());
            if (script >= 0) {
                if (!Script_Execute(script, instance, instance, &result, nullptr)) {
                    ShowErrorMessage(RuntimeError_LastText(), true);
                    ran = false;
                }
            } else if (const CExtensionFunction* function = FindInPackage(*package, name)) {
                // Only a name found nowhere is a failure; a library that did not load does not
                // stop the run.
                Extension_CallFunction(function->m_id, 0, nullptr, &result);
            } else {
                char message[1024];
                snprintf(message, sizeof message,
                         initialisation ? "Could not locate initialization function %s"
                                        : "Could not locate finalization function %s",
                         name.c_str());
                ShowErrorMessage(message, true);
                ran = false;
            }
            ReleaseValue(&result);
            Instance_Delete(instance);
            // The return waits until here so that the result and the instance are released on
            // failure too. Files after the failing one are not run.
            if (!ran)
                return false;
        }
    }
    return true;
}

}  // namespace

bool Extension_Load(uint32_t payload, uint32_t length)
{
    Extension_Free();
    const DataReader reader("EXTN");
    uint32_t count = 0;
    uint32_t entries = 0;
    if (!reader.ChunkList(payload, length, &count, &entries))
        return false;
    // Every slot starts null and stays so for a zero offset, which is why the loops over
    // s_packages test for null.
    s_packages.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = DataReader::RawU32(entries + 4 * i);
        if (offset == 0)
            continue;
        s_packages[i] = std::make_unique<CExtensionPackage>();
        if (!ReadPackage(reader, offset, s_packages[i].get()))
            return false;
    }
    return true;
}

bool Extension_Prepare()
{
    for (auto& package : s_packages) {
        if (package == nullptr)
            continue;
        // Dropping a package empties its slot without moving the others: of three packages with
        // this one second, the count stays 3 and slot 1 is null.
        if (package->m_name == kMakerPackage) {
            package.reset();
            continue;
        }
        for (int32_t j = 0; j < package->m_files.Count(); ++j) {
            const CExtensionFile& file = package->m_files[j];
            for (int32_t c = 0; c < file.m_constants.Count(); ++c)
                Constant_AddFromText(file.m_constants[c].m_name.c_str(), file.m_constants[c].m_value.c_str());
        }
    }
    // The highest id has to be known before anything is defined, because DefineFunction writes
    // into the tables by id. Ids 3 and 7 give tables of eight entries; with no function at all
    // there is one entry, marked as none.
    s_highestId = 0;
    for (const auto& package : s_packages) {
        if (package != nullptr)
            ForEachFunction(*package, [](const CExtensionFile&, const CExtensionFunction& function) {
                if (!IdKept(function.m_id))
                    DebugConsole->Output("Extension function %s has the id %d, outside 0 to %d: not defined\n",
                                         function.m_name.c_str(), function.m_id, kHighestKeptId);
                else if (function.m_id > s_highestId)
                    s_highestId = function.m_id;
            });
    }
    s_dllIndex.assign(static_cast<size_t>(s_highestId) + 1, -1);
    s_callKind.assign(static_cast<size_t>(s_highestId) + 1, kCallNone);
    for (auto& package : s_packages) {
        if (package == nullptr)
            continue;
        for (int32_t j = 0; j < package->m_files.Count(); ++j) {
            CExtensionFile& file = package->m_files[j];
            for (int32_t k = 0; k < file.m_functions.Count(); ++k) {
                // The back pointer stays valid because the package lives on the heap, whatever
                // happens to the vector.
                file.m_functions[k].m_package = package.get();
                DefineFunction(file, file.m_functions[k]);
            }
        }
    }
    return true;
}

bool Extension_RunInitFunctions()
{
    return RunFunctions(true);
}

bool Extension_RunFinalFunctions()
{
    return RunFunctions(false);
}

int Extension_FindFunction(const char* name)
{
    if (name == nullptr)
        return -1;
    for (const auto& package : s_packages) {
        if (package == nullptr)
            continue;
        if (const CExtensionFunction* function = FindInPackage(*package, name))
            return function->m_id;
    }
    return -1;
}

bool Extension_CallFunction(int32_t index, int32_t argCount, ScriptValue* args, ScriptValue* result)
{
    // Before preparation s_highestId is 0 and the tables are empty, so the size test is what
    // refuses id 0.
    if (index < 0 || index > s_highestId || static_cast<size_t>(index) >= s_callKind.size())
        return false;
    // Ids may have gaps: with only 3 and 7 defined, 5 is in range but has no function.
    if (s_callKind[static_cast<size_t>(index)] != kCallDll)
        return false;
    DLL_Call(s_dllIndex[static_cast<size_t>(index)], argCount, args, result);
    return true;
}

int32_t Extension_PackageCount()
{
    // Counts slots, including the null ones.
    return static_cast<int32_t>(s_packages.size());
}

const CExtensionPackage* Extension_Package(int32_t slot)
{
    if (slot < 0 || slot >= Extension_PackageCount())
        return nullptr;
    return s_packages[static_cast<size_t>(slot)].get();
}

void Extension_Free()
{
    // Only this file's state goes; definitions already made through DLL_Define are not withdrawn
    // here.
    s_packages.clear();
    s_highestId = 0;
    s_dllIndex.clear();
    s_callKind.clear();
}

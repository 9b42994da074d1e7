// Extension packages: the EXTN chunk (see ExtensionChunk.h).
#include "datafile/ExtensionChunk.h"

namespace {

// Writes a list of count zero offsets; returns the position of the first.
int32_t OffsetList(IAssetChunkOut* out, int32_t count)
{
    // The count goes out before the position is taken, so the result points at the first offset
    // slot. For an empty list it is simply where the next data goes, and the callers patch nothing
    // there.
    out->U32(static_cast<uint32_t>(count));
    const int32_t first = out->Size();
    for (int32_t i = 0; i < count; ++i)
        out->U32(0);
    return first;
}

// How many of the list's items name the owner in their field.
template <class T>
int32_t CountOwned(const DescList<T>& list, int32_t T::*field, int32_t owner)
{
    int32_t count = 0;
    for (int32_t i = 0; i < list.Count(); ++i)
        count += list[i].*field == owner ? 1 : 0;
    return count;
}

// The fields go out in the chunk's order, which puts the external name after the return kind.
void WriteFunction(const DescExtensionFunction& function, IAssetChunkOut* out)
{
    out->Text(function.name);
    out->U32(static_cast<uint32_t>(function.id));
    out->U32(static_cast<uint32_t>(function.kind));
    out->U32(static_cast<uint32_t>(function.returnKind));
    out->Text(function.externalName);
    out->U32(static_cast<uint32_t>(function.argCount));
    // Bounded by the same 17 at which Desc_AddExtensionFunction stops copying, so a function with
    // 3 arguments is followed by three kinds.
    const int32_t kinds = function.argCount < 17 ? function.argCount : 17;
    for (int32_t m = 0; m < kinds; ++m)
        out->U32(static_cast<uint32_t>(function.argKinds[m]));
}

}  // namespace

int32_t Desc_AddExtensionPackage(GameDescription* game, const char* name)
{
    game->extensionPackages.Push(DescExtensionPackage{name});
    return game->extensionPackages.Count() - 1;
}

int32_t Desc_AddExtensionFile(GameDescription* game, const char* fileName, const char* initName, const char* finalName)
{
    // The owner is stored as an index into extensionPackages, so the package has to be added
    // before its files.
    game->extensionFiles.Push(DescExtensionFile{game->extensionPackages.Count() - 1, fileName, initName, finalName});
    return game->extensionFiles.Count() - 1;
}

int32_t Desc_AddExtensionFunction(GameDescription* game, const char* name, const char* externalName, int32_t id,
                                  int32_t kind, int32_t returnKind, int32_t argCount, const int32_t* argKinds)
{
    DescExtensionFunction function{};
    // Tied to the file added last, so add a file's functions before the next file.
    function.file = game->extensionFiles.Count() - 1;
    function.name = name;
    function.externalName = externalName;
    function.id = id;
    function.kind = kind;
    function.returnKind = returnKind;
    function.argCount = argCount;
    // With a null argKinds nothing is copied and the kinds keep the values from the initialisation
    // above.
    for (int32_t m = 0; m < argCount && m < 17 && argKinds != nullptr; ++m)
        function.argKinds[m] = argKinds[m];
    game->extensionFunctions.Push(function);
    return game->extensionFunctions.Count() - 1;
}

bool EXTN_Write(const GameDescription* game, IAssetChunkOut* out, DescError*)
{
    // Where a package lands is known only once those before it are written, so the slots start as
    // zeros and are patched one by one.
    const int32_t packages = OffsetList(out, game->extensionPackages.Count());
    for (int32_t p = 0; p < game->extensionPackages.Count(); ++p) {
        out->Patch(packages + 4 * p, static_cast<uint32_t>(out->Size()));
        out->Text(game->extensionPackages[p].name);
        out->U32(0);
        out->U32(0);
        // CountOwned must use the same ownership test as the loop below, or the slots and the
        // patches would no longer match.
        const int32_t files = OffsetList(out, CountOwned(game->extensionFiles, &DescExtensionFile::package, p));
        // Counts only this package's files, while f runs over all of them. With files owned by
        // packages 0, 0, 1, file 2 takes slot 0 of package 1.
        int32_t fileSlot = 0;
        for (int32_t f = 0; f < game->extensionFiles.Count(); ++f) {
            const DescExtensionFile& file = game->extensionFiles[f];
            if (file.package != p)
                continue;
            out->Patch(files + 4 * fileSlot++, static_cast<uint32_t>(out->Size()));
            out->Text(file.fileName);
            // The finalisation name goes first here, the reverse of the parameter order in
            // Desc_AddExtensionFile.
            out->Text(file.finalName);
            out->Text(file.initName);
            out->U32(0);
            // Functions name their owner by its index in the whole file list, hence f and not
            // fileSlot.
            const int32_t functions =
                OffsetList(out, CountOwned(game->extensionFunctions, &DescExtensionFunction::file, f));
            int32_t functionSlot = 0;
            for (int32_t k = 0; k < game->extensionFunctions.Count(); ++k) {
                if (game->extensionFunctions[k].file != f)
                    continue;
                out->Patch(functions + 4 * functionSlot++, static_cast<uint32_t>(out->Size()));
                WriteFunction(game->extensionFunctions[k], out);
            }
        }
    }
    return true;
}

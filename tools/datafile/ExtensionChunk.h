// Extension packages of a description and their EXTN chunk.
//
// What is written: {package count, package offsets}, each package {name,
// two further texts (0), file count, file offsets}, each file {file name,
// finalisation name, initialisation name, kind 0, function count, function
// offsets}, each function {name, id, kind, return kind, external name,
// argument count, argument kinds}. Every offset counts from the file's
// first byte. The chunk is written only for a description with packages.
#pragma once

#include <cstdint>

#include "datafile/AssetChunks.h"

// Adds a package; its index. Files join the last package added, functions
// the last file (texts are not copied).
int32_t Desc_AddExtensionPackage(GameDescription* game, const char* name);
int32_t Desc_AddExtensionFile(GameDescription* game, const char* fileName, const char* initName, const char* finalName);
// The argument kinds (1 a string, 2 a number) of the first argCount
// positions, at most 17 of them, are copied.
int32_t Desc_AddExtensionFunction(GameDescription* game, const char* name, const char* externalName, int32_t id,
                                  int32_t kind, int32_t returnKind, int32_t argCount, const int32_t* argKinds);

bool EXTN_Write(const GameDescription* game, IAssetChunkOut* out, DescError* error);

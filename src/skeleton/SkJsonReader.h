// The reader of skeleton JSON texts into skeleton data.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct SkAtlas;
struct SkSkeletonData;

// Reads skeleton JSON texts; region and mesh attachments take their regions
// from the atlas it is bound to (not owned). The text of the last failure
// stays in error.
struct SkJsonReader {
    const SkAtlas* atlas = nullptr;
    float scale = 1;  // applied to lengths and positions
    std::string error;
    // What the last text read holds that posing does not apply, one line
    // each (e.g. "event 'step': audio"), in the order met.
    std::vector<std::string> notApplied;
};

SkJsonReader* SkJsonReader_Create(const SkAtlas* atlas);
// The data read from length bytes of JSON text; null on failure, the reason
// in reader->error.
SkSkeletonData* SkJsonReader_ReadSkeletonData(SkJsonReader* reader, const char* json, size_t length);
void SkJsonReader_Dispose(SkJsonReader* reader);

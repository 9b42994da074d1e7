// Mesh attachments: textured triangles over vertices that bones move, or a
// linked mesh showing its own region over its parent's geometry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "skeleton/SkColor.h"
#include "skeleton/SkVertexAttachment.h"

struct SkAtlasRegion;

struct SkMeshAttachment : SkVertexAttachment {
    std::string path;
    SkColor color;
    const SkAtlasRegion* region = nullptr;
    std::vector<float> regionUVs;     // as in the file: 0..1 within the region
    std::vector<float> uvs;           // in the page (SkMeshAttachment_UpdateUVs)
    std::vector<uint16_t> triangles;  // vertex indexes, three per triangle
    int hullLength = 0;               // floats of the hull's vertices (vertex count x 2)
    float width = 0, height = 0;
    // A linked mesh shares its parent's geometry (copied here) and shows
    // its own region; null for a mesh of its own.
    const SkMeshAttachment* parentMesh = nullptr;
    SkMeshAttachment() : SkVertexAttachment(SkAttachmentType::Mesh) {}
};

// The page texture coordinates of a mesh from its region coordinates.
void SkMeshAttachment_UpdateUVs(SkMeshAttachment* attachment);

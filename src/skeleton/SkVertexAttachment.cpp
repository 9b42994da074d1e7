// World vertices of vertex attachments: in the slot's bone's space, or
// weighted over several bones, with the slot's deforms applied.
#include "skeleton/SkVertexAttachment.h"

#include "skeleton/SkSkeleton.h"

// Turns count floats of stored positions into world x, y pairs, writing one pair to out every
// stride floats. With no bones list, each position goes through the matrix of the slot's own bone;
// otherwise a vertex is the weighted sum of its positions under several of the skeleton's bones.
// The bone matrices are read as they stand, so they have to be up to date before the call.
void SkVertexAttachment_ComputeWorldVertices(const SkVertexAttachment* attachment, const SkSlot* slot, int start,
                                             int count, float* out, int offset, int stride)
{
    const std::vector<float>* deform = nullptr;
    if (slot->attachment == attachment && !slot->deform.empty()) {
        // Unweighted: whole positions; weighted: an x, y offset per weight.
        size_t expected = attachment->bones.empty() ? attachment->vertices.size() : attachment->vertices.size() / 3 * 2;
        // A deform of any other length is ignored, which keeps f below inside it: two weights take
        // 6 floats of vertices and 4 of deform.
        if (slot->deform.size() == expected)
            deform = &slot->deform;
    }
    const std::vector<float>& v = attachment->bones.empty() && deform ? *deform : attachment->vertices;
    if (attachment->bones.empty()) {
        const SkBone* bone = slot->bone;
        for (int i = start; i + 1 < start + count && i + 1 < int(v.size()); i += 2) {
            out[offset] = bone->a * v[i] + bone->b * v[i + 1] + bone->worldX;
            out[offset + 1] = bone->c * v[i] + bone->d * v[i + 1] + bone->worldY;
            offset += stride;
        }
        return;
    }
    // Weighted: skip the weights of the vertices before start.
    const std::vector<int>& bones = attachment->bones;
    const auto& skeletonBones = slot->bone->skeleton->bones;
    size_t b = 0, w = 0;
    for (int skip = 0; skip < start && b < bones.size(); skip += 2) {
        int n = bones[b];
        b += size_t(n) + 1;
        w += size_t(n) * 3;
    }
    // A weight takes three floats in vertices but two in the deform: once a vertex with two bones
    // is skipped, w is 6 and f is 4.
    size_t f = w / 3 * 2;
    for (int i = start; i < start + count && b < bones.size(); i += 2) {
        int n = bones[b++];
        float wx = 0, wy = 0;
        for (int k = 0; k < n; k++, b++, w += 3, f += 2) {
            const SkBone* bone = skeletonBones[bones[b]].get();
            float x = v[w], y = v[w + 1], weight = v[w + 2];
            if (deform)
                x += (*deform)[f], y += (*deform)[f + 1];
            wx += (bone->a * x + bone->b * y + bone->worldX) * weight;
            wy += (bone->c * x + bone->d * y + bone->worldY) * weight;
        }
        out[offset] = wx;
        out[offset + 1] = wy;
        offset += stride;
    }
}

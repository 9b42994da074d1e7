// An R-tree over 2-D integer rectangles whose leaves hold data values (the
// collision tree holds instance pointers): insertion by least enlargement
// with the quadratic split, removal with reinsertion of underfull nodes,
// depth-first search by rectangle and by line.
//
// Invariants: every node but the root holds MinNodes..MaxNodes branches; a
// branch's rectangle covers everything below it; leaves are level 0 and
// every leaf is at the same depth. Rectangles are inclusive on every side.
// Nodes come from a pool of blocks of a fixed number of nodes with a free
// list, so inserting and removing allocate only when the pool runs dry.
// Main thread only.
#pragma once

#include <cstdint>

#include "vm/MemoryManager.h"

template <class Data, class Coord, class Area, int MaxNodes, int MinNodes>
class RTree {
public:
    struct Rect {
        Coord minX, minY, maxX, maxY;
    };
    struct Node;
    struct Branch {
        Rect rect;
        Node* child;
        Data data;
    };
    struct Node {
        int count;
        int level;  // 0: a leaf
        Branch branch[MaxNodes];
    };

    explicit RTree(int blockSize) : m_blockSize(blockSize < 1 ? 1 : blockSize)
    {
        m_root = TakeNode();
        m_root->level = 0;
    }
    ~RTree()
    {
        MemFree(m_listed);
        while (m_blocks != nullptr) {
            Block* next = m_blocks->next;
            MemFree(m_blocks);
            m_blocks = next;
        }
    }
    RTree(const RTree&) = delete;
    RTree& operator=(const RTree&) = delete;

    static bool Overlap(const Rect& a, const Rect& b)
    {
        return a.maxX >= b.minX && b.maxX >= a.minX && a.maxY >= b.minY && b.maxY >= a.minY;
    }

    void InsertRect(const Rect& rect, Data data)
    {
        Branch branch{rect, nullptr, data};
        InsertAtLevel(branch, 0);
    }

    // Removes the entry holding data (by identity) found under rect; with
    // retry, a miss is tried again under the cover of the whole tree. False
    // when the entry was not found.
    bool RemoveRect(const Rect& rect, Data data, bool retry)
    {
        if (RemoveUnder(rect, data))
            return true;
        return retry && m_root->count > 0 && RemoveUnder(NodeCover(m_root), data);
    }

    // Hands every leaf entry whose rectangle overlaps rect (edges inclusive)
    // to fn(data), depth first in branch order, until fn answers false.
    // Returns the number of entries handed over.
    template <class Fn>
    int Search(const Rect& rect, Fn&& fn) const
    {
        int count = 0;
        SearchNode(m_root, rect, fn, &count);
        return count;
    }

    // The same for the entries a line from (x1, y1) to (x2, y2) may cross:
    // a coarse filter that may pass boxes near the line, never loses one
    // it touches; the caller's own line test decides.
    template <class Fn>
    int SearchLine(float x1, float y1, float x2, float y2, Fn&& fn) const
    {
        if (x2 < x1) {
            float swap = x1;
            x1 = x2;
            x2 = swap;
            swap = y1;
            y1 = y2;
            y2 = swap;
        }
        int count = 0;
        SearchLineNode(m_root, x1, y1, x2, y2, fn, &count);
        return count;
    }

    const Node* Root() const { return m_root; }
    // Nodes handed out and not yet back in the pool.
    int NodesInUse() const { return m_inUse; }

    static Rect NodeCover(const Node* node)
    {
        Rect cover = node->branch[0].rect;
        for (int i = 1; i < node->count; ++i)
            cover = Combine(cover, node->branch[i].rect);
        return cover;
    }

private:
    struct Block {
        Block* next;
    };

    static Rect Combine(const Rect& a, const Rect& b)
    {
        return {a.minX < b.minX ? a.minX : b.minX, a.minY < b.minY ? a.minY : b.minY, a.maxX > b.maxX ? a.maxX : b.maxX,
                a.maxY > b.maxY ? a.maxY : b.maxY};
    }
    static Area AreaOf(const Rect& r)
    {
        return static_cast<Area>(r.maxX - r.minX) * static_cast<Area>(r.maxY - r.minY);
    }

    Node* TakeNode()
    {
        if (m_free == nullptr) {
            // A block: its link in the first node's room, then the nodes.
            const size_t size = sizeof(Node) * static_cast<size_t>(m_blockSize + 1);
            auto* block = static_cast<Block*>(MEM_ALLOC(size));
            if (block == nullptr)
                FatalOutOfMemory(size);
            block->next = m_blocks;
            m_blocks = block;
            Node* nodes = reinterpret_cast<Node*>(block) + 1;
            for (int i = m_blockSize - 1; i >= 0; --i) {
                nodes[i].count = 0;
                nodes[i].branch[0].child = m_free;
                m_free = &nodes[i];
            }
        }
        Node* node = m_free;
        m_free = node->branch[0].child;
        node->count = 0;
        node->level = -1;
        ++m_inUse;
        return node;
    }
    void ReleaseNode(Node* node)
    {
        node->branch[0].child = m_free;
        m_free = node;
        --m_inUse;
    }

    // Adds a branch to the node; a full node splits, the second half going
    // to *split. True when it split.
    bool AddBranch(const Branch& branch, Node* node, Node** split)
    {
        if (node->count < MaxNodes) {
            node->branch[node->count++] = branch;
            return false;
        }
        SplitNode(node, branch, split);
        return true;
    }

    // The branch needing the least enlargement to take rect; on equal
    // enlargement the smaller; on a full tie the first.
    static int PickBranch(const Rect& rect, const Node* node)
    {
        int best = 0;
        Area bestIncrease = 0;
        Area bestArea = 0;
        for (int i = 0; i < node->count; ++i) {
            const Area area = AreaOf(node->branch[i].rect);
            const Area increase = AreaOf(Combine(rect, node->branch[i].rect)) - area;
            if (i == 0 || increase < bestIncrease || (increase == bestIncrease && area < bestArea)) {
                best = i;
                bestIncrease = increase;
                bestArea = area;
            }
        }
        return best;
    }

    // Inserts below node down to the level; true when node split into
    // *split.
    bool InsertRec(const Branch& branch, Node* node, Node** split, int level)
    {
        if (node->level > level) {
            const int index = PickBranch(branch.rect, node);
            Node* other = nullptr;
            if (!InsertRec(branch, node->branch[index].child, &other, level)) {
                node->branch[index].rect = Combine(branch.rect, node->branch[index].rect);
                return false;
            }
            node->branch[index].rect = NodeCover(node->branch[index].child);
            Branch added{NodeCover(other), other, Data()};
            return AddBranch(added, node, split);
        }
        return AddBranch(branch, node, split);
    }

    void InsertAtLevel(const Branch& branch, int level)
    {
        Node* split = nullptr;
        if (!InsertRec(branch, m_root, &split, level))
            return;
        Node* root = TakeNode();
        root->level = m_root->level + 1;
        root->branch[0] = {NodeCover(m_root), m_root, Data()};
        root->branch[1] = {NodeCover(split), split, Data()};
        root->count = 2;
        m_root = root;
    }

    // The quadratic split of a full node and one more branch: the pair
    // wasting most area seeds the two groups, then the branch with the
    // strongest preference goes next, until one group is so full that the
    // rest must go to the other for the minimum fill.
    void SplitNode(Node* node, const Branch& extra, Node** split)
    {
        constexpr int total = MaxNodes + 1;
        Branch all[total];
        for (int i = 0; i < MaxNodes; ++i)
            all[i] = node->branch[i];
        all[MaxNodes] = extra;
        int group[total];
        for (int& g : group)
            g = -1;
        Area areas[total];
        for (int i = 0; i < total; ++i)
            areas[i] = AreaOf(all[i].rect);

        int seed0 = 0, seed1 = 1;
        Area worst = 0;
        bool first = true;
        for (int i = 0; i < total - 1; ++i) {
            for (int j = i + 1; j < total; ++j) {
                const Area waste = AreaOf(Combine(all[i].rect, all[j].rect)) - areas[i] - areas[j];
                if (first || waste > worst) {
                    worst = waste;
                    seed0 = i;
                    seed1 = j;
                    first = false;
                }
            }
        }
        Rect cover[2] = {all[seed0].rect, all[seed1].rect};
        Area coverArea[2] = {areas[seed0], areas[seed1]};
        int count[2] = {1, 1};
        group[seed0] = 0;
        group[seed1] = 1;
        auto classify = [&](int i, int g) {
            group[i] = g;
            cover[g] = count[g] == 0 ? all[i].rect : Combine(cover[g], all[i].rect);
            coverArea[g] = AreaOf(cover[g]);
            ++count[g];
        };
        constexpr int limit = total - MinNodes;
        while (count[0] + count[1] < total && count[0] < limit && count[1] < limit) {
            Area biggest = -1;
            int chosen = -1;
            int better = 0;
            for (int i = 0; i < total; ++i) {
                if (group[i] >= 0)
                    continue;
                const Area growth0 = AreaOf(Combine(all[i].rect, cover[0])) - coverArea[0];
                const Area growth1 = AreaOf(Combine(all[i].rect, cover[1])) - coverArea[1];
                Area diff = growth1 - growth0;
                int g = 0;
                if (diff < 0) {
                    g = 1;
                    diff = -diff;
                }
                if (diff > biggest) {
                    biggest = diff;
                    chosen = i;
                    better = g;
                } else if (diff == biggest && count[g] < count[better]) {
                    chosen = i;
                    better = g;
                }
            }
            classify(chosen, better);
        }
        if (count[0] + count[1] < total) {
            const int g = count[0] >= limit ? 1 : 0;
            for (int i = 0; i < total; ++i) {
                if (group[i] < 0)
                    classify(i, g);
            }
        }
        Node* other = TakeNode();
        other->level = node->level;
        node->count = 0;
        for (int i = 0; i < total; ++i)
            (group[i] == 0 ? node : other)->branch[(group[i] == 0 ? node : other)->count++] = all[i];
        *split = other;
    }

    static void DisconnectBranch(Node* node, int index)
    {
        node->branch[index] = node->branch[node->count - 1];
        --node->count;
    }

    // Removes the entry below node; nodes left underfull go on the
    // reinsertion list with their level and branches.
    bool RemoveRec(const Rect& rect, Data data, Node* node)
    {
        if (node->level > 0) {
            for (int i = 0; i < node->count; ++i) {
                if (!Overlap(rect, node->branch[i].rect))
                    continue;
                Node* child = node->branch[i].child;
                if (!RemoveRec(rect, data, child))
                    continue;
                if (child->count >= MinNodes) {
                    node->branch[i].rect = NodeCover(child);
                } else {
                    ListNode(child);
                    DisconnectBranch(node, i);
                }
                return true;
            }
            return false;
        }
        for (int i = 0; i < node->count; ++i) {
            if (node->branch[i].data == data) {
                DisconnectBranch(node, i);
                return true;
            }
        }
        return false;
    }

    void ListNode(Node* node)
    {
        if (m_listedCount == m_listedCapacity) {
            const int capacity = m_listedCapacity == 0 ? 8 : m_listedCapacity * 2;
            const size_t size = sizeof(Node*) * static_cast<size_t>(capacity);
            if (MEM_REALLOC_PTR(m_listed, size) == nullptr)
                FatalOutOfMemory(size);
            m_listedCapacity = capacity;
        }
        m_listed[m_listedCount++] = node;
    }

    bool RemoveUnder(const Rect& rect, Data data)
    {
        m_listedCount = 0;
        if (!RemoveRec(rect, data, m_root))
            return false;
        for (int n = 0; n < m_listedCount; ++n) {
            Node* node = m_listed[n];
            for (int i = 0; i < node->count; ++i)
                InsertAtLevel(node->branch[i], node->level);
            ReleaseNode(node);
        }
        m_listedCount = 0;
        if (m_root->count == 1 && m_root->level > 0) {
            Node* child = m_root->branch[0].child;
            ReleaseNode(m_root);
            m_root = child;
        }
        return true;
    }

    template <class Fn>
    static bool SearchNode(const Node* node, const Rect& rect, Fn& fn, int* count)
    {
        for (int i = 0; i < node->count; ++i) {
            if (!Overlap(rect, node->branch[i].rect))
                continue;
            if (node->level > 0) {
                if (!SearchNode(node->branch[i].child, rect, fn, count))
                    return false;
            } else {
                ++*count;
                if (!fn(node->branch[i].data))
                    return false;
            }
        }
        return true;
    }

    // Whether the segment may touch the box: the exact segment-against-
    // rectangle clip, on the box widened to its last pixel's far edge and by
    // a margin, so the filter never loses an entry whose own line test (which
    // clips with rounded slopes) would hit.
    static bool LineMayCross(const Rect& r, float sx, float sy, float ex, float ey)
    {
        constexpr float kMargin = 3.0f;
        const float minX = static_cast<float>(r.minX) - kMargin, maxX = static_cast<float>(r.maxX) + 1 + kMargin;
        const float minY = static_cast<float>(r.minY) - kMargin, maxY = static_cast<float>(r.maxY) + 1 + kMargin;
        const float dx = ex - sx, dy = ey - sy;
        const float p[4] = {-dx, dx, -dy, dy};
        const float q[4] = {sx - minX, maxX - sx, sy - minY, maxY - sy};
        float t0 = 0.0f, t1 = 1.0f;
        for (int i = 0; i < 4; ++i) {
            if (p[i] == 0.0f) {
                if (q[i] < 0.0f)
                    return false;
                continue;
            }
            const float t = q[i] / p[i];
            if (p[i] < 0.0f)
                t0 = t > t0 ? t : t0;
            else
                t1 = t < t1 ? t : t1;
            if (t0 > t1)
                return false;
        }
        return true;
    }

    template <class Fn>
    static bool SearchLineNode(const Node* node, float sx, float sy, float ex, float ey, Fn& fn, int* count)
    {
        for (int i = 0; i < node->count; ++i) {
            if (!LineMayCross(node->branch[i].rect, sx, sy, ex, ey))
                continue;
            if (node->level > 0) {
                if (!SearchLineNode(node->branch[i].child, sx, sy, ex, ey, fn, count))
                    return false;
            } else {
                ++*count;
                if (!fn(node->branch[i].data))
                    return false;
            }
        }
        return true;
    }

    int m_blockSize;
    Block* m_blocks = nullptr;
    Node* m_free = nullptr;
    Node* m_root = nullptr;
    int m_inUse = 0;
    Node** m_listed = nullptr;
    int m_listedCount = 0;
    int m_listedCapacity = 0;
};

// The R-tree: its shape invariants after random inserts and removals, search
// by rectangle against a plain walk, removal with the retry under the whole
// tree, and the node pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "instance/RTree.h"

namespace {

using Tree = RTree<int, int, float, 6, 2>;
using Rect = Tree::Rect;

// One inserted rectangle with its id, kept in a plain list beside the tree. The rectangle has to
// stay the one inserted, since removal without the retry looks the entry up by it.
struct Entry {
    Rect rect;
    int id;
};

// Fill of every node, covers of branches and one depth for all leaves;
// the entries found below, for comparison.
void CheckNode(const Tree::Node* node, bool root, int* leafLevel, std::multiset<int>* found)
{
    // The root is exempt from the minimum of 2, as a tree with one entry or none could not meet
    // it.
    if (!root) {
        EXPECT_GE(node->count, 2);
    }
    EXPECT_LE(node->count, 6);
    for (int i = 0; i < node->count; ++i) {
        const Tree::Branch& branch = node->branch[i];
        // At level 0 a branch carries an entry's data; above that it carries a child node, so the
        // two are read on separate paths.
        if (node->level == 0) {
            found->insert(branch.data);
            continue;
        }
        const Tree::Node* child = branch.child;
        // Levels fall by exactly one on every step down and end at 0, which puts all leaves at the
        // same depth.
        EXPECT_EQ(child->level, node->level - 1);
        const Rect cover = Tree::NodeCover(child);
        // The branch may be larger than the child's exact cover but never smaller, or a search
        // would pass by entries that lie below it.
        EXPECT_TRUE(branch.rect.minX <= cover.minX && branch.rect.minY <= cover.minY &&
                    branch.rect.maxX >= cover.maxX && branch.rect.maxY >= cover.maxY)
            << "a branch covers its child";
        CheckNode(child, false, leafLevel, found);
    }
    if (node->level == 0) {
        if (*leafLevel < 0)
            *leafLevel = 0;
    }
}

// Multisets are compared, so an id held twice by the tree fails as surely as a lost one.
void CheckTree(const Tree& tree, const std::vector<Entry>& entries)
{
    int leafLevel = -1;
    std::multiset<int> found;
    CheckNode(tree.Root(), true, &leafLevel, &found);
    std::multiset<int> expected;
    for (const Entry& e : entries)
        expected.insert(e.id);
    EXPECT_EQ(found, expected);
}

Rect RandomRect(std::mt19937& random)
{
    std::uniform_int_distribution<int> position(-500, 500);
    // A size of 0 gives a rectangle whose edges coincide, so points and flat strips are tried too.
    // Sizes are never negative, which keeps min at or below max.
    std::uniform_int_distribution<int> size(0, 40);
    const int x = position(random), y = position(random);
    return {x, y, x + size(random), y + size(random)};
}

// Tries every entry in turn with the tree's own Overlap. It therefore checks which entries the
// search reaches, not the overlap rule itself.
std::set<int> Walk(const std::vector<Entry>& entries, const Rect& query)
{
    std::set<int> out;
    for (const Entry& e : entries) {
        if (Tree::Overlap(e.rect, query))
            out.insert(e.id);
    }
    return out;
}

TEST(RTree, KeepsItsShapeAndFindsWhatAWalkFindsThroughInsertsAndRemovals)
{
    std::mt19937 random(7);
    Tree tree(16);
    std::vector<Entry> entries;
    int nextId = 0;
    for (int round = 0; round < 2000; ++round) {
        // About one round in three removes, so the tree gains roughly a third of an entry per
        // round and ends near 667 entries.
        const bool remove = !entries.empty() && random() % 3 == 0;
        if (remove) {
            const size_t at = random() % entries.size();
            EXPECT_TRUE(tree.RemoveRect(entries[at].rect, entries[at].id, false));
            entries.erase(entries.begin() + static_cast<long>(at));
        } else {
            const Entry e{RandomRect(random), nextId++};
            tree.InsertRect(e.rect, e.id);
            entries.push_back(e);
        }
        if (round % 97 == 0)
            CheckTree(tree, entries);
    }
    CheckTree(tree, entries);
    for (int q = 0; q < 200; ++q) {
        const Rect query = RandomRect(random);
        std::set<int> found;
        const int count = tree.Search(query, [&](int id) {
            found.insert(id);
            return true;
        });
        EXPECT_EQ(found, Walk(entries, query));
        // The set drops repeats but the count does not, so an entry reported twice shows up here.
        EXPECT_EQ(count, static_cast<int>(found.size()));
    }
}

TEST(RTree, EdgesTouchingCountAsOverlapAndACallbackStopsTheSearch)
{
    Tree tree(4);
    for (int i = 0; i < 20; ++i)
        tree.InsertRect({i * 10, 0, i * 10 + 9, 9}, i);
    std::vector<int> found;
    // Box 0 ends at (9, 9) and box 1 starts at x 10 with its lower edge at y 9, so the query meets
    // both only along their edges.
    tree.Search({9, 9, 10, 20}, [&](int id) {
        found.push_back(id);
        return true;
    });
    // The order of the hits depends on the tree's shape, so they are sorted before the comparison.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<int>{0, 1}));
    const int counted = tree.Search({0, 0, 1000, 10}, [](int) { return false; });
    EXPECT_EQ(counted, 1) << "the first false answer ends the search";
}

TEST(RTree, RemovalUnderAStaleRectangleNeedsTheRetry)
{
    Tree tree(8);
    for (int i = 0; i < 50; ++i)
        tree.InsertRect({i * 3, i * 3, i * 3 + 2, i * 3 + 2}, i);
    // The last box ends at 149, so this rectangle overlaps nothing in the tree and leads to no
    // entry.
    const Rect stale{1000, 1000, 1001, 1001};
    EXPECT_FALSE(tree.RemoveRect(stale, 25, false));
    EXPECT_TRUE(tree.RemoveRect(stale, 25, true)) << "found again under the whole tree's cover";
    EXPECT_FALSE(tree.RemoveRect(stale, 25, true)) << "gone";
    int count = tree.Search({0, 0, 1000, 1000}, [](int) { return true; });
    EXPECT_EQ(count, 49);
}

TEST(RTree, NodesGoBackToThePoolAndTheRootShrinks)
{
    Tree tree(4);
    std::vector<Rect> rects;
    for (int i = 0; i < 100; ++i) {
        rects.push_back({i, i, i + 1, i + 1});
        tree.InsertRect(rects.back(), i);
    }
    // A root at level 1 can hold at most 6 * 6 = 36 entries, so 100 of them need a level of 2 or
    // more.
    EXPECT_GT(tree.Root()->level, 1);
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(tree.RemoveRect(rects[static_cast<size_t>(i)], i, false));
    // Taking out the last entries must bring the root back down to an empty leaf, not leave a
    // chain of nodes above it.
    EXPECT_EQ(tree.Root()->level, 0);
    EXPECT_EQ(tree.Root()->count, 0);
    EXPECT_EQ(tree.NodesInUse(), 1) << "only the root is out of the pool";
}

TEST(RTree, LineSearchFindsTheBoxesALineMayCross)
{
    Tree tree(8);
    // A row of boxes along y 0..9, one below and one far above.
    for (int i = 0; i < 10; ++i)
        tree.InsertRect({i * 10, 0, i * 10 + 9, 9}, i);
    tree.InsertRect({20, 50, 29, 59}, 100);
    tree.InsertRect({20, -60, 29, -51}, 101);
    std::set<int> found;
    // The line runs from right to left at y 5, through all ten boxes of the row and far from the
    // two others.
    tree.SearchLine(95.0f, 5.0f, 5.0f, 5.0f, [&](int id) {
        found.insert(id);
        return true;
    });
    EXPECT_EQ(found, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9})) << "ends in either order";
    found.clear();
    // At x 25 the line goes through box 2, which spans 20 to 29, and through both lone boxes,
    // which span the same x.
    tree.SearchLine(25.0f, -100.0f, 25.0f, 100.0f, [&](int id) {
        found.insert(id);
        return true;
    });
    EXPECT_EQ(found, (std::set<int>{2, 100, 101}));
}

}  // namespace

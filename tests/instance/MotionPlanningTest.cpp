// Motion planning: grid routes (with and without diagonals, never across a
// blocked corner, the shortest there is), the grid's cells, rectangles and
// instances, its copy into a ds grid and its drawing; linear and potential
// steps and paths; and the built-ins' argument checks.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "data/Path.h"
#include "ds/DsContainers.h"
#include "ds/DsTables.h"
#include "instance/InstanceServices.h"
#include "instance/MPGrid.h"
#include "instance/MPPlanning.h"
#include "instance/MotionPlanningFunctions.h"
#include "instance/RoomInstancesFixture.h"
#include "vm/RuntimeError.h"

namespace {

// Builds small motion grids and rooms, runs the MPGrid_ and MP_ functions on them and checks the
// routes, cell marks, positions and error texts that come back. Grids drawn as text become cells
// of 10 by 10, a route is written into the path made during set-up, and Points and MiddleCells
// turn that path back into cells to compare. One fixture needs only grids and paths; the other
// adds a room with instances and the built-ins called by name. Grids, paths, ds grids and the
// potential settings are global, so clean-up between tests matters: several tests count on indices
// starting at 0.
struct Cell {
    int32_t i;
    int32_t j;
    bool operator==(const Cell&) const = default;
};

// A grid drawn as rows of text, '#' for a blocked cell, cells of 10 by 10
// from (left, top).
int32_t MakeGrid(const std::vector<std::string>& rows, int32_t left = 0, int32_t top = 0)
{
    // The width comes from the first row, so there must be at least one row and the rows must be
    // equally long. Text is indexed row first, rows[j][i], while grid cells are named column
    // first, (i, j).
    const auto width = static_cast<int32_t>(rows[0].size());
    const auto height = static_cast<int32_t>(rows.size());
    const int32_t id = MPGrid_Create(left, top, width, height, 10, 10);
    for (int32_t j = 0; j < height; ++j) {
        for (int32_t i = 0; i < width; ++i) {
            if (rows[j][i] == '#')
                MPGrid_AddCell(id, i, j);
        }
    }
    // The grid stays in the global table until the caller destroys it or the fixture frees the
    // grids.
    return id;
}

// Copies the points out, so the result stays as it was when a later search rewrites the same path.
// The index must belong to an existing path.
std::vector<PathPoint> Points(int32_t path)
{
    std::vector<PathPoint> points;
    const CPath* route = Path_Get(path);
    for (int32_t n = 0; n < route->GetNumber(); ++n)
        points.push_back(route->GetPoint(n));
    return points;
}

// The cells of a route's points between its two ends (cells of 10 by 10
// from the origin).
std::vector<Cell> MiddleCells(const std::vector<PathPoint>& points)
{
    std::vector<Cell> cells;
    // Written as n + 1 < size because size() - 1 would wrap round on an empty list. Two points
    // give nothing, three give only the middle one.
    for (size_t n = 1; n + 1 < points.size(); ++n) {
        EXPECT_EQ(static_cast<int32_t>(points[n].x) % 10, 5) << "a cell's centre";
        // Whole-number division finds the cell: a centre at x 25 gives column 2. This holds only
        // for grids starting at the origin.
        cells.push_back({static_cast<int32_t>(points[n].x) / 10, static_cast<int32_t>(points[n].y) / 10});
    }
    return cells;
}

// Gives a test an empty path, and afterwards empties the global tables it may have filled, so the
// next test's first grid gets index 0 again.
class MotionGrids : public ::testing::Test {
protected:
    void SetUp() override { m_path = Path_Add(); }
    void TearDown() override
    {
        MPGrid_FreeAll();
        Path_FreeAll();
        DataStructures_FreeAll();
        // A default-built InstanceServices supplies the original callback. Without this, the
        // lambda set by the drawing test would stay in place for the tests after it.
        g_InstanceServices.fillRectangle = InstanceServices().fillRectangle;
    }
    int32_t m_path = -1;
};

// One search and its expected outcome. An empty between list means either that no route exists or
// that start and goal share a cell or touch, so found has to tell these apart.
struct RouteCase {
    const char* name;
    std::vector<std::string> rows;
    Cell start;
    Cell goal;
    bool diagonal;
    bool found;
    std::vector<Cell> between;  // the cells whose centres lie between the ends
};

TEST_F(MotionGrids, RoutesRunThroughCellCentresFromStartToGoal)
{
    // Several cases have more than one shortest route, so the expected cells also fix how ties are
    // broken. Around the wall, rows 0 and 2 both need four moves; from the goal (2, 1) left is
    // blocked and right is outside, so up wins. In the corner case the goal (0, 1) is four moves
    // away, and both (1, 0) and (1, 2) lie three moves from the start; (1, 2) touches the goal
    // across the blocked (0, 2), so the route must use (1, 0).
    const RouteCase cases[] = {
        {"same cell", {"..", ".."}, {0, 0}, {0, 0}, true, true, {}},
        {"neighbours", {"..", ".."}, {0, 0}, {1, 0}, false, true, {}},
        {"straight row", {"...."}, {0, 0}, {3, 0}, false, true, {{1, 0}, {2, 0}}},
        {"sides only: around a wall", {"...", ".#.", "..."}, {0, 1}, {2, 1}, false, true, {{0, 0}, {1, 0}, {2, 0}}},
        {"diagonal across open cells", {"...", "...", "..."}, {0, 0}, {2, 2}, true, true, {{1, 1}}},
        // The walk back from the goal tries left, right, up, down.
        {"without diagonals the long way",
         {"...", "...", "..."},
         {0, 0},
         {2, 2},
         false,
         true,
         {{0, 1}, {0, 2}, {1, 2}}},
        {"diagonal beside one blocked side is refused", {"..", "#."}, {0, 0}, {1, 1}, true, true, {{1, 0}}},
        {"two blocked cells meeting at a corner let nothing through", {".#", "#."}, {0, 0}, {1, 1}, true, false, {}},
        // The walk back from the goal meets a cell one step nearer the start
        // across a blocked corner before the one the search came from.
        {"the walk back takes no corner the search could not",
         {"....", "..#.", "#..."},
         {3, 1},
         {0, 1},
         true,
         true,
         {{3, 0}, {2, 0}, {1, 0}}},
        {"walled in", {"...", "###", "..."}, {0, 0}, {0, 2}, true, false, {}},
        {"blocked start", {"#.."}, {0, 0}, {2, 0}, true, false, {}},
        {"blocked goal", {"..#"}, {0, 0}, {2, 0}, true, false, {}},
    };
    for (const RouteCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t grid = MakeGrid(c.rows);
        CPath* path = Path_Get(m_path);
        path->ClearPoints();
        // A marker point: a failed search must leave it alone, and a successful one must replace
        // it. Its speed of 50 also differs from the 100 expected on a route.
        path->AddPoint(-1, -1, 50);
        // The ends lie off their cells' centres, so the checks below notice if a route snaps them.
        // Cell (0, 0) starts at (2, 3), and goal cell (2, 2) ends at (27, 28).
        const int32_t x1 = c.start.i * 10 + 2, y1 = c.start.j * 10 + 3;
        const int32_t x2 = c.goal.i * 10 + 7, y2 = c.goal.j * 10 + 8;
        ASSERT_EQ(MPGrid_Path(grid, m_path, x1, y1, x2, y2, c.diagonal), c.found);
        const std::vector<PathPoint> points = Points(m_path);
        if (!c.found) {
            // An ASSERT here stops the whole test, which keeps points[0] below from being read on
            // an empty list.
            ASSERT_EQ(points.size(), 1u) << "a failed search leaves the path as it was";
            EXPECT_EQ(points[0].x, -1);
        } else {
            // Even a route within one cell has two points: (2, 3) and (7, 8) in the first case.
            ASSERT_GE(points.size(), 2u);
            EXPECT_EQ(points.front().x, x1);
            EXPECT_EQ(points.front().y, y1);
            EXPECT_EQ(points.back().x, x2);
            EXPECT_EQ(points.back().y, y2);
            EXPECT_EQ(MiddleCells(points), c.between);
            for (const PathPoint& point : points)
                EXPECT_EQ(point.speed, 100);
            EXPECT_EQ(path->GetKind(), 0);
            EXPECT_FALSE(path->GetClosed());
        }
        // The search's distances are gone again.
        for (int32_t j = 0; j < static_cast<int32_t>(c.rows.size()); ++j) {
            // A blocked cell reads -1 and a free one 0, so any other number is a distance left
            // behind in the grid.
            for (int32_t i = 0; i < static_cast<int32_t>(c.rows[0].size()); ++i)
                EXPECT_EQ(MPGrid_GetCell(grid, i, j), c.rows[j][i] == '#' ? -1 : 0);
        }
        MPGrid_Destroy(grid);
    }
}

// The fewest moves between two cells by an independent search: sides, and
// with diagonals corners whose two sides are open. -1 when unreachable.
int32_t FewestMoves(const std::vector<std::string>& rows, Cell from, Cell to, bool diagonal)
{
    const auto w = static_cast<int32_t>(rows[0].size());
    const auto h = static_cast<int32_t>(rows.size());
    // The bounds are tested before the text is indexed, so neighbours beyond the edge simply count
    // as closed.
    auto open = [&](int32_t i, int32_t j) { return i >= 0 && j >= 0 && i < w && j < h && rows[j][i] != '#'; };
    // Cells are stored row by row at j * w + i. The value -1 means not yet visited, and what still
    // has it at the end is unreachable.
    std::vector<int32_t> moves(static_cast<size_t>(w * h), -1);
    std::deque<Cell> queue{from};
    moves[from.j * w + from.i] = 0;
    while (!queue.empty()) {
        const Cell c = queue.front();
        queue.pop_front();
        for (int di = -1; di <= 1; ++di) {
            for (int dj = -1; dj <= 1; ++dj) {
                const bool corner = di != 0 && dj != 0;
                // Skips the cell itself, and corner moves that are not allowed. From (0, 0) to (1,
                // 1), both (1, 0) and (0, 1) must be open.
                if ((di == 0 && dj == 0) || (corner && (!diagonal || !open(c.i + di, c.j) || !open(c.i, c.j + dj))))
                    continue;
                if (open(c.i + di, c.j + dj) && moves[(c.j + dj) * w + c.i + di] < 0) {
                    moves[(c.j + dj) * w + c.i + di] = moves[c.j * w + c.i] + 1;
                    queue.push_back({c.i + di, c.j + dj});
                }
            }
        }
    }
    return moves[to.j * w + to.i];
}

TEST_F(MotionGrids, EveryRouteIsShortestAndCutsNoCorner)
{
    // The fixed seed makes the generator give the same sequence on each run, so a failing grid
    // number can be reproduced.
    std::mt19937 random(31);
    int routes = 0;
    for (int n = 0; n < 300; ++n) {
        // The remainder is 0 to 4, which gives sides of 3 to 7 cells.
        const int32_t w = 3 + static_cast<int32_t>(random() % 5);
        const int32_t h = 3 + static_cast<int32_t>(random() % 5);
        std::vector<std::string> rows(static_cast<size_t>(h), std::string(static_cast<size_t>(w), '.'));
        for (std::string& row : rows) {
            for (char& cell : row)
                cell = random() % 10 < 3 ? '#' : '.';
        }
        const Cell from{static_cast<int32_t>(random() % w), static_cast<int32_t>(random() % h)};
        const Cell to{static_cast<int32_t>(random() % w), static_cast<int32_t>(random() % h)};
        // Even-numbered grids allow diagonals and odd ones do not, so both modes get 150 grids.
        const bool diagonal = n % 2 == 0;
        SCOPED_TRACE(testing::Message() << "grid " << n);
        const int32_t grid = MakeGrid(rows);
        // FewestMoves would answer 0 for a blocked start equal to the goal, whereas the grid
        // search must fail there; blocked ends are therefore settled here.
        const bool blocked = rows[from.j][from.i] == '#' || rows[to.j][to.i] == '#';
        const int32_t fewest = blocked ? -1 : FewestMoves(rows, from, to, diagonal);
        const bool found =
            MPGrid_Path(grid, m_path, from.i * 10 + 5, from.j * 10 + 5, to.i * 10 + 5, to.j * 10 + 5, diagonal);
        ASSERT_EQ(found, fewest >= 0);
        if (found) {
            ++routes;
            // Rebuilds the full chain of cells, since MiddleCells leaves out both ends. When start
            // and goal are the same cell it is added once, giving one cell and 0 moves.
            std::vector<Cell> cells{from};
            const std::vector<Cell> between = MiddleCells(Points(m_path));
            cells.insert(cells.end(), between.begin(), between.end());
            if (!(from == to))
                cells.push_back(to);
            // A chain of n cells has n - 1 moves. The length alone does not show that the chain is
            // walkable, so the loop below checks its steps one by one.
            ASSERT_EQ(static_cast<int32_t>(cells.size()) - 1, fewest);
            for (size_t k = 1; k < cells.size(); ++k) {
                const Cell a = cells[k - 1], b = cells[k];
                ASSERT_LE(std::abs(a.i - b.i), 1);
                ASSERT_LE(std::abs(a.j - b.j), 1);
                ASSERT_NE(rows[b.j][b.i], '#');
                // A diagonal move changes both column and row. The two cells beside it are (b.i,
                // a.j) and (a.i, b.j): between (0, 0) and (1, 1) these are (1, 0) and (0, 1).
                if (a.i != b.i && a.j != b.j) {
                    ASSERT_TRUE(diagonal);
                    ASSERT_NE(rows[a.j][b.i], '#') << "a corner cut";
                    ASSERT_NE(rows[b.j][a.i], '#') << "a corner cut";
                }
            }
        }
        MPGrid_Destroy(grid);
    }
    // Without this, a sweep in which nearly all grids had no route would pass while checking
    // almost nothing.
    EXPECT_GT(routes, 100) << "the sweep tries enough real routes";
}

TEST_F(MotionGrids, PointsOutsideTheAreaMissingGridsAndPathsFindNothing)
{
    // Cells of 10 from (100, 50): x from 100 up to 129, y from 50 up to 69.
    const int32_t grid = MakeGrid({"...", "..."}, 100, 50);
    // Offsets 29 and 19 fall in cell (2, 1), the last one. Two moves reach it through (1, 0) or
    // (1, 1); left is tried first on the walk back, so the route takes (1, 1), whose centre is
    // (100 + 15, 50 + 15).
    EXPECT_TRUE(MPGrid_Path(grid, m_path, 100, 50, 129, 69, true));
    const std::vector<PathPoint> points = Points(m_path);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[1].x, 115) << "the centre of the cell between, with the grid's offset";
    EXPECT_EQ(points[1].y, 65);
    // One pixel left of the grid. The offset -1 divided by 10 truncates to 0 in C++, so a check
    // made on the column alone would accept this point.
    EXPECT_FALSE(MPGrid_Path(grid, m_path, 99, 50, 110, 60, true));
    // Three cells of 10 from 100 end before 130, so 129 is the last x inside.
    EXPECT_FALSE(MPGrid_Path(grid, m_path, 100, 50, 130, 60, true)) << "the right edge is outside";
    EXPECT_FALSE(MPGrid_Path(grid, m_path, 100, 50, 110, 70, true));
    EXPECT_FALSE(MPGrid_Path(grid + 1, m_path, 100, 50, 110, 60, true));
    EXPECT_FALSE(MPGrid_Path(-1, m_path, 100, 50, 110, 60, true));
    EXPECT_FALSE(MPGrid_Path(grid, m_path + 1, 100, 50, 110, 60, true));
}

TEST_F(MotionGrids, CellsAndRectanglesMarkAndClear)
{
    // Covers x from -20 up to 19 and y from 0 up to 23. The negative left edge and unequal cell
    // sides show up mistakes in the offset or a mix-up of width and height.
    const int32_t grid = MPGrid_Create(-20, 0, 4, 3, 10, 8);
    ASSERT_GE(grid, 0);
    MPGrid_AddCell(grid, 1, 2);
    MPGrid_AddCell(grid, 4, 0);   // outside: ignored
    MPGrid_AddCell(grid, -1, 0);  // outside: ignored
    EXPECT_EQ(MPGrid_GetCell(grid, 1, 2), -1);
    EXPECT_EQ(MPGrid_GetCell(grid, 0, 0), 0);
    // Outside the grid and a missing grid read the same as a blocked cell, so -1 by itself does
    // not prove that a cell was marked.
    EXPECT_EQ(MPGrid_GetCell(grid, 4, 0), -1) << "outside the grid";
    EXPECT_EQ(MPGrid_GetCell(grid + 7, 0, 0), -1) << "no grid";
    MPGrid_ClearCell(grid, 1, 2);
    EXPECT_EQ(MPGrid_GetCell(grid, 1, 2), 0);

    // Corners in any order; columns (x + 20) / 10 and rows y / 8, held to
    // the grid: x -5 .. 100 gives columns 1 .. 3, y 9 .. 15 row 1.
    MPGrid_AddRectangle(grid, 100, 15, -5, 9);
    // Turns the marks into one string, a slash after each row, so a failure shows the whole grid
    // at once.
    std::string marks;
    for (int32_t j = 0; j < 3; ++j) {
        for (int32_t i = 0; i < 4; ++i)
            marks += MPGrid_GetCell(grid, i, j) == -1 ? '#' : '.';
        marks += '/';
    }
    EXPECT_EQ(marks, "..../.###/..../");
    // The rectangle has no width but still covers one column: (0 + 20) / 10 is 2. Its rows reach
    // 100 / 8 = 12 and are held to 2, so column 2 is cleared and column 3 keeps its mark.
    MPGrid_ClearRectangle(grid, 0, 0, 0, 100);
    EXPECT_EQ(MPGrid_GetCell(grid, 2, 1), 0);
    EXPECT_EQ(MPGrid_GetCell(grid, 3, 1), -1);
    MPGrid_ClearAll(grid);
    EXPECT_EQ(MPGrid_GetCell(grid, 3, 1), 0);
}

TEST_F(MotionGrids, GridsTakeTheFirstEmptySlotAndRefuseBadSizes)
{
    // Index 0 is right only because the table is empty when the test begins.
    EXPECT_EQ(MPGrid_Create(0, 0, 2, 2, 8, 8), 0);
    EXPECT_EQ(MPGrid_Create(0, 0, 2, 2, 8, 8), 1);
    EXPECT_EQ(MPGrid_Create(0, 0, 2, 2, 8, 8), 2);
    MPGrid_Destroy(1);
    // The count is of live grids, not slots: index 2 is still in use while only two grids remain.
    EXPECT_EQ(MPGrid_Count(), 2);
    EXPECT_EQ(MPGrid_Create(0, 0, 2, 2, 8, 8), 1);
    EXPECT_EQ(MPGrid_Count(), 3);
    MPGrid_Destroy(9);  // nothing there
    EXPECT_EQ(MPGrid_Count(), 3);

    struct Size {
        int32_t hcells, vcells, width, height;
    };
    // The last two sizes ask for 2^28 and 2^60 cells. In 32 bits 2^60 wraps to 0, which would look
    // like an empty grid, so refusing it needs a wider product or a limit on the sides.
    for (const Size& bad : {Size{-1, 2, 8, 8}, Size{2, -1, 8, 8}, Size{2, 2, 0, 8}, Size{2, 2, 8, -3},
                            Size{1 << 14, 1 << 14, 1, 1}, Size{1 << 30, 1 << 30, 1, 1}}) {
        SCOPED_TRACE(testing::Message() << bad.hcells << " x " << bad.vcells << " of " << bad.width << " x "
                                        << bad.height);
        EXPECT_EQ(MPGrid_Create(0, 0, bad.hcells, bad.vcells, bad.width, bad.height), -1);
    }
    // The refused sizes must not have taken up a slot.
    EXPECT_EQ(MPGrid_Count(), 3);
    // A grid without cells is made; nothing lies inside it.
    const int32_t empty = MPGrid_Create(0, 0, 0, 5, 8, 8);
    ASSERT_GE(empty, 0);
    // There is no column to hold the rectangle to, so the call must mark nothing and write
    // nowhere.
    MPGrid_AddRectangle(empty, 0, 0, 100, 100);
    EXPECT_EQ(MPGrid_GetCell(empty, 0, 0), -1);
    EXPECT_FALSE(MPGrid_Path(empty, m_path, 1, 1, 2, 2, true));
}

TEST_F(MotionGrids, CopiesIntoADsGridOfTheSameSizeOnly)
{
    const int32_t grid = MakeGrid({"#..", "..#"});
    const int32_t same = DsGrid_Create(3, 2);
    // Also six cells, but two wide and three high: the sizes must match side by side, not just in
    // total.
    const int32_t other = DsGrid_Create(2, 3);
    MPGrid_ToDsGrid(grid, same);
    const CDS_Grid* copy = DsGrids.Get(same);
    // A ds grid cell holds the same numbers that MPGrid_GetCell gives, -1 for blocked and 0 for
    // free.
    EXPECT_EQ(copy->Cell(0, 0)->real, -1);
    EXPECT_EQ(copy->Cell(1, 0)->real, 0);
    EXPECT_EQ(copy->Cell(2, 1)->real, -1);
    EXPECT_EQ(copy->Cell(0, 1)->real, 0);

    MPGrid_ToDsGrid(grid, other);
    EXPECT_NE(strstr(RuntimeError_LastText(), "Error, grid sizes do not match (mp_grid_to_ds_grid) "), nullptr);
    // Neither index names a ds grid: one lies just past the last one made, the other is negative.
    for (int32_t missing : {other + 1, -1}) {
        MPGrid_ToDsGrid(grid, missing);
        EXPECT_NE(strstr(RuntimeError_LastText(), "Invalid source or destination grid"), nullptr);
    }
    MPGrid_ToDsGrid(grid + 1, same);
    EXPECT_NE(strstr(RuntimeError_LastText(), "Invalid source or destination grid"), nullptr);
}

// One recorded call of the drawing service. Exact comparison of floats works here because the
// expected coordinates are small whole numbers.
struct DrawnRectangle {
    float x1, y1, x2, y2;
    uint32_t colour;
    bool operator==(const DrawnRectangle&) const = default;
};
// The drawing lambda captures nothing, so it needs a list with static lifetime to write to. The
// test clears it first, because the list outlives a single run.
std::vector<DrawnRectangle>& Drawn()
{
    static std::vector<DrawnRectangle> drawn;
    return drawn;
}

TEST_F(MotionGrids, DrawsEveryCellRedWhenBlockedGreenWhenFree)
{
    Drawn().clear();
    const int32_t grid = MPGrid_Create(5, 7, 2, 1, 10, 4);
    MPGrid_AddCell(grid, 1, 0);
    MPGrid_Draw(grid);  // no drawing service: nothing, no crash
    g_InstanceServices.fillRectangle = [](float x1, float y1, float x2, float y2, uint32_t colour) {
        Drawn().push_back({x1, y1, x2, y2, colour});
    };
    MPGrid_Draw(grid);
    // Cell (0, 0) runs from (5, 7) to (5 + 10, 7 + 4), and the next starts where it ends. The
    // comparison also fixes the order, left before right.
    EXPECT_EQ(Drawn(), (std::vector<DrawnRectangle>{{5, 7, 15, 11, 32768}, {15, 7, 25, 11, 255}}));
    MPGrid_Draw(grid + 1);
    // Still the two rectangles from before: a missing grid draws nothing.
    EXPECT_EQ(Drawn().size(), 2u);
}

// ---- Instances: grids from instances, linear and potential planning ----

class MotionPlanningInstances : public RoomInstancesFixture {
protected:
    // The base set-up runs first. The built-ins must be registered before a test can call them by
    // name.
    void SetUp() override
    {
        RoomInstancesFixture::SetUp();
        MotionPlanningFunctions_Register();
        m_path = Path_Add();
    }

    // The potential settings are global like the grids, so a test that changes them would
    // otherwise alter the steering in later ones. The base clean-up still has to run afterwards.
    void FreeRunning() override
    {
        MPGrid_FreeAll();
        MP_ResetPotentialSettings();
        RoomInstancesFixture::FreeRunning();
    }

    int32_t m_path = -1;
};

// Writes the grid as text, row by row. Cells outside the grid also read -1, so w and h must not
// exceed its size or extra '#' marks appear.
std::string Marks(int32_t grid, int32_t w, int32_t h)
{
    std::string marks;
    for (int32_t j = 0; j < h; ++j) {
        for (int32_t i = 0; i < w; ++i)
            marks += MPGrid_GetCell(grid, i, j) == -1 ? '#' : '.';
        marks += '/';
    }
    return marks;
}

TEST_F(MotionPlanningInstances, InstancesBlockTheCellsUnderTheirBoxOrTheirShape)
{
    // A square of 20 turned 45 degrees about (50, 50): its box spans cells
    // 3 .. 6 each way; the square itself misses the box's corner cells.
    const int32_t turnedBox = MakeSprite(20, true);
    struct Case {
        const char* name;
        int32_t sprite;
        bool precise;
        const char* marks;
    };
    // The square's half diagonal is about 14.1, so its box runs from 35.9 to 64.1 and touches all
    // 16 cells. The corner cell's nearest point, (40, 40), is 10 + 10 = 20 away counted along the
    // axes, more than 14.1, so the shape misses it. The sprite's kind decides here: m_square fills
    // the box even when precise is asked, and turnedBox follows its shape without it.
    const Case cases[] = {
        {"box", m_square, false, "####/####/####/####/"},
        {"box, precise asked", m_square, true, "####/####/####/####/"},
        {"rotated box kind", turnedBox, false, ".##./####/####/.##./"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CInstance* rock = Place("o_rock", 50, 50, c.sprite);
        rock->SetImageAngle(45);
        const int32_t grid = MPGrid_Create(30, 30, 4, 4, 10, 10);
        MPGrid_AddInstance(grid, rock, c.precise);
        EXPECT_EQ(Marks(grid, 4, 4), c.marks);
        MPGrid_Destroy(grid);
        // Takes this rock out of play before the next case places another at the same spot.
        rock->m_instanceFlags |= INSTANCE_DEACTIVATED;
    }
}

TEST_F(MotionPlanningInstances, AddInstancesMarksEveryLiveInstanceOfTheTarget)
{
    Place("o_rock", 15, 15);  // box 5 .. 24: cells 0 .. 2 of 10
    Place("o_rock", 75, 15);  // cells 6 .. 8
    CInstance* gone = Place("o_rock", 15, 75);
    gone->m_instanceFlags |= INSTANCE_DEACTIVATED;
    Place("o_ship", 75, 75);
    const int32_t grid = MPGrid_Create(0, 0, 9, 9, 10, 10);
    const double rock = Object_FindByName("o_rock");
    // The built-in receives the object's index as a plain number; the last 0 asks for no precise
    // test.
    Call(nullptr, "mp_grid_add_instances", {static_cast<double>(grid), rock, 0});
    EXPECT_EQ(MPGrid_GetCell(grid, 0, 0), -1);
    EXPECT_EQ(MPGrid_GetCell(grid, 2, 2), -1);
    EXPECT_EQ(MPGrid_GetCell(grid, 7, 1), -1);
    EXPECT_EQ(MPGrid_GetCell(grid, 1, 7), 0) << "deactivated";
    EXPECT_EQ(MPGrid_GetCell(grid, 7, 7), 0) << "another object";
    // The target -3 stands for all instances, so the ship's cells are now marked as well.
    Call(nullptr, "mp_grid_add_instances", {static_cast<double>(grid), -3, 0});
    EXPECT_EQ(MPGrid_GetCell(grid, 7, 7), -1) << "all";
}

TEST_F(MotionPlanningInstances, LinearStepsStopAtTheFirstObstacle)
{
    CInstance* ship = Place("o_ship", 100, 100);
    // False means the goal is not reached yet, not that the move failed: the ship still goes 4
    // pixels down.
    EXPECT_FALSE(MP_LinearStep(ship, 100, 140, 4, -3, false));
    EXPECT_EQ(ship->m_y, 104);
    EXPECT_EQ(ship->m_direction, 270) << "turned towards the step";
    // Boxes reach 10 above and 9 below the position: the wall takes
    // 130 .. 149.
    Place("o_wall", 100, 140);
    // The goal is nearer than one step but taken: reached, not moved.
    ship->SetPosition(100, 115);
    // The goal is 25 away, less than the step of 30, so it counts as reached; the ship stays put
    // because the wall stands on it.
    EXPECT_TRUE(MP_LinearStep(ship, 100, 140, 30, -3, false));
    EXPECT_EQ(ship->m_y, 115);
    // The next step would touch the wall: no move, not reached.
    EXPECT_FALSE(MP_LinearStep(ship, 100, 140, 16, -3, false));
    // At 115 + 16 = 131 the box would cover 121 to 140 and run into the wall, which begins at 130.
    EXPECT_EQ(ship->m_y, 115);
    EXPECT_TRUE(MP_LinearStep(ship, 100, 115, 4, -3, false)) << "standing on the goal";

    // A rock is no solid: checking all, or the rock's object, stops at it.
    Place("o_rock", 200, 140);
    CInstance* scout = Place("o_ship", 200, 118);
    // The flag changes meaning with the target: for -3 it chooses between solid instances and all
    // of them, while the object cases below set it to true.
    struct Check {
        const char* name;
        int32_t target;
        bool flag;
        float y;
    };
    // The scout's box at 118 ends at 127, and a step of 4 would take it to 131, past the rock's
    // top at 130. So 118 means the rock stopped it and 122 means the rock was ignored.
    const Check checks[] = {
        {"solid instances", -3, false, 122},
        {"all instances", -3, true, 118},
        {"the rock's object", Object_FindByName("o_rock"), true, 118},
        {"the wall's object", Object_FindByName("o_wall"), true, 122},
    };
    for (const Check& check : checks) {
        SCOPED_TRACE(check.name);
        scout->SetPosition(200, 118);
        // The goal is 42 away, so the answer is false whether or not the scout moves; only its y
        // tells the cases apart.
        EXPECT_FALSE(MP_LinearStep(scout, 200, 160, 4, check.target, check.flag));
        EXPECT_EQ(scout->m_y, check.y);
    }
}

TEST_F(MotionPlanningInstances, LinearPathsWriteTheStepsAndPutTheInstanceBack)
{
    CInstance* ship = Place("o_ship", 0, 0);
    // Direction and speed get values the planning would change, so that restoring them can be
    // seen. The resulting hspeed is saved rather than worked out again, for an exact comparison.
    ship->SetDirection(45);
    ship->SetSpeed(2);
    const float hspeed = ship->m_hspeed;
    EXPECT_TRUE(MP_LinearPath(ship, m_path, 10, 0, 4, -3, false));
    std::vector<float> xs;
    for (const PathPoint& point : Points(m_path))
        xs.push_back(point.x);
    // Two full steps of 4 and a last one of 2, because a step does not run past the goal.
    EXPECT_EQ(xs, (std::vector<float>{0, 4, 8, 10}));
    EXPECT_EQ(ship->m_x, 0);
    EXPECT_EQ(ship->m_direction, 45);
    EXPECT_EQ(ship->m_hspeed, hspeed);
    EXPECT_FALSE(Path_Get(m_path)->GetClosed());

    Place("o_wall", 30, 0);  // box 20 .. 39
    EXPECT_FALSE(MP_LinearPath(ship, m_path, 60, 0, 4, -3, false));
    xs.clear();
    for (const PathPoint& point : Points(m_path))
        xs.push_back(point.x);
    // At 12 the ship's box would reach 21, and the wall begins at 20. Unlike a failed grid search,
    // a failed linear path keeps the steps made so far, and the points of the earlier call are
    // gone.
    EXPECT_EQ(xs, (std::vector<float>{0, 4, 8})) << "the step to 12 would touch the wall";
    EXPECT_EQ(ship->m_x, 0);
    // Steps of no length would never come nearer to the goal, so the call has to refuse them to be
    // able to end.
    EXPECT_FALSE(MP_LinearPath(ship, m_path, 60, 0, 0, -3, false)) << "a step of 0";
    EXPECT_FALSE(MP_LinearPath(ship, m_path + 5, 60, 0, 4, -3, false)) << "no path";
}

TEST_F(MotionPlanningInstances, PotentialStepsSteerAroundOrTurnOnTheSpot)
{
    CInstance* ship = Place("o_ship", 100, 100);
    EXPECT_FALSE(MP_PotentialStep(ship, 200, 100, 5, -3, false));
    EXPECT_EQ(ship->m_x, 105) << "straight at the goal while it is free";
    // Only 3 pixels are left, less than the step of 5, so the ship is put on the goal and the
    // answer is true.
    EXPECT_TRUE(MP_PotentialStep(ship, 108, 100, 5, -3, false));
    EXPECT_EQ(ship->m_x, 108) << "the last step lands on the goal";

    // A small block (120 .. 123, 206 .. 209) below the line ahead: the
    // look-ahead 15 further meets it straight on, turned 10 degrees either
    // way and turned 20 degrees down; 20 degrees up clears it.
    CInstance* runner = Place("o_ship", 100, 200);
    Place("o_wall", 122, 208, MakeSprite(4, false));
    EXPECT_FALSE(MP_PotentialStep(runner, 300, 200, 5, -3, false));
    // Turned 10 degrees up, the look-ahead drops the bottom of the box only to about 206.4, still
    // on the block; at 20 degrees it is about 203.9 and clear of 206.
    EXPECT_EQ(runner->m_direction, 20);
    EXPECT_LT(runner->m_y, 200);
    // The move itself is 5 pixels at 20 degrees: about 4.70 across and 1.71 up, so x is near 104.7
    // and not the 105 of a straight step.
    EXPECT_GT(runner->m_x, 104);

    // Standing inside a wall every direction is blocked: a turn of the
    // largest rotation, no move.
    CInstance* stuck = Place("o_ship", 300, 300);
    stuck->SetDirection(10);
    Place("o_wall", 300, 300, MakeSprite(200, false));
    EXPECT_FALSE(MP_PotentialStep(stuck, 350, 300, 5, -3, false));
    EXPECT_EQ(stuck->m_x, 300);
    // The start direction of 10 plus the default largest rotation of 30.
    EXPECT_EQ(stuck->m_direction, 40);
    // The last setting turns off turning on the spot; otherwise the new rotation of 60 would show
    // as a direction of 100.
    MP_PotentialSettings(60, 10, 3, false);
    EXPECT_FALSE(MP_PotentialStep(stuck, 350, 300, 5, -3, false));
    EXPECT_EQ(stuck->m_direction, 40) << "no turning on the spot";
    MP_PotentialSettings(0, -5, 0.5f, true);
    EXPECT_FALSE(MP_PotentialStep(stuck, 350, 300, 5, -3, false));
    // The rotation of 0 was raised to 1, so the direction goes from 40 to 41.
    EXPECT_EQ(stuck->m_direction, 41) << "settings are at least 1";
}

TEST_F(MotionPlanningInstances, PotentialPathsGiveUpPastTheirLengthFactor)
{
    CInstance* ship = Place("o_ship", 100, 100);
    Place("o_wall", 150, 100);
    // Around the wall the route is longer than the straight line.
    EXPECT_FALSE(MP_PotentialPath(ship, m_path, 200, 100, 5, 1, -3, false));
    EXPECT_EQ(ship->m_x, 100);
    EXPECT_EQ(ship->m_y, 100);
    // The same detour fits once the route may be up to four times the straight line.
    EXPECT_TRUE(MP_PotentialPath(ship, m_path, 200, 100, 5, 4, -3, false));
    const std::vector<PathPoint> points = Points(m_path);
    ASSERT_GE(points.size(), 3u);
    EXPECT_EQ(points.front().x, 100);
    EXPECT_EQ(points.back().x, 200);
    EXPECT_EQ(points.back().y, 100);
    EXPECT_EQ(ship->m_x, 100) << "put back";
    EXPECT_FALSE(MP_PotentialPath(ship, m_path, 200, 100, 5, 0.5f, -3, false)) << "a factor below 1";
    EXPECT_FALSE(MP_PotentialPath(ship, m_path, 200, 100, -1, 2, -3, false)) << "a negative step";
    // Walled in, the route stops growing and the search ends.
    CInstance* stuck = Place("o_ship", 300, 300);
    Place("o_wall", 300, 300, MakeSprite(200, false));
    // The straight distance of 80 times 1000 is far too long a limit to end the search here, so
    // noticing that the ship no longer moves has to end it.
    EXPECT_FALSE(MP_PotentialPath(stuck, m_path, 380, 300, 5, 1000, -3, false));
}

TEST_F(MotionPlanningInstances, BuiltInsReadOnlyWhatWasPassedAndCheckTheirPath)
{
    CInstance* ship = Place("o_ship", 0, 0);
    // A built-in's name and the number of arguments it cannot do without.
    struct Short {
        const char* name;
        int needed;
    };
    const Short shorts[] = {
        {"mp_linear_step", 4},
        {"mp_linear_path", 5},
        {"mp_linear_step_object", 4},
        {"mp_linear_path_object", 5},
        {"mp_potential_step", 4},
        {"mp_potential_path", 6},
        {"mp_potential_step_object", 4},
        {"mp_potential_path_object", 6},
        {"mp_grid_create", 6},
        {"mp_grid_get_cell", 3},
        {"mp_grid_path", 7},
    };
    for (const Short& s : shorts) {
        SCOPED_TRACE(s.name);
        // Passes one argument too few. The -99 is none of the real answers seen below, 0, 1 or -1,
        // so it shows that the built-in stopped before giving one.
        EXPECT_EQ(Number(ship, s.name, std::vector<double>(static_cast<size_t>(s.needed - 1), 1.0)), -99);
        // With the goal at (1, 1), a step taken in spite of the missing argument would have moved
        // the ship.
        EXPECT_EQ(ship->m_x, 0);
    }
    EXPECT_EQ(MPGrid_Count(), 0);

    const double grid = Number(nullptr, "mp_grid_create", {0, 0, 4, 4, 10, 10});
    EXPECT_EQ(grid, 0);
    Call(nullptr, "mp_grid_add_cell", {grid, 1, 1});
    Call(nullptr, "mp_grid_add_cell", {grid, 2});  // too short: nothing
    EXPECT_EQ(Number(nullptr, "mp_grid_get_cell", {grid, 1, 1}), -1);
    EXPECT_EQ(Number(nullptr, "mp_grid_get_cell", {grid, 2, 0}), 0);
    // These corners both lie in cell (3, 3), so just that cell is marked.
    Call(nullptr, "mp_grid_add_rectangle", {grid, 30, 30, 39, 39});
    EXPECT_EQ(Number(nullptr, "mp_grid_get_cell", {grid, 3, 3}), -1);
    Call(nullptr, "mp_grid_clear_cell", {grid, 3, 3});
    EXPECT_EQ(Number(nullptr, "mp_grid_get_cell", {grid, 3, 3}), 0);

    // The direct diagonal runs through the blocked cell (1, 1), so this route has to go round it.
    EXPECT_EQ(Number(nullptr, "mp_grid_path", {grid, static_cast<double>(m_path), 5, 5, 35, 35, 1}), 1);
    // The goal is the blocked cell itself. The search runs and answers 0, unlike the -99 for a
    // missing path below.
    EXPECT_EQ(Number(nullptr, "mp_grid_path", {grid, static_cast<double>(m_path), 5, 5, 15, 15, 1}), 0);
    EXPECT_EQ(Number(nullptr, "mp_grid_path", {grid, 77, 5, 5, 35, 35, 1}), -99);
    EXPECT_NE(strstr(RuntimeError_LastText(), "Trying to assign to a non-existing path."), nullptr);
    // The argument counts are complete here, so the missing path 77 alone makes these calls stop.
    EXPECT_EQ(Number(ship, "mp_linear_path", {77, 10, 0, 2, 0}), -99);
    EXPECT_EQ(Number(ship, "mp_potential_path_object", {77, 10, 0, 2, 2, 0}), -99);
    EXPECT_EQ(ship->m_x, 0);

    EXPECT_EQ(Number(ship, "mp_linear_step", {10, 0, 4, 0}), 0);
    EXPECT_EQ(ship->m_x, 4);
    // The route starts from x 4, where the step before left the ship, and reaches 10 with a short
    // last step.
    EXPECT_EQ(Number(ship, "mp_linear_path", {static_cast<double>(m_path), 10, 0, 4, 0}), 1);
    EXPECT_EQ(Number(nullptr, "mp_linear_step", {10, 0, 4, 0}), -99) << "no calling instance";

    // Registered with one argument, the copy reads its destination only
    // when it was passed.
    const int32_t ds = DsGrid_Create(4, 4);
    Call(nullptr, "mp_grid_to_ds_grid", {grid});
    EXPECT_NE(strstr(RuntimeError_LastText(), "Invalid source or destination grid"), nullptr);
    Call(nullptr, "mp_grid_to_ds_grid", {grid, static_cast<double>(ds)});
    EXPECT_EQ(DsGrids.Get(ds)->Cell(1, 1)->real, -1);
    // The clean-up this fixture adds covers motion grids and potential settings but no ds grids,
    // so they are freed here.
    DataStructures_FreeAll();

    EXPECT_EQ(Number(nullptr, "mp_grid_create", {0, 0, 4, 4, 0, 10}), -1);
    EXPECT_NE(strstr(RuntimeError_LastText(), "mp_grid_create"), nullptr);
    Call(nullptr, "mp_grid_destroy", {grid});
    // Also shows that the refused grid above left nothing behind.
    EXPECT_EQ(MPGrid_Count(), 0);
}

}  // namespace

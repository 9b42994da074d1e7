// The id table of grids: making, the slot array, counting.
#include "ds/DsGrid.h"
#include "ds/DsTables.h"

int32_t DsGrid_Create(int32_t width, int32_t height)
{
    auto* grid = new CDS_Grid(0, 0);
    if (!grid->Allocate(width, height)) {
        delete grid;
        return -1;
    }
    return DsGrids.Store(grid);
}

CDS_Grid** DsGrid_GetTable(int32_t* count)
{
    *count = DsGrids.count;
    return DsGrids.slots;
}

int32_t DsGrid_LiveCount()
{
    return DsGrids.LiveCount();
}

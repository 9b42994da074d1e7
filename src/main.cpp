// The program: the runner's whole life with the process's own words, with
// the game's compiled routines bound to its data file's code entries.
#include "data/GameDataFile.h"
#include "game/GameTables.h"
#include "platform/Runner.h"

int main(int argc, char** argv)
{
    CompiledCode_SetFill(CompiledCode_FillInterface);
    return Runner_Main(argc, argv);
}

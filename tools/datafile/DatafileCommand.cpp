// The `datafile` command: reads a game description in its text form and
// writes the game data file. Errors go to the standard error stream naming
// the description and the line; the exit code is 0 on success, 1 on any
// error (nothing is written then), 2 for a wrong command line.
#include <cstdio>

#include "datafile/DataFileWriter.h"
#include "datafile/DescriptionText.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: datafile DESCRIPTION OUTPUT\n"
                        "Writes the game data file OUTPUT from the text description (see tools/README.md).\n");
        return 2;
    }
    GameDescription game;
    DescError error;
    if (!Desc_ParseFile(argv[1], &game, &error)) {
        fprintf(stderr, "datafile: %s: %s\n", argv[1], error.text);
        return 1;
    }
    if (!DataFile_WriteFile(&game, argv[2], &error)) {
        fprintf(stderr, "datafile: %s: %s\n", argv[1], error.text);
        return 1;
    }
    return 0;
}

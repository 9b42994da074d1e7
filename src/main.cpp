// The program: the runner's whole life with the process's own words.
#include "platform/Runner.h"

int main(int argc, char** argv)
{
    return Runner_Main(argc, argv);
}

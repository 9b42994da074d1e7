// The profiler's dump file ("-profiledump FILE SECONDS"): the run's totals
// and one line per distinct mark, its figures summed over every place it was
// called from, slowest first. The tree itself is vm/Profiler.h's.
#pragma once

#include <cstdint>
#include <cstdio>

// Starts the profiler for the run: fileName (null: no dump, sample mode for
// a debugger) is placed in the save area when it names no folder.
void ProfilerDump_Init(const char* fileName, int32_t interval, const char* gamePath);

// Writes the dump file (replaced each time) from the profiler's tree.
void ProfilerDump_Write();

// One line of the dump: the text cut to 1021 characters, then a line feed.
void Profiler_Printf(FILE* file, const char* format, ...) __attribute__((format(printf, 2, 3)));

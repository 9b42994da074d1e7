// The crash handlers of a "-headless" run: a fault (bad memory access,
// arithmetic fault, illegal instruction, abort) prints the script call stack
// and the built-in that was running to standard output and ends the process
// with exit code 1, so an unattended run reports where the game was instead
// of waiting on a fault dialog.
//
// The handlers run on a stack of their own, so a fault from an exhausted
// stack is reported too; they only write with the system's write call and
// read the call-stack chain, which is safe wherever the fault happened.
#pragma once

// Installs the handlers for the whole process (main thread's signal stack).
void HeadlessCrash_InstallHandlers();

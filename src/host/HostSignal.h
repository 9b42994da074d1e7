// The signals that ask the process to end, SIGTERM and SIGINT: caught and
// recorded rather than obeyed at once, so that the runner ends the running
// game the normal way (its end events run, its files and INI written) and
// then the process, whichever game of a launcher's chain is running. A
// blocking wait that the signal interrupts (the desktop's file chooser)
// reads the record and stops waiting; the window's event pump hands it on
// once as a close of the window, so that every modal loop that ends on a
// close ends on it too.
//
// Installed by the runner before the video system starts (which then leaves
// these signals alone). The handler only writes the record.
#pragma once

// Installs the handlers: without SA_RESTART, so that a blocking read or wait
// returns early with EINTR.
void HostSignal_Install();
// The number of the first signal received, or 0.
int HostSignal_Received();
// True once, at the first call after a signal was received: the window's
// pump then posts its close.
bool HostSignal_TakeClose();

// Ending the running game: the request that the main loop carries out after
// the frame, and the end after a fatal error, which never returns to the
// code that failed.
//
// How a game ends, from the call that asks for it to the process's exit. A
// run of the process is a series of passes (platform/Runner.h): RunPasses
// runs Runner_PassStart, then Runner_PassIterate frame by frame while the
// game runs, then Runner_PassEnd, and goes round again while RestartRequested
// is set; Runner_ProcessEnd closes the process. The folders are those of src/.
// A test (tests/scripts/GameEndMap.py) checks that every routine named here
// is where the map says.
//
// The normal end (game_end, action_end_game, Alt+F4 in a launched game, the
// window closed):
//   room/GameFunctions F_GameEnd -> vm/GameEnd EndGame (the exit code from
//   argument 0) -> g_VmServices.endGame = instance/CommandGame
//   Command_EndGameUnlessEnding -> Command_GameEnd: the game-end code runs
//   once, NewRoom = ROOM_END_GAME (action_end_game calls Command_GameEnd
//   itself; a closed window sets GameRunning false in platform/Window
//   Window_ProcessMessages instead).
//   After the frame, platform/RunLoop RunLoop_Iteration sees ROOM_END_GAME
//   and sets GameRunning false; platform/Runner Runner_PassIterate answers
//   false, and Runner_PassEnd runs:
//     room/RunRoomSwitch Run_EndGame: Room End, Clean Up of the persistent
//       instances and Game End run; every room is destroyed, and the
//       collector frees what the game's objects held;
//     platform/Runner Runner_Shutdown: the game's open files and INI file
//       are written to the save area; vm/GC GC_Shutdown waits for the
//       collector thread's last batch and frees the game's objects, the
//       thread staying to wait for the next game's batches
//       (GC_StartThread); every subsystem frees what the game had;
//     platform/ProcessEntry Runner_Relaunch: nothing due, so RestartRequested
//       stays false;
//   then platform/Runner Runner_ProcessEnd, and main returns the exit code.
//
// A restart (game_restart) stays inside the pass: nothing shuts down and the
// data file stays loaded:
//   room/GameFunctions F_GameRestart -> instance/CommandGame
//   Command_GameRestart: NewRoom = ROOM_RESTART_GAME. After the frame,
//   platform/RunLoop RunLoop_Iteration -> room/RunRoomSwitch Run_EndGame
//   (as above) -> room/RunRoomSwitch Run_StartGame, the first room again.
//
// A fatal end (a run-time error, from wherever it comes):
//   vm/RuntimeError ReportError (exit code 1) or vm/VMInterpreter VMError
//   (exit code -1) -> vm/GameEnd GameEnd_Fatal -> g_VmServices.endProcess =
//   platform/Runner Runner_EndProcess, which never returns:
//     an error met while a pass already ends or shuts down, off the main
//     thread, or with no pass step below it exits the process at once;
//     otherwise the exit code becomes the error's unless
//     platform/ProcessEntry ProcessEntry_RelaunchDue answers that another
//     game follows, GameCodeStopped is set and the native stack unwinds (a C++
//     exception, the program's only one) to the pass step that ran the
//     code: platform/Runner RunGameCode in Runner_PassStart,
//     Runner_PassIterate or Runner_PassEnd. On the way every frame's
//     destructors run (their locks, values and buffers given back, the
//     interpreter's pointers, the event context and EventRecursionDepth
//     put back as they were before the step) while the game still exists.
//     There GameRunning becomes false;
//     Runner_PassIterate answers false, and Runner_PassEnd runs as for a
//     normal end (no more of the game's code runs in it: its events return
//     at once; an error in the game's end code ends it again without that
//     code), GameCodeStopped cleared at its end;
//     RunPasses goes round when Runner_Relaunch made another pass due (the
//     failed game was launched by another), on a stack as empty as the
//     first pass's; otherwise the process exits with the error's code
//     (the last pass's exit code when passes followed).
//
// An end signal (SIGTERM, SIGINT, SIGHUP) takes one route, whatever runs
// when it comes: host/HostSignal's handler records it (HostSignal_Received)
// and nothing else turns it into an end.
//   Between steps, platform/Runner Runner_PassIterate sees the record and
//   sets GameRunning false, as a closed window does, whichever pass runs;
//   Runner_PassEnd runs the normal end (Game End's code, the files and INI
//   written), then sets the exit code to 128 plus the signal's number
//   instead of running platform/ProcessEntry Runner_Relaunch, so no pass
//   follows. A pass that a relaunch had already made due when the signal
//   came loads its game, but platform/Runner DoTheWork sees the record
//   before the first room and the pass ends with none of that game's code
//   run.
//   A modal wait open when it comes or opened after it (the dialogs of
//   platform/DialogOverlay RunModal and host/HostMessageBox
//   HostMessageBox_Show, keyboard_wait, mouse_wait, the desktop's file
//   chooser, host/Execute ExecuteProgram's wait for its program) answers at
//   once, as cancelled, so the step and the end's code go on; the program
//   ExecuteProgram waits for is stopped and reaped.
//   The code running when it comes has a few seconds to return. Then the
//   handler's alarm sets GameCodeOverdue, and the interpreter's pump
//   (vm/MainLoop ProcessMessages) stops that code with GameEnd_StopOverdueCode:
//   the fatal end above, without a report. Runner_PassEnd finds the flag and
//   lets the game's end code run all the same, with a grace of its own
//   (host/HostSignal HostSignal_StartGrace); when that too outlives its
//   grace, the end goes on without it.
//   A second signal exits the process at once in the handler, with 128 plus
//   its number, after it kills the program ExecuteProgram waits for.
//
// A launched game (nbg_player_run) and its launcher's return:
//   platform/NimboFunctions F_NbgPlayerRun records GameChangeRequest (the
//   game to run, the launcher's file to come back to, the save folders).
//   After the frame, platform/RunLoop RunLoop_Iteration sees the request and
//   sets NewRoom = ROOM_STOP_GAME and GameRunning false; Runner_PassEnd ends
//   the launcher as a normal end does, and platform/ProcessEntry
//   Runner_Relaunch makes the command line "-game <launched> -exit
//   <launcher>" (ChainedGame, RestartRequested). RunPasses goes round: the
//   launched game runs in a pass of its own.
//   The launched game ends by any of the ends above. Its Runner_PassEnd's
//   Runner_Relaunch finds "-exit" and makes the command line "-game
//   <launcher>" (RestartRequested): the launcher starts again from its
//   first room in a new pass (nbg_player_restarted answers 1), and its own
//   end is then a normal one.
//   After a fatal end of the launched game, those passes run in the same
//   loop, the failed game's frames unwound: a launcher survives any number
//   of failed games.
#pragma once

#include <csignal>

struct ScriptValue;

// With at least one argument, the process exit code becomes argument 0 as an
// int32. Then the services' game-end command runs (VmServices.h: it runs
// the game's end code once and requests the end, unless that code is running
// now; without services, its stand-in makes the pending room change the game
// end). Reads no more than argCount arguments (args may be null when argCount
// is 0).
void EndGame(int argCount, const ScriptValue* args);

// The end after a fatal error, with the exit code: the services' fatal end
// (VmServices.h endProcess), which in the program never returns, so the code
// that failed does not go on with the value that failed. Only a services
// stand-in that returns (a test's) lets it return.
void GameEnd_Fatal(int code);

// Set by the fatal end before it unwinds: no more of the game's code runs in
// this pass (code entries, scripts and functions the runtime calls return at
// once, their results untouched). The fatal end clears it when the pass is
// over.
extern bool GameCodeStopped;

// Set, to the signal's number, by host/HostSignal's alarm when the code that
// ran at an end signal has had its grace; cleared when a new grace starts.
extern volatile sig_atomic_t GameCodeOverdue;

// The interpreter's pump calls this while GameCodeOverdue is set: the
// running code ends as after a fatal error, with 128 plus the signal's
// number, and a line on the console says why.
void GameEnd_StopOverdueCode();

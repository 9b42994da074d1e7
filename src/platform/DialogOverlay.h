// The dialogs the runtime draws itself over the game's frame: text input,
// login, file names, and the asynchronous question and message. A person
// answers with the keyboard:
//   Enter      the default button (OK, Yes)
//   Escape     Cancel (input, login, file); a question or message stays
//   Y / N      Yes / No of a question
//   Tab, Up, Down   the login's other field
//   Backspace  removes the last character of the field (a selected text
//              whole)
//   Up, Down, Page Up, Page Down   scroll a text taller than the window
//              leaves room for
// Typed characters (the window's character messages, any the keyboard
// gives) go into the field, replacing a selected text (the name an open
// dialog did not find); the password field shows one "*" per character.
// A form is fitted to the window: a text too tall for it scrolls, so the
// field and the buttons always show. A default is cut at the exchange
// buffer's size and OK reads what InputQuery.h says, on whole characters.
// Every text of a dialog is drawn in the dialogs' font (platform/DialogText.h).
//
// One dialog is on screen at a time. An asynchronous request's dialog never
// blocks the frame: the game steps on beneath it and its answer goes to the
// request (DialogRequest_Answer, DialogRequest_AnswerLogin). A modal one
// (text input, file names) runs its own loop of window messages and frames
// until answered. The typed texts are wiped when the dialog closes.
//
// Main thread only.
#pragma once

#include <cstdint>

// Whether a dialog is on screen (it takes the keyboard).
bool DialogOverlay_Active();

// Shows an asynchronous request's dialog (kinds as DialogKind); returns at
// once.
void DialogOverlay_OpenRequest(int32_t id, int32_t kind, const char* caption, const char* text,
                               const char* defaultText);

// Modal text input: true and *out (a new text, MemFree) for OK, false when
// cancelled or when the window closes. A modal dialog runs its own loop
// until then, whatever the game's state.
bool DialogOverlay_RunInput(const char* caption, const char* prompt, const char* defaultText, char** out);
// The same with the default selected, so that typing replaces it: a
// refused answer asked for again.
bool DialogOverlay_RunInputSelected(const char* caption, const char* prompt, const char* defaultText, char** out);
// Modal file name: a new path (MemFree) or null when cancelled. An open
// dialog takes only a file that exists; a save dialog gives a name without
// an extension the filter's default one and asks before replacing a file.
char* DialogOverlay_RunFile(bool save, const char* filter, const char* name, const char* folder, const char* title);

// The filter's default extension: the text after the first "." that follows
// the first "|", up to the next "|" ("" when there is none). A new text.
char* DialogOverlay_DefaultExtension(const char* filter);

// Key and character messages of the main window; true when the dialog took
// them. Once a modal dialog is answered it takes no more: keys that come in
// the same batch after Enter are not its.
bool DialogOverlay_OnKeyDown(int virtualKey);
bool DialogOverlay_OnCharacter(uint16_t unit);
// The window's quit message: an open modal dialog is cancelled.
void DialogOverlay_OnQuit();

// Draws the open dialog over the finished frame (end of the frame).
void DialogOverlay_Draw();

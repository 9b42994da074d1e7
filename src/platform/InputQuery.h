// The runtime's dialogs: modal questions and text input, and the
// asynchronous dialogs (input, question, message, login) that answer
// through an asynchronous dialog event (event type 7, subtype 63) with a map
// in async_load.
//
// Asynchronous dialogs wait in a queue: at most one is open (the oldest
// request); each answer opens the next. Every request keeps its own caption,
// texts and answer, so a modal dialog opened meanwhile changes nothing of
// it. A login's answer holds the password: its text is wiped before it is
// freed.
//
// What shows a dialog is the dialog host. The runtime's own host shows the
// modal message and question in the system's message box, and draws text
// input, login and file dialogs and the asynchronous question and message
// itself over the game (DialogOverlay.h); with no display a
// person can see, or under "-headless", every dialog is answered at once
// with its default button (OK, Yes, the default text, the login's
// initial values; file dialogs are cancelled), so nothing waits. Tests put a
// host of their own in its place.
//
// Main thread, except the answer setters, which take the request list's
// lock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "net/Async.h"

struct ScriptValue;

enum DialogKind : int32_t {
    DIALOG_INPUT = 0,
    DIALOG_QUESTION = 1,
    DIALOG_MESSAGE = 2,
    DIALOG_LOGIN = 3,
};

struct DialogHost {
    // Modal: returns when dismissed.
    void (*message)(const char* caption, const char* text);
    // Modal: true for Yes.
    bool (*question)(const char* caption, const char* text);
    // Modal: true and *out (a new text, MemFree) for OK; false when cancelled.
    bool (*input)(const char* caption, const char* prompt, const char* defaultText, char** out);
    // Opens the asynchronous request's dialog without waiting; its answer
    // comes later through DialogRequest_Answer or DialogRequest_AnswerLogin.
    void (*open)(int32_t id, int32_t kind, const char* caption, const char* text, const char* defaultText);
    // A file dialog: a new path (MemFree), or null when cancelled.
    char* (*file)(bool save, const char* filter, const char* name, const char* folder, const char* title);
};

// Null puts the runtime's own host back.
void Dialog_SetHost(const DialogHost* host);
// The runtime's drawn dialogs (DialogOverlay.h) without the unattended
// answers: what the own host gives when a person can see the window.
const DialogHost* Dialog_OverlayHost();

// Any value as a message's text: its text form, each "#" a line break ("\#"
// keeps a "#"). A new text (MemFree).
char* Dialog_PreparedText(const ScriptValue* value);

// The exchange of texts with a dialog: a default longer than the exchange
// buffer (8,193 bytes) is cut there, and OK reads at most 4,097 UTF-16 units
// of the field (and no more bytes than the buffer holds). Both cut before a
// character, never inside one, so what is shown and answered stays UTF-8.
constexpr size_t DIALOG_EXCHANGE_BYTES = 8193;
constexpr size_t DIALOG_ENTERED_UNITS = 4097;
// The bytes of the text that the exchange buffer takes.
size_t Dialog_ExchangeLength(const char* text);
// The bytes of the field's text that OK reads.
size_t Dialog_EnteredLength(const char* text);

// An entered text read as a decimal number: leading white space, a sign,
// digits with a decimal point and an exponent, as far as they form a
// number; 0 when the text does not begin with one (so "0x1A" reads 0 and
// "inf" reads 0).
double Dialog_ReadNumber(const char* text);

// The modal dialogs, captioned with the given text.
void ShowMessageDialog(const char* caption, const char* text);
bool ShowQuestionDialog(const char* caption, const char* text);
bool ShowInputDialog(const char* caption, const char* prompt, const char* defaultText, char** out);
// A path (a new text) or null; filter is "Name|*.ext|..." as scripts give it.
char* ShowOpenFileDialog(const char* filter, const char* name, const char* folder, const char* title);
char* ShowSaveFileDialog(const char* filter, const char* name, const char* folder, const char* title);

class DIALOG_REQ_CONTEXT : public HTTP_REQ_CONTEXT {
public:
    DIALOG_REQ_CONTEXT(int32_t kind, const char* caption, const char* text, const char* defaultText);
    // Leaves the dialog queue; wipes the answer before freeing it.
    ~DIALOG_REQ_CONTEXT() override;

    char* caption = nullptr;
    char* text = nullptr;
    char* defaultText = nullptr;
    int32_t kind = DIALOG_INPUT;
    DIALOG_REQ_CONTEXT* nextDialog = nullptr;
    int32_t resultValue = 0;
    char* resultText = nullptr;
    int32_t resultLength = 0;
};

// Queues a request (and opens it when no other is waiting); its id.
int32_t DialogQueue_Add(int32_t kind, const char* caption, const char* text, const char* defaultText);
// Opens the oldest queued request's dialog; nothing when the queue is empty.
void DialogQueue_ShowNext();
// The number of queued requests.
int32_t DialogQueue_Count();
// Whether the request with the id is still queued.
bool DialogQueue_Contains(int32_t id);

// The answer of the request with the id (the text is copied); an id of no
// queued request is ignored. The login form takes the user name's length n
// and the text "user#password".
void DialogRequest_Answer(int32_t id, int32_t value, const char* text);
void DialogRequest_AnswerLogin(int32_t id, int32_t nameLength, const char* text);

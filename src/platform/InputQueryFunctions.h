// The dialog built-ins of the interaction group: messages, questions and
// text input, modal and asynchronous, the login dialog, the file dialogs,
// show_error, and the legacy message, menu, splash and media built-ins that
// only log or keep their settings here.
#pragma once

// show_image, show_text, show_video and the splash_* names register with
// the flag 1, the others with 0.
void InputQueryFunctions_Register();

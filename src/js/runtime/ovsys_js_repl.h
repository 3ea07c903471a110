// JavaScript evaluation hand-off: the shared command buffer of the developer bridge and the
// console, guarded by one semaphore.
#pragma once

#include <cstdint>

// Creates the semaphore "JsReplSemaphore" (count 1).
void Ovsys_JsRepl_Init();
// Takes "JsReplSemaphore", waiting without time-out. The app that receives the evaluation
// message gives it back once it has evaluated the command.
void Ovsys_JsRepl_Lock();
// Takes "JsReplSemaphore" unless the console's JavaScript prompt holds it or may come to: tries
// for at most the time-out while the prompt is closed. True when it was taken; false at once
// while the prompt is open (it holds the engine until a line is typed there).
bool Ovsys_JsRepl_TryLock(uint32_t timeout_ms);
// The console's JavaScript prompt opens and closes: while it is open it holds the semaphore
// whenever it waits for a line.
void Ovsys_JsRepl_SetConsolePrompt(bool open);
bool Ovsys_JsRepl_IsConsolePromptOpen();
// Gives "JsReplSemaphore" back (when the evaluation message could not be posted, or the app
// that was to take it ended).
void Ovsys_JsRepl_Unlock();
// Copies at most 127 bytes of JavaScript source into the shared command buffer.
void Ovsys_JsRepl_SetCommand(const char *text);
// Copies the command out (at most 127 bytes and the NUL) into 128 bytes; 0.
uint32_t Ovsys_JsRepl_GetCommand(char *out);
// Gives the semaphore back after the evaluation; 0.
uint32_t Ovsys_JsRepl_CommandDone();

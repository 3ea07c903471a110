// JavaScript evaluation hand-off: the shared command buffer of the developer bridge and the
// console, guarded by one semaphore.
#pragma once

// Creates the semaphore "JsReplSemaphore" (count 1).
void Ovsys_JsRepl_Init();

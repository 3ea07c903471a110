// Stands in for the JavaScript evaluation hand-off until the app runtime is built.
#include "js/runtime/ovsys_js_repl.h"

void Ovsys_JsRepl_Init() {}

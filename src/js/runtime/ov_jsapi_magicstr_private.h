// Property-name ids of the script API: 0..635 the framework's names, 637 up the engine's own.
#pragma once

#include <cstdint>

#include "js/engine/quoll.h"

typedef uint16_t tolva_magic_id_t;

constexpr uint32_t kOvJsMagicStrCount = 636;
// Engine name n has the id 637 + n; 636 is no id.
constexpr tolva_magic_id_t kOvJsMagicStrEngineBase = 637;
constexpr tolva_magic_id_t TOLVA_INVALID_MAGIC_ID = 0xFFFF;

// Registers the framework's names with the engine of the current context.
void Ov_JsAPI_MagicStr_Register();
// The name of the id as a string value (a new reference); an invalid id is fatal.
quoll_value_t Ov_JsAPI_MagicStr_ToValue(tolva_magic_id_t id);
// The framework name's text; only for framework ids.
const char *Ov_JsAPI_MagicStr_ToCString(tolva_magic_id_t id);
// The id of a string that the engine holds as a magic string; TOLVA_INVALID_MAGIC_ID otherwise.
tolva_magic_id_t Ov_JsAPI_MagicStr_FromValue(quoll_value_t value);

// The heap snapshot writer for the developer's tools.
#pragma once

#include <cstdint>

#include "js/engine/quoll.h"

// Writes the whole JavaScript heap as a CBOR graph to the device path; true when every write
// succeeded (a failed write leaves an incomplete file).
bool Ov_JsDebugger_WriteHeapSnapshot(const char *path);

// The walk's callbacks; the user pointer is the writer.
void Ov_JsDebugger_OnHeapNode(uint32_t id, uint32_t kind, uint32_t size, quoll_value_t name,
                              quoll_value_t source, uint32_t source_name_id, uint32_t line,
                              uint32_t column, void *user);
void Ov_JsDebugger_OnHeapEdge(uint32_t from, uint32_t to, uint32_t kind, quoll_value_t name,
                              uint32_t name_id, void *user);

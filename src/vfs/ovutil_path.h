// Path texts: folder and name parts, comparison, joining and slash direction.
#pragma once

#include <cstddef>
#include <cstdint>

// Results: 0, 1 for a null argument, 2 when the result does not fit, 7 when the path has no '/'.
uint32_t OvUtil_Path_GetDirectory(const char *path, char *out, size_t size);
uint32_t OvUtil_Path_ReplaceName(const char *path, char *out, size_t size, const char *new_name);
uint32_t OvUtil_Path_CutAtLastSlash(char *path);
uint32_t OvUtil_Path_GetFileName(const char *path, const char **out_name);
bool OvUtil_Path_Equal(const char *path, const char *other);
// A name that stays inside the folder it is put in: one path component, not "." or "..".
bool OvUtil_Path_IsPlainName(const char *name);
// Appends at most part_bound characters of part with exactly one '/' between; 1 for a null
// argument or a text of 1024 characters or more, 2 when the result exceeds 1023 characters or
// the buffer (the target is then unchanged).
uint32_t OvUtil_Path_Join(char *target, size_t size, const char *part, size_t part_bound);
// 3 when the text ends before length characters.
uint32_t OvUtil_Path_ToForwardSlashes(char *text, size_t length);
size_t OvUtil_String_Nlen(const char *text, size_t bound);

// Extended attributes of device files, kept as files in a folder beside the file.
#pragma once

#include <cstdint>

// The answer of the attribute calls when nothing could be written or read.
constexpr uint32_t kOvXattrFailed = 0xFFFFFFFF;

// Attribute n of the device path p lives in "p.xattr/n". A name must be a plain file name
// (not empty, no '/' or '\', not "." or ".."), so that it cannot reach outside that folder.
uint32_t Ov_Xattr_Set(const char *path, const char *name, const void *data, uint32_t length);
uint32_t Ov_Xattr_Get(const char *path, const char *name, void *buffer, uint32_t length);
// Removes every attribute of the path with their folder; 0 also when there is none.
uint32_t Ov_Xattr_RemoveAll(const char *path);

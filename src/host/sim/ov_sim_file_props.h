// File properties: the file id of a transferred file, kept as the file's "version" attribute.
#pragma once

#include <cstdint>

// There is no properties context on the desktop: null.
void *Ov_FileProps_GetContext();
// 0 when the 2-byte id was written, else -1.
int32_t Ov_FileProps_SetFileId(void *context, const char *path, uint16_t id);
// 0 when the 2-byte id was read, else -1.
int32_t Ov_FileProps_GetFileId(void *context, const char *path, uint16_t *out_id);

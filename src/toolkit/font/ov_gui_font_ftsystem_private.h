// FreeType's system interface for the font engine: its memory from the byte pool "Font Pool"
// and font streams on the device file system.
#pragma once

#include <cstdint>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYSTEM_H

// Creates the pool "Font Pool" and answers the memory record over it (a failure is fatal).
FT_Memory Ov_Gui_FtSystem_NewMemory();
void Ov_Gui_FtSystem_DoneMemory(FT_Memory memory);
// Bytes of the pool in use now (for tests and diagnostics).
int64_t Ov_Gui_FtSystem_PoolInUse();

// Opens a font file "rb" on the device file system into the stream record: 0; 40 without a
// stream record; 1 without a path or a file; 81 for an empty file (closed again).
FT_Error Ov_Gui_FtSystem_StreamOpen(FT_Stream stream, const char *path);

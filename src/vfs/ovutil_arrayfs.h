// Record-array files: equal-sized records back to back, read and written by index.
#pragma once

#include <cstdint>

// Names the file and the record size, and caches the record count.
struct sOvUtilArrayFs {
    char path[1024]; // device path, 1023 characters usable
    uint64_t record_size;
    uint64_t count;
    uint8_t count_valid;
};

// Called for each record of a walk with the record in the buffer, which it may change.
typedef void (*tOvUtilArrayFsCallback)(void *record, void *user_data);

// Results: 0, 1 for null arguments, 2 for a path that does not fit, 3 for file errors and damaged
// files, 14 for an index at or beyond the record count.
uint32_t OvUtil_ArrayFs_Init(sOvUtilArrayFs *array, const char *path, uint64_t record_size);
uint32_t OvUtil_ArrayFs_Clear(sOvUtilArrayFs *array);
uint32_t OvUtil_ArrayFs_Length(sOvUtilArrayFs *array, uint64_t *out_count);
uint32_t OvUtil_ArrayFs_Append(sOvUtilArrayFs *array, const void *record);
uint32_t OvUtil_ArrayFs_Read(sOvUtilArrayFs *array, uint64_t index, void *buffer);
uint32_t OvUtil_ArrayFs_Write(sOvUtilArrayFs *array, uint64_t index, const void *record);
uint32_t OvUtil_ArrayFs_ForEach(sOvUtilArrayFs *array, tOvUtilArrayFsCallback callback,
                                void *user_data, uint8_t write_back, void *record_buffer);

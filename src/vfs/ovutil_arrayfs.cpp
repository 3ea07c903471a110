// Record-array files: equal-sized records back to back, read and written by index.
#include "vfs/ovutil_arrayfs.h"

#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "vfs/ov_vfs_sim.h"
#include "vfs/ovpub_file_stub.h"
#include "vfs/ovutil_filesystem_sim.h"
#include "vos/ov_assert.h"
#include "vos/ov_status.h"

namespace {

// The assertion type of the record-array files.
constexpr uint32_t kAssertTypeArrayFs = 88;
// A damaged file is reported with at most this many characters of its path.
constexpr uint32_t kReportedPathChars = 10;
constexpr uint32_t kFileMode = 0664;

// Seeks to a record and writes or reads it whole.
uint32_t prv_seek(int32_t fd, const sOvUtilArrayFs *array, uint64_t index) {
    uint64_t offset = index * array->record_size;
    if (offset > INT32_MAX) return kov_fail;
    return Ovpub_File_lseek(fd, (int32_t)offset, SEEK_SET) < 0 ? (uint32_t)kov_fail
                                                               : (uint32_t)kov_ok;
}

uint32_t prv_write_at(int32_t fd, const sOvUtilArrayFs *array, uint64_t index, const void *record) {
    if (prv_seek(fd, array, index) != kov_ok) return kov_fail;
    int64_t put = Ovpub_File_write(fd, record, (uint32_t)array->record_size);
    return put == (int64_t)array->record_size ? (uint32_t)kov_ok : (uint32_t)kov_fail;
}

uint32_t prv_read_at(int32_t fd, const sOvUtilArrayFs *array, uint64_t index, void *buffer) {
    if (prv_seek(fd, array, index) != kov_ok) return kov_fail;
    int64_t got = Ovpub_File_read(fd, buffer, (uint32_t)array->record_size);
    return got == (int64_t)array->record_size ? (uint32_t)kov_ok : (uint32_t)kov_fail;
}

uint32_t prv_close(int32_t fd, uint32_t status) {
    if (Ovpub_File_close(fd) != 0 && status == kov_ok) return kov_fail;
    return status;
}

// Changing calls are refused before anything is made, so a read-only prefix keeps no trace.
uint32_t prv_prepare_write(const sOvUtilArrayFs *array) {
    uint16_t access_class = kov_vfs_no_access;
    Ov_Vfs_MapPathWithOverlay(array->path, nullptr, &access_class);
    if (!Ov_Vfs_ClassAllows(access_class, kov_vfs_need_write)) return kov_fail;
    return OvUtil_FileSystem_EnsureDirectory(array->path);
}

uint32_t prv_checked_index(sOvUtilArrayFs *array, uint64_t index) {
    uint64_t count;
    uint32_t status = OvUtil_ArrayFs_Length(array, &count);
    if (status != kov_ok) return status;
    return index < count ? (uint32_t)kov_ok : (uint32_t)kov_not_found;
}

} // namespace

uint32_t OvUtil_ArrayFs_Init(sOvUtilArrayFs *array, const char *path, uint64_t record_size) {
    // Records are read and written in one call each, so they must fit its 32-bit length.
    if (!array || !path || record_size == 0 || record_size > UINT32_MAX) return kov_invalid_param;
    size_t length = strnlen(path, sizeof array->path);
    if (length >= sizeof array->path) return kov_no_mem;
    memcpy(array->path, path, length + 1);
    array->record_size = record_size;
    array->count = 0;
    array->count_valid = 0;
    return kov_ok;
}

uint32_t OvUtil_ArrayFs_Clear(sOvUtilArrayFs *array) {
    if (!array) return kov_invalid_param;
    array->count_valid = 0;
    uint32_t status = prv_prepare_write(array);
    if (status != kov_ok) return status;
    int32_t fd = Ovpub_File_open_mode(array->path, O_WRONLY | O_CREAT | O_TRUNC, kFileMode);
    if (fd < 0) return kov_fail;
    return prv_close(fd, kov_ok);
}

uint32_t OvUtil_ArrayFs_Length(sOvUtilArrayFs *array, uint64_t *out_count) {
    if (!array || !out_count) return kov_invalid_param;
    if (!array->count_valid) {
        OvFileStat st;
        if (Ovpub_File_stat(array->path, &st) != 0) return kov_fail;
        if (st.size % array->record_size != 0) {
            uint32_t shown = (uint32_t)strnlen(array->path, kReportedPathChars);
            ASSERT_Log_Data(kAssertTypeArrayFs, OV_HERE(), __FILE__, __LINE__,
                            "OvUtil_ArrayFs_Length", "false", array->path, shown);
            return kov_fail;
        }
        array->count = st.size / array->record_size;
        array->count_valid = 1;
    }
    *out_count = array->count;
    return kov_ok;
}

uint32_t OvUtil_ArrayFs_Append(sOvUtilArrayFs *array, const void *record) {
    if (!array || !record) return kov_invalid_param;
    array->count_valid = 0;
    uint32_t status = prv_prepare_write(array);
    if (status != kov_ok) return status;
    int32_t fd = Ovpub_File_open_mode(array->path, O_WRONLY | O_APPEND | O_CREAT, kFileMode);
    if (fd < 0) return kov_fail;
    int64_t put = Ovpub_File_write(fd, record, (uint32_t)array->record_size);
    return prv_close(fd,
                     put == (int64_t)array->record_size ? (uint32_t)kov_ok : (uint32_t)kov_fail);
}

uint32_t OvUtil_ArrayFs_Read(sOvUtilArrayFs *array, uint64_t index, void *buffer) {
    if (!array || !buffer) return kov_invalid_param;
    uint32_t status = prv_checked_index(array, index);
    if (status != kov_ok) return status;
    int32_t fd = Ovpub_File_open(array->path, O_RDONLY);
    if (fd < 0) return kov_fail;
    return prv_close(fd, prv_read_at(fd, array, index, buffer));
}

uint32_t OvUtil_ArrayFs_Write(sOvUtilArrayFs *array, uint64_t index, const void *record) {
    if (!array || !record) return kov_invalid_param;
    uint32_t status = prv_checked_index(array, index);
    if (status != kov_ok) return status;
    int32_t fd = Ovpub_File_open(array->path, O_WRONLY);
    if (fd < 0) return kov_fail;
    return prv_close(fd, prv_write_at(fd, array, index, record));
}

uint32_t OvUtil_ArrayFs_ForEach(sOvUtilArrayFs *array, tOvUtilArrayFsCallback callback,
                                void *user_data, uint8_t write_back, void *record_buffer) {
    if (!array || !callback || !record_buffer) return kov_invalid_param;
    uint64_t count;
    uint32_t status = OvUtil_ArrayFs_Length(array, &count);
    if (status != kov_ok || count == 0) return status;
    int32_t fd = Ovpub_File_open(array->path, write_back ? O_RDWR : O_RDONLY);
    if (fd < 0) return kov_fail;
    for (uint64_t index = 0; index < count && status == kov_ok; index++) {
        status = prv_read_at(fd, array, index, record_buffer);
        if (status != kov_ok) break;
        callback(record_buffer, user_data);
        if (write_back) status = prv_write_at(fd, array, index, record_buffer);
    }
    return prv_close(fd, status);
}

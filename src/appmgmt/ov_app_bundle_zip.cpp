// ZIP reader of app bundles: a forward-only walk of the central directory with stored and
// deflated entries.
#include "appmgmt/ov_app_bundle_zip_private.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

#include "appmgmt/ov_app_bundle.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos_pool.h"

namespace {

constexpr uint32_t kZipDirectorySignature = 0x02014B50;
constexpr uint32_t kZipEndSignature = 0x06054B50;
constexpr uint32_t kZipEndRecordSize = 22;
constexpr uint32_t kZipDirectoryHeaderSize = 46;
constexpr uint32_t kZipLocalHeaderSize = 30;
constexpr uint16_t kZipFlagUtf8 = 1u << 11; // the only general-purpose flag we accept
constexpr uint16_t kZipMethodStored = 0;
constexpr uint16_t kZipMethodDeflated = 8;
constexpr uint32_t kZipInputChunk = 2048;
constexpr uint32_t kZipVerifyChunk = 16384;

// Inflate's state and its 32 KiB window fit this budget; one inflate runs at a time.
constexpr uint64_t kZlibPoolBudget = 44416;
sOvVosBytePool s_zlib_pool;
std::once_flag s_zlib_pool_once;

uint16_t prv_u16(const uint8_t *p) {
    return (uint16_t)(p[0] | (p[1] << 8));
}
uint32_t prv_u32(const uint8_t *p) {
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

// Up to length bytes from offset, read where they are: no stream position to move and no
// buffer to fill again, since the reader jumps between the directory, headers and data. The
// bytes read (fewer only at the end of the file or on an error).
uint32_t prv_read_some_at(FILE *file, uint64_t offset, void *buffer, uint32_t length) {
    uint32_t got = 0;
    while (got < length) {
        ssize_t n =
            pread(fileno(file), (uint8_t *)buffer + got, length - got, (off_t)(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += (uint32_t)n;
    }
    return got;
}
bool prv_read_at(FILE *file, uint64_t offset, void *buffer, uint32_t length) {
    return prv_read_some_at(file, offset, buffer, length) == length;
}

voidpf prv_zlib_alloc(voidpf, uInt items, uInt size) {
    return Ov_Vos_BytePoolAllocate(&s_zlib_pool, (uint64_t)items * size);
}
void prv_zlib_free(voidpf, voidpf address) {
    Ov_Vos_BytePoolFree(address);
}

// The entry's data offset from its local header: 30 + name length + extra length.
bool prv_data_offset(FILE *file, OvZipEntry *entry) {
    if (entry->data_offset) return true;
    uint8_t header[kZipLocalHeaderSize];
    if (!prv_read_at(file, entry->local_header_offset, header, sizeof header) ||
        prv_u32(header) != kOvZipLocalSignature) {
        return false;
    }
    entry->data_offset = kZipLocalHeaderSize + prv_u16(header + 26) + prv_u16(header + 28);
    return true;
}

// A stored entry's bytes against the directory's CRC-32 (zlib's, the one ZIP uses).
uint32_t prv_check_stored(FILE *file, OvZipEntry *entry, uint32_t expected_crc) {
    // Reads use the uncompressed size; a stored entry whose sizes differ would hand out bytes
    // that the check did not cover.
    if (entry->compressed_size != entry->uncompressed_size) return kov_zip_bad_crc;
    if (!prv_data_offset(file, entry)) return kov_zip_bad_crc;
    uint64_t at = (uint64_t)entry->local_header_offset + entry->data_offset;
    if (at > UINT32_MAX) return kov_zip_bad_crc;
    uint8_t *chunk = (uint8_t *)malloc(kZipVerifyChunk);
    if (!chunk) return kov_zip_short_read;
    uLong crc = crc32(0L, Z_NULL, 0);
    bool read = true;
    for (uint32_t left = entry->compressed_size; left > 0 && read;) {
        uint32_t piece = left < kZipVerifyChunk ? left : kZipVerifyChunk;
        read = prv_read_at(file, at, chunk, piece);
        if (read) crc = crc32(crc, chunk, piece);
        at += piece;
        left -= piece;
    }
    free(chunk);
    if (!read) return kov_zip_bad_crc;
    if (crc != expected_crc) {
        Ov_AppBundle_SetLastError("the entry %s fails its CRC-32 check", entry->name);
        return kov_zip_bad_crc;
    }
    return kov_ok;
}

// A deflated entry inflated whole, checked like a stored one: it must end at exactly its
// declared size with the directory's CRC-32. Inflating stops as soon as it would pass that size,
// so a member that inflates to more than it declares is refused without being expanded.
uint32_t prv_check_deflated(FILE *file, OvZipEntry *entry, uint32_t expected_crc) {
    if (!prv_data_offset(file, entry)) return kov_zip_bad_crc;
    uint64_t at = (uint64_t)entry->local_header_offset + entry->data_offset;
    if (at > UINT32_MAX) return kov_zip_bad_crc;
    z_stream stream;
    memset(&stream, 0, sizeof stream);
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return kov_zip_inflater_reset;
    uint8_t *input = (uint8_t *)malloc(kZipInputChunk);
    uint8_t *output = (uint8_t *)malloc(kZipVerifyChunk);
    uLong crc = crc32(0L, Z_NULL, 0);
    uint64_t produced = 0;
    uint32_t left = entry->compressed_size;
    uint32_t status = input && output ? (uint32_t)kov_zip_bad_crc : (uint32_t)kov_zip_short_read;
    bool ended = false, oversized = false;
    while (input && output && !ended && !oversized) {
        if (stream.avail_in == 0) {
            uint32_t piece = left < kZipInputChunk ? left : kZipInputChunk;
            if (piece == 0 || !prv_read_at(file, at, input, piece)) break;
            at += piece;
            left -= piece;
            stream.next_in = input;
            stream.avail_in = piece;
        }
        // One byte more than the declared size may come out: that byte tells an oversized one.
        uint64_t room = entry->uncompressed_size - produced + 1;
        stream.next_out = output;
        stream.avail_out = room < kZipVerifyChunk ? (uInt)room : kZipVerifyChunk;
        uInt offered = stream.avail_out;
        int result = inflate(&stream, Z_NO_FLUSH);
        uInt got = offered - stream.avail_out;
        produced += got;
        if (produced > entry->uncompressed_size) {
            oversized = true;
            break;
        }
        crc = crc32(crc, output, got);
        if (result == Z_STREAM_END)
            ended = true;
        else if (result != Z_OK && !(result == Z_BUF_ERROR && got > 0))
            break;
    }
    inflateEnd(&stream);
    free(input);
    free(output);
    if (oversized) {
        Ov_AppBundle_SetLastError("the entry %s inflates past its declared size of %u bytes",
                                  entry->name, entry->uncompressed_size);
    } else if (ended && produced == entry->uncompressed_size && crc == expected_crc) {
        status = kov_ok;
    } else if (status != kov_zip_short_read) {
        Ov_AppBundle_SetLastError("the entry %s fails its size or CRC-32 check", entry->name);
    }
    return status;
}

// Well-formed UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF.
bool prv_is_utf8(const char *text, uint32_t length) {
    const uint8_t *p = (const uint8_t *)text;
    uint32_t i = 0;
    while (i < length) {
        uint8_t lead = p[i];
        uint32_t size = lead < 0x80             ? 1
                        : (lead & 0xE0) == 0xC0 ? 2
                        : (lead & 0xF0) == 0xE0 ? 3
                        : (lead & 0xF8) == 0xF0 ? 4
                                                : 0;
        if (size == 0 || length - i < size) return false;
        uint32_t code = size == 1 ? lead : lead & (0x7F >> size);
        for (uint32_t k = 1; k < size; k++) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            code = (code << 6) | (p[i + k] & 0x3F);
        }
        static const uint32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < kShortest[size] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += size;
    }
    return true;
}

// Reads one directory record at the cursor. Fills the entry and answers 0 for a file, 16 at
// the end record, a reader result otherwise; is_directory tells a folder entry. The walk of
// the open (verify set) also checks every entry's CRC-32, inflating the deflated ones; the
// later walks of the same open file take the entries as checked.
uint32_t prv_read_record(OvAppBundle *bundle, bool *is_directory, bool verify) {
    OvZipReader *zip = &bundle->zip;
    uint8_t header[kZipDirectoryHeaderSize];
    // The whole header at once; the end record, which may follow, is shorter.
    uint32_t got = prv_read_some_at(zip->file, zip->cursor, header, sizeof header);
    if (got < 4) return kov_zip_short_read;
    uint32_t signature = prv_u32(header);
    if (signature == kZipEndSignature) return kov_zip_end_of_directory;
    if (signature != kZipDirectorySignature) return kov_zip_bad_signature;
    if (got < sizeof header) return kov_zip_short_read;
    uint16_t flags = prv_u16(header + 8);
    uint16_t method = prv_u16(header + 10);
    // Encryption, data descriptors and other options are not supported.
    if ((flags & ~kZipFlagUtf8) != 0 ||
        (method != kZipMethodStored && method != kZipMethodDeflated)) {
        Ov_AppBundle_SetLastError("an entry uses a ZIP feature bundles cannot use (flags 0x%x, "
                                  "method %u)",
                                  flags, method);
        return kov_zip_unsupported;
    }
    uint32_t crc = prv_u32(header + 16);
    uint16_t name_length = prv_u16(header + 28);
    uint16_t extra_length = prv_u16(header + 30);
    uint16_t comment_length = prv_u16(header + 32);

    OvZipEntry *entry = &bundle->entry;
    memset(entry, 0, sizeof *entry);
    entry->compressed_size = prv_u32(header + 20);
    entry->uncompressed_size = prv_u32(header + 24);
    entry->local_header_offset = prv_u32(header + 42);
    entry->method = method;
    uint32_t kept = name_length < kOvZipNameMax ? name_length : kOvZipNameMax;
    if (kept &&
        !prv_read_at(zip->file, (uint64_t)zip->cursor + kZipDirectoryHeaderSize, entry->name, kept))
        return kov_zip_short_read;
    entry->name[kept] = '\0';
    if (name_length > kept) {
        // A name cut to the field would install under another name, and two names that share
        // their first characters would become one file.
        Ov_AppBundle_SetLastError("the entry name %s... is longer than %u characters", entry->name,
                                  kOvZipNameMax);
        return kov_zip_unsupported;
    }
    if (memchr(entry->name, '\0', kept) != nullptr) {
        // The name would end at the NUL: the file would install under its first part.
        Ov_AppBundle_SetLastError("the name of entry %u holds a NUL byte", zip->entry_count + 1);
        return kov_zip_unsupported;
    }
    if (!prv_is_utf8(entry->name, kept)) {
        Ov_AppBundle_SetLastError("the name of entry %u is not valid UTF-8", zip->entry_count + 1);
        return kov_zip_unsupported;
    }
    *is_directory = kept > 0 && entry->name[kept - 1] == '/';
    uint64_t next = (uint64_t)zip->cursor + kZipDirectoryHeaderSize + name_length + extra_length +
                    comment_length;
    if (next > UINT32_MAX) return kov_zip_seek_failed;

    if (!*is_directory) {
        if (method == kZipMethodStored) {
            // Reads use the uncompressed size; a stored entry whose sizes differ would hand out
            // bytes that the check did not cover.
            if (entry->compressed_size != entry->uncompressed_size) return kov_zip_bad_crc;
            if (verify) {
                uint32_t status = prv_check_stored(zip->file, entry, crc);
                if (status != kov_ok) return status;
            }
        } else if (verify) {
            uint32_t status = prv_check_deflated(zip->file, entry, crc);
            if (status != kov_ok) return status;
        } else if (zip->inflater_ready && inflateReset(&zip->inflater) != Z_OK) {
            return kov_zip_inflater_reset;
        }
    }
    zip->cursor = (uint32_t)next;
    return kov_ok;
}

} // namespace

uint32_t Ov_AppBundleZip_Open(OvAppBundle *bundle) {
    OvZipReader *zip = &bundle->zip;
    zip->file = bundle->file;
    uint8_t end[kZipEndRecordSize];
    struct stat info;
    if (fstat(fileno(zip->file), &info) != 0 || info.st_size < (off_t)kZipEndRecordSize)
        return kov_zip_seek_failed;
    if (!prv_read_at(zip->file, (uint64_t)info.st_size - kZipEndRecordSize, end, sizeof end))
        return kov_zip_short_read;
    // An archive comment would push the end record away from the end: not supported.
    if (prv_u32(end) != kZipEndSignature) return kov_zip_no_end_record;
    uint16_t disk = prv_u16(end + 4), directory_disk = prv_u16(end + 6);
    uint16_t on_disk = prv_u16(end + 8), total = prv_u16(end + 10);
    if (disk != 0 || directory_disk != 0 || on_disk != total) {
        OV_LOGE("Unsupported feature. Disk number %d, Dir Disk Number %d, Num Entries %d", disk,
                directory_disk, on_disk);
        return kov_zip_unsupported;
    }
    zip->directory_offset = prv_u32(end + 16);
    zip->cursor = zip->directory_offset;
    zip->entry_count = 0;
    uint64_t total_size = 0;
    std::unordered_set<std::string> names;
    while (true) {
        bool is_directory = false;
        uint32_t status = prv_read_record(bundle, &is_directory, true);
        if (status == kov_zip_end_of_directory) break;
        if (status != kov_ok) return status;
        if (++zip->entry_count > kOvZipMaxEntries) return kov_zip_unsupported;
        // Two entries of one name would install as one file, the second over the first, while
        // the records would be read from the first.
        if (!names.insert(bundle->entry.name).second) {
            Ov_AppBundle_SetLastError("the bundle holds two entries named %s", bundle->entry.name);
            return kov_zip_unsupported;
        }
        total_size += bundle->entry.uncompressed_size;
    }
    // Summed wide: a wrapped 32-bit sum would let an oversized bundle pass the size check.
    zip->total_uncompressed = total_size > UINT32_MAX ? UINT32_MAX : (uint32_t)total_size;
    zip->cursor = zip->directory_offset;
    memset(&bundle->entry, 0, sizeof bundle->entry);
    return kov_ok;
}

void Ov_AppBundleZip_Rewind(OvAppBundle *bundle) {
    bundle->zip.cursor = bundle->zip.directory_offset;
}

uint32_t Ov_AppBundleZip_Next(OvAppBundle *bundle) {
    while (true) {
        bool is_directory = false;
        uint32_t status = prv_read_record(bundle, &is_directory, false);
        if (status != kov_ok || !is_directory) return status;
    }
}

uint32_t Ov_AppBundleZip_Read(OvAppBundle *bundle, OvZipEntry *entry, uint32_t offset,
                              uint32_t length, void *buffer) {
    OvZipReader *zip = &bundle->zip;
    if (!entry || !buffer || length == 0) return 0;
    if (entry->method == kZipMethodStored) {
        if (!prv_data_offset(zip->file, entry)) return 0;
        uint64_t at = (uint64_t)entry->local_header_offset + entry->data_offset + offset;
        if (at > UINT32_MAX) return 0;
        return prv_read_some_at(zip->file, at, buffer, length);
    }
    if (entry->method != kZipMethodDeflated) return 0;
    // Inflate runs forward only: a read must continue where the last one stopped.
    if (offset != entry->produced) return 0;
    std::call_once(s_zlib_pool_once, [] {
        Ov_Vos_BytePoolCreate(&s_zlib_pool, "zlib_pool", nullptr, kZlibPoolBudget);
    });
    if (!zip->inflater_ready) {
        memset(&zip->inflater, 0, sizeof zip->inflater);
        zip->inflater.zalloc = prv_zlib_alloc;
        zip->inflater.zfree = prv_zlib_free;
        if (inflateInit2(&zip->inflater, -MAX_WBITS) != Z_OK) return 0;
        zip->inflater_ready = 1;
    }
    if (!prv_data_offset(zip->file, entry)) return 0;
    // Nothing past the declared size is ever handed out.
    if (entry->produced >= entry->uncompressed_size) return 0;
    uint32_t room = entry->uncompressed_size - entry->produced;
    if (length > room) length = room;
    uint8_t *input = (uint8_t *)malloc(kZipInputChunk);
    if (!input) return 0;
    uint64_t data_start = (uint64_t)entry->local_header_offset + entry->data_offset;
    zip->inflater.next_out = (Bytef *)buffer;
    zip->inflater.avail_out = length;
    bool failed = false;
    while (true) {
        // Input that inflate left unread is read again: each pass starts at what it consumed.
        uint64_t at = data_start + entry->consumed;
        uint32_t left = entry->compressed_size - entry->consumed;
        uint32_t piece = left < kZipInputChunk ? left : kZipInputChunk;
        if (at > UINT32_MAX || (piece && !prv_read_at(zip->file, at, input, piece))) {
            failed = true;
            break;
        }
        zip->inflater.next_in = input;
        zip->inflater.avail_in = piece;
        int result = inflate(&zip->inflater, Z_NO_FLUSH);
        entry->consumed += piece - zip->inflater.avail_in;
        if (result == Z_STREAM_END || result == Z_BUF_ERROR) break;
        if (result != Z_OK) {
            failed = true;
            break;
        }
        if (zip->inflater.avail_out == 0) break;
    }
    uint32_t produced = failed ? 0 : length - zip->inflater.avail_out;
    free(input);
    entry->produced += produced;
    return produced;
}

void Ov_AppBundleZip_EndInflate(OvAppBundle *bundle) {
    if (!bundle->zip.inflater_ready) return;
    inflateEnd(&bundle->zip.inflater);
    bundle->zip.inflater_ready = 0;
}

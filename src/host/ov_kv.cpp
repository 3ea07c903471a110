// Key-value stores: numbered stores of records by u16 key, one host file of fixed slots each.
#include "host/ov_kv.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "util/ovutil_crc.h"
#include "vfs/ov_vfs_sim.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_handle.h"
#include "vos/ov_vos_cond.h"
#include "vos/ov_vos_thread.h"

namespace {

constexpr int32_t kKvSlots = 128;
constexpr uint16_t kKvQuotaApp = 128;
constexpr uint16_t kKvQuotaSystem = 128;
constexpr uint8_t kKvResourceType = 0;
constexpr const char *kKvPathFormat = "/mnt/sysassets/lattix_em_kv_%d.bin";
constexpr const char *kKvFolder = "/mnt/sysassets/";
constexpr const char *kKvFilePrefix = "lattix_em_kv_";
constexpr const char *kKvFileSuffix = ".bin";
constexpr const char *kKvJournalFormat = "/mnt/sysassets/lattix_em_kv_%d.bin.journal";

// A journal entry: this head, then the bytes that go to the slot from its start (a length word,
// the reserved bytes and the record, or only the length word of a delete). The checksum covers
// the key, the length and the bytes, so an entry torn by a kill is never taken for a change.
constexpr uint32_t kJournalMagic = 0x4C4E524A; // "JRNL"
struct __attribute__((packed)) sJournalHead {
    uint32_t magic; // 0 once the slot holds the change
    uint16_t key;
    uint16_t length;
    uint32_t crc;
};

sOvHandleSlot s_slots[kKvSlots];
sOvHandleTable s_table;

// The open record of each store id. Lock order: this lock, then the handle table's lock; the
// release runs after the table's lock is dropped.
std::mutex s_open_lock;
std::map<OvKvStoreId, OvKvStore *> s_open_stores;

// Caller holds s_open_lock.
uint32_t prv_close_record(OvKvStore *store) {
    s_open_stores.erase(store->id);
    uint32_t status = close(store->fd) == 0 ? (uint32_t)kov_ok : (uint32_t)kov_fail;
    if (close(store->journal_fd) != 0) status = kov_fail;
    Ov_Vos_MutexDelete(&store->mutex);
    free(store);
    return status;
}

uint32_t prv_release(void *resource) {
    OvKvStore *store = (OvKvStore *)resource;
    std::lock_guard<std::mutex> guard(s_open_lock);
    if (--store->open_count > 0) return kov_ok;
    return prv_close_record(store);
}

off_t prv_slot_offset(uint16_t key) {
    return (off_t)key * kOvKvSlotSize;
}

// Writes all the bytes at the offset: 0, or the errno of the write that failed. A short write
// is carried on, so that a full device answers with its own error.
int prv_write_at(int fd, const void *bytes, size_t length, off_t offset) {
    const uint8_t *from = (const uint8_t *)bytes;
    while (length > 0) {
        ssize_t put = pwrite(fd, from, length, offset);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return errno;
        if (put == 0) return EIO;
        from += put;
        length -= (size_t)put;
        offset += put;
    }
    return 0;
}

// The status of a failed write: a device without room says so, anything else is a file error.
uint32_t prv_write_failure(int error) {
    return error == ENOSPC || error == EDQUOT ? (uint32_t)kov_no_space : (uint32_t)kov_fail;
}

// The bytes go straight to the file: every write is flushed as it is made. 0 or the errno.
int prv_put_slot(int fd, uint16_t key, const uint8_t *bytes, uint32_t length) {
    return prv_write_at(fd, bytes, length, prv_slot_offset(key));
}

// True when the file holds no data in the range: it lies in a hole or past the end, so it reads
// as zeros. Asking spares filling the page cache with the zeros of a sparse file's holes; a file
// system that cannot tell reports data everywhere. The file offset it moves is never used.
bool prv_in_hole(int fd, off_t offset, off_t length) {
    off_t data = lseek(fd, offset, SEEK_DATA);
    if (data < 0) return errno == ENXIO;
    return data >= offset + length;
}

// The slot's length word; a slot that was never written holds none (0). False on a read error.
bool prv_length_word(int fd, uint16_t key, uint16_t *out_word) {
    uint8_t word[sizeof *out_word] = {};
    off_t offset = prv_slot_offset(key);
    if (!prv_in_hole(fd, offset, sizeof word)) {
        ssize_t got = pread(fd, word, sizeof word, offset);
        if (got < 0) return false;
        if ((size_t)got < sizeof word) memset(word, 0, sizeof word);
    }
    memcpy(out_word, word, sizeof word);
    return true;
}

bool prv_is_record_length(uint16_t word) {
    return word != 0 && word != kOvKvLengthDeleted;
}

uint32_t prv_journal_crc(const sJournalHead &head, const uint8_t *bytes) {
    uint32_t crc = OvUtil_Crc32_Update(0, sizeof head.key + sizeof head.length, &head.key, false);
    return OvUtil_Crc32_Update(crc, head.length, bytes, true);
}

// Writes the change of a whole journal entry into its slot: a kill may have stopped it before
// the slot held it all. Doing it again when the slot already holds it changes nothing.
bool prv_replay_journal(int fd, int journal_fd) {
    uint8_t entry[sizeof(sJournalHead) + kOvKvSlotSize];
    ssize_t got = pread(journal_fd, entry, sizeof entry, 0);
    if (got < 0) return false;
    sJournalHead head;
    if ((size_t)got < sizeof head) return true;
    memcpy(&head, entry, sizeof head);
    if (head.magic != kJournalMagic || head.length > kOvKvSlotSize ||
        (size_t)got < sizeof head + head.length ||
        prv_journal_crc(head, entry + sizeof head) != head.crc)
        return true;
    return prv_put_slot(fd, head.key, entry + sizeof head, head.length) == 0;
}

// A file that ends inside a slot was cut short (a copy or a disk that stopped, a file truncated
// by hand): the store itself only ever ends its file at the end of a record, or two bytes into a
// slot whose length word is 0. The slot that the end cuts is dropped, so that its torn record
// is never read and the store reads as one that ends before it; everything from that key on is
// lost, and the log says so once.
void prv_drop_cut_slot(int fd, OvKvStoreId store_id) {
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_size == 0) return;
    off_t last = (st.st_size - 1) / kOvKvSlotSize;
    if (last > UINT16_MAX) return; // past every key's slot: no slot of the store is cut
    uint16_t key = (uint16_t)last;
    off_t start = prv_slot_offset(key);
    off_t tail = st.st_size - start;
    uint16_t word = 0;
    if (tail >= (off_t)sizeof word && pread(fd, &word, sizeof word, start) != (ssize_t)sizeof word)
        return;
    // A length word beyond the slot is damage of the word itself, which reads lead to, not a
    // sign of where the file ends.
    bool cut = tail < (off_t)sizeof word ||
               (prv_is_record_length(word) && word <= kOvKvMaxRecordLength &&
                tail < (off_t)(kOvKvSlotHeaderSize + word)) ||
               (word == 0 && tail > (off_t)sizeof word && tail < (off_t)kOvKvSlotSize);
    if (!cut) return;
    bool dropped = ftruncate(fd, start) == 0;
    OV_LOGW("KV store %d: its file ends at byte %lld, inside the slot of key %u: it was cut short, "
            "and the records of key %u and above are lost%s",
            (int)store_id, (long long)st.st_size, (unsigned)key, (unsigned)key,
            dropped ? "" : " (the cut slot cannot be dropped)");
}

// Whether the store folder held any store file when this process first opened a store: the
// watch had been used. Known from the first open on (-1 before).
int s_folder_had_stores = -1;

bool prv_folder_holds_stores() {
    DIR *folder = Ov_Vfs_Opendir(kKvFolder);
    if (!folder) return false;
    bool found = false;
    while (struct dirent *entry = readdir(folder)) {
        size_t length = strlen(entry->d_name);
        size_t prefix = strlen(kKvFilePrefix), suffix = strlen(kKvFileSuffix);
        if (length > prefix + suffix && strncmp(entry->d_name, kKvFilePrefix, prefix) == 0 &&
            strcmp(entry->d_name + length - suffix, kKvFileSuffix) == 0) {
            found = true;
            break;
        }
    }
    closedir(folder);
    return found;
}

// A new watch makes its system store at its first start; a watch that had stores and finds the
// system store's file gone has lost everything it held, and says so.
void prv_note_missing_file(OvKvStoreId store_id) {
    if (store_id == kOvKvSystemStore && s_folder_had_stores == 1) {
        OV_LOGW("KV store %d: its file is missing, though the watch's other stores are there: it "
                "is made anew, and all it held (settings, goals, alarms, install results) is lost",
                (int)store_id);
    }
}

// Caller holds s_open_lock.
OvKvStore *prv_open_record(OvKvStoreId store_id) {
    auto found = s_open_stores.find(store_id);
    if (found != s_open_stores.end()) return found->second;
    char path[64], journal[80];
    snprintf(path, sizeof path, kKvPathFormat, (int)store_id);
    snprintf(journal, sizeof journal, kKvJournalFormat, (int)store_id);
    if (s_folder_had_stores < 0) s_folder_had_stores = prv_folder_holds_stores() ? 1 : 0;
    struct stat st;
    if (Ov_Vfs_Stat(path, &st) != 0) {
        prv_note_missing_file(store_id);
        // A journal without its store belongs to a store that was removed (the app went).
        Ov_Vfs_Unlink(journal);
        int created = Ov_Vfs_Open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (created < 0 || close(created) != 0) return nullptr;
    }
    int fd = Ov_Vfs_Open(path, O_RDWR | O_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    int journal_fd = Ov_Vfs_Open(journal, O_RDWR | O_CREAT | O_CLOEXEC, 0664);
    if (journal_fd < 0 || !prv_replay_journal(fd, journal_fd)) {
        if (journal_fd >= 0) close(journal_fd);
        close(fd);
        return nullptr;
    }
    prv_drop_cut_slot(fd, store_id);
    OvKvStore *store = (OvKvStore *)calloc(1, sizeof *store);
    OV_ASSERT_FATAL(store != nullptr);
    store->fd = fd;
    store->journal_fd = journal_fd;
    store->id = store_id;
    Ov_Vos_MutexCreate(&store->mutex, "KVMtx");
    s_open_stores[store_id] = store;
    return store;
}

// Journals the slot's new bytes, writes them in place and voids the journal entry. Caller holds
// the store's lock.
uint32_t prv_change_slot(OvKvStore *store, uint16_t key, const uint8_t *bytes, uint32_t length) {
    uint8_t entry[sizeof(sJournalHead) + kOvKvSlotSize];
    sJournalHead head = {kJournalMagic, key, (uint16_t)length, 0};
    head.crc = prv_journal_crc(head, bytes);
    memcpy(entry, &head, sizeof head);
    memcpy(entry + sizeof head, bytes, length);
    int error = prv_write_at(store->journal_fd, entry, sizeof head + length, 0);
    if (error == 0) error = prv_put_slot(store->fd, key, bytes, length);
    if (error != 0) return prv_write_failure(error);
    // An entry that stays valid is only written into its slot again at the next open.
    const uint32_t voided = 0;
    if (pwrite(store->journal_fd, &voided, sizeof voided, 0) != (ssize_t)sizeof voided)
        OV_LOGW("KV store %d: cannot void its journal entry", (int)store->id);
    return kov_ok;
}

OvKvStore *prv_resolve(int32_t handle) {
    return (OvKvStore *)Ov_Handle_GetResource(&s_table, handle, Ov_Vos_ProcessGetCurrentId(),
                                              kKvResourceType);
}

} // namespace

void Ov_Kv_Init() {
    OV_ASSERT_FATAL(Ov_Handle_Init(&s_table, s_slots, kKvSlots, kKvQuotaApp, kKvQuotaSystem, 0,
                                   "Kv") == kov_ok);
}

uint32_t Ov_Kv_Open(OvKvStoreId store_id, int32_t *out_handle) {
    if (!out_handle) return kov_invalid_param;
    *out_handle = 0;
    uint32_t pid = Ov_Vos_ProcessGetCurrentId();
    // An app's stores carry its own id; the system's stores and other apps' are not for it.
    if (!Ov_AppId_IsSystem(pid) && store_id != (OvKvStoreId)pid) return kov_not_permitted;
    std::lock_guard<std::mutex> guard(s_open_lock);
    OvKvStore *store = prv_open_record(store_id);
    if (!store) return kov_fail;
    // Handles are private to the opener's process: an app cannot use a system handle, and
    // an app's handles go when the app ends.
    tOvHandle handle = Ov_Handle_Create(&s_table, store, pid, kKvResourceType, 0, prv_release);
    if (handle <= 0) {
        if (store->open_count == 0) prv_close_record(store);
        return kov_fail;
    }
    store->open_count++;
    *out_handle = handle;
    return kov_ok;
}

uint32_t Ov_Kv_Close(int32_t handle) {
    return Ov_Handle_Delete(&s_table, handle, Ov_Vos_ProcessGetCurrentId());
}

uint32_t Ov_Kv_Read(int32_t handle, uint16_t key, uint16_t buffer_length, uint16_t *out_length,
                    void *buffer) {
    return Ov_Kv_ReadAtOffset(handle, key, 0, buffer_length, out_length, buffer);
}

uint32_t Ov_Kv_ReadAtOffset(int32_t handle, uint16_t key, uint16_t offset, uint16_t buffer_length,
                            uint16_t *out_length, void *buffer) {
    if (out_length) *out_length = 0;
    if (!buffer) return kov_invalid_param;
    OvKvStore *store = prv_resolve(handle);
    if (!store) return kov_invalid_param;
    Ov_Vos_MutexLock(&store->mutex, kOvVosWaitForever);
    uint32_t status = kov_ok;
    uint16_t stored = 0;
    if (!prv_length_word(store->fd, key, &stored)) {
        // A read error is no missing record: its caller would start the record afresh.
        status = kov_fail;
    } else if (!prv_is_record_length(stored)) {
        status = kov_kv_key_not_found;
    } else if (offset < stored) {
        // A length word that claims more than the slot holds is damaged: the record reads as one
        // longer than any buffer, and never past its own slot.
        bool damaged = stored > kOvKvMaxRecordLength;
        uint16_t held = damaged ? (uint16_t)kOvKvMaxRecordLength : stored;
        uint16_t remaining = offset < held ? (uint16_t)(held - offset) : 0;
        uint16_t want = remaining;
        if (buffer_length < remaining) want = buffer_length;
        if (damaged || buffer_length < remaining) status = kov_kv_more_data_than_allocated;
        ssize_t got =
            pread(store->fd, buffer, want, prv_slot_offset(key) + kOvKvSlotHeaderSize + offset);
        if (out_length && got > 0) *out_length = (uint16_t)got;
        if (got != (ssize_t)want) status = kov_fail;
    }
    Ov_Vos_MutexUnlock(&store->mutex);
    return status;
}

uint32_t Ov_Kv_Write(int32_t handle, uint16_t key, uint32_t length, const void *data) {
    // A zero length would only erase the slot, and a longer record than the slot holds would
    // overwrite the next key's slot: both are refused before anything is written.
    if ((length & 1) != 0 || length == 0 || length > kOvKvMaxRecordLength) return kov_kv_bad_length;
    if (!data) return kov_invalid_param;
    OvKvStore *store = prv_resolve(handle);
    if (!store) return kov_invalid_param;
    Ov_Vos_MutexLock(&store->mutex, kOvVosWaitForever);
    // The slot's new bytes: the length word, the reserved bytes as the file has them (zeros past
    // its end), the record.
    uint8_t image[kOvKvSlotSize] = {};
    uint16_t stored = (uint16_t)length;
    uint32_t status = kov_ok;
    ssize_t got = pread(store->fd, image, kOvKvSlotHeaderSize, prv_slot_offset(key));
    if (got < 0) status = kov_fail;
    memcpy(image, &stored, sizeof stored);
    memcpy(image + kOvKvSlotHeaderSize, data, length);
    if (status == kov_ok) status = prv_change_slot(store, key, image, kOvKvSlotHeaderSize + length);
    Ov_Vos_MutexUnlock(&store->mutex);
    return status;
}

uint32_t Ov_Kv_Delete(int32_t handle, uint16_t key) {
    OvKvStore *store = prv_resolve(handle);
    if (!store) return kov_invalid_param;
    Ov_Vos_MutexLock(&store->mutex, kOvVosWaitForever);
    uint16_t stored = 0;
    uint32_t status =
        prv_length_word(store->fd, key, &stored) ? (uint32_t)kov_ok : (uint32_t)kov_fail;
    // A slot that holds no record reads the same afterwards: it is left as it is, so that
    // clearing a fresh store's keys writes nothing and its file stays sparse.
    if (status == kov_ok && prv_is_record_length(stored)) {
        uint16_t deleted = kOvKvLengthDeleted;
        status = prv_change_slot(store, key, (const uint8_t *)&deleted, sizeof deleted);
    }
    Ov_Vos_MutexUnlock(&store->mutex);
    return status;
}

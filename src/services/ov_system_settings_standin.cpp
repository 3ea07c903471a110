// Stands in for the system settings until they are built: the 4-byte settings written by the
// control client are kept in memory for the life of the process.
#include "services/ov_system_settings.h"

#include <cstring>
#include <mutex>

namespace {

constexpr uint32_t kSettingCount = 64; // ids below this
constexpr uint32_t kSettingSize = 4;

std::mutex s_lock;
uint32_t s_values[kSettingCount];
bool s_written[kSettingCount];

} // namespace

eOvStatus OvSystemSettings_Put(OvSystemSettingId id, const void *value, uint32_t length) {
    if (id >= kSettingCount || length != kSettingSize || !value) return kov_invalid_param;
    std::lock_guard<std::mutex> guard(s_lock);
    memcpy(&s_values[id], value, kSettingSize);
    s_written[id] = true;
    return kov_ok;
}

eOvStatus OvSystemSettings_Get(OvSystemSettingId id, void *value, uint32_t length) {
    if (id >= kSettingCount || length != kSettingSize || !value) return kov_invalid_param;
    std::lock_guard<std::mutex> guard(s_lock);
    if (!s_written[id]) return kov_not_found;
    memcpy(value, &s_values[id], kSettingSize);
    return kov_ok;
}

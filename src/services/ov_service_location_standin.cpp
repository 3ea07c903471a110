// Stands in for the location service until it is built: it has no clients to republish to.
#include "services/ov_service_location.h"

void Ov_ServiceLocation_SetFixStatus(uint8_t) {}

// The last full fix is kept; there are no clients to publish it to.
#include <mutex>

namespace {

std::mutex s_fix_lock;
OvLocationFix s_last_fix;

} // namespace

void Ov_ServiceLocation_UpdateFix(const OvLocationFix *fix) {
    if (!fix) return;
    std::lock_guard<std::mutex> guard(s_fix_lock);
    s_last_fix = *fix;
}

void Ov_ServiceLocation_Init() {}

// Switchboard time to live: expired records are removed and the first to expire makes room.
#pragma once

#include <cstdint>

#include "ov_switchboard.pb.h"
#include "vos/ov_status.h"

// Decodes the TTL section. 1 for swbid 0 or a null out, 3 when it cannot be decoded, or the
// section's open status.
eOvStatus Ov_Switchboard_Ttl_ReadConfiguration(uint32_t swbid, TtlConfiguration *out);
// Deletes every record whose expiry time has come; the flag (when given) tells whether one went.
eOvStatus Ov_Switchboard_Ttl_RemoveExpired(bool *out_removed);
// Deletes the record with the earliest expiry time (the smaller priority first among equals);
// 0 when no record has one.
eOvStatus Ov_Switchboard_Ttl_EvictOldest();

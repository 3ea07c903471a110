// Helpers of the switchboard tests: host root, pumped service queue, records encoded by protoc.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "services/ov_switchboard.h"
#include "services/ov_switchboard_dataaccess.h"
#include "services/ov_switchboard_record.h"
#include "services/ov_switchboard_recordstore.h"
#include "services/ov_switchboard_router.h"
#include "vfs/vfs_test_support.h"
#include "vos/ov_vos.h"
#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_thread.h"
#include "vos/ov_vos_time.h"
#include "vos/ov_vos_timer.h"

namespace swbtest {

struct Msg {
    int16_t type = 0;
    int16_t subtype = 0;
    uint32_t value = 0;
    std::vector<uint8_t> payload;

    sOvSwbRouterMsg router() const {
        sOvSwbRouterMsg m{};
        memcpy(&m, payload.data(), payload.size() < sizeof m ? payload.size() : sizeof m);
        return m;
    }
};

inline bool receive(uint32_t queue, int32_t timeout_ms, Msg *m) {
    uint8_t buffer[256];
    uint32_t length = 0;
    if (Ov_Vos_MsgQueueReceive(queue, timeout_ms, &m->type, &m->subtype, &m->value, buffer,
                               sizeof buffer, &length) != kov_ok) {
        return false;
    }
    m->payload.assign(buffer, buffer + length);
    return true;
}

inline std::vector<Msg> drain(uint32_t queue) {
    std::vector<Msg> messages;
    Msg m;
    while (receive(queue, 0, &m)) messages.push_back(m);
    return messages;
}

// The service thread's routing of the switchboard's messages.
inline void serve(const Msg &m) {
    const uint8_t *payload = m.payload.empty() ? nullptr : m.payload.data();
    if (m.type == kov_msg_timer && m.subtype == kov_msg_switchboard_scheduler) {
        Ov_SwitchboardScheduler_HandleTimer(m.type, m.subtype, m.value, payload);
    } else if ((m.type == kov_msg_timer && m.subtype == kov_msg_switchboard_store) ||
               m.type == kov_msg_switchboard_store) {
        Ov_SwitchboardRecordStore_HandleMessage(m.type, m.subtype, m.value, payload);
    } else if (m.type == kov_msg_switchboard_endpoint) {
        Ov_Switchboard_HandleEndpointMessage(m.type, m.subtype, m.value, payload);
    }
}

// The process-wide set-up: host root, virtual OS, the service queue and a popup-manager queue.
class Environment : public ovtest::VfsRootEnvironment {
  public:
    void SetUp() override {
        VfsRootEnvironment::SetUp();
        Ov_Vos_Init();
        // Timer expiries come from the virtual OS's timer thread, as in the running system.
        static const sOvVosThreadDesc timers = {
            0, "VOSTimers", Ov_VosTimers_Service, 0, 0, kOvAppIdSystem, 1};
        ASSERT_EQ(Ov_Vos_ThreadCreate(&timers, nullptr, nullptr), kov_ok);
        int32_t queue = Ov_Vos_MsgQueueCreate("srvThrQ", 20, 48);
        ASSERT_GT(queue, 0);
        service_queue = (uint32_t)queue;
        queue = Ov_Vos_MsgQueueCreate("popupQ", 20, 48);
        ASSERT_GT(queue, 0);
        popup_queue = (uint32_t)queue;
    }
    static inline uint32_t service_queue = 0;
    static inline uint32_t popup_queue = 0;
};

inline bool install_environment() {
    auto *environment = new Environment;
    ovtest::VfsRootEnvironment::instance = environment;
    ::testing::AddGlobalTestEnvironment(environment);
    return true;
}

inline uint32_t service_queue() {
    return Environment::service_queue;
}
inline uint32_t popup_queue() {
    return Environment::popup_queue;
}

// Serves the service queue until it is empty.
inline void pump() {
    Msg m;
    while (receive(service_queue(), 0, &m)) serve(m);
}

// Serves the service queue as messages arrive until the popup queue holds a message or the time
// runs out; what the popup queue holds then.
inline std::vector<Msg> serve_until_popup(int32_t timeout_ms) {
    uint32_t deadline = Ov_Vos_TimeGetMs() + (uint32_t)timeout_ms;
    for (;;) {
        std::vector<Msg> got = drain(popup_queue());
        if (!got.empty()) return got;
        int32_t left = (int32_t)Ov_Vos_TimeDiff(deadline, Ov_Vos_TimeGetMs());
        if (left <= 0) return got;
        Msg m;
        if (receive(service_queue(), left, &m)) serve(m);
    }
}

// The contexts of the router events among the messages.
inline std::vector<uint32_t> contexts_of(const std::vector<Msg> &messages) {
    std::vector<uint32_t> out;
    for (const Msg &m : messages) {
        if (m.subtype == kOvSwbRouterMsgEvent) out.push_back(m.router().context);
    }
    return out;
}

inline std::string record_host_path(uint32_t record_id) {
    return ovtest::host("Resources/switchboard/recordstore/" + std::to_string(record_id));
}

inline std::string marker_host_path(uint32_t record_id) {
    return ovtest::host("Resources/switchboard/recordstore/deletepending/" +
                        std::to_string(record_id));
}

// Encodes a message of ov_switchboard.proto from its text form with protoc.
inline std::string protoc_encode(const std::string &text,
                                 const char *message = "SwitchboardRecord") {
    std::string input = ovtest::root() + "/protoc_in.txt",
                output = ovtest::root() + "/protoc_out.bin";
    EXPECT_TRUE(ovtest::write_file(input, text));
    std::string command = std::string(OV_TEST_PROTOC) + " --encode=" + message +
                          " -I " OV_TEST_PROTO_DIR " ov_switchboard.proto < " + input + " > " +
                          output;
    EXPECT_EQ(system(command.c_str()), 0) << text;
    return ovtest::read_file(output);
}

// Decodes bytes into protobuf text form with protoc.
inline std::string protoc_decode(const std::string &bytes,
                                 const char *message = "SwitchboardRecord") {
    std::string input = ovtest::root() + "/protoc_in.bin",
                output = ovtest::root() + "/protoc_out.txt";
    EXPECT_TRUE(ovtest::write_file(input, bytes));
    std::string command = std::string(OV_TEST_PROTOC) + " --decode=" + message +
                          " -I " OV_TEST_PROTO_DIR " ov_switchboard.proto < " + input + " > " +
                          output;
    EXPECT_EQ(system(command.c_str()), 0);
    return ovtest::read_file(output);
}

// Raw protobuf bytes, for the malformed records protoc will not write.
struct Pb {
    std::string bytes;
    Pb &varint(uint64_t v) {
        do {
            uint8_t b = v & 0x7F;
            v >>= 7;
            bytes.push_back((char)(b | (v ? 0x80 : 0)));
        } while (v);
        return *this;
    }
    Pb &tag(uint32_t field, uint32_t wire_type) { return varint((uint64_t)field << 3 | wire_type); }
    Pb &u32(uint32_t field, uint64_t v) { return tag(field, 0).varint(v); }
    Pb &fixed32(uint32_t field, uint32_t v) {
        tag(field, 5);
        for (int i = 0; i < 4; i++) bytes.push_back((char)(v >> (8 * i)));
        return *this;
    }
    Pb &sub(uint32_t field, const std::string &body) {
        tag(field, 2).varint(body.size());
        bytes += body;
        return *this;
    }
    Pb &sub(uint32_t field, const Pb &body) { return sub(field, body.bytes); }
};

constexpr uint32_t kMfgcmd = kov_swb_owner_mfgcmd;

inline eOvStatus store(uint32_t record_id, const std::string &bytes) {
    return Ov_Switchboard_RecordStore_StoreRecord(record_id, bytes.data(), (uint32_t)bytes.size(),
                                                  kMfgcmd);
}

inline eOvStatus store_text(uint32_t record_id, const std::string &text) {
    return store(record_id, protoc_encode(text));
}

inline int32_t refcount(uint32_t record_id) {
    int32_t count = -1000;
    RefCount_Query(record_id, &count);
    return count;
}

inline bool loaded(uint32_t record_id) {
    int32_t count = 0;
    return RefCount_Query(record_id, &count) == kov_ok;
}

// The text of a small valid record: one popup section, optionally a TTL and a scheduler.
inline std::string hex(uint32_t v) {
    char text[16];
    snprintf(text, sizeof text, "0x%08x", v);
    return text;
}

inline std::string head(uint32_t record_id, const char *version = "0.4.5") {
    return "record_id: " + hex(record_id) + " version: \"" + version + "\"\n";
}

inline std::string popup_section(uint32_t swbid) {
    return "sections { swbid: " + hex(swbid) + " popup { center { section_id: " + hex(swbid) +
           " } } }\n";
}

inline std::string ttl_config(uint32_t swbid, uint64_t expiry, uint32_t priority = 3) {
    return "configurations { swbid: " + hex(swbid) +
           " ttl { kind: 2 priority: " + std::to_string(priority) +
           " expiry_time: " + std::to_string(expiry) + " } }\n";
}

inline uint64_t now_s() {
    return Ov_Vos_TimeGetUtc(nullptr);
}

inline void set_mtime(const std::string &path, time_t seconds) {
    struct utimbuf times = {seconds, seconds};
    ASSERT_EQ(utime(path.c_str(), &times), 0);
}

// Each test starts from an empty record store, freshly started and scanned, with the popup
// manager's queue registered for the popup event and every record change.
class SwitchboardTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ovtest::remove_tree(ovtest::host("Resources/switchboard"));
        drain(service_queue());
        Ov_SwitchboardRouter_Init();
        ASSERT_EQ(Ov_Switchboard_Init(), kov_ok);
        pump();
        ASSERT_EQ(Ov_SwitchboardRouter_Register(SWBID_EVENT_POPUP_SHOW, popup_queue(), 3), 0);
        drain(popup_queue());
    }
    void TearDown() override {
        drain(popup_queue());
        drain(service_queue());
    }
    // Restarts the store over the files as they are, as a reboot does.
    void restart() {
        Ov_SwitchboardRouter_Init();
        ASSERT_EQ(Ov_Switchboard_Init(), kov_ok);
        pump();
        ASSERT_EQ(Ov_SwitchboardRouter_Register(SWBID_EVENT_POPUP_SHOW, popup_queue(), 3), 0);
    }
    std::vector<Msg> popups() { return drain(popup_queue()); }
};

} // namespace swbtest

// Test support for the app support libraries: the virtual OS and stores on a temporary host
// root, and an app context over a real toolkit instance and a real message queue.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "gui/ov_gui_app_common.h"
#include "host/ov_kv.h"
#include "services/settings/ov_settings_mgr.h"
#include "toolkit/glue/glue_test_support.h"
#include "vfs/vfs_test_support.h"
#include "vos/ov_vos.h"
#include "vos/ov_vos_queue.h"

namespace libtest {

class Environment : public ovtest::VfsRootEnvironment {
  public:
    void SetUp() override {
        VfsRootEnvironment::SetUp();
        Ov_Vos_Init();
        Ov_Kv_Init();
        Ov_SettingsMgr_Init();
    }
};

inline bool install() {
    auto *environment = new Environment;
    ovtest::VfsRootEnvironment::instance = environment;
    ::testing::AddGlobalTestEnvironment(environment);
    return true;
}

struct Message {
    int16_t type;
    int16_t subtype;
    std::vector<uint8_t> payload;
};

// An app context as the framework makes one: its own queue and toolkit instance.
struct App {
    gluetest::App toolkit;
    AppCommon context{};
    App() {
        static std::atomic<int> counter{0};
        std::string name = "lq" + std::to_string(counter.fetch_add(1));
        int32_t queue = Ov_Vos_MsgQueueCreate(name.c_str(), 32, 48);
        EXPECT_GT(queue, 0);
        context.queue = queue > 0 ? (uint32_t)queue : 0;
        context.instance = toolkit.instance;
        toolkit.ctx.app_queue = (int32_t)context.queue;
    }
    ~App() {
        for (AppMember &m : context.members) free(m.data);
        Ov_Vos_MsgQueueDelete(context.queue);
    }
    std::vector<Message> drain() {
        std::vector<Message> out;
        Message m;
        uint8_t buffer[64];
        uint32_t value, length;
        while (Ov_Vos_MsgQueueReceive(context.queue, 0, &m.type, &m.subtype, &value, buffer,
                                      sizeof buffer, &length) == kov_ok) {
            m.payload.assign(buffer, buffer + length);
            out.push_back(m);
        }
        return out;
    }
};

} // namespace libtest

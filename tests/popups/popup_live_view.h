// A live toolkit instance with the system widget classes the popup host registers, for tests
// that open the popups' own views.
#pragma once

#include <gtest/gtest.h>

#include "popups/popup_system_common_private.h"
#include "toolkit/widgets/live_view_support.h"

namespace popuptest {

class PopupLiveView : public livetest::LiveView {
  protected:
    void SetUp() override {
        LiveView::SetUp();
        ASSERT_EQ(Ovgui_Popups_RegisterSystemWidgets(instance), 0);
    }
    // A few frames with the clock moving, so that load animations run to their end.
    void settle() {
        for (int i = 0; i < 4; i++) {
            frame();
            advance(20);
        }
    }
};

} // namespace popuptest

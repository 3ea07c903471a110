// Links: views opened above, brought back to the top and replaced, by taps on a live view.
#include "toolkit/widgets/live_view_support.h"

namespace {

using livetest::LiveView;

class EventLinks : public LiveView {
  protected:
    void SetUp() override {
        LiveView::SetUp();
        fixture("page.gui");
        ASSERT_EQ(open("links.gui"), 0);
    }
    // The root ids of the instance's views that are not closing, bottom to top.
    std::vector<std::string> views() {
        std::vector<std::string> out;
        for (svgml *v = instance->view_list; v; v = v->above) {
            if (v->state & (kStateUnloading | kStateFailed)) continue;
            const char *name = gravuGetViewName(v);
            if (name && *name) out.push_back(name);
        }
        return out;
    }
    void settle() {
        advance(1200);
        gravuRunInEventLoop(
            instance, [](GravuInstance *, void *) { return 0; }, nullptr);
    }
};

TEST_F(EventLinks, ATapOpensTheLinkedViewAbove) {
    tap(10, 10);
    settle();
    EXPECT_EQ(views(), (std::vector<std::string>{"links", "page"}));
}

TEST_F(EventLinks, AReuseLinkBringsAnOpenViewToTheTop) {
    tap(40, 10);
    settle();
    ASSERT_EQ(views(), (std::vector<std::string>{"links", "page"}));
    // Bring the links view up (inside the loop, as an app does) and follow the link again.
    ASSERT_EQ(
        gravuRunInEventLoop(
            instance, [](GravuInstance *, void *v) { return gravuMoveViewTop((svgml *)v); }, view),
        0);
    ASSERT_EQ(views(), (std::vector<std::string>{"page", "links"}));
    tap(40, 10);
    settle();
    EXPECT_EQ(views(), (std::vector<std::string>{"links", "page"}));
}

TEST_F(EventLinks, AReplaceLinkUnloadsTheCurrentViewFirst) {
    // The bottom view is never unloaded this way: open the page, then replace from above it.
    static std::string path;
    path = fixture("links.gui");
    ASSERT_EQ(gravuRunInEventLoop(
                  instance,
                  [](GravuInstance *i, void *) {
                      return gravuLoadView(top_view(i->view_list), nullptr, livetest::record_app,
                                           path.c_str(), 1);
                  },
                  nullptr),
              0);
    settle();
    ASSERT_EQ(views(), (std::vector<std::string>{"links", "links"}));
    tap(40, 40);
    settle();
    EXPECT_EQ(views(), (std::vector<std::string>{"links", "page"}));
}

} // namespace

// Links: views opened above, brought back to the top and replaced, by taps on a live view.
#include "toolkit/event/dispatch_view_event.h"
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
    // A second links view above the first, opened as the application opens one.
    void open_second_links() {
        static std::string path;
        path = fixture("links.gui");
        ASSERT_EQ(gravuRunInEventLoop(
                      instance,
                      [](GravuInstance *i, void *) {
                          return gravuLoadView(top_view(i->view_list), nullptr,
                                               livetest::record_app, path.c_str(), 1);
                      },
                      nullptr),
                  0);
        settle();
        ASSERT_EQ(views(), (std::vector<std::string>{"links", "links"}));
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
    open_second_links();
    tap(40, 40);
    settle();
    EXPECT_EQ(views(), (std::vector<std::string>{"links", "page"}));
}

TEST_F(EventLinks, AParentLinkUnloadsTheViewBelowAsWell) {
    open_second_links();
    tap(10, 40);
    settle();
    EXPECT_EQ(views(), (std::vector<std::string>{"page"}));
}

TEST_F(EventLinks, AViewOpenedNotUnloadableStays) {
    static std::string path;
    path = fixture("page.gui");
    svgml *page = nullptr;
    ASSERT_EQ(gravuRunInEventLoop(
                  instance,
                  [](GravuInstance *i, void *out) {
                      // Opened as a main view that may not be unloaded.
                      *(svgml **)out =
                          load_view_above(top_view(i->view_list), nullptr, livetest::record_app,
                                          nullptr, path.c_str(), kOpenMainView | 0x80, nullptr);
                      return 0;
                  },
                  &page),
              0);
    ASSERT_TRUE(page);
    EXPECT_EQ(unload_view_now(page, 0), 9);
    settle();
    EXPECT_EQ(views(), (std::vector<std::string>{"links", "page"}));
}

TEST_F(EventLinks, AViewOpenedAboveIsReadAndStays) {
    struct Open {
        std::string path;
        uint32_t flags;
        svgml *view;
        int status;
    };
    auto open_above = [this](const char *path, uint32_t flags) {
        static Open request;
        request = {path, flags, nullptr, -1};
        gravuRunInEventLoop(
            instance,
            [](GravuInstance *i, void *r) {
                Open *o = (Open *)r;
                o->view = open_view_above(top_view(i->view_list), nullptr, livetest::record_app,
                                          o->path.c_str(), o->flags, &o->status);
                return 0;
            },
            &request);
        return request;
    };
    const std::string page = fixture("page.gui");
    Open opened = open_above(page.c_str(), kOpenContiguous | kOpenTryCache);
    ASSERT_TRUE(opened.view);
    EXPECT_EQ(opened.status, 0);
    settle();
    EXPECT_EQ(views(), (std::vector<std::string>{"links", "page"}));
    EXPECT_EQ(unload_view_now(opened.view, 0), 9);
    // An empty path, and any flag outside the allowed ones (the not-unloadable flag among
    // them: the call sets it itself), open nothing.
    for (uint32_t flags : {(uint32_t)kOpenMainView, 0x80u, 0x10000u, 0x1000000u}) {
        Open refused = open_above(page.c_str(), flags);
        EXPECT_EQ(refused.view, nullptr) << std::hex << flags;
        EXPECT_EQ(refused.status, 22) << std::hex << flags;
    }
    Open empty = open_above("", 0);
    EXPECT_EQ(empty.view, nullptr);
    EXPECT_EQ(empty.status, 22);
    settle();
    EXPECT_EQ(views(), (std::vector<std::string>{"links", "page"}));
}

} // namespace

// Views: the view list, derived display flags, load and unload through the event layer, serials,
// flag listings and the memory statistics.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/capture.h"
#include "toolkit/event/dispatch_view_event.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/event/post_event.h"
#include "toolkit/event/register_widget_type.h"
#include "toolkit/glue/glue_test_support.h"
#include "toolkit/svgml/print_view_memory_private.h"
#include "toolkit/svgml/read_svgml.h"
#include "toolkit/svgml/set_element_text.h"
#include "toolkit/svgml/svgml_test_support.h"

namespace {

using svgmltest::MarkupTest;

// The list is at namespace scope because prv_record_event is a plain function pointer that gets
// nothing of the fixture. It outlives a test, so a test clears it just before the event it wants
// to examine.
std::vector<int32_t> s_events;
int prv_record_event(svgml *, int32_t, int32_t, int64_t, int32_t event, intptr_t, intptr_t,
                     intptr_t) {
    s_events.push_back(event);
    return 0;
}

class SvgmlViews : public MarkupTest {
  protected:
    // Events travel through the instance's event loop.
    void SetUp() override {
        MarkupTest::SetUp();
        // The loop belongs to the instance, so the base SetUp has to run before this line;
        // TearDown undoes the two in reverse order.
        ASSERT_EQ(create_event_loop(instance), 0);
    }
    void TearDown() override {
        destroy_event_loop(instance);
        MarkupTest::TearDown();
    }
    // A view in the instance's list, above the current top.
    svgml *listed(const std::string &text, uint32_t flags = 0) {
        svgml *view = parse(text, flags);
        // The first view parsed is already the head of the instance's list, and linking it above
        // the top would link it to itself. A later view moves from loose to the list. The erase
        // needs parse to have entered it in loose, since erasing the end iterator is undefined.
        if (view != instance->view_list) {
            loose.erase(std::find(loose.begin(), loose.end(), view));
            link_view_above(view, top_view(instance->view_list));
        }
        // Recomputed in its place in the list, as when the reader opens it there.
        view->state &= ~kStateDerivedMask;
        // The flags depend on the view's place in the list, so this comes after the linking.
        // Clearing the derived bits first means that what the tests read was worked out here and
        // not left over from parsing.
        update_view_flags(view);
        return view;
    }
    std::string flags(svgml *view) {
        char text[64];
        view_flag_text(view, text, sizeof text);
        return text;
    }
};

TEST_F(SvgmlViews, DerivedFlags) {
    svgml *bottom = listed("<svg id='b'/>");
    EXPECT_EQ(flags(bottom).substr(0, 12), "rw-ade------");
    // A full-size view with a fill is opaque and covers what lies below it, so drawing starts at
    // cover and bottom stops being visible. The next two views each miss one condition: one is
    // filled but half as wide, the other is full size without a fill.
    svgml *cover = listed("<svg id='c' viewport-fill='black'/>");
    EXPECT_TRUE(cover->state & kStateOpaque);
    EXPECT_TRUE(bottom->state & kStateCovered);
    EXPECT_EQ(find_bottom_drawn_view(bottom), cover);
    EXPECT_FALSE(is_view_visible(bottom));
    EXPECT_TRUE(is_view_visible(cover));
    svgml *partial = listed("<svg id='p' viewport-fill='black' width='50%'/>");
    EXPECT_FALSE(partial->state & kStateOpaque);
    svgml *unfilled = listed("<svg id='u' viewport-fill='none'/>");
    EXPECT_FALSE(unfilled->state & kStateOpaque);
    // Each of these open modes gives a view that has content but no window, drawing, animation or
    // events. The mode is streamed into the message to tell which round failed.
    for (uint32_t open : {(uint32_t)kOpenReadOnly, (uint32_t)(kOpenDefinitions | kOpenReadOnly),
                          (uint32_t)kOpenDataOnly}) {
        svgml *view = listed("<svg id='x'/>", open);
        EXPECT_EQ(view->state & (kStateWindowed | kStateDrawn | kStateAnimated | kStateEvents), 0u)
            << open;
        EXPECT_TRUE(view->state & kStateHasContent);
    }
    svgml *failed = listed("<svg id='f'/>");
    // The failure is set by hand and the flags are derived again: a failed view is still drawn,
    // but loses its animations and events.
    failed->state |= kStateFailed;
    update_view_flags(failed);
    EXPECT_EQ(failed->state & (kStateDrawn | kStateAnimated | kStateEvents), kStateDrawn);
    EXPECT_NE(flags(failed).find(" FI"), std::string::npos);
}

TEST_F(SvgmlViews, ListOrderAndSerials) {
    svgml *a = listed("<svg id='a'/>");
    svgml *b = listed("<svg id='b'/>");
    svgml *c = listed("<svg id='c'/>");
    EXPECT_EQ(top_view(a), c);
    // From bottom to top the list goes from a, b, c to b, c, a.
    ASSERT_EQ(move_view_above(a, c), 0);
    EXPECT_EQ(top_view(b), a);
    EXPECT_EQ(instance->view_list, b); // the head moved to the view above
    // Serials follow creation and not the stacking: a now lies on top but keeps the lower serial
    // it got first.
    EXPECT_LT(get_view_serial(a), get_view_serial(b));
    EXPECT_EQ(find_view_by_serial(instance, get_view_serial(c)), c);
    EXPECT_EQ(find_view_by_serial(instance, 999), nullptr);
    EXPECT_EQ(move_view_above(nullptr, a), 22);
    // All three views carry the same path, so this shows which one wins: the topmost, here a. Once
    // a is unloading it is passed over and the next one down, c, is found.
    EXPECT_EQ(find_open_view(b, "/private/data/t.gui"), a);
    a->state |= kStateUnloading;
    EXPECT_EQ(find_open_view(b, "/private/data/t.gui"), c);
}

TEST_F(SvgmlViews, LoadRunsTheLoadPass) {
    svgml *view = listed("<svg id='s'><style selector='.late' fill='red'/>"
                         "<rect id='r' class='late' apply-style='at-load'/>"
                         "<text id='t'>~~literal</text></svg>");
    view->doc->view_event = prv_record_event;
    s_events.clear();
    // The rect asks for its style at load, so after reading alone the fill is still undefined
    // although the matching style stands before it.
    EXPECT_EQ(text_of(view, "r", kAttrFill), "undefined");
    ASSERT_EQ(dispatch_view_event(view, 0, 0, kEventLoad, 0, 0), 0);
    EXPECT_EQ(text_of(view, "r", kAttrFill), "red");
    // A single leading tilde marks a text reference, so a literal one is doubled in the markup,
    // and the load pass takes one away.
    EXPECT_STREQ(text_buffer(element(view, "t")), "~literal");
    // Preload, then the root's load in each of the two passes.
    EXPECT_EQ(s_events, (std::vector<int32_t>{kEventPreload, kEventLoad, kEventLoad}));
    EXPECT_FALSE(view->state & (kStateLoading | kStateModifiable));
}

TEST_F(SvgmlViews, TextKeysAreLocalisedThroughTheAppTable) {
    std::vector<uint8_t> table =
        gluetest::TableBuilder().named("greeting", "Hello there, watch wearer").build();
    sOvGuiLattixCtx context{};
    context.string_table = (void *)gluetest::as_table(table);
    set_app_context(instance, &context);
    svgml *view = listed("<svg id='s'><text id='t'>_greeting</text>"
                         "<text id='literal'>__greeting</text><text id='u'>_unknown</text></svg>");
    // Reading resolves the key to a reference; the load pass puts in the text.
    EXPECT_EQ(text_buffer(element(view, "t"))[0], '~');
    // A doubled underscore is the escape for a literal one, so this text is not looked up as a
    // key.
    EXPECT_STREQ(text_buffer(element(view, "literal")), "_greeting");
    ASSERT_EQ(dispatch_view_event(view, 0, 0, kEventLoad, 0, 0), 0);
    EXPECT_STREQ(text_buffer(element(view, "t")), "Hello there, watch wearer");
    // The text has 25 characters, and the terminator makes 26. The buffer had to grow from what
    // the short key needed.
    EXPECT_GE(text_capacity(element(view, "t")), 26);
    // context and table are locals that end with this body, before TearDown runs, so the app
    // context is taken back first.
    set_app_context(instance, nullptr);
}

TEST_F(SvgmlViews, UnloadSchedulesTheRemoval) {
    // With the clock frozen, the deadlines below can be compared exactly.
    instance->frozen_clock = 5000;
    svgml *data = listed("<svg id='d'/>", kOpenDataOnly);
    EXPECT_EQ(unload_view_now(data, 0), 9);
    svgml *view = listed("<svg id='v'/>");
    EXPECT_EQ(unload_view_now(view, 1), 22);
    view->doc->view_event = prv_record_event;
    s_events.clear();
    ASSERT_EQ(unload_view_now(view, 0), 0);
    EXPECT_TRUE(view->state & kStateUnloading);
    EXPECT_EQ(s_events, (std::vector<int32_t>{kEventUnload}));
    // Without unload animations the deadline is the current clock, so nothing delays the removal.
    EXPECT_EQ(view->doc->destroy_deadline, 5000);
    EXPECT_EQ(unload_view_now(view, 0), 0); // already unloading
    // Unload animations keep a view for up to a second.
    svgml *animated = listed("<svg id='a'><g id='g' value='0'><animate attributeName='value' "
                             "to='5' dur='2s' begin='unload'/></g></svg>");
    ASSERT_EQ(unload_view_now(animated, 0), 0);
    // The animation runs for 2000 ms, but the wait is cut at 1000: 5000 + 1000 = 6000, not 7000.
    EXPECT_EQ(animated->doc->destroy_deadline, 6000);
    svgml *quick = listed("<svg id='q'><g id='g' value='0'><animate attributeName='value' "
                          "to='5' dur='2s' begin='unload'/></g></svg>");
    ASSERT_EQ(unload_view_now(quick, kOpenNoUnloadAnimations), 0);
    // The same animation with the flag that leaves unload animations out: no time is added to the
    // clock.
    EXPECT_EQ(quick->doc->destroy_deadline, 5000);
    // A view that was never read is only marked failed.
    svgml *only = create_view(instance, "/private/data/o.gui", 1, 1, kOpenViewOnly, nullptr,
                              nullptr, nullptr, nullptr, nullptr);
    // This view is made without the parse helper, so the test enters it in loose itself.
    loose.push_back(only);
    ASSERT_EQ(unload_view_now(only, 0), 0);
    EXPECT_TRUE(only->state & kStateFailed);
    EXPECT_FALSE(only->open_flags & kOpenViewOnly);
}

TEST_F(SvgmlViews, WidgetTypesResolveWhileReading) {
    int (*handler)(svgml *, int32_t, int32_t, int64_t, int32_t, intptr_t, intptr_t, intptr_t) =
        prv_record_event;
    ASSERT_EQ(register_widget_type(instance, "toggle", handler), 0);
    // Registering the same name with the same handler again is accepted, while an empty name gives
    // 22.
    EXPECT_EQ(register_widget_type(instance, "toggle", handler), 0);
    EXPECT_EQ(register_widget_type(instance, "", handler), 22);
    uint16_t reference = lookup_widget_type_ref(instance, "toggle", nullptr);
    // References to registered types lie above 0xff00; 0 means that the name is unknown, so it
    // can't be a valid reference.
    EXPECT_GT(reference, 0xff00);
    EXPECT_EQ(lookup_widget_type_ref(instance, "slider", nullptr), 0);
}

TEST_F(SvgmlViews, DestroyedViewsLeaveNoHandles) {
    svgml *view = listed("<svg id='s'><rect id='r'/></svg>");
    GravuHandle grab = get_grab_handle(view, find(view, "r"));
    ASSERT_NE(grab, 0u);
    destroy_view(view);
    GravuHandleContext *context = (GravuHandleContext *)instance->handle_context;
    // The low 16 bits of a handle are its slot index. The view is gone by now, so only the saved
    // handle value and the instance may be used here.
    EXPECT_EQ(context->slots[grab & 0xffff].view, nullptr);
}

TEST_F(SvgmlViews, ListingsAndStatistics) {
    svgml *view = listed("<svg id='s'><rect id='r'/><text id='t'>x</text></svg>");
    // The printers write to the error stream, which the capture returns in run.err. Only fixed
    // parts of the lines are searched for, because the sizes and counts between them change with
    // the layout.
    auto run = ovtest::run_captured([&] {
        print_view_table(view);
        print_view_flags(view);
        print_view_memory(view);
    });
    EXPECT_TRUE(run.exited_ok());
    EXPECT_NE(run.err.find("Path                             Strings        XML"),
              std::string::npos);
    EXPECT_NE(run.err.find("/private/data/t.gui, RAM size:"), std::string::npos);
    EXPECT_NE(run.err.find("Element offsets 4 .."), std::string::npos);
    EXPECT_NE(run.err.find("elements in the SVG buffers"), std::string::npos);
    EXPECT_NE(run.err.find("memory allocations for SVG buffers"), std::string::npos);
    EXPECT_NE(run.err.find("total bytes inserted"), std::string::npos);
}

} // namespace

// The app framework on real toolkit instances: translation tables and view texts, the widget
// handler registration, and an app's views (loading at creation, event 40 when hidden, and
// drawing at the window's place).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "gui/ov_gui_app.h"
#include "gui/ov_gui_hooks.h"
#include "gui/ov_wm.h"
#include "gui/ov_wm_private.h"
#include "host/ov_service_sdl.h"
#include "sysapps/lib/ov_apps_lib_locale.h"
#include "toolkit/event/gravu_view.h"
#include "toolkit/glue/gravu_instance.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/graphics/gfx_test_support.h"
#include "toolkit/i18n/uifwk_i18n.h"
#include "toolkit/svgml/create_view.h"
#include "toolkit/svgml/get_element_handle.h"
#include "vos/ov_vos.h"
#include "vos/ov_vos_queue.h"

namespace {

constexpr uint32_t kTextId = 7;
// Neither German table in the tests is for Austria, so finding "de-de" or "de_DE" for this locale
// shows that the language alone is enough for a match.
constexpr uint32_t kDeAt = Uifwk_I18n_PackLocale('d', 'e', 'a', 't');

// What settings_get reports as the locale. Tests set it before they create a context or send a
// settings message, and SetUp puts it back because it outlives a test.
uint32_t s_locale = kDeAt;

int32_t settings_open(uint32_t, uint32_t) {
    return 1;
}
// Answers with the locale whichever setting is asked for. It copies four bytes without looking at
// `length`, so the caller's buffer must have room for them.
uint32_t settings_get(int32_t, uint16_t, void *buffer, uint32_t length, uint32_t *out_length) {
    memcpy(buffer, &s_locale, sizeof s_locale);
    *out_length = length;
    return 0;
}
uint32_t settings_close(int32_t) {
    return 0;
}
// The place is the origin for whatever window is asked about, so the offsets that the paint test
// expects cannot come from this hook.
uint32_t window_rect(int32_t, OvGuiGlueRect *rect) {
    *rect = OvGuiGlueRect{0, 0, 300, 300};
    return 0;
}
// Drops the request: no paint follows from it, which is why the paint test sends its paint message
// itself.
uint32_t invalidate(int32_t, const OvGuiGlueRect *, uint32_t) {
    return 0;
}

// The table is static, so the address handed over in SetUp stays valid for the whole run. Hooks
// that are not set here are null.
const sOvGuiGlueHooks &glue_hooks() {
    static sOvGuiGlueHooks h = [] {
        sOvGuiGlueHooks table = {};
        table.get_window_rect = window_rect;
        table.invalidate_window = invalidate;
        table.settings_open = settings_open;
        table.settings_get = settings_get;
        table.settings_close = settings_close;
        return table;
    }();
    return h;
}

// The start-up's hooks onto the app support library, without its row conversion.
int32_t find_entry(uint32_t count, const AppLangEntry *entries, uint32_t *out_code) {
    // The framework's entries and the library's rows are different types, so the entries are
    // copied field by field and the size is narrowed to 32 bits.
    std::vector<tOvLibLocaleEntry> rows;
    for (uint32_t i = 0; i < count; i++)
        rows.push_back({entries[i].locale, (uint32_t)entries[i].tableSize, entries[i].path});
    const tOvLibLocaleEntry *row = Ovapps_Lib_LocaleFindEntry(count, rows.data(), out_code);
    // The library's answer points into the local vector, which is gone after the return. It is
    // therefore turned into an index that fits `entries` as well: the second row gives 1, no row
    // gives -1.
    return row ? (int32_t)(row - rows.data()) : -1;
}
uint32_t check_table(const uint8_t *table, uint32_t size) {
    return (uint32_t)Ovapps_Lib_LocaleCheckLangTable(table, size);
}

const sOvGuiHooks &gui_hooks() {
    static sOvGuiHooks h = [] {
        sOvGuiHooks table = {};
        table.lang_find_entry = find_entry;
        table.lang_check_table = check_table;
        return table;
    }();
    return h;
}

// A string table with one text under kTextId.
std::string table_with(const std::string &text) {
    std::string t;
    // Writes the low byte first: 7 becomes the bytes 07 00. Seven such fields make 14 bytes, so
    // the table for "Hallo" is 14 + 5 + 1 = 20 bytes long, which fits a buffer of 64 but not one
    // of 8.
    auto u16 = [&t](uint16_t v) { t.append({(char)(v & 0xff), (char)(v >> 8)}); };
    u16(1);
    u16(0);
    u16((uint16_t)kTextId);
    u16(0);
    u16(0); // offset
    // The length leaves out the closing NUL: "Hallo" gives 5.
    u16((uint16_t)text.size());
    u16(0); // spare
    t += text;
    // The loader insists on this byte: a table of the right size that ends in anything else is
    // refused.
    t.push_back('\0');
    return t;
}

// The view handler is a plain function without a pointer to the test, so it records into this
// shared list. Tests must clear it before they count.
std::vector<int32_t> &view_events() {
    static std::vector<int32_t> events;
    return events;
}

// The descriptor holds the handler as a `void *`, so the compiler cannot check this parameter
// list. It has to be kept equal to the one the framework calls by hand.
int record_view_event(svgml *, int32_t, int32_t, int64_t, int32_t event, intptr_t, intptr_t,
                      intptr_t) {
    view_events().push_back(event);
    return 0;
}

void *allocate(uint64_t size) {
    return malloc(size);
}

// A test first fills `descriptor`, then creates `ctx` from it. TearDown releases whatever `ctx`
// holds, so a test that releases its context itself must set the pointer to null.
class GuiApp : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        Ov_Vos_Init();
        ASSERT_TRUE(gfxtest::open_gl());
        ASSERT_TRUE(gfxtest::open_run_folder());
    }
    void SetUp() override {
        // This is the device path; the same folder on the host has a dot in front, relative to the
        // working directory. The process id keeps test runs going on at the same time out of each
        // other's files.
        folder = "/Resources/gui_app_" + std::to_string(getpid());
        ASSERT_EQ(system(("mkdir -p ." + folder).c_str()), 0);
        // Both hook tables go in before a test creates its context, because the creation already
        // reads the locale and picks the translation table through them.
        Ov_Gui_Glue_SetHooks(&glue_hooks());
        Ov_Gui_SetHooks(&gui_hooks());
        s_locale = kDeAt;
        view_events().clear();
        descriptor = AppDescriptor{};
        descriptor.allocate = allocate;
    }
    void TearDown() override {
        // The context goes first, while the hooks it may call are still in place. A test that
        // released its own context passes null here.
        Ov_Gui_App_ReleaseContext(ctx);
        Ov_Gui_SetHooks(nullptr);
        Ov_Gui_Glue_SetHooks(nullptr);
        system(("rm -rf ." + folder).c_str());
    }
    // Writes a device file; answers its device path.
    std::string file(const std::string &name, const std::string &content) {
        // The stream is a temporary that closes at the end of the statement, so the content is in
        // the file before the path is returned. Binary mode keeps the table bytes unchanged.
        std::ofstream("." + folder + "/" + name, std::ios::binary) << content;
        paths.push_back(folder + "/" + name);
        return paths.back();
    }
    std::string text(svgml *view) {
        // A null answer becomes "(none)", which keeps it apart from "NO TRANS" and "NO SVGML", the
        // texts the framework itself returns.
        const char *t = Ov_Gui_App_GetViewText(view, kTextId);
        return t ? t : "(none)";
    }
    AppDescriptor descriptor = {};
    AppCommon *ctx = nullptr;
    std::string folder;
    std::vector<std::string> paths;
};

TEST_F(GuiApp, TheTranslationTableOfTheLocaleIsLoadedAndDamagedOnesAreRefused) {
    const std::string en = table_with("Hello"), de = table_with("Hallo");
    std::string broken_end = table_with("Kaputt");
    // Overwrites the closing NUL and leaves the size as it was, so the size check passes and just
    // the check of the last byte can refuse the table.
    broken_end.back() = 'x';
    struct Case {
        const char *name;
        uint32_t locale;
        std::vector<std::pair<const char *, std::string>> tables; // locale, content
        uint64_t size_delta;                                      // added to the first's size
        uint64_t buffer;
        const char *expected;
    } cases[] = {
        {"same language, as the JavaScript host writes it",
         kDeAt,
         {{"en-us", en}, {"de-de", de}},
         0,
         64,
         "Hallo"},
        {"no match: the first",
         Uifwk_I18n_PackLocale('f', 'r', 'f', 'r'),
         {{"en_US", en}, {"de_DE", de}},
         0,
         64,
         "Hello"},
        {"a file one byte short", kDeAt, {{"de_DE", de}}, 1, 64, "NO TRANS"},
        {"the last byte not NUL", kDeAt, {{"de_DE", broken_end}}, 0, 64, "NO TRANS"},
        {"larger than the buffer", kDeAt, {{"de_DE", de}}, 0, 8, "NO TRANS"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        s_locale = c.locale;
        paths.clear();
        for (const auto &[locale, content] : c.tables) file(std::string(locale) + ".bin", content);
        // The entries point into the strings of `paths`, so they are built after the last file is
        // written: adding a path can move the strings and leave earlier pointers dangling.
        std::vector<AppLangEntry> entries;
        for (size_t i = 0; i < c.tables.size(); i++) {
            entries.push_back({c.tables[i].first, c.tables[i].second.size(), paths[i].c_str()});
        }
        // Makes the entry claim more than the file holds: a "Hallo" table of 20 bytes is announced
        // as 21, and the load must fail instead of using a short read.
        entries[0].tableSize += c.size_delta;
        // `lang` and `entries` live for one round of the loop, so the context made from them is
        // released before the round ends.
        AppLangInfo lang = {c.buffer, 0, entries.size(), entries.data()};
        descriptor.lang = &lang;
        ctx = appCommon_InitContext(&descriptor);
        svgml *view =
            create_view(ctx->instance, "v", 10, 10, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(text(view), c.expected);
        EXPECT_EQ(ctx->langTable == nullptr, std::string(c.expected) == "NO TRANS");
        // The context keeps the locale of the settings, not that of the table it fell back to, and
        // keeps it even when no table was loaded.
        EXPECT_EQ(ctx->localeCode, c.locale);
        destroy_view(view);
        // The handle context is reached through the instance, so it has to be freed before the app
        // context is released.
        free_handle_context(instance_handle_context(ctx->instance));
        Ov_Gui_App_ReleaseContext(ctx);
        // Keeps TearDown from releasing the same context a second time.
        ctx = nullptr;
    }
}

TEST_F(GuiApp, ALocaleChangeReloadsTheTableIntoItsBufferAndViewsOfNoAppHaveNoTexts) {
    std::string en_path = file("en.bin", table_with("Hello"));
    std::string de_path = file("de.bin", table_with("Hallo"));
    AppLangEntry entries[] = {{"en_US", table_with("Hello").size(), en_path.c_str()},
                              {"de_DE", table_with("Hallo").size(), de_path.c_str()}};
    AppLangInfo lang = {64, 0, 2, entries};
    descriptor.lang = &lang;
    // A lambda that is to become a plain function pointer cannot capture a local, hence the
    // static. It is set to 0 separately so that a repeated run starts afresh.
    static int changed = 0;
    changed = 0;
    descriptor.onLocaleChanged = [](AppCommon *) { changed++; };
    ctx = appCommon_InitContext(&descriptor);
    svgml *view =
        create_view(ctx->instance, "v", 10, 10, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(text(view), "Hallo");
    // Remembers where the table lies, to show below that the reload overwrites the same buffer and
    // does not allocate another.
    uint8_t *buffer = ctx->langTable;
    // Changing the setting alone does nothing to the loaded table; the message below makes the app
    // read the locale again.
    s_locale = kUifwkLocaleEnUs;
    uint16_t setting = 1;
    EXPECT_EQ(Ov_Gui_App_HandleMessage(ctx, kov_msg_setting_changed, 0, &setting), 8u);
    EXPECT_EQ(text(view), "Hello");
    EXPECT_EQ(ctx->langTable, buffer);
    EXPECT_EQ(changed, 1);
    // A view of an instance that belongs to no app, and no view at all.
    GravuInstance *other = Ov_Gui_Glue_CreateContext();
    // The glue made this instance without an app context, so there is no table to search and the
    // text is "NO SVGML". A null view gives a null text instead.
    svgml *stray = create_view(other, "s", 10, 10, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(text(stray), "NO SVGML");
    EXPECT_EQ(text(nullptr), "(none)");
    destroy_view(stray);
    free_handle_context(instance_handle_context(other));
    Ov_Gui_Glue_DestroyContext(other);
    destroy_view(view);
    // The app context itself is left to TearDown, so the view and the handle context have to be
    // gone by the end of the test.
    free_handle_context(instance_handle_context(ctx->instance));
}

TEST_F(GuiApp, TheWidgetHandlerRegistrationGetsTheInstanceAndPassesItsResultOn) {
    ctx = appCommon_InitContext(&descriptor);
    static GravuInstance *seen = nullptr;
    seen = nullptr;
    EXPECT_EQ(Ov_Gui_RegisterWidgetEventHandler(ctx,
                                                [](GravuInstance *instance) {
                                                    seen = instance;
                                                    return 0;
                                                }),
              0u);
    EXPECT_EQ(seen, ctx->instance);
    // A result other than 0 must come back as it is, not be reduced to a general failure.
    EXPECT_EQ(Ov_Gui_RegisterWidgetEventHandler(ctx, [](GravuInstance *) { return 22; }), 22u);
}

TEST_F(GuiApp, TheViewsLoadOnTheBaseViewAndAHiddenWindowSendsEvent40Once) {
    // file() returns a temporary string, so its characters are copied with strdup for the
    // descriptor and freed at the end of the test.
    descriptor.widgetDefinitionsPath =
        strdup(file("app.defs", "<symbol id='dot' width='4' height='4'/>").c_str());
    descriptor.mainViewPath =
        strdup(file("main.gui", "<svg id='main' width='300' height='300' system-events='all'>"
                                "<rect id='panel' width='300' height='100' fill='green'/></svg>")
                   .c_str());
    descriptor.viewEventHandler = (void *)record_view_event;
    ctx = appCommon_InitContext(&descriptor);
    svgml *base = Ov_Gui_App_CreateBaseView(ctx);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(get_view_list(ctx->instance), base);
    ASSERT_EQ(Ov_Gui_App_OpenViews(ctx), 0u);
    EXPECT_EQ(ctx->baseView, nullptr) << "the toolkit took it over";
    // The list starts with the lowest view: the definitions come first, and the main view is
    // reached through `above`.
    svgml *defs = get_view_list(ctx->instance);
    ASSERT_NE(defs, nullptr);
    ASSERT_NE(defs->above, nullptr) << "the main view above the definitions";
    int32_t element = -1;
    svgml *found = nullptr;
    EXPECT_EQ(appCommon_FindElementById(ctx, "panel", "main", &found, &element), 0u);
    EXPECT_EQ(found, defs->above);
    EXPECT_EQ(appCommon_FindElementById(ctx, "nothing", nullptr, &found, &element), 14u);

    WM_Message hidden = {};
    hidden.type = kWmMsgHidden;
    // Loading the views may already have sent events, so the list is emptied to count just those
    // that the hidden message causes.
    view_events().clear();
    EXPECT_EQ(Ov_Gui_App_HandleMessage(ctx, kov_msg_wm, 0, &hidden), 8u);
    long first = std::count(view_events().begin(), view_events().end(), 40);
    EXPECT_GE(first, 1);
    // How many events one hiding sends is left open, at least one. What counts is that the second
    // message leaves the number as it was.
    EXPECT_EQ(Ov_Gui_App_HandleMessage(ctx, kov_msg_wm, 0, &hidden), 8u);
    EXPECT_EQ(std::count(view_events().begin(), view_events().end(), 40), first)
        << "not again while hidden";
    EXPECT_EQ(ctx->paused, 1);
    free((void *)descriptor.widgetDefinitionsPath);
    free((void *)descriptor.mainViewPath);
}

// The toolkit draws into the shared frame at the views' own coordinates: a window moved by its
// owner (the switcher slides the clock face's window) must take its views with it, both on the
// screen and for the touches, which arrive in screen pixels.
TEST_F(GuiApp, APaintDrawsTheViewsAtTheWindowsPlace) {
    // Unlike the other tests, this one needs a running window manager, since that is where the
    // window's position is kept.
    uint32_t gui = (uint32_t)Ov_Vos_MsgQueueCreate("GUIQ", 20, 32);
    Ov_WM_Init(gui);
    descriptor.mainViewPath =
        strdup(file("placed.gui", "<svg id='main' width='300' height='300'>"
                                  "<rect id='panel' width='60' height='40' fill='green'/></svg>")
                   .c_str());
    ctx = appCommon_InitContext(&descriptor);
    ASSERT_NE(Ov_Gui_App_CreateBaseView(ctx), nullptr);
    ASSERT_EQ(Ov_Gui_App_OpenViews(ctx), 0u);
    WM_Rect rect = {100, 150, 300, 300};
    ctx->window = Ov_WM_CreateAppWindow("appx", &rect, Ov_WM_GetDesktopWindow(), ctx->queue);
    ASSERT_GT(ctx->window, 0);
    svgml *main = get_view_list(ctx->instance)->above;
    ASSERT_NE(main, nullptr);
    const sOvGlTable *gl = Ov_ServiceSdl_GetGlTable();
    struct Case {
        int16_t x, y;
    } cases[] = {{100, 150}, {-20, 0}, {0, 0}};
    // The three places are taken in turn by the same window, so an offset that was added to the
    // previous one, instead of replacing it, would show in the second case. At x = -20 the panel
    // covers -20 to 40: its middle is at 10 and the point right of it at 45.
    for (const Case &c : cases) {
        ASSERT_EQ(Ov_WM_SetWindowPosition(ctx->window, c.x, c.y), kov_ok);
        // Each use of the shared GL context takes it, as the app's own drawing does.
        Ov_ServiceSdl_AcquireGl();
        // Clears what the previous case drew; otherwise the points around the panel could still be
        // green from there.
        gl->glClearColor(0, 0, 0, 1);
        gl->glClear(GL_COLOR_BUFFER_BIT);
        // The context is given back before the message is handled, because the app's drawing takes
        // it for itself.
        Ov_ServiceSdl_ReleaseGl();
        WM_Message paint = {};
        paint.type = kWmMsgPaint;
        paint.target = ctx->window;
        paint.source = Ov_WM_GetDesktopWindow();
        EXPECT_EQ(Ov_Gui_App_HandleMessage(ctx, kov_msg_wm, 0, &paint), 8u);
        int32_t x = -1, y = -1;
        // Asks the toolkit for the panel's position, the side that matters for touches; the pixels
        // below check the drawing.
        EXPECT_EQ(gravuGetPosition(main, main->first, &x, &y), 0);
        EXPECT_EQ(std::make_pair((int16_t)x, (int16_t)y), std::make_pair(c.x, c.y));
        Ov_ServiceSdl_AcquireGl();
        gfxtest::Image frame = gfxtest::read_screen(300, 300);
        Ov_ServiceSdl_ReleaseGl();
        // The panel's middle, and points just left of it, right of it and below it.
        int mx = c.x + 30, my = c.y + 20;
        // The colour name "green" stands for a green value of 128, not 255.
        EXPECT_EQ(gfxtest::green(gfxtest::screen_pixel(frame, mx, my)), 128) << c.x;
        // With x at 0 or -20 the point left of the panel would lie off the screen, so there is
        // nothing to read.
        if (c.x > 0) {
            EXPECT_EQ(gfxtest::green(gfxtest::screen_pixel(frame, c.x - 5, my)), 0) << c.x;
        }
        EXPECT_EQ(gfxtest::green(gfxtest::screen_pixel(frame, c.x + 65, my)), 0) << c.x;
        EXPECT_EQ(gfxtest::green(gfxtest::screen_pixel(frame, mx, c.y + 45)), 0) << c.y;
    }
    WM_ResetForTest();
    Ov_Vos_MsgQueueDelete(gui);
    free((void *)descriptor.mainViewPath);
}

TEST_F(GuiApp, AMissingMainViewFailsTheOpen) {
    descriptor.mainViewPath = "/Resources/no_such_view.gui";
    ctx = appCommon_InitContext(&descriptor);
    Ov_Gui_App_CreateBaseView(ctx);
    EXPECT_NE(Ov_Gui_App_OpenViews(ctx), 0u);
}

// Views that load but cannot be drawn would leave the app a black window taking no touch.
TEST_F(GuiApp, ViewsWithoutGraphicsFailTheOpen) {
    descriptor.mainViewPath =
        strdup(file("undrawn.gui", "<svg id='main' width='300' height='300'/>").c_str());
    // More kerning pairs than a kerning cache can hold: the font state, and with it the
    // graphics context, cannot be made.
    descriptor.kerningCacheCapacity = 0x10000;
    ctx = appCommon_InitContext(&descriptor);
    // The base view comes about even without graphics; the failure shows when the views are
    // opened.
    ASSERT_NE(Ov_Gui_App_CreateBaseView(ctx), nullptr);
    EXPECT_NE(Ov_Gui_App_OpenViews(ctx), 0u);
    EXPECT_EQ(get_renderer(ctx->instance), nullptr);
    free((void *)descriptor.mainViewPath);
}

} // namespace

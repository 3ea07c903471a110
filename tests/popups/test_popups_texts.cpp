// The texts of the popup views in every locale: each view, loaded with the system app's table of
// a locale as the built Resources hold it, shows a text in every text element (no key is left
// unresolved) and, for the languages looked at here, the words of that language.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "popup_live_view.h"
#include "toolkit/event/dispatch_view_event.h"
#include "toolkit/svgml/create_view.h"
#include "toolkit/svgml/read_svgml.h"
#include "toolkit/svgml/set_element_text.h"

namespace {

const char *const kLocales[] = {"ro_RO", "ru_RU", "ko_KR", "pt_BR", "fr_FR", "zh_CN",
                                "fi_FI", "id_ID", "da_DK", "zh_TW", "it_IT", "sv_SE",
                                "no_NO", "ja_JP", "nl_NL", "en_US", "de_DE", "es_ES"};

std::vector<uint8_t> prv_read(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
}

// The popups' own views (the wallet's are in a folder of their own).
std::vector<std::string> prv_views() {
    std::vector<std::string> names;
    for (const char *folder : {"", "payments/"}) {
        DIR *dir = opendir((std::string(LIVE_FIXTURES "/") + folder).c_str());
        if (!dir) continue;
        while (dirent *entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".gui") == 0)
                names.push_back(folder + name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

class PopupTexts : public popuptest::PopupLiveView,
                   public ::testing::WithParamInterface<const char *> {
  protected:
    // Loads the system app's table of the locale as the view's app table.
    void use_locale(const char *locale) {
        table = prv_read(std::string(OV_RUN_DIR) + "/Resources/switcher/lang/" + locale + ".bin");
        ASSERT_FALSE(table.empty()) << locale;
        context.string_table = table.data();
    }
    void TearDown() override {
        context.string_table = nullptr;
        PopupLiveView::TearDown();
    }
    // Opens a further view above the others and loads it, as the popup manager does.
    svgml *load(const std::string &name) {
        std::string path = fixture(name);
        svgml *opened = open_view(top_view(instance->view_list), instance, path.c_str(),
                                  livetest::kSize, livetest::kSize, kOpenPlaceAbove, nullptr,
                                  livetest::record_app, nullptr, nullptr, nullptr);
        if (!opened || read_svgml(opened, 0) != 0) return nullptr;
        update_view_flags(opened);
        dispatch_view_event(opened, opened->first, kEvNow, kEvLoad, (intptr_t)kEvUnset,
                            (intptr_t)kEvUnset, (intptr_t)kEvUnset, 0);
        return opened;
    }
    // The texts of the view's text elements that still hold a key.
    std::vector<std::string> unresolved() {
        std::vector<std::string> keys;
        for (int32_t at = view->first; at != kSvgmlNone && at < view->end;
             at = ev_next(view, at, false)) {
            uint8_t *rec = ev_record(view, at);
            if (!rec || !is_text_kind(element_code(rec)) || text_is_unset(rec)) continue;
            std::string text(text_buffer(rec), (size_t)text_length(rec));
            if (text.size() >= 2 && (text[0] == '_' || text[0] == '~')) keys.push_back(text);
        }
        return keys;
    }
    // The text of the first text element under a named element.
    std::string first_text(const char *name) {
        int32_t element = find(name);
        for (int32_t at = element; at != kSvgmlNone && at < ev_subtree_end(view, element);
             at = ev_next(view, at, false)) {
            uint8_t *rec = ev_record(view, at);
            if (rec && is_text_kind(element_code(rec)) && !text_is_unset(rec))
                return std::string(text_buffer(rec), (size_t)text_length(rec));
        }
        return "";
    }
    std::vector<uint8_t> table;
};

TEST_P(PopupTexts, EveryViewShowsTextsInTheLanguage) {
    use_locale(GetParam());
    ASSERT_EQ(system(("mkdir -p ." + folder + "/payments").c_str()), 0);
    std::vector<std::string> views = prv_views();
    ASSERT_GT(views.size(), 50u);
    ASSERT_EQ(open(views[0]), 0);
    for (const std::string &name : views) {
        view = load(name);
        ASSERT_NE(view, nullptr) << name;
        EXPECT_EQ(unresolved(), std::vector<std::string>{}) << name;
    }
}

// What the notification centre's view reads in three languages.
TEST_F(PopupTexts, TheCentreReadsInTheLocaleOfItsTable) {
    const struct {
        const char *locale, *clear, *empty;
    } cases[] = {{"en_US", "Clear all", "No notifications"},
                 {"de_DE", "Alle löschen", "Keine Mitteilungen"},
                 {"ja_JP", "すべて消去", "通知はありません"}};
    for (const auto &c : cases) {
        use_locale(c.locale);
        if (!view) {
            ASSERT_EQ(open("popup_notif_center.gui"), 0);
        }
        view = load("popup_notif_center.gui");
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(first_text("push-button"), c.clear) << c.locale;
        EXPECT_EQ(first_text("empty-text"), c.empty) << c.locale;
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, PopupTexts, ::testing::ValuesIn(kLocales),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return std::string(info.param);
                         });

} // namespace

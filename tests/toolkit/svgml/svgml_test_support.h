// Test support for the markup layer: an instance, views parsed from text, the error lines the
// glue sends to the developer console, and short element lookups.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "toolkit/glue/gravu_instance.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/svgml/add_name.h"
#include "toolkit/svgml/create_view.h"
#include "toolkit/svgml/find_element_in_subtree.h"
#include "toolkit/svgml/get_element_handle.h"
#include "toolkit/svgml/insert_content.h"
#include "toolkit/svgml/lookup_element_name.h"
#include "toolkit/svgml/parse_svgml.h"
#include "toolkit/svgml/set_attribute.h"
#include "toolkit/svgml/write_svgml_private.h"

namespace svgmltest {

// One error line as the developer console gets it (markup files carry source and line).
struct Report {
    std::string source;
    uint32_t line; // 0-based, as the console counts
    std::string text;
};

inline std::vector<Report> &reports() {
    static std::vector<Report> list;
    return list;
}

inline uint32_t record_console(uint8_t, const char *source, uint32_t line, uint32_t, uint32_t,
                               const char *message) {
    reports().push_back({source ? source : "", line, message ? message : ""});
    return 0;
}

inline const sOvGuiGlueHooks &hooks() {
    static sOvGuiGlueHooks h = [] {
        sOvGuiGlueHooks table = {};
        table.send_console_message = record_console;
        return table;
    }();
    return h;
}

// Every test gets a fresh instance; its views are destroyed at the end.
class MarkupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Ov_Gui_Glue_SetHooks(&hooks());
        reports().clear();
        instance = Ov_Gui_Glue_CreateContext();
        ASSERT_NE(instance, nullptr);
    }
    void TearDown() override {
        while (instance->view_list) destroy_view(top_view(instance->view_list));
        for (svgml *v : loose) destroy_view(v);
        free_handle_context((GravuHandleContext *)instance->handle_context);
        Ov_Gui_Glue_DestroyContext(instance);
        Ov_Gui_Glue_SetHooks(nullptr);
    }

    // A view read from markup text, as the reader parses a file.
    svgml *parse(const std::string &text, uint32_t flags = 0,
                 const char *path = "/private/data/t.gui") {
        svgml *view = create_view(instance, path, 300, 300, flags, nullptr, nullptr, nullptr,
                                  nullptr, nullptr);
        if (!view) return nullptr;
        if (instance->view_list != view) loose.push_back(view);
        create_parser_state(view);
        parse_svgml(view, (int32_t)text.size(), text.c_str());
        finish_parse(view);
        free_parser_state(view);
        return view;
    }

    // The same text fed one byte at a time.
    svgml *parse_bytewise(const std::string &text, uint32_t flags = 0) {
        svgml *view = create_view(instance, "/private/data/t.gui", 300, 300, flags, nullptr,
                                  nullptr, nullptr, nullptr, nullptr);
        if (instance->view_list != view) loose.push_back(view);
        create_parser_state(view);
        for (char c : text) parse_svgml(view, 1, &c);
        finish_parse(view);
        free_parser_state(view);
        return view;
    }

    // The first element of that name anywhere in the view.
    int32_t find(svgml *view, const char *name, GravuElementCode code = 0) {
        return find_element_in_subtree(view, 0, 0, kFindWithStart, code, name);
    }
    uint8_t *element(svgml *view, const char *name) {
        int32_t offset = find(view, name);
        return offset == kSvgmlNone ? nullptr : get_element(view, offset, 0);
    }
    std::string text_of(svgml *view, const char *name, uint32_t attribute) {
        char buffer[600] = {};
        get_attribute_text(view, find(view, name), attribute, buffer, sizeof buffer);
        return buffer;
    }
    std::string markup(svgml *view) {
        static char buffer[65536];
        write_svgml_to_string(buffer, sizeof buffer, view, 0, 0, 0);
        return buffer;
    }
    int count_elements(svgml *view) {
        int n = 0;
        for (int32_t at = view->first; at < view->end; n++) {
            at += element_record_size(get_element(view, at, 0));
        }
        return n;
    }

    // Whether an error line containing the text was reported, and its 1-based line.
    static bool reported(const std::string &text) { return line_of(text) >= 0; }
    static int line_of(const std::string &text) {
        for (const Report &r : reports()) {
            if (r.text.find(text) != std::string::npos) return (int)r.line + 1;
        }
        return -1;
    }
    static int count_reports(const std::string &text) {
        int n = 0;
        for (const Report &r : reports()) n += r.text.find(text) != std::string::npos;
        return n;
    }

    GravuInstance *instance = nullptr;
    std::vector<svgml *> loose;
};

} // namespace svgmltest

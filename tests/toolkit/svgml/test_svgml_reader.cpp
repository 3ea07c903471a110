// The reader on real files in a temporary device file system: views and definition files,
// elements copied by name, symbols across views, style sheets, imports, open flags, root sizes
// and the compiled cache files.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "toolkit/svgml/apply_styles.h"
#include "toolkit/svgml/read_svgml.h"
#include "toolkit/svgml/set_element_text.h"
#include "toolkit/svgml/svgml_test_support.h"
#include "vfs/vfs_test_support.h"

namespace {

const bool s_installed = ovtest::install_vfs_root();

using svgmltest::MarkupTest;
using svgmltest::reports;

const char *const kFolder = "/private/data/views/";

std::string prv_read(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

class SvgmlReader : public MarkupTest {
  protected:
    void SetUp() override {
        MarkupTest::SetUp();
        host_folder = ovtest::host("apps/112/private/data/views/");
        ASSERT_EQ(system(("mkdir -p " + host_folder).c_str()), 0);
        for (const char *name :
             {"icons.defs", "theme.css", "part.gui", "main.gui", "self.gui", "two_roots.gui",
              "rect_root.gui", "half.gui", "ninety.gui", "every_kind.gui"}) {
            ASSERT_TRUE(ovtest::write_file(host_folder + name,
                                           prv_read(std::string(SVGML_FIXTURES "/") + name)))
                << name;
        }
    }
    void write(const std::string &name, const std::string &text) {
        ASSERT_TRUE(ovtest::write_file(host_folder + name, text));
    }
    svgml *read(svgml *above, const std::string &name, uint32_t flags = 0) {
        std::string path = above ? name : kFolder + name;
        svgml *view = read_svgml_view(above, instance, path.c_str(), 300, 300, flags, nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
        // A view opened without a view to place it above stays out of a list that exists.
        if (view && view != instance->view_list && !view->above && !view->below)
            loose.push_back(view);
        return view;
    }
    std::string cache_file(const std::string &gui) {
        return ovtest::host("apps/112/assets/cache/#private-data-views-" + gui + ".cache");
    }
    std::string host_folder;
};

TEST_F(SvgmlReader, ViewWithDefinitionsSheetsAndImports) {
    svgml *defs = read(nullptr, "icons.defs");
    ASSERT_NE(defs, nullptr);
    EXPECT_EQ(defs->open_flags & (kOpenDefinitions | kOpenReadOnly),
              kOpenDefinitions | kOpenReadOnly);
    EXPECT_EQ(count_elements(defs), 8);
    EXPECT_FALSE(reported("Illegal top-level element")); // shared elements live at the top
    svgml *view = read(defs, "main.gui");
    ASSERT_NE(view, nullptr);
    EXPECT_STREQ(view->doc->path, "/private/data/views/main.gui");
    EXPECT_EQ(defs->above, view);
    // Style sheet rules, by class and by id.
    EXPECT_EQ(text_of(view, "title", kAttrFill), "white"); // ov-white prints by its first name
    EXPECT_EQ(text_of(view, "title", kAttrFontSize), "24");
    EXPECT_EQ(text_of(view, "title", kAttrFontWeight), "bold");
    EXPECT_EQ(text_of(view, "title", kAttrTextAnchor), "middle");
    EXPECT_EQ(text_of(view, "box", kAttrVisibility), "hidden");
    EXPECT_EQ(text_of(view, "box", kAttrLayer), "2");
    // A symbol of the definition file by file and name; its own fill wins.
    EXPECT_EQ(text_of(view, "power", kAttrFill), "red");
    EXPECT_EQ(text_of(view, "power", kAttrWidth), "40");
    int32_t power = find(view, "power");
    int32_t cap = find_element_in_subtree(view, power, 0, kFindDescendants, 0, "cap");
    ASSERT_NE(cap, kSvgmlNone);
    EXPECT_EQ(get_parent_offset(view, cap), power);
    // By name only, through the first view of the list; the definitions' rule styles it.
    EXPECT_EQ(text_of(view, "favourite", kAttrClass), "shiny");
    EXPECT_EQ(text_of(view, "favourite", kAttrOpacity), "0.75");
    // The import landed where its link stood and took the sheet's rules; the missing one did
    // not stop the read.
    int32_t note = find(view, "note");
    ASSERT_NE(note, kSvgmlNone);
    EXPECT_EQ(std::string(text_buffer(get_element(view, note, 0))), "imported & styled");
    EXPECT_EQ(text_of(view, "note", kAttrFill), "white");
    EXPECT_LT(find(view, "note"), find(view, "last"));
    EXPECT_TRUE(reported("Invalid value '/private/data/views/missing.gui'"));
    EXPECT_STREQ(get_name_string(view, view->doc->script_ref), "/private/data/views/app.js");
    // No link element is left behind.
    EXPECT_EQ(find_next_element(view, kSvgmlNone, kSvgmlNone, kElemLink, 0), kSvgmlNone);
}

TEST_F(SvgmlReader, ElementsOfDefinitionFilesByName) {
    svgml *defs = read(nullptr, "icons.defs");
    ASSERT_NE(defs, nullptr);
    // Without a view there is nothing to find the element through.
    EXPECT_EQ(read_svgml_view(nullptr, instance, "#badge", 300, 300, 0, nullptr, nullptr, nullptr,
                              nullptr, nullptr),
              nullptr);
    EXPECT_TRUE(reported("Invalid path '#badge'"));
    svgml *copy = read(defs, "#badge");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->doc->path, "/private/data/views/icons.defs#badge");
    EXPECT_EQ(count_elements(copy), 2);
    EXPECT_STREQ(element_lookup_name(copy, get_element(copy, copy->first, 0)), "badge");
    EXPECT_EQ(text_of(copy, "badge", kAttrViewportFill), "navy");
    EXPECT_TRUE(copy->state & kStateOpaque); // a filled root over the whole screen
    svgml *by_file = read(defs, "icons.defs#badge");
    ASSERT_NE(by_file, nullptr);
    EXPECT_NE(find(by_file, "dot"), kSvgmlNone);
    // A symbol is no view root.
    EXPECT_EQ(read(defs, "icons.defs#star"), nullptr);
    reports().clear();
    EXPECT_EQ(read(defs, "icons.defs#shell"), nullptr);
    EXPECT_TRUE(reported("Could not find referred element"));
    EXPECT_EQ(read(defs, "icons.defs#battery", kOpenDefinitions | kOpenReadOnly), nullptr);
    EXPECT_TRUE(reported("Invalid path, cannot load just one element from a definition file"));
    EXPECT_EQ(read(defs, "other.defs#battery"), nullptr);
    EXPECT_TRUE(reported("Could not find the specified definition file"));
}

TEST_F(SvgmlReader, OpenFlagsAndNames) {
    struct Case {
        const char *name;
        uint32_t flags;
        const char *message; // null: the view opens
    } cases[] = {
        {"half.gui", kOpenDefinitions | kOpenMainView,
         "cannot be both definition file and main view"},
        {"half.gui", kOpenDefinitions, "definitions must be read-only"},
        {"half.gui", kOpenMainView | kOpenReadOnly, "main view cannot be read-only"},
        {"half.gui", 0x100, nullptr},
        {"ha\x01lf.gui", 0, "Invalid path"},
        {"", 0, "Invalid path"},
    };
    for (const Case &c : cases) {
        reports().clear();
        std::string path = std::string(kFolder) + c.name;
        svgml *view = open_view(nullptr, instance, c.name[0] ? path.c_str() : "", 300, 300, c.flags,
                                nullptr, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(view, nullptr) << c.name << " " << c.flags;
        if (c.message) {
            EXPECT_TRUE(reported(c.message)) << c.message;
        }
    }
    write("menu.defs", "<svg id='menu'/>");
    svgml *defs = read(nullptr, "menu.defs");
    ASSERT_NE(defs, nullptr);
    EXPECT_TRUE(defs->open_flags & kOpenDefinitions);
    svgml *main = read(nullptr, "menu.defs", kOpenMainView);
    ASSERT_NE(main, nullptr);
    EXPECT_FALSE(main->open_flags & (kOpenDefinitions | kOpenReadOnly));
}

TEST_F(SvgmlReader, StructureOfViewFiles) {
    EXPECT_EQ(read(nullptr, "two_roots.gui"), nullptr);
    EXPECT_TRUE(
        reported("Invalid file, only definition files may have multiple top-level elements"));
    write("two_roots.defs", prv_read(host_folder + "two_roots.gui"));
    svgml *defs = read(nullptr, "two_roots.defs");
    ASSERT_NE(defs, nullptr);
    EXPECT_EQ(count_elements(defs), 2);
    EXPECT_EQ(read(nullptr, "rect_root.gui"), nullptr);
    EXPECT_TRUE(reported("Invalid element (<svg> or <use> element required)"));
    EXPECT_EQ(read(nullptr, "nothing.gui"), nullptr);
    EXPECT_TRUE(reported("Failed to read SVGML"));
}

TEST_F(SvgmlReader, RootSizes) {
    svgml *half = read(nullptr, "half.gui");
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->doc->width, 150);
    EXPECT_EQ(half->doc->height, 300);
    EXPECT_EQ(text_of(half, "half", kAttrWidth), "150");
    write("full.gui", "<svg id='full' width='100%'/>");
    reports().clear();
    ASSERT_NE(read(nullptr, "full.gui", kOpenReadOnly), nullptr);
    EXPECT_FALSE(reported("Read-only svgml must not contain width or height"));
    svgml *ninety = read(nullptr, "ninety.gui", kOpenReadOnly);
    ASSERT_NE(ninety, nullptr);
    EXPECT_TRUE(reported("Read-only svgml must not contain width or height"));
    EXPECT_EQ(ninety->doc->width, 270);
}

TEST_F(SvgmlReader, ReadingWritesAndReadsBackTheCacheFile) {
    svgml *view = read(nullptr, "half.gui");
    ASSERT_NE(view, nullptr);
    std::string cached = prv_read(cache_file("half.gui"));
    ASSERT_GT(cached.size(), 16u);
    EXPECT_EQ(cached.compare(0, 4, std::string("gui\0", 4)), 0);
    EXPECT_EQ(svgml_u32((const uint8_t *)cached.data(), 4), vocabulary_signature());
    EXPECT_EQ(svgml_u32((const uint8_t *)cached.data(), 12), (uint32_t)(view->end - view->first));
    // The document now comes from the file: its names are one buffer of exactly N bytes.
    EXPECT_EQ(view->doc->ram_capacity, svgml_u32((const uint8_t *)cached.data(), 8));
    EXPECT_NE(find(view, "r"), kSvgmlNone);

    // With the cache routes on, a file of another layout is refused.
    std::string changed = cached;
    changed[4] ^= 0x5a;
    ASSERT_TRUE(ovtest::write_file(cache_file("half.gui"), changed));
    set_instance_flag(instance, kGravuFlagReaderTest, true);
    reports().clear();
    EXPECT_EQ(read(nullptr, "half.gui", kOpenTryCache), nullptr);
    EXPECT_TRUE(reported("Failed to read SVGML"));
    // A file whose records do not nest (a child naming a parent it is not inside) is refused.
    std::string broken = cached;
    uint32_t root_size = svgml_u16((const uint8_t *)cached.data() + 16, kPosRecordSize);
    svgml_set_u32((uint8_t *)broken.data() + 16 + root_size, kPosParent, 12);
    ASSERT_TRUE(ovtest::write_file(cache_file("half.gui"), broken));
    EXPECT_EQ(read(nullptr, "half.gui", kOpenTryCache), nullptr);
    // A good file is taken as it is, without the text.
    ASSERT_TRUE(ovtest::write_file(cache_file("half.gui"), cached));
    write("half.gui", "<svg id='changed'/>");
    svgml *again = read(nullptr, "half.gui", kOpenTryCache);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(find(again, "r"), kSvgmlNone);
}

TEST_F(SvgmlReader, ASelfImportEndsWhenTheParserHasNoRoom) {
    svgml *view = read(nullptr, "self.gui");
    ASSERT_NE(view, nullptr);
    int levels = 0;
    for (int32_t at = kSvgmlNone;;) {
        at = find_next_element(view, kSvgmlNone, at, kElemRect, 0);
        if (at == kSvgmlNone || at == 0) break;
        levels++;
    }
    EXPECT_GT(levels, 2);
    EXPECT_LT(levels, 16);
    EXPECT_FALSE(reported("Unclosed element"));
}

TEST_F(SvgmlReader, FilesOfExactlyOneBlock) {
    std::string text = "<svg id='block'><text id='t'>x</text></svg>";
    text += "<!--" + std::string(20000 - text.size() - 7, '-') + "-->";
    ASSERT_EQ(text.size(), 20000u);
    write("block.gui", text);
    svgml *view = read(nullptr, "block.gui");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(count_elements(view), 2);
}

// Every element of a view as a line of its kind and the texts of its attributes.
std::vector<std::string> prv_describe(svgml *view) {
    std::vector<std::string> lines;
    for (int32_t at = view->first; at < view->end;) {
        uint8_t *record = get_element(view, at, 0);
        if (!record) break;
        std::string line = std::to_string(element_code(record)) + ":";
        uint64_t descriptors[64];
        uint32_t count = 0;
        list_attributes(view, at, descriptors, 64, &count);
        for (uint32_t i = 0; i < count; i++) {
            GravuAttributeCode d = (GravuAttributeCode)descriptors[i];
            char text[600] = {};
            if (get_attribute_text(view, at, d, text, sizeof text) != 0) continue;
            line += std::string(" ") + attribute_name_by_index(code_id(d) - 1, "?") + "=" + text;
        }
        lines.push_back(line);
        at += (int32_t)element_record_size(record);
    }
    return lines;
}

// A view written out and read back is the same view: the same elements with the same
// attribute values, whatever style sheets and imports made them, and the text reads without a
// warning. (A `use` is written with the content its symbol gave it, but its record keeps no
// reference to the symbol, so views with `use` elements are left out.)
TEST_F(SvgmlReader, WrittenViewsReadBackTheSame) {
    write("styled.gui", "<svg id='styled'><link rel='stylesheet' href='theme.css'/>"
                        "<text id='title' class='label'>Hi</text>"
                        "<link rel='import' href='part.gui'/>"
                        "<rect id='box' class='frame'/></svg>");
    for (const char *name :
         {"every_kind.gui", "styled.gui", "half.gui", "ninety.gui", "self.gui"}) {
        svgml *view = read(nullptr, name);
        ASSERT_NE(view, nullptr) << name;
        std::string text = markup(view);
        ASSERT_FALSE(text.empty()) << name;
        std::string copy = std::string("written_") + name;
        write(copy, text);
        reports().clear();
        svgml *again = read(view, copy);
        std::string seen;
        for (const svgmltest::Report &r : reports()) seen += r.text + "\n";
        ASSERT_NE(again, nullptr) << name << "\n" << text << seen;
        EXPECT_EQ(seen, "") << name << "\n" << text;
        EXPECT_EQ(prv_describe(again), prv_describe(view)) << name << "\n" << text;
        EXPECT_EQ(markup(again), text) << name;
        destroy_view(again);
    }
}

} // namespace

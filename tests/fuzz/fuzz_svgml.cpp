// Fuzzes the markup parser with its element completion, styles and texts (text fed in pieces of
// several sizes), the writer on what it built, and the loader of compiled view images.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "../support/scratch.h"
#include "toolkit/glue/gravu_instance.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/gravulib/gravulib.h"
#include "toolkit/svgml/animation_step.h"
#include "toolkit/svgml/create_view.h"
#include "toolkit/svgml/get_element_handle.h"
#include "toolkit/svgml/insert_content.h"
#include "toolkit/svgml/lookup_element_name.h"
#include "toolkit/svgml/parse_svgml.h"
#include "toolkit/svgml/read_svgml.h"
#include "toolkit/svgml/write_svgml_private.h"
#include "vfs/ov_vfs_sim.h"
#include "vos/ov_vos_thread.h"

namespace {

// Linked files resolve in a device file system of their own, in a fresh temporary folder.
bool prv_setup() {
    set_log_enabled(0);
    std::string folder = ovscratch::make_folder("fuzz_svgml_");
    if (folder.empty() || chdir(folder.c_str()) != 0) abort();
    Ov_Vos_ProcessSetDefaultId(112);
    Ov_Vfs_Init(nullptr, nullptr);
    Ov_Vfs_Init("apps/112/", "/private/data/");
    return true;
}

// Every record reachable by walking the document lies inside it.
void prv_check(svgml *view) {
    for (int32_t at = view->first; at < view->end;) {
        uint8_t *record = get_element(view, at, 0);
        if (!record || element_record_size(record) == 0) abort();
        if (at + (int32_t)element_subtree(record) > view->end) abort();
        at += element_record_size(record);
    }
}

svgml *prv_view(GravuInstance *instance, uint32_t flags) {
    return create_view(instance, "/private/data/fuzz.gui", 300, 300, flags, nullptr, nullptr,
                       nullptr, nullptr, nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool ready = prv_setup();
    (void)ready;
    // Views look symbols up in the first view of their instance: each parse gets its own.
    GravuInstance *instance = Ov_Gui_Glue_CreateContext();
    GravuInstance *second = Ov_Gui_Glue_CreateContext();
    const char *text = (const char *)data;
    // The same text whole and in pieces of 7 bytes must give documents of the same size.
    svgml *whole = prv_view(instance, 0);
    create_parser_state(whole);
    parse_svgml(whole, (int32_t)size, text);
    finish_parse(whole);
    free_parser_state(whole);
    prv_check(whole);
    svgml *pieces = prv_view(second, 0);
    create_parser_state(pieces);
    for (size_t at = 0; at < size; at += 7)
        parse_svgml(pieces, (int32_t)(size - at < 7 ? size - at : 7), text + at);
    finish_parse(pieces);
    free_parser_state(pieces);
    prv_check(pieces);
    if (pieces->end != whole->end) abort();

    std::vector<char> out(1 << 16);
    write_svgml_to_string(out.data(), out.size(), whole, 0, 0, 0);
    if (whole->end > whole->first) {
        trigger_animations(whole, whole->first, 0, 35, 0);
        animation_step(whole, 500, 0, 0);
        compact_content(whole);
        prv_check(whole);
    }

    // The same bytes as a compiled view image behind a valid header.
    std::vector<uint8_t> image(kCacheHeaderSize + size);
    memcpy(image.data(), kCacheMagic, 4);
    svgml_set_u32(image.data(), 4, vocabulary_signature());
    uint32_t names = size > 8 ? (uint32_t)(data[0] % 64) : 0;
    svgml_set_u32(image.data(), 8, names);
    svgml_set_u32(image.data(), 12, (uint32_t)(size - names));
    memcpy(image.data() + kCacheHeaderSize, data, size);
    svgml *loaded = prv_view(instance, 0);
    if (load_cache_image(loaded, image.data(), (uint32_t)image.size()) == 0) {
        prv_check(loaded);
        write_svgml_to_string(out.data(), out.size(), loaded, 0, 0, 0);
    }

    destroy_view(loaded);
    destroy_view(pieces);
    destroy_view(whole);
    free_handle_context((GravuHandleContext *)instance->handle_context);
    free_handle_context((GravuHandleContext *)second->handle_context);
    Ov_Gui_Glue_DestroyContext(instance);
    Ov_Gui_Glue_DestroyContext(second);
    return 0;
}

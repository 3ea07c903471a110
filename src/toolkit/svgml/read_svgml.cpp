// The markup reader: checks names and open flags, places new views in the instance's list and
// fills their documents from an open definition file, a compiled cache image or the text; then
// checks the result, fixes the root size, resolves widget types, preloads synchronous images and
// starts the load animations. Also writes and reads the compiled cache files.
#include "toolkit/svgml/read_svgml.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "toolkit/glue/gravu_instance.h"
#include "toolkit/svgml/add_name.h"
#include "toolkit/svgml/animation_step.h"
#include "toolkit/svgml/complete_start_tag_private.h"
#include "toolkit/svgml/create_view.h"
#include "toolkit/svgml/find_element_in_subtree.h"
#include "toolkit/svgml/insert_content.h"
#include "toolkit/svgml/lookup_element_name.h"
#include "toolkit/svgml/parse_svgml.h"
#include "toolkit/svgml/print_view_memory_private.h"
#include "toolkit/svgml/set_attribute.h"
#include "toolkit/svgml/svgml_glue.h"

namespace {

// Lets through bits 0 to 7 and 16 to 24; open_view refuses a call with any other bit set.
constexpr uint32_t kAllowedOpenFlags = 0x01ff00ffu;
// The flags read_svgml accepts. read_svgml_view masks the view's flags with this before passing
// them on, because any other bit makes the read fail.
constexpr uint32_t kReadFlags = kOpenTryCache | kOpenAnimationsAtEnd;
constexpr size_t kFileBlock = 20000;
constexpr int kViewPathLimit = 255;
// A length of 100 percent and 0 pixels in the packing that prv_resolve_length takes apart: 0x64 is
// 100, placed above the 16 pixel bits.
constexpr int32_t kFullPercent = 0x640000;
// Serves two checks: a compiled image must hold more content than this, and the record walk wants
// at least this many bytes left before it reads a record's fields.
constexpr uint32_t kMinCacheContent = 24;
// The source line the read-only size report names.
constexpr int kReadOnlySizeLine = 514;
constexpr int8_t kLoadSync = 0x3e;

// Passing a null view is allowed and gives "(null)" as the source, which several reports below
// rely on.
const char *prv_source(svgml *view) {
    return view && view->doc ? view->doc->path : "(null)";
}

int prv_report(svgml *view, int error, const char *message, const char *name) {
    svgml_format_error(prv_source(view), 0, error, message, name, nullptr);
    return error;
}

bool prv_has_content(svgml *view) {
    return view->end > view->first;
}

// The low 16 bits are signed pixels and the 12 bits above them a signed percentage; the shift pair
// drops the top 4 bits and extends the sign. For 0x0032000a and a reference of 320 this is 10 + 50
// * 320 / 100 = 170.
int32_t prv_resolve_length(int32_t length, int32_t reference) {
    int32_t pixels = (int16_t)(length & 0xffff);
    int32_t percent = (int32_t)((uint32_t)length << 4) >> 20;
    return pixels + percent * reference / 100;
}

// Reads a compiled image's header: C and N, or false.
bool prv_header(const uint8_t *data, uint32_t size, uint32_t *content, uint32_t *names) {
    if (size < kCacheHeaderSize || memcmp(data, kCacheMagic, 4) != 0) return false;
    // write_cache_file stores the signature at offset 4, so an image written under another
    // vocabulary is refused before its records are interpreted.
    if (svgml_u32(data, 4) != vocabulary_signature()) return false;
    *names = svgml_u32(data, 8);
    *content = svgml_u32(data, 12);
    // Both sizes are already stored when this test fails, so callers must look at the result
    // before using them.
    return *content > kMinCacheContent;
}

// Checks the records of a compiled image: sizes, subtrees nested inside their parents, parent
// and text references that name records, and the fields of each kind inside its record.
bool prv_check_records(const uint8_t *content, uint32_t size) {
    std::vector<std::pair<uint32_t, uint32_t>> open; // ancestors: start and end
    // Filled in rising order as the walk advances, which is what allows the binary search at the
    // end.
    std::vector<uint32_t> starts;
    std::vector<uint32_t> trefs;
    uint32_t at = 0;
    while (at < size) {
        // Checked before the size and subtree fields are read, so that those reads stay inside the
        // content.
        if (size - at < kMinCacheContent) return false;
        const uint8_t *r = content + at;
        uint32_t record = element_record_size(r);
        uint32_t subtree = element_subtree(r);
        // A subtree includes its own record and must fit in the bytes left: at offset 40 of 100, a
        // subtree of 64 fails because only 60 remain. Requiring at least 1 also keeps the walk
        // moving forward.
        if (record < 1 || record > kSvgmlMaxRecord || subtree < record || subtree > size - at ||
            at + record > size || record % 8 != 0)
            return false;
        while (!open.empty() && open.back().second <= at) open.pop_back();
        // Parents are stored as view offsets, while the walk counts from 0, so kSvgmlFirstOffset
        // is added before comparing. With no open ancestor the record is top-level and must name
        // no parent; otherwise it must name the innermost open one and end inside it.
        int32_t parent = element_parent(r);
        if (open.empty()) {
            if (parent != kSvgmlNone) return false;
        } else if (parent != (int32_t)(open.back().first + kSvgmlFirstOffset) ||
                   at + subtree > open.back().second) {
            return false;
        }
        if (!record_fields_sane(r)) return false;
        // Targets are only collected here because a reference may point to a record further on,
        // which the walk has not reached yet.
        if (element_code(r) == kElemTref && svgml_i32(r, kPosTrefTarget) != kSvgmlNone)
            trefs.push_back((uint32_t)svgml_i32(r, kPosTrefTarget));
        starts.push_back(at + kSvgmlFirstOffset);
        open.push_back({at, at + subtree});
        at += record;
    }
    for (uint32_t target : trefs) {
        if (!std::binary_search(starts.begin(), starts.end(), target)) return false;
    }
    return true;
}

// Packs checked records into buffers of 20000 bytes (one buffer for a contiguous view).
int prv_fill_buffers(svgml *view, const uint8_t *content, uint32_t size) {
    if (view->open_flags & kOpenContiguous) {
        // Rounds up to whole buffer sizes: 45000 bytes of content get 60000 bytes of capacity.
        uint32_t capacity = (size + kSvgmlBufferSize - 1) / kSvgmlBufferSize * kSvgmlBufferSize;
        uint8_t *data = (uint8_t *)svgml_calloc(view->instance, 1, capacity);
        if (!data) return kGravuNoMemory;
        memcpy(data, content, size);
        // When the view does not accept the block, it still belongs to this function and has to be
        // freed here.
        if (set_single_buffer(view, data, size, capacity, true) != kGravuOk) {
            svgml_free(view->instance, data);
            return kGravuNoMemory;
        }
        return kGravuOk;
    }
    svgmlbuffer *buffer = nullptr;
    for (uint32_t at = 0; at < size;) {
        uint32_t record = svgml_u16(content + at, kPosRecordSize);
        // A record is never split between buffers. With 19950 of 20000 bytes used, a record of 136
        // bytes opens a new buffer and the last 50 bytes stay unused.
        if (!buffer || buffer->capacity - buffer->used < (int32_t)record) {
            buffer = append_buffer(view, kSvgmlBufferSize);
            if (!buffer) return kGravuNoMemory;
        }
        memcpy(buffer->data + buffer->used, content + at, record);
        // Only the buffer's fill level is kept here; the callers set view->end after this function
        // succeeds.
        buffer->used += (int32_t)record;
        at += record;
    }
    return kGravuOk;
}

// Accepts the full path or a tail that begins right after a separator: "icons.defs" matches
// "ui/icons.defs", but "cons.defs" does not. The test for a longer path comes first, so the index
// of the separator cannot fall below zero.
bool prv_definition_match(svgml *candidate, const char *file, size_t length) {
    const char *path = candidate->doc->path;
    size_t path_length = strlen(path);
    if (path_length == length && memcmp(path, file, length) == 0) return true;
    return path_length > length && memcmp(path + path_length - length, file, length) == 0 &&
           (path[path_length - length - 1] == '/' || path[path_length - length - 1] == '\\');
}

// Rebuilds the document's style list in document order: the last rule read heads it.
void prv_link_styles(svgml *view) {
    // Each style stores the offset of the one before it: styles at 40 and 200 give 40 no
    // predecessor, 200 a link to 40, and a head of 200.
    int32_t last = kSvgmlNone;
    for (int32_t at = view->first; at < view->end;) {
        uint8_t *record = get_element_address(view, at);
        if (!record || element_record_size(record) == 0) break;
        if (element_code(record) == kElemStyle) {
            svgml_set_u32(record, 24, (uint32_t)last);
            last = at;
        }
        at += element_record_size(record);
    }
    view->doc->style_head = last;
}

// The checks and passes after the document has content (steps 8 to 13 of a read).
int prv_finish_read(svgml *view, int32_t width, int32_t height) {
    // width and height are the sizes the document had before the read. They are the reference for
    // percentages and the fallback when the root gives no size.
    svgmlumem *doc = view->doc;
    if (view->end <= view->first) {
        prv_report(nullptr, kGravuInvalid, "Invalid path", doc->path);
        reset_document(view);
        return kGravuInvalid;
    }
    update_view_flags(view);
    compact_content(view);
    // The root is looked up after compact_content, so no record pointer is carried across the
    // compaction.
    uint8_t *root = get_element(view, view->first, 0);
    if (!root) return kGravuBadState;
    bool definitions = (view->open_flags & kOpenDefinitions) != 0;
    if (!definitions) {
        // A first subtree that stops short of view->end means a second top-level element follows:
        // a start of 40 with a subtree of 200 ends at 240, which is too early if the content ends
        // at 300.
        if (view->first + (int32_t)element_subtree(root) < view->end) {
            prv_report(nullptr, kGravuInvalid,
                       "Invalid file, only definition files may have multiple top-level elements",
                       doc->path);
            reset_document(view);
            return kGravuInvalid;
        }
        if (element_code(root) != kElemSvg && element_code(root) != kElemUse) {
            const char *id = element_lookup_name(view, root);
            prv_report(view, kGravuInvalid, "Invalid element (<svg> or <use> element required)",
                       *id ? id : "(null)");
            return kGravuInvalid;
        }
    }
    prv_link_styles(view);
    GravuInstance *instance = view->instance;
    bool read_only = (view->open_flags & kOpenReadOnly) != 0;
    // Without a valid instance or a callback, type names simply stay unresolved.
    GravuNameLookup lookup = gravu_instance_valid(instance) ? instance->name_lookup : nullptr;
    for (int32_t at = view->first; at < view->end;) {
        uint8_t *record = get_element(view, at, 0);
        if (!record || element_record_size(record) == 0) break;
        GravuElementCode code = element_code(record);
        // Borrowed records are part of the compiled image and must not be written, so their types
        // are left as they are.
        if (lookup && !(view->state & kStateBorrowed) && (code & kGroupBitInteraction)) {
            uint16_t type = svgml_u16(record, kPosType);
            // Values from 1 to kNameRefInstance are references to a name; 0 and larger values are
            // skipped. If the callback returns 0, the name reference stays in place.
            if (type >= 1 && type <= kNameRefInstance) {
                uint16_t reference = lookup(instance, get_name_string(view, type), nullptr);
                // The callback runs client code, so the record is looked up again by offset
                // instead of writing through the earlier pointer.
                record = get_element(view, at, 0);
                if (reference) svgml_set_u16(record, kPosType, reference);
            }
        }
        // A synchronous image is acquired and released at once: the point is to have it loaded
        // before the first use, not to hold it. An image that cannot be acquired does not stop the
        // read, but a path that cannot be resolved does.
        if (!read_only && code == kElemImage && svgml_i8(record, kPosImageLoad) == kLoadSync &&
            record[kPosImageHref] != 0) {
            char resolved[256];
            if (resolve_path(view, (const char *)record + kPosImageHref, resolved,
                             sizeof resolved) != kGravuOk)
                return svgml_fail(kGravuInvalid);
            const uint8_t *data;
            uint32_t size;
            void *entry = svgml_cache_acquire(instance, resolved, 2, &data, &size);
            if (entry) svgml_cache_release(instance, entry);
            record = get_element(view, at, 0);
        }
        at += element_record_size(record);
    }
    root = get_element(view, view->first, 0);
    GravuElementCode root_code = element_code(root);
    // Width and height are read at the box positions only for these kinds. For any other root the
    // fields are not touched and the size counts as not given.
    bool box = root_code == kElemSvg || root_code == kElemUse || root_code == kElemCanvas ||
               root_code == kElemMask || root_code == kElemSymbol;
    int32_t root_width = box ? svgml_i32(root, kPosBoxWidth) : kSvgmlNone;
    int32_t root_height = box ? svgml_i32(root, kPosBoxHeight) : kSvgmlNone;
    doc->width = root_width == kSvgmlNone ? width : prv_resolve_length(root_width, width);
    doc->height = root_height == kSvgmlNone ? height : prv_resolve_length(root_height, height);
    if (!read_only) {
        if (box) {
            // Stores the resolved size as plain pixels; the mask clears the percentage bits. A
            // root of 100 percent in a width of 320 becomes 320, so later readers need no
            // reference size.
            svgml_set_u32(root, kPosBoxWidth, (uint32_t)doc->width & 0xffff);
            svgml_set_u32(root, kPosBoxHeight, (uint32_t)doc->height & 0xffff);
        }
        // Load animations need a renderer and graphics; without them the read still succeeds. If
        // starting them fails, the document is emptied again.
        if (gravu_instance_valid(instance) && instance->renderer && instance->graphics) {
            uint32_t flags = (view->open_flags & kOpenAnimationsAtEnd) ? 3 : 0;
            int status =
                trigger_animations(view, view->first, svgml_time_ms(instance), kEventLoad, flags);
            if (status != kGravuOk) {
                reset_document(view);
                return status;
            }
        }
    } else if ((root_width != kSvgmlNone && root_width != kFullPercent) ||
               (root_height != kSvgmlNone && root_height != kFullPercent)) {
        // A read-only root is not rewritten with a resolved size, so only a missing size or
        // exactly 100 percent passes quietly. Anything else is reported, yet the read goes on and
        // returns kGravuOk.
        svgml_format_error("read_svgml", kReadOnlySizeLine, kGravuInvalid,
                           "Read-only svgml must not contain width or height", doc->path, nullptr);
    }
    if (doc->trace_hook) print_view_memory(view);
    return kGravuOk;
}

} // namespace

// Joins a name to the folder of base. With base "ui/main.svg#x", "icons.svg" gives "ui/icons.svg"
// and "#star" gives "ui/main.svg#star". The limit bounds both how much of base is read and the
// length of the result; a longer result is cut, not refused.
int resolve_name(const char *base, const char *name, char *out, int size, int limit) {
    if (!base || !name || !out) return kGravuBadState;
    if (size <= 0) return kGravuInvalid;
    if (!*name) {
        out[0] = 0;
        return kGravuOk;
    }
    // The empty name has returned already, so name[1] is at worst the terminator. Names that start
    // with "./" count as absolute too and are kept as written.
    bool absolute = name[0] == '/' || name[0] == '\\' || name[1] == ':' ||
                    (name[0] == '.' && (name[1] == '/' || name[1] == '\\' || name[1] == ':')) ||
                    strncmp(name, "http://", 7) == 0;
    std::string result;
    if (absolute) {
        result = name;
    } else {
        std::string folder(base, strnlen(base, (size_t)limit));
        // The fragment goes first, because a separator after the '#' would otherwise be taken for
        // the end of the folder.
        size_t hash = folder.find('#');
        if (hash != std::string::npos) folder.resize(hash);
        if (name[0] != '#') {
            size_t slash = folder.find_last_of("/\\");
            // A base without a separator has no folder, so the name is then used alone.
            folder.resize(slash == std::string::npos ? 0 : slash + 1);
        }
        result = folder + name;
    }
    if (result.size() > (size_t)limit) result.resize((size_t)limit);
    snprintf(out, (size_t)size, "%s", result.c_str());
    return kGravuOk;
}

// Refuses a null or empty name, control characters, and a bare "#id" when there is no view to look
// it up from.
int check_view_path(svgml *view, const char *name) {
    bool valid = name && *name && !(name[0] == '#' && !view);
    for (const char *p = name; valid && *p; p++) {
        // The cast matters where char is signed: bytes of 128 and above would be negative there
        // and be refused, although non-ASCII names are allowed.
        if ((uint8_t)*p <= 31 || *p == 127) valid = false;
    }
    if (valid) return kGravuOk;
    svgml_format_error(prv_source(view), 0, kGravuInvalid, "Invalid path", name ? name : "",
                       nullptr);
    return kGravuInvalid;
}

// Searches from the given view downwards. With a file part, as in "icons.defs#star", the first
// matching definition view is returned even if it lacks the element; out_element is then
// kSvgmlNone, which lets the caller tell a missing file from a missing element. With "#star"
// alone, a view counts only if it contains the element.
svgml *find_definition_view(svgml *view, const char *name, int32_t *out_element) {
    if (out_element) *out_element = kSvgmlNone;
    const char *hash = name ? strchr(name, '#') : nullptr;
    if (!hash) return nullptr;
    size_t file_length = (size_t)(hash - name);
    for (svgml *v = view; v; v = v->below) {
        if (!(v->open_flags & kOpenDefinitions)) continue;
        bool by_file = file_length > 0;
        if (by_file && !prv_definition_match(v, name, file_length)) continue;
        // The search text keeps its '#'. Views without content are not searched, as they have no
        // first element to start from.
        int32_t found = prv_has_content(v)
                            ? find_element_in_subtree(v, 0, 0, kFindSiblings, 0, hash)
                            : kSvgmlNone;
        if (by_file || found != kSvgmlNone) {
            if (out_element) *out_element = found;
            return v;
        }
    }
    return nullptr;
}

int copy_definition_element(svgml *view, svgml *definitions, int32_t element) {
    // The target must be empty, because the copy goes in at view->first.
    if (prv_has_content(view) || view->doc->image) return svgml_fail(kGravuInvalid);
    uint8_t *record = get_element(definitions, element, 0);
    if (!record) return kGravuInvalid;
    // The ROM names are shared by pointer, not copied, so they must stay valid for as long as this
    // view uses them.
    if (definitions->state & kStateBorrowed) {
        view->doc->rom = definitions->doc->rom;
        view->doc->rom_size = definitions->doc->rom_size;
    }
    uint32_t saved = view->state;
    view->state |= kStateParsing;
    int status =
        copy_elements(view, view->first, kSvgmlNone, definitions, element, element_subtree(record));
    // Puts the whole state word back, on failure as well, so the parsing state does not outlast
    // the copy.
    view->state = saved;
    return status;
}

// Checks the name and flags, resolves the path, creates the view and places it in the list. It
// loads no content; read_svgml does that afterwards.
svgml *open_view(svgml *above, GravuInstance *instance, const char *name, int32_t width,
                 int32_t height, uint32_t open_flags, void *client_data,
                 GravuViewEventCallback view_event, GravuHostEventFunction host_event,
                 GravuPostEventFunction post_event, GravuTraceHook trace_hook) {
    if (check_view_path(above, name) != kGravuOk) return nullptr;
    if (open_flags & ~kAllowedOpenFlags) {
        svgml_error(kGravuInvalid);
        return nullptr;
    }
    const char *combination = nullptr;
    // The order decides which message appears: definitions combined with main view is reported
    // first, even if the read-only rule is broken too.
    if ((open_flags & kOpenDefinitions) && (open_flags & kOpenMainView))
        combination = "Invalid flag combination, cannot be both definition file and main view, ";
    else if ((open_flags & kOpenDefinitions) && !(open_flags & kOpenReadOnly))
        combination = "Invalid flag combination, definitions must be read-only, ";
    else if ((open_flags & kOpenMainView) && (open_flags & kOpenReadOnly))
        combination = "Invalid flag combination, main view cannot be read-only, ";
    if (combination) {
        prv_report(above, kGravuInvalid, combination, name);
        return nullptr;
    }
    const char *base = above ? above->doc->path : "";
    // A '#' asks for one element of a definition file that is already open. That file's path
    // becomes the base, so "#star" found in "ui/icons.defs" resolves to "ui/icons.defs#star". A
    // missing element is not reported here but later, by read_svgml.
    if (strchr(name, '#')) {
        if (open_flags & kOpenDefinitions) {
            prv_report(above, kGravuInvalid,
                       "Invalid path, cannot load just one element from a definition file", name);
            return nullptr;
        }
        int32_t element;
        svgml *definitions = find_definition_view(above, name, &element);
        if (!definitions) {
            prv_report(above, kGravuNotFound, "Could not find the specified definition file", name);
            return nullptr;
        }
        base = definitions->doc->path;
    } else if (!(open_flags & (kOpenDefinitions | kOpenMainView))) {
        const char *dot = strrchr(name, '.');
        // Both flags are set together because definitions must be read-only and the combination
        // check has already run.
        if (dot && strcmp(dot, ".defs") == 0) open_flags |= kOpenDefinitions | kOpenReadOnly;
    }
    char resolved[256];
    if (resolve_name(base, name, resolved, sizeof resolved, kViewPathLimit) != kGravuOk) {
        svgml_error(kGravuInvalid);
        return nullptr;
    }
    svgml *view = create_view(instance, resolved, width, height, open_flags, client_data,
                              view_event, host_event, post_event, trace_hook);
    if (!view) {
        prv_report(above, kGravuNoMemory, "Out of memory", name);
        return nullptr;
    }
    // Without kOpenPlaceAbove, only a view that is not yet linked goes to the top. A view alone in
    // the list has no neighbours either, so the list head is compared as well.
    if (above && view != above) {
        if (open_flags & kOpenPlaceAbove)
            link_view_above(view, above);
        else if (!view->above && !view->below && instance->view_list != view)
            link_view_above(view, top_view(above));
    }
    update_view_flags(view);
    return view;
}

// Opens and reads in one call. With kOpenViewOnly the view comes back unread; if the read fails,
// the view is destroyed and the caller gets null.
svgml *read_svgml_view(svgml *above, GravuInstance *instance, const char *name, int32_t width,
                       int32_t height, uint32_t open_flags, void *client_data,
                       GravuViewEventCallback view_event, GravuHostEventFunction host_event,
                       GravuPostEventFunction post_event, GravuTraceHook trace_hook) {
    svgml *view = open_view(above, instance, name, width, height, open_flags, client_data,
                            view_event, host_event, post_event, trace_hook);
    if (!view || (view->open_flags & kOpenViewOnly)) return view;
    // Takes the flags from the view, not from the parameter, because the view is what carries the
    // flags after opening.
    int status = read_svgml(view, view->open_flags & kReadFlags);
    if (status != kGravuOk) {
        svgml_format_error(prv_source(above), 0, status, "Failed to read SVGML", name, nullptr);
        destroy_view(view);
        return nullptr;
    }
    return view;
}

// Tries a cached asset, then the file, then a cached asset in the other mode. Any failure of the
// first attempt leads on to the file, but once the file has been opened only kGravuNotFound leads
// to the last attempt. The parser state must exist before the call.
int read_svgml_text(svgml *view) {
    GravuInstance *instance = view->instance;
    std::string path(view->doc->path);
    size_t hash = path.find('#');
    if (hash != std::string::npos) path.resize(hash);
    int status = parse_cached_asset(view, path.c_str(), 4);
    if (status == kGravuOk) return kGravuOk;
    std::string file = path;
    // Only the file name gets the file system root in front, and without an added separator; the
    // cache lookups keep the path as it is.
    bool rooted = path.empty() || path[0] == '/' || path[0] == '\\' ||
                  (path.size() > 1 && path[1] == ':') || path.compare(0, 7, "http://") == 0;
    if (!rooted) {
        char root[256];
        if (svgml_fs_root(instance, root, sizeof root) == kGravuOk) file = std::string(root) + path;
    }
    FILE *stream = svgml_file_open(instance, file.c_str(), "rb");
    if (stream) {
        char *block = (char *)svgml_alloc(instance, kFileBlock);
        if (!block) {
            svgml_file_close(instance, stream);
            return svgml_fail(kGravuNoMemory);
        }
        status = kGravuOk;
        while (true) {
            size_t count = svgml_file_read(instance, stream, block, kFileBlock);
            status = parse_svgml(view, (int32_t)count, block);
            // A short block marks the end of the file. A file of exactly 40000 bytes takes three
            // reads, and the parser gets a last block of length 0.
            if (status != kGravuOk || count < kFileBlock) break;
        }
        svgml_free(instance, block);
        svgml_file_close(instance, stream);
        if (status == kGravuOk) return kGravuOk;
        if (status != kGravuNotFound) return svgml_fail(status);
    }
    // kGravuNotFound is returned without raising an error here, since it only means that none of
    // the sources had the text.
    status = parse_cached_asset(view, path.c_str(), 2);
    if (status != kGravuOk && status != kGravuNotFound) svgml_error(status);
    return status;
}

// The entry is released as soon as parsing ends, on failure too, so the bytes in data may be used
// only during the parse. An entry without data counts as invalid.
int parse_cached_asset(svgml *view, const char *path, int mode) {
    const uint8_t *data;
    uint32_t size;
    void *entry = svgml_cache_acquire(view->instance, path, mode, &data, &size);
    if (!entry) return kGravuNotFound;
    int status = data ? parse_svgml(view, (int32_t)size, (const char *)data) : kGravuInvalid;
    svgml_cache_release(view->instance, entry);
    return status;
}

// Writes the header, the records and then the names, in the layout that prv_header,
// read_cache_file and load_cache_image expect.
int write_cache_file(svgml *view, FILE *file) {
    GravuInstance *instance = view->instance;
    svgmlumem *doc = view->doc;
    uint8_t header[kCacheHeaderSize];
    memcpy(header, kCacheMagic, 4);
    svgml_set_u32(header, 4, vocabulary_signature());
    svgml_set_u32(header, 8, doc->rom_size + doc->ram_used);
    svgml_set_u32(header, 12, (uint32_t)(view->end - view->first));
    svgml_file_write(instance, file, header, sizeof header);
    // Writes only the used bytes, so gaps at buffer ends vanish and the records lie back to back,
    // as the check on reading requires.
    for (svgmlbuffer *b = first_buffer(view); b; b = b->next)
        svgml_file_write(instance, file, b->data, (size_t)b->used);
    // ROM names go before RAM names to keep their offsets: with 300 ROM bytes, the first RAM name
    // stays at 300 in the joined block.
    if (doc->rom_size) svgml_file_write(instance, file, doc->rom, doc->rom_size);
    if (doc->ram_used) svgml_file_write(instance, file, doc->ram, doc->ram_used);
    return kGravuOk;
}

// Reads into a temporary block and checks it before the view is changed. The view must have
// neither buffers nor an image.
int read_cache_file(svgml *view, FILE *file) {
    GravuInstance *instance = view->instance;
    if (view->last_buffer || view->doc->image) return svgml_fail(kGravuInvalid);
    if (svgml_file_tell(instance, file) < 0) return svgml_fail(kGravuInvalid);
    uint8_t header[kCacheHeaderSize];
    uint32_t content = 0, names = 0;
    int status = kGravuOk;
    std::vector<uint8_t> bytes;
    if (svgml_file_read(instance, file, header, sizeof header) != sizeof header ||
        !prv_header(header, sizeof header, &content, &names) || names >= kSvgmlNameLimit) {
        status = kGravuInvalid;
    } else {
        bytes.resize((size_t)content + names);
        if (svgml_file_read(instance, file, bytes.data(), bytes.size()) != bytes.size() ||
            !prv_check_records(bytes.data(), content))
            status = kGravuInvalid;
    }
    if (status == kGravuOk) status = prv_fill_buffers(view, bytes.data(), content);
    if (status == kGravuOk && names) {
        // Unlike load_cache_image, this copies the names into a RAM buffer of the document.
        // Capacity equals the used size, so there is no spare room for further names.
        uint8_t *ram = (uint8_t *)svgml_alloc(instance, names);
        if (!ram) {
            status = kGravuNoMemory;
        } else {
            memcpy(ram, bytes.data() + content, names);
            view->doc->ram = ram;
            view->doc->ram_capacity = view->doc->ram_used = names;
        }
    }
    if (status != kGravuOk) {
        // Buffers may already be partly filled when a later step fails, so the content is cleared
        // before the error is returned.
        clear_content(view);
        return svgml_fail(status);
    }
    view->end = view->first + (int32_t)content;
    return kGravuOk;
}

int load_cache_image(svgml *view, const uint8_t *image, uint32_t size) {
    uint32_t content, names;
    // The sum is made in 64 bits: a content size of 0xfffffff0 plus the header would wrap to a
    // small number in 32 bits and pass the test.
    if (!prv_header(image, size, &content, &names) ||
        (uint64_t)kCacheHeaderSize + content + names > size ||
        !prv_check_records(image + kCacheHeaderSize, content))
        return kGravuInvalid;
    const uint8_t *records = image + kCacheHeaderSize;
    int status;
    if (view->open_flags & kOpenReadOnly) {
        // Borrowed bytes are exactly the image's: nothing may be read or written past them.
        status = set_single_buffer(view, (uint8_t *)records, content, content, false);
        // Tells later steps that the records belong to the image; prv_finish_read then leaves the
        // type fields alone.
        if (status == kGravuOk) view->state |= kStateBorrowed;
    } else {
        status = prv_fill_buffers(view, records, content);
    }
    if (status != kGravuOk) return status;
    // The names stay in the image even when the records were copied, so the image has to outlive
    // the document's use of them.
    view->doc->rom = records + content;
    view->doc->rom_size = names;
    view->end = view->first + (int32_t)content;
    return kGravuOk;
}

// Takes over the cache entry: a valid header hands it to the document, otherwise it is released
// here. The caller must not release it in either case.
int read_cache_entry(svgml *view, void *entry, const uint8_t *data, uint32_t size) {
    uint32_t content, names;
    int status = data && prv_header(data, size, &content, &names) ? kGravuOk : kGravuInvalid;
    if (status == kGravuOk) {
        view->doc->image_entry = entry;
        view->doc->image = data;
        view->doc->image_size = size;
        status = load_cache_image(view, data, size);
    } else {
        svgml_cache_release(view->instance, entry);
    }
    if (status != kGravuOk) {
        clear_content(view);
        return svgml_fail(status);
    }
    return kGravuOk;
}

// Fills the view from the first source that applies: an element of an open definition file if the
// path has a '#', else a cached image, a cache file, or the text. Content from any of them then
// passes through prv_finish_read.
int read_svgml(svgml *view, uint32_t read_flags) {
    if (!view || !view->doc) return svgml_fail(kGravuInvalid);
    if (read_flags & ~kReadFlags) return svgml_fail(kGravuInvalid);
    // Kept in the view because prv_finish_read looks there when it starts the load animations.
    view->open_flags |= read_flags & kOpenAnimationsAtEnd;
    GravuInstance *instance = view->instance;
    bool cache_files = test_instance_flag(instance, kGravuFlagReaderTest) != 0;
    svgmlumem *doc = view->doc;
    // Taken before reset_document, then handed to prv_finish_read as the reference size.
    int32_t width = doc->width, height = doc->height;
    reset_document(view);
    std::string path = doc->path;
    if (path.find('#') != std::string::npos) {
        int32_t element;
        // Starts below this view, so the definition file must lie beneath it in the list.
        svgml *definitions = find_definition_view(view->below, path.c_str(), &element);
        if (!definitions) {
            prv_report(nullptr, kGravuNotFound, "Could not find the specified definition file",
                       path.c_str());
            return svgml_fail(kGravuNotFound);
        }
        const char *part = path.c_str() + path.find('#');
        if (element == kSvgmlNone) {
            svgml_format_error("(null)", 0, kGravuNotFound, "Could not find referred element", part,
                               definitions->doc->path);
            return svgml_fail(kGravuNotFound);
        }
        uint8_t *record = get_element(definitions, element, 0);
        // Only an element without a parent can become the root of a view.
        if (!record || element_parent(record) != kSvgmlNone) {
            svgml_format_error("(null)", 0, kGravuInvalid,
                               "Invalid element (path must refer to a top-level element)", part,
                               definitions->doc->path);
            return svgml_fail(kGravuInvalid);
        }
        int status = copy_definition_element(view, definitions, element);
        if (status != kGravuOk) return status;
        return prv_finish_read(view, width, height);
    }
    char cache_name[256];
    if ((read_flags & kOpenTryCache) && cache_files &&
        svgml_cache_file_name(instance, path.c_str(), cache_name, sizeof cache_name, false) ==
            kGravuOk) {
        const uint8_t *data;
        uint32_t size;
        void *entry = svgml_cache_acquire(instance, cache_name, 4, &data, &size);
        if (entry) {
            int status = read_cache_entry(view, entry, data, size);
            if (status != kGravuOk && status != kGravuNotFound) return status;
        }
        // The file is tried only if the cached entry gave no content. In both attempts a status
        // other than kGravuOk and kGravuNotFound ends the read without turning to the text.
        if (!prv_has_content(view) && svgml_cache_file_name(instance, path.c_str(), cache_name,
                                                            sizeof cache_name, true) == kGravuOk) {
            FILE *file = svgml_file_open(instance, cache_name, "rb");
            if (file) {
                int status = read_cache_file(view, file);
                svgml_file_close(instance, file);
                if (status != kGravuOk && status != kGravuNotFound) return status;
            }
        }
    }
    if (!prv_has_content(view)) {
        int status = create_parser_state(view);
        if (status != kGravuOk) return svgml_fail(status);
        status = read_svgml_text(view);
        // The parse is closed only after success, but the parser state is freed either way. The
        // status is not returned; the checks below go by read_error and by whether there is
        // content.
        if (status == kGravuOk) finish_parse(view);
        free_parser_state(view);
        // A text with errors that still produced elements is kept and finished, but not written to
        // the cache.
        if (doc->read_error != 0) {
            if (!prv_has_content(view)) {
                prv_report(nullptr, kGravuInvalid, "Invalid path", doc->path);
                reset_document(view);
                return svgml_fail(kGravuInvalid);
            }
        } else if (prv_has_content(view) &&
                   svgml_cache_file_name(instance, path.c_str(), cache_name, sizeof cache_name,
                                         true) == kGravuOk) {
            FILE *file = svgml_file_open(instance, cache_name, "wb");
            if (file) {
                compact_content(view);
                write_cache_file(view, file);
                svgml_file_close(instance, file);
                // read_cache_file refuses a view that has buffers, so the parsed content is
                // dropped before the new file is read back. The view then holds what a later read
                // from the cache would give.
                reset_document(view);
                file = svgml_file_open(instance, cache_name, "rb");
                if (!file) return kGravuNotFound;
                status = read_cache_file(view, file);
                svgml_file_close(instance, file);
                if (status != kGravuOk) return status;
            }
        }
    }
    return prv_finish_read(view, width, height);
}

// Resolves the name against the view's path, or that of the definition file it refers to, and
// compares the result exactly with the open views.
svgml *find_open_view(svgml *view, const char *name) {
    if (!view) return nullptr;
    if (check_view_path(view, name) != kGravuOk) return nullptr;
    const char *base = view->doc->path;
    if (strchr(name, '#')) {
        svgml *definitions = find_definition_view(view, name, nullptr);
        if (definitions) base = definitions->doc->path;
    }
    char resolved[256];
    if (resolve_name(base, name, resolved, sizeof resolved, kViewPathLimit) != kGravuOk)
        return nullptr;
    // Starts at the top of the list, so views above the given one are found too. A view being
    // unloaded is passed over, even if its path matches.
    for (svgml *v = top_view(view); v; v = v->below) {
        if (!(v->state & kStateUnloading) && strcmp(v->doc->path, resolved) == 0) return v;
    }
    return nullptr;
}

// Memory statistics of a view, printed through the toolkit's log printer for the view-memory
// debug key and after each read of a traced view.
#include "toolkit/svgml/print_view_memory_private.h"

#include <cstring>

#include "toolkit/gravulib/gravulib.h"
#include "toolkit/svgml/add_name.h"
#include "toolkit/svgml/find_element_in_subtree.h"
#include "toolkit/svgml/insert_content.h"
#include "toolkit/svgml/svgml_glue.h"

namespace {

// Sizes of the records the statistics name (the view, document and handle records).
constexpr uint32_t kBufferRecord = 48;
constexpr uint32_t kViewRecord = 64;
constexpr uint32_t kDocumentRecord = 496;
constexpr uint32_t kHandleSlot = 32;
constexpr uint32_t kHandleContext = 64;

// The size is printed as the average only when a view holds no element of that kind; otherwise the
// average comes from the records themselves.
struct KindRow {
    const char *label;
    GravuElementCode code;
    uint32_t size;
};
// The "unknown" row has to stay last: print_view_memory searches the rows before it and falls back
// to the last index when no code matches.
const KindRow s_kinds[] = {
    {"a", kElemA, 136},
    {"animate", kElemAnimate, 104},
    {"animateColor", kElemAnimateColor, 104},
    {"animateEnum", kElemAnimateEnum, 88},
    {"animateFixed", kElemAnimateFixed, 104},
    {"animateLength", kElemAnimateLength, 104},
    {"animateMove", kElemAnimateMove, 104},
    {"animateRotate", kElemAnimateRotate, 104},
    {"animateScale", kElemAnimateScale, 136},
    {"animateShort", kElemAnimateShort, 96},
    {"animateTransform", kElemAnimateTransform, 136},
    {"animateTranslate", kElemAnimateTranslate, 136},
    {"arc", kElemArc, 80},
    {"audio", kElemAudio, 176},
    {"canvas", kElemCanvas, 120},
    {"circle", kElemCircle, 64},
    {"defs", kElemDefs, 32},
    {"gradientArc", kElemGradientArc, 120},
    {"gradientRect", kElemGradientRect, 112},
    {"group", kElemG, 112},
    {"image", kElemImage, 168},
    {"keymap", kElemKeymap, 40},
    {"line", kElemLine, 72},
    {"link", kElemLink, 32},
    {"mask", kElemMask, 120},
    {"rect", kElemRect, 80},
    {"section", kElemSection, 40},
    {"set", kElemSet, 680},
    {"style", kElemStyle, 152},
    {"svg", kElemSvg, 120},
    {"symbol", kElemSymbol, 120},
    {"text", kElemText, 104},
    {"textarea", kElemTextArea, 112},
    {"tref", kElemTref, 40},
    {"use", kElemUse, 120},
    {"useMask", kElemUseMask, 120},
    {"var", kElemVar, 32},
    {"unknown", 0, 24},
};
constexpr int kKindCount = sizeof s_kinds / sizeof s_kinds[0];

uint32_t prv_percent(uint64_t part, uint64_t whole) {
    return whole ? (uint32_t)(part * 100 / whole) : 0;
}

// The average arrives already truncated, so the printed product need not be exact: 3 records with
// 200 bytes in total print as 3 * 66 = 200.
void prv_line(const char *label, uint32_t count, uint32_t average, uint32_t total, uint32_t share) {
    log_printf("%40s: %6d * %4d = %8d %3d%%", label, (int)count, (int)average, (int)total,
               (int)share);
}

} // namespace

// Walks the content twice, first from one top-level element to the next for the fragment table,
// then record by record for the totals by kind. A bad record ends the call with kGravuInvalid
// after part of the report has already been printed.
int print_view_memory(svgml *view) {
    if (!view || !view->doc) return svgml_fail(kGravuInvalid);
    const char *path = view->doc->path;
    uint32_t counts[kKindCount] = {}, bytes[kKindCount] = {};
    // Offsets need not start at zero, so the content size is the distance between first and end.
    uint32_t content = (uint32_t)(view->end - view->first);
    log_printf("%s", "");
    log_printf("%40s: Element offsets %u .. %u", path, (unsigned)view->first, (unsigned)view->end);
    log_printf("%40s:            offsets,    size", "top-level fragments");
    for (int32_t at = view->first; at < view->end;) {
        uint8_t *record = get_element(view, at, 0);
        if (!record || element_record_size(record) == 0) return kGravuInvalid;
        const char *name = element_lookup_name(view, record);
        uint32_t subtree = element_subtree(record);
        log_printf("%40s: %7u .. %7u, %7u (%2u%%)", *name ? name : "<unnamed>", (unsigned)at,
                   (unsigned)(at + (int32_t)subtree), subtree, prv_percent(subtree, content));
        // Stepping by the subtree size skips the descendants, so the table gets one line for each
        // top-level element.
        at += (int32_t)subtree;
    }
    // Stepping by the record's own size instead visits descendants too, because children are
    // stored directly behind their parent.
    for (int32_t at = view->first; at < view->end;) {
        uint8_t *record = get_element(view, at, 0);
        // A record size of zero would leave the offset unchanged and the loop would never end.
        if (!record || element_record_size(record) == 0) return kGravuInvalid;
        // Starts at the catch-all row, which stays selected when the search below finds no match.
        int row = kKindCount - 1;
        for (int i = 0; i < kKindCount - 1; i++) {
            if (s_kinds[i].code == element_code(record)) {
                row = i;
                break;
            }
        }
        counts[row]++;
        // Adds the record's real size, not the table's, since records of one kind can differ in
        // length.
        bytes[row] += element_record_size(record);
        at += element_record_size(record);
    }
    SvgmlNameCounts names;
    count_names(view, &names);
    uint32_t element_count = 0;
    for (int i = 0; i < kKindCount; i++) element_count += counts[i];
    // The total covers content and RAM names. ROM name bytes stay out of it, which is why their
    // line below shows a fixed share of 0.
    uint32_t total = content + names.ram_bytes;
    log_printf("%s", "");
    // Elements and strings are counted together here, so the average mixes both; the condition
    // avoids dividing by zero when there are neither.
    prv_line("total size of elements and strings in RAM", element_count + names.ram_entries,
             element_count + names.ram_entries ? total / (element_count + names.ram_entries) : 0,
             total, 100);
    prv_line("elements in the SVG buffers", element_count,
             element_count ? content / element_count : 0, content, prv_percent(content, total));
    prv_line("strings in the RAM name buffer", names.ram_entries,
             names.ram_entries ? names.ram_bytes / names.ram_entries : 0, names.ram_bytes,
             prv_percent(names.ram_bytes, total));
    prv_line("strings in the ROM name buffer", names.rom_entries,
             names.rom_entries ? names.rom_bytes / names.rom_entries : 0, names.rom_bytes, 0);
    // Shares are taken from the total including RAM names, so the rows add up to about the share
    // of the elements line, not to 100. Kinds that do not occur are still listed.
    for (int i = 0; i < kKindCount; i++) {
        prv_line(s_kinds[i].label, counts[i], counts[i] ? bytes[i] / counts[i] : s_kinds[i].size,
                 bytes[i], prv_percent(bytes[i], total));
    }
    log_printf("%s", "");
    print_buffer_memory(view);
    return kGravuOk;
}

// Reports allocations rather than contents: it reads the bookkeeping of the name and content
// buffers and does not visit a single record. A view without a document prints nothing.
void print_buffer_memory(svgml *view) {
    if (!view || !view->doc) return;
    svgmlumem *doc = view->doc;
    const char *path = doc->path;
    // The subtraction is unsigned and relies on ram_used not exceeding ram_capacity.
    uint32_t ram_unused = doc->ram_capacity - doc->ram_used;
    log_printf("%s", "");
    log_printf("%40s:", path);
    log_printf("%40s:            offsets,    used/alloc,  unused",
               "memory allocations for name buffers");
    // ROM names have no spare room to report, so the one size serves as both used and allocated.
    log_printf("%40s: %7u .. %7u,  %6u/%6u, %6u (%2u%%)", "ROM name buffer", 0u, doc->rom_size,
               doc->rom_size, doc->rom_size, 0u, 0u);
    // RAM name offsets continue where the ROM names end: with 300 ROM bytes and 50 used RAM bytes
    // the range is 300 .. 350.
    log_printf("%40s: %7u .. %7u,  %6u/%6u, %6u (%2u%%)", "RAM name buffer", doc->rom_size,
               doc->rom_size + doc->ram_used, doc->ram_used, doc->ram_capacity, ram_unused,
               prv_percent(ram_unused, doc->ram_capacity));
    log_printf(
        "%28u name buffer in RAM: %u bytes used / %u bytes available, %u unused bytes (%2u%%)",
        doc->ram ? 1u : 0u, doc->ram_used, doc->ram_capacity, ram_unused,
        prv_percent(ram_unused, doc->ram_capacity));
    log_printf("%40s:            offsets,    used/alloc,  unused",
               "memory allocations for SVG buffers");
    uint32_t buffers = 0, used = 0, capacity = 0;
    for (svgmlbuffer *b = first_buffer(view); b; b = b->next) {
        buffers++;
        uint32_t unused = (uint32_t)(b->capacity - b->used);
        // The range ends at the last used byte, not at the capacity; the unused tail appears in
        // the last column.
        log_printf("%40u: %7u .. %7u,  %6u/%6u, %6u (%2u%%)", buffers, (unsigned)b->first,
                   (unsigned)(b->first + b->used), (unsigned)b->used, (unsigned)b->capacity, unused,
                   prv_percent(unused, (uint32_t)b->capacity));
        used += (uint32_t)b->used;
        capacity += (uint32_t)b->capacity;
    }
    log_printf(
        "%20u SVG content buffers: %u bytes used / %u bytes available, %u unused bytes (%2u%%)",
        buffers, used, capacity, capacity - used, prv_percent(capacity - used, capacity));
    log_printf("%s", "");
    // The totals join content buffers and the RAM name buffer; ROM names are left out here as
    // well.
    uint32_t all_used = used + doc->ram_used, all = capacity + doc->ram_capacity;
    log_printf("%40s: %u bytes used / %u bytes available, %u unused bytes (%2u%%)",
               "total buffer allocations for XML", all_used, all, all - all_used,
               prv_percent(all - all_used, all));
    log_printf("%40s:", "auxiliary buffer allocations");
    log_printf("%19u * struct svgmlbuffer: %u * %u = %u bytes allocated", buffers, buffers,
               kBufferRecord, buffers * kBufferRecord);
    log_printf("%25u * struct svgml: %u * %u = %u bytes allocated", 1u, 1u, kViewRecord,
               kViewRecord);
    log_printf("%21u * struct svgmlumem: %u * %u = %u bytes allocated", 1u, 1u, kDocumentRecord,
               kDocumentRecord);
    // The handle count leaves out 4 slots while the byte total includes them: 20 slots print as 16
    // handles, but 20 * 32 + 64 = 704 bytes.
    if (view->handles) {
        uint32_t slots = view->handles->slot_count;
        log_printf(
            "%18u shared handle context: %u handles * %u bytes per handle, total of %u bytes "
            "allocated",
            1u, slots - 4, kHandleSlot, slots * kHandleSlot + kHandleContext);
    }
    log_printf("%s", "");
    // The three counters are set against the bytes in use now and are not capped: 3000 bytes
    // inserted with 1000 in use print as 300%.
    log_printf("%40s: %9u (%3u%% relative to used bytes )", "total bytes inserted",
               doc->bytes_inserted, prv_percent(doc->bytes_inserted, all_used));
    log_printf("%40s: %9u (%3u%% relative to used bytes )", "total bytes deleted",
               doc->bytes_deleted, prv_percent(doc->bytes_deleted, all_used));
    log_printf("%40s: %9u (%3u%% relative to used bytes )", "total bytes memmoved",
               doc->bytes_moved, prv_percent(doc->bytes_moved, all_used));
    log_printf("%s", "");
}

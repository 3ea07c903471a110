// The name buffers of a document. An entry is a length byte, the characters and a zero byte; a
// reference is the position of its length byte, counted from the start of the read-only names
// and continuing into the document's own names.
#include "toolkit/svgml/add_name.h"

#include <cstring>

#include "toolkit/svgml/svgml_glue.h"

namespace {

constexpr uint32_t kNameGrowStep = 20000;
// The length is stored in one byte.
constexpr uint32_t kNameMaxLength = 255;
// Without read-only names the own buffer starts with four zero bytes and "*", so that "*" is
// always reference 4 and no name has a reference below 4.
constexpr uint8_t kRamStart[] = {0, 0, 0, 0, 1, '*', 0};

// The entry at a position of a buffer when it is a well-formed one.
const char *prv_entry(const uint8_t *buffer, uint32_t size, uint32_t position) {
    // The two added bytes are the length byte and the closing zero, so the whole entry has to lie
    // inside the buffer before its end is read.
    if (!buffer || position >= size) return nullptr;
    uint32_t length = buffer[position];
    if (length == 0 || position + length + 2 > size) return nullptr;
    if (buffer[position + 1 + length] != 0) return nullptr;
    return (const char *)buffer + position + 1;
}

// Searches a buffer's entries for a name: the reference base plus its position, or 0.
uint32_t prv_search(const uint8_t *buffer, uint32_t size, uint32_t from, const char *text,
                    uint32_t length, uint32_t base) {
    uint32_t at = from;
    while (at < size) {
        uint32_t entry = buffer[at];
        // A zero byte where a length should be is padding and is stepped over singly, which is how
        // the zeros at the start of a buffer are passed.
        if (entry == 0) {
            at++;
            continue;
        }
        // An entry that would run past the end stops the search. It also keeps the comparison
        // below inside the buffer.
        if (at + entry + 2 > size) break;
        if (entry == length && memcmp(buffer + at + 1, text, length) == 0) return base + at;
        at += entry + 2;
    }
    return 0;
}

} // namespace

// A reference must point at a length byte that follows a zero byte. This rejects positions in the
// middle of a name, where the byte before is a character or a length.
bool name_ref_valid(svgml *view, uint32_t reference) {
    if (!view || !view->doc || reference == 0 || reference >= kNameRefInstance) return false;
    svgmlumem *doc = view->doc;
    if (reference < doc->rom_size) {
        return reference > 0 && doc->rom[reference - 1] == 0 &&
               prv_entry(doc->rom, doc->rom_size, reference) != nullptr;
    }
    // Own names continue the numbering: with 1000 read-only bytes, reference 1010 is position 10
    // of the own buffer.
    uint32_t position = reference - doc->rom_size;
    if (position >= doc->ram_used) return false;
    if (position > 0 && doc->ram[position - 1] != 0) return false;
    return prv_entry(doc->ram, doc->ram_used, position) != nullptr;
}

// The result points into the buffer. A string from the own names must not be held across add_name
// or trim_ram_names, as both can move that buffer.
const char *get_name_string(svgml *view, uint32_t reference) {
    if (!name_ref_valid(view, reference)) return "";
    svgmlumem *doc = view->doc;
    if (reference < doc->rom_size) return prv_entry(doc->rom, doc->rom_size, reference);
    return prv_entry(doc->ram, doc->ram_used, reference - doc->rom_size);
}

uint16_t find_name(svgml *view, const char *text) {
    if (!view || !view->doc || !text) {
        svgml_error(kGravuInvalid);
        return kNameNotFound;
    }
    size_t length = strlen(text);
    if (length == 0) return 0;
    if (length > kNameMaxLength) return kNameNotFound;
    svgmlumem *doc = view->doc;
    // The first four bytes are skipped, so a hit cannot equal 0 or kNameNotFound, which is 2.
    uint32_t found = prv_search(doc->rom, doc->rom_size, 4, text, (uint32_t)length, 0);
    if (!found)
        found = prv_search(doc->ram, doc->ram_used, 0, text, (uint32_t)length, doc->rom_size);
    return found ? (uint16_t)found : kNameNotFound;
}

uint16_t add_name(svgml *view, const char *text) {
    if (!view || !view->doc || !text) {
        svgml_error(kGravuInvalid);
        return 0;
    }
    size_t length = strlen(text);
    if (length == 0) return 0;
    if (length > kNameMaxLength) {
        svgml_error(kGravuInvalid);
        return 0;
    }
    // Looking up first keeps each name stored once and lets a read-only view still get references
    // of names it already has.
    uint16_t found = find_name(view, text);
    if (found != kNameNotFound) return found;
    if ((view->open_flags & kOpenReadOnly) && !(view->state & kStateParsing)) {
        svgml_error(kGravuInvalid);
        return 0;
    }
    svgmlumem *doc = view->doc;
    // The own buffer is made when the first new name needs it.
    if (!doc->ram) {
        doc->ram = (uint8_t *)svgml_calloc(view->instance, 1, kNameGrowStep);
        if (!doc->ram) return 0;
        doc->ram_capacity = kNameGrowStep;
        doc->ram_used = 0;
        if (doc->rom_size == 0) {
            memcpy(doc->ram, kRamStart, sizeof kRamStart);
            doc->ram_used = sizeof kRamStart;
            // The start bytes have just brought in "*", so a request for that very name is
            // answered with reference 4 instead of adding it twice.
            found = find_name(view, text);
            if (found != kNameNotFound) return found;
        }
    }
    // With 7 bytes used, "abc" needs 7 + 3 + 2 = 12, and its reference is 7 when there are no
    // read-only names.
    uint32_t needed = doc->ram_used + (uint32_t)length + 2;
    // The limit covers read-only and own bytes together, since one range of references runs
    // through both.
    if (doc->rom_size + needed >= kSvgmlNameLimit) {
        svgml_error(kGravuNoMemory);
        return 0;
    }
    if (needed > doc->ram_capacity) {
        // Rounds up to a multiple of the step: 20001 bytes needed gives 40000.
        uint32_t capacity = (needed + kNameGrowStep - 1) / kNameGrowStep * kNameGrowStep;
        if (capacity > kSvgmlNameLimit) capacity = kSvgmlNameLimit;
        uint8_t *grown = (uint8_t *)svgml_realloc(view->instance, doc->ram, capacity);
        if (!grown) return 0;
        // Clears the added tail, so unused space reads as zero just as after the first allocation.
        // The document's fields change after the reallocation has succeeded.
        memset(grown + doc->ram_capacity, 0, capacity - doc->ram_capacity);
        doc->ram = grown;
        doc->ram_capacity = capacity;
    }
    uint32_t position = doc->ram_used;
    doc->ram[position] = (uint8_t)length;
    memcpy(doc->ram + position + 1, text, length);
    doc->ram[position + 1 + length] = 0;
    doc->ram_used = needed;
    return (uint16_t)(doc->rom_size + position);
}

// Each entry counts with its length byte and closing zero, while padding is left out: the start
// bytes of an own buffer count as one entry of 3 bytes.
void count_names(svgml *view, SvgmlNameCounts *out) {
    *out = {};
    if (!view || !view->doc) return;
    auto count = [](const uint8_t *buffer, uint32_t size, uint32_t *entries, uint32_t *bytes) {
        for (uint32_t at = 0; buffer && at < size;) {
            uint32_t length = buffer[at];
            if (length == 0) {
                at++;
                continue;
            }
            (*entries)++;
            *bytes += length + 2;
            at += length + 2;
        }
    };
    count(view->doc->rom, view->doc->rom_size, &out->rom_entries, &out->rom_bytes);
    count(view->doc->ram, view->doc->ram_used, &out->ram_entries, &out->ram_bytes);
}

void trim_ram_names(svgml *view) {
    svgmlumem *doc = view ? view->doc : nullptr;
    if (!doc || !doc->ram) return;
    // An empty buffer keeps 8 bytes, so the reallocation is not asked for size 0.
    uint32_t size = doc->ram_used ? doc->ram_used : 8;
    if (size == doc->ram_capacity) return;
    uint8_t *trimmed = (uint8_t *)svgml_realloc(view->instance, doc->ram, size);
    // On failure the larger buffer simply stays in use. After a successful trim, the next new name
    // has to grow the buffer again.
    if (!trimmed) return;
    doc->ram = trimmed;
    doc->ram_capacity = size;
}

// Element completion at the end of a start tag: names, symbols and masks copied into their
// users, style application, container data blocks, animation targets, `set`, `tref` and `link`
// elements carried out; path resolution; the style passes after reading and at load.
#include "toolkit/svgml/complete_start_tag_private.h"

#include <cstring>
#include <string>

#include "toolkit/glue/gravu_instance.h"
#include "toolkit/svgml/add_name.h"
#include "toolkit/svgml/apply_styles.h"
#include "toolkit/svgml/create_view.h"
#include "toolkit/svgml/find_element_in_subtree.h"
#include "toolkit/svgml/get_element_handle.h"
#include "toolkit/svgml/insert_content.h"
#include "toolkit/svgml/lookup_element_name.h"
#include "toolkit/svgml/parse_attribute_value.h"
#include "toolkit/svgml/parse_svgml.h"
#include "toolkit/svgml/read_svgml.h"
#include "toolkit/svgml/set_attribute.h"
#include "toolkit/svgml/set_element_text.h"
#include "toolkit/svgml/svgml_glue.h"

namespace {

// Upper limit for `data-size`, checked in prv_data_block after the symbol's size has been taken
// over. A container above it, or with a negative size, fails and is removed.
constexpr int32_t kMaxDataSize = 344;
constexpr int kPathLimit = 95;
// Keywords of `rel`.
constexpr int8_t kRelStylesheet = 0x0b, kRelJavascript = 0x0c, kRelImport = 0x0d,
                 kRelAutotest = 0x0e;
// Value of an animation's final field that makes apply_style_pass, when run with kPassRestore,
// store the target's present value in the animation record.
constexpr int8_t kFinalRestore = 0x71;
// The autotest option of the instance.
constexpr uint32_t kInstanceFlagAutotest = 22;

// Kinds that may name a symbol by href and that carry a data block. prv_data_block reads and
// writes kPosDataSize on the strength of this answer, so a kind added here must have that field
// and room for a block after its fields.
bool prv_container(GravuElementCode code) {
    switch (code) {
    case kElemSvg:
    case kElemCanvas:
    case kElemUse:
    case kElemMask:
    case kElemSymbol:
    case kElemUseMask:
        return true;
    default:
        return false;
    }
}

// Kinds that open a definitions region. Elements inside one don't inherit an apply mode from their
// parent, and styling at use waits until the symbol is instantiated.
bool prv_definitions_kind(GravuElementCode code) {
    return code == kElemStyle || code == kElemDefs || code == kElemMask || code == kElemSymbol;
}

// The id reference used in reports: 0 for a null record or a kind without the named group, whose
// record isn't read at kPosId.
uint16_t prv_id(const uint8_t *record) {
    return record && (element_code(record) & kGroupBitNamed) ? svgml_u16(record, kPosId) : 0;
}

// Reports only. Callers ignore the result and decide for themselves whether the element fails, so
// a report alone doesn't remove anything.
int prv_report(svgml *view, uint16_t name, const char *message, const char *detail) {
    return report_attribute_error(view, name, kGravuInvalid, message, detail, -1);
}

// Replaces only the apply mode bits of the kind word; the element code and the closed flag share
// that word and are kept. The mode isn't masked, so it must fit its field.
void prv_set_apply_style(uint8_t *record, uint32_t mode) {
    svgml_set_u32(record, kPosKind,
                  (element_kind(record) & ~kKindApplyStyleMask) | mode << kKindApplyStyleShift);
}

// Byte position within the animation record where the restore pass keeps the target's value. It
// works as a pair with prv_value_size: a scale keeps 12 bytes at 120 to 131, an enum one byte at
// 79. The caller checks the end against the record size before writing.
int32_t prv_kept_position(GravuElementCode code) {
    switch (code) {
    case kElemAnimateEnum:
        return 79;
    case kElemAnimateShort:
    case kElemAnimateShortFixed:
        return 90;
    case kElemAnimateScale:
    case kElemAnimateTranslate:
    case kElemAnimateTransform:
        return 120;
    default:
        return 96;
    }
}

// Size of the animated value in bytes. The largest answer, 12, is also the size of the local
// buffer in apply_style_pass, so a larger kind needs that buffer to grow too.
uint32_t prv_value_size(GravuElementCode code) {
    switch (code) {
    case kElemAnimateEnum:
        return 1;
    case kElemAnimateShort:
    case kElemAnimateShortFixed:
        return 2;
    case kElemAnimateScale:
    case kElemAnimateTranslate:
        return 12;
    default:
        return 4;
    }
}

// Searches a view for a symbol or mask: each top-level element is compared, and searched in
// without entering named elements, so definition files with several top-level symbols work.
bool prv_symbol_search(svgml *view, GravuElementCode code, const char *name, GravuHandle *out) {
    // Steps from one top-level element to the next by subtree size, so nested elements are reached
    // only through the search below. The first match in document order wins.
    for (int32_t top = view->first; top < view->end;) {
        uint8_t *record = get_element(view, top, 0);
        // A zero record size would mean a damaged record; the search ends as not found.
        if (!record || element_record_size(record) == 0) return false;
        int32_t found = kSvgmlNone;
        // The top-level element's own kind and name are tested first; its subtree is searched only
        // when they don't match.
        if (element_code(record) == code && strcmp(element_lookup_name(view, record), name) == 0)
            found = top;
        else
            found = find_element_in_subtree(view, top, 0, kFindUnnamed, code, name);
        if (found != kSvgmlNone) {
            *out = get_element_handle(view, found);
            // The handle passes to the caller, who releases it on the view that was searched. If
            // no handle could be made, the answer is the same as for not found.
            return *out != 0;
        }
        top += (int32_t)element_subtree(record);
    }
    return false;
}

// Does the document path end with the file part, compared backwards up to a separator?
bool prv_path_ends_with(const char *path, const char *file, size_t file_length) {
    // The file part is given by length because it is the start of a reference such as
    // "icons.svg#star" and has no terminator of its own.
    size_t length = strlen(path);
    if (file_length > length) return false;
    if (memcmp(path + length - file_length, file, file_length) != 0) return false;
    // Must come before the next line: with equal lengths there is no character in front, and the
    // index would wrap below 0.
    if (file_length == length) return true;
    char before = path[length - file_length - 1];
    // The match has to begin at a path component: "icons.svg" fits "ui/icons.svg" but not
    // "myicons.svg", where the character before is 'y'. A file part that starts with a separator
    // brings its own boundary.
    return before == '/' || before == '\\' || file[0] == '/' || file[0] == '\\';
}

// Copies one field from the source when the destination's is unset.
void prv_take_field(svgml *dview, int32_t d, svgml *sview, int32_t s, uint32_t id) {
    uint8_t *drec = get_element(dview, d, 0), *srec = get_element(sview, s, 0);
    if (!drec || !srec) return;
    GravuAttributeCode dd = lookup_element_attribute(drec, id);
    GravuAttributeCode sd = lookup_element_attribute(srec, id);
    // The bytes are copied raw, so both kinds must have the attribute with the same type. Their
    // positions may differ and are looked up separately.
    if (!dd || !sd || code_type(dd) != code_type(sd)) return;
    uint32_t type = code_type(dd);
    const uint8_t *source = srec + code_position(sd);
    // The destination's own value wins, and an unset source has nothing to give. This is what lets
    // instantiate_symbol offer each field without checking first.
    if (!value_is_unset(type, drec + code_position(dd)) || value_is_unset(type, source)) return;
    // The value goes through a local buffer because a name may have to be replaced, and adding a
    // name to the destination view comes before the record is fetched again for the write.
    uint8_t value[kSvgmlValueBufferSize];
    memcpy(value, source, value_type_size(type));
    // A name is a reference into its own view's names, so between two views it is translated by
    // its text. Within one view the reference can be copied as it is.
    if (type == kGravuTypeName && sview != dview) {
        uint16_t reference = add_name(dview, get_name_string(sview, svgml_u16(value, 0)));
        memcpy(value, &reference, 2);
    }
    drec = get_element(dview, d, 0);
    memcpy(drec + code_position(dd), value, value_type_size(type));
}

// Counterpart of prv_take_field for the widget type, which is translated by parsing its name in
// the destination view and not just by adding the name. A type that can't be parsed there makes
// the whole instantiation fail.
int prv_take_type(svgml *dview, int32_t d, svgml *sview, int32_t s) {
    uint8_t *drec = get_element(dview, d, 0), *srec = get_element(sview, s, 0);
    if (!(element_code(drec) & kGroupBitInteraction) ||
        !(element_code(srec) & kGroupBitInteraction))
        return kGravuOk;
    uint16_t type = svgml_u16(srec, kPosType);
    // A type the destination already has is kept; 0 on either side means none.
    if (svgml_u16(drec, kPosType) != 0 || type == 0) return kGravuOk;
    // References above kNameRefInstance are copied unchanged, the same limit copy_name_refs uses.
    if (type <= kNameRefInstance && sview != dview) {
        const char *name = get_name_string(sview, type);
        uint16_t reference = 0;
        if (parse_type_value(dview, name, (int)strlen(name), &reference) != kGravuOk)
            return kGravuInvalid;
        type = reference;
    }
    drec = get_element(dview, d, 0);
    svgml_set_u16(drec, kPosType, type);
    return kGravuOk;
}

// Styles one element now. The status of apply_styles is dropped, so a failing style doesn't fail
// the element; apply_style_pass, by contrast, reports it.
void prv_style_element(svgml *view, int32_t element) {
    GravuHandle handle = get_element_handle(view, element);
    apply_styles(view, handle);
    release_element_handle(view, handle);
}

// Reads a nested file (style sheet or import) into the current parent.
int prv_read_link(svgml *view, uint8_t base_state, const char *path) {
    svgmlumem *doc = view->doc;
    SvgmlParser *p = doc->parser;
    // A copy is needed because the document's path is overwritten with the nested file's.
    // resolve_path works from that path, so links inside the nested file are resolved against the
    // nested file and not the outer one.
    std::string saved_path = doc->path;
    int32_t saved_line = p->line;
    if (!parser_push_state(view, base_state)) return kGravuOk; // no room: the link is dropped
    snprintf(doc->path, sizeof doc->path, "%s", path);
    p->line = 1;
    int status = read_svgml_text(view);
    // The parser state, path and line are put back before the status is looked at, so the outer
    // file goes on from its own place even when the nested read failed.
    parser_pop_state(view);
    snprintf(doc->path, sizeof doc->path, "%s", saved_path.c_str());
    p->line = saved_line;
    // A file that isn't there is reported, now with the outer path and line in place, and reading
    // goes on. Other failures are passed up.
    if (status == kGravuNotFound) {
        prv_report(view, 0, "Invalid value", path);
        return kGravuOk;
    }
    if (status != kGravuOk) return svgml_fail(status);
    return kGravuOk;
}

// Carries out a `link` whose element is already gone: the record is a 32-byte copy and the element
// is kSvgmlNone. Fields read here must therefore lie in the first 32 bytes; the href comes from
// the parser, not from the record.
int prv_complete_link(svgml *view, int32_t element, uint8_t *record) {
    SvgmlParser *p = view->doc->parser;
    if (!element_self_closed(record)) {
        prv_report(view, 0, "Unclosed element", "link");
        return kGravuInvalid;
    }
    int8_t rel = svgml_i8(record, kPosLinkRel);
    // Compared as an unsigned byte, since a signed one from 0x80 up would turn negative and not
    // equal the unsigned marker.
    if ((uint8_t)rel == kSvgmlUnset8) {
        prv_report(view, 0, "Undefined attribute", "rel");
        return kGravuInvalid;
    }
    if (rel != kRelStylesheet && rel != kRelJavascript && rel != kRelImport &&
        rel != kRelAutotest) {
        prv_report(view, 0, "Invalid attribute", "rel");
        return kGravuInvalid;
    }
    if (!p->href[0]) {
        prv_report(view, 0, "Undefined attribute", "href");
        return kGravuInvalid;
    }
    char resolved[kParserHrefSize];
    // A path that can't be resolved drops the link without failing it.
    if (resolve_path(view, p->href, resolved, sizeof resolved) != kGravuOk) return kGravuOk;
    memcpy(p->href, resolved, sizeof resolved);
    (void)element;
    switch (rel) {
    case kRelJavascript:
        // The script is only noted by name, not read here; a later script link replaces an earlier
        // one.
        view->doc->script_ref = add_name(view, resolved);
        return kGravuOk;
    case kRelAutotest:
        // Without the autotest option the link counts as done and its file isn't opened.
        if (!test_instance_flag(view->instance, kInstanceFlagAutotest)) return kGravuOk;
        return prv_read_link(view, kParserContent, resolved);
    case kRelStylesheet:
        return prv_read_link(view, kParserSheet, resolved);
    default:
        return prv_read_link(view, kParserContent, resolved);
    }
}

// The data block of a container: `data-size` bytes after its fields, filled with unset words.
int prv_data_block(svgml *view, int32_t element, svgml *symbol_view, GravuHandle symbol) {
    uint8_t *record = get_element(view, element, 0);
    uint16_t name = prv_id(record);
    int16_t size = svgml_i16(record, kPosDataSize);
    // The symbol's size is read only when the symbol's kind has the field. Without a symbol,
    // theirs stays 0.
    uint8_t *source = symbol ? get_handle_element(symbol_view, symbol, nullptr) : nullptr;
    int16_t theirs =
        source && prv_container(element_code(source)) ? svgml_i16(source, kPosDataSize) : 0;
    // A container without a size takes the symbol's. When both have one, the container's own
    // stands and the conflict is reported, even if the two are equal.
    if (size == 0 && theirs > 0) {
        size = theirs;
    } else if (size != 0 && theirs != 0) {
        prv_report(view, name, "Conflicting use of attribute", "data-size");
    }
    if (size < 0 || size > kMaxDataSize) {
        // The size is cleared before failing, so the record doesn't claim a block that was not
        // made.
        svgml_set_u16(record, kPosDataSize, 0);
        prv_report(view, name, "Invalid value", "data-size");
        return kGravuInvalid;
    }
    svgml_set_u16(record, kPosDataSize, (uint16_t)size);
    // Rounds the record up to a multiple of 8. If the fields end on such a multiple, a size of 10
    // reserves 16 bytes for the block. The size field keeps the 10.
    uint32_t new_size = (kPosDataBlock + (uint32_t)size + 7) & ~7u;
    if (resize_element_at(view, element, new_size) != kGravuOk) {
        prv_report(view, name, "Invalid value", "data-size");
        return kGravuInvalid;
    }
    // The record is fetched again after the resize, which may have moved it.
    record = get_element(view, element, 0);
    for (uint32_t at = 0; at + 4 <= (uint32_t)size; at += 4)
        svgml_set_u32(record, kPosDataBlock + at, kSvgmlUnset32);
    return kGravuOk;
}

// Turns a `mask` attribute into a child element of the mask-use kind, filled with a copy of the
// mask. Every path returns kGravuOk: without its mask the element is still kept.
int prv_mask(svgml *view, int32_t element) {
    uint8_t *record = get_element(view, element, 0);
    uint16_t mask = svgml_u16(record, kPosMask);
    std::string name = get_name_string(view, mask);
    svgml *mask_view;
    GravuHandle found;
    if (find_symbol(view, kElemMask, name.c_str(), &mask_view, &found) != kGravuOk) {
        record = get_element(view, element, 0);
        // A reference that leads nowhere is cleared, so the element goes on as one without a mask.
        // The name was copied beforehand for the report.
        svgml_set_u16(record, kPosMask, 0);
        prv_report(view, prv_id(record), "Could not find mask", name.c_str());
        return kGravuOk;
    }
    uint8_t *mask_record = get_handle_element(mask_view, found, nullptr);
    GravuHandle parent = get_element_handle(view, element);
    // Created at the view's end, which is the place for a child of the element now being
    // completed, since nothing after it has been read yet.
    GravuHandle use = create_element(view, view->end, parent, kElemUseMask);
    release_element_handle(view, parent);
    if (!use) {
        svgml_error(kGravuNoMemory);
        release_element_handle(mask_view, found);
        return kGravuOk;
    }
    uint8_t *use_record = get_handle_element(view, use, nullptr);
    // Takes the mask's kind word with only the element code exchanged. The closed flag is then set
    // because no end tag will come for this element; instantiate_symbol sees it as closed and
    // leaves its subtree size to copy_elements.
    uint32_t kind = mask_record ? (element_kind(mask_record) & ~kElemCodeMask) | kElemUseMask
                                : element_kind(use_record);
    svgml_set_u32(use_record, kPosKind, kind | kKindClosed);
    int status = instantiate_symbol(view, use, mask_view, found, true);
    release_element_handle(mask_view, found);
    // The deferred bit is not a failure and is masked off first. The use handle then goes one of
    // two ways: to remove_element, or released with the element kept.
    if (status < 0 || (status & ~kStylingDeferred) != kGravuOk)
        remove_element(view, use);
    else
        release_element_handle(view, use);
    return kGravuOk;
}

// Works out where in the parent's record the animated value lies and stores that byte position in
// kPosTarget, which the restore pass reads later. Transform kinds find the place from their own
// kind; the others need `attributeName`.
int prv_animation(svgml *view, int32_t element, uint8_t *record, GravuElementCode code) {
    uint16_t name = prv_id(record);
    int32_t parent = element_parent(record);
    uint8_t *parent_record = parent != kSvgmlNone ? get_element(view, parent, 0) : nullptr;
    bool transform = code == kElemAnimateRotate || code == kElemAnimateScale ||
                     code == kElemAnimateTranslate || code == kElemAnimateTransform;
    if (!transform) {
        uint32_t named = svgml_u32(record, kPosAttributeName);
        if (named == 0) {
            prv_report(view, name, "Undefined attribute", "attributeName");
            return kGravuInvalid;
        }
        // Attribute ids count from 1 and the name table from 0, hence the minus 1.
        const char *attribute = attribute_name_by_index(code_id(named) - 1, "");
        if (parent_record) {
            // The synonym id stands for a different attribute depending on the parent's kind, so
            // it is resolved from the parent's record and not by a plain lookup.
            GravuAttributeCode descriptor =
                code_id(named) == kAttrValueSynonym
                    ? value_synonym_code(parent_record)
                    : lookup_element_attribute(parent_record, code_id(named));
            if (!descriptor) {
                prv_report(view, name, "Invalid value", attribute);
                return kGravuInvalid;
            }
            svgml_set_u32(record, kPosTarget, code_position(descriptor));
        } else if (svgml_u32(record, kPosTarget) == kSvgmlUnset32) {
            // Without a parent there is nothing to look the attribute up in, so the animation is
            // accepted only if its target position is already set.
            prv_report(view, name, "Invalid value", attribute);
            return kGravuInvalid;
        }
        return kGravuOk;
    }
    if (!parent_record) {
        prv_report(view, name, "Illegal element", element_name(code));
        return kGravuInvalid;
    }
    GravuAttributeCode descriptor = lookup_element_attribute(parent_record, kAttrTransform);
    if (!descriptor) {
        prv_report(view, name, "Cannot animate attribute", "transform");
        return kGravuInvalid;
    }
    // The descriptor is filled in when no name was given, so later readers find one as with the
    // other kinds.
    if (svgml_u32(record, kPosAttributeName) == 0)
        svgml_set_u32(record, kPosAttributeName, descriptor);
    // A transform animation that still has the general kind here was not given its type, and
    // without it the part of the transform to animate isn't known.
    if (code == kElemAnimateTransform) {
        prv_report(view, name, "Undefined attribute", "attributeType");
        return kGravuInvalid;
    }
    // Position of the animated part inside the transform value: translation at 0 to 11, rotation
    // at 12 to 15, scale at 28 to 39, going by the sizes in prv_value_size.
    uint32_t extra = code == kElemAnimateRotate ? 12 : code == kElemAnimateScale ? 28 : 0;
    svgml_set_u32(record, kPosTarget, code_position(descriptor) + extra);
    (void)element;
    return kGravuOk;
}

// Carries out a `set` at once: finds the named element among what its parent holds so far and
// writes the attribute text into it. The target must therefore stand before the `set` in the
// document.
int prv_set(svgml *view, uint8_t *record) {
    uint16_t name = prv_id(record);
    if (!element_self_closed(record)) {
        prv_report(view, name, "Unclosed element", "set");
        return kGravuInvalid;
    }
    int32_t parent = element_parent(record);
    if (parent == kSvgmlNone) {
        prv_report(view, name, "Illegal element", "set");
        return kGravuInvalid;
    }
    // Copied out of the record, since setting an attribute on another element may move records in
    // the view.
    std::string href = (const char *)record + kPosSetHref;
    std::string attribute = (const char *)record + kPosSetAttributeName;
    std::string to = (const char *)record + kPosSetTo;
    if (record[kPosSetHref] == 0) {
        prv_report(view, name, "Undefined attribute", "href");
        return kGravuInvalid;
    }
    if (record[kPosSetAttributeName] == 0) {
        prv_report(view, name, "Undefined attribute", "attributeName");
        return kGravuInvalid;
    }
    // The parent is still open, so its descendants reach to the document's end.
    uint8_t *parent_record = get_element(view, parent, 0);
    // The search begins just past the parent's own record, so the parent itself can't be the
    // target.
    int32_t begin = parent + (int32_t)element_record_size(parent_record);
    int32_t target = find_element_from(view, begin, view->end, kFindUnnamed, 0, href.c_str());
    if (target == kSvgmlNone) {
        prv_report(view, name, "Could not find element", href.c_str());
        return kGravuInvalid;
    }
    // The attribute is looked up for the target's kind, so a name that is valid elsewhere can
    // still be unknown here.
    GravuAttributeCode code = lookup_attribute_for_element(view, target, attribute.c_str());
    if (!code) {
        prv_report(view, name, "Unknown attribute", attribute.c_str());
        return kGravuInvalid;
    }
    set_attribute_text(view, target, code, to.c_str(), (int)to.size());
    return kGravuOk;
}

int prv_tref(svgml *view, int32_t element, uint8_t *record) {
    SvgmlParser *p = view->doc->parser;
    uint16_t name = prv_id(record);
    // Reported with kGravuOk: the element is still accepted.
    report_attribute_error(view, name, kGravuOk, "Deprecated element", "tref", -1);
    if (!p->href[0]) {
        prv_report(view, name, "Undefined attribute", "href");
        return kGravuInvalid;
    }
    int32_t target = find_element_in_subtree(view, 0, 0, kFindDescendants, 0, p->href);
    uint8_t *target_record = target != kSvgmlNone ? get_element(view, target, 0) : nullptr;
    // Only a text element can be referred to; a target that is found but of another kind is
    // treated like a missing one.
    if (!target_record || !is_text_kind(element_code(target_record))) {
        prv_report(view, name, "Invalid value", p->href);
        return kGravuInvalid;
    }
    record = get_element(view, element, 0);
    // Stored as an element offset and not as a handle, so there is nothing to release.
    svgml_set_u32(record, kPosTrefTarget, (uint32_t)target);
    return kGravuOk;
}

// Removes an element that failed or has done its work (`set`, `link`, an unknown element).
void prv_remove(svgml *view, int32_t element) {
    // The handle made here is given up to remove_element_by_handle. The parser's pending handle is
    // a separate one and is still released by complete_start_tag.
    uint8_t *record = get_element(view, element, 0);
    if (!record) return;
    // Stretches the subtree to the view's end, so that children already added, such as a mask use
    // or a symbol's copies, are removed along with the element.
    svgml_set_u32(record, kPosSubtree, (uint32_t)(view->end - element));
    GravuHandle handle = get_element_handle(view, element);
    remove_element_by_handle(view, handle);
}

} // namespace

// Completes the pending element. The order matters: the symbol is found first because it can
// supply the apply mode and data size, styles come before the mask they may set, and the symbol's
// content is copied after that. `failed` skips the remaining steps, removes the element and
// returns kGravuInvalid; `keep` false removes it without an error, as for `set`. Records are
// fetched again between steps because a step may move them. The pending handle is released and
// cleared once the element was found.
int complete_start_tag(svgml *view) {
    SvgmlParser *p = view && view->doc ? view->doc->parser : nullptr;
    if (!p || !p->pending) return svgml_fail(kGravuInvalid);
    int32_t element = get_handle_element_offset(view, p->pending);
    uint8_t *record = get_handle_element(view, p->pending, nullptr);
    if (!record) return svgml_fail(kGravuInvalid);
    GravuElementCode code = element_code(record);
    // Code 0 is an unknown element. It runs past the steps below to the removal at the end, where
    // its open tag is noted.
    bool failed = code == 0;
    bool keep = !failed;
    int32_t parent = element_parent(record);
    svgml *symbol_view = nullptr;
    GravuHandle symbol = 0;

    if (!failed && parent == kSvgmlNone) {
        // A top-level element without an id gets the name "unnamed"; script instances do the same
        // without the report. None of these top-level checks fails the element.
        if ((code & kGroupBitNamed) && svgml_u16(record, kPosId) == 0) {
            if (!test_instance_flag(view->instance, kGravuFlagScript))
                prv_report(view, 0, "Unnamed top-level element", element_name(code));
            uint16_t unnamed = add_name(view, "unnamed");
            record = get_element(view, element, 0);
            svgml_set_u16(record, kPosId, unnamed);
        }
        // Definition files hold their shared elements at the top level.
        if (code != kElemSvg && code != kElemUse && !(view->open_flags & kOpenDefinitions))
            prv_report(view, prv_id(record), "Illegal top-level element", element_name(code));
    }
    // True for a definition element itself and for whatever lies inside an open one.
    bool definitions = prv_definitions_kind(code) || p->definitions_depth != kSvgmlNone;
    // A symbol that isn't found is only reported here. A canvas goes on without it, while a `use`
    // fails further down for lack of one.
    if (!failed && prv_container(code) && p->href[0]) {
        if (find_symbol(view, kElemSymbol, p->href, &symbol_view, &symbol) != kGravuOk) {
            symbol = 0;
            prv_report(view, prv_id(get_element(view, element, 0)), "Could not find symbol",
                       p->href);
        }
    }
    record = get_element(view, element, 0);
    if (!failed && code == kElemStyle) {
        // All declarations are in by now, so the slack from growing is given back before the rule
        // is kept.
        size_style_record(view, element, 0);
        record = get_element(view, element, 0);
        if (svgml_u16(record, kStyleWordBytes) == 0) {
            prv_report(view, 0, "Undefined attribute", "selector");
            failed = true;
        }
    } else if (!failed) {
        uint32_t mode = element_apply_style(record);
        // A mode not given comes from the symbol, or else from the parent outside definitions. The
        // result is written back so that children can inherit it in turn.
        if (mode == kApplyNotGiven) {
            uint8_t *source = symbol ? get_handle_element(symbol_view, symbol, nullptr) : nullptr;
            uint8_t *parent_record = parent != kSvgmlNone ? get_element(view, parent, 0) : nullptr;
            if (source)
                mode = element_apply_style(source);
            else if (!definitions && parent_record)
                mode = element_apply_style(parent_record);
            record = get_element(view, element, 0);
            prv_set_apply_style(record, mode);
        }
        // Styles are applied now for parse mode or no mode, and for use mode outside definitions.
        // Load mode waits for apply_style_pass; use mode inside definitions waits for
        // instantiate_symbol.
        if (mode == kApplyAtParse || mode == kApplyNotGiven ||
            (mode == kApplyAtUse && !definitions))
            prv_style_element(view, element);
    }
    // The block is sized while the element has no children yet.
    if (!failed && prv_container(code) &&
        prv_data_block(view, element, symbol_view, symbol) != kGravuOk)
        failed = true;
    record = get_element(view, element, 0);
    if (!failed && (code & kGroupBitPresentation) && svgml_u16(record, kPosMask) != 0)
        prv_mask(view, element);
    if (!failed && (code == kElemMask || code == kElemSymbol || code == kElemUseMask ||
                    code == kElemUse || code == kElemCanvas)) {
        if (symbol) {
            GravuHandle destination = get_element_handle(view, element);
            // The last argument is true outside definitions. Inside them a load-mode element is
            // left unstyled and comes back with the deferred bit, which the check below accepts as
            // success.
            int status = instantiate_symbol(view, destination, symbol_view, symbol, !definitions);
            release_element_handle(view, destination);
            if ((status & ~kStylingDeferred) != kGravuOk) {
                prv_report(view, prv_id(get_element(view, element, 0)), "Invalid value", p->href);
                failed = true;
            }
        } else if (code == kElemUse) {
            prv_report(view, prv_id(get_element(view, element, 0)), "Undefined attribute", "href");
            failed = true;
        }
    }
    // Released only now, since both the data size and the copied content were read through it.
    if (symbol) release_element_handle(symbol_view, symbol);
    record = get_element(view, element, 0);
    if (!failed && is_text_kind(code) && svgml_u16(record, kPosTextLength) != kSvgmlUnset16) {
        int16_t length = svgml_i16(record, kPosTextLength);
        // One byte more than the length is needed for the terminator: a text-length of 20 needs a
        // capacity of 21, and a buffer that already has it is left alone.
        if (length < 0 || (length + 1 > text_capacity(record) &&
                           resize_text_buffer(view, element, length + 1) != kGravuOk)) {
            prv_report(view, prv_id(get_element(view, element, 0)), "Invalid value", "text-length");
            failed = true;
        }
    }
    record = get_element(view, element, 0);
    if (!failed && (code & kKindBitAnimation)) {
        // An animation that isn't self-closed is reported but kept, unlike `set` and `link`, which
        // fail on it.
        if (!element_self_closed(record))
            prv_report(view, prv_id(record), "Unclosed element", element_name(code));
        if (prv_animation(view, element, record, code) != kGravuOk) failed = true;
    }
    record = get_element(view, element, 0);
    if (!failed && code == kElemSet) {
        // The result is ignored on purpose of the flow: done or failed, the `set` is removed and
        // the start tag still counts as completed.
        prv_set(view, record);
        keep = false;
    }
    record = get_element(view, element, 0);
    if (!failed && code == kElemTref && prv_tref(view, element, record) != kGravuOk) failed = true;
    record = get_element(view, element, 0);
    // Takes the namespace of the nearest ancestor that can have one. The walk stops there even if
    // that ancestor's value is 0.
    if (!failed && (code & kGroupBitNamed) && svgml_u16(record, kPosNs) == 0) {
        for (int32_t up = parent; up != kSvgmlNone;) {
            uint8_t *ancestor = get_element(view, up, 0);
            if (!ancestor) break;
            if (element_code(ancestor) & kGroupBitNamed) {
                record = get_element(view, element, 0);
                svgml_set_u16(record, kPosNs, svgml_u16(ancestor, kPosNs));
                break;
            }
            up = element_parent(ancestor);
        }
    }
    int status = kGravuOk;
    if (!failed && code == kElemLink) {
        keep = false;
        // The link is removed before the nested file is read into the current parent.
        record = get_element(view, element, 0);
        uint8_t copy[32];
        // The link's fields are saved before its record goes away; prv_complete_link works from
        // this copy.
        memcpy(copy, record, sizeof copy);
        prv_remove(view, element);
        release_element_handle(view, p->pending);
        // Cleared before the nested read, which completes start tags of its own through the same
        // pending field.
        p->pending = 0;
        return prv_complete_link(view, kSvgmlNone, copy) == kGravuOk ? kGravuOk : kGravuInvalid;
    }
    record = get_element(view, element, 0);
    if (!failed && keep) {
        if (!element_self_closed(record)) {
            // An element with content to come becomes the parent of what is read next.
            parser_set_parent(view, element);
            p->open_depth++;
            // Only the outermost definition element sets this. The depth was raised just before,
            // so the value is that of the element itself: opened at depth 2, it records 3.
            if (definitions && p->definitions_depth == kSvgmlNone)
                p->definitions_depth = p->open_depth;
        }
        if (code == kElemStyle) {
            // Links the rule in at the front, so the list runs from the newest rule to the oldest.
            // It is done only for rules that are kept, so a removed one doesn't end up in the
            // list.
            svgml_set_u32(record, kStyleNext, (uint32_t)view->doc->style_head);
            view->doc->style_head = element;
        }
    } else {
        if (failed) status = kGravuInvalid;
        // The end tag of a removed element is still to come, so its code and depth are noted. Once
        // the table is full, further ones are not noted.
        if (record && !element_self_closed(record) && p->failed_count < kParserFailedOpen) {
            p->failed_codes[p->failed_count] = code;
            p->failed_depths[p->failed_count] = p->open_depth;
            p->failed_count++;
        }
        prv_remove(view, element);
    }
    if (p->pending) release_element_handle(view, p->pending);
    p->pending = 0;
    return status;
}

// Finds a symbol or mask by reference. "star" and "#star" look in the view itself and then in one
// bottom view; "icons.svg#star" looks in the views below whose document path ends with that file.
// On success the caller owns the handle and must release it on *out_view, which need not be the
// view passed in.
int find_symbol(svgml *view, GravuElementCode code, const char *reference, svgml **out_view,
                GravuHandle *out_element) {
    *out_view = nullptr;
    *out_element = 0;
    if (!view || !reference || !*reference) return kGravuInvalid;
    const char *hash = strchr(reference, '#');
    const char *name = hash ? hash + 1 : reference;
    if (!hash || hash == reference) {
        if (prv_symbol_search(view, code, name, out_element)) {
            *out_view = view;
            return kGravuOk;
        }
        // The bottom of the instance's view list is preferred; the bottom of this view's own stack
        // serves when there is no valid instance or its list is empty.
        svgml *bottom = bottom_view(view);
        if (gravu_instance_valid(view->instance) && view->instance->view_list)
            bottom = bottom_view(view->instance->view_list);
        if (bottom && bottom != view && prv_symbol_search(bottom, code, name, out_element)) {
            *out_view = bottom;
            return kGravuOk;
        }
        return kGravuInvalid;
    }
    size_t file_length = (size_t)(hash - reference);
    // Starts below the given view, so a reference with a file part doesn't search that view
    // itself.
    for (svgml *v = view->below; v; v = v->below) {
        if (!prv_path_ends_with(v->doc->path, reference, file_length)) continue;
        if (prv_symbol_search(v, code, name, out_element)) {
            *out_view = v;
            return kGravuOk;
        }
        // The first view whose path fits decides. If the name isn't in it, views further down are
        // not tried.
        return kGravuInvalid;
    }
    return kGravuInvalid;
}

// Makes copied elements independent of the view they came from: references in the range still
// count in the source view's names, and each is replaced by the same text added to this view. Run
// it once on a fresh copy, since a second run would read the new references as if they were the
// source's.
int copy_name_refs(svgml *view, int32_t from, int32_t to, svgml *source_view) {
    if (view == source_view) return kGravuOk;
    // Steps by record size and not by subtree, so descendants are visited as well as their
    // parents.
    for (int32_t at = from; at < to && at < view->end;) {
        uint8_t *record = get_element(view, at, 0);
        if (!record || element_record_size(record) == 0) return kGravuInvalid;
        uint64_t descriptors[64];
        uint32_t count = 0;
        list_attributes(view, at, descriptors, 64, &count);
        for (uint32_t i = 0; i < count; i++) {
            GravuAttributeCode d = (GravuAttributeCode)descriptors[i];
            uint32_t type = code_type(d);
            if (type != kGravuTypeName && type != kGravuTypeType) continue;
            record = get_element(view, at, 0);
            uint16_t reference = svgml_u16(record, code_position(d));
            // 0 is no name, and references above kNameRefInstance stay as they are.
            if (reference == 0 || reference > kNameRefInstance) continue;
            uint16_t interned = add_name(view, get_name_string(source_view, reference));
            record = get_element(view, at, 0);
            svgml_set_u16(record, code_position(d), interned);
        }
        record = get_element(view, at, 0);
        if (element_code(record) == kElemStyle) {
            // The selector and the name values of declarations are also references, but are
            // handled apart from the attribute list, at their places in the style record.
            uint16_t selector = svgml_u16(record, kStyleSelector);
            uint16_t interned = add_name(view, get_name_string(source_view, selector));
            record = get_element(view, at, 0);
            svgml_set_u16(record, kStyleSelector, interned);
            uint32_t slots = svgml_u8(record, kStyleDeclarations);
            for (uint32_t i = 0; i < slots; i++) {
                // Declaration slots lie at the record's end and count backwards, 8 bytes each:
                // slot 0 starts 8 bytes before the end, slot 1 at 16. The first word is the
                // attribute code and the second the value.
                uint8_t *slot = record + element_record_size(record) - 8 * (i + 1);
                uint32_t slot_code = svgml_u32(slot, 0);
                // A slot for a name outside the attribute table holds a text position instead of a
                // code, so this bit is tested before the type.
                if ((slot_code & kStyleNamedSlot) || code_type(slot_code) != kGravuTypeName)
                    continue;
                uint32_t value = svgml_u32(slot, 4);
                if (value == 0 || value > kNameRefInstance) continue;
                uint16_t name = add_name(view, get_name_string(source_view, value));
                record = get_element(view, at, 0);
                // The slot is found again from the fresh record, since the old pointer may no
                // longer be valid after adding a name.
                slot = record + element_record_size(record) - 8 * (i + 1);
                svgml_set_u32(slot, 4, name);
            }
        }
        record = get_element(view, at, 0);
        at += element_record_size(record);
    }
    return kGravuOk;
}

// The fields a container takes from its symbol when it has none of its own (its widget type
// apart, which is resolved again in the container's view).
const uint32_t kSymbolFields[] = {
    kAttrClass,
    kAttrLayer,
    kAttrShortcut,
    kAttrFocusable,
    kAttrPointerEvents,
    kAttrSystemEvents,
    kAttrScriptEvents,
    kAttrCursor,
    kAttrDisplay,
    kAttrVisibility,
    kAttrFilter,
    kAttrBrightness,
    kAttrOpacity,
    kAttrFillOpacity,
    kAttrFill,
    kAttrMask,
    kAttrFontFamily,
    kAttrFontSize,
    kAttrFontWeight,
    kAttrTextDecoration,
    kAttrMinFontSize,
    kAttrFontStepSize,
    kAttrLineIncrement,
    kAttrX,
    kAttrY,
    kAttrWidth,
    kAttrHeight,
    kAttrOverflow,
    kAttrViewportFill,
    kAttrViewportOrientation,
    kAttrRenderingHint,
    kAttrMode,
    kAttrValue,
    kAttrDataBinding,
};
const size_t kSymbolFieldCount = sizeof kSymbolFields / sizeof kSymbolFields[0];

// Fills a container from its symbol: unset fields, widget type, then a copy of the children, then
// styling. Returns kStylingDeferred when the copy is done but styles must wait for load, so
// callers mask that bit before testing for failure. outside_definitions tells whether the
// container is really shown or only part of another definition.
int instantiate_symbol(svgml *dview, GravuHandle destination, svgml *sview, GravuHandle source,
                       bool outside_definitions) {
    int32_t d, s;
    uint8_t *drec = get_handle_element(dview, destination, &d);
    uint8_t *srec = get_handle_element(sview, source, &s);
    if (!drec || !srec) return kGravuInvalid;
    // A mask use has no attributes from a tag, so it takes its id from the mask and its namespace
    // and apply mode from the parent.
    if (element_code(drec) == kElemUseMask) {
        uint16_t id = svgml_u16(srec, kPosId);
        uint16_t reference = sview == dview ? id : add_name(dview, get_name_string(sview, id));
        drec = get_element(dview, d, 0);
        svgml_set_u16(drec, kPosId, reference);
        int32_t parent = element_parent(drec);
        uint8_t *prec = parent != kSvgmlNone ? get_element(dview, parent, 0) : nullptr;
        if (prec) {
            if (element_code(prec) & kGroupBitNamed)
                svgml_set_u16(drec, kPosNs, svgml_u16(prec, kPosNs));
            prv_set_apply_style(drec, element_apply_style(prec));
        }
    }
    for (uint32_t id : kSymbolFields) prv_take_field(dview, d, sview, s, id);
    if (prv_take_type(dview, d, sview, s) != kGravuOk) return kGravuInvalid;
    srec = get_element(sview, s, 0);
    drec = get_element(dview, d, 0);
    // Bytes of content below the source: a subtree of 200 with a record of 80 leaves 120 to copy.
    // With 0 only the fields are taken.
    uint32_t children = element_subtree(srec) - element_record_size(srec);
    int32_t first_child = d + (int32_t)element_record_size(drec);
    bool was_closed = element_is_closed(drec);
    if (children) {
        int status = copy_elements(dview, first_child, d, sview,
                                   s + (int32_t)element_record_size(srec), children);
        if (status != kGravuOk) return kGravuInvalid;
        drec = get_element(dview, d, 0);
        // An open destination has its subtree size raised here by hand; for a closed one this is
        // left to copy_elements.
        if (!was_closed) svgml_set_u32(drec, kPosSubtree, element_subtree(drec) + children);
    }
    drec = get_element(dview, d, 0);
    uint32_t mode = element_apply_style(drec);
    if (mode == kApplyAtLoad && !outside_definitions) return kStylingDeferred;
    // Marked closed while the copies are styled, as the loop below relies on its subtree size, and
    // opened again at the end if it was open before.
    svgml_set_u32(drec, kPosKind, element_kind(drec) | kKindClosed);
    bool parse_or_none = mode == kApplyAtParse || mode == kApplyNotGiven;
    if (parse_or_none) prv_style_element(dview, d);
    drec = get_element(dview, d, 0);
    // The end is worked out again after each step, because styling an element can change record
    // sizes.
    int32_t end = d + (int32_t)element_subtree(drec);
    for (int32_t at = d + (int32_t)element_record_size(drec); at < end && at < dview->end;) {
        uint8_t *r = get_element(dview, at, 0);
        if (!r) break;
        // Each copied element goes by its own mode. A load-mode one is styled now if the container
        // is styled at parse, or at use outside definitions; inside definitions under a use-mode
        // container it is switched to use mode, so that a later instantiation styles it. A
        // use-mode one waits only when the container is inside definitions and not styled at
        // parse.
        uint32_t own = element_apply_style(r);
        if (own == kApplyAtLoad) {
            if (parse_or_none || (outside_definitions && mode == kApplyAtUse))
                prv_style_element(dview, at);
            else if (!outside_definitions && mode == kApplyAtUse)
                prv_set_apply_style(get_element(dview, at, 0), kApplyAtUse);
        } else if (own == kApplyAtUse && (outside_definitions || parse_or_none)) {
            prv_style_element(dview, at);
        }
        r = get_element(dview, at, 0);
        drec = get_element(dview, d, 0);
        end = d + (int32_t)element_subtree(drec);
        at += element_record_size(r);
    }
    if (!was_closed) {
        drec = get_element(dview, d, 0);
        svgml_set_u32(drec, kPosKind, element_kind(drec) & ~kKindClosed);
    }
    return kGravuOk;
}

// Resolves against the path of the document being read, which prv_read_link exchanges while a
// nested file is open.
int resolve_path(svgml *view, const char *path, char *out, int size) {
    if (!view || !view->doc || !path || !out) return kGravuBadState;
    return resolve_name(view->doc->path, path, out, size, kPathLimit);
}

// Walks all records in order and does what the mode bits ask: styling for use and load modes, and
// keeping of animated values. A failed style is remembered for the result but doesn't stop the
// walk.
int apply_style_pass(svgml *view, uint32_t modes) {
    if (!view || !view->doc) return svgml_fail(kGravuInvalid);
    int status = kGravuOk;
    int32_t skip_end = kSvgmlNone;
    for (int32_t at = view->first; at < view->end;) {
        uint8_t *record = get_element(view, at, 0);
        if (!record || element_record_size(record) == 0) return kGravuInvalid;
        GravuElementCode code = element_code(record);
        bool skipped = skip_end != kSvgmlNone && at < skip_end;
        if (!skipped) skip_end = kSvgmlNone;
        // The content of definitions is passed over for styling; its copies are styled when
        // instantiated. Keeping values and resetting text areas still happen inside.
        if (!skipped && (code == kElemDefs || code == kElemMask || code == kElemSymbol)) {
            skip_end = at + (int32_t)element_subtree(record);
            skipped = true;
        }
        if (!skipped && (modes & (kPassAtUse | kPassAtLoad))) {
            uint32_t mode = element_apply_style(record);
            if (((modes & kPassAtUse) && mode == kApplyAtUse) ||
                ((modes & kPassAtLoad) && mode == kApplyAtLoad)) {
                // The handle follows the element while styling may move it, and the walk goes on
                // from the offset it gives afterwards.
                GravuHandle handle = get_element_handle(view, at);
                if (apply_styles(view, handle) != kGravuOk) status = kGravuInvalid;
                at = get_handle_element_offset(view, handle);
                release_element_handle(view, handle);
                record = get_element(view, at, 0);
                if (!record) return kGravuInvalid;
            }
        }
        if ((modes & kPassRestore) && (code & kKindBitAnimation) &&
            svgml_i8(record, kPosFinal) == kFinalRestore) {
            int32_t parent = element_parent(record);
            uint32_t target = svgml_u32(record, kPosTarget);
            uint8_t *prec = parent != kSvgmlNone ? get_element(view, parent, 0) : nullptr;
            uint32_t size = prv_value_size(code);
            // The target was stored as a bare byte position, so it is checked against the parent's
            // record size before reading.
            if (prec && target != kSvgmlUnset32 && target + size <= element_record_size(prec)) {
                uint8_t value[12];
                memcpy(value, prec + target, size);
                record = get_element(view, at, 0);
                int32_t kept = prv_kept_position(code);
                if ((uint32_t)kept + size <= element_record_size(record))
                    memcpy(record + kept, value, size);
                // An animation without a `to` value gets the kept one, so it ends at the value the
                // parent has now.
                GravuAttributeCode to = lookup_element_attribute(record, kAttrTo);
                if (to && value_is_unset(code_type(to), record + code_position(to)))
                    memcpy(record + code_position(to), value, size);
            }
        }
        // The lines of a text area depend on its text style, which the pass may have changed.
        if (code == kElemTextArea) reset_text_line_table(record);
        at += element_record_size(record);
    }
    update_view_flags(view);
    return status;
}

// Last steps after a view is read: remaining styles, localised texts, text buffers for scripts,
// then compaction. The style pass comes first and also rejects a null view before the flags are
// read.
int prepare_loaded_view(svgml *view) {
    if (apply_style_pass(view, kPassAtUse | kPassAtLoad) != kGravuOk) return kGravuInvalid;
    bool localise = !(view->open_flags & (kOpenReadOnly | kOpenKeep40));
    bool script = test_instance_flag(view->instance, kGravuFlagScript) != 0;
    int32_t skip_end = kSvgmlNone;
    for (int32_t at = view->first; at < view->end;) {
        uint8_t *record = get_element(view, at, 0);
        if (!record || element_record_size(record) == 0) return kGravuInvalid;
        GravuElementCode code = element_code(record);
        bool skipped = skip_end != kSvgmlNone && at < skip_end;
        if (!skipped) skip_end = kSvgmlNone;
        if (!skipped &&
            (code == kElemStyle || code == kElemDefs || code == kElemMask || code == kElemSymbol)) {
            skip_end = at + (int32_t)element_subtree(record);
            skipped = true;
        }
        // Texts inside definitions are localised too; only the script buffers further down leave
        // them out.
        if (is_text_kind(code)) {
            char *text = text_buffer(record);
            if (localise && text_length(record) >= 2 && text[0] == '~') {
                // A doubled '~' stands for a plain one: "~~ab" has length 4, the move takes 4
                // bytes including the terminator, and "~ab" with length 3 remains.
                if (text[1] == '~') {
                    int32_t length = text_length(record);
                    memmove(text, text + 1, (size_t)length);
                    svgml_set_u16(record, kPosStoredLength, (uint16_t)(length - 1));
                } else {
                    localise_element_text(view, at);
                }
                record = get_element(view, at, 0);
            }
            // In a script instance an empty text gets a small buffer, so there is room for text to
            // be set later. A `text-length` of 0 opts out; one not given doesn't.
            if (script && !skipped && text_capacity(record) < 2 &&
                svgml_i16(record, kPosTextLength) != 0 && text_is_unset(record)) {
                resize_text_buffer(view, at, 4);
                record = get_element(view, at, 0);
            }
        }
        at += element_record_size(record);
    }
    // Done after the walk, which steps by offsets that compaction may change.
    return compact_content(view) == kGravuOk ? kGravuOk : kGravuInvalid;
}

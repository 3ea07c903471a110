// Members every element object inherits: tree navigation, the queries by id, class, widget type
// and tag, the text of text elements, inserted copies and element animations.
#include <cstring>
#include <initializer_list>

#include "js/runtime/ov_jcontext_private.h"
#include "js/runtime/ov_jsapi_bind_private.h"
#include "js/runtime/ov_jsapi_element_private.h"
#include "js/runtime/ov_jsapi_events_private.h"
#include "js/runtime/ov_jsapi_svgevents_private.h"
#include "js/runtime/ov_jsapi_util_private.h"
#include "js/runtime/ov_jsapi_version.h"
#include "js/runtime/ov_tolvaport_private.h"
#include "toolkit/event/event_elements.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/event/gravu_view.h"
#include "toolkit/glue/gravu_instance.h"
#include "toolkit/graphics/gravu_renderer.h"
#include "toolkit/svgml/find_element_in_subtree.h"
#include "toolkit/svgml/get_element_handle.h"
#include "toolkit/svgml/insert_content.h"
#include "toolkit/svgml/set_element_text.h"
#include "vos/ov_assert.h"

namespace {

// One row of the lookup that getElementsByTagName uses to turn a tag name from script into the
// element code stored in records.
struct TagRow {
    const char *tag;
    GravuElementCode code;
};

// Names are compared with strcmp, so case matters. A tag with no row, "style" for example, ends in
// an empty array rather than an error.
constexpr TagRow kTags[] = {
    {"arc", kElemArc},
    {"circle", kElemCircle},
    {"gradientArc", kElemGradientArc},
    {"gradientRect", kElemGradientRect},
    {"line", kElemLine},
    {"rect", kElemRect},
    {"text", kElemText},
    {"textarea", kElemTextArea},
    {"symbol", kElemSymbol},
    {"use", kElemUse},
    {"mask", kElemUseMask},
    {"svg", kElemSvg},
    {"image", kElemImage},
    {"g", kElemG},
};

constexpr const char *kTextOnly = "text is only available for text(area) elements!";
constexpr const char *kTooLong =
    "New element text larger than buffer! Consider increasing text-length to avoid truncation.";

// A view that is unloading, or whose record range is empty, is passed over by the walks across
// views.
bool prv_eligible(const svgml *view) {
    return !(view->state & kStateUnloading) && view->end > view->first;
}

// Without a glue context there is no list, and the null returned here makes walks over all views
// end at once.
svgml *prv_list_head() {
    GravuInstance *instance = Ov_JContext_GetGlueContext();
    return instance ? get_view_list(instance) : nullptr;
}

// Records lie back to back and are addressed by byte offset, so the next one starts at this offset
// plus this record's size. If no record can be read, the view's end is returned, which stops each
// loop that uses this as its step.
int32_t prv_next_record(svgml *view, int32_t offset) {
    const uint8_t *record = ev_record(view, offset);
    return record ? offset + (int32_t)element_record_size(record) : view->end;
}

// Visits the records of each eligible view from the given one upwards in document order; with a
// scope, from right after the scope's record to the end of its subtree, in its view only.
template <typename F> void prv_visit(svgml *view, int32_t scope, F visit) {
    // The scoped walk needs a non-null view. The step to the next record is worked out after the
    // visitor returns, so a visitor must not insert or remove records.
    if (scope != kSvgmlNone) {
        for (int32_t at = prv_next_record(view, scope); at < view->end;
             at = prv_next_record(view, at)) {
            // A subtree is one unbroken run of records, so the first record that is not a
            // descendant marks its end.
            if (!is_descendant(view, scope, at)) return;
            visit(view, at);
        }
        return;
    }
    // A null view means start at the head of the list; a given view is where the climb through
    // `above` begins, so views below it are not visited.
    for (svgml *v = view ? view : prv_list_head(); v; v = v->above) {
        if (!prv_eligible(v)) continue;
        for (int32_t at = v->first; at < v->end; at = prv_next_record(v, at)) visit(v, at);
    }
}

// Appends the element's script object to the array by writing at the index equal to its current
// length. An element that yields undefined is left out, so the array has no holes. Both the result
// of the write and the local reference are released here; the array stays the caller's.
void prv_push(quoll_value_t array, svgml *view, int32_t offset) {
    quoll_value_t value = Ov_JsAPI_SvgAssoc_ElementValue(view, offset);
    if (!quoll_value_is_undefined(value)) {
        uint32_t length = quoll_get_array_length(array);
        quoll_release_value(quoll_set_property_by_index(array, length, value));
    }
    quoll_release_value(value);
}

// Binds one string argument into newly allocated memory. On success the caller owns *out and must
// pass it to Ov_Tolvaport_Free; on an error value the callers return it straight away and free
// nothing.
quoll_value_t prv_text_argument(const quoll_value_t args[], uint32_t count, char **out) {
    const tOvJsArgSpec arg = {out, kOvJsArgStringAlloc, 0, {}};
    return Ov_JsAPI_BindArgs(count, args, &arg, 1, 0);
}

bool prv_resolve(quoll_value_t self, OvJsSvgThis *out) {
    return Ov_JsAPI_Svg_ResolveValue(self, out);
}

// Declares the resolved element and returns from the enclosing function if it no longer exists. It
// relies on a parameter called self. Since it can return, use it before taking anything that needs
// freeing, and as it expands to two statements, never as the body of an if without braces.
#define SVG_THIS(name)                                                                             \
    OvJsSvgThis name;                                                                              \
    if (!prv_resolve(self, &name)) return Ov_JsAPI_SvgElement_Nonexistent()

quoll_value_t prv_parent(const quoll_value_t, const quoll_value_t self, const quoll_value_t[],
                         const uint32_t) {
    SVG_THIS(e);
    int32_t parent = element_parent(e.record);
    // The root of a view has no parent, which script sees as undefined.
    if (parent == kSvgmlNone) return quoll_create_undefined();
    return Ov_JsAPI_SvgAssoc_ElementValue(e.view, parent);
}

quoll_value_t prv_next_sibling(const quoll_value_t, const quoll_value_t self, const quoll_value_t[],
                               const uint32_t) {
    SVG_THIS(e);
    int32_t parent = element_parent(e.record);
    if (parent == kSvgmlNone) return quoll_create_undefined();
    int32_t end = ev_subtree_end(e.view, parent);
    // The walk starts right after this element's own record, so it first passes its descendants,
    // whose parent differs. With a parent at 100, this element at 140, its child at 180 and a
    // sibling at 220, the record at 180 has parent 140 and is skipped, and 220 is returned. The
    // parent's subtree end keeps the walk from running into unrelated elements.
    for (int32_t at = e.offset + (int32_t)element_record_size(e.record);
         at < e.view->end && at < end; at = prv_next_record(e.view, at)) {
        if (ev_parent(e.view, at) == parent) return Ov_JsAPI_SvgAssoc_ElementValue(e.view, at);
    }
    return quoll_create_undefined();
}

quoll_value_t prv_first_child(const quoll_value_t, const quoll_value_t self, const quoll_value_t[],
                              const uint32_t) {
    SVG_THIS(e);
    // The subtree size is counted from the element's own start, so offset plus size is the first
    // byte past its last descendant. An element without children finds no match in that span and
    // gives undefined.
    int32_t end = e.offset + (int32_t)element_subtree(e.record);
    for (int32_t at = e.offset + (int32_t)element_record_size(e.record);
         at < e.view->end && at < end; at = prv_next_record(e.view, at)) {
        if (ev_parent(e.view, at) == e.offset) return Ov_JsAPI_SvgAssoc_ElementValue(e.view, at);
    }
    return quoll_create_undefined();
}

quoll_value_t prv_children(const quoll_value_t, const quoll_value_t self, const quoll_value_t[],
                           const uint32_t) {
    SVG_THIS(e);
    return Ov_JsAPI_SvgQuery_Children(e.view, e.offset);
}

bool prv_is_text(const uint8_t *record) {
    GravuElementCode code = element_code(record);
    return code == kElemText || code == kElemTextArea;
}

quoll_value_t prv_get_text(const quoll_value_t, const quoll_value_t self, const quoll_value_t[],
                           const uint32_t) {
    SVG_THIS(e);
    if (!prv_is_text(e.record)) return Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "%s", kTextOnly);
    int16_t length = text_length(e.record);
    // The stored length is signed, so zero and negative values are caught before the cast to
    // size_t could turn them into a huge size.
    if (length <= 0) return Ov_JsAPI_String("");
    // The string is built from the stored length, not from a terminator in the buffer.
    return quoll_create_string_sz_from_utf8((const uint8_t *)text_buffer(e.record), (size_t)length);
}

// The longest prefix of at most `bytes` bytes and `chars` characters that ends on a character
// boundary.
uint32_t prv_cut_utf8(const char *text, uint32_t length, uint32_t bytes, uint32_t chars) {
    // The lead byte gives the size of a character, and one that would not fit whole is dropped.
    // For "aé" (bytes 61 C3 A9) with a limit of 2 bytes, "a" moves `at` to 1, then C3 asks for 2
    // more, 3 exceeds 2, and the result is 1. A byte that is no valid lead counts as one, so the
    // loop moves forward on every pass.
    uint32_t at = 0, count = 0;
    while (at < length && count < chars) {
        unsigned char c = (unsigned char)text[at];
        uint32_t size = c < 0x80         ? 1
                        : (c >> 5) == 6  ? 2
                        : (c >> 4) == 14 ? 3
                        : (c >> 3) == 30 ? 4
                                         : 1;
        if (at + size > bytes || at + size > length) break;
        at += size;
        count++;
    }
    return at;
}

quoll_value_t prv_set_text(const quoll_value_t, const quoll_value_t self,
                           const quoll_value_t args[], const uint32_t count) {
    SVG_THIS(e);
    // The text fields are read from the record only after this check, as other element kinds are
    // not text records.
    if (!prv_is_text(e.record)) return Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "%s", kTextOnly);
    char *text = nullptr;
    quoll_value_t bound = prv_text_argument(args, count, &text);
    if (quoll_value_is_error(bound)) return bound;
    uint32_t n = (uint32_t)strlen(text);
    int16_t capacity = text_capacity(e.record);
    uint32_t budget;
    // The capacity includes the terminator. With a capacity of 10, a text of 9 bytes gets a budget
    // of 10 and is kept whole, while one of 12 bytes also gets 10 and is cut to at most 9.
    if ((int32_t)n < capacity) {
        budget = n + 1;
    } else {
        Ov_JsAPI_LogAtCurrentLocation(kOvJsLevelWarn, kTooLong);
        // Overlong text is a warning and not an error, so the script carries on with the shortened
        // text. A capacity of zero or less still gives a budget of 1, so that budget - 1 cannot
        // wrap around and the text becomes empty.
        budget = capacity > 0 ? (uint32_t)capacity : 1;
    }
    // A character takes at least one byte, so the byte limit decides and the equal character limit
    // never cuts earlier. The cut is at most n, which keeps the terminator written next inside the
    // allocated string.
    uint32_t cut = prv_cut_utf8(text, n, budget - 1, budget - 1);
    text[cut] = '\0';
    (void)gravuSetElementText(e.view, e.offset, (int32_t)cut, text);
    e.assoc->scratch = 0;
    Ov_Tolvaport_Free(text);
    Ov_JsAPI_SvgAssoc_NotifyChanged(e.assoc);
    return quoll_create_undefined();
}

// Reports the old name, then hands over to the getter of `text`, so results and errors are the
// same for both names.
quoll_value_t prv_get_inner_text(const quoll_value_t f, const quoll_value_t self,
                                 const quoll_value_t args[], const uint32_t count) {
    Ov_JsAPI_Deprecated(".innerText", ".text", "1.1 BETA3");
    return prv_get_text(f, self, args, count);
}

quoll_value_t prv_set_inner_text(const quoll_value_t f, const quoll_value_t self,
                                 const quoll_value_t args[], const uint32_t count) {
    Ov_JsAPI_Deprecated(".innerText", ".text", "1.1 BETA3");
    return prv_set_text(f, self, args, count);
}

// This and the next three methods pass the element's own offset as the scope, which limits the
// query to its subtree.
quoll_value_t prv_get_by_id(const quoll_value_t, const quoll_value_t self,
                            const quoll_value_t args[], const uint32_t count) {
    SVG_THIS(e);
    return Ov_JsAPI_SvgQuery_GetElementById(e.view, e.offset, args, count);
}
quoll_value_t prv_by_class(const quoll_value_t, const quoll_value_t self,
                           const quoll_value_t args[], const uint32_t count) {
    SVG_THIS(e);
    return Ov_JsAPI_SvgQuery_ByClassName(e.view, e.offset, args, count);
}
quoll_value_t prv_by_type(const quoll_value_t, const quoll_value_t self, const quoll_value_t args[],
                          const uint32_t count) {
    SVG_THIS(e);
    return Ov_JsAPI_SvgQuery_ByTypeName(e.view, e.offset, args, count);
}
quoll_value_t prv_by_tag(const quoll_value_t, const quoll_value_t self, const quoll_value_t args[],
                         const uint32_t count) {
    SVG_THIS(e);
    return Ov_JsAPI_SvgQuery_ByTagName(e.view, e.offset, args, count);
}

quoll_value_t prv_append_child(const quoll_value_t, const quoll_value_t self,
                               const quoll_value_t args[], const uint32_t count) {
    SVG_THIS(e);
    // The count is checked first because args[0] is read without a further test.
    if (count != 1)
        return Ov_JsAPI_Error_Create(QUOLL_ERROR_TYPE, "Method expects only one argument.");
    OvJsSvgThis child;
    if (!prv_resolve(args[0], &child))
        return Ov_JsAPI_Error_ArgInvalidAt(0, "Could not find child element to append.");
    // The child is copied, not moved: the original stays where it is, and it may belong to another
    // view. Script gets the object of the copy, so later changes must go through the returned
    // value.
    tOvJsSvgAssoc *copy = Ov_JsAPI_SvgTree_AppendCopy(e.view, e.offset, child.view, child.offset);
    if (!copy) return Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "Failed to append child element.");
    Ov_JsAPI_SvgAssoc_NotifyChanged(copy);
    // The association keeps its own reference to the object, so another one is taken for the
    // caller.
    return quoll_acquire_value(copy->object);
}

quoll_value_t prv_animate_call(const quoll_value_t, const quoll_value_t self,
                               const quoll_value_t args[], const uint32_t count) {
    char name[32] = "";
    // The name goes into a fixed buffer on the stack, so the early returns below have nothing to
    // free.
    const tOvJsArgSpec arg = {name, kOvJsArgStringBuffer, 0, {sizeof name}};
    quoll_value_t bound = Ov_JsAPI_BindArgs(count, args, &arg, 1, 0);
    if (quoll_value_is_error(bound)) return bound;
    SVG_THIS(e);
    int32_t code = Ov_JsAPI_SvgEvents_CodeOf(name);
    // Code 0 stands for a name that is not known; the call then does nothing and still returns
    // undefined. An element offset of kSvgmlNone is handed on as 0.
    if (code != 0) {
        (void)gravuAnimateWidget(e.view, e.offset == kSvgmlNone ? 0 : e.offset, code, 0);
        Ov_JsAPI_Svg_Invalidate();
    }
    return quoll_create_undefined();
}

// Reading `animate` creates a function that finds its element through `this` when called.
// `el.animate('enable')` therefore works, while a function stored in a variable and called alone
// has lost its element.
quoll_value_t prv_get_animate(const quoll_value_t, const quoll_value_t self, const quoll_value_t[],
                              const uint32_t) {
    // Resolved only so that reading the property of a vanished element gives the usual error.
    SVG_THIS(e);
    (void)e;
    return quoll_create_external_function(prv_animate_call);
}

quoll_value_t prv_set_animate(const quoll_value_t, const quoll_value_t self,
                              const quoll_value_t args[], const uint32_t count) {
    SVG_THIS(e);
    Ov_JsAPI_Deprecated(".animate = true", ".animate('enable')", "1.1 BETA3");
    // The assigned value follows script truthiness: 1 or "x" sends the enable event, 0 or "" the
    // disable event.
    bool on = count > 0 && quoll_value_to_boolean(args[0]);
    (void)gravuAnimateWidget(e.view, e.offset, on ? kEvEnable : kEvDisable, 0);
    Ov_JsAPI_Svg_Invalidate();
    return quoll_create_undefined();
}

quoll_value_t prv_string_arg(const quoll_value_t args[], uint32_t count, char **out) {
    return prv_text_argument(args, count, out);
}

// Looks for the name as a whole word in a list separated by spaces. In "big item" the name "item"
// fails at "big", then matches at the second word because the terminator follows it; in "items"
// the next character is "s", so it does not.
bool prv_class_has(const char *classes, const char *name) {
    size_t n = strlen(name);
    // An empty name would otherwise match at the terminator of the list.
    if (n == 0) return false;
    const char *at = classes;
    // Comparing lengths first keeps memcmp and the at[n] test inside the string, and ends the loop
    // once too little is left.
    while (strlen(at) >= n) {
        if (memcmp(at, name, n) == 0 && (at[n] == '\0' || at[n] == ' ')) return true;
        while (*at && *at != ' ') at++;
        while (*at == ' ') at++;
    }
    return false;
}

// The query by a name argument: an array of the walk's elements that the test accepts.
template <typename Match>
quoll_value_t prv_collect_named(svgml *view, int32_t scope, const quoll_value_t args[],
                                uint32_t count, Match match) {
    char *name = nullptr;
    quoll_value_t bound = prv_string_arg(args, count, &name);
    if (quoll_value_is_error(bound)) return bound;
    quoll_value_t array = quoll_create_array(0);
    // The test reads the name for each record, so the name is freed only after the walk.
    prv_visit(view, scope, [&](svgml *v, int32_t at) {
        if (match(v, at, name)) prv_push(array, v, at);
    });
    Ov_Tolvaport_Free(name);
    return array;
}

} // namespace

quoll_value_t Ov_JsAPI_SvgQuery_Children(svgml *view, int32_t offset) {
    quoll_value_t array = quoll_create_array(0);
    prv_visit(view, offset, [&](svgml *v, int32_t at) {
        // The walk covers all descendants, so grandchildren are met and dropped here. With an
        // offset of kSvgmlNone the same test picks the records without a parent in the eligible
        // views.
        if (ev_parent(v, at) == offset) prv_push(array, v, at);
    });
    return array;
}

tOvJsSvgAssoc *Ov_JsAPI_SvgTree_AppendCopy(svgml *target, int32_t parent, svgml *source_view,
                                           int32_t source) {
    OV_ASSERT_FATAL(target != nullptr);
    OV_ASSERT_FATAL(source != kSvgmlNone);
    // Without a parent the copy goes under the first record of the target view; without a source
    // view the source offset is taken to be in the target.
    if (parent == kSvgmlNone) parent = target->first;
    if (!source_view) source_view = target;
    const uint8_t *parent_record = ev_record(target, parent);
    if (!parent_record) return nullptr;
    // Handles are taken before the insertion because the insertion works on handles, while offsets
    // are positions that can shift when records are added.
    GravuHandle parent_handle = get_element_handle(target, parent);
    GravuHandle source_handle = get_element_handle(source_view, source);
    tOvJsSvgAssoc *assoc = nullptr;
    if (parent_handle && source_handle) {
        // The copy goes in at the end of the parent's subtree and so becomes its last child: a
        // parent at 100 with a subtree of 80 bytes gives 180. The parent's record is read only
        // before the insertion.
        int32_t end = parent + (int32_t)element_subtree(parent_record);
        GravuHandle copy =
            insert_copy_at(target, end, parent_handle, "", source_view, source_handle);
        if (copy) {
            // The offset of the copy must be read before its handle is released; the association
            // is then made from the offset.
            int32_t at = get_handle_element_offset(target, copy);
            release_element_handle(target, copy);
            assoc = Ov_JsAPI_SvgAssoc_GetOrCreate(target, at);
        }
    }
    // Each handle is released if it was obtained, also when the other one or the copy failed.
    // Failure leaves the association null, which callers must check.
    if (source_handle) release_element_handle(source_view, source_handle);
    if (parent_handle) release_element_handle(target, parent_handle);
    return assoc;
}

quoll_value_t Ov_JsAPI_SvgQuery_GetElementById(svgml *view, int32_t scope,
                                               const quoll_value_t args[], uint32_t count) {
    char *id = nullptr;
    quoll_value_t bound = prv_string_arg(args, count, &id);
    if (quoll_value_is_error(bound)) return bound;
    OV_ASSERT_FATAL(scope == kSvgmlNone || view != nullptr);
    quoll_value_t result = quoll_create_null();
    // The first pass runs with no code filter and the second asks for symbols, so a symbol found
    // only by the second pass never wins over a hit of the first.
    for (GravuElementCode filter : {(GravuElementCode)0, (GravuElementCode)kElemSymbol}) {
        // An empty id ends the loop at once, and the result is null.
        for (svgml *v = view ? view : prv_list_head(); v && *id; v = v->above) {
            if (!prv_eligible(v)) continue;
            int32_t start = scope != kSvgmlNone ? scope : v->first;
            // The search begins at the scope's own record, unlike prv_visit, which begins after
            // it.
            int32_t hit = find_element_in_subtree(v, start, 0, kFindWithStart, filter, id);
            // A negative result or a style element is not accepted as a hit, and the search goes
            // on.
            if (hit != kSvgmlNone && hit >= 0 && ev_code(v, hit) != kElemStyle) {
                quoll_value_t value = Ov_JsAPI_SvgAssoc_ElementValue(v, hit);
                if (!quoll_value_is_undefined(value)) {
                    Ov_Tolvaport_Free(id);
                    return value;
                }
            }
            if (scope != kSvgmlNone) break;
        }
    }
    Ov_Tolvaport_Free(id);
    return result;
}

quoll_value_t Ov_JsAPI_SvgQuery_ByClassName(svgml *view, int32_t scope, const quoll_value_t args[],
                                            uint32_t count) {
    return prv_collect_named(view, scope, args, count, [](svgml *v, int32_t at, const char *name) {
        // Elements without a class give null and are skipped; style elements are left out even if
        // their class matches.
        const char *classes = get_element_class(v, at);
        return classes && prv_class_has(classes, name) && ev_code(v, at) != kElemStyle;
    });
}

quoll_value_t Ov_JsAPI_SvgQuery_ByTypeName(svgml *view, int32_t scope, const quoll_value_t args[],
                                           uint32_t count) {
    return prv_collect_named(view, scope, args, count, [](svgml *v, int32_t at, const char *name) {
        const char *type = get_widget_type_name(v, at);
        // The type must match exactly. Elements with an empty type never match, so an empty name
        // returns an empty array.
        return type && *type && strcmp(type, name) == 0;
    });
}

quoll_value_t Ov_JsAPI_SvgQuery_ByTagName(svgml *view, int32_t scope, const quoll_value_t args[],
                                          uint32_t count) {
    char *tag = nullptr;
    quoll_value_t bound = prv_string_arg(args, count, &tag);
    if (quoll_value_is_error(bound)) return bound;
    GravuElementCode code = 0;
    for (const TagRow &row : kTags)
        if (strcmp(row.tag, tag) == 0) code = row.code;
    // Only the code is needed from here on, so the tag can be freed before the early return and
    // the walk.
    Ov_Tolvaport_Free(tag);
    quoll_value_t array = quoll_create_array(0);
    if (code == 0) return array;
    prv_visit(view, scope, [&](svgml *v, int32_t at) {
        if (ev_code(v, at) == code) prv_push(array, v, at);
    });
    return array;
}

quoll_value_t Ov_JsAPI_SvgElement_Init(quoll_value_t class_holder) {
    // Elements are event targets: their listeners are kept and called as on any target.
    quoll_value_t events = Ov_JsAPI_Events_GetPrototype();
    quoll_value_t prototype = Ov_JsAPI_Svg_DefineClass(class_holder, "Element", events, nullptr);
    // The prototype for events is needed only while the class is defined, so the local reference
    // is dropped here.
    quoll_release_value(events);
    Ov_JsAPI_DefineAccessor(prototype, "parent", prv_parent, nullptr);
    Ov_JsAPI_DefineAccessor(prototype, "nextSibling", prv_next_sibling, nullptr);
    Ov_JsAPI_DefineAccessor(prototype, "firstChild", prv_first_child, nullptr);
    // Apps built for an older API version do not get this property at all, so script can test for
    // its presence. The same holds for appendChild further down.
    if (Ov_JsAPI_Version_IsSupportedByApp(&kOvJsApiVersion_5_1_0))
        Ov_JsAPI_DefineAccessor(prototype, "children", prv_children, nullptr);
    Ov_JsAPI_DefineAccessor(prototype, "text", prv_get_text, prv_set_text);
    // Shares its functions with `text`, so a change to either function affects both names.
    Ov_JsAPI_DefineAccessor(prototype, "textContent", prv_get_text, prv_set_text);
    Ov_JsAPI_DefineAccessor(prototype, "innerText", prv_get_inner_text, prv_set_inner_text);
    Ov_JsAPI_Svg_DefineMethod(prototype, "getElementById", prv_get_by_id);
    Ov_JsAPI_Svg_DefineMethod(prototype, "getElementsByClassName", prv_by_class);
    Ov_JsAPI_Svg_DefineMethod(prototype, "getElementsByTypeName", prv_by_type);
    Ov_JsAPI_Svg_DefineMethod(prototype, "getElementsByTagName", prv_by_tag);
    Ov_JsAPI_Svg_DefineMethod(prototype, "sendEvent", Ov_JsAPI_SvgEvents_SendEvent);
    if (Ov_JsAPI_Version_IsSupportedByApp(&kOvJsApiVersion_5_2_0))
        Ov_JsAPI_Svg_DefineMethod(prototype, "appendChild", prv_append_child);
    // One accessor serves both forms: reading gives the function for `.animate('enable')`,
    // assigning runs the deprecated switch.
    Ov_JsAPI_DefineAccessor(prototype, "animate", prv_get_animate, prv_set_animate);
    return prototype;
}

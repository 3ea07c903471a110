// The SVG document API's element objects: the association of each toolkit element handed to a
// script with its one JavaScript object, the element class tree and the widget class registry.
#include "js/runtime/ov_jsapi_element_private.h"

#include <cstring>
#include <initializer_list>
#include <unordered_map>

#include "js/runtime/ov_jcontext_private.h"
#include "js/runtime/ov_jsapi_bind_private.h"
#include "js/runtime/ov_jsapi_document_private.h"
#include "js/runtime/ov_jsapi_promises_private.h"
#include "js/runtime/ov_jsapi_util_private.h"
#include "js/runtime/ov_jsapi_version.h"
#include "js/runtime/ov_tolvaport_private.h"
#include "toolkit/event/event_elements.h"
#include "toolkit/glue/gravu_instance.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/svgml/get_element_handle.h"
#include "toolkit/svgml/insert_content.h"
#include "vos/ov_assert.h"
#include "vos/ov_vos_time.h"

namespace {

// Declared ahead because kOvJsSvgElementTag, which has to stand outside the unnamed namespace,
// takes its address.
void prv_release_element(void *native);

} // namespace

// The callback covers an object that is freed while it still carries its record;
// Ov_JsAPI_SvgAssoc_Destroy clears the pointer first on the ordinary road.
const quoll_object_native_info_t kOvJsSvgElementTag = {prv_release_element};
// The transform parts of a group point at the group's association, which they do not own, so there
// is nothing to free with them.
const quoll_object_native_info_t kOvJsSvgTransformTag = {nullptr};
// Here the object owns its native block, which is freed together with it.
const quoll_object_native_info_t kOvJsSvgRectTag = {Ov_Tolvaport_Free};
const quoll_object_native_info_t kOvJsSvgGradientTag = {nullptr};
const quoll_object_native_info_t kOvJsSvgStyleTag = {nullptr};
// The location and event tags point at constant bytes in the document module, so they have no free
// callback.
const quoll_object_native_info_t kOvJsSvgLocationTag = {nullptr};
const quoll_object_native_info_t kOvJsSvgEventTag = {nullptr};

namespace {

// The list is linked newest first. Each record in it also has an entry in s_by_object, and the two
// are filled and emptied together.
struct AssocState {
    tOvJsSvgAssoc *list;
    quoll_value_t class_holder; // borrowed from the document module
};

// Object value to association, so that every call on an element finds its record at once. It
// lives outside the context's state so that a context whose engine failed can still drop it.
std::unordered_map<quoll_value_t, tOvJsSvgAssoc *> *s_by_object;

// Grab handles wanted free before one is taken, so that the toolkit's own handles never run out
// because of the elements a script keeps.
constexpr uint32_t kSpareHandles = 16;

AssocState *prv_state() {
    return (AssocState *)Ov_JsAPI_StateGet(kOvJsStateSvgAssoc);
}

// The engine frees an element object that still carries its record (only at the context's
// clean-up, since the record holds a reference): the record goes without any engine call, as
// the engine is freeing objects.
void prv_release_element(void *native) {
    tOvJsSvgAssoc *assoc = (tOvJsSvgAssoc *)native;
    // The engine may free its objects when the context or its state has already gone, so the
    // record is unlinked only if there is still a list to unlink it from.
    AssocState *state = Ov_JContext_Exists() ? prv_state() : nullptr;
    if (state) {
        for (tOvJsSvgAssoc **link = &state->list; *link; link = &(*link)->next) {
            if (*link == assoc) {
                *link = assoc->next;
                break;
            }
        }
    }
    // The map can be gone as well, since both Ov_JsAPI_SvgAssoc_Deinit and Ov_JsAPI_Svg_Abandon
    // delete it and set it to null.
    if (s_by_object) s_by_object->erase(assoc->object);
    Ov_Tolvaport_Free(assoc);
}

struct ClassRow {
    GravuElementCode code;
    const char *name;
};

// Element code to class; use and placed-mask elements go through the widget registry first.
constexpr ClassRow kClassRows[] = {
    {kElemArc, "ArcElement"},
    {kElemCircle, "CircleElement"},
    {kElemImage, "ImageElement"},
    {kElemLine, "LineElement"},
    {kElemRect, "RectElement"},
    {kElemG, "GroupElement"},
    {kElemSvg, "SVGElement"},
    {kElemSymbol, "SymbolElement"},
    {kElemText, "TextElement"},
    {kElemGradientArc, "GradientArcElement"},
    {kElemGradientRect, "GradientRectElement"},
    {kElemAnimate, "AnimateElement"},
    {kElemAnimateColor, "AnimateElement"},
    {kElemAnimateMove, "AnimateElement"},
    {kElemAnimateFixed, "AnimateElement"},
    {kElemAnimateShortFixed, "AnimateElement"},
    {kElemAnimateLength, "AnimateElement"},
    {kElemAnimateShort, "AnimateElement"},
    {kElemAnimateEnum, "AnimateElement"},
    {kElemAnimateRotate, "AnimateElement"},
};

// The widget registry is asked before the table for use and svg elements. An svg container that is
// no registered widget goes on to the table and becomes an SVGElement, while a use element that is
// none becomes a UseElement.
const char *prv_class_name(svgml *view, int32_t offset, const uint8_t *record) {
    GravuElementCode code = element_code(record);
    if (code == kElemUse || code == kElemUseMask) {
        // prv_widget_row finds a widget only on a record with the interaction bit, so a use
        // element without it is taken as a broken record.
        OV_ASSERT_FATAL(code_has(element_kind(record) & kElemCodeMask, kGroupBitInteraction));
        const char *widget = Ov_JsAPI_SvgWidget_ClassFor(view, offset);
        return widget ? widget : "UseElement";
    }
    // Widgets of the system's widget set are placed as svg containers with a type as well (a
    // tile list is one): they get their widget class, a use-element class, like a use would.
    if (code == kElemSvg) {
        const char *widget = Ov_JsAPI_SvgWidget_ClassFor(view, offset);
        if (widget) return widget;
    }
    // The same version test decides in Ov_JsAPI_Svg_Init whether TextAreaElement exists. If the
    // two tests differed, the name would have no constructor and the script would get a plain
    // object.
    if (code == kElemTextArea)
        return Ov_JsAPI_Version_IsSupportedByApp(&kOvJsApiVersion_2_0_0) ? "TextAreaElement"
                                                                         : "TextElement";
    for (const ClassRow &row : kClassRows)
        if (row.code == code) return row.name;
    // A code without a row still gets a working object, with only what the base class offers.
    return "Element";
}

// ---- widget registry

struct WidgetRow {
    const char *type;
    const char *alias; // a second markup type of the same widget, or none
    // Null for a row that defines no class of its own at set-up, as with the footer, header and
    // item rows of the tile list.
    void (*init)(quoll_value_t container_prototype, quoll_value_t holder);
    // A function and not a fixed name, because the tile list rows pick their class from the
    // element at hand.
    const char *(*choose)(svgml *view, int32_t offset);
    // Null for a widget without list events; Ov_JsAPI_SvgWidget_ListEvent then answers undefined.
    quoll_value_t (*list_event)(tOvJsSvgAssoc *assoc, int32_t code, int64_t a1, int64_t a2,
                                int64_t a3);
};

// Each button type has one class, so this chooser and the two below ignore the element.
const char *prv_combo(svgml *, int32_t) {
    return "ComboButton";
}
const char *prv_square(svgml *, int32_t) {
    return "SquareButton";
}
const char *prv_toggle(svgml *, int32_t) {
    return "ToggleButton";
}

// Matched in order against the element's widget type. The square toggle button of the system's
// widget set is registered, and so placed in markup, as "square-button-toggle": that name stands,
// and the row also answers to "square-toggle-button", so that markup using either name gets the
// toggle's class.
constexpr WidgetRow kWidgetRows[] = {
    {"combo-button", nullptr, Ov_JsAPI_SvgButtons_InitComboButton, prv_combo, nullptr},
    {"tile-list", nullptr, Ov_JsAPI_SvgTileList_InitClasses, Ov_JsAPI_SvgTileList_ClassForList,
     Ov_JsAPI_SvgTileList_ListEvent},
    {"tile-list-footer", nullptr, nullptr, Ov_JsAPI_SvgTileList_ClassForItem, nullptr},
    {"tile-list-header", nullptr, nullptr, Ov_JsAPI_SvgTileList_ClassForItem, nullptr},
    {"tile-list-item", nullptr, nullptr, Ov_JsAPI_SvgTileList_ClassForItem, nullptr},
    {"square-button", nullptr, Ov_JsAPI_SvgButtons_InitSquareButton, prv_square, nullptr},
    {"square-button-toggle", "square-toggle-button", Ov_JsAPI_SvgButtons_InitToggleButton,
     prv_toggle, nullptr},
};

// Finds the registry row for an element by its widget type, or null. The row is part of a constant
// table, so callers may keep the pointer.
const WidgetRow *prv_widget_row(svgml *view, int32_t offset) {
    const uint8_t *record = ev_record(view, offset);
    // The interaction bit is tested before the type name is asked for, so elements of other kinds
    // never get as far as the comparison.
    if (!record || !code_has(element_code(record), kGroupBitInteraction)) return nullptr;
    const char *type = ev_type_name(view, offset);
    if (!type || !*type) return nullptr;
    // The names are compared whole: "tile-list-item" does not stop at the "tile-list" row, and
    // "square-toggle-button" passes every type and matches only the alias in the last row.
    for (const WidgetRow &row : kWidgetRows)
        if (strcmp(row.type, type) == 0 || (row.alias && strcmp(row.alias, type) == 0)) return &row;
    return nullptr;
}

// ---- script helpers

constexpr char kHelperSource[] =
    "(function(){return{"
    "inst:function(o,c){return typeof c==='function'&&o instanceof c;},"
    "proto:function(o,p){Object.setPrototypeOf(o,p);},"
    "hide:function(o,n,v){Object.defineProperty(o,n,{value:v});}};})()";

// Outside the context's state, so it must be dropped by hand when a context ends. s_have_helpers
// alone says whether the value may be used.
quoll_value_t s_helpers;
bool s_have_helpers;

quoll_value_t prv_helper_call(const char *name, const quoll_value_t *args, uint32_t count) {
    // The helper source is evaluated at the first call in a context and its object is used again
    // for later calls.
    if (!s_have_helpers) {
        // One less than the array's size leaves out the terminating zero, which is no part of the
        // script.
        s_helpers = quoll_eval((const uint8_t *)kHelperSource, sizeof kHelperSource - 1, 0);
        OV_ASSERT_FATAL(!quoll_value_is_error(s_helpers));
        s_have_helpers = true;
    }
    quoll_value_t fn = Ov_JsAPI_GetNamed(s_helpers, name);
    // The result may be an error value; it belongs to the caller, which has to release it either
    // way.
    quoll_value_t result = quoll_call_function(fn, s_helpers, args, count);
    quoll_release_value(fn);
    return result;
}

// Stands in when Ov_JsAPI_Svg_DefineClass is given no constructor, so that such a class can still
// be constructed.
quoll_value_t prv_noop_constructor(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                                   const uint32_t) {
    return quoll_create_undefined();
}

} // namespace

// ---- associations

void Ov_JsAPI_SvgAssoc_Init(quoll_value_t class_holder) {
    AssocState *state = (AssocState *)Ov_JsAPI_StateAlloc(kOvJsStateSvgAssoc, sizeof(AssocState));
    OV_ASSERT_FATAL(state != nullptr);
    state->list = nullptr;
    // No reference is taken. The document module holds the prototype, and Ov_JsAPI_Svg_Deinit
    // therefore shuts this module down first.
    state->class_holder = class_holder;
    // Drops a map that an earlier context may have left; deleting null does nothing.
    delete s_by_object;
    s_by_object = new std::unordered_map<quoll_value_t, tOvJsSvgAssoc *>();
}

void Ov_JsAPI_SvgAssoc_Deinit() {
    AssocState *state = prv_state();
    if (!state) return;
    while (state->list) Ov_JsAPI_SvgAssoc_Destroy(state->list);
    // Can go only after the loop above, because Ov_JsAPI_SvgAssoc_Destroy erases its record's
    // entry from this map.
    delete s_by_object;
    s_by_object = nullptr;
    Ov_JsAPI_StateFree(kOvJsStateSvgAssoc);
}

// Compares the pointer with the views in the instance's list and follows it only after a match, so
// it may be called with a pointer to a view that has been freed. A listed view without a document
// counts as gone.
bool Ov_JsAPI_Svg_ViewAlive(const svgml *view) {
    if (!view) return false;
    GravuInstance *instance = Ov_JContext_GetGlueContext();
    if (!instance) return false;
    for (svgml *v = get_view_list(instance); v; v = v->above)
        if (v == view) return v->doc != nullptr;
    return false;
}

// Turns a record into the element's present offset and address, or null when the element can no
// longer be reached. The record keeps a handle and no offset, so the place is looked up anew at
// each call.
uint8_t *Ov_JsAPI_SvgAssoc_Resolve(tOvJsSvgAssoc *assoc, int32_t *out_offset) {
    // Set before the first check, so that a caller finds kSvgmlNone after a failure of whatever
    // kind.
    if (out_offset) *out_offset = kSvgmlNone;
    // The view must be known to be alive before the handle is tested, since that test reads the
    // view.
    if (!assoc || !Ov_JsAPI_Svg_ViewAlive(assoc->view)) return nullptr;
    if (!handle_valid(assoc->view, assoc->handle)) return nullptr;
    int32_t offset = get_handle_element_offset(assoc->view, assoc->handle);
    // The range is half open: with first 0 and end 100, offset 99 is accepted and 100 refused.
    if (offset == kSvgmlNone || offset < assoc->view->first || offset >= assoc->view->end)
        return nullptr;
    if (out_offset) *out_offset = offset;
    return get_element_address(assoc->view, offset);
}

// Searches the records for one whose handle stands at this offset now. The offsets are not stored,
// so each handle of the view has to be asked.
tOvJsSvgAssoc *Ov_JsAPI_SvgAssoc_Find(svgml *view, int32_t offset) {
    AssocState *state = prv_state();
    if (!state || !view || offset == kSvgmlNone) return nullptr;
    for (tOvJsSvgAssoc *a = state->list; a; a = a->next) {
        // The view is compared first, so that a handle belonging to another view is never tested
        // against this one.
        if (a->view != view || !handle_valid(view, a->handle)) continue;
        if (get_handle_element_offset(view, a->handle) == offset) return a;
    }
    return nullptr;
}

// Answers the existing record if there is one, so that a script asking twice for an element gets
// the same object and can compare the two with ===. Null means that the offset is not in the view,
// has no record or got no handle.
tOvJsSvgAssoc *Ov_JsAPI_SvgAssoc_GetOrCreate(svgml *view, int32_t offset) {
    AssocState *state = prv_state();
    OV_ASSERT_FATAL(state != nullptr);
    if (!view || offset == kSvgmlNone || !ev_in_view(view, offset)) return nullptr;
    tOvJsSvgAssoc *found = Ov_JsAPI_SvgAssoc_Find(view, offset);
    if (found) return found;
    // Records of views that went away by a road that did not retire them are dropped here, so
    // that they do not pile up while the app keeps going.
    for (tOvJsSvgAssoc *a = state->list; a;) {
        // Read before the call that may free this record.
        tOvJsSvgAssoc *next = a->next;
        if (!Ov_JsAPI_Svg_ViewAlive(a->view)) Ov_JsAPI_SvgAssoc_Destroy(a);
        a = next;
    }
    uint8_t *record = get_element_address(view, offset);
    if (!record) return nullptr;
    const char *class_name = prv_class_name(view, offset, record);
    // Asks for kSpareHandles free handles before one is used: with 16 free, 15 are left for the
    // toolkit after the next line. If they cannot be had, the element gets no object.
    if (reserve_handle_slots(view->instance, kSpareHandles) != 0) return nullptr;
    GravuHandle handle = get_grab_handle(view, offset);
    if (!handle) return nullptr;
    // Nothing below returns early, so the handle just taken is sure to end up in a record that can
    // release it.
    tOvJsSvgAssoc *assoc = (tOvJsSvgAssoc *)Ov_Tolvaport_Malloc(sizeof(tOvJsSvgAssoc));
    OV_ASSERT_FATAL(assoc != nullptr);
    // The class constructors do nothing but set up what their instances own (a tile list's
    // length), so construction only fails for a missing class, which gives a plain object.
    quoll_value_t constructor = Ov_JsAPI_GetNamed(state->class_holder, class_name);
    quoll_value_t object = quoll_value_is_function(constructor)
                               ? quoll_construct_object(constructor, nullptr, 0)
                               : quoll_create_undefined();
    quoll_release_value(constructor);
    if (!quoll_value_is_object(object)) {
        quoll_release_value(object);
        object = quoll_create_object();
    }
    assoc->next = state->list;
    assoc->view = view;
    assoc->handle = handle;
    // The record takes over the reference from the construction. It keeps the object alive, with
    // any properties a script has put on it, until the record is destroyed.
    assoc->object = object;
    assoc->scratch = 0;
    state->list = assoc;
    (*s_by_object)[object] = assoc;
    // The pointer and the map entry are both needed: Ov_JsAPI_SvgAssoc_FromValue accepts an object
    // only if they name the same record.
    quoll_set_object_native_pointer(object, assoc, &kOvJsSvgElementTag);
    // Every event of a bound element goes to the runtime's element callback.
    record = get_element_address(view, offset);
    if (record && code_has(element_code(record), kGroupBitInteraction))
        svgml_set_u8(record, kPosScriptEvents, kKwAll);
    return assoc;
}

// Gives the caller its own reference to the element's object, or undefined when no record could be
// made.
quoll_value_t Ov_JsAPI_SvgAssoc_ElementValue(svgml *view, int32_t offset) {
    tOvJsSvgAssoc *assoc = Ov_JsAPI_SvgAssoc_GetOrCreate(view, offset);
    return assoc ? quoll_acquire_value(assoc->object) : quoll_create_undefined();
}

// Finds the living element behind a script value, or null. Because a dead element is destroyed on
// the way, callers must not hold on to a record pointer across this call for the same object.
tOvJsSvgAssoc *Ov_JsAPI_SvgAssoc_FromValue(quoll_value_t value) {
    AssocState *state = prv_state();
    if (!state || !quoll_value_is_object(value)) return nullptr;
    void *native = nullptr;
    // Refuses objects of other classes before their native pointer is taken for an association.
    if (!quoll_get_object_native_pointer_checked(value, &native, &kOvJsSvgElementTag))
        return nullptr;
    auto it = s_by_object->find(value);
    // A retired element fails here, since its map entry was erased when its record was destroyed.
    if (it == s_by_object->end() || it->second != native) return nullptr;
    tOvJsSvgAssoc *assoc = it->second;
    if (!Ov_JsAPI_SvgAssoc_Resolve(assoc, nullptr)) {
        // The view went away by a road that did not retire its elements (a view closed by the
        // toolkit itself): the element is gone for the script too.
        Ov_JsAPI_SvgAssoc_Destroy(assoc);
        return nullptr;
    }
    return assoc;
}

bool Ov_JsAPI_Svg_ResolveValue(quoll_value_t value, OvJsSvgThis *out) {
    *out = {};
    // This already resolves the element once in order to drop a dead one; the second resolve below
    // is there to get the offset and address. The output was emptied first, so after false it
    // names no association and no view.
    tOvJsSvgAssoc *assoc = Ov_JsAPI_SvgAssoc_FromValue(value);
    if (!assoc) return false;
    out->record = Ov_JsAPI_SvgAssoc_Resolve(assoc, &out->offset);
    if (!out->record) return false;
    out->assoc = assoc;
    out->view = assoc->view;
    return true;
}

void Ov_JsAPI_Svg_Invalidate() {
    Ov_JsAPI_AnimationFrame_Invalidate();
}

// Drops the textures of the element and of everything below it, so that an image from before the
// change is not drawn again. The redraw is asked for even when the element no longer resolves.
void Ov_JsAPI_SvgAssoc_NotifyChanged(tOvJsSvgAssoc *assoc) {
    int32_t offset = kSvgmlNone;
    if (Ov_JsAPI_SvgAssoc_Resolve(assoc, &offset)) release_subtree_textures(assoc->view, offset);
    Ov_JsAPI_Svg_Invalidate();
}

// Retires a record: unlinks it, cuts the object and its transform parts loose, gives back the grab
// handle and frees the memory. The object itself may live on in the script, where calls on it then
// find no element.
void Ov_JsAPI_SvgAssoc_Destroy(tOvJsSvgAssoc *assoc) {
    AssocState *state = prv_state();
    if (!assoc) return;
    OV_ASSERT_FATAL(state != nullptr);
    bool listed = false;
    for (tOvJsSvgAssoc **link = &state->list; *link; link = &(*link)->next) {
        if (*link == assoc) {
            *link = assoc->next;
            listed = true;
            break;
        }
    }
    // Up to here assoc was only compared and not read, so a second call with a record already
    // retired does no harm.
    if (!listed) return;
    s_by_object->erase(assoc->object);
    // Kept in a local because the record is freed before the object's reference is released.
    quoll_value_t object = assoc->object;
    // A script may hold the object for longer, and it must not keep a pointer to the freed record.
    quoll_set_object_native_pointer(object, nullptr, &kOvJsSvgElementTag);
    // Transform parts of a group carry the association too: they must fail from now on.
    quoll_value_t transform = Ov_JsAPI_GetNamed(object, "groupTransform");
    // Set-up gives groupTransform only to GroupElement, so for other classes the lookup normally
    // yields no object and the loop is skipped.
    if (quoll_value_is_object(transform)) {
        for (const char *part : {"translate", "scale", "rotate"}) {
            quoll_value_t value = Ov_JsAPI_GetNamed(transform, part);
            void *native = nullptr;
            // Only a part that points at this very record is cut off. One that a script stored
            // here from another group keeps its own association.
            if (quoll_value_is_object(value) &&
                quoll_get_object_native_pointer_checked(value, &native, &kOvJsSvgTransformTag) &&
                native == assoc)
                quoll_set_object_native_pointer(value, nullptr, &kOvJsSvgTransformTag);
            quoll_release_value(value);
        }
    }
    quoll_release_value(transform);
    // A handle can be given back only through its view, so for a view that has gone this step is
    // left out.
    if (Ov_JsAPI_Svg_ViewAlive(assoc->view) && handle_valid(assoc->view, assoc->handle))
        release_element_handle(assoc->view, assoc->handle);
    Ov_Tolvaport_Free(assoc);
    // This may be the last reference and free the object, so it comes after its native pointer has
    // been cleared.
    quoll_release_value(object);
}

// Retires the records of one view. prv_replace_sync and Ov_JsAPI_SvgDoc_GoBack call it before they
// unload the view, while the handles can still be released.
void Ov_JsAPI_SvgAssoc_DestroyView(svgml *view) {
    AssocState *state = prv_state();
    if (!state) return;
    for (tOvJsSvgAssoc *a = state->list; a;) {
        tOvJsSvgAssoc *next = a->next;
        if (a->view == view) Ov_JsAPI_SvgAssoc_Destroy(a);
        a = next;
    }
}

quoll_value_t Ov_JsAPI_SvgElement_Nonexistent() {
    return Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "Tried to operate on a nonexistent element.");
}

// ---- widget registry

const char *Ov_JsAPI_SvgWidget_ClassFor(svgml *view, int32_t offset) {
    // Null means that the element is no registered widget, and prv_class_name then falls back to
    // its other rules.
    const WidgetRow *row = prv_widget_row(view, offset);
    return row ? row->choose(view, offset) : nullptr;
}

quoll_value_t Ov_JsAPI_SvgWidget_ListEvent(tOvJsSvgAssoc *assoc, int32_t code, int64_t a1,
                                           int64_t a2, int64_t a3) {
    int32_t offset = kSvgmlNone;
    // Undefined stands for nothing to deliver: the element has gone, it is no registered widget,
    // or its widget has no list events.
    if (!Ov_JsAPI_SvgAssoc_Resolve(assoc, &offset)) return quoll_create_undefined();
    const WidgetRow *row = prv_widget_row(assoc->view, offset);
    if (!row || !row->list_event) return quoll_create_undefined();
    return row->list_event(assoc, code, a1, a2, a3);
}

bool Ov_JsAPI_SvgWidget_IsInstance(quoll_value_t value, const char *class_name) {
    AssocState *state = prv_state();
    if (!state) return false;
    // The name must be that of a class on the class holder. An unknown name gives no function, and
    // the test below then answers false.
    quoll_value_t constructor = Ov_JsAPI_GetNamed(state->class_holder, class_name);
    bool result = Ov_JsAPI_Svg_InstanceOf(value, constructor);
    quoll_release_value(constructor);
    return result;
}

// ---- helpers

bool Ov_JsAPI_Svg_InstanceOf(quoll_value_t value, quoll_value_t constructor) {
    if (!quoll_value_is_object(value) || !quoll_value_is_function(constructor)) return false;
    quoll_value_t args[2] = {value, constructor};
    quoll_value_t result = prv_helper_call("inst", args, 2);
    // An error from the helper is not a boolean, so it counts as false.
    bool yes = quoll_value_is_boolean(result) && quoll_get_boolean_value(result);
    quoll_release_value(result);
    return yes;
}

// Defines a class on the holder and puts its prototype behind the parent's. The caller owns the
// prototype that is returned and must release it.
quoll_value_t Ov_JsAPI_Svg_DefineClass(quoll_value_t holder, const char *name,
                                       quoll_value_t parent_prototype,
                                       quoll_external_handler_t constructor) {
    quoll_value_t prototype =
        Ov_JsAPI_DefineClass(holder, name, constructor ? constructor : prv_noop_constructor);
    // Without a parent object the prototype keeps the chain it was created with.
    if (quoll_value_is_object(parent_prototype)) {
        quoll_value_t args[2] = {prototype, parent_prototype};
        // Links the prototypes and not the constructors, so instances inherit methods and
        // accessors along this chain.
        quoll_release_value(prv_helper_call("proto", args, 2));
    }
    return prototype;
}

quoll_value_t Ov_JsAPI_Svg_ClassPrototype(const char *name) {
    AssocState *state = prv_state();
    if (!state) return quoll_create_undefined();
    quoll_value_t constructor = Ov_JsAPI_GetNamed(state->class_holder, name);
    quoll_value_t prototype = quoll_value_is_function(constructor)
                                  ? Ov_JsAPI_GetNamed(constructor, "prototype")
                                  : quoll_create_undefined();
    quoll_release_value(constructor);
    return prototype;
}

void Ov_JsAPI_Svg_DefineMethod(quoll_value_t prototype, const char *name,
                               quoll_external_handler_t handler) {
    quoll_value_t fn = quoll_create_external_function(handler);
    Ov_JsAPI_SetNamed(prototype, name, fn);
    // The property holds the function from now on, so the local reference can go.
    quoll_release_value(fn);
}

// Uses Object.defineProperty with a value only, which makes the property read-only, not enumerable
// and not configurable. A script can neither change nor delete it, and defining the same name
// again with another value fails.
void Ov_JsAPI_Svg_DefineHidden(quoll_value_t object, const char *name, quoll_value_t value) {
    quoll_value_t key = Ov_JsAPI_String(name);
    quoll_value_t args[3] = {object, key, value};
    quoll_release_value(prv_helper_call("hide", args, 3));
    quoll_release_value(key);
}

quoll_value_t Ov_JsAPI_Svg_CurrentTimeMs() {
    return quoll_create_number((double)Ov_Tolvaport_GetTimeMs());
}

// ---- set-up

void Ov_JsAPI_Svg_Init() {
    // The order matters. The document module supplies the holder on which all classes are defined,
    // a parent's prototype must exist before its children, and the loops at the end look classes
    // up by name, so they run after every class is defined.
    quoll_value_t holder = Ov_JsAPI_SvgDoc_Init();
    Ov_JsAPI_SvgAssoc_Init(holder);
    Ov_JsAPI_SvgStyle_InitClasses();
    quoll_value_t element = Ov_JsAPI_SvgElement_Init(holder);
    quoll_value_t domrect = Ov_JsAPI_SvgStyle_InitDomRect(holder);
    quoll_release_value(domrect);
    quoll_value_t graphics = Ov_JsAPI_Svg_DefineClass(holder, "GraphicsElement", element, nullptr);
    // Defined on the shared parent, so that each class below GraphicsElement inherits it.
    // SymbolElement derives from Element directly and does not.
    Ov_JsAPI_SvgStyle_DefineBBox(graphics);

    bool text_area = Ov_JsAPI_Version_IsSupportedByApp(&kOvJsApiVersion_2_0_0);
    static const char *const kGraphicsChildren[] = {
        "AnimateElement",      "ArcElement",   "GradientArcElement", "CircleElement",
        "GroupElement",        "ImageElement", "LineElement",        "RectElement",
        "GradientRectElement", "TextElement"};
    // These classes derive straight from GraphicsElement. TextAreaElement is made inside the loop
    // because it derives from TextElement, whose prototype is at hand only there.
    for (const char *name : kGraphicsChildren) {
        quoll_value_t prototype = Ov_JsAPI_Svg_DefineClass(holder, name, graphics, nullptr);
        if (strcmp(name, "GroupElement") == 0) Ov_JsAPI_SvgStyle_DefineGroupTransform(prototype);
        if (strcmp(name, "TextElement") == 0) {
            Ov_JsAPI_SvgStyle_DefineTextOverflowing(prototype);
            if (text_area) {
                quoll_value_t area =
                    Ov_JsAPI_Svg_DefineClass(holder, "TextAreaElement", prototype, nullptr);
                quoll_release_value(area);
            }
        }
        quoll_release_value(prototype);
    }
    quoll_release_value(Ov_JsAPI_Svg_DefineClass(holder, "SVGElement", graphics, nullptr));
    // Kept until the end because ContainerElement derives from it, which gives widgets the chain
    // ContainerElement, UseElement, GraphicsElement, Element.
    quoll_value_t use = Ov_JsAPI_Svg_DefineClass(holder, "UseElement", graphics, nullptr);
    quoll_release_value(Ov_JsAPI_Svg_DefineClass(holder, "SymbolElement", element, nullptr));
    Ov_JsAPI_SvgUseWidget_Define(use);
    quoll_value_t container = Ov_JsAPI_Svg_DefineClass(holder, "ContainerElement", use, nullptr);
    Ov_JsAPI_SvgProps_DefineClipChildren(container);
    // Each widget class gets the container prototype as its parent, so ContainerElement has to be
    // complete in the chain by now.
    for (const WidgetRow &row : kWidgetRows)
        if (row.init) row.init(container, holder);

    // Fetched by name, as the loop that made these two classes has already released their
    // prototypes.
    for (const char *name : {"GradientArcElement", "GradientRectElement"}) {
        quoll_value_t prototype = Ov_JsAPI_Svg_ClassPrototype(name);
        Ov_JsAPI_SvgStyle_DefineGradient(prototype);
        quoll_release_value(prototype);
    }
    for (const char *name : {"ArcElement", "CircleElement", "GroupElement", "ImageElement",
                             "LineElement", "RectElement", "SVGElement", "TextElement",
                             "TextAreaElement", "UseElement", "ContainerElement"}) {
        quoll_value_t prototype = Ov_JsAPI_Svg_ClassPrototype(name);
        // TextAreaElement is in the list whatever the app's version, so a class that was not
        // defined is passed over here.
        if (quoll_value_is_object(prototype)) Ov_JsAPI_SvgStyle_DefineStyle(prototype);
        quoll_release_value(prototype);
    }
    for (const char *name :
         {"Element", "AnimateElement", "ArcElement", "CircleElement", "ImageElement", "LineElement",
          "RectElement", "GradientRectElement", "SVGElement", "TextElement", "TextAreaElement",
          "UseElement", "SymbolElement", "ContainerElement"}) {
        quoll_value_t prototype = Ov_JsAPI_Svg_ClassPrototype(name);
        // The name goes along because it tells Ov_JsAPI_SvgProps_DefineFor which class the
        // prototype belongs to.
        if (quoll_value_is_object(prototype)) Ov_JsAPI_SvgProps_DefineFor(prototype, name);
        quoll_release_value(prototype);
    }
    // Only the local references end here. The classes stay reachable through the holder, which the
    // document state keeps.
    quoll_release_value(container);
    quoll_release_value(use);
    quoll_release_value(graphics);
    quoll_release_value(element);
    quoll_release_value(holder);
}

void Ov_JsAPI_Svg_Deinit() {
    // Associations go first: they hold the element objects, which the collection then frees.
    Ov_JsAPI_SvgAssoc_Deinit();
    // Comes second because the association state borrows the class holder that this call releases.
    Ov_JsAPI_SvgDoc_Deinit();
    if (s_have_helpers) quoll_release_value(s_helpers);
    // Makes the next context evaluate the helpers again instead of using a value from this one.
    s_have_helpers = false;
}

// Clean-up after an engine failure, without a single engine call: the helper object is forgotten
// and not released, and the map goes without its objects being touched.
void Ov_JsAPI_Svg_Abandon() {
    delete s_by_object;
    s_by_object = nullptr;
    s_have_helpers = false;
}

// The SVG document API's element objects: the association of each toolkit element handed to a
// script with its one JavaScript object, the element class tree, the widget class registry, and
// the shared helpers of the document, attribute, tree, style, event and widget modules.
#pragma once

#include <cstdint>

#include "js/engine/quoll.h"
#include "toolkit/svgml/svgml.h"

// State slots of the SVG API.
enum : uint32_t {
    kOvJsStateDocument = 8,
    kOvJsStateSvgAssoc = 27,
};

// One bound element. The element is held through a grab handle of the toolkit, which follows
// the record when content moves and goes stale when the view's content goes; the view pointer is
// only used after the view was found alive in the app's view list.
struct tOvJsSvgAssoc {
    tOvJsSvgAssoc *next;
    svgml *view;
    GravuHandle handle;
    quoll_value_t object; // owned: the object lives at least as long as the association
    int64_t scratch;      // widget state last reported, or the cached textOverflowing result
};

// Native tags of the API's objects.
extern const quoll_object_native_info_t kOvJsSvgElementTag;
extern const quoll_object_native_info_t kOvJsSvgTransformTag;
extern const quoll_object_native_info_t kOvJsSvgRectTag;
extern const quoll_object_native_info_t kOvJsSvgGradientTag;
extern const quoll_object_native_info_t kOvJsSvgStyleTag;
extern const quoll_object_native_info_t kOvJsSvgLocationTag;
extern const quoll_object_native_info_t kOvJsSvgEventTag;

// Associations.
void Ov_JsAPI_SvgAssoc_Init(quoll_value_t class_holder);
void Ov_JsAPI_SvgAssoc_Deinit();
tOvJsSvgAssoc *Ov_JsAPI_SvgAssoc_GetOrCreate(svgml *view, int32_t offset);
// A new reference to the element's object, undefined when there is no element.
quoll_value_t Ov_JsAPI_SvgAssoc_ElementValue(svgml *view, int32_t offset);
tOvJsSvgAssoc *Ov_JsAPI_SvgAssoc_Find(svgml *view, int32_t offset);
// The association of a value carrying the element tag whose element still exists, else none.
tOvJsSvgAssoc *Ov_JsAPI_SvgAssoc_FromValue(quoll_value_t value);
// The element's current offset and record; null when the view or the element is gone.
uint8_t *Ov_JsAPI_SvgAssoc_Resolve(tOvJsSvgAssoc *assoc, int32_t *out_offset);
void Ov_JsAPI_SvgAssoc_NotifyChanged(tOvJsSvgAssoc *assoc);
void Ov_JsAPI_SvgAssoc_DestroyView(svgml *view);
void Ov_JsAPI_SvgAssoc_Destroy(tOvJsSvgAssoc *assoc);
// Error "Tried to operate on a nonexistent element.".
quoll_value_t Ov_JsAPI_SvgElement_Nonexistent();

// The element behind `this`: association, view, offset and record; none when unbound.
struct OvJsSvgThis {
    tOvJsSvgAssoc *assoc;
    svgml *view;
    int32_t offset;
    uint8_t *record;
};
bool Ov_JsAPI_Svg_ResolveValue(quoll_value_t value, OvJsSvgThis *out);

// True when the view is one of the app's live views.
bool Ov_JsAPI_Svg_ViewAlive(const svgml *view);
// Whole-window redraw of the app.
void Ov_JsAPI_Svg_Invalidate();

// The SVG API's set-up and teardown in the global chains.
void Ov_JsAPI_Svg_Init();
void Ov_JsAPI_Svg_Deinit();
// Forgets the API's engine values with a context whose engine failed.
void Ov_JsAPI_Svg_Abandon();

// Widget registry.
const char *Ov_JsAPI_SvgWidget_ClassFor(svgml *view, int32_t offset);
quoll_value_t Ov_JsAPI_SvgWidget_ListEvent(tOvJsSvgAssoc *assoc, int32_t code, int64_t a1,
                                           int64_t a2, int64_t a3);
bool Ov_JsAPI_SvgWidget_IsInstance(quoll_value_t value, const char *class_name);

// Small object helpers of the API.
bool Ov_JsAPI_Svg_InstanceOf(quoll_value_t value, quoll_value_t constructor);
// A new class on the holder (constructor does nothing unless given) whose prototype inherits
// from the parent's prototype (none: no parent); answers the prototype (new reference).
quoll_value_t Ov_JsAPI_Svg_DefineClass(quoll_value_t holder, const char *name,
                                       quoll_value_t parent_prototype,
                                       quoll_external_handler_t constructor);
// The prototype of the holder's class of that name (new reference), undefined when absent.
quoll_value_t Ov_JsAPI_Svg_ClassPrototype(const char *name);
void Ov_JsAPI_Svg_DefineMethod(quoll_value_t prototype, const char *name,
                               quoll_external_handler_t handler);
quoll_value_t Ov_JsAPI_Svg_CurrentTimeMs();
// A non-enumerable, read-only own property (how companion objects keep their element).
void Ov_JsAPI_Svg_DefineHidden(quoll_value_t object, const char *name, quoll_value_t value);
// A colour name, "#hex" text or 0xAARRGGBB number as the toolkit's 0xAABBGGRR colour; an error
// value for other values (undefined on success).
quoll_value_t Ov_JsAPI_SvgColor_FromValue(svgml *view, quoll_value_t value, uint32_t *out);

// Current view of the app (the topmost live view with content), none without one.
svgml *Ov_JsAPI_SvgDoc_CurrentView();

// Members defined by the other modules on the class prototypes during the set-up.
quoll_value_t Ov_JsAPI_SvgElement_Init(quoll_value_t class_holder);
void Ov_JsAPI_SvgProps_DefineFor(quoll_value_t prototype, const char *class_name);
void Ov_JsAPI_SvgProps_DefineClipChildren(quoll_value_t prototype);
void Ov_JsAPI_SvgStyle_InitClasses();
void Ov_JsAPI_SvgStyle_DefineStyle(quoll_value_t prototype);
void Ov_JsAPI_SvgStyle_DefineGradient(quoll_value_t prototype);
void Ov_JsAPI_SvgStyle_DefineBBox(quoll_value_t prototype);
void Ov_JsAPI_SvgStyle_DefineGroupTransform(quoll_value_t prototype);
void Ov_JsAPI_SvgStyle_DefineTextOverflowing(quoll_value_t prototype);
quoll_value_t Ov_JsAPI_SvgStyle_InitDomRect(quoll_value_t class_holder);
void Ov_JsAPI_SvgUseWidget_Define(quoll_value_t prototype);
void Ov_JsAPI_SvgTileList_InitClasses(quoll_value_t container_prototype, quoll_value_t holder);
void Ov_JsAPI_SvgButtons_InitComboButton(quoll_value_t container_prototype, quoll_value_t holder);
void Ov_JsAPI_SvgButtons_InitSquareButton(quoll_value_t container_prototype, quoll_value_t holder);
void Ov_JsAPI_SvgButtons_InitToggleButton(quoll_value_t container_prototype, quoll_value_t holder);
const char *Ov_JsAPI_SvgTileList_ClassForList(svgml *view, int32_t offset);
const char *Ov_JsAPI_SvgTileList_ClassForItem(svgml *view, int32_t offset);
quoll_value_t Ov_JsAPI_SvgTileList_ListEvent(tOvJsSvgAssoc *assoc, int32_t code, int64_t a1,
                                             int64_t a2, int64_t a3);

// Element tree operations shared with the document.
quoll_value_t Ov_JsAPI_SvgQuery_Children(svgml *view, int32_t offset);
tOvJsSvgAssoc *Ov_JsAPI_SvgTree_AppendCopy(svgml *target, int32_t parent, svgml *source_view,
                                           int32_t source);
// The query methods: view none and scope kSvgmlNone for the document.
quoll_value_t Ov_JsAPI_SvgQuery_GetElementById(svgml *view, int32_t scope,
                                               const quoll_value_t args[], uint32_t count);
quoll_value_t Ov_JsAPI_SvgQuery_ByClassName(svgml *view, int32_t scope, const quoll_value_t args[],
                                            uint32_t count);
quoll_value_t Ov_JsAPI_SvgQuery_ByTypeName(svgml *view, int32_t scope, const quoll_value_t args[],
                                           uint32_t count);
quoll_value_t Ov_JsAPI_SvgQuery_ByTagName(svgml *view, int32_t scope, const quoll_value_t args[],
                                          uint32_t count);

// Attribute access shared with the style module.
quoll_value_t Ov_JsAPI_SvgProps_Read(quoll_value_t element, GravuAttributeCode code);
quoll_value_t Ov_JsAPI_SvgProps_Write(quoll_value_t element, quoll_value_t value,
                                      GravuAttributeCode code, uint32_t binding);
quoll_value_t Ov_JsAPI_SvgProps_StoreRaw(tOvJsSvgAssoc *assoc, int64_t value, bool set,
                                         GravuAttributeCode code);
void Ov_JsAPI_SvgProps_WriteFraction(tOvJsSvgAssoc *assoc, quoll_value_t value,
                                     GravuAttributeCode code);

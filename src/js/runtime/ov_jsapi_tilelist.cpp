// Tile list widget classes: TileList and VirtualTileList with their items, the options of the
// item animations, the virtual list's delegate, and the listforward and listbackward events.
#include <cstring>

#include "js/runtime/ov_jsapi_bind_private.h"
#include "js/runtime/ov_jsapi_element_private.h"
#include "js/runtime/ov_jsapi_util_private.h"
#include "js/runtime/ov_jsapi_version.h"
#include "js/runtime/ov_tolvaport_private.h"
#include "sysapps/widgets/tile_list_widget.h"
#include "toolkit/event/event_elements.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/svgml/find_element_in_subtree.h"

namespace {

// Option flags handed to the tile list widget.
constexpr uint32_t kNoAnimation = 0x2;
constexpr uint32_t kNoAlignment = 0x10000;
constexpr uint32_t kNoRedraw = 0x20000;
constexpr int32_t kMiddle = 2;
constexpr size_t kPoolNameSize = 64;

bool prv_is_virtual(svgml *view, int32_t list) {
    int32_t v = find_element_in_subtree(view, list, 0, kFindDescendants, kElemVar, "virtual");
    if (v == kSvgmlNone || v < 0 || ev_code(view, v) != kElemVar) return false;
    const uint8_t *record = ev_record(view, v);
    return record && svgml_i32(record, kPosVarValue) == 1;
}

int32_t prv_widget_offset(int32_t offset) {
    return offset == kSvgmlNone ? 0 : offset;
}

struct Options {
    int32_t alignment; // 0 when not given
    bool has_alignment;
    uint32_t flags;
};

// Reads alignment, then animate and redraw; the first error is answered.
quoll_value_t prv_options(quoll_value_t value, Options *out) {
    *out = {};
    if (!quoll_value_is_object(value)) return quoll_create_undefined();
    quoll_value_t alignment = Ov_JsAPI_GetNamed(value, "alignment");
    if (!quoll_value_is_undefined(alignment)) {
        char text[16] = "";
        if (quoll_value_is_string(alignment))
            Ov_JsAPI_ToStringEllipsis(alignment, text, sizeof text, false);
        out->alignment = strcmp(text, "top") == 0      ? 1
                         : strcmp(text, "middle") == 0 ? 2
                         : strcmp(text, "bottom") == 0 ? 3
                                                       : 0;
        quoll_release_value(alignment);
        if (out->alignment == 0)
            return Ov_JsAPI_Error_Create(
                QUOLL_ERROR_COMMON, "options alignment is not one of 'top', 'middle', or 'bottom'");
        out->has_alignment = true;
    }
    static const struct {
        const char *name;
        uint32_t flag;
        const char *error;
    } kBooleans[] = {{"animate", kNoAnimation, "options animate is not a boolean"},
                     {"redraw", kNoRedraw, "options redraw is not a boolean"}};
    for (const auto &b : kBooleans) {
        quoll_value_t flag = Ov_JsAPI_GetNamed(value, b.name);
        bool undefined = quoll_value_is_undefined(flag);
        bool boolean = quoll_value_is_boolean(flag);
        bool on = boolean && quoll_get_boolean_value(flag);
        quoll_release_value(flag);
        if (undefined) continue;
        if (!boolean) return Ov_JsAPI_Error_Create(QUOLL_ERROR_TYPE, "%s", b.error);
        if (!on) out->flags |= b.flag;
    }
    return quoll_create_undefined();
}

bool prv_this(quoll_value_t self, const char *class_name, OvJsSvgThis *out) {
    return Ov_JsAPI_Svg_ResolveValue(self, out) && Ov_JsAPI_SvgWidget_IsInstance(self, class_name);
}

quoll_value_t prv_illegal() {
    return Ov_JsAPI_Error_Create(QUOLL_ERROR_TYPE, "Illegal invocation");
}

// ---- TileList and VirtualTileList

quoll_value_t prv_insert(const quoll_value_t, const quoll_value_t self, const quoll_value_t args[],
                         const uint32_t count) {
    quoll_value_t item = 0, options_value = 0;
    int32_t index = 0;
    const tOvJsArgSpec args_of[] = {{&item, kOvJsArgAny, 0, {}},
                                    {&index, kOvJsArgI32, 0, {}},
                                    {&options_value, kOvJsArgAny, 1, {}}};
    options_value = quoll_create_undefined();
    quoll_value_t bound = Ov_JsAPI_BindArgs(count, args, args_of, 3, 0);
    if (quoll_value_is_error(bound)) return bound;
    OvJsSvgThis list;
    if (!prv_this(self, "TileList", &list)) return prv_illegal();
    OvJsSvgThis tile;
    if (!Ov_JsAPI_Svg_ResolveValue(item, &tile) || tile.view != list.view)
        return Ov_JsAPI_Error_ArgInvalidAt(0, "Invalid Item");
    Options options;
    quoll_value_t error = prv_options(options_value, &options);
    if (quoll_value_is_error(error)) return error;
    uint32_t flags = options.flags | (options.has_alignment ? 0 : kNoAlignment);
    (void)TileListWidget_InsertItem(list.view, prv_widget_offset(list.offset),
                                    prv_widget_offset(tile.offset), index,
                                    options.has_alignment ? options.alignment : kMiddle, flags);
    Ov_JsAPI_Svg_Invalidate();
    return quoll_create_undefined();
}

quoll_value_t prv_obtain_tile(const quoll_value_t, const quoll_value_t self,
                              const quoll_value_t args[], const uint32_t count) {
    char *name = nullptr;
    const tOvJsArgSpec arg = {&name, kOvJsArgStringAlloc, 0, {}};
    quoll_value_t bound = Ov_JsAPI_BindArgs(count, args, &arg, 1, 0);
    if (quoll_value_is_error(bound)) return bound;
    OvJsSvgThis list;
    if (!prv_this(self, "TileList", &list)) {
        Ov_Tolvaport_Free(name);
        return prv_illegal();
    }
    int32_t tile = TileListWidget_ObtainTile(list.view, prv_widget_offset(list.offset), name);
    Ov_Tolvaport_Free(name);
    if (tile == 0 || tile == kSvgmlNone) return quoll_create_null();
    if (!ev_in_view(list.view, tile)) {
        Ov_Gui_Glue_ReportError(kGravuInvalid, 0);
        return quoll_create_undefined();
    }
    return Ov_JsAPI_SvgAssoc_ElementValue(list.view, tile);
}

quoll_value_t prv_redraw(const quoll_value_t, const quoll_value_t self, const quoll_value_t[],
                         const uint32_t) {
    OvJsSvgThis list;
    if (!prv_this(self, "TileList", &list) && !prv_this(self, "VirtualTileList", &list))
        return prv_illegal();
    (void)TileListWidget_Redraw(list.view, prv_widget_offset(list.offset));
    Ov_JsAPI_Svg_Invalidate();
    return quoll_create_undefined();
}

quoll_value_t prv_length(const quoll_value_t, const quoll_value_t self, const quoll_value_t[],
                         const uint32_t) {
    OvJsSvgThis list;
    if (!prv_this(self, "TileList", &list) && !prv_this(self, "VirtualTileList", &list))
        return prv_illegal();
    return quoll_create_number(TileListWidget_GetLength(list.view, prv_widget_offset(list.offset)));
}

struct TileContext {
    quoll_value_t list;
    quoll_value_t configure;
    quoll_value_t info;
};

int prv_tile_configured(svgml *view, int32_t tile, int32_t, uint64_t user) {
    TileContext *context = (TileContext *)(uintptr_t)user;
    if (ev_in_view(view, tile)) {
        quoll_value_t object = Ov_JsAPI_SvgAssoc_ElementValue(view, tile);
        quoll_value_t args[2] = {object, context->info};
        Ov_JsAPI_Call(context->configure, context->list, args, 2);
        quoll_release_value(object);
    } else {
        Ov_Gui_Glue_ReportError(kGravuInvalid, 0);
    }
    return 0;
}

// Called by the widget when a row of the virtual list needs a tile.
int prv_tile_needed(svgml *view, int32_t list, int32_t index, uint64_t user) {
    quoll_value_t list_object = (quoll_value_t)user;
    // The list's own object must still be bound to this list.
    tOvJsSvgAssoc *assoc = Ov_JsAPI_SvgAssoc_Find(view, list);
    if (!assoc || assoc->object != list_object) return 0;
    quoll_value_t delegate = Ov_JsAPI_GetNamed(list_object, "delegate");
    quoll_value_t get_info = quoll_value_is_object(delegate)
                                 ? Ov_JsAPI_GetNamed(delegate, "getTileInfo")
                                 : quoll_create_undefined();
    quoll_value_t configure = quoll_value_is_object(delegate)
                                  ? Ov_JsAPI_GetNamed(delegate, "configureTile")
                                  : quoll_create_undefined();
    quoll_release_value(delegate);
    if (quoll_value_is_undefined(get_info) || quoll_value_is_undefined(configure)) {
        quoll_release_value(get_info);
        quoll_release_value(configure);
        return 0;
    }
    quoll_value_t row = quoll_create_number(index);
    quoll_value_t info = quoll_call_function(get_info, list_object, &row, 1);
    quoll_release_value(row);
    quoll_release_value(get_info);
    if (quoll_value_is_error(info)) Ov_JsAPI_PrintUnhandled(info);
    quoll_value_t type =
        quoll_value_is_object(info) ? Ov_JsAPI_GetNamed(info, "type") : quoll_create_undefined();
    if (quoll_value_is_error(info) || quoll_value_is_undefined(info) ||
        quoll_value_is_undefined(type)) {
        quoll_release_value(type);
        quoll_release_value(info);
        quoll_release_value(configure);
        return 0;
    }
    char pool[kPoolNameSize];
    Ov_JsAPI_ToStringEllipsis(type, pool, sizeof pool, false);
    quoll_release_value(type);
    TileContext *context = (TileContext *)Ov_Tolvaport_Malloc(sizeof(TileContext));
    if (!context) {
        quoll_release_value(info);
        quoll_release_value(configure);
        return 0;
    }
    context->list = quoll_acquire_value(list_object);
    context->configure = configure;
    context->info = info;
    // The widget configures the tile before it returns (or refuses without calling back), so
    // the context is given back here in both cases.
    (void)TileListWidget_ProvidePoolTile(view, list, index, pool, prv_tile_configured,
                                         (uint64_t)(uintptr_t)context);
    quoll_release_value(context->list);
    quoll_release_value(context->configure);
    quoll_release_value(context->info);
    Ov_Tolvaport_Free(context);
    return 0;
}

quoll_value_t prv_set_length(const quoll_value_t, const quoll_value_t self,
                             const quoll_value_t args[], const uint32_t count) {
    int32_t n = 0;
    const tOvJsArgSpec arg = {&n, kOvJsArgI32, 0, {}};
    quoll_value_t bound = Ov_JsAPI_BindArgs(count, args, &arg, 1, kOvJsBindSetter);
    if (quoll_value_is_error(bound)) return bound;
    OvJsSvgThis list;
    if (!prv_this(self, "VirtualTileList", &list)) return prv_illegal();
    int32_t list_offset = prv_widget_offset(list.offset);
    if (n == 0) {
        // The tiles go back to their pools: their elements are gone for the script.
        int32_t index = 0;
        for (int32_t item = TileListWidget_GetFirstItem(list.view, list_offset, &index); item;
             item = TileListWidget_GetNextItem(list.view, list_offset, item)) {
            quoll_value_t children = Ov_JsAPI_SvgQuery_Children(list.view, item);
            uint32_t length = quoll_get_array_length(children);
            for (uint32_t i = 0; i < length; i++) {
                quoll_value_t child = quoll_get_property_by_index(children, i);
                Ov_JsAPI_SvgAssoc_Destroy(Ov_JsAPI_SvgAssoc_FromValue(child));
                quoll_release_value(child);
            }
            quoll_release_value(children);
            Ov_JsAPI_SvgAssoc_Destroy(Ov_JsAPI_SvgAssoc_Find(list.view, item));
        }
    }
    (void)TileListWidget_SetVirtualLength(list.view, list_offset, n, 0, prv_tile_needed,
                                          (uint64_t)list.assoc->object);
    Ov_JsAPI_Svg_Invalidate();
    return quoll_create_undefined();
}

template <bool First>
quoll_value_t prv_visible(const quoll_value_t, const quoll_value_t self, const quoll_value_t[],
                          const uint32_t) {
    OvJsSvgThis list;
    if (!prv_this(self, "VirtualTileList", &list)) return prv_illegal();
    int32_t first = 0, last = 0;
    (void)TileListWidget_GetVisibleRange(list.view, prv_widget_offset(list.offset), &first, &last);
    return quoll_create_number(First ? first : last);
}

quoll_value_t prv_update_tile(const quoll_value_t, const quoll_value_t self, const quoll_value_t[],
                              const uint32_t) {
    OvJsSvgThis list;
    if (!prv_this(self, "VirtualTileList", &list)) return prv_illegal();
    return quoll_create_undefined();
}

quoll_value_t prv_list_ctor(const quoll_value_t, const quoll_value_t self, const quoll_value_t[],
                            const uint32_t) {
    Ov_JsAPI_DefineAccessor(self, "length", prv_length, nullptr);
    return quoll_create_undefined();
}

quoll_value_t prv_virtual_ctor(const quoll_value_t, const quoll_value_t self, const quoll_value_t[],
                               const uint32_t) {
    Ov_JsAPI_DefineAccessor(self, "length", prv_length, prv_set_length);
    Ov_JsAPI_DefineAccessor(self, "firstVisibleTile", prv_visible<true>, nullptr);
    Ov_JsAPI_DefineAccessor(self, "lastVisibleTile", prv_visible<false>, nullptr);
    return quoll_create_undefined();
}

// ---- items

enum ItemCall : uint32_t { kRemove, kAlign, kHide, kShow };

template <ItemCall C, bool Virtual>
quoll_value_t prv_item(const quoll_value_t, const quoll_value_t self, const quoll_value_t args[],
                       const uint32_t count) {
    if (C == kAlign && count == 0) return Ov_JsAPI_Error_NotEnoughArguments();
    OvJsSvgThis item;
    if (!prv_this(self, Virtual ? "VirtualTileListItem" : "TileListItem", &item))
        return prv_illegal();
    int32_t list = 0, tile = 0, index = 0;
    if (TileListWidget_FindFromElement(item.view, &list, &tile, &index,
                                       prv_widget_offset(item.offset)) != 0 ||
        list == 0)
        return quoll_create_undefined();
    Options options;
    quoll_value_t error = prv_options(count ? args[0] : quoll_create_undefined(), &options);
    if (quoll_value_is_error(error)) return error;
    int32_t element = prv_widget_offset(item.offset);
    switch (C) {
    case kRemove:
        (void)TileListWidget_RemoveItem(item.view, list, element, options.flags | kNoAlignment);
        break;
    case kAlign:
        if (!options.has_alignment)
            return Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "options has no alignment property");
        (void)TileListWidget_AlignItem(item.view, list, element, options.alignment,
                                       options.flags & kNoAnimation);
        break;
    case kHide:
        (void)TileListWidget_HideItem(item.view, list, element, options.flags | kNoAlignment);
        break;
    case kShow:
        (void)TileListWidget_ShowItem(item.view, list, element,
                                      options.has_alignment ? options.alignment : kMiddle,
                                      options.flags | (options.has_alignment ? 0 : kNoAlignment));
        break;
    }
    Ov_JsAPI_Svg_Invalidate();
    return quoll_create_undefined();
}

void prv_set_number(quoll_value_t event, const char *name, int64_t value) {
    quoll_value_t number = quoll_create_number((double)(int32_t)value);
    Ov_JsAPI_DefineReadOnly(event, name, number);
    quoll_release_value(number);
}

} // namespace

const char *Ov_JsAPI_SvgTileList_ClassForList(svgml *view, int32_t offset) {
    return prv_is_virtual(view, offset) ? "VirtualTileList" : "TileList";
}

const char *Ov_JsAPI_SvgTileList_ClassForItem(svgml *view, int32_t offset) {
    int32_t list = 0, tile = 0, index = 0;
    if (TileListWidget_FindFromElement(view, &list, &tile, &index, prv_widget_offset(offset)) !=
            0 ||
        list == 0)
        return "TileListItem";
    return prv_is_virtual(view, list) ? "VirtualTileListItem" : "TileListItem";
}

quoll_value_t Ov_JsAPI_SvgTileList_ListEvent(tOvJsSvgAssoc *assoc, int32_t code, int64_t a1,
                                             int64_t a2, int64_t a3) {
    if (code != kEvForward && code != kEvBackward) return quoll_create_undefined();
    if (!Ov_JsAPI_SvgWidget_IsInstance(assoc->object, "VirtualTileList") &&
        !Ov_JsAPI_SvgWidget_IsInstance(assoc->object, "TileList"))
        return quoll_create_undefined();
    quoll_value_t event = quoll_create_object();
    quoll_value_t type = Ov_JsAPI_String(code == kEvForward ? "listforward" : "listbackward");
    Ov_JsAPI_SetNamed(event, "type", type);
    quoll_release_value(type);
    prv_set_number(event, "first", a1);
    prv_set_number(event, "middle", a2);
    prv_set_number(event, "last", a3);
    return event;
}

void Ov_JsAPI_SvgTileList_InitClasses(quoll_value_t container, quoll_value_t holder) {
    quoll_value_t list = Ov_JsAPI_Svg_DefineClass(holder, "TileList", container, prv_list_ctor);
    Ov_JsAPI_Svg_DefineMethod(list, "insert", prv_insert);
    Ov_JsAPI_Svg_DefineMethod(list, "obtainTile", prv_obtain_tile);
    Ov_JsAPI_Svg_DefineMethod(list, "redraw", prv_redraw);
    quoll_release_value(list);
    quoll_value_t virtual_list =
        Ov_JsAPI_Svg_DefineClass(holder, "VirtualTileList", container, prv_virtual_ctor);
    Ov_JsAPI_Svg_DefineMethod(virtual_list, "updateTile", prv_update_tile);
    Ov_JsAPI_Svg_DefineMethod(virtual_list, "redraw", prv_redraw);
    quoll_release_value(virtual_list);
    quoll_value_t item = Ov_JsAPI_Svg_DefineClass(holder, "TileListItem", container, nullptr);
    Ov_JsAPI_Svg_DefineMethod(item, "remove", prv_item<kRemove, false>);
    Ov_JsAPI_Svg_DefineMethod(item, "align", prv_item<kAlign, false>);
    Ov_JsAPI_Svg_DefineMethod(item, "hide", prv_item<kHide, false>);
    Ov_JsAPI_Svg_DefineMethod(item, "show", prv_item<kShow, false>);
    quoll_release_value(item);
    quoll_value_t virtual_item =
        Ov_JsAPI_Svg_DefineClass(holder, "VirtualTileListItem", container, nullptr);
    Ov_JsAPI_Svg_DefineMethod(virtual_item, "align", prv_item<kAlign, true>);
    if (!Ov_JsAPI_Version_IsSupportedByApp(&kOvJsApiVersion_4_0_0)) {
        Ov_JsAPI_Svg_DefineMethod(virtual_item, "hide", prv_item<kHide, true>);
        Ov_JsAPI_Svg_DefineMethod(virtual_item, "show", prv_item<kShow, true>);
    }
    quoll_release_value(virtual_item);
}

// Records of the markup layer: element and attribute codes, value types, the packed element
// record, content buffers, documents, views and element handles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "toolkit/gravulib/gravu_status.h"

struct GravuInstance;
struct svgml;
struct SvgmlParser;

// An element code: bits 0-5 the row of the element table, bits 8-17 the groups and kind marks.
typedef uint32_t GravuElementCode;
// An attribute code: id (0-7), value type (8-12), group (13-15), record position (16-24),
// styled-flag position (25-30) and bit 31 for a full descriptor.
typedef uint32_t GravuAttributeCode;
// A colour 0xAABBGGRR; markup colours carry 0 in the top byte.
typedef uint32_t GravuColor;
// A length: pixels in bits 0-15, a percentage in bits 16-27, bit 29 relative.
typedef int32_t GravuLength;
// An element handle: slot index in bits 0-15, the slot's generation in bits 16-29.
typedef uint32_t GravuHandle;

// The value types of attributes (bits 8-12 of an attribute code).
enum GravuValueType : uint32_t {
    kGravuTypeUntyped = 0,
    kGravuTypeEnum = 1,
    kGravuTypeShort = 2,
    kGravuTypeInt = 3,
    kGravuTypeEvent = 4,
    kGravuTypeColor = 5,
    kGravuTypeFixed = 6,
    kGravuTypeLength = 7,
    kGravuTypeName = 8,
    kGravuTypeValue = 9,
    kGravuTypeDuration = 10,
    kGravuTypeEventSet = 11,
    kGravuTypeKeycode = 12,
    kGravuTypeTranslate = 13,
    kGravuTypeRotate = 14,
    kGravuTypeScale = 15,
    kGravuTypeTransform = 16,
    kGravuTypeEasing = 17,
    kGravuTypeShortFixed = 18,
    kGravuTypeTrigger = 19,
    kGravuTypeType = 20,
};
constexpr uint32_t kGravuTypeCount = 21;

// "No element", "unset" and "not found" everywhere in the markup layer.
constexpr int32_t kSvgmlNone = (int32_t)0x80000000;
constexpr uint32_t kSvgmlUnset32 = 0x80000000u;
constexpr uint32_t kSvgmlInherit32 = 0xc0000000u;
constexpr uint32_t kSvgmlNone32 = 0xe0000000u;
constexpr uint16_t kSvgmlUnset16 = 0x8000;
constexpr uint16_t kSvgmlInherit16 = 0xc000;
constexpr uint16_t kSvgmlNone16 = 0xe000;
constexpr uint8_t kSvgmlUnset8 = 0x80;
constexpr uint8_t kSvgmlInherit8 = 0xc0;
constexpr uint8_t kSvgmlNone8 = 0xe0;
constexpr int32_t kSvgmlLengthInherit = 0x40000000;
constexpr int32_t kSvgmlLengthRelative = 0x20000000;
constexpr int64_t kSvgmlNoTime = INT64_MIN;

// Element codes (low 18 bits of the kind word).
enum : GravuElementCode {
    kElemA = 0x21401,
    kElemAnimate = 0xf02,
    kElemAnimateColor = 0xf03,
    kElemAnimateMove = 0xf04,
    kElemAnimateTransform = 0xf05,
    kElemArc = 0x23406,
    kElemAudio = 0x20507,
    kElemCanvas = 0x27408,
    kElemCircle = 0x23409,
    kElemDefs = 0x140a,
    kElemG = 0x2740b,
    kElemGradientArc = 0x3340c,
    kElemGradientRect = 0x3340d,
    kElemImage = 0x2340e,
    kElemKeymap = 0x2140f,
    kElemLine = 0x23410,
    kElemLink = 0x1411,
    kElemMask = 0x7412,
    kElemRect = 0x23413,
    kElemSection = 0x20414,
    kElemSet = 0x1415,
    kElemStyle = 0x16,
    kElemSvg = 0x27417,
    kElemSymbol = 0x7418,
    kElemText = 0x2f419,
    kElemTextArea = 0x2f41b,
    kElemTref = 0x2141c,
    kElemUse = 0x2741d,
    kElemVar = 0x2041e,
    kElemAnimateEnum = 0xd1f,
    kElemAnimateFixed = 0xf20,
    kElemAnimateShortFixed = 0xf21,
    kElemAnimateLength = 0xf22,
    kElemAnimateShort = 0xf23,
    kElemAnimateRotate = 0xd24,
    kElemAnimateScale = 0xd25,
    kElemAnimateTranslate = 0xd26,
    kElemUseMask = 0x7427,
};
constexpr uint32_t kElemCodeMask = 0x3ffff;
constexpr uint32_t kElemRowMask = 0x3f;
constexpr uint32_t kElemRowCount = 39;

// Group and kind bits of an element code.
enum : uint32_t {
    kGroupBitTiming = 0x100,
    kKindBitInterpolates = 0x200,
    kGroupBitNamed = 0x400,
    kKindBitAnimation = 0x800,
    kGroupBitInteraction = 0x1000,
    kGroupBitPresentation = 0x2000,
    kGroupBitTextStyle = 0x4000,
    kGroupBitTextLayout = 0x8000,
    kGroupBitGradient = 0x10000,
    kKindBitContent = 0x20000,
};

// Kind word bits above the element code: the parser's view of the element (24-26) and the
// apply-style mode (28-29: 0 at-parse, 1 at-use, 2 at-load, 3 not given).
enum : uint32_t {
    kKindStartTag = 0x1000000,
    kKindSelfClosed = 0x7000000,
    kKindSelfClosedTest = 0x3000000,
    kKindClosed = 0x4000000,
    kKindApplyStyleShift = 28,
    kKindApplyStyleMask = 0x30000000,
};
enum : uint32_t {
    kApplyAtParse = 0,
    kApplyAtUse = 1,
    kApplyAtLoad = 2,
    kApplyNotGiven = 3,
};

// Positions in the element record.
enum : uint32_t {
    kPosKind = 0,
    kPosParent = 4,
    kPosSubtree = 8,
    kPosRecordSize = 12,
    kPosId = 14,
    kPosNs = 16,
    kPosClass = 18,
    // interaction
    kPosType = 20,
    kPosShortcut = 22,
    kPosFocusable = 24,
    kPosPointerEvents = 25,
    kPosSystemEvents = 26,
    kPosScriptEvents = 27,
    kPosCursor = 28,
    // presentation
    kPosDisplay = 29,
    kPosLayer = 30,
    kPosBrightness = 32,
    kPosOpacity = 34,
    kPosFillOpacity = 36,
    kPosFilter = 38,
    kPosFill = 40,
    kPosMask = 44,
    kPosVisibility = 46,
    // text style
    kPosFontWeight = 47,
    kPosFontFamily = 48,
    kPosFontSize = 50,
    kPosMinFontSize = 52,
    kPosFontStepSize = 54,
    kPosLineIncrement = 56,
    kPosTextDecoration = 58,
    // text layout
    kPosTextAnchor = 59,
    kPosLetterSpacing = 76,
    kPosTextLength = 78,
    kPosFitSize = 80,
    kPosStoredLength = 84,
    kPosTextOverflow = 87,
    kPosWritingMode = 88,
    // animation timing
    kPosTarget = 20,
    kPosBeginTime = 24,
    kPosEndTime = 32,
    kPosBegin = 40,
    kPosBeginOffset = 44,
    kPosDur = 48,
    kPosEnd = 52,
    kPosEndOffset = 56,
    kPosRepeatDur = 60,
    kPosAttributeName = 64,
    kPosRepeatCount = 68,
    kPosRepeatsDone = 70,
    kPosFinal = 72,
    kPosRunState = 73,
    kPosAnimFlags = 74,
    kPosAttributeType = 75,
    kPosEasing = 76,
    // containers (svg, use, canvas, mask, symbol, useMask)
    kPosOverflow = 59,
    kPosBoxX = 60,
    kPosBoxY = 64,
    kPosBoxWidth = 68,
    kPosBoxHeight = 72,
    kPosMode = 76,
    kPosValue = 80,
    kPosSurface = 84,
    kPosViewportFill = 88,
    kPosCacheMarks = 92,
    kPosDataBinding = 98,
    kPosDataSize = 100,
    kPosRenderingHint = 102,
    kPosViewportOrientation = 103,
    kPosDataBlock = 104,
    // g
    kPosTransform = 60,
    kPosGroupMode = 100,
    kPosGroupValue = 104,
    // text and textArea
    kPosTextX = 60,
    kPosTextY = 64,
    kPosTextWidth = 68,
    kPosTextHeight = 72,
    kPosTextCapacity = 82,
    kPosTextFlags = 86,
    kPosTextInkWidth = 90,
    kPosTextAdvance = 92,
    kPosTextBuffer = 98,
    kPosAreaDisplayAlign = 89,
    kPosAreaBaseline = 90,
    kPosAreaRows = 92,
    kPosAreaCachedRows = 96,
    kPosAreaCachedValue = 94,
    kPosAreaBuffer = 103,
    // image
    kPosImageLoad = 47,
    kPosImageRef = 64,
    kPosImageHref = 72,
    // others
    kPosAHref = 40,
    kPosAudioHref = 80,
    kPosSetHref = 32,
    kPosSetAttributeName = 128,
    kPosSetTo = 168,
    kPosLinkRel = 29,
    kPosTrefTarget = 36,
    kPosVarValue = 20,
};

// The record of one `text` or `textArea` keeps these flag bits at kPosTextFlags.
enum : uint8_t {
    kTextFlagCollected = 1, // text collected by the parser in this parse
    kTextFlagLineTable = 2, // a line table follows the buffer (textArea)
};

constexpr uint32_t kSvgmlBufferSize = 20000; // content buffers grow in steps of this size
constexpr uint32_t kSvgmlMaxRecord = 20000;
constexpr uint32_t kSvgmlNameLimit = 65280; // name references stay below 0xff00
constexpr uint32_t kSvgmlFirstOffset = 4;

// Little-endian field access inside packed records; fields need not be aligned.
inline uint8_t svgml_u8(const uint8_t *r, uint32_t pos) {
    return r[pos];
}
inline int8_t svgml_i8(const uint8_t *r, uint32_t pos) {
    return (int8_t)r[pos];
}
inline uint16_t svgml_u16(const uint8_t *r, uint32_t pos) {
    uint16_t v;
    memcpy(&v, r + pos, 2);
    return v;
}
inline int16_t svgml_i16(const uint8_t *r, uint32_t pos) {
    return (int16_t)svgml_u16(r, pos);
}
inline uint32_t svgml_u32(const uint8_t *r, uint32_t pos) {
    uint32_t v;
    memcpy(&v, r + pos, 4);
    return v;
}
inline int32_t svgml_i32(const uint8_t *r, uint32_t pos) {
    return (int32_t)svgml_u32(r, pos);
}
inline int64_t svgml_i64(const uint8_t *r, uint32_t pos) {
    int64_t v;
    memcpy(&v, r + pos, 8);
    return v;
}
inline void svgml_set_u8(uint8_t *r, uint32_t pos, uint8_t v) {
    r[pos] = v;
}
inline void svgml_set_u16(uint8_t *r, uint32_t pos, uint16_t v) {
    memcpy(r + pos, &v, 2);
}
inline void svgml_set_u32(uint8_t *r, uint32_t pos, uint32_t v) {
    memcpy(r + pos, &v, 4);
}
inline void svgml_set_i64(uint8_t *r, uint32_t pos, int64_t v) {
    memcpy(r + pos, &v, 8);
}

// The element header.
inline uint32_t element_kind(const uint8_t *r) {
    return svgml_u32(r, kPosKind);
}
inline GravuElementCode element_code(const uint8_t *r) {
    return element_kind(r) & kElemCodeMask;
}
inline int32_t element_parent(const uint8_t *r) {
    return svgml_i32(r, kPosParent);
}
inline uint32_t element_subtree(const uint8_t *r) {
    return svgml_u32(r, kPosSubtree);
}
inline uint16_t element_record_size(const uint8_t *r) {
    return svgml_u16(r, kPosRecordSize);
}
inline uint32_t element_apply_style(const uint8_t *r) {
    return (element_kind(r) & kKindApplyStyleMask) >> kKindApplyStyleShift;
}
inline bool element_is_closed(const uint8_t *r) {
    return (element_kind(r) & kKindClosed) != 0;
}
inline bool element_self_closed(const uint8_t *r) {
    return (element_kind(r) & kKindSelfClosedTest) == kKindSelfClosedTest;
}
inline bool code_has(GravuElementCode code, uint32_t bits) {
    return (code & bits) == bits;
}

// Callbacks a view keeps. Times are instance milliseconds.
typedef int (*GravuViewEventCallback)(svgml *view, int32_t source, int32_t target, int64_t time,
                                      int32_t event, intptr_t arg1, intptr_t arg2, intptr_t arg3);
typedef int (*GravuHostEventFunction)(svgml *view, int32_t event, intptr_t argument);
typedef int (*GravuPostEventFunction)(svgml *view, int32_t source, int32_t target, int64_t time,
                                      int32_t event, intptr_t arg1, intptr_t arg2, intptr_t arg3);
typedef void (*GravuTraceHook)(svgml *view, int32_t source, int32_t target, int64_t time,
                               int32_t event, intptr_t arg1, intptr_t arg2, intptr_t arg3);

// One content buffer of a view's chain; buffers hold consecutive offset ranges in chain order.
struct svgmlbuffer {
    svgmlbuffer *next;
    svgmlbuffer *prev;
    uint32_t flags; // kBufferOwnsData
    uint32_t scratch;
    int32_t first;    // offset of the first byte held
    int32_t used;     // bytes in use
    int32_t capacity; // a multiple of 20000
    uint8_t *data;
};
enum : uint32_t { kBufferOwnsData = 1 };

// Remembered element offsets of the event layer (focus, pressed and pointer targets).
constexpr int kSvgmlRememberedCount = 5;

// The event layer's pointer state of a document: the press and pressed codes of the remembered
// press target and pressed element, press time and position, the last pointer phase and flags.
struct SvgmlPressState {
    int32_t target_code;
    int32_t pressed_code;
    int64_t time;
    int32_t x, y;
    int32_t phase;
    uint8_t handled;
    uint8_t hover_suspended;
    uint8_t hover_pending;
    uint8_t ended;
};

// The document of a view.
struct svgmlumem {
    char path[256]; // the view's resolved name
    int32_t read_error;
    int32_t width;
    int32_t height;
    uint64_t serial;
    void *client_data;
    GravuViewEventCallback view_event;
    GravuHostEventFunction host_event;
    GravuPostEventFunction post_event;
    GravuTraceHook trace_hook;
    int64_t destroy_deadline;
    int64_t animation_deadline;
    int32_t remembered[kSvgmlRememberedCount];
    int32_t pointer_x;
    int32_t pointer_y;
    // A cache image whose bytes the document borrows (cache entry or mapped file).
    int32_t image_base;
    const uint8_t *image;
    uint32_t image_size;
    void *image_entry;
    // Name buffers: read-only names of a cache image, then the document's own names.
    uint32_t rom_size;
    const uint8_t *rom;
    uint32_t ram_capacity;
    uint32_t ram_used;
    uint8_t *ram;
    int32_t style_head;  // the last `style` element read
    uint16_t script_ref; // name of the script a `javascript` link named
    SvgmlParser *parser;
    char *writer_scratch;
    uint32_t writer_scratch_size;
    uint32_t bytes_inserted;
    uint32_t bytes_deleted;
    uint32_t bytes_moved;
    // Press state of the event layer beside the remembered offsets (zero when created).
    SvgmlPressState press;
    // The app's event filter: sees the events of elements with script events first.
    GravuViewEventCallback view_filter;
};

// One slot of the handle table.
struct GravuHandleSlot {
    svgml *view; // null when free
    svgmlbuffer *buffer;
    int32_t offset; // kSvgmlNone: no element
    uint16_t generation;
    uint16_t flags; // kSlotLocked, kSlotInUse, kSlotGrab
    uint16_t next;
    uint16_t prev;
};
enum : uint16_t { kSlotLocked = 1, kSlotInUse = 2, kSlotGrab = 4 };

constexpr int kSvgmlContentPointers = 5;

// Element handle slots shared by all views of an instance. Slots 0 to 3 are not handles: slot 0
// answers invalid handles, slots 1 to 3 head the free, ordinary and grab lists.
struct GravuHandleContext {
    GravuInstance *instance;
    uint64_t serial_counter;
    uint8_t **content_pointers[kSvgmlContentPointers];
    uint32_t content_pointer_count;
    uint32_t slot_count;
    GravuHandleSlot *slots;
};

// A view: one loaded markup file in its instance's view list (bottom to top).
struct svgml {
    svgml *above;
    svgml *below;
    GravuInstance *instance;
    svgmlumem *doc;
    svgmlbuffer *last_buffer;
    GravuHandleContext *handles;
    uint32_t open_flags;
    uint32_t state;
    int32_t first;
    int32_t end;
};

// Open flags.
enum : uint32_t {
    kOpenAppView = 0x1,
    kOpenDefinitions = 0x2,
    kOpenMainView = 0x4,
    kOpenReadOnly = 0x8,
    kOpenNoReset = 0x10,
    kOpenContiguous = 0x20,
    kOpenKeep40 = 0x40,
    kOpenDataOnly = 0x80,
    kOpenViewOnly = 0x10000,
    kOpenTryCache = 0x20000,
    kOpenAnimationsAtEnd = 0x40000,
    kOpenNoUnloadAnimations = 0x80000,
    kOpenPlaceAbove = 0x100000,
    kOpenKeep1000000 = 0x1000000,
};

// State flags.
enum : uint32_t {
    kStateMapped = 0x1,
    kStateBorrowed = 0x2,
    kStateParsing = 0x4,
    kStateLoading = 0x8,
    kStateCloseRequested = 0x10,
    kStateFragmented = 0x20,
    kStateUnloading = 0x40,
    kStateFailed = 0x80,
    kStateCovered = 0x100,
    kStateC = 0x200,
    kStateA = 0x400,
    kStateHasContent = 0x10000, // r
    kStateWindowed = 0x20000,   // w
    kStateModifiable = 0x40000, // m
    kStateAnimated = 0x80000,   // a
    kStateDrawn = 0x100000,     // d
    kStateOpaque = 0x200000,    // o
    kStateEvents = 0x400000,    // e
    kStateListedC = 0x800000,   // c
    kStateListedA = 0x1000000,  // a
    kStateDerivedMask = 0x1ff0000,
};

// Events the markup layer itself sends or triggers.
enum : int32_t {
    kEventClick = 10,
    kEventPreload = 33,
    kEventLoad = 35,
    kEventUnload = 36,
    kEventReload = 37,
    kEventOrientate = 38,
    kEventPause = 40,
    kEventResume = 41,
    kEventAnimationStart = 42,
    kEventAnimationEnd = 43,
    kEventAnimationIteration = 44,
};

// The toolkit glue's part of an app's GUI context: window, locale, callbacks, timers and pools.
#pragma once

#include <cstdint>

struct GravuInstance;
struct sOvGuiLattixCtx;

// Timers and host callbacks of one app.
constexpr uint32_t kOvGuiGlueTimerSlots = 32;
constexpr uint32_t kOvGuiLattixPoolCount = 4;
constexpr uint32_t kOvGuiLattixGlyphPool = 3;
// Bytes of the glyph pool per glyph of the glyph cache's capacity.
constexpr uint64_t kOvGuiLattixGlyphPoolBytesPerGlyph = 700;
constexpr uint64_t kOvGuiLattixDefaultGlyphCapacity = 100;
constexpr uint64_t kOvGuiLattixDefaultKernCapacity = 200;
// Private bytes of the glue after the callback slots, zeroed when the context is created.
constexpr uint32_t kOvGuiGluePrivateBytes = 64;

typedef void (*tOvGuiGlueTimerCallback)(GravuInstance *instance, uint32_t time_ms, uint32_t value);
typedef int (*tOvGuiGlueRunFunction)(GravuInstance *instance, void *argument);

// The host callbacks that the toolkit start registers, one slot each.
typedef int (*tOvGuiGlueTeardownCb)(GravuInstance *instance, uint32_t tick);
typedef int (*tOvGuiGlueSystemCommandCb)(GravuInstance *instance, uint32_t tick, uint64_t code);
typedef int (*tOvGuiGlueDrawCb)(GravuInstance *instance, uint32_t time_ms);
typedef int (*tOvGuiGlueKeyCb)(GravuInstance *instance, uint32_t tick, uint32_t code, uint32_t a,
                               uint32_t b);
typedef int (*tOvGuiGluePointerButtonCb)(GravuInstance *instance, uint32_t time_ms, uint32_t button,
                                         uint32_t state, int32_t x, int32_t y);
typedef int (*tOvGuiGluePointerCb)(GravuInstance *instance, uint32_t time_ms, int32_t x, int32_t y);
typedef int (*tOvGuiGlueScreenSizeCb)(GravuInstance *instance, int32_t width, int32_t height);
typedef int (*tOvGuiGlueRunCb)(GravuInstance *instance, uint32_t tick,
                               tOvGuiGlueRunFunction function, void *argument);

struct sOvGuiGlueTimer {
    uint64_t deadline; // a u32 millisecond time
    uint64_t value;
    tOvGuiGlueTimerCallback callback; // none: the slot is free
};

// The twelve slots, in this order; an exit clears all but the last.
struct sOvGuiGlueCallbacks {
    tOvGuiGlueTeardownCb teardown;
    tOvGuiGlueSystemCommandCb system_command;
    tOvGuiGlueDrawCb draw;
    tOvGuiGlueKeyCb char_key_down;
    tOvGuiGlueKeyCb char_key_up;
    tOvGuiGlueKeyCb key_down;
    tOvGuiGlueKeyCb key_up;
    tOvGuiGluePointerButtonCb pointer_button;
    tOvGuiGluePointerCb pointer_drag;
    tOvGuiGluePointerCb pointer_move;
    tOvGuiGlueScreenSizeCb screen_size;
    tOvGuiGlueRunCb run;
};

// A free block of a pool; free blocks are kept in address order so neighbours merge.
struct sOvGuiLattixFreeBlock {
    sOvGuiLattixFreeBlock *next;
    uint64_t size;
};

struct sOvGuiLattixPool {
    int8_t index; // 0..3
    sOvGuiLattixCtx *owner;
    sOvGuiLattixFreeBlock *first_free;
    uint64_t size;
};

// The glue's fields of the app's GUI context. The app framework's `AppCommon` starts with this
// record, so the app-context pointer of an instance is also a pointer to it.
struct sOvGuiLattixCtx {
    uint32_t locale;          // packed locale code
    const void *string_table; // the app's loaded string table (freed by the deinit)
    int32_t window;           // the app window's handle
    uint32_t key_modifiers;   // of the last key message
    uint32_t pointer_released;
    sOvGuiGlueTimer timers[kOvGuiGlueTimerSlots];
    sOvGuiGlueCallbacks callbacks;
    uint8_t private_block[kOvGuiGluePrivateBytes];
    int32_t app_queue; // target of the posted app events
    uint32_t process_id;
    sOvGuiLattixPool pools[kOvGuiLattixPoolCount];
    uint32_t pool_in_use[kOvGuiLattixPoolCount];
    uint32_t pool_peak[kOvGuiLattixPoolCount];
    uint64_t glyph_capacity;
    uint64_t kern_capacity;
};

// Carves the four pools (0: the given block; 1: the context's tail; 2: the large buffer less the
// glyph pool; 3: the last glyph capacity x 700 bytes of the large buffer), stores queue and
// process id and clears the glue's fields. A missing context or large buffer, or a large buffer
// smaller than the glyph pool, is fatal. A glyph or kerning capacity of 0 takes the default.
void OvGui_LattixCtx_Init(sOvGuiLattixCtx *context, uint64_t glyph_capacity, uint64_t kern_capacity,
                          uint64_t pool0_size, void *pool0_block, uint64_t pool1_size,
                          void *pool1_block, uint64_t large_size, void *large_block,
                          int32_t app_queue, uint32_t process_id);
// Frees the app's string table through the toolkit's free call of the instance.
void OvGui_LattixCtx_Deinit(sOvGuiLattixCtx *context, GravuInstance *instance);
// Zeroes the glue's private block (when the app framework creates the context).
void OvGui_LattixCtx_ClearPrivate(sOvGuiLattixCtx *context);

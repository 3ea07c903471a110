// The toolkit instance record: one per app, the owner of its cache, graphics, views and loop.
#pragma once

#include <cstdint>

struct svgml;
struct GravuAssetCache;
struct GravuGraphics;
struct GravuRenderer;
struct GravuEventLoop;
struct GravuInstance;

// Every live instance carries this tag in its first word; accessors refuse any other value.
constexpr uint32_t kGravuInstanceTag = 0x100000b8;
// Element handle slots an instance starts with.
constexpr uint32_t kGravuDefaultHandleSlots = 32;

// Host callbacks kept in the record (none is set in this system but the lookups).
typedef void (*GravuTeardownCallback)(svgml *view_list, void *client_data);
typedef void (*GravuMessageCallback)(svgml *view_list, void *client_data, void *message);
// Resolves a widget type name to a reference above 0xff00 (0 when it names no widget type).
typedef uint16_t (*GravuNameLookup)(GravuInstance *instance, const char *name, void *out_record);
// Resolves a reference above 0xff00 back to its text; null when it names nothing.
typedef const char *(*GravuTextLookup)(GravuInstance *instance, uint16_t reference);

struct GravuInstance {
    uint32_t tag;
    uint8_t display_param5;
    int16_t display_param1; // x
    int16_t display_param2; // y
    int16_t display_param3; // width
    int16_t display_param4; // height
    int16_t display_param8; // colour depth given to the graphics context
    float scale;            // device scale; below 0.0001 it is taken as 1.0 when first used
    uint32_t flags;
    int64_t paused_total;  // ms the instance clock spent paused
    uint64_t frozen_clock; // the instance time while paused or stepped; 0 while running
    int16_t step_count;
    uint32_t display_param12; // frame repetitions of the draw test
    void *glue_block;
    GravuAssetCache *cache;
    GravuGraphics *graphics;
    GravuRenderer *renderer;
    svgml *view_list; // bottom-most view
    void *handle_context;
    GravuEventLoop *event_loop;
    void *user_data;
    void *app_context; // the host app's context (starts with its sOvGuiLattixCtx)
    void *client_data;
    GravuTeardownCallback teardown_callback;
    GravuMessageCallback message_callback;
    GravuNameLookup name_lookup;
    GravuTextLookup text_lookup;
    uint32_t display_param13; // element handle slots
    uint32_t frozen_at;       // the system tick when the clock was last frozen
};

// Flag bits of the instance.
enum : uint32_t {
    kGravuFlagEventHandles = 2, // event callbacks receive the element's handle
    kGravuFlagReaderTest = 10,  // tested by the markup reader
    kGravuFlagDrawTest = 11,    // repeat each frame display parameter 12 times, print statistics
    kGravuFlagTextLayout = 12,  // newer vertical placement of text lines
    kGravuFlagScript = 13,      // the instance serves a script
    kGravuFlagStatsFrame1 = 14, // one extra measured frame
    kGravuFlagStatsFrame2 = 15,
    kGravuFlagGrid = 17,         // draw an 8-pixel grid over the frame
    kGravuFlagDrawTestOnce = 20, // the draw test stops after one measurement
    kGravuFlagDocumentTest = 22, // tested by the document model
};

// True for a record that carries the instance tag.
bool gravu_instance_valid(const GravuInstance *instance);

// Flag bits: both answer the bit's mask value (the previous one for the setter); no tag check.
uint32_t set_instance_flag(GravuInstance *instance, uint32_t bit, bool on);
uint32_t test_instance_flag(const GravuInstance *instance, uint32_t bit);

// Stores display parameters 1..5, 8, 12 and 13; another code reports 22. Always 0.
int set_display_param(GravuInstance *instance, uint32_t code, int32_t value);

// Device pixels from toolkit pixels and back, rounded half up.
void scale_to_device(GravuInstance *instance, int32_t x, int32_t y, int32_t *out_x, int32_t *out_y);
void scale_from_device(GravuInstance *instance, int32_t x, int32_t y, int32_t *out_x,
                       int32_t *out_y);

// The instance clock: frozen while paused or stepped (10 ms per step), running otherwise.
uint64_t get_frozen_clock(GravuInstance *instance);
uint64_t step_clock(GravuInstance *instance, int32_t steps);
int get_wall_time(GravuInstance *instance, int64_t *out_seconds);

// One getter and setter per owner pointer. A getter answers null (and a setter 22) after
// reporting 22 for a record without the tag; a setter answers 0.
int set_cache(GravuInstance *instance, GravuAssetCache *cache);
GravuAssetCache *get_cache(GravuInstance *instance);
int set_graphics(GravuInstance *instance, GravuGraphics *graphics);
GravuGraphics *get_graphics(GravuInstance *instance);
int set_renderer(GravuInstance *instance, GravuRenderer *renderer);
GravuRenderer *get_renderer(GravuInstance *instance);
int set_view_list(GravuInstance *instance, svgml *view_list);
svgml *get_view_list(GravuInstance *instance);
int set_handle_context(GravuInstance *instance, void *handle_context);
void *get_handle_context(GravuInstance *instance);
int set_event_loop(GravuInstance *instance, GravuEventLoop *event_loop);
GravuEventLoop *get_event_loop(GravuInstance *instance);
int set_user_data(GravuInstance *instance, void *user_data);
void *get_user_data(GravuInstance *instance);
int set_app_context(GravuInstance *instance, void *app_context);
void *get_app_context(GravuInstance *instance);
int set_client_data(GravuInstance *instance, void *client_data);
void *get_client_data(GravuInstance *instance);
int set_teardown_callback(GravuInstance *instance, GravuTeardownCallback callback);
GravuTeardownCallback get_teardown_callback(GravuInstance *instance);
int set_message_callback(GravuInstance *instance, GravuMessageCallback callback);
GravuMessageCallback get_message_callback(GravuInstance *instance);
int set_name_lookup(GravuInstance *instance, GravuNameLookup lookup);
GravuNameLookup get_name_lookup(GravuInstance *instance);
int set_text_lookup(GravuInstance *instance, GravuTextLookup lookup);
GravuTextLookup get_text_lookup(GravuInstance *instance);

// The desktop has no pools to print: validates the instance; 0, or 22 with a report.
int print_pool_usage(GravuInstance *instance);
// Refuses the options of builds with extra features ("--autotest", "--create-rom-files") with
// a report each; 0.
int check_arguments(GravuInstance *instance, int count, const char *const *arguments);

// The toolkit instance record: tag-checked accessors, flags, display parameters and the clock.
#include "toolkit/glue/gravu_instance.h"

#include <cstring>

#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/gravulib/gravulib.h"
#include "vos/ov_vos_time.h"

namespace {

// Reads and changes the fields of a toolkit instance: option flags, display parameters, coordinate
// scale, a clock that can be frozen and stepped, and the pointers to its collaborators. Apart from
// the flag functions and check_arguments, the public functions that use an instance first test its
// tag, report a bad one through glue_error and return without touching it. The clock functions
// share frozen_clock, where 0 means the clock is running. Pointer setters store what they are
// given without releasing the previous value, so ownership stays with the callers.
constexpr float kMinScale = 0.0001f;
// One step moves the frozen clock by this many milliseconds.
constexpr int32_t kStepMs = 10;

// Where the option refusals are reported from, with their lines.
constexpr const char *kArgumentsSource = "source/gravu/libgravu/glue/glue_common";
constexpr int kAutotestLine = 620;
constexpr int kRomFilesLine = 631;

bool prv_checked(const GravuInstance *instance, GravuCaller where = GravuCaller::here()) {
    if (gravu_instance_valid(instance)) return true;
    glue_error(kGravuInvalid, kGravuNoCallerTag, where);
    return false;
}

// Writes the repaired scale back into the instance, so a scale of 0 becomes 1.0 for later readers
// too. This also keeps scale_from_device from dividing by zero.
float prv_scale(GravuInstance *instance) {
    if (instance->scale < kMinScale) instance->scale = 1.0f;
    return instance->scale;
}

} // namespace

bool gravu_instance_valid(const GravuInstance *instance) {
    // The null test must come first, as the tag is read through the pointer.
    return instance && instance->tag == kGravuInstanceTag;
}

// Returns the flag's former state as its mask, not as 1: for bit 3 that is 8 or 0. Only the low
// five bits of the number count, so 33 addresses bit 1. The instance is not checked here and must
// be valid.
uint32_t set_instance_flag(GravuInstance *instance, uint32_t bit, bool on) {
    uint32_t mask = 1u << (bit & 31);
    uint32_t previous = instance->flags & mask;
    if (on) {
        instance->flags |= mask;
    } else {
        instance->flags &= ~mask;
    }
    return previous;
}

// Test the result against zero; a set bit 5 comes back as 32.
uint32_t test_instance_flag(const GravuInstance *instance, uint32_t bit) {
    return instance->flags & (1u << (bit & 31));
}

// Refusals show only in the error report: the result is kGravuOk even for a bad instance or an
// unknown code. Values are narrowed to the field, so code 5 keeps the low 8 bits and 300 is stored
// as 44.
int set_display_param(GravuInstance *instance, uint32_t code, int32_t value) {
    if (!prv_checked(instance)) return kGravuOk;
    switch (code) {
    case 1:
        instance->display_param1 = (int16_t)value;
        break;
    case 2:
        instance->display_param2 = (int16_t)value;
        break;
    case 3:
        instance->display_param3 = (int16_t)value;
        break;
    case 4:
        instance->display_param4 = (int16_t)value;
        break;
    case 5:
        instance->display_param5 = (uint8_t)value;
        break;
    case 8:
        instance->display_param8 = (int16_t)value;
        break;
    case 12:
        instance->display_param12 = (uint32_t)value;
        break;
    case 13:
        instance->display_param13 = (uint32_t)value;
        break;
    default:
        glue_error(kGravuInvalid, kGravuNoCallerTag);
        break;
    }
    return kGravuOk;
}

void scale_to_device(GravuInstance *instance, int32_t x, int32_t y, int32_t *out_x,
                     int32_t *out_y) {
    if (!prv_checked(instance)) return;
    float scale = prv_scale(instance);
    // The cast drops the fraction, so adding 0.5 first rounds non-negative values to the nearest:
    // 3 at scale 1.5 is 4.5, plus 0.5 gives 5. Going back, 5 / 1.5 + 0.5 is about 3.83 and gives 3
    // again.
    if (out_x) *out_x = (int32_t)((float)x * scale + 0.5f);
    if (out_y) *out_y = (int32_t)((float)y * scale + 0.5f);
}

void scale_from_device(GravuInstance *instance, int32_t x, int32_t y, int32_t *out_x,
                       int32_t *out_y) {
    if (!prv_checked(instance)) return;
    float scale = prv_scale(instance);
    if (out_x) *out_x = (int32_t)((float)x / scale + 0.5f);
    if (out_y) *out_y = (int32_t)((float)y / scale + 0.5f);
}

uint64_t get_frozen_clock(GravuInstance *instance) {
    if (!prv_checked(instance)) return 0;
    return instance->frozen_clock;
}

// A nonzero count freezes the clock if it is running and then moves it; 0 lets it run again.
// Frozen at 5000, a call with 3 gives 5030 and a call with -1 then gives 5020.
uint64_t step_clock(GravuInstance *instance, int32_t steps) {
    if (!prv_checked(instance)) return 0;
    uint32_t tick = Ov_Vos_TickGetMs();
    if (steps == 0) {
        if (instance->frozen_clock != 0) {
            // Adds the real time spent frozen, not the stepped time. The 32-bit subtraction stays
            // right when the tick wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
            instance->paused_total += (int64_t)(uint32_t)(tick - instance->frozen_at);
        }
        instance->frozen_clock = 0;
        instance->step_count = 0;
        return 0;
    }
    if (instance->frozen_clock == 0) {
        instance->frozen_clock = tick;
        instance->frozen_at = tick;
    }
    // Counts steps in either direction, so 3 and then -1 make 4.
    instance->step_count = (int16_t)(instance->step_count + (steps < 0 ? -steps : steps));
    // Signed arithmetic lets a negative count move the clock back.
    instance->frozen_clock = (uint64_t)((int64_t)instance->frozen_clock + (int64_t)steps * kStepMs);
    return instance->frozen_clock;
}

int get_wall_time(GravuInstance *instance, int64_t *out_seconds) {
    if (!prv_checked(instance)) return kGravuInvalid;
    if (out_seconds) *out_seconds = (int64_t)Ov_Vos_TimeGetUtc(nullptr);
    return kGravuOk;
}

// Makes a checked setter and getter for one field. The getter answers nullptr for a refused
// instance, so the type must be a pointer, and a null result does not tell a bad instance from an
// unset field.
#define GRAVU_INSTANCE_FIELD(type, field)                                                          \
    int set_##field(GravuInstance *instance, type value) {                                         \
        if (!prv_checked(instance)) return kGravuInvalid;                                          \
        instance->field = value;                                                                   \
        return kGravuOk;                                                                           \
    }                                                                                              \
    type get_##field(GravuInstance *instance) {                                                    \
        if (!prv_checked(instance)) return nullptr;                                                \
        return instance->field;                                                                    \
    }

GRAVU_INSTANCE_FIELD(GravuAssetCache *, cache)
GRAVU_INSTANCE_FIELD(GravuGraphics *, graphics)
GRAVU_INSTANCE_FIELD(GravuRenderer *, renderer)
GRAVU_INSTANCE_FIELD(svgml *, view_list)
GRAVU_INSTANCE_FIELD(void *, handle_context)
GRAVU_INSTANCE_FIELD(GravuEventLoop *, event_loop)
GRAVU_INSTANCE_FIELD(void *, user_data)
GRAVU_INSTANCE_FIELD(void *, app_context)
GRAVU_INSTANCE_FIELD(void *, client_data)
GRAVU_INSTANCE_FIELD(GravuTeardownCallback, teardown_callback)
GRAVU_INSTANCE_FIELD(GravuNameLookup, name_lookup)
GRAVU_INSTANCE_FIELD(GravuTextLookup, text_lookup)

#undef GRAVU_INSTANCE_FIELD

int set_message_callback(GravuInstance *instance, GravuMessageCallback callback) {
    if (!prv_checked(instance)) return kGravuInvalid;
    instance->message_callback = callback;
    return kGravuOk;
}

GravuMessageCallback get_message_callback(GravuInstance *instance) {
    if (!prv_checked(instance)) return nullptr;
    return instance->message_callback;
}

int print_pool_usage(GravuInstance *instance) {
    return prv_checked(instance) ? kGravuOk : kGravuInvalid;
}

int check_arguments(GravuInstance *, int count, const char *const *arguments) {
    // A null array skips the loop and null entries are passed over. Either option is only reported
    // as not compiled in; it does not stop the scan or change the result.
    for (int i = 0; arguments && i < count; i++) {
        if (!arguments[i]) continue;
        if (strcmp(arguments[i], "--autotest") == 0) {
            Ov_Gui_Glue_FormatError(kArgumentsSource, kAutotestLine, kGravuInvalid,
                                    "Compiled WITHOUT_AUTOTEST", nullptr, nullptr);
        } else if (strcmp(arguments[i], "--create-rom-files") == 0) {
            Ov_Gui_Glue_FormatError(kArgumentsSource, kRomFilesLine, kGravuInvalid,
                                    "Compiled WITHOUT_CREATE_ROM_FILES", nullptr, nullptr);
        }
    }
    return kGravuOk;
}

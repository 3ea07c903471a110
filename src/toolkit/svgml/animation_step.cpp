// Animation elements: triggers that start and stop them on events, the step that advances them
// (timing, easing, repeats, final state) and writes their parent's field, and the deadline of
// the next step.
#include "toolkit/svgml/animation_step.h"

#include <cmath>
#include <cstring>

#include "toolkit/svgml/create_view.h"
#include "toolkit/svgml/insert_content.h"
#include "toolkit/svgml/lookup_element_name.h"
#include "toolkit/svgml/set_element_text.h"
#include "toolkit/svgml/svgml_glue.h"

namespace {

// Five slots of six bits fill the low 30 bits of a set, which is why sets are masked with
// 0x3fffffff before they are compared with 0.
constexpr int kEventSetSlots = 5;
constexpr uint32_t kEventBits = 6;
constexpr uint32_t kMaxEventCode = 63;
// Serves twice: as the distance from either end within which progress snaps to 0 or 1, and as the
// precision of the search on the curve.
constexpr double kEasingTolerance = 0.0001;
constexpr int kBisectionLimit = 64;
constexpr int16_t kRepeatIndefinite = 0x7fff;
constexpr uint8_t kFinalFreeze = 0x6f, kFinalRemove = 0x70, kFinalRestore = 0x71, kFinalKeep = 0x72;
constexpr uint8_t kMouseX = 0x65;
constexpr uint8_t kSystemEventsAll = 0x2d;
// The axis keyword of an `animateMove`, and where the step keeps its last pointer coordinate.
constexpr uint32_t kPosMoveFrom = 84;
// Lies between the from and to fields of the move kind, so it takes no space from the kept value
// at 96.
constexpr uint32_t kPosMoveLast = 88;

// Value fields of each animation kind.
struct Layout {
    // Byte offsets inside the animation's record of the start, end, relative and saved values, and
    // the size of one value. The size also gives the number of parts: 12 bytes are three 32-bit
    // components.
    GravuElementCode code;
    uint32_t from, to, by, kept, size;
};
// Offsets must match the record format of each kind. A timed kind without a row, other than audio,
// makes the whole step fail. A size above 12 would overrun the value buffer in prv_step_one.
const Layout s_layouts[] = {
    {kElemAnimate, 84, 88, 92, 96, 4},         {kElemAnimateColor, 84, 88, 92, 96, 4},
    {kElemAnimateFixed, 84, 88, 92, 96, 4},    {kElemAnimateLength, 84, 88, 92, 96, 4},
    {kElemAnimateRotate, 84, 88, 92, 96, 4},   {kElemAnimateShortFixed, 84, 86, 88, 90, 2},
    {kElemAnimateShort, 84, 86, 88, 90, 2},    {kElemAnimateEnum, 76, 77, 78, 79, 1},
    {kElemAnimateScale, 84, 96, 108, 120, 12}, {kElemAnimateTranslate, 84, 96, 108, 120, 12},
    {kElemAnimateMove, 84, 92, 0, 96, 4},
};

const Layout *prv_layout(GravuElementCode code) {
    for (const Layout &l : s_layouts) {
        if (l.code == code) return &l;
    }
    return nullptr;
}

// Slot 0 sits in the lowest bits. A set with codes 3 and 5 is 3 + 5 x 64 = 323; slot 0 gives 3,
// slot 1 gives 5 and slot 2 gives 0.
uint32_t prv_slot(uint32_t set, int index) {
    return set >> (index * kEventBits) & 0x3f;
}

bool prv_i32_none(int32_t v) {
    return (uint32_t)v == kSvgmlUnset32;
}

// The walks pass over these elements together with everything below them, so animations inside are
// neither triggered nor stepped.
bool prv_skipped_kind(GravuElementCode code) {
    return code == kElemDefs || code == kElemSymbol || code == kElemMask;
}

// A duration of zero or less counts as over from the start, which sends the caller straight to the
// end value.
bool prv_ends_reached(int64_t time, int64_t begin, int64_t duration) {
    return duration <= 0 || time >= begin + duration;
}

// Field values are combined with the 16.16 progress.
int32_t prv_mix(int64_t from, int64_t to, int32_t p) {
    // Progress 0x10000 gives exactly the end value. From 10 to 20 at 0x8000 the result is 10 + (10
    // x 32768 >> 16) = 15. The product is 64 bits wide, so large 32-bit ranges do not overflow it.
    return (int32_t)(from + ((to - from) * p >> 16));
}

// What the helpers share while one animation is stepped. The pointers go straight into the
// document's records and are fetched anew after work that may have moved them. The target is null
// for audio, and so is the layout.
struct Anim {
    svgml *view;
    int32_t offset;
    uint8_t *record;
    GravuElementCode code;
    uint8_t *target; // the parent's field
    const Layout *layout;
};

int64_t prv_begin(const uint8_t *r) {
    return svgml_i64(r, kPosBeginTime);
}
int64_t prv_end(const uint8_t *r) {
    return svgml_i64(r, kPosEndTime);
}
int32_t prv_dur(const uint8_t *r) {
    return svgml_i32(r, kPosDur);
}
int32_t prv_repeat_dur(const uint8_t *r) {
    return svgml_i32(r, kPosRepeatDur);
}
int16_t prv_repeat_count(const uint8_t *r) {
    return svgml_i16(r, kPosRepeatCount);
}

// The end of a run that begins at `begin`.
int64_t prv_run_end(const uint8_t *r, int64_t begin) {
    // A duration fixes the end. Without a duration or a repeat duration, the run stays open if
    // some event can end it, and otherwise ends where it begins.
    if (!prv_i32_none(prv_dur(r))) return begin + prv_dur(r);
    if (prv_i32_none(prv_repeat_dur(r)))
        return (svgml_u32(r, kPosEnd) & 0x3fffffff) == 0 ? begin : kSvgmlNoTime;
    return begin;
}

void prv_post(Anim &a, int64_t time, int32_t event) {
    svgmlumem *doc = a.view->doc;
    // Events go out only for elements with an id, when a callback is installed and the element has
    // not turned them off.
    if (!doc->post_event || (svgml_u8(a.record, kPosAnimFlags) & kAnimNoEvents)) return;
    if (svgml_u16(a.record, kPosId) == 0) return;
    doc->post_event(a.view, a.offset, a.offset, time, event, 0, 0, 0);
}

int32_t prv_pointer(svgml *view, const uint8_t *record) {
    return svgml_u8(record, kPosMoveFrom) == kMouseX ? view->doc->pointer_x : view->doc->pointer_y;
}

// The new value of the target at a time (size bytes into out).
void prv_value(Anim &a, int64_t time, uint8_t *out) {
    // Computes the value without touching the target; the caller compares the two and writes. Only
    // the move kind changes the record here, as it has to remember the pointer.
    const uint8_t *r = a.record;
    const Layout &l = *a.layout;
    int64_t begin = prv_begin(r);
    // An unset duration becomes 0, for which the interpolators return the end value at once.
    int64_t duration = prv_i32_none(prv_dur(r)) ? 0 : prv_dur(r);
    const int16_t *easing = nullptr;
    int16_t ease[4];
    // The control points are read just for kinds whose record has them; the others run with a null
    // easing, which means linear progress.
    if (a.code & kKindBitInterpolates || a.code == kElemAnimateRotate ||
        a.code == kElemAnimateScale || a.code == kElemAnimateTranslate) {
        for (int i = 0; i < 4; i++) ease[i] = svgml_i16(r, kPosEasing + (uint32_t)i * 2);
        easing = ease;
    }
    switch (a.code) {
    case kElemAnimate: {
        int32_t v = interpolate_int16_difference(time, begin, duration, svgml_i32(r, l.from),
                                                 svgml_i32(r, l.to), easing);
        memcpy(out, &v, 4);
        break;
    }
    case kElemAnimateColor: {
        uint32_t v = interpolate_colour(time, begin, duration, svgml_u32(r, l.from),
                                        svgml_u32(r, l.to), easing);
        memcpy(out, &v, 4);
        break;
    }
    case kElemAnimateFixed:
    case kElemAnimateRotate: {
        int32_t v = interpolate_int(time, begin, duration, svgml_i32(r, l.from), svgml_i32(r, l.to),
                                    easing);
        memcpy(out, &v, 4);
        break;
    }
    case kElemAnimateLength: {
        int32_t v = interpolate_length(time, begin, duration, svgml_i32(r, l.from),
                                       svgml_i32(r, l.to), easing);
        memcpy(out, &v, 4);
        break;
    }
    case kElemAnimateShortFixed: {
        int16_t v = interpolate_fraction(time, begin, duration, svgml_i16(r, l.from),
                                         svgml_i16(r, l.to), easing);
        memcpy(out, &v, 2);
        break;
    }
    case kElemAnimateShort: {
        int16_t v = interpolate_short(time, begin, duration, svgml_i16(r, l.from),
                                      svgml_i16(r, l.to), easing);
        memcpy(out, &v, 2);
        break;
    }
    case kElemAnimateEnum:
        // Keywords have no values in between, so the start keyword holds until the run is over and
        // the end keyword follows.
        out[0] = (uint8_t)interpolate_keyword(time, begin, duration, svgml_i8(r, l.from),
                                              svgml_i8(r, l.to));
        break;
    case kElemAnimateScale:
        for (uint32_t i = 0; i < 3; i++) {
            int32_t v = interpolate_int(time, begin, duration, svgml_i32(r, l.from + 4 * i),
                                        svgml_i32(r, l.to + 4 * i), easing);
            memcpy(out + 4 * i, &v, 4);
        }
        break;
    case kElemAnimateTranslate:
        for (uint32_t i = 0; i < 3; i++) {
            int32_t v = interpolate_length(time, begin, duration, svgml_i32(r, l.from + 4 * i),
                                           svgml_i32(r, l.to + 4 * i), easing);
            memcpy(out + 4 * i, &v, 4);
        }
        break;
    // A move adds the pointer's travel since the last step to the current value instead of
    // blending two ends. With 10 pixels, last 100 and pointer 130, the result is 40 pixels.
    case kElemAnimateMove: {
        int32_t pointer = prv_pointer(a.view, r);
        int32_t last = svgml_i32(r, kPosMoveLast);
        int32_t current;
        memcpy(&current, a.target, 4);
        // If one of the three is unset, the value passes through unchanged and the last coordinate
        // is not updated.
        if (!prv_i32_none(pointer) && !prv_i32_none(last) && !prv_i32_none(current)) {
            int32_t pixels = (int16_t)(current & 0xffff) + (pointer - last);
            // Only the low 16 bits hold pixels; the upper half is carried over as it was.
            current = (int32_t)(((uint32_t)current & 0xffff0000u) | ((uint32_t)pixels & 0xffffu));
            svgml_set_u32(a.record, kPosMoveLast, (uint32_t)pointer);
        }
        memcpy(out, &current, 4);
        break;
    }
    default:
        break;
    }
}

// Adds `by` to a value of the kind (component by component for the three-part kinds).
void prv_add_by(const Anim &a, const uint8_t *base, const uint8_t *by, uint8_t *out) {
    // One-byte values are keywords, which cannot be summed, so the relative value replaces the
    // base.
    switch (a.layout->size) {
    case 1:
        out[0] = by[0];
        break;
    case 2: {
        int16_t v = (int16_t)(svgml_i16(base, 0) + svgml_i16(by, 0));
        memcpy(out, &v, 2);
        break;
    }
    default:
        for (uint32_t i = 0; i < a.layout->size / 4; i++) {
            int32_t v = svgml_i32(base, 4 * i) + svgml_i32(by, 4 * i);
            memcpy(out + 4 * i, &v, 4);
        }
        break;
    }
}

// A value of several parts counts as unset only when all its parts are; one part that is set makes
// the whole value usable.
bool prv_none(const Anim &a, const uint8_t *value) {
    switch (a.layout->size) {
    case 1:
        return value[0] == kSvgmlUnset8;
    case 2:
        return svgml_u16(value, 0) == kSvgmlUnset16;
    default:
        for (uint32_t i = 0; i < a.layout->size / 4; i++) {
            if (svgml_u32(value, 4 * i) != kSvgmlUnset32) return false;
        }
        return true;
    }
}

void prv_set_none(const Anim &a, uint8_t *value) {
    switch (a.layout->size) {
    case 1:
        value[0] = kSvgmlUnset8;
        break;
    case 2:
        svgml_set_u16(value, 0, kSvgmlUnset16);
        break;
    default:
        for (uint32_t i = 0; i < a.layout->size / 4; i++)
            svgml_set_u32(value, 4 * i, kSvgmlUnset32);
        break;
    }
}

// The start of a run: from and to captured, the kept value saved.
void prv_start_run(Anim &a, int64_t time) {
    // Prepares the record so that prv_value needs nothing but from, to and the time. Bits left
    // from the previous run are cleared first, since prv_end_run uses them to decide which fields
    // to reset.
    uint8_t *r = a.record;
    const Layout &l = *a.layout;
    uint8_t flags = svgml_u8(r, kPosAnimFlags) & (uint8_t) ~(kAnimFromCaptured | kAnimToComputed);
    uint8_t final = svgml_u8(r, kPosFinal);
    if (a.code == kElemAudio) {
        if (final != kFinalRestore)
            svgml_vibrate_start(a.view->instance, (const char *)r + kPosAudioHref);
    } else if (a.code == kElemAnimateMove) {
        // Taking the pointer's position now makes the first movement count from the start of the
        // run, not from an older place.
        svgml_set_u32(r, kPosMoveLast, (uint32_t)prv_pointer(a.view, r));
        memcpy(r + l.kept, a.target, l.size);
    } else {
        // Without a start value the run departs from what the field holds at this moment. The flag
        // marks the value as borrowed, so the next run captures a fresh one.
        if (prv_none(a, r + l.from)) {
            memcpy(r + l.from, a.target, l.size);
            flags |= kAnimFromCaptured;
        }
        if (prv_none(a, r + l.to)) {
            bool by_set = !prv_none(a, r + l.by);
            if (a.code == kElemAnimateEnum) {
                memcpy(r + l.to, by_set ? r + l.by : a.target, 1);
                flags |= kAnimToComputed;
            } else if (by_set) {
                // The relative value is added to the field's current value, not to the from field:
                // a field at 40 with a relative 10 heads for 50. If neither is given, the end
                // stays unset and the interpolators return the start value.
                prv_add_by(a, a.target, r + l.by, r + l.to);
                flags |= kAnimToComputed;
            }
        }
        // Has to follow the computation of the end value. The remove mode saves the field as it
        // was before the run; freeze, keep and no mode save the end value, which prv_end_run
        // writes back.
        if (final == kFinalRemove)
            memcpy(r + l.kept, a.target, l.size);
        else if (final == kSvgmlUnset8 || final == kFinalFreeze || final == kFinalKeep)
            memcpy(r + l.kept, r + l.to, l.size);
    }
    svgml_set_u8(r, kPosAnimFlags, flags);
    // Sent last, when the captured values and flags are already in the record.
    prv_post(a, time, kEventAnimationStart);
}

void prv_end_run(Anim &a, int64_t time) {
    uint8_t *r = a.record;
    const Layout &l = *a.layout;
    // Equal times mark a run without length, such as one made by a jump to the end.
    bool had_length = prv_begin(r) != prv_end(r);
    uint8_t final = svgml_u8(r, kPosFinal);
    if (a.code == kElemAudio) {
        if (had_length) svgml_vibrate_stop(a.view->instance);
    } else {
        // The keep mode leaves the field at its last animated value after a run with length. After
        // a jump there was no such value, so the saved end value is written even then. An unset
        // saved value is not written at all.
        if (!(final == kFinalKeep && had_length) && a.target && !prv_none(a, r + l.kept))
            memcpy(a.target, r + l.kept, l.size);
        uint8_t flags = svgml_u8(r, kPosAnimFlags);
        // Returns borrowed and computed values to unset, so that the next run derives them from
        // the field as it is then.
        if (flags & kAnimFromCaptured) prv_set_none(a, r + l.from);
        if (flags & kAnimToComputed) prv_set_none(a, r + l.to);
        svgml_set_u8(r, kPosAnimFlags, flags & (uint8_t) ~(kAnimFromCaptured | kAnimToComputed));
    }
    prv_post(a, time, kEventAnimationEnd);
}

// Invalidates what a change of the parent's field makes stale.
void prv_after_change(Anim &a, bool *root_changed) {
    int32_t parent = element_parent(a.record);
    if (parent == kSvgmlNone) return;
    // Textures drawn from the parent or its children show the old value, so they are released on
    // every change.
    release_subtree_textures(a.view, parent);
    uint8_t *p = get_element(a.view, parent, 0);
    if (!p) return;
    uint8_t flags = svgml_u8(a.record, kPosAnimFlags);
    // The cached lines of a text area depend on the field that changed, so the table is reset for
    // the rows it holds.
    if ((flags & kAnimTextAreaLines) && element_code(p) == kElemTextArea && line_table_address(p))
        svgml_reset_line_table(p + line_table_address(p), svgml_i16(p, kPosAreaCachedRows));
    // A change on the root only raises a flag here; animation_step refreshes the view flags once
    // after its walk, however many animations changed the root.
    if ((flags & kAnimRootFlags) && element_parent(p) == kSvgmlNone) *root_changed = true;
}

// Marks the fit caches of the texts below the parent as not measured.
void prv_drop_text_fits(svgml *view, int32_t parent) {
    uint8_t *p = get_element(view, parent, 0);
    if (!p) return;
    int32_t end = parent + (int32_t)element_subtree(p);
    for (int32_t at = parent; at < end && at < view->end;) {
        uint8_t *r = get_element(view, at, 0);
        // Every record moves the walk on by its own size, so a size of 0 would repeat the same
        // position endlessly.
        if (!r || element_record_size(r) == 0) return;
        if (element_code(r) == kElemText) {
            svgml_set_u16(r, kPosTextInkWidth, kSvgmlUnset16);
            svgml_set_u16(r, kPosTextAdvance, kSvgmlUnset16);
        }
        at += element_record_size(r);
    }
}

// One animation element at one time; false for a kind the step does not know.
bool prv_step_one(svgml *view, int32_t offset, int64_t time, int64_t *deadline,
                  bool *root_changed) {
    // Goes through one animation in a fixed order: check the target, wait for the begin, catch up
    // on missed repeats, note the deadline, start, write the value, end. Each stage relies on the
    // state and times the earlier ones left.
    uint8_t *r = get_element(view, offset, 0);
    GravuElementCode code = element_code(r);
    Anim a{view, offset, r, code, nullptr, prv_layout(code)};
    if (!a.layout && code != kElemAudio) return false;
    uint8_t state = svgml_u8(r, kPosRunState);
    int32_t parent = element_parent(r);
    uint8_t *p = parent != kSvgmlNone ? get_element(view, parent, 0) : nullptr;
    uint32_t target = svgml_u32(r, kPosTarget);
    if (code != kElemAudio) {
        // The target is an offset into the parent's record. One that is unset or would reach past
        // the record's end makes the step pass over the element without an error.
        if (!p || target == kSvgmlUnset32 || target + a.layout->size > element_record_size(p))
            return true;
        a.target = p + target;
    }
    int64_t begin = prv_begin(r);
    if (begin == kSvgmlNoTime || state == kRunFinished) return true;
    // A run that lies ahead only contributes its begin to the deadline, where 0 means none yet. A
    // restart goes on regardless, because the previous run still has to be ended.
    if (begin > time && state != kRunRestart) {
        if (*deadline == 0 || begin < *deadline) *deadline = begin;
        return true;
    }
    // These attributes change how wide text is, so measurements cached below the parent no longer
    // hold.
    if (code == kElemAnimateShort && p) {
        uint32_t id = code_id(svgml_u32(r, kPosAttributeName));
        if (id == kAttrFontSize || id == kAttrFontStepSize || id == kAttrLetterSpacing ||
            id == kAttrMinFontSize)
            prv_drop_text_fits(view, parent);
        // Taken again after the walk over the parent's subtree, so later writes use current
        // addresses.
        r = a.record = get_element(view, offset, 0);
        p = get_element(view, parent, 0);
        a.target = p + target;
    }
    int16_t repeat_count = prv_repeat_count(r);
    int16_t done = svgml_i16(r, kPosRepeatsDone);
    // The time from one repeat to the next: the repeat duration if given, else the duration. With
    // neither it is 0 and there is nothing to catch up on.
    int64_t interval = !prv_i32_none(prv_repeat_dur(r)) ? prv_repeat_dur(r)
                       : !prv_i32_none(prv_dur(r))      ? prv_dur(r)
                                                        : 0;
    if ((uint16_t)repeat_count != kSvgmlUnset16 && interval > 0 && time > begin) {
        // Skips whole repeats missed by a late step. With begin 1000, interval 100 and time 1350,
        // n is 3, the begin moves to 1300 and three repeats are counted. The cap keeps the count
        // within the repeats left. A single elapsed interval is left to the normal end further
        // down.
        int64_t n = (time - begin) / interval;
        if (repeat_count != kRepeatIndefinite && n > repeat_count - done) n = repeat_count - done;
        if (n > 1) {
            // The run entered by skipping starts afresh, so its values are captured and its start
            // event is posted.
            state = kRunStarted;
            if (repeat_count != kRepeatIndefinite) done = (int16_t)(done + n);
            begin += n * interval;
            svgml_set_u16(r, kPosRepeatsDone, (uint16_t)done);
            svgml_set_i64(r, kPosBeginTime, begin);
            svgml_set_i64(r, kPosEndTime, prv_run_end(r, begin));
        }
    }
    int64_t end = prv_end(r);
    int64_t step_deadline;
    // A restart wants another step at once, because this one merely closes the old run. An
    // animation with a duration asks for the next time unit; one without has nothing to do until
    // its end, and no deadline if the end is open.
    if (state == kRunRestart)
        step_deadline = time;
    else if (!prv_i32_none(prv_dur(r)))
        step_deadline = time + 1;
    else if (begin > time)
        step_deadline = begin;
    else
        step_deadline = end != kSvgmlNoTime ? end : 0;
    if (step_deadline && (*deadline == 0 || step_deadline < *deadline)) *deadline = step_deadline;
    bool changed = false;
    // Start values must be captured before prv_value reads them. The change is reported even if
    // the first value equals the field.
    if (state == kRunStarted) {
        svgml_set_u8(r, kPosRunState, kRunRunning);
        prv_start_run(a, time);
        state = kRunRunning;
        changed = true;
    }
    bool ended = false;
    // The restart step writes no new value; it goes straight to the end of the old run.
    if (state == kRunRestart) {
        ended = true;
    } else if (code != kElemAudio) {
        // Large enough for the widest row of the layout table.
        uint8_t value[12];
        prv_value(a, time, value);
        // An unset or equal value causes neither a write, an event nor a release of textures, so a
        // resting animation costs little.
        if (!prv_none(a, value) && memcmp(value, a.target, a.layout->size) != 0) {
            memcpy(a.target, value, a.layout->size);
            prv_post(a, time, kEventAnimationIteration);
            changed = true;
        }
        r = a.record = get_element(view, offset, 0);
    }
    end = prv_end(r);
    if (!ended && end != kSvgmlNoTime && time >= end) {
        // The run in progress is not yet counted: with a repeat count of 3, runs end at done 0, 1
        // and 2, and the last one finishes. A trigger that stops or jumps sets done to the full
        // count, which also satisfies the equality for an indefinite repeat.
        bool all_done = (uint16_t)repeat_count == kSvgmlUnset16 || done == repeat_count ||
                        (repeat_count != kRepeatIndefinite && done >= repeat_count - 1);
        if (all_done) {
            svgml_set_u8(r, kPosRunState, kRunFinished);
        } else {
            svgml_set_u8(r, kPosRunState, kRunStarted);
            if (repeat_count != kRepeatIndefinite)
                svgml_set_u16(r, kPosRepeatsDone, (uint16_t)(done + 1));
            // With a repeat duration the next run starts on a fixed grid, however late this step
            // is. Without one it starts at the step's own time, so lateness adds up.
            int64_t next =
                !prv_i32_none(prv_repeat_dur(r)) ? prv_begin(r) + prv_repeat_dur(r) : time;
            svgml_set_i64(r, kPosBeginTime, next);
            svgml_set_i64(r, kPosEndTime, prv_run_end(r, next));
        }
        ended = true;
    }
    if (ended) {
        // The old run is closed now, and the next step finds the state it needs to start the new
        // one.
        if (state == kRunRestart) svgml_set_u8(r, kPosRunState, kRunStarted);
        prv_end_run(a, time);
        changed = true;
    }
    if (changed) prv_after_change(a, root_changed);
    return true;
}

} // namespace

// Keeps the codes unique, ascending and without gaps. Adding 5 to a set of 3 and 9 gives slots 3,
// 5, 9, or 3 + 5 x 64 + 9 x 4096 = 37187. Code 0 empties the set.
int event_set_add(uint32_t *set, uint32_t code) {
    if (code == 0) {
        *set = 0;
        return kGravuOk;
    }
    if (code > kMaxEventCode) return kGravuInvalid;
    uint32_t codes[kEventSetSlots + 1];
    int count = 0;
    for (int i = 0; i < kEventSetSlots; i++) {
        uint32_t c = prv_slot(*set, i);
        if (c == 0) break;
        // Tested while reading, so a code that is already there succeeds even in a full set.
        if (c == code) return kGravuOk;
        codes[count++] = c;
    }
    // The set is written only at the end, so a refused code leaves it as it was.
    if (count == kEventSetSlots) return kGravuInvalid;
    int at = count;
    // Moves larger codes one slot up until the place for the new one is free.
    while (at > 0 && codes[at - 1] > code) {
        codes[at] = codes[at - 1];
        at--;
    }
    codes[at] = code;
    uint32_t result = 0;
    for (int i = 0; i <= count; i++) result |= codes[i] << (i * kEventBits);
    *set = result;
    return kGravuOk;
}

bool event_set_contains(uint32_t set, uint32_t code) {
    // Asking for code 0 asks whether the set is empty.
    if (code == 0) return (set & 0x3fffffff) == 0;
    if (code > kMaxEventCode) return false;
    for (int i = 0; i < kEventSetSlots; i++) {
        uint32_t c = prv_slot(set, i);
        // The slots are filled without gaps, so the first empty one ends the search.
        if (c == 0) return false;
        if (c == code) return true;
    }
    return false;
}

uint32_t event_set_begin(uint32_t set, uint32_t *cursor) {
    *cursor = 0;
    return event_set_next(set, cursor);
}

uint32_t event_set_next(uint32_t set, uint32_t *cursor) {
    if (*cursor >= (uint32_t)kEventSetSlots) return 0;
    uint32_t code = prv_slot(set, (int)*cursor);
    // The cursor stays put at the end of the codes, so further calls keep answering 0.
    if (code) (*cursor)++;
    return code;
}

// Turns a time into 16.16 progress: 250 of 1000 units without easing gives 16384. Times outside
// the run are clamped to its ends.
int32_t animation_progress(int64_t time, int64_t begin, int64_t duration, const int16_t *easing) {
    if (duration <= 0) return 0;
    double e = (double)(time - begin) / (double)duration;
    if (e < 0) e = 0;
    if (e > 1) e = 1;
    // The smallest 16-bit value in the first control number stands for no easing.
    if (!easing || easing[0] == INT16_MIN) return (int32_t)(e * 65536);
    if (e < kEasingTolerance) return 0;
    if (e > 1 - kEasingTolerance) return 0x10000;
    // Control points are stored in 256ths, so 64 means 0.25.
    double x1 = easing[0] / 256.0, y1 = easing[1] / 256.0, x2 = easing[2] / 256.0,
           y2 = easing[3] / 256.0;
    auto bezier = [](double t, double a, double b) {
        double u = 1 - t;
        // The term for the first end point is missing because the curve starts at 0, and the last
        // has no factor because it ends at 1.
        return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
    };
    // Halves the range of t until the curve's x is close enough to the elapsed fraction, then
    // takes y at that t. This relies on x growing with t. The y control points are not limited, so
    // the result can go below 0 or above 0x10000 for an overshoot.
    double low = 0, high = 1, t = 0.5;
    for (int i = 0; i < kBisectionLimit && std::fabs(bezier(t, x1, x2) - e) > kEasingTolerance;
         i++) {
        if (e > bezier(t, x1, x2))
            low = t;
        else
            high = t;
        t = (low + high) / 2;
    }
    return (int32_t)(bezier(t, y1, y2) * 65536);
}

// An unset side gives way to the other, so a keyword with one end given holds it throughout.
int8_t interpolate_keyword(int64_t time, int64_t begin, int64_t duration, int8_t from, int8_t to) {
    if ((uint8_t)from == kSvgmlUnset8) return to;
    if ((uint8_t)to == kSvgmlUnset8) return from;
    return time < begin + duration ? from : to;
}

int32_t interpolate_int16_difference(int64_t time, int64_t begin, int64_t duration, int32_t from,
                                     int32_t to, const int16_t *easing) {
    // The order matters here and in the sibling functions: an unset end is settled first so that
    // its marker is not blended, and a finished or empty run is settled before the progress is
    // computed.
    if (prv_i32_none(from)) return to;
    if (prv_i32_none(to)) return from;
    if (prv_ends_reached(time, begin, duration)) return to;
    if (time <= begin) return from;
    int32_t p = animation_progress(time, begin, duration, easing);
    // The distance is held in 16 bits, so the two ends must lie within that range of each other
    // for the blend to head for the end value.
    int16_t difference = (int16_t)(to - from);
    return from + (int32_t)((int64_t)difference * p >> 16);
}

int16_t interpolate_short(int64_t time, int64_t begin, int64_t duration, int16_t from, int16_t to,
                          const int16_t *easing) {
    if ((uint16_t)from == kSvgmlUnset16) return to;
    if ((uint16_t)to == kSvgmlUnset16) return from;
    if (prv_ends_reached(time, begin, duration)) return to;
    if (time <= begin) return from;
    int32_t p = animation_progress(time, begin, duration, easing);
    int16_t difference = (int16_t)(to - from);
    return (int16_t)(from + (int32_t)((int64_t)difference * p >> 16));
}

// Uses the full 32-bit distance, unlike interpolate_int16_difference.
int32_t interpolate_int(int64_t time, int64_t begin, int64_t duration, int32_t from, int32_t to,
                        const int16_t *easing) {
    if (prv_i32_none(from)) return to;
    if (prv_i32_none(to)) return from;
    if (prv_ends_reached(time, begin, duration)) return to;
    if (time <= begin) return from;
    return prv_mix(from, to, animation_progress(time, begin, duration, easing));
}

int16_t interpolate_fraction(int64_t time, int64_t begin, int64_t duration, int16_t from,
                             int16_t to, const int16_t *easing) {
    if ((uint16_t)from == kSvgmlUnset16) return to;
    if ((uint16_t)to == kSvgmlUnset16) return from;
    // Values are widened by 256 so that interpolate_int works on finer steps, and the inherit
    // marker is exchanged for its 32-bit form so that it can be recognised afterwards.
    auto widen = [](int16_t v) {
        return (uint16_t)v == kSvgmlInherit16 ? (int32_t)kSvgmlInherit32 : (int32_t)v * 256;
    };
    int32_t v = interpolate_int(time, begin, duration, widen(from), widen(to), easing);
    if ((uint32_t)v == kSvgmlUnset32) return (int16_t)kSvgmlUnset16;
    if ((uint32_t)v == kSvgmlInherit32) return (int16_t)kSvgmlInherit16;
    // Division drops the fraction towards zero: halfway from 10 to 11 the wide value is 2688,
    // which gives 10.
    return (int16_t)(v / 256);
}

uint32_t interpolate_colour(int64_t time, int64_t begin, int64_t duration, uint32_t from,
                            uint32_t to, const int16_t *easing) {
    if (from == kSvgmlUnset32) return to;
    if (to == kSvgmlUnset32) return from;
    if (prv_ends_reached(time, begin, duration)) return to;
    if (time <= begin) return from;
    int64_t p = animation_progress(time, begin, duration, easing);
    uint32_t result = 0;
    // Blends the three low bytes separately, so one channel cannot carry into the next; 0 to 255
    // at half progress gives 127. The top byte of a blended colour is 0, whereas the end values
    // are returned whole.
    for (int shift = 0; shift < 24; shift += 8) {
        int64_t a = from >> shift & 0xff, b = to >> shift & 0xff;
        int64_t c = (a * (0x10000 - p) + b * p) >> 16;
        result |= (uint32_t)(c & 0xff) << shift;
    }
    return result;
}

int32_t interpolate_length(int64_t time, int64_t begin, int64_t duration, int32_t from, int32_t to,
                           const int16_t *easing) {
    if (prv_i32_none(from)) return to;
    if (prv_i32_none(to)) return from;
    if (prv_ends_reached(time, begin, duration)) return to;
    if (time <= begin) return from;
    int32_t p = animation_progress(time, begin, duration, easing);
    // A length packs signed pixels in the low 16 bits and a signed 12-bit percentage above them,
    // and each is blended on its own. From 0 to 0x00320064 at half progress, the pixels reach 50
    // and the percentage 25, giving 0x00190032.
    int32_t pixels = prv_mix((int16_t)(from & 0xffff), (int16_t)(to & 0xffff), p);
    int32_t percent =
        prv_mix((int32_t)((uint32_t)from << 4) >> 20, (int32_t)((uint32_t)to << 4) >> 20, p);
    return (int32_t)(((uint32_t)percent << 16 & 0x0fff0000u) | ((uint32_t)pixels & 0xffffu));
}

// Steps the timed elements in a range of the view and returns the earliest time another step is
// wanted, or 0 for none. A 0 for either bound means the view's own first or end position.
int64_t animation_step(svgml *view, int64_t time, int32_t from, int32_t to) {
    if (!view || !view->doc || !(view->state & kStateAnimated)) return 0;
    if (from == 0) from = view->first;
    if (to == 0) to = view->end;
    int64_t deadline = 0;
    bool root_changed = false;
    for (int32_t at = from; at < to && at < view->end;) {
        uint8_t *r = get_element(view, at, 0);
        if (!r || element_record_size(r) == 0) return svgml_fail(kGravuInvalid);
        GravuElementCode code = element_code(r);
        if (prv_skipped_kind(code)) {
            at += (int32_t)element_subtree(r);
            continue;
        }
        // Read before the step, so moving on does not depend on the record pointer still being
        // good afterwards.
        uint32_t size = element_record_size(r);
        if (code & kGroupBitTiming) {
            if (!prv_step_one(view, at, time, &deadline, &root_changed)) {
                svgml_error(kGravuInvalid);
                return 0;
            }
        }
        at += (int32_t)size;
    }
    // Done after the walk, once for all animations that changed the root.
    if (root_changed) update_view_flags(view);
    // A step over the whole view sets the document's deadline; a step over part of it (a
    // trigger) can only bring it forward.
    svgmlumem *doc = view->doc;
    bool whole = from == view->first && to >= view->end;
    if (whole ||
        (deadline != 0 && (doc->animation_deadline == 0 || deadline < doc->animation_deadline)))
        doc->animation_deadline = deadline;
    return deadline;
}

// Sets the run state and times of the animations that react to an event, then steps each one at
// once. The event's effect is thus in the document when this returns.
int trigger_animations(svgml *view, int32_t start, int64_t time, int32_t event, uint32_t flags) {
    if (!view || !view->doc) return svgml_fail(kGravuInvalid);
    if (!(view->state & kStateAnimated)) return kGravuOk;
    uint8_t *first = get_element(view, start, 0);
    if (!first) return kGravuInvalid;
    // These events concern the whole subtree, so they also reach nested elements that otherwise
    // handle their events themselves.
    bool lifecycle = event == kEventLoad || event == kEventUnload || event == kEventReload ||
                     event == kEventOrientate || event == kEventPause || event == kEventResume;
    int32_t end = start + (int32_t)element_subtree(first);
    for (int32_t at = start; at < end && at < view->end;) {
        uint8_t *r = get_element(view, at, 0);
        if (!r || element_record_size(r) == 0) return kGravuInvalid;
        GravuElementCode code = element_code(r);
        uint32_t size = element_record_size(r), subtree = element_subtree(r);
        // A nested element that takes its events itself (system-events all) runs its own
        // animations; the start element is the one whose animations are asked for.
        if (prv_skipped_kind(code) || (!lifecycle && at != start && (code & kGroupBitInteraction) &&
                                       svgml_u8(r, kPosSystemEvents) == kSystemEventsAll)) {
            at += (int32_t)subtree;
            continue;
        }
        // Only this record is passed over, not its subtree, so animations among its children are
        // still visited.
        if (!(code & kGroupBitTiming) || (code == kElemAudio && (flags & kTriggerSkipAudio))) {
            at += (int32_t)size;
            continue;
        }
        uint32_t begin_set = svgml_u32(r, kPosBegin) & 0x3fffffff;
        uint32_t end_set = svgml_u32(r, kPosEnd) & 0x3fffffff;
        uint8_t state = svgml_u8(r, kPosRunState);
        bool begins, ends;
        // Without an event, the start element's own animation is begun whatever its begin set
        // says, and no other one is.
        if (event == 0) {
            begins = at == start;
            ends = false;
        } else {
            // An animation that names no begin event starts when its document is loaded.
            begins = event_set_contains(begin_set, (uint32_t)event) ||
                     (begin_set == 0 && event == kEventLoad);
            // An end event does nothing to a finished animation unless the same event also begins
            // it.
            ends =
                event_set_contains(end_set, (uint32_t)event) && (begins || state != kRunFinished);
        }
        bool jump = (flags & kTriggerJumpToEnd) != 0;
        if (begins) {
            int64_t old_begin = svgml_i64(r, kPosBeginTime);
            // A run that began earlier has to be closed before a new one, hence the restart state.
            // One that began at this very time, or is still to begin, stays as it is.
            if (state == kRunRunning)
                state = old_begin != kSvgmlNoTime && old_begin < time ? kRunRestart : kRunRunning;
            else if (state != kRunRestart)
                state = kRunStarted;
            svgml_set_u8(r, kPosRunState, state);
            int64_t begin = time;
            int32_t offset = svgml_i32(r, kPosBeginOffset);
            // The offset delays a run started by an event: time 5000 with offset 200 begins at
            // 5200. Direct starts and jumps ignore it.
            if (event != 0 && !jump && !prv_i32_none(offset)) begin += offset;
            svgml_set_i64(r, kPosBeginTime, begin);
            if (!jump) {
                svgml_set_i64(r, kPosEndTime, prv_run_end(r, begin));
                svgml_set_u16(r, kPosRepeatsDone, 0);
            } else {
                // A jump gives the run no length and marks all repeats as done, so a newly started
                // animation begins and finishes within a single step.
                svgml_set_i64(r, kPosEndTime, begin);
                svgml_set_u16(r, kPosRepeatsDone, (uint16_t)prv_repeat_count(r));
            }
        }
        // Comes after the begin part, so when one event does both, this end time replaces the one
        // just computed.
        if (ends) {
            int64_t stop = time;
            int32_t offset = svgml_i32(r, kPosEndOffset);
            if (!jump && !prv_i32_none(offset)) stop += offset;
            svgml_set_i64(r, kPosEndTime, stop);
            // Marks all repeats as used, so reaching the end finishes the animation instead of
            // starting the next repeat.
            if ((uint16_t)prv_repeat_count(r) != kSvgmlUnset16)
                svgml_set_u16(r, kPosRepeatsDone, (uint16_t)prv_repeat_count(r));
            int64_t begin = svgml_i64(r, kPosBeginTime);
            // The run would end before it began. In keep mode it is called off by clearing both
            // times; otherwise the begin moves to the stop, leaving a run without length that
            // still applies its final state.
            if (begin != kSvgmlNoTime && begin > stop) {
                if (svgml_u8(r, kPosFinal) == kFinalKeep) {
                    svgml_set_i64(r, kPosBeginTime, kSvgmlNoTime);
                    svgml_set_i64(r, kPosEndTime, kSvgmlNoTime);
                } else {
                    svgml_set_i64(r, kPosBeginTime, stop);
                }
            }
        }
        if (begins || ends) {
            // The range covers just this record, so other animations are not advanced, and the
            // document's deadline can only move closer.
            animation_step(view, time, at, at + (int32_t)size);
            // The step posts events and writes to the document, so the record, its size and the
            // end of the subtree are all read again before the walk goes on.
            r = get_element(view, at, 0);
            if (!r) return kGravuInvalid;
            size = element_record_size(r);
            end = start + (int32_t)element_subtree(get_element(view, start, 0));
        }
        at += (int32_t)size;
    }
    return kGravuOk;
}

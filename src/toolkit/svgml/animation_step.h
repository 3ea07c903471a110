// Animation: animation elements change one field of their parent over time; triggers start and
// stop them on events, the step advances them and tells when the next step is due.
#pragma once

#include <cstdint>

#include "toolkit/svgml/svgml.h"

// Run states.
enum : uint8_t {
    kRunIdle = 0,
    kRunStarted = 1,
    kRunRunning = 2,
    kRunRestart = 3,
    kRunFinished = 4,
};
// Animation flags.
enum : uint8_t {
    kAnimFromCaptured = 1,
    kAnimToComputed = 2,
    kAnimNoEvents = 4,
    kAnimTextAreaLines = 8,
    kAnimRootFlags = 16,
};
// Trigger flags.
enum : uint32_t {
    kTriggerSkipAudio = 1,
    kTriggerJumpToEnd = 2,
};

// Starts or stops the animations of the start element's subtree that the event triggers, and
// steps each of them once. 0; 22 for an invalid offset.
int trigger_animations(svgml *view, int32_t start, int64_t time, int32_t event, uint32_t flags);
// Advances every animation record in [from, to) (0 and 0: the whole view); answers the next
// deadline (0 when none).
int64_t animation_step(svgml *view, int64_t time, int32_t from, int32_t to);
// Eased progress in 16.16 (0 to 0x10000).
int32_t animation_progress(int64_t time, int64_t begin, int64_t duration, const int16_t *easing);

// Interpolations per value kind.
int8_t interpolate_keyword(int64_t time, int64_t begin, int64_t duration, int8_t from, int8_t to);
int16_t interpolate_short(int64_t time, int64_t begin, int64_t duration, int16_t from, int16_t to,
                          const int16_t *easing);
int32_t interpolate_int16_difference(int64_t time, int64_t begin, int64_t duration, int32_t from,
                                     int32_t to, const int16_t *easing);
int32_t interpolate_int(int64_t time, int64_t begin, int64_t duration, int32_t from, int32_t to,
                        const int16_t *easing);
int16_t interpolate_fraction(int64_t time, int64_t begin, int64_t duration, int16_t from,
                             int16_t to, const int16_t *easing);
uint32_t interpolate_colour(int64_t time, int64_t begin, int64_t duration, uint32_t from,
                            uint32_t to, const int16_t *easing);
int32_t interpolate_length(int64_t time, int64_t begin, int64_t duration, int32_t from, int32_t to,
                           const int16_t *easing);

// Event sets: up to five codes 1 to 63 in 6-bit slots, ascending.
int event_set_add(uint32_t *set, uint32_t code);
bool event_set_contains(uint32_t set, uint32_t code);
// Iteration, lowest code first: 0 at the end.
uint32_t event_set_begin(uint32_t set, uint32_t *cursor);
uint32_t event_set_next(uint32_t set, uint32_t *cursor);

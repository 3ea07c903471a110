// The rainbow celebration: sixteen modules of coloured bars slide across the popup one after
// the other, each bar cycling through its module's colours; the show ends the popup after
// 5867 ms.
#include <cstring>

#include "popups/popup_goals_private.h"
#include "popups/popup_system_common_private.h"
#include "toolkit/event/event_elements.h"
#include "toolkit/graphics/gravu_renderer.h"
#include "toolkit/svgml/lookup_element_name.h"
#include "toolkit/svgml/set_attribute.h"

namespace {

// Fixes the size of kModuleTable and of the array that prv_tick collects modules into; doneModules
// needs one bit for each of them.
constexpr uint32_t kModules = 16;
constexpr uint32_t kBars = 16;
constexpr int64_t kTickMs = 33;
constexpr int32_t kSlideMs = 800;
// The slide covers 1000 units of x, from off the left edge to the resting place that prv_eased
// returns once the time is up.
constexpr int32_t kSlideFrom = -675, kSlideTo = 325;
// The element "popup" keeps the show's bookkeeping in its data area.
constexpr int32_t kMinDataArea = 128;

// One step of a colour cycle. A table runs from the latest time down to an entry with time -1 that
// ends it. The first entry's time is the cycle length; prv_colour_at starts at the second entry,
// so the first one's colour is not looked up.
struct sColourStep {
    int32_t time;
    uint32_t colour; // 0x00BBGGRR
};
const sColourStep kStripeGreen[] = {{300, 0xBC58}, {267, 0xC058}, {233, 0xC058}, {200, 0xC458},
                                    {167, 0xC060}, {133, 0xBC68}, {100, 0xB458}, {67, 0xAC48},
                                    {33, 0xB450},  {0, 0xBC58},   {-1, 0xBC58}};
const sColourStep kSolidGreen[] = {{300, 0xB458}, {0, 0xB458}, {-1, 0xB458}};
const sColourStep kRainbow[] = {{333, 0x28D0F0}, {300, 0x28D0F0}, {267, 0x28FCE8}, {233, 0x90F090},
                                {200, 0xF8E038}, {167, 0xF89878}, {133, 0xF850B8}, {100, 0xB828D8},
                                {67, 0x7800F8},  {33, 0x5050F8},  {0, 0x28A0F8},   {-1, 0x28A0F8}};
const sColourStep kBlack[] = {{300, 0x000000}, {0, 0x000000}, {-1, 0xFFFFFF}};

// Both values are milliseconds counted from the module's start: slide delays the bar's movement,
// phase delays its colour cycle.
struct sBarOffset {
    int32_t slide, phase;
};
// The longest slide delay is 533, so a module's last bar comes to rest 533 + 800 = 1333 ms after
// the module's start.
const sBarOffset kBarsA[kBars] = {
    {133, 0},   {533, 0},   {500, 267}, {200, 67},  {433, 133}, {0, 267}, {100, 133}, {67, 67},
    {233, 267}, {167, 200}, {400, 267}, {467, 200}, {33, 0},    {367, 0}, {300, 200}, {267, 133}};
// The same slide delays as kBarsA, but without phases, so the bars of such a module change colour
// in step.
const sBarOffset kBarsB[kBars] = {{133, 0}, {533, 0}, {500, 0}, {200, 0}, {433, 0}, {0, 0},
                                  {100, 0}, {67, 0},  {233, 0}, {167, 0}, {400, 0}, {467, 0},
                                  {33, 0},  {367, 0}, {300, 0}, {267, 0}};

struct sModule {
    int32_t start; // -1: not animated
    const sBarOffset *bars;
    const sColourStep *colours;
};
// Indexed by the module's position among the "use" children of the popup, not by start time:
// adding or moving a "use" in the view pairs modules with other rows. The latest start, 4533, plus
// 1333 ms of sliding gives 5866, just inside the show's length; a later start would be cut off by
// its end.
const sModule kModuleTable[kModules] = {
    {-1, nullptr, nullptr},       {1333, kBarsA, kStripeGreen}, {1467, kBarsA, kSolidGreen},
    {1567, kBarsA, kStripeGreen}, {3967, kBarsA, kStripeGreen}, {4100, kBarsA, kSolidGreen},
    {4200, kBarsA, kStripeGreen}, {-1, nullptr, nullptr},       {0, kBarsA, kRainbow},
    {300, kBarsB, kBlack},        {400, kBarsA, kRainbow},      {533, kBarsB, kBlack},
    {700, kBarsB, kBlack},        {633, kBarsA, kRainbow},      {4333, kBarsB, kBlack},
    {4533, kBarsA, kRainbow},
};

// Returns the first step after the head whose time is below t, so a step's time is an exclusive
// lower bound. In kStripeGreen t = 250 passes 267 and stops at 233, giving 0xC058; t = 0 falls
// through to the -1 entry. The loop has no other bound, so a table without that entry would be
// read past its end.
uint32_t prv_colour_at(const sColourStep *table, int32_t t) {
    for (const sColourStep *step = table + 1;; step++) {
        if (step->time < t || step->time == -1) return step->colour;
    }
}

// Cubic ease-out: quick at first, slowing towards the end. At 400 of 800 ms p is 0.5 and eased is
// 1 - 0.125 = 0.875, so x is -675 + 875 = 200. Times outside the slide are clamped, which lets
// callers pass negative times for bars that have not set off.
int32_t prv_eased(int32_t elapsed) {
    if (elapsed <= 0) return kSlideFrom;
    if (elapsed >= kSlideMs) return kSlideTo;
    float p = (float)elapsed / (float)kSlideMs;
    float eased = 1 - (1 - p) * (1 - p) * (1 - p);
    return kSlideFrom + (int32_t)((float)(kSlideTo - kSlideFrom) * eased);
}

// Display keywords of a module: shown while its bars slide, gone once they are through.
constexpr uint8_t kDisplayInline = 0x02;
constexpr uint8_t kDisplayNone = 0xE0;

void prv_display(svgml *view, int32_t module, uint8_t keyword) {
    // The keyword is handed on as a signed byte, so 0xE0 arrives as -32.
    set_attribute_enum(view, module, kAttrDisplay, (int8_t)keyword);
}

// The colour tables are in the toolkit's own order (0x00BBGGRR).
void prv_fill(svgml *view, int32_t bar, uint32_t bgr) {
    set_attribute_color(view, bar, kAttrFill, bgr);
}

// Modules and bars are the "use" and "rect" children in document order.
int32_t prv_children(svgml *view, int32_t parent, GravuElementCode code, int32_t *out,
                     uint32_t max) {
    int32_t count = 0;
    int32_t end = ev_subtree_end(view, parent);
    for (int32_t at = ev_next(view, parent, false); at < end && ev_in_view(view, at);
         at = ev_next(view, at, true)) {
        // Elements of another kind take no index, so they can stand between modules or bars
        // without shifting the tables.
        if (ev_code(view, at) != code) continue;
        // Matches beyond max are dropped, which keeps the caller's fixed array from overflowing.
        if ((uint32_t)count >= max) break;
        out[count++] = at;
    }
    return count;
}

// The time into its slide (ms) from which a bar of the width shows at the screen's left edge.
int32_t prv_enter_ms(int32_t width) {
    // Binary search for the first millisecond at which the bar's right edge passes 0; it works
    // because prv_eased does not decrease with time. A bar 175 wide gives 166: at 165 ms x is
    // -176, at 166 ms it is -173. If no earlier time fits, the result is kSlideMs.
    int32_t low = 0, high = kSlideMs;
    while (low < high) {
        int32_t middle = (low + high) / 2;
        if (prv_eased(middle) + width > 0)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

// Draws the state for the given time and arranges the next wake-up, or ends the show. Positions
// and colours come from the time since startMs rather than from a count of ticks, so a late timer
// skips frames without making the show longer. Once runState is no longer 1, a timer still under
// way has no effect and sets no successor.
void prv_tick(svgml *view, PopupContext *context, sOvGoalsCelebrationData *data, int64_t time) {
    if (data->runState != 1) return;
    uint32_t previous = data->elapsedMs;
    uint32_t elapsed = (uint32_t)((uint64_t)time - data->startMs);
    data->elapsedMs = elapsed;
    int32_t modules[kModules];
    int32_t count = prv_children(view, (int32_t)data->popupElement, kElemUse, modules, kModules);
    int32_t screen = 0, ignored = 0;
    get_element_size(view, (int32_t)data->popupElement, &screen, &ignored);
    // Every tick draws the window again, but only bars on the screen show what it changes: the
    // show ticks while one is there and otherwise sleeps until the next comes in, or to its end.
    bool shown = false;
    // Starts at the show's end, so with no bar left to come in the timer sleeps until then.
    int64_t next = kRainbowLengthMs;
    for (int32_t i = 0; i < count; i++) {
        const sModule &module = kModuleTable[i];
        if (module.start < 0 || (data->doneModules & (1u << i))) continue;
        int32_t bars[kBars];
        int32_t bar_count = prv_children(view, modules[i], kElemRect, bars, kBars);
        int32_t diff = (int32_t)elapsed - module.start;
        for (int32_t j = 0; j < bar_count; j++) {
            int32_t width = length_resolve(get_attribute_length(view, bars[j], kAttrWidth), screen);
            int32_t x = prv_eased(diff - module.bars[j].slide);
            if (x + width <= 0) {
                // Still left of the screen: work out when this bar comes in. In the module
                // starting at 300, a bar with slide 133 and width 175 enters at 300 + 133 + 166 =
                // 599 ms.
                int64_t enters = (int64_t)module.start + module.bars[j].slide + prv_enter_ms(width);
                if (enters < next) next = enters;
            } else if (x < screen && (int32_t)elapsed >= module.start) {
                shown = true;
            }
        }
        // A module that has not started counts towards the next wake-up above, but its elements
        // stay untouched.
        if ((int32_t)elapsed < module.start) continue;
        prv_display(view, modules[i], kDisplayInline);
        int32_t before = (int32_t)previous - module.start;
        int32_t cycle = module.colours[0].time;
        bool sliding = false;
        for (int32_t j = 0; j < bar_count; j++) {
            const sBarOffset &offset = module.bars[j];
            // Until diff passes the phase, the bar holds the colour at its phase; then the cycle
            // runs from 0. With phase 200 and cycle 300, diff 100 gives t = 200 and diff 250 gives
            // t = 50.
            int32_t t = offset.phase < diff ? (diff - offset.phase) % cycle : offset.phase % cycle;
            prv_fill(view, bars[j], prv_colour_at(module.colours, t));
            // The second test catches a slide that ended between two ticks. With slide 533, a step
            // from 1300 to 1340 goes from 767 to 807 ms, and the bar still gets its final x of
            // 325. Without it the bar would stay short of its resting place.
            if (diff - offset.slide <= kSlideMs || before - offset.slide < kSlideMs) {
                ev_set_number(view, bars[j], kAttrX, prv_eased(diff - offset.slide));
                sliding = true;
            }
        }
        // No bar moved in this tick, so the module is hidden and its bit makes later ticks skip
        // it.
        if (!sliding) {
            prv_display(view, modules[i], kDisplayNone);
            data->doneModules |= 1u << i;
        }
    }
    if (elapsed < kRainbowLengthMs) {
        int64_t wait = shown ? kTickMs : next - (int64_t)elapsed;
        gravuSetTimer(view, wait < 1 ? 1 : wait, 0);
    } else {
        // Stopped before the discard is requested, so a timer that still arrives does nothing.
        data->runState = kGoalsStopped;
        Ovgui_Popupmgr_RequestDiscard(context);
    }
}

} // namespace

// Activation sets up the bookkeeping and draws the first frame, timers carry the show on through
// prv_tick, and the unload and replace signals stop it.
void Rainbow_HandleEvent(svgml *view, PopupContext *context, sOvGoalsCelebrationData *data,
                         int64_t time, int32_t event, intptr_t a1) {
    if (event == kEvSignal && (a1 == kPopupSignalUnloadNow || a1 == kPopupSignalUnload ||
                               a1 == kPopupSignalReplacedOver)) {
        data->runState = kGoalsStopped;
    } else if (event == kEvSignal && a1 == kPopupSignalActivated) {
        int32_t popup = PopupSys_Find(view, 0, "popup");
        uint8_t *record = popup ? ev_record(view, popup) : nullptr;
        int32_t area = record ? svgml_i16(record, kPosDataSize) : 0;
        // This must pass before the area is cleared: the size is read as a signed 16-bit value,
        // and a negative one, cast to size_t, would become a huge length.
        if (!record || ev_code(view, popup) != kElemUse || area < kMinDataArea) {
            // A view without room for the show's bookkeeping cannot run it; the popup goes.
            POPUP_SYS_REPORT("rainbowHandleSignalEvent", "data_size >= 128");
            data->runState = kGoalsStopped;
            Ovgui_Popupmgr_RequestDiscard(context);
            return;
        }
        memset(record + kPosDataBlock, 0, (size_t)area);
        data->startMs = (uint64_t)time;
        data->elapsedMs = 0;
        data->runState = 1;
        data->doneModules = 0;
        data->popupElement = (uint32_t)popup;
        data->popupRecord = record;
        // Needs the fields above: with startMs equal to time it draws the frame at 0 ms and sets
        // the first timer of the chain.
        prv_tick(view, context, data, time);
        PopupSys_Animate(view, 0, "background", kEvHighlight, 0);
        int32_t group = PopupSys_Find(view, 0, "goal-group");
        if (group) {
            gravuAnimateWidget(view, group, kEvHighlight, 0);
            PopupSys_Animate(view, group, "star-spin", kEvHighlight, 0);
        }
        Ovgui_Popupmgr_SetDismissTimeout(context, 0);
    } else if (event == kEvTimer) {
        prv_tick(view, context, data, time);
    }
}

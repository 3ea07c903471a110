// Debug keys and event traces: keyboard actions on the input view (print, reload, rotate,
// pause, resume, clock stepping, traces, PNG screenshots) and the two trace printers.
#include "toolkit/event/print_event_trace_private.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "toolkit/event/dispatch_view_event.h"
#include "toolkit/event/event_elements.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/glue/gravu_instance.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/graphics/gravu_graphics.h"
#include "toolkit/graphics/gravu_renderer.h"
#include "toolkit/gravulib/gravulib.h"
#include "toolkit/svgml/find_element_in_subtree.h"
#include "toolkit/svgml/print_view_memory_private.h"
#include "toolkit/svgml/write_svgml_private.h"

namespace {

constexpr uint32_t kCallerTag = 0x45564442; // "EVDB"
constexpr size_t kPathSize = 256;

const char *const kEventNames[64] = {
    "null",      "reset",     "keydown",        "keyup",        "keypress",
    "mousemove", "mousedown", "mouseup",        "mouseover",    "mouseout",
    "click",     "longpress", nullptr,          nullptr,        nullptr,
    nullptr,     nullptr,     "activate",       "focusin",      "focusout",
    "select",    "unselect",  "highlight",      "unhighlight",  "expand",
    "collapse",  "enable",    "disable",        "forward",      "backward",
    "custom",    nullptr,     nullptr,          "preload",      "finish",
    "load",      "unload",    "reload",         "orientate",    "contextmenu",
    "pause",     "resume",    "animationstart", "animationend", "animationiteration",
    nullptr,     nullptr,     nullptr,          "error",        "signal",
    "timer",     "paint",     "change",         "setposition",  "setsize",
    "setstate",  "setvalue",  "getvalue",       "settext",      "gettext",
    "setimage",  "getimage",  "setmode",        "getmode",
};

const char *const kHelp[] = {
    "         cmd + a          autotest application views",
    " shift + cmd + a          toggle autotest on/off",
    "         cmd + d          start draw test",
    "         cmd + g          toggle grid on/off",
    "         cmd + k          print debug keys",
    "         cmd + m          print memory pool usage",
    "         cmd + p          print view xml",
    " shift + cmd + p          print view memory usage",
    " shift + cmd + r          reload view",
    "  ctrl + cmd + r          rotate view",
    "         cmd + s          save screenshot",
    " shift + cmd + s          enable sleep",
    "  ctrl + cmd + s          disable sleep",
    "         cmd + t          toggle event traces on/off",
    " shift + cmd + t          toggle callback traces on/off",
    "         cmd + enter      pause/resume clock",
    "         cmd + right      step clock forward",
    "         cmd + left       step clock backward",
    "         cmd + backspace  remove topmost view",
};

// The last 30 characters of a name.
const char *prv_tail(const char *name) {
    size_t length = strlen(name);
    return length > 30 ? name + length - 30 : name;
}

const char *prv_name(svgml *view, int32_t element) {
    if (element == kEvApplication) return view->doc->path;
    const char *name = get_element_debug_name(view, element);
    return name ? name : "UNDEFINED";
}

bool prv_is_dir(const char *path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

void prv_reset_traces() {
    stack_depth_sample(1);
    profile_reset(0);
}

} // namespace

const char *event_code_name(int32_t code, const char *fallback) {
    if (code < 0 || code > 63 || !kEventNames[code]) return fallback;
    return kEventNames[code];
}

void format_trace_value(int64_t value, char *out, size_t size) {
    if (value == kEvUnset) {
        snprintf(out, size, "UNDEF");
    } else if (value > -1024 && value < 1024) {
        snprintf(out, size, "%d", (int)value);
    } else if (value > -65536 && value < 65536) {
        snprintf(out, size, "%04X", (unsigned)(value & 0xffffffff));
    } else {
        snprintf(out, size, "%04X:%04X", (unsigned)((value >> 16) & 0xffff),
                 (unsigned)(value & 0xffff));
    }
}

void print_event_trace(svgml *view, int32_t source, int32_t target, int64_t, int32_t code,
                       intptr_t a1, intptr_t a2, intptr_t a3) {
    char x[24], y[24], z[24];
    format_trace_value(a1, x, sizeof x);
    format_trace_value(a2, y, sizeof y);
    format_trace_value(a3, z, sizeof z);
    log_printf("GRAVU: %18s %30s --> %-30s (%s,%s,%s)", event_code_name(code, "UNKNOWN"),
               prv_tail(prv_name(view, source)), prv_tail(prv_name(view, target)), x, y, z);
}

void print_callback_trace(svgml *view, int32_t element, int32_t, int64_t, int32_t code, intptr_t a1,
                          intptr_t a2, intptr_t a3) {
    char x[24], y[24], z[24];
    format_trace_value(a1, x, sizeof x);
    format_trace_value(a2, y, sizeof y);
    format_trace_value(a3, z, sizeof z);
    log_printf("________________________________________________________________________________");
    log_printf("GRAVU:     view: %s", view->doc->path);
    log_printf("GRAVU:   widget: %s", prv_tail(prv_name(view, element)));
    log_printf("GRAVU:    event: %s", event_code_name(code, "UNKNOWN"));
    log_printf("GRAVU:        x: %s", x);
    log_printf("GRAVU:        y: %s", y);
    log_printf("GRAVU:        z: %s", z);
    prv_reset_traces();
}

int save_screenshot(GravuInstance *instance, char *out_path, size_t size) {
    char folder[kPathSize];
    const char *home = getenv("HOME");
    // Without a home folder with a Desktop the shot goes to the current folder, never to a
    // folder at the root of the host.
    if (home && *home) {
        snprintf(folder, sizeof folder, "%s/Desktop", home);
        if (!prv_is_dir(folder)) snprintf(folder, sizeof folder, ".");
    } else {
        snprintf(folder, sizeof folder, ".");
    }
    if (strlen(folder) + 2 >= kPathSize) {
        Ov_Gui_Glue_ReportError(kGravuTooBig, kCallerTag);
        return kGravuTooBig;
    }
    int64_t seconds = 0;
    get_wall_time(instance, &seconds);
    time_t t = (time_t)seconds;
    struct tm local;
    localtime_r(&t, &local);
    char path[kPathSize];
    snprintf(path, sizeof path, "%s/Screen Shot %d-%d-%d at %d.%d.%d.png", folder,
             local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
             local.tm_sec);
    if (out_path) snprintf(out_path, size, "%s", path);
    GravuGraphics *graphics = get_graphics(instance);
    if (!graphics) {
        Ov_Gui_Glue_ReportError(kGravuInvalid, kCallerTag);
        return kGravuInvalid;
    }
    FILE *file = fopen(path, "wb");
    if (!file) {
        Ov_Gui_Glue_ReportError(kGravuInvalid, kCallerTag);
        return kGravuInvalid;
    }
    int status = graphics_write_png(graphics, file);
    if (fclose(file) != 0 && status == 0) status = kGravuInvalid;
    if (status != 0) {
        remove(path);
        Ov_Gui_Glue_ReportError(status, kCallerTag);
    }
    return status;
}

bool debug_key_action(GravuInstance *instance, svgml *view, int32_t key) {
    if (!view || !view->doc || !(key & 0x4000)) return false;
    int32_t plain = key & ~0x4000;
    // The shifted letters come in either case.
    if ((plain & 0x1000) && (plain & 0xfff) >= 'A' && (plain & 0xfff) <= 'Z')
        plain = (plain & ~0xfff) | ((plain & 0xfff) + ('a' - 'A'));
    const char *message = nullptr;
    char text[128];
    int64_t now = event_time_now(instance);
    switch (plain) {
    case 'a':
        message = "Cannot start autotest (compiled WITHOUT_AUTOTEST or WITHOUT_FILES or "
                  "WITHOUT_PNG or WITHOUT_PRINT_SVGML)";
        break;
    case 0x1000 | 'a':
        message = "Cannot toggle autotest on/off (compiled WITHOUT_AUTOTEST)";
        break;
    case 'c':
    case 0x1000 | 'c':
        break;
    case 'd':
        if ((int32_t)instance->display_param12 <= 0) instance->display_param12 = 500;
        set_instance_flag(instance, kGravuFlagDrawTestOnce, true);
        set_instance_flag(instance, kGravuFlagDrawTest, true);
        message = "Draw test started";
        break;
    case 'g':
        set_instance_flag(instance, kGravuFlagGrid, !test_instance_flag(instance, kGravuFlagGrid));
        break;
    case 'k':
        log_printf("Debug keys:");
        for (const char *line : kHelp) log_printf("%s", line);
        Ov_Gui_Glue_InvalidateAppWindow(instance);
        return true;
    case 'm':
        print_pool_usage(instance);
        break;
    case 'p': {
        log_printf("GRAVU: print %s", view->doc->path);
        write_svgml(stdout, view, view->first, view->end, 0);
        fflush(stdout);
        break;
    }
    case 0x1000 | 'p':
        print_view_memory(view);
        break;
    case 0x1000 | 'r':
        dispatch_view_event(view, view->first, now, kEvReload, view->doc->pointer_x,
                            view->doc->pointer_y);
        message = "View reloaded";
        break;
    case 0x2012: {
        dispatch_pointer_event(instance->view_list, now, kEvOrientate, 0, 0, 0);
        GravuRenderer *r = get_renderer(instance);
        bool portrait = r && r->height < r->width;
        message = portrait ? "Changed to portrait orientation" : "Changed to landscape orientation";
        break;
    }
    case 's': {
        char path[kPathSize];
        int status = save_screenshot(instance, path, sizeof path);
        if (status == 0) {
            message = "Screenshot saved to desktop";
        } else {
            snprintf(text, sizeof text, "Screenshot failed (%d)", status);
            message = text;
        }
        break;
    }
    case 0x1000 | 's':
        dispatch_view_event(view, view->first, now, kEvPause, (intptr_t)kEvUnset,
                            (intptr_t)kEvUnset, (intptr_t)kEvUnset, 0);
        message = "Pause event sent";
        break;
    case 0x2013:
        dispatch_view_event(view, view->first, now, kEvResume, (intptr_t)kEvUnset,
                            (intptr_t)kEvUnset, (intptr_t)kEvUnset, 0);
        message = "Resume event sent";
        break;
    case 't':
        if (view->doc->trace_hook) {
            view->doc->trace_hook = nullptr;
            message = "Event traces disabled";
        } else {
            view->doc->trace_hook = print_event_trace;
            message = "Event trace enabled";
        }
        break;
    case 0x1000 | 't':
        if (view->doc->trace_hook) {
            view->doc->trace_hook = nullptr;
            prv_reset_traces();
            message = "Callback traces disabled";
        } else {
            view->doc->trace_hook = print_callback_trace;
            message = "Callback trace enabled";
        }
        break;
    case kKeyEnter:
        if (get_frozen_clock(instance)) {
            step_clock(instance, 0);
            message = "Clock resumed";
        } else {
            step_clock(instance, 1);
            message = "Clock paused";
        }
        break;
    case kKeyRight:
        step_clock(instance, 1);
        break;
    case kKeyLeft:
        step_clock(instance, -1);
        break;
    default:
        return false;
    }
    if (message) log_printf("GRAVU: %s", message);
    Ov_Gui_Glue_InvalidateAppWindow(instance);
    return true;
}

// Stand-in for the event core's widget registry until it is built: a small table of custom
// widget types per instance; there are no built-in widget types.
#include "toolkit/event/register_widget_type.h"

#include <cstring>

#include "toolkit/glue/gravu_instance.h"
#include "toolkit/svgml/svgml_glue.h"

namespace {

constexpr int kCustomSlots = 38;
constexpr size_t kNamePool = 543;
constexpr uint16_t kFirstReference = 0xff01;

struct Row {
    GravuInstance *instance;
    char name[kNamePool];
    GravuWidgetHandler handler;
};
Row s_rows[kCustomSlots];

} // namespace

int register_widget_type(GravuInstance *instance, const char *name, GravuWidgetHandler handler) {
    if (!gravu_instance_valid(instance) || !name || !*name || !handler || strlen(name) >= kNamePool)
        return svgml_fail(kGravuInvalid);
    Row *free_row = nullptr;
    for (Row &row : s_rows) {
        if (row.instance == instance && strcmp(row.name, name) == 0)
            return row.handler == handler ? kGravuOk : svgml_fail(17);
        if (!row.instance && !free_row) free_row = &row;
    }
    if (!free_row) return svgml_fail(kGravuNoMemory);
    free_row->instance = instance;
    strcpy(free_row->name, name);
    free_row->handler = handler;
    return kGravuOk;
}

uint16_t lookup_widget_type_ref(GravuInstance *instance, const char *name, void *out_record) {
    (void)out_record;
    if (!gravu_instance_valid(instance)) {
        svgml_error(kGravuInvalid);
        return 0;
    }
    if (!name || !*name) return 0;
    for (int i = 0; i < kCustomSlots; i++) {
        if (s_rows[i].instance == instance && strcmp(s_rows[i].name, name) == 0)
            return (uint16_t)(kFirstReference + i);
    }
    return 0;
}

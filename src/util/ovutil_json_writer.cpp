// JSON writer: one text built piece by piece in a fixed buffer, with one error rule.
#include "util/ovutil_json_writer.h"

#include <cstring>

#include "util/ovutil_base64.h"
#include "util/ovutil_json.h"
#include "vos/ov_debug_log.h"

void OvUtil_JsonWriter_Start(sOvJsonWriter *w, char *buffer, size_t size) {
    *w = sOvJsonWriter{buffer, size, 0, 0, !buffer || size == 0};
    if (!w->failed) buffer[0] = '\0';
}

// The room a piece may take at the end of the text, its terminator included; 0 once failed.
static size_t prv_writer_room(const sOvJsonWriter *w) {
    if (w->failed || w->keep >= w->size || w->length >= w->size - w->keep) return 0;
    return w->size - w->keep - w->length;
}

// The appenders write at the end they find by the terminator: handing them the tail of the text
// spares them the search. Every piece they write holds at least one character, so 0 means that
// it did not fit.
template <typename Append> static void prv_writer_put(sOvJsonWriter *w, Append append) {
    size_t room = prv_writer_room(w);
    uint32_t appended = room ? append(w->buffer + w->length, room) : 0;
    if (appended == 0) {
        w->failed = true;
        return;
    }
    w->length += appended;
}

void OvUtil_JsonWriter_Object(sOvJsonWriter *w, const char *name, bool comma) {
    prv_writer_put(
        w, [&](char *end, size_t room) { return OvUtil_Json_ObjectBegin(end, room, name, comma); });
}

void OvUtil_JsonWriter_ObjectEnd(sOvJsonWriter *w) {
    prv_writer_put(w, [](char *end, size_t room) { return OvUtil_Json_ObjectEnd(end, room); });
}

void OvUtil_JsonWriter_Array(sOvJsonWriter *w, const char *name, bool comma) {
    prv_writer_put(
        w, [&](char *end, size_t room) { return OvUtil_Json_ArrayBegin(end, room, name, comma); });
}

void OvUtil_JsonWriter_ArrayEnd(sOvJsonWriter *w) {
    prv_writer_put(w, [](char *end, size_t room) { return OvUtil_Json_ArrayEnd(end, room); });
}

void OvUtil_JsonWriter_String(sOvJsonWriter *w, const char *name, const char *value, bool comma) {
    prv_writer_put(w, [&](char *end, size_t room) {
        return OvUtil_Json_AppendString(end, room, name, value, comma);
    });
}

void OvUtil_JsonWriter_Int(sOvJsonWriter *w, const char *name, int32_t value, bool comma) {
    prv_writer_put(w, [&](char *end, size_t room) {
        return OvUtil_Json_AppendInt(end, room, name, value, comma);
    });
}

void OvUtil_JsonWriter_Uint(sOvJsonWriter *w, const char *name, uint32_t value, bool comma) {
    prv_writer_put(w, [&](char *end, size_t room) {
        return OvUtil_Json_AppendUint(end, room, name, value, comma);
    });
}

void OvUtil_JsonWriter_Double(sOvJsonWriter *w, const char *name, double value, bool comma) {
    prv_writer_put(w, [&](char *end, size_t room) {
        return OvUtil_Json_AppendDouble(end, room, name, comma, value);
    });
}

void OvUtil_JsonWriter_Bool(sOvJsonWriter *w, const char *name, bool value, bool comma) {
    prv_writer_put(w, [&](char *end, size_t room) {
        return OvUtil_Json_AppendBool(end, room, name, value, comma);
    });
}

void OvUtil_JsonWriter_Raw(sOvJsonWriter *w, const char *name, const char *text, bool comma) {
    prv_writer_put(w, [&](char *end, size_t room) {
        return OvUtil_Json_AppendRaw(end, room, name, text, comma);
    });
}

void OvUtil_JsonWriter_ArrayString(sOvJsonWriter *w, const char *value, bool comma) {
    prv_writer_put(w, [&](char *end, size_t room) {
        return OvUtil_Json_AppendArrayString(end, room, value, comma);
    });
}

void OvUtil_JsonWriter_ArrayStringCut(sOvJsonWriter *w, const char *value, bool comma) {
    prv_writer_put(w, [&](char *end, size_t room) {
        return OvUtil_Json_AppendArrayStringTrunc(end, room, value, comma);
    });
}

void OvUtil_JsonWriter_Escaped(sOvJsonWriter *w, const char *text) {
    size_t room = prv_writer_room(w);
    if (!room || !text) {
        w->failed = true;
        return;
    }
    // An empty text appends nothing, and that is no failure.
    if (*text) {
        prv_writer_put(
            w, [&](char *end, size_t left) { return OvUtil_Json_AppendEscaped(end, left, text); });
    }
}

void OvUtil_JsonWriter_Base64(sOvJsonWriter *w, const void *bytes, size_t count) {
    size_t room = prv_writer_room(w);
    if (!room) {
        w->failed = true;
        return;
    }
    size_t added = 0;
    if (OvUtil_Base64_Append(w->buffer, w->length + room, w->buffer + w->length, &added, bytes,
                             count) != 0) {
        w->failed = true;
        return;
    }
    w->length += added;
    w->buffer[w->length] = '\0';
}

void OvUtil_JsonWriter_Text(sOvJsonWriter *w, const char *text) {
    size_t room = prv_writer_room(w);
    size_t length = text ? strlen(text) : 0;
    if (!text || length >= room) {
        w->failed = true;
        return;
    }
    memcpy(w->buffer + w->length, text, length + 1);
    w->length += length;
}

void OvUtil_JsonWriter_Keep(sOvJsonWriter *w, size_t bytes) {
    w->keep = bytes;
}

void OvUtil_JsonWriter_Rewind(sOvJsonWriter *w, size_t length) {
    if (!w->buffer || w->size == 0 || length > w->length) return;
    w->length = length;
    w->buffer[length] = '\0';
    w->failed = false;
}

size_t OvUtil_JsonWriter_Length(const sOvJsonWriter *w) {
    return w->length;
}

bool OvUtil_JsonWriter_Ok(const sOvJsonWriter *w) {
    return !w->failed;
}

const char *OvUtil_JsonWriter_Finish(sOvJsonWriter *w, const char *what) {
    if (!w->failed) return w->buffer;
    if (what) OV_LOGE("%s: the JSON text does not fit in %zu bytes", what, w->size);
    if (w->buffer && w->size > 0) w->buffer[0] = '\0';
    w->length = 0;
    return nullptr;
}

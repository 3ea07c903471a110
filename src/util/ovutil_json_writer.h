// JSON writer: one text built piece by piece in a fixed buffer, with one error rule.
//
// Each piece is appended whole or not at all. The first piece that does not fit fails the
// writer; every later piece is then skipped, so the caller checks once, at the end
// (OvUtil_JsonWriter_Finish), and a text with a piece missing is never handed on.
#pragma once

#include <cstddef>
#include <cstdint>

struct sOvJsonWriter {
    char *buffer;
    size_t size;
    size_t length; // characters standing; buffer[length] is always the terminator
    size_t keep;   // bytes the pieces leave free at the end, for a closing written after them
    bool failed;
};

// Starts an empty text in the buffer; a null buffer or a size of 0 fails at once.
void OvUtil_JsonWriter_Start(sOvJsonWriter *w, char *buffer, size_t size);

// Pieces, as the appenders of ovutil_json.h write them; with comma set a piece starts with ",".
// A null name writes a bare value (an array element, or the text's outermost container).
void OvUtil_JsonWriter_Object(sOvJsonWriter *w, const char *name, bool comma);
void OvUtil_JsonWriter_ObjectEnd(sOvJsonWriter *w);
void OvUtil_JsonWriter_Array(sOvJsonWriter *w, const char *name, bool comma);
void OvUtil_JsonWriter_ArrayEnd(sOvJsonWriter *w);
// A null value is written as null.
void OvUtil_JsonWriter_String(sOvJsonWriter *w, const char *name, const char *value, bool comma);
void OvUtil_JsonWriter_Int(sOvJsonWriter *w, const char *name, int32_t value, bool comma);
void OvUtil_JsonWriter_Uint(sOvJsonWriter *w, const char *name, uint32_t value, bool comma);
// A value that is not finite is written as null.
void OvUtil_JsonWriter_Double(sOvJsonWriter *w, const char *name, double value, bool comma);
void OvUtil_JsonWriter_Bool(sOvJsonWriter *w, const char *name, bool value, bool comma);
// The text, which must be JSON, as it is after the name (a null text as null).
void OvUtil_JsonWriter_Raw(sOvJsonWriter *w, const char *name, const char *text, bool comma);
void OvUtil_JsonWriter_ArrayString(sOvJsonWriter *w, const char *value, bool comma);
// An array string cut, never inside an escape or a UTF-8 sequence, to the room that is left:
// the one piece that is shortened rather than refused. It fails only when not even its quotes
// fit.
void OvUtil_JsonWriter_ArrayStringCut(sOvJsonWriter *w, const char *value, bool comma);
// A string's body written in parts: the text escaped, without quotes.
void OvUtil_JsonWriter_Escaped(sOvJsonWriter *w, const char *text);
// A string's body in Base64, continuing a Base64 text that stands just before it.
void OvUtil_JsonWriter_Base64(sOvJsonWriter *w, const void *bytes, size_t count);
// JSON text as it is: a piece another writer made, or punctuation that closes a text.
void OvUtil_JsonWriter_Text(sOvJsonWriter *w, const char *text);

// Later pieces leave this many bytes free at the end (0 gives them back), so that the closing
// the caller writes after a cut or a run of optional pieces always has its room.
void OvUtil_JsonWriter_Keep(sOvJsonWriter *w, size_t bytes);
// Takes back every piece after the first length characters, and with them a failure: a group
// of pieces that must stand whole or not at all (mark with OvUtil_JsonWriter_Length first).
void OvUtil_JsonWriter_Rewind(sOvJsonWriter *w, size_t length);

size_t OvUtil_JsonWriter_Length(const sOvJsonWriter *w);
bool OvUtil_JsonWriter_Ok(const sOvJsonWriter *w);
// The text when every piece fitted. Otherwise null, the buffer emptied and an error logged
// naming what (a null what: the caller reports it), so that nothing cut can go out.
const char *OvUtil_JsonWriter_Finish(sOvJsonWriter *w, const char *what);

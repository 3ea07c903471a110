// Test helpers for running scripts through the public interface.
#pragma once

#include "js_test_port.h"

#include <string>

// The UTF-8 text of a value's string conversion.
inline std::string js_text_of(quoll_value_t value) {
    quoll_value_t str = quoll_value_to_string(value);
    if (quoll_value_is_error(str)) {
        quoll_release_value(str);
        return "<no text>";
    }
    std::string text(quoll_get_utf8_string_size(str), '\0');
    quoll_string_to_utf8_char_buffer(str, (uint8_t *)text.data(), (uint32_t)text.size());
    quoll_release_value(str);
    return text;
}

// Parses and runs a script; its completion value as text, or "throws <error text>" (the error's
// toString) when it throws or does not parse.
inline std::string js_run(const std::string &source, uint32_t parse_opts = 0) {
    quoll_value_t func =
        quoll_parse(nullptr, 0, (const uint8_t *)source.data(), source.size(), parse_opts);
    quoll_value_t result = func;
    if (!quoll_value_is_error(func)) {
        result = quoll_run(func);
        quoll_release_value(func);
    }
    std::string text;
    if (quoll_value_is_error(result)) {
        quoll_value_t error = quoll_get_value_from_error(result, true);
        text = "throws " + js_text_of(error);
        quoll_release_value(error);
    } else {
        text = js_text_of(result);
        quoll_release_value(result);
    }
    return text;
}

// Bytes allocated in the engine heap.
inline size_t js_heap_allocated(void) {
    quoll_heap_stats_t stats;
    quoll_get_memory_stats(&stats);
    return stats.allocated_bytes;
}

// Array text for tests written before the Array built-ins: toString and join in script.
inline void js_define_array_text(void) {
    static const char prelude[] =
        "Object.defineProperty(Array.prototype, 'join', {writable: true, configurable: true,"
        " value: function (sep) { if (sep === undefined) sep = ','; var s = '';"
        " for (var i = 0; i < this.length; i++) { if (i) s += sep; var v = this[i];"
        " if (v !== undefined && v !== null) s += v; } return s; }});"
        "Object.defineProperty(Array.prototype, 'toString', {writable: true, configurable: true,"
        " value: function () { return this.join(); }});";
    quoll_value_t r = quoll_eval((const uint8_t *)prelude, sizeof(prelude) - 1, 0);
    quoll_release_value(r);
}

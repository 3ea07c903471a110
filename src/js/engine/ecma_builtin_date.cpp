// The Date built-ins: the constructor, Date.parse, Date.UTC, Date.now and Date.prototype.
#include "js/engine/ecma_builtin.h"
#include "js/engine/ecma_builtin_helpers.h"
#include "js/engine/ecma_builtin_tables.h"
#include "js/engine/ecma_date.h"
#include "js/engine/ecma_error.h"
#include "js/engine/ecma_gc.h"
#include "js/engine/ecma_number.h"
#include "js/engine/ecma_object.h"
#include "js/engine/ecma_op_conversion.h"
#include "js/engine/ecma_op_function.h"
#include "js/engine/ecma_op_object.h"
#include "js/engine/ecma_string.h"
#include "js/engine/lit_magic.h"
#include "js/engine/quoll.h"

#include <cmath>
#include <cstring>

namespace {

enum : uint16_t {
    DATE_GET_FIRST = 60,
    DATE_GET_YEAR = 62,
    DATE_GET_TIMEZONE_OFFSET = 79,
    DATE_SET_FIRST = 80,
    DATE_SET_FULL_YEAR = 80,
    DATE_SET_YEAR = 82,
    DATE_SET_MONTH = 84,
    DATE_SET_DATE = 86,
    DATE_SET_HOURS = 88,
    DATE_SET_MINUTES = 90,
    DATE_SET_SECONDS = 92,
    DATE_SET_MILLISECONDS = 94,
    DATE_TO_STRING = 96,
    DATE_TO_DATE_STRING,
    DATE_TO_TIME_STRING,
    DATE_TO_UTC_STRING,
    DATE_TO_ISO_STRING,
    DATE_VALUE_OF,
    DATE_SET_TIME,
    DATE_TO_JSON,
};

// The most arguments each setter reads, from id 80 on.
const uint8_t kSetterArgLimits[16] = {3, 3, 1, 0, 2, 2, 1, 1, 4, 4, 3, 3, 2, 2, 1, 1};

double prv_now(void) {
    return std::floor(quoll_port_get_current_time());
}

double prv_tza(double t) {
    return ecma_date_local_time_zone_adjustment(t);
}

// Reads exactly n decimal digits at *p; -1 when they are not there.
int32_t prv_digits(const lit_utf8_byte_t **p, const lit_utf8_byte_t *end, int n) {
    if (end - *p < n) return -1;
    int32_t v = 0;
    for (int i = 0; i < n; i++) {
        lit_utf8_byte_t c = (*p)[i];
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
    }
    *p += n;
    return v;
}

// The date text parser: the ISO form only; anything else gives NaN.
double prv_parse(const lit_utf8_byte_t *p, const lit_utf8_byte_t *end) {
    int32_t year = prv_digits(&p, end, 4);
    if (year < 0) return NAN;
    int32_t month = 1, day = 1, hours = 0, minutes = 0, seconds = 0, ms = 0;
    if (p < end && *p == '-') {
        p++;
        month = prv_digits(&p, end, 2);
        if (month < 1 || month > 12) return NAN;
        if (p < end && *p == '-') {
            p++;
            day = prv_digits(&p, end, 2);
            if (day < 1 || day > 31) return NAN;
        }
    }
    if (p < end && *p == 'T') {
        p++;
        if (end - p < 5) return NAN;
        hours = prv_digits(&p, end, 2);
        if (hours < 0 || hours > 24) return NAN;
        if (hours == 24) hours = 0;
        if (p < end && *p == ':') {
            p++;
            minutes = prv_digits(&p, end, 2);
            if (minutes < 0 || minutes > 59) return NAN;
            if (p < end && *p == ':') {
                p++;
                seconds = prv_digits(&p, end, 2);
                if (seconds < 0 || seconds > 59) return NAN;
                if (p < end && *p == '.') {
                    p++;
                    ms = prv_digits(&p, end, 3);
                    if (ms < 0) return NAN;
                }
            }
        }
    }
    double zone = 0;
    if (p < end && *p == 'Z') {
        p++;
    } else if (p < end && (*p == '+' || *p == '-') && end - p == 6) {
        bool plus = *p == '+';
        p++;
        int32_t zh = prv_digits(&p, end, 2);
        if (zh < 0 || zh > 24) return NAN;
        if (zh == 24) zh = 0;
        p++; // the separator may be any character
        int32_t zm = prv_digits(&p, end, 2);
        if (zm < 0 || zm > 59) return NAN;
        zone = (zh * kEcmaMsPerHour + zm * kEcmaMsPerMinute) * (plus ? -1 : 1);
    }
    if (p != end) return NAN;
    double t = ecma_date_make_date(ecma_date_make_day(year, month - 1, day),
                                   ecma_date_make_time(hours, minutes, seconds, ms));
    return t + zone;
}

double prv_parse_string(ecma_string_t *s) {
    lit_utf8_size_t size;
    uint8_t flags = 0;
    const lit_utf8_byte_t *chars = ecma_string_get_chars(s, &size, &flags);
    double t = prv_parse(chars, chars + size);
    ecma_string_free_chars(chars, size, flags);
    return t;
}

// Converts the components year, month[, date, hours, minutes, seconds, ms] to a time value
// (without the local-to-UTC step); *out receives it. The empty value or the error marker.
ecma_value_t prv_components(const ecma_value_t *args, uint32_t count, double *out) {
    double c[7] = {NAN, NAN, 1, 0, 0, 0, 0};
    for (uint32_t i = 0; i < count && i < 7; i++) {
        ecma_value_t status = ecma_get_number(args[i], &c[i]);
        if (ecma_is_value_error(status)) return status;
    }
    if (!std::isnan(c[0])) {
        double w = std::trunc(c[0]);
        if (w >= 0 && w <= 99) c[0] = 1900 + w;
    }
    *out = ecma_date_make_date(ecma_date_make_day(c[0], c[1], c[2]),
                               ecma_date_make_time(c[3], c[4], c[5], c[6]));
    return ECMA_VALUE_EMPTY;
}

ecma_value_t prv_new_date(double t) {
    if (std::isinf(t)) t = NAN;
    ecma_object_t *proto = ecma_builtin_get(ECMA_BUILTIN_ID_DATE_PROTOTYPE);
    ecma_object_t *obj =
        ecma_create_object(proto, sizeof(ecma_class_object_t), ECMA_OBJECT_TYPE_CLASS);
    ecma_deref_object(proto);
    ecma_class_object_t *cls = (ecma_class_object_t *)obj;
    cls->class_id = LIT_MAGIC_STRING_Date;
    cls->extra_info = 0;
    cls->value = ecma_make_number_value(t);
    return ecma_make_object_value(obj);
}

ecma_value_t prv_format(const char *pattern, double t) {
    if (std::isnan(t)) return ecma_make_magic_string_value(LIT_MAGIC_STRING__INVALID_DATE_UL);
    char buf[64];
    size_t n = ecma_date_format(pattern, t, buf, sizeof(buf));
    return ecma_builtin_helper_string_value(buf, n);
}

// The getters: ids 60 to 79, even ones on local time.
double prv_get(uint16_t id, double t) {
    if (std::isnan(t)) return NAN;
    if (id == DATE_GET_TIMEZONE_OFFSET) return ecma_date_timezone_offset(t);
    if ((id & 1) == 0) t += prv_tza(t);
    switch (id & ~1) {
    case 60:
        return ecma_date_year_from_time(t);
    case DATE_GET_YEAR:
        return ecma_date_year_from_time(t) - 1900;
    case 64:
        return ecma_date_month_from_time(t);
    case 66:
        return ecma_date_date_from_time(t);
    case 68:
        return ecma_date_week_day(t);
    case 70:
        return ecma_date_hour_from_time(t);
    case 72:
        return ecma_date_min_from_time(t);
    case 74:
        return ecma_date_sec_from_time(t);
    default:
        return ecma_date_ms_from_time(t);
    }
}

// The setters: ids 80 to 95; *out receives the new time value (not yet clipped).
ecma_value_t prv_set(uint16_t id, double t, const ecma_value_t *args, uint32_t count, double *out) {
    uint32_t limit = kSetterArgLimits[id - DATE_SET_FIRST];
    uint32_t n = count < limit ? count : limit;
    double a[4] = {NAN, NAN, NAN, NAN};
    for (uint32_t i = 0; i < n; i++) {
        ecma_value_t status = ecma_get_number(args[i], &a[i]);
        if (ecma_is_value_error(status)) return status;
    }
    bool local = (id & 1) == 0;
    uint16_t base = (uint16_t)(id & ~1);
    if (std::isnan(t) && (base >= DATE_SET_MONTH)) {
        *out = NAN;
        return ECMA_VALUE_EMPTY;
    }
    if (std::isnan(t))
        t = 0; // setFullYear and setYear start from +0
    else if (local)
        t += prv_tza(t);
    double result;
    if (base >= DATE_SET_HOURS) {
        double c[4] = {ecma_date_hour_from_time(t), ecma_date_min_from_time(t),
                       ecma_date_sec_from_time(t), ecma_date_ms_from_time(t)};
        uint32_t first = base == DATE_SET_HOURS     ? 0
                         : base == DATE_SET_MINUTES ? 1
                         : base == DATE_SET_SECONDS ? 2
                                                    : 3;
        for (uint32_t i = 0; first + i < 4; i++)
            if (i == 0 || i < n) c[first + i] = a[i];
        result = ecma_date_make_date(ecma_date_day(t), ecma_date_make_time(c[0], c[1], c[2], c[3]));
    } else if (base == DATE_SET_YEAR) {
        double y = a[0];
        if (std::isnan(y)) {
            *out = NAN;
            return ECMA_VALUE_EMPTY;
        }
        if (y >= 0 && y <= 99) y += 1900;
        result = ecma_date_make_date(
            ecma_date_make_day(y, ecma_date_month_from_time(t), ecma_date_date_from_time(t)),
            ecma_date_time_within_day(t));
    } else {
        double c[3] = {ecma_date_year_from_time(t), ecma_date_month_from_time(t),
                       ecma_date_date_from_time(t)};
        uint32_t first = base == DATE_SET_FULL_YEAR ? 0 : base == DATE_SET_MONTH ? 1 : 2;
        for (uint32_t i = 0; first + i < 3; i++)
            if (i == 0 || i < n) c[first + i] = a[i];
        result =
            ecma_date_make_date(ecma_date_make_day(c[0], c[1], c[2]), ecma_date_time_within_day(t));
    }
    *out = local ? ecma_date_utc(result) : result;
    return ECMA_VALUE_EMPTY;
}

ecma_value_t prv_to_json(ecma_value_t this_arg) {
    ecma_value_t o = ecma_op_to_object(this_arg);
    if (ecma_is_value_error(o)) return o;
    ecma_value_t tv = ecma_op_to_primitive(o, ECMA_PREFERRED_TYPE_NUMBER);
    if (ecma_is_value_error(tv)) {
        ecma_free_value(o);
        return tv;
    }
    bool not_finite = ecma_is_value_number(tv) && !std::isfinite(ecma_get_number_from_value(tv));
    ecma_free_value(tv);
    if (not_finite) {
        ecma_free_value(o);
        return ECMA_VALUE_NULL;
    }
    ecma_value_t f =
        ecma_op_object_get_by_magic_id(ecma_get_object_from_value(o), LIT_MAGIC_STRING_toISOString);
    ecma_free_value(o);
    if (ecma_is_value_error(f)) return f;
    ecma_value_t r;
    if (!ecma_op_is_callable(f))
        r = ecma_raise_type_error("'toISOString' is missing or not a function.");
    else
        r = ecma_builtin_helper_call(f, this_arg, nullptr, 0);
    ecma_free_value(f);
    return r;
}

} // namespace

ecma_value_t ecma_builtin_date_call(const ecma_value_t *args, uint32_t count) {
    (void)args;
    (void)count;
    double t = prv_now();
    return prv_format(kEcmaDateFormatLocal, t + prv_tza(t));
}

ecma_value_t ecma_builtin_date_construct(const ecma_value_t *args, uint32_t count) {
    double t;
    if (count == 0) {
        t = prv_now();
    } else if (count == 1) {
        ecma_value_t v = ecma_op_to_primitive(args[0], ECMA_PREFERRED_TYPE_NUMBER);
        if (ecma_is_value_error(v)) return v;
        if (ecma_is_value_string(v)) {
            t = prv_parse_string(ecma_get_string_from_value(v));
        } else {
            ecma_value_t status = ecma_get_number(v, &t);
            if (ecma_is_value_error(status)) {
                ecma_free_value(v);
                return status;
            }
            t = ecma_date_time_clip(t);
        }
        ecma_free_value(v);
    } else {
        ecma_value_t status = prv_components(args, count, &t);
        if (ecma_is_value_error(status)) return status;
        t = ecma_date_time_clip(ecma_date_utc(t));
    }
    return prv_new_date(t);
}

ecma_value_t ecma_builtin_date_dispatch(uint16_t id, ecma_value_t this_arg,
                                        const ecma_value_t *args, uint32_t count) {
    (void)this_arg;
    if (id == 60) {
        ecma_value_t s = ecma_op_to_string(builtin_arg(args, count, 0));
        if (ecma_is_value_error(s)) return s;
        double t = prv_parse_string(ecma_get_string_from_value(s));
        ecma_free_value(s);
        return ecma_make_number_value(t);
    }
    if (id == 61) {
        if (count < 2) return ecma_make_nan_value();
        double t;
        ecma_value_t status = prv_components(args, count, &t);
        if (ecma_is_value_error(status)) return status;
        return ecma_make_number_value(ecma_date_time_clip(t));
    }
    return ecma_make_number_value(prv_now());
}

ecma_value_t ecma_builtin_date_prototype_dispatch(uint16_t id, ecma_value_t this_arg,
                                                  const ecma_value_t *args, uint32_t count) {
    if (id == DATE_TO_JSON) return prv_to_json(this_arg);
    if (!ecma_is_value_object(this_arg) ||
        !ecma_object_class_is(ecma_get_object_from_value(this_arg), LIT_MAGIC_STRING_Date))
        return ecma_raise_type_error("Date object expected");
    ecma_class_object_t *cls = (ecma_class_object_t *)ecma_get_object_from_value(this_arg);
    double t = ecma_get_number_from_value(cls->value);
    if (id < DATE_SET_FIRST) return ecma_make_number_value(prv_get(id, t));
    double next;
    switch (id) {
    case DATE_TO_STRING:
        return prv_format(kEcmaDateFormatLocal, std::isnan(t) ? t : t + prv_tza(t));
    case DATE_TO_DATE_STRING:
        return prv_format(kEcmaDateFormatIsoDate, t);
    case DATE_TO_TIME_STRING:
        return prv_format(kEcmaDateFormatTime, t);
    case DATE_TO_UTC_STRING:
        return prv_format(kEcmaDateFormatUtc, t);
    case DATE_TO_ISO_STRING:
        if (!std::isfinite(t)) return ecma_raise_range_error("Date must be a finite number.");
        return prv_format(kEcmaDateFormatIso, t);
    case DATE_VALUE_OF:
        return ecma_make_number_value(t);
    case DATE_SET_TIME: {
        ecma_value_t status = ecma_get_number(builtin_arg(args, count, 0), &next);
        if (ecma_is_value_error(status)) return status;
        break;
    }
    default: {
        ecma_value_t status = prv_set(id, t, args, count, &next);
        if (ecma_is_value_error(status)) return status;
        if (std::isnan(next) && std::isnan(t) && id >= DATE_SET_MONTH)
            return ecma_make_nan_value(); // the date stays as it is
        break;
    }
    }
    next = ecma_date_time_clip(next);
    ecma_free_value(cls->value);
    cls->value = ecma_make_number_value(next);
    return ecma_make_number_value(next);
}

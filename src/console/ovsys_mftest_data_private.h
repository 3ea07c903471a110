// Result records of the console: one line of field names and values for a test station.
#pragma once

#include <cstdarg>
#include <cstdint>

// The type word of a record field: the kind in bits 0..29, hexadecimal in bit 30 (unsigned
// kinds only), array in bit 31 (then a u64 count of 1..256 and an element pointer follow).
enum eOvMftestFieldType : uint32_t {
    kOvMftestS8 = 0,
    kOvMftestS16 = 1,
    kOvMftestS32 = 2,
    kOvMftestU8 = 3,
    kOvMftestU16 = 4,
    kOvMftestU32 = 5,
    kOvMftestText = 6,
    kOvMftestHex = 0x40000000u,
    kOvMftestArray = 0x80000000u,
};

constexpr uint64_t kOvMftestMaxArray = 256;

// Prints "*hdr,<names>|*dat,<values>\r\n" from the field count and, per field, a name, a type
// word and a value (or a count and a pointer for an array). False when the description was
// refused (nothing printed) or a text could not be printed (the line is left unfinished).
bool Ovsys_MftestData_PrintRecord(uint64_t field_count, ...);
bool Ovsys_MftestData_PrintRecordV(uint64_t field_count, va_list args);
// A status other than 0 prints FAIL with it and answers false; else the record, then PASS
// (true) or, when it was refused, FAIL 0 (false).
bool Ovsys_MftestData_ReportRecord(int32_t status, uint64_t field_count, ...);
// One text value, CSV-quoted when it holds a quote, comma, CR or LF: 0, 1 null text, 2 no
// memory, or the quoting routine's error.
uint32_t Ovsys_MftestData_PrintCsvString(const char *text);

// The Date built-ins through scripts: the date text parser, construction, getters and setters
// on valid and invalid dates, the text forms and the local time zone of the port.
#include "js_builtin_suite.h"

namespace {

// Checks Date through scripts, each paired with the text its result should give. The table cases
// run with the port's default adjustment of 0, so local fields equal UTC fields there.
// JsDateZoneTest shifts the port by one hour around the base fixture's set-up and tear-down, which
// makes local and UTC results differ.
JS_BUILTIN_SUITE(JsDateBuiltins)

const js_script_case_t kParse[] = {
    {"[Date.parse('2000-01-01'), Date.parse('2000-01-01T00:00:00.000Z'),"
     " Date.parse('2000-01-01T24:00')].join()",
     "946684800000,946684800000,946684800000"},
    {"Date.parse('2000-01-01T10:00+01:00') + ',' + Date.parse('2000-01-01T10:00+01x00') + ',' +"
     " Date.parse('2000-01-01T10:00-00:30')",
     "946717200000,946717200000,946722600000"},
    {"[Date.parse('2000-1-1'), Date.parse('20000-01-01'), Date.parse(new Date(0).toString()),"
     " Date.parse(new Date(0).toUTCString())].join()",
     "NaN,NaN,NaN,NaN"},
    {"[Date.parse('2000-13-01'), Date.parse('2000-01-32'), Date.parse('2000-01-01T25:00'),"
     " Date.parse('2000-01-01T1:00'), Date.parse('2000-01-01T10:60'), Date.parse('2000-01-01T')]"
     ".join()",
     "NaN,NaN,NaN,NaN,NaN,NaN"},
    {"Date.parse('2000') + ',' + Date.parse('2000-02') + ',' + Date.parse('1970-01-01T00:00:01.5')",
     "946684800000,949363200000,NaN"},
    {"Date.parse(new Date(123456789).toISOString())", "123456789"},
};
// The offset is taken away from the written time: 10:00+01:00 is 09:00 UTC, so 946684800000 +
// 32400000 = 946717200000, and 10:00-00:30 is 10:30 UTC, 946722600000. A missing month or day
// counts as the first, so '2000-02' lies 31 days after '2000'.
INSTANTIATE_TEST_SUITE_P(Parse, JsDateBuiltins, ::testing::ValuesIn(kParse));

// Years 0 to 99 count from 1900, so 99 gives 1999 while 100 stays 100. The largest time value is
// 8.64e15 ms, and one more gives NaN. Date.UTC with a year alone gives NaN. For 29 February 2000
// at 12:00 the sum is 946684800000 + 59 days + 12 hours = 951825600000.
const js_script_case_t kConstruct[] = {
    {"new Date(2000, 0).getTime() === new Date(2000, 0, 1, 0, 0, 0, 0).getTime()", "true"},
    {"new Date(99, 0).getFullYear() + ',' + new Date(100, 0).getFullYear()", "1999,100"},
    {"new Date(8.64e15).getTime() + ',' + new Date(8.64e15 + 1).getTime() + ',' +"
     " new Date(Infinity).getTime()",
     "8640000000000000,NaN,NaN"},
    {"new Date('2000-01-01T00:00:00Z').getTime() + ',' + new Date(new Date(5)).getTime()",
     "946684800000,5"},
    {"Date.UTC(2000, 0) + ',' + Date.UTC(2000) + ',' + Date.UTC(2000, 1, 29, 12)",
     "946684800000,NaN,951825600000"},
    {"typeof Date() + ',' + typeof Date.now() + ',' + (Date.now() % 1)", "string,number,0"},
    {"try { new Date({valueOf: function () { throw 'v'; }}); } catch (e) { e }", "v"},
    {"Date.length + ',' + Date.UTC.length + ',' + Date.prototype.setHours.length", "7,7,4"},
};
INSTANTIATE_TEST_SUITE_P(Construct, JsDateBuiltins, ::testing::ValuesIn(kConstruct));

// Fields out of range carry over: 30 February 1970 becomes 2 March, and millisecond -1 on 90000
// gives 89999. Setters on an invalid date leave it NaN, except the full-year setter, which starts
// again from time 0. When converting an argument throws, the stored time stays as it was, so the
// last case still reads 0.
const js_script_case_t kGettersSetters[] = {
    {"var e = new Date(Date.UTC(2010, 5, 15, 12, 30, 45, 123)); [e.getUTCFullYear(),"
     " e.getUTCMonth(), e.getUTCDate(), e.getUTCDay(), e.getUTCHours(), e.getUTCMinutes(),"
     " e.getUTCSeconds(), e.getUTCMilliseconds(), e.getYear()].join()",
     "2010,5,15,2,12,30,45,123,110"},
    {"var bad = new Date(NaN); [bad.getFullYear(), bad.getTimezoneOffset(), bad.toString(),"
     " typeof bad.getDay()].join()",
     "NaN,NaN,Invalid Date,number"},
    {"var d = new Date(0); d.setTime(1.5) + ',' + d.getTime()", "1,1"},
    {"var d = new Date(NaN); d.setMinutes(1) + ',' + d.getTime() + ',' + d.setUTCDate(3)",
     "NaN,NaN,NaN"},
    {"var d = new Date(NaN); d.setUTCFullYear(2000); d.toISOString()", "2000-01-01T00:00:00.000Z"},
    {"var e = new Date(Date.UTC(2010, 5, 15, 12, 30, 45, 123)); e.setUTCMonth(0, 31);"
     " e.setUTCHours(1, 2); e.toISOString()",
     "2010-01-31T01:02:45.123Z"},
    {"var e = new Date(0); e.setUTCMonth(1, 30); e.toISOString()", "1970-03-02T00:00:00.000Z"},
    {"var e = new Date(0); e.setYear(95); e.getFullYear() + ',' + e.setYear(NaN)", "1995,NaN"},
    {"var e = new Date(0); e.setUTCSeconds(90) + ',' + e.setUTCMilliseconds(-1)", "90000,89999"},
    {"var e = new Date(0); e.setUTCDate(8.64e15); e.getTime()", "NaN"},
    {"try { Date.prototype.getTime.call({}); } catch (e) { e.name + ': ' + e.message }",
     "TypeError: Date object expected"},
    {"var e = new Date(0); try { e.setUTCHours({valueOf: function () { throw 'h'; }}); }"
     " catch (x) { x + e.getTime() }",
     "h0"},
};
INSTANTIATE_TEST_SUITE_P(GettersSetters, JsDateBuiltins, ::testing::ValuesIn(kGettersSetters));

// An invalid date has three outcomes: toString gives "Invalid Date", toISOString throws a
// RangeError and toJSON gives null. Adding 1 to a date joins text, because a date prefers its
// string form there, so the 1 follows "+00:00". toJSON works on any object whose toISOString can
// be called.
const js_script_case_t kText[] = {
    {"var d = new Date(0); [d.toDateString(), d.toISOString(), d.toUTCString(), d.toGMTString()]"
     ".join('|')",
     "1970-01-01|1970-01-01T00:00:00.000Z|Thu, 01 Jan 1970 00:00:00 GMT|Thu, 01 Jan 1970 00:00:00 "
     "GMT"},
    {"new Date(86399999).toTimeString() + '|' + new Date(0).toString()",
     "23:59:59.999|Thu Jan 01 1970 00:00:00 GMT+00:00"},
    {"try { new Date(NaN).toISOString(); } catch (e) { e.name + ': ' + e.message }",
     "RangeError: Date must be a finite number."},
    {"JSON.stringify({d: new Date(0)}) + ',' + new Date(NaN).toJSON()",
     "{\"d\":\"1970-01-01T00:00:00.000Z\"},null"},
    {"Date.prototype.toJSON.call({toISOString: function () { return 'I'; }})", "I"},
    {"try { Date.prototype.toJSON.call({}); } catch (e) { e.message }",
     "'toISOString' is missing or not a function."},
    {"new Date(-62167219200000).toISOString() + ',' + new Date(Date.UTC(9999, 11, 31, 23, 59, 59,"
     " 999)).toISOString()",
     "0000-01-01T00:00:00.000Z,9999-12-31T23:59:59.999Z"},
    {"String(new Date(NaN)) + ',' + (new Date(0) + 1)",
     "Invalid Date,Thu Jan 01 1970 00:00:00 GMT+00:001"},
};
INSTANTIATE_TEST_SUITE_P(Text, JsDateBuiltins, ::testing::ValuesIn(kText));

// The local time zone comes from the port: one hour east of UTC.
class JsDateZoneTest : public JsEngineTest {
  protected:
    void SetUp() override {
        // Set before the base set-up, so the engine never runs in this fixture with another zone.
        g_js_test_time_zone_ms = 3600000.0;
        JsEngineTest::SetUp();
    }
    void TearDown() override {
        JsEngineTest::TearDown();
        // The adjustment is a global that outlives the fixture, and the table cases expect it to
        // be 0.
        g_js_test_time_zone_ms = 0;
    }
};

TEST_F(JsDateZoneTest, LocalFieldsFollowThePort) {
    // Time 0 is 01:00 local. getTimezoneOffset counts UTC minus local in minutes, the opposite
    // sign of the port's value, hence -60.
    EXPECT_EQ(js_run("var d = new Date(0); [d.getHours(), d.getUTCHours(), d.getTimezoneOffset(),"
                     " d.toString()].join()"),
              "1,0,-60,Thu Jan 01 1970 01:00:00 GMT+01:00");
    // Constructor fields are local, so 01:00 less the hour is time 0.
    EXPECT_EQ(js_run("new Date(1970, 0, 1, 1).getTime()"), "0");
    // The date reads 01:00 local, and moving it to 00:00 local goes one hour back from 0.
    EXPECT_EQ(js_run("var d = new Date(0); d.setHours(0); d.getTime()"), "-3600000");
    // The ISO date text without a zone is UTC; toDateString shows the UTC date.
    EXPECT_EQ(js_run("Date.parse('1970-01-01T00:00')"), "0");
    // Time -1 is already 00:59:59.999 on 1 January in local time, so the two dates differ here.
    EXPECT_EQ(js_run("new Date(-1).toDateString()"), "1969-12-31");
}

// Local and UTC fields of dates either side of a year's end, read in turns (the calendar of the
// last time value asked about is kept), and time values at and past the range's ends.
TEST_F(JsDateZoneTest, FieldsAcrossAYearsEndAndTheRangesEnds) {
    // 23:30 UTC on 31 December 1999 is 00:30 local on 1 January 2000, a Saturday (6) against a
    // Friday (5) in UTC. Reading b in between moves to another year, and the second pass must
    // repeat the first exactly.
    EXPECT_EQ(js_run("var a = new Date(Date.UTC(1999, 11, 31, 23, 30)), b = new Date(0), out = [];"
                     " for (var i = 0; i < 2; i++) out.push(a.getFullYear(), a.getUTCFullYear(),"
                     " b.getFullYear(), a.getMonth(), a.getUTCMonth(), a.getDate(),"
                     " a.getUTCDate(), a.getDay(), a.getUTCDay()); out.join()"),
              "2000,1999,1970,0,11,1,31,6,5,2000,1999,1970,0,11,1,31,6,5");
    EXPECT_EQ(js_run("[new Date(8.64e15).getUTCFullYear(), new Date(8.64e15 + 1).getTime(),"
                     " new Date(-8.64e15).getUTCFullYear(), new Date(-8.64e15).getFullYear(),"
                     " new Date(NaN).getHours()].join()"),
              "275760,NaN,-271821,-271821,NaN");
    // setFullYear on an invalid date starts from local time 0, not from time 0 moved into the
    // zone, so the hour is 0 and not 1.
    EXPECT_EQ(
        js_run("var d = new Date(NaN); d.setMinutes(5); var x = d.getTime();"
               " d.setFullYear(2000); [x, d.getFullYear(), d.getMonth(), d.getHours()].join()"),
        "NaN,2000,0,0");
    // 59 + 2 = 61 minutes carries through the hour and the leap day to 00:01 on 1 March local,
    // while UTC still reads 23 hours.
    EXPECT_EQ(js_run("var d = new Date(2020, 1, 29, 23, 59); d.setMinutes(d.getMinutes() + 2);"
                     " [d.getMonth(), d.getDate(), d.getHours(), d.getMinutes(),"
                     " d.getUTCHours()].join()"),
              "2,1,0,1,23");
}

} // namespace

// quoll-run end to end: scripts run by the built runner, their printed output, errors and exit
// codes.
#include <gtest/gtest.h>

#include "support/scratch.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct RunResult {
    std::string out;
    std::string err;
    int status;
};

std::string prv_read(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class QuollRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = ovscratch::pattern("quoll_run_");
        ASSERT_NE(mkdtemp(dir_.data()), nullptr);
    }
    void TearDown() override {
        std::string cmd = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    }
    std::string Write(const std::string &name, const std::string &text) {
        std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    RunResult Run(const std::vector<std::string> &args) {
        std::string cmd = QUOLL_RUN_PATH;
        for (const std::string &a : args) cmd += " '" + a + "'";
        cmd += " >'" + dir_ + "/out' 2>'" + dir_ + "/err'";
        int status = system(cmd.c_str());
        return {prv_read(dir_ + "/out"), prv_read(dir_ + "/err"),
                WIFEXITED(status) ? WEXITSTATUS(status) : -1};
    }
    std::string dir_;
};

struct ScriptOutput {
    const char *script;
    const char *out;
    const char *err;
    int status;
};

// Each script covers a behaviour whose output must be exact.
const ScriptOutput kScripts[] = {
    {"print('a', 1, true, null, undefined, {}, 1.5)",
     "a 1 true null undefined [object Object] 1.5\n", "", 0},
    {"print()", "\n", "", 0},
    {"function fib(n) { return n < 2 ? n : fib(n - 1) + fib(n - 2) } print(fib(23))", "28657\n", "",
     0},
    {"print(0 * -5 === 0, 1 / (0 * -5), -7 % 7 === 0, 1 / (-7 % 7))",
     "true -Infinity true -Infinity\n", "", 0},
    {"print(134217727 + 1, -134217728 - 1)", "134217728 -134217729\n", "", 0},
    {"print('x'); throw new TypeError('bad')", "x\n", "Uncaught TypeError: bad\n", 1},
    {"throw 42", "", "Uncaught 42\n", 1},
    {"undefined.x", "", "Uncaught TypeError: Cannot read property 'x' of undefined\n", 1},
    {"null[1] = 2", "", "Uncaught TypeError: Cannot set property '1' of null\n", 1},
    {"1 +", "", "Uncaught SyntaxError: Primary expression expected. [line: 1, column: 4]\n", 1},
    {"function f() { return f() } f()", "",
     "Uncaught RangeError: Maximum call stack size exceeded.\n", 1},
    {"var o = { get a() { return this.a } }; o.a", "",
     "Uncaught RangeError: Maximum call stack size exceeded.\n", 1},
    {"var o = { toString: function () { return '' + this } }; '' + o", "",
     "Uncaught RangeError: Maximum call stack size exceeded.\n", 1},
    {"try { missing() } catch (e) { print(e) }", "ReferenceError: missing is not defined\n", "", 0},
    {"var e = (function inner() { return new Error('m') })(); print(e.stack)",
     "  at s.js:1:29\n  at s.js:1:5\n", "", 0},
    {"var r = ''; try { try { throw 1 } finally { r += 'f' } } catch (x) { r += x } print(r)",
     "f1\n", "", 0},
    {"print((0, eval)('typeof print'), eval('1; 2'))", "function 2\n", "", 0},
    {"'use strict'; function f(a = b, b) { return 1 } print(f(0))", "1\n", "", 0},
    {"var\u3000s\u2000=\u00a0'ws'; print(s)", "ws\n", "", 0},
    {"var f = () => super.x", "",
     "Uncaught SyntaxError: Super is not allowed to be used here. [line: 1, column: 15]\n", 1},
    {"class A { constructor(n) { this.n = n } get d() { return this.n * 2 } }\n"
     "class B extends A { constructor() { super(4) } }\n"
     "print(new B().d, `t${1 + 1}`, ((a, b = 3) => a + b)(1))",
     "8 t2 4\n", "", 0},
    // Lists far longer than the collector's mark stack, built and dropped until the default
    // heap has been collected many times over; sorts with a comparator and in string order.
    {"var s = 0; for (var r = 0; r < 40; r++) { var l = null;"
     " for (var i = 0; i < 3000; i++) l = {v: i, n: l};"
     " for (var p = l; p; p = p.n) s += p.v; } print(s)",
     "179940000\n", "", 0},
    {"var a = []; for (var i = 0; i < 500; i++) a.push((i * 7919) % 501);"
     " a.sort(function (x, y) { return x - y; }); var w = ['b10', 'a', 'b9', 'B'].sort();"
     " print(a[0], a[250], a[499], w.join())",
     "0 251 500 B,a,b10,b9\n", "", 0},
    // One text held by more values than a string's count holds.
    {"var a = []; for (var i = 0; i < 9000; i++) a.push('some text'); a = null;"
     " var b = []; for (var j = 0; j < 9000; j++) b.push('some text'); print(b.length, b[8999])",
     "9000 some text\n", "", 0},
    {"function f() {} print(f.bind(null).name + '|', Math.max.bind(null).name + '|')",
     "bound | bound |\n", "", 0},
};

TEST_F(QuollRunTest, ScriptsPrintWhatTheyShould) {
    for (const ScriptOutput &c : kScripts) {
        std::string path = Write("s.js", c.script);
        RunResult r = Run({path});
        EXPECT_EQ(r.out, c.out) << c.script;
        EXPECT_EQ(r.err, c.err) << c.script;
        EXPECT_EQ(r.status, c.status) << c.script;
    }
}

// The files run in order as one program; the first uncaught error stops the run.
TEST_F(QuollRunTest, FilesShareOneGlobalEnvironment) {
    std::string a = Write("a.js", "var shared = 'one'; function two() { return 2 }");
    std::string b = Write("b.js", "print(shared, two()); throw new Error('stop')");
    std::string c = Write("c.js", "print('never')");
    RunResult r = Run({a, b, c});
    EXPECT_EQ(r.out, "one 2\n");
    EXPECT_EQ(r.err, "Uncaught Error: stop\n");
    EXPECT_EQ(r.status, 1);
}

// A small heap runs out: the engine's fatal error ends the run with code 3 and its text.
TEST_F(QuollRunTest, FatalErrorExitsWithThree) {
    std::string path = Write("big.js", "var a = []; for (var i = 0; ; i++) a[i] = {v: 'x' + i};");
    RunResult r = Run({"--heap", "16384", path});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "fatal engine error 10: out of memory\n");
}

// Scripts see the host's clock: Date.now() moves, so a loop timed by Date ends (the count only
// bounds the test when the clock stands still), and console.log prints as print does.
TEST_F(QuollRunTest, ClockAndConsoleOfTheHost) {
    std::string path = Write("clock.js", "var t0 = Date.now(); var n = 0;"
                                         " while (Date.now() - t0 < 20 && n < 1e7) n++;"
                                         " console.log('ran', n < 1e7, t0 > 1.6e12,"
                                         " Math.abs(new Date() - t0) < 864e5)");
    RunResult r = Run({path});
    EXPECT_EQ(r.out, "ran true true true\n") << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
}

// The local time zone is the host's, daylight saving included.
TEST_F(QuollRunTest, LocalTimeZoneOfTheHost) {
    struct ZoneCase {
        const char *tz;
        const char *out;
    };
    // The last three fields: local hours on either side of a day's change to summer time (New
    // York's at 2026-03-08 07:00 UTC, Berlin's at 2026-03-29 01:00 UTC) and within the same day
    // again, and the offset of one day asked about twice.
    const ZoneCase kZones[] = {
        {"UTC", "0 0 0 6,7,6 0,1,0 0,0\n"},
        {"Europe/Berlin", "-60 -120 1 7,8,7 1,3,1 60,60\n"},
        {"America/New_York", "300 240 19 1,3,1 20,21,20 -300,-300\n"},
    };
    std::string path =
        Write("tz.js", "function h(iso) { return new Date(iso).getHours(); }"
                       " var a = h('2026-03-08T06:30:00Z'), b = h('2026-03-08T07:30:00Z');"
                       " var c = h('2026-03-29T00:30:00Z'), d = h('2026-03-29T01:30:00Z');"
                       " var t = new Date(2026, 1, 1).getTimezoneOffset();"
                       " print(new Date(2026, 0, 15).getTimezoneOffset(),"
                       " new Date(2026, 6, 15).getTimezoneOffset(),"
                       " new Date(Date.UTC(2026, 0, 1, 0, 0)).getHours(),"
                       " [a, b, h('2026-03-08T06:45:00Z')].join(),"
                       " [c, d, h('2026-03-29T00:45:00Z')].join(),"
                       " [-t, -new Date(2026, 1, 1, 12).getTimezoneOffset()].join())");
    for (const ZoneCase &c : kZones) {
        std::string cmd = std::string("TZ=") + c.tz + " " + QUOLL_RUN_PATH + " '" + path + "'";
        FILE *pipe = popen(cmd.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string out;
        char buf[256];
        size_t n;
        while ((n = fread(buf, 1, sizeof(buf), pipe)) > 0) out.append(buf, n);
        EXPECT_EQ(pclose(pipe), 0) << c.tz;
        EXPECT_EQ(out, c.out) << c.tz;
    }
}

// A script too long to parse in the heap is reported as out of memory, not as a thrown null.
TEST_F(QuollRunTest, ParserOutOfHeapSaysSo) {
    std::string source = "var x = 1";
    for (int i = 1; i < 40000; i++) source += "+1";
    std::string path = Write("long.js", source + ";\nprint(x)");
    RunResult r = Run({path});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "quoll-run: " + path + ": out of memory while parsing\n");
    EXPECT_EQ(r.status, 3);
    RunResult thrown = Run({Write("null.js", "throw null")});
    EXPECT_EQ(thrown.err, "Uncaught null\n");
    EXPECT_EQ(thrown.status, 1);
}

TEST_F(QuollRunTest, HelpNamesTheOptions) {
    for (const char *word : {"--help", "-h"}) {
        RunResult help = Run({word});
        EXPECT_EQ(help.status, 0) << word;
        EXPECT_EQ(help.err, "") << word;
        for (const char *text : {"usage: quoll-run", "--heap BYTES", "--help", "Exit status"})
            EXPECT_NE(help.out.find(text), std::string::npos) << word << ": " << text;
    }
}

TEST_F(QuollRunTest, BadArguments) {
    RunResult unknown = Run({"--hepl", Write("a.js", "print(1)")});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("unknown option --hepl"), std::string::npos) << unknown.err;
    EXPECT_EQ(unknown.out, "");
    EXPECT_EQ(Run({}).status, 2);
    EXPECT_EQ(Run({"--heap", "0", "x.js"}).status, 2);
    RunResult missing = Run({dir_ + "/none.js"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("cannot read"), std::string::npos);
}

} // namespace

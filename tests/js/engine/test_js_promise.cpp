// Promises: settling, then chains, all and race, thenables and rejections, with the test
// pumping the job queue as a host does.
#include "js_builtin_cases.h"

#include "js/engine/ecma_jobqueue.h"
#include "support/scratch.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Runs promise scripts in the engine and compares what their handlers push onto a global `log`
// array, with the test taking the host's part in running queued jobs. SetUp makes the log after
// the base fixture has started the engine, and RunAndPump runs a script, drains the queue and
// returns the log as text. The log outlives a single script, so tests that run several scripts
// empty it in between. The last test uses no fixture: it starts the built quoll-run binary, whose
// own draining of the queue is what it checks.
class JsPromiseTest : public JsEngineTest {
  protected:
    void SetUp() override {
        JsEngineTest::SetUp();
        js_run("var log = [];");
    }
    // Runs the script, then the jobs one at a time; the log joined by spaces.
    std::string RunAndPump(const std::string &script) {
        // A script that throws gives its error text instead of the log, and jobs it queued before
        // the throw stay in the queue.
        std::string before = js_run(script);
        if (before.rfind("throws", 0) == 0) return before;
        // A job may queue further jobs, so the queue is asked again after each one. The bound ends
        // a script that queues without end, which then fails on its log instead of hanging.
        for (int guard = 0; ecma_job_queue_is_not_empty() && guard < 10000; guard++) {
            quoll_value_t result = ecma_process_one_enqueued_job();
            quoll_release_value(result);
        }
        return js_run("log.join(' ')");
    }
};

TEST_F(JsPromiseTest, OrderingWithTheHostPumpingJobs) {
    // In the first case `sync` comes first because handlers wait for the pump; then 1 is logged as
    // a1, and the returned 2 reaches the next handler as b2. In the fourth, arguments that are not
    // callable are passed over, so the value 4 and the reason 6 travel on unchanged.
    const js_script_case_t cases[] = {
        {"Promise.resolve(1).then(function (v) { log.push('a' + v); return v + 1; })"
         ".then(function (v) { log.push('b' + v); }); log.push('sync');",
         "sync a1 b2"},
        {"var p = Promise.resolve(); p.then(function () { log.push(1); });"
         " p.then(function () { log.push(2); }); Promise.resolve().then(function () {"
         " log.push(3); });",
         "1 2 3"},
        {"Promise.reject('r').then(function () { log.push('no'); })"
         ".catch(function (e) { log.push('caught ' + e); });",
         "caught r"},
        {"Promise.resolve(4).then(undefined, 5).then(function (v) { log.push(v); });"
         " Promise.reject(6).then(7).catch(function (e) { log.push(e); });",
         "4 6"},
        {"new Promise(function (res, rej) { res(1); res(2); rej(3); })"
         ".then(function (v) { log.push(v); }, function () { log.push('rej'); });",
         "1"},
        {"new Promise(function () { throw 'boom'; }).catch(function (e) { log.push(e); });",
         "boom"},
        {"Promise.resolve().then(function () { throw new TypeError('t'); })"
         ".catch(function (e) { log.push(e.message); });",
         "t"},
        {"var p = new Promise(function (r) { r({then: function (f) { f('thenable'); }}); });"
         " p.then(function (v) { log.push(v); });",
         "thenable"},
        {"var p = new Promise(function (r) { r({then: function (f) { f(1); throw 'x'; }}); });"
         " p.then(function (v) { log.push('ok' + v); }, function (e) { log.push('bad'); });",
         "ok1"},
        {"var res; var p = new Promise(function (r) { res = r; }); res(p);"
         " p.catch(function (e) { log.push(e instanceof TypeError); });",
         "true"},
        {"Promise.all([1, Promise.resolve(2), {then: function (f) { f(3); }}])"
         ".then(function (v) { log.push(v.join('+')); });",
         "1+2+3"},
        {"Promise.all([]).then(function (v) { log.push('empty' + v.length); });", "empty0"},
        {"Promise.all([1, Promise.reject('no')]).catch(function (e) { log.push(e); });", "no"},
        {"Promise.all('ab').catch(function (e) { log.push(e.message); });",
         "Second argument is not an array."},
        {"Promise.race([new Promise(function () {}), Promise.resolve('fast')])"
         ".then(function (v) { log.push(v); });",
         "fast"},
        {"Promise.race([Promise.reject('first'), Promise.resolve('second')])"
         ".catch(function (e) { log.push(e); });",
         "first"},
        {"var p = Promise.resolve(9); log.push(Promise.resolve(p) === p);", "true"},
    };
    for (const js_script_case_t &c : cases) {
        // The cases share one engine, so entries of the last case would otherwise show up in this
        // one's result.
        js_run("log = [];");
        EXPECT_EQ(RunAndPump(c.script), c.expected) << c.script;
    }
}

TEST_F(JsPromiseTest, HandlersWaitForTheHostAndTheHookFiresOnce) {
    // The counter is a global, so only its growth from here is compared.
    int before = g_js_test_job_notices;
    EXPECT_EQ(js_run("var p = Promise.resolve(1); p.then(function () { log.push('x'); });"
                     " p.then(function () { log.push('y'); }); log.length"),
              "0");
    // Two jobs were queued but one notice came: the host is told that there is work, not how many
    // jobs there are.
    EXPECT_EQ(g_js_test_job_notices, before + 1);
    // The empty script adds nothing, so this only drains the two handlers, in the order they were
    // registered.
    EXPECT_EQ(RunAndPump(""), "x y");
    js_run("Promise.resolve().then(function () {});");
    // The queue was drained in between, so the next job gives a new notice.
    EXPECT_EQ(g_js_test_job_notices, before + 2);
}

TEST_F(JsPromiseTest, ConstructorAndStaticErrors) {
    // These errors are thrown by the call itself and do not become rejections, so no jobs need
    // pumping.
    js_expect_cases({
        {"Promise(function () {})", "throws TypeError: Constructor Promise requires 'new'."},
        {"new Promise(1)", "throws TypeError: First parameter must be callable."},
        {"Promise.race.call({}, [])", "throws TypeError: 'this' is not the Promise constructor."},
        {"Promise.resolve.call(1, 1)", "throws TypeError: 'this' is not an object."},
        {"Promise.prototype.then.call({})", "throws TypeError: 'this' is not a Promise."},
        {"Promise.prototype.then.call(1)", "throws TypeError: 'this' is not an object."},
    });
}

// Settled chains, all, race, thenables and rejections leave nothing behind in the heap: a second
// round of the same work ends at the same heap size as the first.
TEST_F(JsPromiseTest, SettledPromisesLeaveNoGarbage) {
    const char *work =
        "(function () { for (var i = 0; i < 50; i++) {"
        " Promise.all([i, Promise.resolve('s' + i), {then: function (f) { f(i); }}])"
        ".then(function (v) { log.push(v.length); });"
        " Promise.race([Promise.reject(new Error('e' + i))]).catch(function (e) {});"
        " new Promise(function () { throw 'x'; }).then(null, function () {}); } })();";
    size_t sizes[2];
    // The first round also pays for whatever the engine makes only once, so it serves as the
    // baseline for the second.
    for (size_t &size : sizes) {
        RunAndPump(work);
        // The 50 logged lengths would otherwise still be held when the heap is measured.
        js_run("log = [];");
        quoll_gc(1);
        size = js_heap_allocated();
    }
    EXPECT_EQ(sizes[1], sizes[0]);
}

// quoll-run runs the pending jobs once its scripts are done, in order.
TEST(JsPromiseQuollRun, JobsRunAfterTheScripts) {
    std::string path = ovscratch::pattern("quoll_promise_");
    // mkstemp writes the chosen name into the string's own buffer, so path names the real file
    // from here on.
    int fd = mkstemp(path.data());
    ASSERT_GE(fd, 0);
    close(fd);
    // The stream is a temporary, destroyed at the end of this statement, so the script is flushed
    // and closed before the runner opens it.
    std::ofstream(path) << "Promise.resolve('job').then(function (v) { print(v); return v; })"
                           ".then(function (v) { print(v + ' again'); });"
                           " new Promise(function (r) { r(1); print('executor'); });"
                           " print('sync');";
    std::string cmd = std::string(QUOLL_RUN_PATH) + " " + path;
    FILE *pipe = popen(cmd.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buf[256];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), pipe)) > 0) out.append(buf, n);
    int status = pclose(pipe);
    unlink(path.c_str());
    EXPECT_EQ(status, 0);
    // The executor runs inside the constructor and so prints before `sync`; the two chained
    // handlers wait until the script has ended.
    EXPECT_EQ(out, "executor\nsync\njob\njob again\n");
}

} // namespace

// The argument binder and its error texts, and the device modules' members as scripts see them
// at different API versions.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gui/ov_gui_app_common.h"
#include "host/sim/ov_sim_battery.h"
#include "host/sim/ov_sim_charger.h"
#include "host/sim/sim_test_support.h"
#include "js/runtime/ov_jsapi_bind_private.h"
#include "js_script_fixture.h"

namespace {

// Drives the binder directly from C++ and the modules through scripts. Helpers that open or close
// a context keep open_ in step with it, so that a context is not destroyed twice.
class JsModules : public JsScriptTest {
  protected:
    // The console output of a script named "app.js", with each line's location prefix.
    std::string Run(const std::string &source) { return RunRaw(source); }
    // The message of a binder result: "" for success.
    static std::string Message(quoll_value_t result) {
        // Takes ownership of result: a success value is released here, and an error is given up to
        // the extraction below, so callers can pass a call's return value straight in and must not
        // release it afterwards.
        if (!quoll_value_is_error(result)) {
            quoll_release_value(result);
            return "";
        }
        quoll_value_t error = quoll_get_value_from_error(result, true);
        quoll_value_t message = Ov_JsAPI_GetNamed(error, "message");
        // The buffer holds more than the longest message expected here, 99 characters, so a cut
        // seen by a test comes from the error code and not from this helper.
        char text[128];
        Ov_JsAPI_ToStringEllipsis(message, text, sizeof text, false);
        quoll_release_value(message);
        quoll_release_value(error);
        return text;
    }
    // A context for an app whose message queue is the given one.
    void OpenForApp(AppCommon *app, const tOvJsApiVersion &version) {
        if (open_) Ov_JContext_Destroy();
        // Cleared before the new context is created, so that if creation fails the flag does not
        // claim a context that is already gone.
        open_ = false;
        tOvJContextOptions options = {};
        options.app = app;
        options.api_version = version;
        ASSERT_TRUE(Ov_JContext_Create(&options));
        open_ = true;
    }
    // The console output of the context's teardown.
    std::string Close() {
        // Capturing starts before the destroy call because unload handlers and failed
        // unregistrations print during teardown.
        testing::internal::CaptureStdout();
        Ov_JContext_Destroy();
        open_ = false;
        return testing::internal::GetCapturedStdout();
    }
    // The messages waiting on the queue, "class.subtype" each, taken off it.
    static std::string Drain(simtest::Queue &queue) {
        // An empty queue gives "", and two messages of type 6 with subtypes 1 and 0 give "6.1
        // 6.0". Reading also empties the queue, so a later call reports just what arrived in
        // between.
        std::string seen;
        for (const simtest::Msg &m : queue.drain())
            seen += (seen.empty() ? "" : " ") + std::to_string(m.type) + "." +
                    std::to_string(m.subtype);
        return seen;
    }
};

TEST_F(JsModules, BinderChecksConvertsAndNamesTheFailingArgument) {
    // The values sit at the edges of the native ranges: 255 fits a U8 and 256 does not, and -129
    // is one below an I8. The number of specs, not of arguments, picks the wording: with two specs
    // the failing index is named even though one argument is passed. Setter mode quotes the
    // refused value instead.
    const struct {
        double value;
        uint32_t type;
        uint32_t spec_count;
        uint32_t mode;
        const char *expected;
    } cases[] = {
        {256, kOvJsArgU8, 1, 0, "Invalid argument: Value out of bounds for native type"},
        {256, kOvJsArgU8, 2, 0,
         "Argument at index 0 is invalid: Value out of bounds for native type"},
        {-1, kOvJsArgU32, 1, 0, "Invalid argument: Value out of bounds for native type"},
        {-129, kOvJsArgI8, 1, kOvJsBindSetter,
         "Cannot set property to '-129'. Invalid value: Value out of bounds for native type"},
        {255, kOvJsArgU8, 1, 0, ""},
    };
    for (const auto &c : cases) {
        uint64_t out[2] = {};
        // The third field marks an argument as optional, so the second spec may go without a
        // value. The 64-bit slots leave room for whichever integer type the case asks for.
        tOvJsArgSpec arg_descs[2] = {{&out[0], c.type, 0, {}}, {&out[1], kOvJsArgU8, 1, {}}};
        quoll_value_t arg = quoll_create_number(c.value);
        EXPECT_EQ(Message(Ov_JsAPI_BindArgs(1, &arg, arg_descs, c.spec_count, c.mode)), c.expected)
            << c.value;
    }
    // The check runs before the conversion: a numeric text is not a number.
    quoll_value_t text = Ov_JsAPI_String("5");
    // The null destination is never written, because this spec is used here just for calls that
    // fail before converting. The pair below gives its first spec a real destination, since that
    // argument does succeed.
    tOvJsArgSpec u8 = {nullptr, kOvJsArgU8, 0, {}};
    EXPECT_EQ(Message(Ov_JsAPI_BindArgs(1, &text, &u8, 1, 0)), "Argument is not a Number");
    tOvJsArgSpec pair[2] = {u8, u8};
    quoll_value_t two[2] = {quoll_create_number(1), text};
    uint8_t first = 0;
    pair[0].destination = &first;
    EXPECT_EQ(Message(Ov_JsAPI_BindArgs(2, two, pair, 2, 0)),
              "Argument at index 1 is not a Number");
    EXPECT_EQ(first, 1); // already converted arg_descs keep their values
    quoll_release_value(text);
    // With no arguments the required spec fails on the count, before any type is looked at.
    EXPECT_EQ(Message(Ov_JsAPI_BindArgs(0, nullptr, &u8, 1, 0)), "Not enough arguments");
}

TEST_F(JsModules, BinderRoundsHalvesAwayFromZeroAndKeepsMissingOptionals) {
    // The two halves tell the rounding rules apart: rounding to even would give 2 for 2.5, and
    // adding a half and flooring would give -2 for -2.5. The third spec gets no argument, so its
    // 77 must survive.
    int32_t rounded[2] = {};
    uint8_t untouched = 77;
    tOvJsArgSpec arg_descs[3] = {{&rounded[0], kOvJsArgI32, 0, {}},
                                 {&rounded[1], kOvJsArgI32, 0, {}},
                                 {&untouched, kOvJsArgU8, 1, {}}};
    quoll_value_t args[2] = {quoll_create_number(2.5), quoll_create_number(-2.5)};
    EXPECT_EQ(Message(Ov_JsAPI_BindArgs(2, args, arg_descs, 3, 0)), "");
    EXPECT_EQ(rounded[0], 3);
    EXPECT_EQ(rounded[1], -3);
    EXPECT_EQ(untouched, 77);
}

TEST_F(JsModules, BinderStringsAndTheSetterTextCut) {
    // Eight bytes hold "seconds" and its terminator. "seconds!" needs nine, and the result is an
    // empty string rather than a shortened one, while the bind still succeeds. It runs right after
    // "seconds", so a buffer left untouched would show.
    char buffer[8];
    tOvJsArgSpec desc = {buffer, kOvJsArgStringBuffer, 0, {}};
    desc.extra.size = sizeof buffer;
    const struct {
        const char *text, *expected;
    } cases[] = {{"seconds", "seconds"}, {"seconds!", ""}, {"", ""}};
    for (const auto &c : cases) {
        quoll_value_t arg = Ov_JsAPI_String(c.text);
        EXPECT_EQ(Message(Ov_JsAPI_BindArgs(1, &arg, &desc, 1, 0)), "");
        EXPECT_STREQ(buffer, c.expected) << c.text;
        quoll_release_value(arg);
    }
    // A string spec accepts a number and stores its text, whereas a numeric spec refuses a numeric
    // text.
    quoll_value_t number = quoll_create_number(12.5);
    EXPECT_EQ(Message(Ov_JsAPI_BindArgs(1, &number, &desc, 1, 0)), "");
    EXPECT_STREQ(buffer, "12.5");

    // The value is cut to 60 characters plus "...". The full message would then have 24 + 60 + 3 +
    // 21 = 108 characters, so the second cut, at 99, falls inside "Invalid value" and "bad" is
    // lost.
    quoll_value_t long_text = Ov_JsAPI_String(std::string(70, 'q').c_str());
    EXPECT_EQ(Message(Ov_JsAPI_Error_SetInvalidValue(long_text, "bad")),
              // and the whole message is cut to 99 characters
              ("Cannot set property to '" + std::string(60, 'q') + "...'. Invalid value: bad")
                  .substr(0, 99));
    quoll_release_value(long_text);
    quoll_value_t fn_spec_value = quoll_create_number(1);
    // A wrong type in setter mode has its own wording, with a colon after the quoted value and the
    // expected type named.
    tOvJsArgSpec fn = {nullptr, kOvJsArgFunction, 0, {}};
    EXPECT_EQ(Message(Ov_JsAPI_BindArgs(1, &fn_spec_value, &fn, 1, kOvJsBindSetter)),
              "Cannot set property to '1': Unexpected type. Expected a Function");
}

TEST_F(JsModules, ClockRefusesUnknownGranularities) {
    // Names must match whole and in case, and 5 is refused as an unknown name rather than as a
    // wrong type. After three refusals the granularity still reads "off". The prefixes hold the
    // script's line and column, so moving a console.log changes the expected text.
    EXPECT_EQ(
        Run("var c = require('clock').clock;\n"
            "['Seconds', 'secondsX', 5].forEach(function (g) {\n"
            "  try { c.granularity = g; } catch (e) { console.log(e.name + ': ' + e.message); }\n"
            "});\n"
            "console.log(c.granularity, require('clock').default === c);\n"),
        "app.js:3:42> TypeError: Cannot set property to 'Seconds'. Invalid value: Unknown "
        "tick granularity\r\n"
        "app.js:3:42> TypeError: Cannot set property to 'secondsX'. Invalid value: Unknown "
        "tick granularity\r\n"
        "app.js:3:42> TypeError: Cannot set property to '5'. Invalid value: Unknown tick "
        "granularity\r\n"
        "app.js:5:1> off\r\napp.js:5:1> true\r\n");
}

TEST_F(JsModules, MembersFollowTheAppsVersion) {
    // The names are looked up on the module object c itself, not on c.clock, which is why
    // granularity shows up at 1.0.0 alone. bodyColor and lastSyncTime join as empty text, hence
    // the two spaces that end each expected line.
    const char *script =
        "var d = require('device'), c = require('clock'), a = require('appbit').me;\n"
        "console.log(['bodyColor' in d.me, 'default' in d, 'granularity' in c,\n"
        "  'appTimeoutEnabled' in a, 'launchArguments' in a, d.me.modelId, d.me.type,\n"
        "  d.me.screen.height, d.me.bodyColor, d.me.lastSyncTime].join(' '));\n";
    EXPECT_EQ(Run(script), "app.js:2:1> true true false true true 35 WATCH 300  \r\n");
    // At 3.0.0 bodyColor and launchArguments are gone, while the default export and
    // appTimeoutEnabled remain; at 1.0.0 those two are gone as well.
    Reopen(kOvJsApiVersion_3_0_0);
    EXPECT_EQ(Run(script), "app.js:2:1> false true false true false 35 WATCH 300  \r\n");
    Reopen(kOvJsApiVersion_1_0_0);
    EXPECT_EQ(Run(script), "app.js:2:1> false false true false false 35 WATCH 300  \r\n");
}

TEST_F(JsModules, HapticsPatternsAndPermissionsWithoutAnApp) {
    // console.log prints one line per argument, so the first call gives five: both vibration calls
    // succeed, permissions is the same object on each read, and both permission queries are false.
    // An unknown pattern throws instead of returning false.
    EXPECT_EQ(
        Run("var v = require('haptics').vibration, a = require('appbit').me;\n"
            "console.log(v.start('bump'), v.stop(), a.permissions === a.permissions,\n"
            "  a.permissions.granted('access_heart_rate'), a.permissions.granted(undefined));\n"
            "try { v.start('buzz'); } catch (e) { console.log(e.message); }\n"),
        "app.js:2:1> true\r\napp.js:2:1> true\r\napp.js:2:1> true\r\napp.js:2:1> "
        "false\r\napp.js:2:1> false\r\n"
        "app.js:4:38> Invalid argument: Unknown vibration pattern\r\n");
}

TEST_F(JsModules, PowerSubscribesOnceAndItsTeardownUnsubscribesOnlyItsOwnQueue) {
    simtest::Queue queue(16, 8), other(16, 8);
    // Another client of the charger, which the app's teardown must leave subscribed.
    int32_t other_id = Ov_Charger_RegisterClient(other.handle(), kOvChargerEventSubtype1);
    ASSERT_GT(other_id, 0);
    auto app = std::make_unique<AppCommon>();
    app->queue = (uint32_t)queue.handle();
    // Twice over the same queue: the second app's subscription is not spoilt by the first.
    for (int run = 0; run < 2; run++) {
        SCOPED_TRACE(run);
        ASSERT_EQ(Ov_Battery_SetLevel(77), kov_ok);
        OpenForApp(app.get(), kOvJsApiVersion_6_0_0);
        // Clears what is already waiting, including any notice from registering the other client,
        // so that the checks below count just what this round causes.
        Drain(queue);
        Drain(other);
        // Requiring the module twice must give one object and one subscription; a second
        // subscription would show up as repeated notices in the next check.
        EXPECT_EQ(Run("var p = require('power');\n"
                      "console.log(require('power') === p, p.battery.chargeLevel);\n"),
                  "app.js:2:1> true\r\napp.js:2:1> 77\r\n");
        // The services' first notices: the charger's two and the battery's level.
        EXPECT_EQ(Drain(queue), "6.1 6.0 18.0");
        // One change of state brings one pair of messages to the app's queue. The other client's
        // message stays unread until the end of the round.
        ASSERT_EQ(Ov_Charger_SetState(kov_charger_charging, 1), kov_ok);
        EXPECT_EQ(Drain(queue), "6.1 6.0");
        std::string teardown = Close();
        EXPECT_EQ(teardown.find("Failed to unregister"), std::string::npos) << teardown;
        // With the context gone, changes in both services must leave the app's queue empty. Going
        // back to disconnected also gives the next round the same starting state.
        ASSERT_EQ(Ov_Charger_SetState(kov_charger_disconnected, 0), kov_ok);
        ASSERT_EQ(Ov_Battery_SetLevel(77), kov_ok);
        EXPECT_EQ(Drain(queue), "");
        // One message is from the change to charging and one from the change back after teardown,
        // so the other client's subscription outlived the app's.
        EXPECT_EQ(Drain(other), "6.1 6.1");
    }
    // Success here shows that the id was still registered after both teardowns.
    EXPECT_EQ(Ov_Charger_UnregisterClient(other_id), kov_ok);
}

TEST_F(JsModules, UnloadReachesTheHandlerAndListenersOnceBeforeTeardown) {
    // Nothing is printed yet: both functions run during Close(). The onunload handler is called
    // without an event and comes first; the listener gets an event object with its type.
    Run("var me = require('appbit').me;\n"
        "me.onunload = function (e) { console.log('onunload ' + e); };\n"
        "me.addEventListener('unload', function (e) { console.log('listener ' + e.type); });\n");
    std::string out = Close();
    size_t handler = out.find("> onunload undefined\r\n");
    size_t listener = out.find("> listener unload\r\n");
    ASSERT_NE(handler, std::string::npos) << out;
    ASSERT_NE(listener, std::string::npos) << out;
    EXPECT_LT(handler, listener);
    // Searching from one past the first match finds a second call of the handler, if there was
    // one.
    EXPECT_EQ(out.find("> onunload", handler + 1), std::string::npos) << out;
}

} // namespace

TEST_F(JsModules, EventTargetsKeepOneEntryPerFunctionAndCallTheListenersOfTheStart) {
    // The first dispatch calls a, b and c although a removes itself and b adds d on the way,
    // giving "ax b c". The second finds b, c and d; b's repeated add of d changes nothing.
    // Removing a function that was never added, or dispatching a type without listeners, has no
    // effect. EventTarget() returns undefined, which joins as the empty field.
    EXPECT_EQ(Run("var t = Object.create(EventTarget.prototype), log = [];\n"
                  "function a(e) { log.push('a' + e.type); t.removeEventListener('x', a); }\n"
                  "function b() { log.push('b'); t.addEventListener('x', d); }\n"
                  "function c() { log.push('c'); }\n"
                  "function d() { log.push('d'); }\n"
                  "t.addEventListener('x', a); t.addEventListener('x', a);\n"
                  "t.addEventListener('x', b); t.addEventListener('x', c);\n"
                  "t.removeEventListener('x', function () {});\n"
                  "t.dispatchEvent({type: 'x'}); log.push('|'); t.dispatchEvent({type: 'x'});\n"
                  "t.dispatchEvent({type: 'none'});\n"
                  "console.log([log.join(' '), typeof EventTarget, EventTarget(),\n"
                  "  EventTarget.prototype.constructor === EventTarget].join());\n"),
              "app.js:11:1> ax b c | b c d,function,,true\r\n");
}

TEST_F(JsModules, EventTargetsRefuseUntypedEventsAndGoOnAfterAThrowingListener) {
    // The first listener's error is logged as unhandled and does not reach the dispatching script,
    // so the second listener still raises n to 1. The event without a type throws before any
    // listener runs, so n stays 1.
    std::string out =
        Run("var t = Object.create(EventTarget.prototype), n = 0;\n"
            "t.addEventListener('x', function () { throw new Error('boom'); });\n"
            "t.addEventListener('x', function () { n++; });\n"
            "t.dispatchEvent({type: 'x'});\n"
            "try { t.dispatchEvent({}); } catch (e) { console.log(e.message); }\n"
            "try { t.addEventListener(5, null); } catch (e) { console.log(e.name); }\n"
            "console.log(n);\n");
    EXPECT_NE(out.find("Unhandled Error: boom"), std::string::npos) << out;
    EXPECT_NE(out.find("app.js:5:42> Invalid argument: Event does not have a string type "
                       "field\r\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("> TypeError\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("app.js:7:1> 1\r\n"), std::string::npos) << out;
}

TEST_F(JsModules, RegistryClassesAreOutOfTheScriptsReach) {
    // The returned prototype is a reference this test owns, like the other values fetched below;
    // all of them are released at the end, while the context is still open.
    quoll_value_t prototype = Ov_JsAPI_DefineRegistryClass(
        "Hidden",
        [](const quoll_value_t, const quoll_value_t this_value, const quoll_value_t[],
           const uint32_t) -> quoll_value_t {
            Ov_JsAPI_SetNamed(this_value, "made", quoll_create_boolean(true));
            return quoll_create_undefined();
        });
    quoll_value_t instance = Ov_JsAPI_ConstructRegistryClass("Hidden", nullptr, 0);
    quoll_value_t constructor = Ov_JsAPI_GetRegistryClass("Hidden");
    quoll_value_t made = Ov_JsAPI_GetNamed(instance, "made");
    EXPECT_TRUE(quoll_value_is_boolean(made) && quoll_get_boolean_value(made));
    quoll_value_t proto_constructor = Ov_JsAPI_GetNamed(prototype, "constructor");
    // Equal handles mean the same object: the prototype's constructor is the very one the registry
    // holds.
    EXPECT_EQ(proto_constructor, constructor);
    quoll_value_t global = quoll_get_global_object();
    // The script cannot name the class, so the instance is handed to it as a global. This does not
    // use up the local reference, which is still released below.
    Ov_JsAPI_SetNamed(global, "instance", instance);
    // typeof on an undeclared name gives "undefined" without throwing, and adding true to it makes
    // "undefinedtrue".
    EXPECT_EQ(Run("console.log(typeof Hidden + instance.made);\n"),
              "app.js:1:1> undefinedtrue\r\n");
    // An unknown class name comes back as an error value, which has to be released like any other.
    quoll_value_t missing = Ov_JsAPI_ConstructClass("Nowhere", nullptr, 0);
    EXPECT_TRUE(quoll_value_is_error(missing));
    for (quoll_value_t v :
         {prototype, instance, constructor, made, proto_constructor, global, missing})
        quoll_release_value(v);
}

// The document API over a live toolkit view: element classes, queries, attribute properties,
// texts, transforms, events, and elements whose view went away without the document's help.
#include <gtest/gtest.h>

#include <string>

#include "js_console_texts.h"

#include "js/runtime/ov_jcontext_private.h"
#include "js/runtime/ov_jsapi_document_private.h"
#include "js/runtime/ov_jsapi_private.h"
#include "js/runtime/ov_jsapi_svgevents_private.h"
#include "js/runtime/ov_jsapi_util_private.h"
#include "sysapps/widgets/system_widgets.h"
#include "sysapps/widgets/tile_list_widget.h"
#include "toolkit/glue/gravu_open.h"
#include "toolkit/widgets/live_view_support.h"

namespace {

// The app's view callback as the app host has it: element events, then view-wide keys.
int prv_view_event(svgml *view, int32_t element, int32_t, int64_t, int32_t code, intptr_t a1,
                   intptr_t a2, intptr_t a3) {
    // Element events go to the script's listeners first. The result of the dispatch is not passed
    // on, and the callback returns 0 for every event.
    Ov_JsAPI_SvgEvents_Dispatch(view, element, code, a1, a2, a3);
    // View-wide keys arrive under kEvSystem instead of an element, with the key in a1. The test is
    // a range, so it relies on the key events having neighbouring codes from kEvKeyDown to
    // kEvKeyPress.
    if (element == kEvSystem && code >= kEvKeyDown && code <= kEvKeyPress)
        Ov_JsAPI_SvgDoc_DispatchKey((int32_t)a1, code);
    return 0;
}

// Each test gets a script context and a view opened from a fixture file. Out runs scripts in that
// one context, so variables declared in one call are still there in the next, until a test
// destroys the context and opens another.
class JsDocument : public livetest::LiveView {
  protected:
    // A derived fixture overrides this to run the same SetUp on another file.
    virtual const char *View() { return "document.gui"; }
    void SetUp() override {
        LiveView::SetUp();
        // The widget types are registered before the view that uses them is opened.
        ASSERT_EQ(TileListWidget_Register(instance), 0);
        ASSERT_EQ(SquareButtonToggleWidget_Register(instance), 0);
        ASSERT_EQ(ComboButtonWidget_Register(instance), 0);
        // The context exists before the view opens. Tests of older API versions destroy it and
        // call Open again, while the view stays loaded.
        Open(kOvJsApiVersion_6_0_0);
        std::string path = fixture(View());
        // gravuOpen is handed an existing view, so a bare one is created for it to work on.
        svgml *placeholder = create_view(instance, "placeholder", livetest::kSize, livetest::kSize,
                                         0, nullptr, nullptr, nullptr, nullptr, nullptr);
        // Two callbacks tie the view to the script: prv_view_event for the view, and
        // ElementCallback for its elements.
        ASSERT_EQ(gravuOpen(placeholder, "app1", livetest::kSize, livetest::kSize, kSvgmlNone, 0, 0,
                            nullptr, prv_view_event, Ov_JsAPI_SvgEvents_ElementCallback, nullptr,
                            nullptr, path.c_str(), nullptr),
                  0);
        // The view under test is looked up at the top of the list, not taken from the placeholder
        // pointer.
        view = top_view(instance->view_list);
        // t turns the outcome of a function into text: its result, or 'name: message' of what it
        // threw. A setter that succeeds thus gives 'undefined'. These globals belong to this
        // context, so scripts run after a new Open must require the document again.
        Out("var document = require('document');"
            "function t(f) { try { return String(f()); } catch (e) { return e.name + ': ' + "
            "e.message; } }");
    }
    void TearDown() override {
        // The context goes first, while the toolkit beneath it still exists. If SetUp failed
        // before a context was created, there is none to destroy.
        if (open_) Ov_JContext_Destroy();
        LiveView::TearDown();
    }
    void Open(const tOvJsApiVersion &version) {
        tOvJContextOptions options = {};
        options.instance = instance;
        options.api_version = version;
        // A failed assertion leaves Open before open_ is set, so TearDown will not destroy a first
        // context that was never created.
        ASSERT_TRUE(Ov_JContext_Create(&options));
        open_ = true;
    }
    // The printed texts without their script locations, joined by '|'.
    std::string Out(const std::string &source) {
        // Capturing covers the error report as well, so an uncaught script error appears in the
        // returned text. Each argument of console.log comes out as a text of its own:
        // console.log(1, 2) gives '1|2'.
        testing::internal::CaptureStdout();
        quoll_value_t result = quoll_eval((const uint8_t *)source.data(), source.size(), 0);
        // Printing must happen before the value is released and the capture ends.
        if (quoll_value_is_error(result)) Ov_JsAPI_PrintUnhandled(result);
        quoll_release_value(result);
        return ConsoleTexts(testing::internal::GetCapturedStdout());
    }
    bool open_ = false;
};

TEST_F(JsDocument, ElementsGetTheClassesOfTheirKindAndWidget) {
    // The listed classes are checked with instanceof one by one, so inherited classes count:
    // 'toggle' must be a ToggleButton, a SquareButton and a ContainerElement at once.
    const struct {
        const char *id;
        const char *classes; // every class the object must be an instance of
    } cases[] = {
        {"r1", "RectElement GraphicsElement Element"},
        {"grp", "GroupElement"},
        {"label", "TextElement"},
        {"area", "TextAreaElement TextElement"},
        {"img", "ImageElement"},
        {"anim", "AnimateElement"},
        {"list", "TileList ContainerElement UseElement"},
        {"item", "TileListItem"},
        {"vlist", "VirtualTileList"},
        {"toggle", "ToggleButton SquareButton ContainerElement"},
        {"toggle2", "ToggleButton SquareButton"},
        {"square", "SquareButton ContainerElement"},
        {"plain", "SVGElement"},
        {"sym", "SymbolElement Element"},
    };
    for (const auto &c : cases) {
        // The second 'true' says that a repeated lookup returns the same object, which is what
        // keeps handlers and other script properties attached to an element.
        std::string check = "var e = document.getElementById('" + std::string(c.id) +
                            "'); var ok = !!e; '" + c.classes +
                            "'.split(' ').forEach(function(n) { ok = ok && e instanceof "
                            "document[n]; }); console.log(ok + ' ' + (e === "
                            "document.getElementById('" +
                            c.id + "')));";
        EXPECT_EQ(Out(check), "true true") << c.id;
    }
    // Both lists have the type name 'tile-list', so the class has to come from more than that
    // name: a plain list must not be a VirtualTileList.
    EXPECT_EQ(Out("console.log(document.getElementById('list') instanceof document.VirtualTileList,"
                  " document.getElementById('r1') instanceof EventTarget);"),
              "false|true");
}

TEST_F(JsDocument, QueriesMatchWholeClassTokensTagsAndScopes) {
    // A search from an element covers its descendants and not itself: 'grp' is found from the
    // document but is missing from its own result. Tag names are matched by case, so 'textArea'
    // finds nothing where 'textarea' finds one. A lookup by id that finds nothing gives null.
    EXPECT_EQ(Out("function ids(a) { return a.map(function(e) { return e.id; }).join(','); }"
                  "console.log(ids(document.getElementsByClassName('a')));"
                  "console.log(ids(document.getElementById('grp').getElementsByClassName('a')));"
                  "console.log(document.getElementsByTagName('textArea').length,"
                  " ids(document.getElementsByTagName('textarea')));"
                  "console.log(ids(document.getElementsByTypeName('tile-list')));"
                  "console.log(document.getElementById('root').getElementById('nope'));"
                  "console.log(ids(document.getElementById('list').children));"),
              "r1,r2,r3,grp,inner|inner|0|area|list,vlist|null|item");
}

TEST_F(JsDocument, AttributePropertiesConvertAndRefuse) {
    // The misused accessor both logs its message and throws it, which is why the text is expected
    // twice. new Array(96).join('p') is 95 characters, the longest href accepted; 96 are refused,
    // and image, which reads the same path, still has 95. Setting class takes effect in later
    // queries at once.
    EXPECT_EQ(Out("var r = document.getElementById('r1'), a = document.getElementById('anim');"
                  "var img = document.getElementById('img');"
                  // A circle's accessor used on a rect: the rect has no such attribute.
                  "console.log(t(function(){ var g = Object.getOwnPropertyDescriptor("
                  "document.CircleElement.prototype, 'r').get; return g.call(r); }));"
                  "console.log(t(function(){ a.dur = 1.5; return a.dur; }));"
                  "console.log(t(function(){ a.repeatCount = 'indefinite'; return a.repeatCount;"
                  " }));"
                  "console.log(t(function(){ a.repeatCount = 'often'; }));"
                  "console.log(t(function(){ r.layer = undefined; return r.layer; }));"
                  "var p95 = new Array(96).join('p'), p96 = p95 + 'q';"
                  "console.log(t(function(){ img.href = p95; return img.href.length; }));"
                  "console.log(t(function(){ img.href = p96; }).split(':')[0], img.image.length);"
                  "r.class = 'zz'; console.log(r.class, document.getElementsByClassName('zz')"
                  ".length, document.getElementById('list').type);"),
              "[E]Invalid attribute: 0x73d for SVGELEM type: 0x37023413|"
              "TypeError: Invalid attribute: 0x73d for SVGELEM type: 0x37023413|1.5|"
              "indefinite|TypeError: Cannot set property to 'often'. Invalid value: Expected "
              "'indefinite'.|undefined|95|TypeError|95|zz|1|tile-list");
}

TEST_F(JsDocument, ValuesTheFieldsCannotHoldAreRefusedAndTheOldValueKept) {
    // The expected message is put together as range, the refused value as script prints it, then
    // reason, so 1e6 appears as 1000000.
    const std::string range = "RangeError: Cannot set property to '";
    const std::string reason = "'. Invalid value: Value out of range for the attribute";
    const struct {
        const char *set;
        const char *read;
        // For 'r.x = 32768' this is the RangeError text followed by ' -32768', the value stored by
        // the case before. The limits are those of a signed 16-bit number: -32768 and 32767 are
        // kept, and one step beyond either is refused.
        std::string expected; // the setter's outcome, then the value read back
    } cases[] = {
        // In order on the same elements: a refused value reads back what the case before stored.
        {"r.x = -32768", "r.x", "undefined -32768"},
        {"r.x = 32768", "r.x", range + "32768" + reason + " -32768"},
        {"r.width = -40000", "r.width", range + "-40000" + reason + " 8"},
        {"r.layer = 32767", "r.layer", "undefined 32767"},
        {"r.layer = -32769", "r.layer", range + "-32769" + reason + " 32767"},
        {"arc.startAngle = 40000", "arc.startAngle", range + "40000" + reason + " 0"},
        {"arc.sweepAngle = -360", "arc.sweepAngle", "undefined -360"},
        {"tr.translate.x = -32768", "tr.translate.x", "undefined -32768"},
        {"tr.translate.y = 40000", "tr.translate.y", range + "40000" + reason + " 0"},
        {"tr.scale.x = 1e6", "tr.scale.x", range + "1000000" + reason + " 1"},
        {"tr.rotate.angle = Infinity", "tr.rotate.angle", range + "Infinity" + reason + " 0"},
    };
    // The objects are fetched once and shared by all cases, so the order of the table matters.
    Out("var r = document.getElementById('r1'), arc = document.getElementById('arc');"
        "var tr = document.getElementById('grp').groupTransform;");
    for (const auto &c : cases) {
        // The setter runs inside t, and the value is read in the same statement afterwards, so a
        // throwing setter doesn't prevent the read.
        std::string script =
            "console.log(t(function(){ " + std::string(c.set) + "; }) + ' ' + " + c.read + ");";
        EXPECT_EQ(Out(script), c.expected) << c.set;
    }
}

TEST_F(JsDocument, TextIsCutWithoutSplittingACharacter) {
    // Capacity 8: at most 7 bytes, and the three-byte character that would cross goes.
    std::string out = Out("var l = document.getElementById('label');"
                          "l.text = 'abcde\\u20acz'; console.log(l.text.length, l.text);"
                          "console.log(t(function(){ return document.getElementById('r1').text;"
                          " }));");
    // The texts are searched for piece by piece, so the warning may carry more words than the part
    // looked for.
    EXPECT_NE(out.find("New element text larger than buffer!"), std::string::npos) << out;
    // The given text is 9 bytes in UTF-8: five letters, three bytes for the euro sign and one for
    // 'z'. What is expected back is the first 8, ending in the whole euro sign, which script
    // counts as 6 characters.
    EXPECT_NE(out.find("|6|abcde\xe2\x82\xac|"), std::string::npos) << out;
    EXPECT_NE(out.find("Error: text is only available for text(area) elements!"),
              std::string::npos);
}

TEST_F(JsDocument, AGroupTransformIsKeptAndItsRotationReduced) {
    // groupTransform must return the same object each time, so a reference held by a script keeps
    // working. An angle is brought into one turn when stored: -90 reads back as 270, which is -90
    // + 360. An untouched transform reads scale 1 and translation 0.
    EXPECT_EQ(Out("var g = document.getElementById('grp'); var tr = g.groupTransform;"
                  "console.log(tr === g.groupTransform, tr.scale.x, tr.translate.x);"
                  "tr.rotate.angle = -90; tr.translate.x = 5; console.log(tr.rotate.angle,"
                  " tr.translate.x);"),
              "true|1|0|270|5");
}

TEST_F(JsDocument, ElementsOfAViewClosedByTheToolkitThrowInsteadOfReachingIt) {
    // The element, its style object and a part of a transform are all created while the view is
    // alive, so that script objects outlive it.
    Out("var kept = document.getElementById('r1'); var tr = document.getElementById('grp')"
        ".groupTransform.translate; kept.style;");
    // The view goes away by a road the document does not take.
    ASSERT_EQ(gravuUnloadView(view, 0), 0);
    // Unloading only starts the closing. The view has to be gone from the list before the script
    // touches its old elements, which the loop after this confirms by comparing pointers.
    finish_closing_views(instance);
    for (svgml *v = instance->view_list; v; v = v->above) ASSERT_NE(v, view);
    // Reading and writing both throw on the element, while the transform has its own check and
    // reports a TypeError.
    EXPECT_EQ(Out("console.log(t(function(){ return kept.x; }));"
                  "console.log(t(function(){ kept.x = 3; }));"
                  "console.log(t(function(){ return tr.x; }));"),
              "Error: Tried to operate on a nonexistent element.|Error: Tried to operate on a "
              "nonexistent element.|TypeError: Improper backing SVG element for transform");
}

TEST_F(JsDocument, EventsReachBoundElementsAndSendEventComesBack) {
    // The handlers only push into out, which is printed at the end, so the final text gives the
    // order of all events. The listener on r3 that removes 'a' still lets 'c' run in the same
    // round.
    Out("var out = []; var r = document.getElementById('r1'), toggle ="
        " document.getElementById('toggle');"
        "r.addEventListener('click', function(e) { out.push(e.type + e.screenX + ',' + e.screenY);"
        " });"
        "r.onmouseup = function(e) { out.push(e.type); };"
        "toggle.onhighlight = function(e) { out.push(e.type + ' ' + toggle.state); };"
        "document.onkeydown = function(e) { out.push('key ' + e.key); };"
        // A listener that removes an earlier one must not make a later one be skipped.
        "var r3 = document.getElementById('r3'), a = function() { out.push('a'); };"
        "r3.addEventListener('click', a);"
        "r3.addEventListener('click', function() { r3.removeEventListener('click', a);"
        " out.push('b'); });"
        "r3.addEventListener('click', function() { out.push('c'); });");
    // The first tap on r3 gives a, b, c, and the second only b, c, because 'a' was removed during
    // the first.
    tap(20, 4); // r3
    tap(20, 4);
    tap(4, 4);  // r1
    tap(28, 4); // r4: never handed to the script
    // The highlight event comes back to onhighlight with the state already changed to
    // 'highlighted'. r2 has no listener, so its mouseup leaves nothing in out.
    Out("toggle.sendEvent({type: 'highlight'});"
        "document.getElementById('r2').sendEvent({type: 'mouseup', screenX: 1, screenY: 2});");
    // The key belongs to no element and reaches document.onkeydown by the view-wide branch of
    // prv_view_event.
    key(kOvGuiGlueKeyDown);
    EXPECT_EQ(Out("console.log(out.join('|'));"),
              "a|b|c|b|c|mouseup|click4,4|highlight highlighted|key down");
}

TEST_F(JsDocument, ListenersRemovedOrAddedDuringADispatchSkipNoOther) {
    // In the first round b removes a and itself and adds d, yet c still runs and d has to wait.
    // The second round finds c and d, which gives a,b,c,c,d.
    std::string out =
        Out("var out = [];"
            "function a() { out.push('a'); }"
            "function b() { out.push('b'); document.removeEventListener('ping', a);"
            "  document.removeEventListener('ping', b); document.addEventListener('ping', d); }"
            "function c() { out.push('c'); }"
            "function d() { out.push('d'); }"
            "[a, b, c].forEach(function(f) { document.addEventListener('ping', f); });"
            "document.dispatchEvent({type: 'ping'}); document.dispatchEvent({type: 'ping'});"
            "console.log(out.join(','));");
    EXPECT_EQ(out, "a,b,c,c,d");
}

TEST_F(JsDocument, AFailedReplaceKeepsTheDocumentsListenersAndHandlers) {
    // The load fails before the current document is given up, so its listener and its handler must
    // both still answer a key.
    std::string failed =
        Out("var out = [];"
            "document.addEventListener('keydown', function(e) { out.push('listener ' + e.key); });"
            "document.onkeydown = function(e) { out.push('handler ' + e.key); };"
            "console.log(t(function(){ document.replaceSync('./nope.gui'); }));");
    // Only the start is compared, since an error number follows it. rfind from position 0 matches
    // nowhere but at the beginning.
    EXPECT_EQ(failed.rfind("Error: Cannot load svgml './nope.gui': error ", 0), 0u) << failed;
    key(kOvGuiGlueKeyDown);
    EXPECT_EQ(Out("console.log(out.join(','));"), "listener down,handler down");
}

TEST_F(JsDocument, GradientsWidgetsAndCopies) {
    // Methods check the object they are called on: hide taken from a combo button throws on a
    // toggle. A number given as text reads back as a string. The refused appendChild leaves the
    // count of rects at 9, and a call without arguments gets a TypeError of its own.
    std::string out = Out(
        "var g = document.getElementById('grad').gradient;"
        "console.log(g.type, g.colors.c1.toString(16));"
        "g.type = 'conic'; g.opacity.o1 = 1.5; g.colors.c2 = '#00FF00';"
        "console.log(JSON.stringify(g.type), g.opacity.o1, g.colors.c2.toString(16));"
        "var combo = document.getElementById('combo'), toggle = document.getElementById('toggle');"
        "combo.show({animate: false});"
        "console.log(t(function(){ combo.hide.call(toggle); }));"
        "toggle.text = 42; console.log(typeof toggle.text, t(function(){ return "
        "toggle.highlight; }));"
        // The toolkit edits a view's records only while it loads: a loaded view refuses.
        "console.log(t(function(){ return document.getElementById('root').appendChild("
        "document.getElementById('r1')); }), document.getElementsByTagName('rect').length);"
        "console.log(t(function(){ document.appendChild(); }));");
    EXPECT_NE(out.find("ComboButtonShowHideOptions NYI"), std::string::npos) << out;
    // The warning printed by show divides the output. The comparison takes the first text and then
    // what follows 'NYI|', four characters after the match.
    size_t at = out.find("NYI|");
    ASSERT_NE(at, std::string::npos) << out;
    EXPECT_EQ(out.substr(0, out.find('|')), "linear");
    EXPECT_EQ(out.substr(at + 4),
              "TypeError: Illegal invocation|string|Error: Not implemented|Error: Failed to "
              "append child element.|9|TypeError: Method expects only one argument.")
        << out;
}

TEST_F(JsDocument, StyleGroupsDecideWhichPropertiesAnElementHas) {
    // An unknown display value is ignored, and an empty one reads back as 'inherit'. Properties
    // outside an element's style group read undefined even after being set: fontSize and
    // strokeWidth on the rect. On the line, a strokeWidth of 40 is cut to 32 with a warning.
    // Filling the text area with 39 letters turns textOverflowing from false to true.
    EXPECT_EQ(Out("var rs = document.getElementById('r1').style;"
                  "var ls = document.getElementById('ln').style;"
                  "var before = rs.display; rs.display = 'block';"
                  "console.log(rs.display === before, (rs.display = '', rs.display),"
                  " (rs.display = 'none', rs.display));"
                  "rs.fontSize = 30; console.log(rs.fontSize, document.getElementById('label')"
                  ".style.fontSize);"
                  "ls.strokeWidth = 40; rs.strokeWidth = 5;"
                  "console.log(ls.strokeWidth, rs.strokeWidth);"
                  "var area = document.getElementById('area');"
                  "console.log(area.textOverflowing);"
                  "area.text = new Array(40).join('w'); console.log(area.textOverflowing);"),
              "true|inherit|none|undefined|10|Value too large, clamping|32|undefined|false|true");
}

TEST_F(JsDocument, WidgetPropertiesGoThroughTheWidgetHandler) {
    // State values that are unknown or not strings are dropped without an error, so state stays
    // undefined. An element created with new has no element in a view behind it, and reading its
    // text throws.
    EXPECT_EQ(Out("var sq = document.getElementById('square'), tg = document.getElementById("
                  "'toggle');"
                  "console.log(sq.value, sq.mode, tg.state);"
                  "tg.state = 'bogus'; tg.state = 5; console.log(tg.state);"
                  "console.log(t(function(){ return new document.UseElement().text; }));"
                  // A known type is sent through the toolkit, which hands back only the events
                  // of elements with an id.
                  "var anon = document.getElementById('item').firstChild, n = 0;"
                  "anon.onclick = function() { n++; };"
                  "anon.sendEvent({type: 'click', screenX: 1, screenY: 1}); console.log(n);"),
              "undefined|-2147483648|undefined|undefined|"
              "Error: Tried to operate on a nonexistent element.|0");
    // The warning is longer than a console line, which cuts it.
    std::string out = Out("tg.highlight = true;");
    // The old highlight property still works, by way of the state: setting it to true prints this
    // warning and leads to 'highlighted' below.
    EXPECT_EQ(out.rfind(".highlight = true is deprecated and has been replaced with "
                        ".state('highlight') in Orvek OS 1.1 BETA3.",
                        0),
              0u)
        << out;
    // The widget takes the state, and the toolkit's report of it is what state reads.
    frame();
    EXPECT_EQ(Out("console.log(tg.state); tg.state = 'selected';"), "highlighted");
    // The second change also needs a frame before it can be read back.
    frame();
    EXPECT_EQ(Out("console.log(tg.state);"), "selected");
}

TEST_F(JsDocument, TileListMethodsCheckTheirListAndOptions) {
    // Options are checked strictly: animate must be a real boolean, so 1 is refused, and alignment
    // must be one of three words. The insert of a plain list refuses a virtual list as its object.
    // Comparing length with n proves that no refused insert changed the list. align tells a
    // missing argument from one without an alignment.
    EXPECT_EQ(Out("var list = document.getElementById('list'), item ="
                  " document.getElementById('item'), vlist = document.getElementById('vlist');"
                  "var n = list.length;"
                  "console.log(t(function(){ list.insert(item, 0, {alignment: 'left'}); }));"
                  "console.log(t(function(){ list.insert(item, 0, {animate: 1}); }));"
                  "console.log(t(function(){ list.insert(5, 0); }));"
                  "console.log(t(function(){ document.TileList.prototype.insert.call(vlist, item,"
                  " 0); }));"
                  "console.log(list.length === n);"
                  "console.log(t(function(){ item.align(); }));"
                  "console.log(t(function(){ item.align(1); }));"
                  "console.log(t(function(){ item.align({alignment: 'top'}); }));"),
              "Error: options alignment is not one of 'top', 'middle', or 'bottom'|"
              "TypeError: options animate is not a boolean|"
              "TypeError: Argument at index 0 is invalid: Invalid Item|"
              "TypeError: Illegal invocation|true|TypeError: Not enough arguments|"
              "Error: options has no alignment property|undefined");
    // Virtual items lost hide and show with API 4.0.0.
    const struct {
        const tOvJsApiVersion *version;
        const char *expected;
    } cases[] = {{&kOvJsApiVersion_3_0_0, "function function function"},
                 {&kOvJsApiVersion_4_0_0, "function undefined undefined"}};
    // Looking at the prototype is enough here, so no virtual item has to exist in the view.
    for (const auto &c : cases) {
        Ov_JContext_Destroy();
        Open(*c.version);
        EXPECT_EQ(Out("var p = require('document').VirtualTileListItem.prototype;"
                      "console.log([typeof p.align, typeof p.hide, typeof p.show].join(' '));"),
                  c.expected);
    }
}

TEST_F(JsDocument, ListEventsReachABoundListFromApi2OnWithTheirRange) {
    // The element is a TileList in both versions, but with API 1.0.0 no list event is delivered,
    // so out joins to an empty text after 'true|'.
    const struct {
        const tOvJsApiVersion *version;
        const char *expected;
    } cases[] = {{&kOvJsApiVersion_1_0_0, "true|"},
                 {&kOvJsApiVersion_2_0_0, "true|listforward 1 2 3|on listbackward 4"}};
    for (const auto &c : cases) {
        Ov_JContext_Destroy();
        Open(*c.version);
        // The new context has none of the globals from SetUp, so document is required again.
        Out("var document = require('document'), out = [];"
            "var list = document.getElementById('list');"
            "list.addEventListener('listforward', function(e) {"
            "  out.push([e.type, e.first, e.middle, e.last].join(' ')); });"
            "list.onlistbackward = function(e) { out.push('on ' + e.type + ' ' + e.first); };");
        // The events are dispatched directly, without scrolling. Their three numbers become first,
        // middle and last: 1, 2, 3 gives 'listforward 1 2 3', and the handler for the second event
        // prints its first, 4.
        Ov_JsAPI_SvgEvents_Dispatch(view, find("list"), kEvForward, 1, 2, 3);
        Ov_JsAPI_SvgEvents_Dispatch(view, find("list"), kEvBackward, 4, 5, 6);
        EXPECT_EQ(Out("console.log(list instanceof document.TileList, out.join('|'));"), c.expected)
            << c.version->major;
    }
}

TEST_F(JsDocument, AViewReplacedFromItsOwnClickHandlerLeavesTheOldElementsBehind) {
    // The handler replaces the view whose click is still being delivered, so the old view cannot
    // simply vanish under the dispatch.
    Out("var path = document.location.pathname, old = document.getElementById('r1'), n = 0;"
        "old.onclick = function() { n++; document.replaceSync(path); };");
    // The frames and the advancing clock after the tap give the replacement time to complete.
    tap(4, 4);
    for (int i = 0; i < 3; i++) {
        frame();
        advance(50);
    }
    // The fixture's pointer still names the old view and must be fetched again.
    view = top_view(instance->view_list);
    // The new r1 is a different object with its own x, while the old one throws like an element of
    // any closed view. The count of 1 shows that the handler ran once.
    EXPECT_EQ(Out("console.log(n, t(function(){ return old.x; }),"
                  " document.getElementById('r1') !== old, document.getElementById('r1').x);"),
              "1|Error: Tried to operate on a nonexistent element.|true|0");
}

TEST_F(JsDocument, MembersFollowTheAppsApiVersion) {
    // The columns follow the console.log below. Among the versions listed, replaceSync and
    // location appear with 5.0.0, children with 5.1.0 and appendChild with 5.2.0. The text area
    // classes come with 4.0.0, and style.fill changes from a number to a string with 6.0.0.
    const struct {
        const tOvJsApiVersion *version;
        const char *expected;
    } cases[] = {
        {&kOvJsApiVersion_1_0_0, "undefined|false|undefined|false|false|number"},
        {&kOvJsApiVersion_4_0_0, "undefined|false|undefined|true|false|number"},
        {&kOvJsApiVersion_5_0_0, "function|true|undefined|true|false|number"},
        {&kOvJsApiVersion_5_1_0, "function|true|undefined|true|true|number"},
        {&kOvJsApiVersion_5_2_0, "function|true|function|true|true|number"},
        {&kOvJsApiVersion_6_0_0, "function|true|function|true|true|string"},
    };
    for (const auto &c : cases) {
        Ov_JContext_Destroy();
        Open(*c.version);
        // The view loaded by SetUp stays the same, so any difference comes from the context's
        // version.
        EXPECT_EQ(Out("var document = require('document');"
                      "console.log(typeof document.replaceSync, 'location' in document,"
                      " typeof document.appendChild,"
                      " document.getElementById('area') instanceof document.TextElement &&"
                      " !!document.TextAreaElement,"
                      " 'children' in document.getElementById('grp'),"
                      " typeof document.getElementById('r1').style.fill);"),
                  c.expected);
    }
}

class JsCutText : public JsDocument {
  protected:
    const char *View() override { return "cut_text.gui"; }
};

// A text wider than its box is cut: it overflows, and its box is the element's, before it is
// drawn and after (when the renderer has cached its measurements).
TEST_F(JsCutText, ATextCutToItsWidthOverflowsAndKeepsItsBoxOnceDrawn) {
    // The same check is added to several scripts, so values before and after drawing are compared
    // on equal terms. The box may be at most 30 wide, even though the text itself is wider.
    const std::string read = "console.log(cut.textOverflowing, cut.getBBox().width <= 30);";
    EXPECT_EQ(Out("var cut = document.getElementById('cut');"
                  "cut.text = 'a text far wider than its thirty pixels';" +
                  read),
              "true|true");
    // Drawing lets the renderer store its measurements, and the answers must not change because of
    // that.
    frame();
    EXPECT_EQ(Out(read), "true|true");
    // A new text must not be judged by the stored measurements of the old one: 'ok' fits at once,
    // before the next frame.
    EXPECT_EQ(Out("cut.text = 'ok';" + read), "false|true");
    frame();
    EXPECT_EQ(Out(read), "false|true");
}

class JsVirtualList : public JsDocument {
  protected:
    // This fixture file holds the virtual list 'feed' that the delegate below fills.
    const char *View() override { return "virtual.gui"; }
};

TEST_F(JsVirtualList, TheDelegateConfiguresRowsAndAnEmptyListRetiresTheirObjects) {
    // Setting length asks the delegate for rows at once, without a frame: getTileInfo's result is
    // passed to configureTile as info, so tile 0 gets 'row 0'. The error thrown for row 5 is
    // printed as unhandled and doesn't stop the script. Setting length to 0 retires the tiles, so
    // a kept tile and a label found inside it both throw.
    std::string out =
        Out("var list = document.getElementById('feed'), tiles = [];"
            "console.log(list instanceof document.VirtualTileList);"
            "list.delegate = {"
            "  getTileInfo: function(i) { if (i == 5) throw new Error('no row ' + i);"
            "    return {type: 'row', index: i}; },"
            "  configureTile: function(tile, info) { tiles.push(tile);"
            "    tile.getElementById('label').text = 'row ' + info.index; } };"
            "list.length = 20;"
            "console.log(list.length, tiles.length > 3, tiles[0].getElementById('label').text,"
            " list.firstVisibleTile);"
            "var kept = tiles[0], label = kept.getElementById('label');"
            "list.length = 0;"
            "console.log(t(function(){ return kept.x; }), t(function(){ return label.text; }));");
    // The pieces are searched for separately, because the error for row 5 is printed in the middle
    // of the other output.
    EXPECT_NE(out.find("Unhandled Error: no row 5"), std::string::npos) << out;
    EXPECT_NE(out.find("true|"), std::string::npos) << out;
    EXPECT_NE(out.find("|20|true|row 0|0|Error: Tried to operate on a nonexistent element.|"
                       "Error: Tried to operate on a nonexistent element."),
              std::string::npos)
        << out;
}

} // namespace

// Remembered property lookups: every way a property goes away or changes kind must be seen by
// the next lookup of the same object and name.
#include "js_script_helpers.h"

#include <string>

namespace {

class JsPropertyCacheTest : public JsEngineTest {};

TEST_F(JsPropertyCacheTest, LookupsSeeDeletesRedefinitionsAndReusedNames) {
    struct Case {
        const char *script;
        const char *expected;
    };
    const Case cases[] = {
        // A deleted property is gone, and a new one of the same name is found.
        {"var o = {a: 1}; var r = [o.a]; delete o.a; r.push(o.a); o.a = 3; r.push(o.a); r.join()",
         "1,,3"},
        // Deleting a global variable made without var.
        {"g = 5; var t = '' + g + ('g' in this); delete g; t + ('g' in this) + this.g",
         "5truefalseundefined"},
        // A data property turned into an accessor answers through its getter.
        {"var o = {a: 1}; o.a; Object.defineProperty(o, 'a', {get: function () { return 7; }});"
         " o.a",
         "7"},
        // Names built at run time are freed and their memory reused for other names: a lookup
        // must never answer for a different name.
        {"var o = {}; for (var i = 0; i < 50; i++) o['k' + i] = i; var s = 0;"
         " for (var round = 0; round < 20; round++)"
         "   for (var i = 0; i < 50; i++) { s += o['k' + i]; if (o['x' + i] !== undefined) s = -1; "
         "}"
         " s",
         "24500"},
        // Objects freed by the collector and made again in the same place.
        {"var s = 0; for (var i = 0; i < 3000; i++) { var o = {v: i, w: [i]}; s += o.v - o.w[0]; }"
         " s",
         "0"},
        // A lookup that missed on the object and found the prototype, then an own property.
        {"var p = {a: 1}; var o = Object.create(p); var r = '' + o.a; o.a = 2; r += o.a;"
         " delete o.a; r + o.a",
         "121"},
        // Many deletes and re-adds on an object large enough for a hashmap.
        {"var o = {}; for (var i = 0; i < 40; i++) o['p' + i] = i; var s = 0;"
         " for (var i = 0; i < 40; i += 2) { s += o['p' + i]; delete o['p' + i]; }"
         " for (var i = 0; i < 40; i++) s += o['p' + i] === undefined ? 1000 : o['p' + i]; s",
         "20780"},
        // A remembered absence ends when the name is made: on the object itself, on its
        // prototype, through defineProperty, under a name of the same text built at run time,
        // and for index names short and long.
        {"var p = {}; var o = Object.create(p); var r = '' + o.m + p.m; p.m = 4; r + o.m",
         "undefinedundefined4"},
        {"var o = {}; var r = '' + o.z; Object.defineProperty(o, 'z', {value: 9}); r + o.z",
         "undefined9"},
        {"var o = {}; var r = '' + o.ab; o[['a', 'b'].join('')] = 1; r + o.ab", "undefined1"},
        {"var a = [], o = {}; var r = '' + a[3] + o[70000]; a[3] = 1; o[70000] = 2;"
         " r + a[3] + o[70000]",
         "undefinedundefined12"},
        // Stores on objects being filled skip looking for names their filters prove new: after
        // a collection has emptied the cache, a store of a name the object has must still find
        // it, on an object that kept its filter, one whose filter another object took over,
        // and one emptied and filled again.
        {"var a = {}; a.p = 1; a.q = 2; a.r = 3; var b = {}; b.p = 1;"
         " for (var i = 0; i < 80; i++) { var t = {}; t.k = i; } b.q = 2;"
         " var c = {x: 1}; delete c.x; c.y = 2; c.z = 3;"
         " for (var i = 0; i < 40000; i++) (function () {});"
         " a.q = 20; a.r = 30; b.q = 21; c.z = 31; c.x = 11;"
         " [Object.keys(a), Object.keys(b), Object.keys(c), a.q, a.r, b.q, c.z, c.x].join('|')",
         "p,q,r|p,q|y,z,x|20|30|21|31|11"},
        // And so do reads, which pass such an object for its prototype only for names it lacks.
        {"var P = {m: 5, q: 6}; var a = Object.create(P); a.p = 1; a.q = 2; var c = {x: 1};"
         " delete c.x; c.y = 2; for (var i = 0; i < 40000; i++) (function () {});"
         " [a.p, a.q, a.m, a.z, c.x, c.y].join()",
         "1,2,5,,,2"},
        // Thousands of objects share the cache's sets two by two: a remembered lookup pushed to
        // the second slot of its set is forgotten there too when its property is deleted (and
        // its slot reused for another name), and a remembered absence when the name is made.
        {"var os = []; for (var i = 0; i < 3000; i++) { var o = {}; o.m = i; os.push(o); }"
         " var bad = 0; for (var i = 0; i < 3000; i++) { delete os[i].m; os[i].n = i; }"
         " for (var i = 0; i < 3000; i++) if (os[i].m !== undefined || os[i].n !== i) bad++; bad",
         "0"},
        {"var os = []; for (var i = 0; i < 3000; i++) os.push({k: i}); var s = 0;"
         " for (var i = 0; i < 3000; i++) if (os[i].m !== undefined) s = -1e9;"
         " for (var i = 0; i < 3000; i += 2) os[i].m = i;"
         " for (var i = 0; i < 3000; i++) s += os[i].m === undefined ? 0 : os[i].m;"
         " for (var i = 0; i < 3000; i += 4) delete os[i].m;"
         " for (var i = 0; i < 3000; i++) s += os[i].m === undefined ? 0 : os[i].m; s",
         "3373500"},
        // Objects asked for a missing name, freed, and others made in their place that have it.
        {"var s = 0; for (var i = 0; i < 20000; i++) {"
         " var e = {}; if (e.v !== undefined) s = -1e9; var o = {v: i}; s += o.v; } s",
         "199990000"},
    };
    for (const Case &c : cases) EXPECT_EQ(js_run(c.script), c.expected) << c.script;
}

// Constant-name reads answered from remembered lookups along a prototype chain: a read is made
// to fill the cache, the chain or a level of it is changed, and the read again must
// see the change.
TEST_F(JsPropertyCacheTest, ChainReadsSeeChangesAnywhereOnTheChain) {
    struct Case {
        const char *script;
        const char *expected;
    };
    const Case cases[] = {
        // A method three levels up, then one defined nearer, then that one deleted.
        {"function A() {} A.prototype.m = function () { return 'a'; };"
         " function B() {} B.prototype = Object.create(A.prototype);"
         " function C() {} C.prototype = Object.create(B.prototype);"
         " var o = new C(); var r = o.m() + o.m(); B.prototype.m = function () { return 'b'; };"
         " r += o.m(); delete B.prototype.m; return r + o.m();",
         "aaba"},
        // The prototype of a level is replaced, or the chain cut short.
        {"var p = {v: 1}, q = {v: 2}; var mid = Object.create(p); var o = Object.create(mid);"
         " var r = '' + o.v + o.v; Object.setPrototypeOf(mid, q); r += o.v;"
         " Object.setPrototypeOf(mid, null); return r + o.v;",
         "112undefined"},
        // A getter put on a level that was known to lack the name, and one on the holder.
        {"var p = {v: 1}; var mid = Object.create(p); var o = Object.create(mid);"
         " var r = '' + o.v; Object.defineProperty(mid, 'v', {get: function () { return 5; },"
         " configurable: true}); r += o.v; delete mid.v;"
         " Object.defineProperty(p, 'v', {get: function () { return this === o; }}); return r + "
         "o.v;",
         "15true"},
        // Reads through built-in prototypes and functions keep their lazily made properties.
        {"var F = Function.prototype; F.length + F.length; function f(a, b) {} var o = "
         "Object.create(f); return '' + o.length + o.length + "
         "o.call.length +"
         " ({}).hasOwnProperty.length + typeof o.bind;",
         "2211function"},
        // An array's length before and after every way it changes, beyond the direct range too.
        {"var a = [1, 2]; var r = '' + a.length; a[9] = 0; r += a.length; a.length = 3;"
         " r += a.length; a.length = 4294967295; r += a.length; a.length = 0;"
         " var b = Object.create(a); return r + a.length + b.length;",
         "2103429496729500"},
        // A shadowing own property made after the chain was remembered, then deleted.
        {"var p = {v: 'p'}; var o = Object.create(p); var r = o.v + o.v; o.v = 'o'; r += o.v;"
         " delete o.v; return r + o.v;",
         "ppop"},
    };
    // Inside a function the objects are in registers, where the interpreter reads them fastest.
    for (const Case &c : cases)
        EXPECT_EQ(js_run(std::string("(function () { ") + c.script + " })()"), c.expected)
            << c.script;
}

} // namespace

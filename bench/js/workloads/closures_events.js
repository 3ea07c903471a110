// Closures and event dispatch as an app's views do it: an emitter with listeners added and
// removed, callbacks that close over their state, and handlers bound to their owners.
function Emitter() {
    this.listeners = {};
}
Emitter.prototype.on = function (name, fn) {
    var list = this.listeners[name];
    if (!list) list = this.listeners[name] = [];
    list.push(fn);
    return this;
};
Emitter.prototype.off = function (name, fn) {
    var list = this.listeners[name];
    if (!list) return;
    var i = list.indexOf(fn);
    if (i >= 0) list.splice(i, 1);
};
Emitter.prototype.emit = function (name, value) {
    var list = this.listeners[name];
    if (!list) return 0;
    for (var i = 0; i < list.length; i++) list[i](value);
    return list.length;
};
function Counter(label) {
    this.label = label;
    this.count = 0;
}
Counter.prototype.onTick = function (n) {
    this.count += n;
};
function makeFilter(limit, then) {
    return function (v) {
        if (v < limit) then(v);
    };
}
var bus = new Emitter();
var counters = [new Counter("a"), new Counter("b"), new Counter("c")];
var seen = 0;
for (var c = 0; c < counters.length; c++) bus.on("tick", counters[c].onTick.bind(counters[c]));
bus.on("tick", makeFilter(50, function (v) { seen += v; }));
var handled = 0;
for (var round = 0; round < 75000; round++) {
    var once = function (v) {
        handled += v;
        bus.off("press", once);
    };
    bus.on("press", once);
    bus.emit("tick", round % 100);
    bus.emit("press", 1);
    var later = [];
    for (var k = 0; k < 4; k++) later.push(function (k) { return function () { return k * round; }; }(k));
    for (k = 0; k < later.length; k++) handled += later[k]() & 7;
}
print(counters[0].count, counters[2].count, seen, handled);

// Closures: counters and adders made and called in a loop.
function makeCounter(step) {
    var count = 0;
    return function () {
        count += step;
        return count;
    };
}
function makeAdder(x) {
    return function (y) {
        return x + y;
    };
}
var total = 0;
for (var i = 0; i < 2000; i++) {
    var next = makeCounter(i % 7);
    var add = makeAdder(i);
    for (var j = 0; j < 100; j++) total = add(next()) % 1000003;
}
print(total);

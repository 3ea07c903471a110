// String building in a heap full of small live blocks with holes between them: every larger
// block must be found past thousands of small free regions.
var live = [], total = 0;
for (var i = 0; i < 6000; i++) {
    var t = {v: i};
    if (i % 2 === 0) live.push(t);
}
for (var round = 0; round < 300; round++) {
    var s = "";
    for (var k = 0; k < 400; k++) s += "abcdefgh" + k;
    total += s.length;
}
print(total + live.length);

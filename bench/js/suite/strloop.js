// String building: a string grows by short pieces, each step a new block a little larger.
var total = 0;
for (var round = 0; round < 60; round++) {
    var s = "";
    for (var i = 0; i < 1500; i++) s += "ab" + (i % 10);
    total += s.length + s.charCodeAt(round * 7);
}
print(total);

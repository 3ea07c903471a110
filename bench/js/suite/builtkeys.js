// A table keyed by built names: entries stored, read and dropped under names made from a
// prefix and a number, as an app keeps its records by id.
var total = 0;
for (var round = 0; round < 200; round++) {
    var table = {};
    for (var i = 0; i < 400; i++) table["user" + i] = i;
    for (var i = 0; i < 1200; i++) total += table["user" + ((i * 7) % 400)];
    for (var i = 0; i < 400; i += 3) delete table["user" + i];
    for (var i = 0; i < 400; i++) if (("user" + i) in table) total++;
}
print(total);

// String building as an app makes its labels and messages: concatenation of short pieces,
// join of a list, and numbers formatted with toFixed and String.
function label(value, unit) {
    return value.toFixed(1) + " " + unit;
}
function row(i, name, value) {
    return "<" + i + "> " + name + ": " + value + ";";
}
var units = ["km", "kcal", "bpm", "m"];
var length = 0, hash = 0;
for (var round = 0; round < 2800; round++) {
    var parts = [];
    var line = "";
    for (var i = 0; i < 40; i++) {
        var v = (round * 40 + i) * 0.37;
        parts.push(label(v, units[i & 3]));
        line += row(i, "item" + i, String(i * 3 + round));
        if (i % 8 === 7) line += "\n";
    }
    var joined = parts.join(", ");
    length += joined.length + line.length;
    hash = (hash * 31 + joined.charCodeAt(joined.length - 2) + line.length) % 1000003;
    var csv = [round, round * 2.5, "x" + round, -round / 4].join(",");
    length += csv.length;
}
print(length, hash);

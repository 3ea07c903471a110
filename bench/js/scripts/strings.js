// String building: concatenation of short pieces, numbers turned into text, comparisons.
var longest = 0, hash = 0;
for (var round = 0; round < 150; round++) {
    var s = "";
    for (var i = 0; i < 300; i++) {
        s += "item" + i + ",";
        if (s.length > longest) longest = s.length;
    }
    hash = (hash * 31 + s.length + (s < "item5" ? 1 : 2)) % 1000003;
}
print(longest, hash);

// String methods: split and join, replace with a string and a pattern, indexOf scans.
var text = [];
for (var i = 0; i < 400; i++) text.push("word" + (i % 37));
text = text.join(" ");
var total = 0;
for (var round = 0; round < 40; round++) {
    var parts = text.split(" ");
    total += parts.length + parts.join("-").length;
    total += text.replace("word1", "W").length + text.replace(/word2/g, "x").length;
    var at = 0, count = 0;
    while ((at = text.indexOf("word3", at)) >= 0) {
        count++;
        at++;
    }
    total += count + text.lastIndexOf("word") + text.toUpperCase().charCodeAt(round);
    total += text.substring(round, round + 50).length + text.slice(-20).length;
}
print(total);

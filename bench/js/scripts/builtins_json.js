// JSON: stringify and parse a document of about 25 KB, several times over (the runner's 256 KB
// heap must hold the old text, the parsed tree and the new text at once).
var doc = [];
for (var i = 0; i < 400; i++)
    doc.push({id: i, name: "item" + i, tags: ["a", "b"], ok: i % 2 == 0, v: i * 0.5});
var text = JSON.stringify(doc);
var size = text.length, sum = 0;
doc = null;
for (var round = 0; round < 10; round++) {
    var back = JSON.parse(text);
    sum += back.length + back[round].id;
    text = JSON.stringify(back);
    back = null;
}
print(size, sum, text.length);

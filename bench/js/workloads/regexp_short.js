// Short regular expressions as an app runs them on each message: test, exec with groups,
// replace with a function and split, on strings of 20 to 60 characters.
var lines = [
    "temp=21.5C hum=40% at 12:05",
    "GET /api/v2/items/1234?sort=asc HTTP/1.1",
    "alarm 07:30 mon,tue,wed,thu,fri",
    "steps: 10234, kcal: 512, km: 7.8",
    "Meeting with Anna @ 14:00 (room 3b)",
    "battery 87% charging, eta 00:42",
    "user.name@example.com; other@site.org",
    "#fff #a0b1c2 #123 rgb(10, 20, 30)"
];
var time = /(\d\d):(\d\d)/;
var num = /-?\d+(?:\.\d+)?/g;
var mail = /^[\w.]+@[\w]+\.[a-z]{2,3}$/;
var colour = /#([0-9a-f]{3}){1,2}\b/gi;
var word = /\b[a-z]+\b/;
var sep = /\s*[,;]\s*/;
var minutes = 0, numbers = 0, valid = 0, replaced = 0, parts = 0, words = 0;
function upper(m) {
    return m.toUpperCase();
}
for (var round = 0; round < 2200; round++) {
    for (var i = 0; i < lines.length; i++) {
        var line = lines[i];
        var t = time.exec(line);
        if (t !== null) minutes += +t[1] * 60 + +t[2];
        num.lastIndex = 0;
        var m;
        while ((m = num.exec(line)) !== null) numbers += m[0].length;
        if (word.test(line)) words++;
        replaced += line.replace(colour, upper).length;
        var fields = line.split(sep);
        parts += fields.length;
        if (mail.test(fields[0])) valid++;
    }
}
print(minutes, numbers, valid, replaced, parts, words);

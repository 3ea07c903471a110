// Date formatting and fields: ISO text, UTC getters and setters over many time values.
var total = 0, last = "";
for (var i = 0; i < 8000; i++) {
    var d = new Date(Date.UTC(1990 + i % 40, i % 12, 1 + i % 28, i % 24, i % 60, i % 60));
    last = d.toISOString();
    total += last.length + d.getUTCFullYear() + d.getUTCMonth() + d.getUTCDay();
    d.setUTCDate(15);
    total += d.getUTCDate() + Date.parse(last) % 7;
}
print(total, last);

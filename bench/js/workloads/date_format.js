// Date arithmetic and formatting as a clock face, an agenda and a log do it: local fields for
// the time shown, ISO text for what is stored, padding to two digits, and days added.
function pad(n) {
    return n < 10 ? "0" + n : "" + n;
}
function clock(d) {
    return pad(d.getHours()) + ":" + pad(d.getMinutes()) + ":" + pad(d.getSeconds());
}
function dayLabel(d) {
    return d.getFullYear() + "-" + pad(d.getMonth() + 1) + "-" + pad(d.getDate());
}
var DAY = 86400000;
var start = Date.UTC(2024, 0, 1, 8, 30, 0);
var total = 0, weekdays = 0, last = "";
for (var i = 0; i < 36000; i++) {
    var d = new Date(start + i * 3607000);
    var text = clock(d);
    total += text.length + d.getHours() * 60 + d.getMinutes();
    var due = new Date(d.getTime() + (i % 9) * DAY);
    if (due.getDay() > 0 && due.getDay() < 6) weekdays++;
    last = dayLabel(due) + " " + text;
    var iso = due.toISOString();
    total += iso.length + d.getUTCHours() + Math.floor((due - d) / DAY);
    d.setMinutes(d.getMinutes() + 45);
    total += d.getHours();
}
print(total, weekdays, last);

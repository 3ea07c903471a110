// Math-heavy loops: trigonometry, roots, powers, rounding and min/max.
var acc = 0, top = -Infinity;
for (var i = 1; i < 60000; i++) {
    var x = i * 0.001;
    acc += Math.sin(x) * Math.cos(x) + Math.sqrt(x) - Math.floor(x) + Math.abs(-x) / (1 + x);
    acc += Math.pow(x, 0.5) - Math.round(x) + Math.atan2(x, 1) + Math.exp(-x) + Math.log(x);
    top = Math.max(top, Math.min(acc, 1e9));
}
print(acc.toFixed(6), top.toFixed(6));

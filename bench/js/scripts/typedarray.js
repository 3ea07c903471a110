// Typed arrays: byte loops (a checksum and a filter over a Uint8Array) and float loops (a
// Float64Array blur). Engines without typed arrays run the same loops over plain arrays.
function bytes(n) {
    if (typeof Uint8Array !== "undefined") return new Uint8Array(n);
    var a = [];
    for (var i = 0; i < n; i++) a.push(0);
    return a;
}
function floats(n) {
    if (typeof Float64Array !== "undefined") return new Float64Array(n);
    var a = [];
    for (var i = 0; i < n; i++) a.push(0);
    return a;
}
var n = 8192;
var b = bytes(n), out = bytes(n), f = floats(n), g = floats(n);
var sum = 0, acc = 0;
for (var round = 0; round < 80; round++) {
    for (var i = 0; i < n; i++) b[i] = (i * 31 + round) & 255;
    for (i = 1; i < n - 1; i++) out[i] = ((b[i - 1] + 2 * b[i] + b[i + 1]) >> 2) & 255;
    for (i = 0; i < n; i++) sum = (sum + out[i] * (i & 7)) % 1000003;
    for (i = 0; i < n; i++) f[i] = Math.sin(i * 0.01 + round);
    for (i = 1; i < n - 1; i++) g[i] = (f[i - 1] + f[i] + f[i + 1]) / 3;
    for (i = 0; i < n; i += 64) acc += g[i];
}
print(sum, Math.round(acc * 1000));

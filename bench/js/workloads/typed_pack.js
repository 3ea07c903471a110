// Byte packing as an app builds its messages and records: values of 8, 16 and 32 bits and
// a checksum written into a Uint8Array and read back. Engines without typed arrays pack into a
// plain array of the same length.
function buffer(n) {
    if (typeof Uint8Array !== "undefined") return new Uint8Array(n);
    var a = [];
    for (var i = 0; i < n; i++) a.push(0);
    return a;
}
function put16(b, at, v) {
    b[at] = v & 255;
    b[at + 1] = (v >> 8) & 255;
    return at + 2;
}
function put32(b, at, v) {
    b[at] = v & 255;
    b[at + 1] = (v >> 8) & 255;
    b[at + 2] = (v >> 16) & 255;
    b[at + 3] = (v >>> 24) & 255;
    return at + 4;
}
function get16(b, at) {
    return b[at] | (b[at + 1] << 8);
}
function get32(b, at) {
    return (b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (b[at + 3] << 24)) >>> 0;
}
function pack(b, record) {
    var at = 0;
    b[at++] = record.kind;
    at = put16(b, at, record.count);
    at = put32(b, at, record.time);
    for (var i = 0; i < record.samples.length; i++) at = put16(b, at, record.samples[i]);
    var sum = 0;
    for (i = 0; i < at; i++) sum = (sum + b[i]) & 255;
    b[at++] = sum;
    return at;
}
var record = {kind: 3, count: 0, time: 0, samples: []};
for (var i = 0; i < 60; i++) record.samples.push((i * 977) & 65535);
var b = buffer(256);
var total = 0, times = 0;
for (var round = 0; round < 7000; round++) {
    record.count = round & 65535;
    record.time = (1700000000 + round * 61) >>> 0;
    record.samples[round % 60] = (round * 13) & 65535;
    var n = pack(b, record);
    times = (times + get32(b, 3)) % 1000003;
    for (var at = 7; at < n - 1; at += 2) total = (total + get16(b, at)) % 1000003;
    total = (total + b[n - 1] + b[0]) % 1000003;
}
print(n, total, times);

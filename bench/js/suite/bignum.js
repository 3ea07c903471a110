// Big-number arithmetic: numbers as arrays of 28-bit digits, least significant first,
// multiplied through 14-bit halves so every product stays exact in a double.
var BITS = 28, MASK = 0xfffffff, HALF = 14, HALF_MASK = 0x3fff;

function fromInt(n) {
    var r = [];
    while (n > 0) {
        r.push(n & MASK);
        n = Math.floor(n / (MASK + 1));
    }
    return r;
}

function add(a, b) {
    var r = [], carry = 0, n = Math.max(a.length, b.length);
    for (var i = 0; i < n; i++) {
        var s = (i < a.length ? a[i] : 0) + (i < b.length ? b[i] : 0) + carry;
        r.push(s & MASK);
        carry = s >>> BITS;
    }
    if (carry) r.push(carry);
    return r;
}

function mul(a, b) {
    var r = [];
    for (var k = 0; k < a.length + b.length; k++) r.push(0);
    for (var i = 0; i < a.length; i++) {
        var xl = a[i] & HALF_MASK, xh = a[i] >>> HALF, carry = 0;
        for (var j = 0; j < b.length; j++) {
            var yl = b[j] & HALF_MASK, yh = b[j] >>> HALF;
            var mid = xh * yl + xl * yh;
            var lo = xl * yl + ((mid & HALF_MASK) << HALF) + r[i + j] + carry;
            carry = (lo >>> BITS) + (mid >>> HALF) + xh * yh;
            r[i + j] = lo & MASK;
        }
        var k2 = i + b.length;
        while (carry) {
            var s = r[k2] + carry;
            r[k2] = s & MASK;
            carry = s >>> BITS;
            k2++;
        }
    }
    while (r.length > 0 && r[r.length - 1] === 0) r.pop();
    return r;
}

// Divides in place by a small number and returns the remainder.
function divSmall(a, d) {
    var rem = 0;
    for (var i = a.length - 1; i >= 0; i--) {
        var hi = rem * (1 << HALF) + (a[i] >>> HALF);
        var qh = Math.floor(hi / d);
        var lo = (hi - qh * d) * (1 << HALF) + (a[i] & HALF_MASK);
        var ql = Math.floor(lo / d);
        rem = lo - ql * d;
        a[i] = (qh << HALF) | ql;
    }
    while (a.length > 0 && a[a.length - 1] === 0) a.pop();
    return rem;
}

function digitSum(a) {
    var c = a.slice(), sum = 0;
    while (c.length > 0) sum += divSmall(c, 10);
    return sum;
}

var total = 0;
for (var round = 0; round < 24; round++) {
    var f = fromInt(1);
    for (var i = 2; i <= 200 + round; i++) f = mul(f, fromInt(i));
    var p = fromInt(3);
    for (var i = 0; i < 8; i++) p = mul(p, p);
    var s = fromInt(0), t = fromInt(1);
    for (var i = 0; i < 300; i++) {
        var n = add(s, t);
        s = t;
        t = n;
    }
    total += digitSum(f) + digitSum(p) + digitSum(t) + f.length;
}
print(total);

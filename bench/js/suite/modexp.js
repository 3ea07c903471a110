// Modular exponentiation of big integers in arrays of 28-bit digits (least significant
// first), with Montgomery multiplication whose digit products go through 14-bit halves so that
// each stays exact in a double, as an RSA step does.
var BITS = 28, MASK = 0xfffffff, HALF = 14, HALF_MASK = 0x3fff;

// w[j..j+n) += x * a[i..i+n) + c, returning the carry.
function mulAdd(a, i, x, w, j, c, n) {
    var xl = x & HALF_MASK, xh = x >> HALF;
    while (--n >= 0) {
        var l = a[i] & HALF_MASK;
        var h = a[i++] >> HALF;
        var m = xh * l + h * xl;
        l = xl * l + ((m & HALF_MASK) << HALF) + w[j] + c;
        c = (l >> BITS) + (m >> HALF) + xh * h;
        w[j++] = l & MASK;
    }
    return c;
}

// -1 / m[0] modulo 2^28 (m odd).
function inverseDigit(m0) {
    var y = m0 & 3;
    y = (y * (2 - (m0 & 0xf) * y)) & 0xf;
    y = (y * (2 - (m0 & 0xff) * y)) & 0xff;
    y = (y * (2 - (((m0 & 0xffff) * y) & 0xffff))) & 0xffff;
    y = (y * (2 - m0 * y % (MASK + 1))) % (MASK + 1);
    return y > 0 ? MASK + 1 - y : -y;
}

function compare(a, b, n) {
    for (var i = n - 1; i >= 0; i--) if (a[i] !== b[i]) return a[i] - b[i];
    return 0;
}

function subtract(a, b, n) {
    var borrow = 0;
    for (var i = 0; i < n; i++) {
        var d = a[i] - b[i] - borrow;
        borrow = d < 0 ? 1 : 0;
        a[i] = d & MASK;
    }
}

// a * b / R mod m, with R = 2^(28 n).
function montMul(a, b, m, minv, n) {
    var t = [];
    for (var k = 0; k < 2 * n + 1; k++) t.push(0);
    for (var i = 0; i < n; i++) {
        t[i + n] += mulAdd(a, 0, b[i], t, i, 0, n);
        var u = ((t[i] & HALF_MASK) * minv + (((((t[i] >> HALF) * minv) & HALF_MASK) << HALF))) & MASK;
        var u2 = mulAdd(m, 0, u, t, i, 0, n);
        var k2 = i + n;
        t[k2] += u2;
        while (t[k2] > MASK) {
            t[k2 + 1] += t[k2] >>> BITS;
            t[k2] &= MASK;
            k2++;
        }
    }
    var r = t.slice(n, 2 * n + 1);
    if (r[n] !== 0 || compare(r, m, n) >= 0) subtract(r, m, n + 1);
    r.length = n;
    return r;
}

function fromSeed(seed, n) {
    var r = [];
    for (var i = 0; i < n; i++) {
        seed = (seed * 1103515245 + 12345) % 2147483648;
        r.push(seed & MASK);
    }
    return r;
}

function modExp(base, e, m, n) {
    var minv = inverseDigit(m[0]);
    // R^2 mod m is not needed for a digest: the chain stays in Montgomery form.
    var result = base.slice(), x = base.slice();
    for (var i = 0; i < e.length; i++) {
        var d = e[i];
        for (var bit = 0; bit < BITS; bit++) {
            if (d & 1) result = montMul(result, x, m, minv, n);
            x = montMul(x, x, m, minv, n);
            d >>>= 1;
        }
    }
    return result;
}

var n = 19, total = 0;
for (var round = 0; round < 6; round++) {
    var m = fromSeed(round + 7, n);
    m[0] |= 1;
    m[n - 1] |= 1 << 27;
    var base = fromSeed(round + 100, n);
    base[n - 1] &= 0x7ffffff;
    var e = fromSeed(round + 200, 4);
    var r = modExp(base, e, m, n);
    for (var i = 0; i < n; i++) total = (total * 31 + r[i]) % 1000000007;
}
print(total);

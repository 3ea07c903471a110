[(255).toString(16), (0.1).toString(3), (1.45).toFixed(1), (1e21).toFixed(2), (5e-324).toExponential(3), (123.456).toPrecision(21)].join();
Math.max(1, NaN) + Math.round(-2.5) + Math.pow(NaN, 0) + Math.atan2(1, 1);
var d = new Date(Date.UTC(2000, 1, 29, 12)); d.setUTCMonth(0, 31); d.toISOString() + d.toUTCString() + Date.parse('2000-01-01T10:00+01:00');

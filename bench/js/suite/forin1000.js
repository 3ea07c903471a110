// for-in over an object of 1,000 names, read back through each name.
var names = 1000, passes = 600;
var o = {};
for (var i = 0; i < names; i++) o["k" + i] = i;
var total = 0;
for (var pass = 0; pass < passes; pass++)
    for (var k in o) total += o[k];
print(total);

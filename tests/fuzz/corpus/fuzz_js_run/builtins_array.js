var a = [5, , 3, 'x', null, [1, [2]]]; a.sort(); a.reverse(); a.splice(1, 2, 7, 8); a.concat([9]).slice(-3).join('-');
[3, 1, 2].sort(function (x, y) { return y - x; }).map(String).filter(Boolean).reduce(function (p, c) { return p + c; }, '');
var b = []; b.length = 4294967295; b[9] = 1; b.sort(); try { b.push(1); } catch (e) {} [].reduce(function () {}, undefined);

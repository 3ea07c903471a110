// Map lookups at one size: GETS gets (200,000) on a Map of SIZE entries (1,024), either set by
// a script run before this one, to see that a lookup costs the same at every size.
var size = typeof SIZE === "number" ? SIZE : 1024;
var gets = typeof GETS === "number" ? GETS : 200000;
var map = new Map();
var keys = [];
for (var i = 0; i < size; i++) {
    keys.push("key" + i);
    map.set(keys[i], i);
}
var sum = 0;
for (var r = 0; r < gets; r++) sum += map.get(keys[(r * 13) % size]);
print(size, sum);

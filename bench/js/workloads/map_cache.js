// A keyed cache as an app keeps one for its images, names and lookups: get, set, has and
// delete on caches of 16, 256 and 4,096 entries, keyed by strings and by numbers. Engines
// without Map run the same steps on a plain object keyed the same way.
var keys = [];
for (var i = 0; i < 5120; i++) keys.push("id" + ((i * 2654435761) % 1000003));
var hasMap = typeof Map === "function";
function run(size, rounds) {
    var hits = 0, misses = 0, removed = 0, i, k, v;
    if (hasMap) {
        var map = new Map();
        for (i = 0; i < size; i++) map.set(keys[i], i);
        for (var r = 0; r < rounds; r++) {
            k = keys[(r * 7) % (size + size / 4)];
            v = map.get(k);
            if (v !== undefined) hits += v & 15;
            else misses++;
            if (!map.has(k)) map.set(k, r);
            if (r % 5 === 0 && map.delete(keys[(r * 3) % size])) removed++;
            if (r % 5 === 1) map.set(keys[(r * 3) % size], r);
            map.set(r & 255, k);
        }
        return hits + misses * 3 + removed * 5 + map.size;
    }
    var cache = {}, count = 0;
    for (i = 0; i < size; i++) {
        cache[keys[i]] = i;
        count++;
    }
    for (r = 0; r < rounds; r++) {
        k = keys[(r * 7) % (size + size / 4)];
        v = cache[k];
        if (v !== undefined) hits += v & 15;
        else misses++;
        if (!(k in cache)) {
            cache[k] = r;
            count++;
        }
        if (r % 5 === 0 && keys[(r * 3) % size] in cache) {
            delete cache[keys[(r * 3) % size]];
            count--;
            removed++;
        }
        if (r % 5 === 1) {
            if (!(keys[(r * 3) % size] in cache)) count++;
            cache[keys[(r * 3) % size]] = r;
        }
        if (!((r & 255) in cache)) count++;
        cache[r & 255] = k;
    }
    return hits + misses * 3 + removed * 5 + count;
}
print(run(16, 60000), run(256, 60000), run(4096, 60000));

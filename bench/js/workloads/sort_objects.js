// Sorting arrays of objects with a comparator, as a list view orders its rows: by a number, by
// a name, and by two keys, over lists of a few hundred entries made afresh each time.
var seed = 7;
function random(n) {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed % n;
}
var names = ["Anna", "Ben", "Chloe", "David", "Emma", "Felix", "Grace", "Hugo", "Ida", "Jonas"];
function makeRows(n) {
    var rows = [];
    for (var i = 0; i < n; i++)
        rows.push({id: i, name: names[random(10)] + random(100), steps: random(20000),
                   day: random(7)});
    return rows;
}
// Each order ends on the id, so that every engine's sort, stable or not, gives one result.
function bySteps(a, b) {
    return a.steps - b.steps || a.id - b.id;
}
function byName(a, b) {
    return a.name < b.name ? -1 : a.name > b.name ? 1 : a.id - b.id;
}
function byDayThenSteps(a, b) {
    if (a.day !== b.day) return a.day - b.day;
    if (a.steps !== b.steps) return b.steps - a.steps;
    return a.id - b.id;
}
var check = 0;
for (var round = 0; round < 240; round++) {
    var rows = makeRows(300);
    rows.sort(bySteps);
    check = (check + rows[0].steps + rows[299].id) % 1000003;
    rows.sort(byName);
    check = (check + rows[0].name.length + rows[150].id) % 1000003;
    rows.sort(byDayThenSteps);
    check = (check + rows[10].id * 7 + rows[290].day) % 1000003;
}
print(check);

// Property access on objects and arrays: reads and writes of named and indexed properties.
var points = [];
for (var i = 0; i < 500; i++) points[i] = {x: i, y: i * 2, z: 0};
var sum = 0;
for (var round = 0; round < 300; round++) {
    for (var k = 0; k < points.length; k++) {
        var p = points[k];
        p.z = p.x + p.y + round;
        sum = (sum + p.z) % 1000003;
    }
}
var grid = [];
for (var r = 0; r < 50; r++) {
    var row = [];
    for (var c = 0; c < 50; c++) row[c] = r * c;
    grid[r] = row;
}
for (var pass = 0; pass < 40; pass++)
    for (var r2 = 1; r2 < 50; r2++)
        for (var c2 = 1; c2 < 50; c2++) grid[r2][c2] = (grid[r2 - 1][c2] + grid[r2][c2 - 1]) % 997;
print(sum, grid[49][49]);

// Geometry for drawing: a watch face's hands, ticks and arcs laid out each frame. Points are
// rotated about a centre with Math.sin and Math.cos, angles come from Math.atan2 and lengths
// from Math.sqrt, and each shape gets a bounding box, all on doubles.
function rotate(p, c, angle) {
    var cos = Math.cos(angle), sin = Math.sin(angle);
    var dx = p.x - c.x, dy = p.y - c.y;
    return {x: c.x + dx * cos - dy * sin, y: c.y + dx * sin + dy * cos};
}
function box(points) {
    var b = {minX: Infinity, minY: Infinity, maxX: -Infinity, maxY: -Infinity};
    for (var i = 0; i < points.length; i++) {
        var p = points[i];
        b.minX = Math.min(b.minX, p.x);
        b.maxX = Math.max(b.maxX, p.x);
        b.minY = Math.min(b.minY, p.y);
        b.maxY = Math.max(b.maxY, p.y);
    }
    return b;
}
function distance(a, b) {
    var dx = b.x - a.x, dy = b.y - a.y;
    return Math.sqrt(dx * dx + dy * dy);
}
var centre = {x: 150.5, y: 150.5};
var hand = [{x: 150.5, y: 40.25}, {x: 146.5, y: 60.75}, {x: 154.5, y: 60.75}, {x: 150.5, y: 170}];
var area = 0, length = 0, turn = 0;
for (var frame = 0; frame < 7000; frame++) {
    var t = frame / 60;
    var shape = [];
    for (var i = 0; i < hand.length; i++) shape.push(rotate(hand[i], centre, t * 0.1047));
    var b = box(shape);
    area += (b.maxX - b.minX) * (b.maxY - b.minY);
    var ticks = [];
    for (var k = 0; k < 12; k++) {
        var a = k * Math.PI / 6 + t * 0.01;
        ticks.push({x: centre.x + 130 * Math.cos(a), y: centre.y + 130 * Math.sin(a)});
    }
    for (k = 1; k < ticks.length; k++) {
        length += distance(ticks[k - 1], ticks[k]);
        turn += Math.atan2(ticks[k].y - centre.y, ticks[k].x - centre.x);
    }
    b = box(ticks);
    area += b.maxX - b.minX + b.maxY - b.minY;
}
print(Math.round(area), Math.round(length * 1000), Math.round(turn * 1000));

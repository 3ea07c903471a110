// Object allocation: short-lived linked lists and trees that the collector must reclaim.
function Node(value, next) {
    this.value = value;
    this.next = next;
}
function tree(depth) {
    if (depth === 0) return null;
    return {left: tree(depth - 1), right: tree(depth - 1), depth: depth};
}
function count(t) {
    return t === null ? 0 : 1 + count(t.left) + count(t.right);
}
var checksum = 0;
for (var round = 0; round < 300; round++) {
    var list = null;
    for (var i = 0; i < 200; i++) list = new Node(i, list);
    var n = 0;
    for (var p = list; p !== null; p = p.next) n += p.value;
    checksum = (checksum + n + count(tree(7))) % 1000003;
}
print(checksum);

// Array sort: numbers with a comparator, strings in the default order, then reverse and slice.
var seed = 12345;
function next() {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed;
}
var check = 0;
for (var round = 0; round < 6; round++) {
    var nums = [], words = [];
    for (var i = 0; i < 2000; i++) {
        nums.push(next() % 100000);
        words.push("w" + (next() % 5000));
    }
    nums.sort(function (a, b) { return a - b; });
    words.sort();
    check = (check + nums[0] + nums[1999] + words[0].length + words[1999].length +
             nums.slice(10, 20).reverse()[0]) % 1000003;
}
print(check);

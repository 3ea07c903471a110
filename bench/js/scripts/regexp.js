// Regular expressions: tokenising text, replace with captures and validation patterns, over
// about 1 MB of subject text in all (taken in 8 KB pieces to fit a small heap).
var words = ["alpha", "beta42", "x", "gamma_7", "delta", "3.25", "epsilon", "0x1f", "zeta"];
var piece = "";
for (var i = 0; piece.length < 8192; i++)
    piece += words[i % words.length] + (i % 7 === 0 ? " = " : i % 5 === 0 ? "(" : " ");
var tokens = 0, replaced = 0, valid = 0, total = 0;
var token = /[A-Za-z_]\w*|0x[0-9a-f]+|\d+(?:\.\d+)?|[=()]/g;
var pair = /(\w+)(\d)\b/g;
var ident = /^[a-z_][a-z0-9_]*$/i;
var number = /^(?:0x[0-9a-f]+|\d+(\.\d+)?)$/;
for (var round = 0; round < 128; round++) {
    token.lastIndex = 0;
    while (token.exec(piece) !== null) tokens++;
    replaced += piece.replace(pair, "$2:$1").length;
    var parts = piece.split(" ");
    for (var j = 0; j < parts.length; j++)
        if (ident.test(parts[j]) || number.test(parts[j])) valid++;
    total += piece.length;
}
print(tokens, replaced, valid, total);

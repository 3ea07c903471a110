// Parsing small strings inside try/catch, as an app reads settings and messages: bad input is
// thrown as an error and caught, sometimes through a finally that cleans up, sometimes rethrown.
function ParseError(message, at) {
    this.message = message;
    this.at = at;
}
function parseNumber(text, at) {
    var value = 0, digits = 0;
    while (at < text.length) {
        var c = text.charCodeAt(at);
        if (c < 48 || c > 57) break;
        value = value * 10 + (c - 48);
        at++;
        digits++;
    }
    if (digits === 0) throw new ParseError("digit expected", at);
    return value;
}
function parseTime(text) {
    var h = parseNumber(text, 0);
    if (text.charAt(text.indexOf(":")) !== ":") throw new ParseError("colon expected", 2);
    var m = parseNumber(text, text.indexOf(":") + 1);
    if (h > 23 || m > 59) throw new RangeError("time out of range: " + text);
    return h * 60 + m;
}
var depth = 0;
function withCleanup(text) {
    depth++;
    try {
        return parseTime(text);
    } finally {
        depth--;
    }
}
function readSetting(text) {
    try {
        return withCleanup(text);
    } catch (e) {
        if (e instanceof ParseError) return -1 - e.at;
        throw e;
    }
}
var inputs = ["07:30", "23:59", "7:5", "x7:30", "12:", "25:00", "08:61", "00:00", "19:45", "ab"];
var sum = 0, parseErrors = 0, rangeErrors = 0, messages = 0;
for (var round = 0; round < 20000; round++) {
    for (var i = 0; i < inputs.length; i++) {
        try {
            var v = readSetting(inputs[i]);
            if (v < 0) parseErrors++;
            else sum += v;
        } catch (e) {
            rangeErrors++;
            messages += e.message.length;
        }
    }
    try {
        JSON.parse(round % 3 === 0 ? "{bad" : "{\"a\":1}");
    } catch (e) {
        parseErrors += e instanceof SyntaxError ? 1 : 100;
    }
}
print(sum, parseErrors, rangeErrors, messages, depth);

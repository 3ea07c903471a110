// JSON.stringify and JSON.parse of an app's state object, as an app saves its state and sends
// and receives messages: nested settings, a list of recent entries and a few counters.
function makeState(n) {
    var history = [];
    for (var i = 0; i < 40; i++)
        history.push({t: 1700000000 + i * 60 + n, kind: i % 3 === 0 ? "run" : "walk",
                      steps: i * 37 + n, ok: i % 5 !== 0, pace: 5.25 + i / 8});
    return {
        version: 3,
        user: {name: "Kim Lee", age: 34, units: "metric", goals: {steps: 10000, kcal: 500}},
        settings: {theme: "dark", vibrate: true, alarms: ["07:30", "08:15"], volume: 0.75},
        history: history,
        counters: {opened: n, synced: n * 2, errors: 0},
        note: "Last sync \"ok\" at 12:04\n"
    };
}
var total = 0, steps = 0, text = "";
for (var round = 0; round < 3500; round++) {
    var state = makeState(round);
    text = JSON.stringify(state);
    total += text.length;
    var back = JSON.parse(text);
    steps += back.history[round % 40].steps + back.counters.opened;
    back.counters.synced++;
    back.history.push({t: 0, kind: "sync", steps: 0, ok: true, pace: 0});
    var message = JSON.stringify({type: "state", payload: back.counters, size: text.length});
    total += JSON.parse(message).payload.synced + message.length;
}
print(total, steps, text.length);

// JSON message traffic: the small messages an app trades with its phone, each built,
// stringified, parsed back and read, as a companion link does all day.
var total = 0;
for (var round = 0; round < 20000; round++) {
    var message = {
        type: round % 3 === 0 ? "weather" : "notification",
        seq: round,
        time: 1700000000 + round * 60,
        payload: {
            title: "Message " + round,
            body: "Meeting moved to room " + (round % 40),
            temp: 21.5 + (round % 7),
            hourly: [round % 5, 3, 4, 5, 6, 7],
            read: round % 2 === 0,
            sender: {name: "Anna", id: "u" + (round % 100)}
        }
    };
    var text = JSON.stringify(message);
    var back = JSON.parse(text);
    total += text.length + back.payload.hourly[0] + back.seq % 13 + back.payload.sender.id.length;
    if (back.payload.read) total++;
}
print(total);

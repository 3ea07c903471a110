// Task scheduler: tasks with methods on small objects, packets passed along linked lists.
function Packet(link, kind, value) {
    this.link = link;
    this.kind = kind;
    this.value = value;
}
Packet.prototype.append = function (queue) {
    this.link = null;
    if (queue === null) return this;
    var p = queue;
    while (p.link !== null) p = p.link;
    p.link = this;
    return queue;
};

function Task(scheduler, id, priority, queue) {
    this.scheduler = scheduler;
    this.id = id;
    this.priority = priority;
    this.queue = queue;
    this.held = false;
    this.waiting = queue === null;
    this.next = null;
    this.count = 0;
}
Task.prototype.runnable = function () {
    return !this.held && (!this.waiting || this.queue !== null);
};
Task.prototype.take = function () {
    var p = this.queue;
    if (p === null) return null;
    this.queue = p.link;
    this.waiting = this.queue === null;
    return p;
};
Task.prototype.receive = function (packet) {
    this.queue = packet.append(this.queue);
    this.waiting = false;
};

function Worker(scheduler, id, priority, queue) {
    Task.call(this, scheduler, id, priority, queue);
    this.target = 3;
}
Worker.prototype = Object.create(Task.prototype);
Worker.prototype.step = function () {
    var p = this.take();
    if (p === null) return;
    this.count++;
    p.value = (p.value * 7 + this.id) & 0xffff;
    this.target = this.target === 3 ? 4 : 3;
    this.scheduler.send(this.target, p);
};

function Handler(scheduler, id, priority, queue) {
    Task.call(this, scheduler, id, priority, queue);
    this.sum = 0;
}
Handler.prototype = Object.create(Task.prototype);
Handler.prototype.step = function () {
    var p = this.take();
    if (p === null) return;
    this.count++;
    this.sum = (this.sum + p.value) % 1000003;
    // A packet goes round twice: after its second visit it is done.
    if (p.kind === 0) {
        p.kind = 1;
        this.scheduler.send(p.value & 1 ? 2 : 1, p);
    }
};

function Source(scheduler, id, priority, queue) {
    Task.call(this, scheduler, id, priority, queue);
    this.left = 0;
}
Source.prototype = Object.create(Task.prototype);
Source.prototype.runnable = function () {
    return this.queue !== null || this.left > 0;
};
Source.prototype.step = function () {
    var p = this.take();
    if (p === null) {
        if (this.left === 0) return;
        this.left--;
        p = new Packet(null, 0, this.left);
    }
    this.count++;
    if (p.value % 5 === 0) {
        this.scheduler.drop++;
        return;
    }
    this.scheduler.send(p.value & 1 ? 1 : 2, p);
};

function Scheduler() {
    this.tasks = [];
    this.list = null;
    this.drop = 0;
    this.steps = 0;
}
Scheduler.prototype.add = function (task) {
    this.tasks[task.id] = task;
    // Kept in priority order, highest first.
    if (this.list === null || this.list.priority < task.priority) {
        task.next = this.list;
        this.list = task;
        return;
    }
    var t = this.list;
    while (t.next !== null && t.next.priority >= task.priority) t = t.next;
    task.next = t.next;
    t.next = task;
};
Scheduler.prototype.send = function (id, packet) {
    this.tasks[id].receive(packet);
};
Scheduler.prototype.run = function () {
    for (;;) {
        var t = this.list;
        while (t !== null && !t.runnable()) t = t.next;
        if (t === null) return;
        t.step();
        this.steps++;
    }
};

var checksum = 0;
for (var round = 0; round < 40; round++) {
    var s = new Scheduler();
    var source = new Source(s, 0, 10, null);
    source.left = 600 + round;
    s.add(source);
    s.add(new Worker(s, 1, 20, null));
    s.add(new Worker(s, 2, 30, null));
    s.add(new Handler(s, 3, 40, null));
    s.add(new Handler(s, 4, 5, null));
    s.run();
    checksum = (checksum * 31 + s.steps + s.drop + s.tasks[3].sum) % 1000000007;
}
print(checksum);

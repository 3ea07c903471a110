// Constraint solver: one-way constraints in a class hierarchy several prototypes deep, planned
// and executed again after every edit of the chain's ends.
function Variable(name, value) {
    this.name = name;
    this.value = value;
    this.constraints = [];
    this.determinedBy = null;
    this.mark = 0;
    this.stay = true;
}
Variable.prototype.addConstraint = function (c) {
    this.constraints.push(c);
};

function Constraint(strength) {
    this.strength = strength;
}
Constraint.prototype.isSatisfied = function () {
    return this.satisfied;
};
Constraint.prototype.describe = function () {
    return this.kind() + "/" + this.strength;
};

function UnaryConstraint(v, strength) {
    Constraint.call(this, strength);
    this.output = v;
    this.satisfied = false;
    v.addConstraint(this);
}
UnaryConstraint.prototype = Object.create(Constraint.prototype);
UnaryConstraint.prototype.outputOf = function () {
    return this.output;
};
UnaryConstraint.prototype.inputsKnown = function () {
    return true;
};

function StayConstraint(v, strength) {
    UnaryConstraint.call(this, v, strength);
}
StayConstraint.prototype = Object.create(UnaryConstraint.prototype);
StayConstraint.prototype.kind = function () {
    return "stay";
};
StayConstraint.prototype.execute = function () {};

function EditConstraint(v, strength) {
    UnaryConstraint.call(this, v, strength);
    this.edit = 0;
}
EditConstraint.prototype = Object.create(UnaryConstraint.prototype);
EditConstraint.prototype.kind = function () {
    return "edit";
};
EditConstraint.prototype.execute = function () {
    this.output.value = this.edit;
};

function BinaryConstraint(a, b, strength) {
    Constraint.call(this, strength);
    this.a = a;
    this.b = b;
    this.forward = true;
    this.satisfied = false;
    a.addConstraint(this);
    b.addConstraint(this);
}
BinaryConstraint.prototype = Object.create(Constraint.prototype);
BinaryConstraint.prototype.outputOf = function () {
    return this.forward ? this.b : this.a;
};
BinaryConstraint.prototype.inputOf = function () {
    return this.forward ? this.a : this.b;
};
BinaryConstraint.prototype.inputsKnown = function () {
    var i = this.inputOf();
    return i.determinedBy === null || i.determinedBy.isSatisfied();
};

function EqualityConstraint(a, b, strength) {
    BinaryConstraint.call(this, a, b, strength);
}
EqualityConstraint.prototype = Object.create(BinaryConstraint.prototype);
EqualityConstraint.prototype.kind = function () {
    return "equal";
};
EqualityConstraint.prototype.execute = function () {
    this.outputOf().value = this.inputOf().value;
};

function ScaleConstraint(a, b, scale, offset, strength) {
    BinaryConstraint.call(this, a, b, strength);
    this.scale = scale;
    this.offset = offset;
}
ScaleConstraint.prototype = Object.create(BinaryConstraint.prototype);
ScaleConstraint.prototype.kind = function () {
    return "scale";
};
ScaleConstraint.prototype.execute = function () {
    if (this.forward)
        this.b.value = this.a.value * this.scale.value + this.offset.value;
    else
        this.a.value = (this.b.value - this.offset.value) / this.scale.value;
};

// Plans from the edited variable outwards: each constraint not yet used points away from the
// variable it was reached from, and the plan is the order they were reached in.
function Planner() {
    this.mark = 0;
}
Planner.prototype.plan = function (source) {
    this.mark++;
    var plan = [];
    var todo = [source];
    source.mark = this.mark;
    while (todo.length > 0) {
        var v = todo.shift();
        for (var i = 0; i < v.constraints.length; i++) {
            var c = v.constraints[i];
            if (c instanceof BinaryConstraint) {
                var other = c.a === v ? c.b : c.a;
                if (other.mark === this.mark) continue;
                c.forward = c.a === v;
                c.satisfied = true;
                other.determinedBy = c;
                other.mark = this.mark;
                plan.push(c);
                todo.push(other);
            }
        }
    }
    return plan;
};
Planner.prototype.run = function (plan) {
    for (var i = 0; i < plan.length; i++) {
        var c = plan[i];
        if (c.inputsKnown()) c.execute();
    }
};

function chainTest(n) {
    var planner = new Planner();
    var vars = [];
    for (var i = 0; i < n; i++) vars.push(new Variable("v" + i, 0));
    for (var i = 0; i + 1 < n; i++) new EqualityConstraint(vars[i], vars[i + 1], 2);
    new StayConstraint(vars[n - 1], 1);
    var edit = new EditConstraint(vars[0], 3);
    var plan = planner.plan(vars[0]);
    var sum = 0;
    for (var k = 0; k < 60; k++) {
        edit.edit = k;
        edit.execute();
        planner.run(plan);
        sum += vars[n - 1].value;
    }
    return sum + edit.describe().length;
}

function projectionTest(n) {
    var planner = new Planner();
    var scale = new Variable("scale", 10), offset = new Variable("offset", 1000);
    var src = [], dst = [];
    var first = null;
    for (var i = 0; i < n; i++) {
        var s = new Variable("src" + i, i), d = new Variable("dst" + i, i);
        src.push(s);
        dst.push(d);
        new StayConstraint(s, 1);
        var c = new ScaleConstraint(s, d, scale, offset, 2);
        if (first === null) first = c;
    }
    var sum = 0;
    for (var k = 0; k < 20; k++) {
        for (var i = 0; i < n; i++) {
            src[i].value = i + k;
            var plan = planner.plan(src[i]);
            planner.run(plan);
            sum += dst[i].value;
        }
    }
    return sum + first.describe().length;
}

var total = 0;
for (var round = 0; round < 24; round++) total += chainTest(150) + projectionTest(60);
print(total);

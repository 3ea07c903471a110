// Ray tracer: spheres over a checked floor, two lights, shadows and one reflection; small
// vector objects made for every step of every pixel.
function Vec(x, y, z) {
    this.x = x;
    this.y = y;
    this.z = z;
}
Vec.prototype.add = function (o) {
    return new Vec(this.x + o.x, this.y + o.y, this.z + o.z);
};
Vec.prototype.sub = function (o) {
    return new Vec(this.x - o.x, this.y - o.y, this.z - o.z);
};
Vec.prototype.scale = function (k) {
    return new Vec(this.x * k, this.y * k, this.z * k);
};
Vec.prototype.dot = function (o) {
    return this.x * o.x + this.y * o.y + this.z * o.z;
};
Vec.prototype.norm = function () {
    return this.scale(1 / Math.sqrt(this.dot(this)));
};

function Ray(origin, dir) {
    this.origin = origin;
    this.dir = dir;
}

function Sphere(centre, radius, colour, shine) {
    this.centre = centre;
    this.r2 = radius * radius;
    this.colour = colour;
    this.shine = shine;
}
Sphere.prototype.hit = function (ray) {
    var oc = ray.origin.sub(this.centre);
    var b = oc.dot(ray.dir);
    var c = oc.dot(oc) - this.r2;
    var d = b * b - c;
    if (d < 0) return -1;
    var t = -b - Math.sqrt(d);
    return t > 1e-6 ? t : -1;
};
Sphere.prototype.normal = function (p) {
    return p.sub(this.centre).norm();
};
Sphere.prototype.colourAt = function () {
    return this.colour;
};

function Floor(height) {
    this.height = height;
    this.shine = 0.3;
    this.up = new Vec(0, 1, 0);
}
Floor.prototype.hit = function (ray) {
    if (ray.dir.y > -1e-6) return -1;
    return (this.height - ray.origin.y) / ray.dir.y;
};
Floor.prototype.normal = function () {
    return this.up;
};
Floor.prototype.colourAt = function (p) {
    var odd = (Math.floor(p.x) + Math.floor(p.z)) & 1;
    return odd ? new Vec(0.9, 0.9, 0.9) : new Vec(0.1, 0.1, 0.1);
};

function Scene() {
    this.things = [new Floor(-1), new Sphere(new Vec(0, 0, 5), 1, new Vec(0.8, 0.2, 0.2), 0.5),
                   new Sphere(new Vec(-1.8, -0.3, 6), 0.7, new Vec(0.2, 0.8, 0.2), 0.2),
                   new Sphere(new Vec(1.6, 0.4, 4.5), 0.5, new Vec(0.2, 0.3, 0.9), 0.7)];
    this.lights = [new Vec(-4, 6, 0), new Vec(5, 4, 2)];
}
Scene.prototype.nearest = function (ray) {
    var best = -1, thing = null;
    for (var i = 0; i < this.things.length; i++) {
        var t = this.things[i].hit(ray);
        if (t > 0 && (best < 0 || t < best)) {
            best = t;
            thing = this.things[i];
        }
    }
    return thing === null ? null : {t: best, thing: thing};
};
Scene.prototype.trace = function (ray, depth) {
    var hit = this.nearest(ray);
    if (hit === null) return new Vec(0.1, 0.1, 0.2);
    var p = ray.origin.add(ray.dir.scale(hit.t));
    var n = hit.thing.normal(p);
    var base = hit.thing.colourAt(p);
    var light = 0.1;
    for (var i = 0; i < this.lights.length; i++) {
        var l = this.lights[i].sub(p).norm();
        var lambert = n.dot(l);
        if (lambert <= 0) continue;
        if (this.nearest(new Ray(p, l)) !== null) continue;
        light += lambert * 0.6;
    }
    var colour = base.scale(light);
    if (depth > 0 && hit.thing.shine > 0) {
        var r = ray.dir.sub(n.scale(2 * n.dot(ray.dir)));
        colour = colour.add(this.trace(new Ray(p, r), depth - 1).scale(hit.thing.shine));
    }
    return colour;
};

function clamp(v) {
    var c = Math.floor(v * 255);
    return c < 0 ? 0 : c > 255 ? 255 : c;
}

var scene = new Scene(), size = 72, sum = 0;
var eye = new Vec(0, 0.5, -1);
for (var y = 0; y < size; y++) {
    for (var x = 0; x < size; x++) {
        var dir = new Vec((x - size / 2) / size, (size / 2 - y) / size, 1).norm();
        var c = scene.trace(new Ray(eye, dir), 2);
        sum = (sum * 7 + clamp(c.x) * 65536 + clamp(c.y) * 256 + clamp(c.z)) % 1000000007;
    }
}
print(sum);

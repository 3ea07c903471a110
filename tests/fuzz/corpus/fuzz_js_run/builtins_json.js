var o = JSON.parse('{"a":[1,-0,1e-7,"\\u0041"],"b":{"c":null,"d":true}}', function (k, v) { return typeof v === 'number' ? v * 2 : v; });
JSON.stringify(o, ['a', 'b', 'c'], 4); JSON.stringify(o, function (k, v) { return v; }, '--'); o.self = o; try { JSON.stringify(o); } catch (e) {}

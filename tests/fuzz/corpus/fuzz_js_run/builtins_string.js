var s = 'a,b,,c'; s.split(',', 3); s.split(/(,)/); 'abc'.replace(/(b)/g, '[$1$&$`$\']'); 'aaa'.replace('a', function (m, i) { return i; });
'\u00df x'.toUpperCase().indexOf('S', 1); '  q '.trim().substr(-2, 1) + 'abc'.substring(2, 0) + String.fromCharCode(0x4e2d, 65);
encodeURIComponent('\u00e9\ud83d\ude00'); decodeURI('%41%23'); escape('\u0100'); unescape('%u0041%4G');

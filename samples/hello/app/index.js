// The sample app: says hello and counts the taps on its screen.
var document = require('document');

var taps = document.getElementById('taps');
var count = 0;

document.getElementById('pad').onclick = function () {
  count++;
  taps.text = count === 1 ? '1 tap' : count + ' taps';
  console.log('hello: ' + taps.text);
};

console.log('hello: started');

// hex_md5(text): the MD5 digest (RFC 1321) of a text as 32 lower-case
// hexadecimal digits, taking the low 8 bits of each character code as one
// byte.
function hex_md5(text) {
  var s = String(text), n = s.length, words = [], i;
  for (i = 0; i < n; i++) words[i >> 2] |= (s.charCodeAt(i) & 255) << ((i % 4) * 8);
  words[n >> 2] |= 0x80 << ((n % 4) * 8);
  var total = (((n + 8) >> 6) + 1) * 16;
  for (i = 0; i < total; i++) words[i] |= 0;
  words[total - 2] = n * 8;
  var shifts = [7, 12, 17, 22, 5, 9, 14, 20, 4, 11, 16, 23, 6, 10, 15, 21], k = [];
  for (i = 0; i < 64; i++) k[i] = Math.floor(Math.abs(Math.sin(i + 1)) * 4294967296) | 0;
  var a0 = 0x67452301, b0 = 0xefcdab89 | 0, c0 = 0x98badcfe | 0, d0 = 0x10325476;
  for (var at = 0; at < total; at += 16) {
    var a = a0, b = b0, c = c0, d = d0;
    for (i = 0; i < 64; i++) {
      var f, g, round = i >> 4;
      if (round == 0) { f = (b & c) | (~b & d); g = i; }
      else if (round == 1) { f = (d & b) | (~d & c); g = (5 * i + 1) % 16; }
      else if (round == 2) { f = b ^ c ^ d; g = (3 * i + 5) % 16; }
      else { f = c ^ (b | ~d); g = (7 * i) % 16; }
      var t = d;
      d = c;
      c = b;
      var x = (a + f + k[i] + words[at + g]) | 0, r = shifts[round * 4 + (i % 4)];
      b = (b + ((x << r) | (x >>> (32 - r)))) | 0;
      a = t;
    }
    a0 = (a0 + a) | 0; b0 = (b0 + b) | 0; c0 = (c0 + c) | 0; d0 = (d0 + d) | 0;
  }
  var out = '', all = [a0, b0, c0, d0];
  for (i = 0; i < 16; i++) out += ('0' + ((all[i >> 2] >>> ((i % 4) * 8)) & 255).toString(16)).slice(-2);
  return out;
}

// The request signature of the drive's web client, as script text for the script host: the address gets a
// query parameter K=T-R-S, where T is the Unix time, R a random integer in 0…10,000,000, K the CRC-32 of
// T's UTC+8 minute stamp spelt in letters, and S the CRC-32 of "T|R|path|web|3|K".
#include "net/share_link.h"

namespace bw::net {

namespace {

constexpr std::string_view kSigningScript = R"js(
var SIGN_LETTERS = 'adefghlmyijnopkqrstubcvwsz';

function signCrc32(text) {
  var bytes = unescape(encodeURIComponent(text));
  var crc = -1;
  for (var i = 0; i < bytes.length; i++) {
    crc ^= bytes.charCodeAt(i);
    for (var k = 0; k < 8; k++) crc = (crc >>> 1) ^ (0xEDB88320 & -(crc & 1));
  }
  return (crc ^ -1) >>> 0;
}

function signTwoDigits(n) { return (n < 10 ? '0' : '') + n; }

function signWith(address, t, r) {
  t = Math.floor(Number(t));
  r = Math.floor(Number(r));
  var d = new Date((t + 8 * 3600) * 1000);
  var stamp = '' + d.getUTCFullYear() + signTwoDigits(d.getUTCMonth() + 1) + signTwoDigits(d.getUTCDate()) +
      signTwoDigits(d.getUTCHours()) + signTwoDigits(d.getUTCMinutes());
  var letters = '';
  for (var i = 0; i < stamp.length; i++) letters += SIGN_LETTERS.charAt(stamp.charCodeAt(i) - 48);
  var k = signCrc32(letters);
  var path = address.replace(/^[a-zA-Z][a-zA-Z0-9+.\-]*:\/\/[^\/?#]*/, '').replace(/[?#].*$/, '');
  var s = signCrc32(t + '|' + r + '|' + path + '|web|3|' + k);
  return address + (address.indexOf('?') < 0 ? '?' : '&') + k + '=' + t + '-' + r + '-' + s;
}

function key(address) {
  return signWith(address, Math.floor(new Date().getTime() / 1000), Math.round(Math.random() * 10000000));
}
)js";

}  // namespace

std::string_view SigningScript() { return kSigningScript; }

}  // namespace bw::net

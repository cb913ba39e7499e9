// The primitives the repair-status pages need where the browser offers no
// Web Crypto (a page served over plain HTTP): PBKDF2 and HMAC with SHA-256,
// and AES-GCM, from the noble libraries.
import { pbkdf2 } from '@noble/hashes/pbkdf2.js';
import { hmac } from '@noble/hashes/hmac.js';
import { sha256 } from '@noble/hashes/sha2.js';
import { gcm } from '@noble/ciphers/aes.js';

globalThis.mdrCrypto = {
  pbkdf2: function (password, salt, iterations) { return pbkdf2(sha256, password, salt, { c: iterations, dkLen: 32 }); },
  hmac: function (key, message) { return hmac(sha256, key, message); },
  openGcm: function (key, iv, sealed) { return gcm(key, iv).decrypt(sealed); },
};

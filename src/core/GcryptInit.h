#pragma once

namespace gcryptinit {

// Readies libgcrypt once for the whole program (no secure memory: the
// program's keys live in ordinary memory as in the rest of it). Safe from any
// thread, and a no-op where another part has readied the library already.
void ensureReady();

} // namespace gcryptinit

// Shared script of the repair-status pages. Every page loads it; the hosted
// repair-status service keeps the current copy in its shared folder, and the
// program publishes that copy when it can fetch it. This installed copy is
// the stand-by and does nothing on its own.

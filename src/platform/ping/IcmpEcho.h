#pragma once
// One ICMP echo to an IPv4 address. Linux lets an unprivileged program send
// echoes through an ICMP datagram socket when net.ipv4.ping_group_range allows
// its group; otherwise the system's ping program (which holds the capability)
// sends it.

#include <QtGlobal>

namespace icmpecho {

// Error codes in the platform's numbering, so that callers compare the same values.
enum : int {
  ErrTimedOut = 11010,       // no reply within the time-out
  ErrGeneralFailure = 11050, // neither the socket nor the ping program could send
};

struct EchoResult {
  bool replied = false;
  int error = 0;           // 0 on a reply
  int roundTripMs = 0;     // of the reply
  bool viaProgram = false; // answered by the ping program fallback
};

// ipv4 in host byte order (for example 0x7F000001 for 127.0.0.1).
EchoResult echo(quint32 ipv4, int timeoutMs);

// The fallback alone (used when the socket is refused, and by the tests).
EchoResult echoWithProgram(quint32 ipv4, int timeoutMs);

} // namespace icmpecho

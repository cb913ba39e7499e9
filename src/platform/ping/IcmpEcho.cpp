/*
 * Sends one ICMP echo and waits for its answer, first through a datagram socket and, when the
 * kernel refuses that, through the system's ping program. The return value of echoWithSocket only
 * says whether the socket settled the matter: true covers a reply, a time-out and a send error
 * alike, with the details in out, while false makes echo start afresh with echoWithProgram.
 */
#include "platform/ping/IcmpEcho.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace icmpecho {

namespace {

// The Internet checksum: big-endian 16-bit words are added, the carries folded back in and the sum
// inverted. The echo packet below has the words 0x0800, 0, 0 and 1, so the sum is 0x0801 and the
// result 0xF7FE.
quint16 checksum(const unsigned char *data, int len) {
  quint32 sum = 0;
  for (int i = 0; i + 1 < len; i += 2) {
    sum += (quint32(data[i]) << 8) | data[i + 1];
  }
  // An odd last byte counts as the high half of a word whose low half is zero.
  if (len & 1) {
    sum += quint32(data[len - 1]) << 8;
  }
  while (sum >> 16) {
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  return quint16(~sum);
}

// Returns false when the kernel refuses the datagram socket itself, so that
// the caller falls back to the ping program.
bool echoWithSocket(quint32 ipv4, int timeoutMs, EchoResult *out) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (fd < 0) {
    return false;
  }
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(ipv4);

  // Echo request without data; the kernel sets the identifier of a datagram
  // socket itself and fixes the checksum.
  unsigned char packet[8] = {ICMP_ECHO, 0, 0, 0, 0, 0, 0, 1};
  const quint16 sum = checksum(packet, sizeof packet);
  packet[2] = quint8(sum >> 8);
  packet[3] = quint8(sum & 0xFF);

  QElapsedTimer watch;
  watch.start();
  if (::sendto(fd, packet, sizeof packet, 0, reinterpret_cast<sockaddr *>(&to), sizeof to) < 0) {
    const int e = errno;
    ::close(fd);
    // Missing permission can also show up only at the send, and then the ping program gets its
    // turn; another send error is final and is handed out as the plain errno value.
    if (e == EACCES || e == EPERM) {
      return false;
    }
    out->error = e;
    return true;
  }
  // Each pass waits only for the time still left, so interrupted polls and unrelated packets do
  // not start the time-out again.
  for (;;) {
    const qint64 left = timeoutMs - watch.elapsed();
    if (left <= 0) {
      out->error = ErrTimedOut;
      break;
    }
    pollfd p{fd, POLLIN, 0};
    const int r = ::poll(&p, 1, int(left));
    if (r < 0 && errno == EINTR) {
      continue;
    }
    if (r <= 0) {
      out->error = ErrTimedOut;
      break;
    }
    unsigned char reply[64];
    sockaddr_in from{};
    socklen_t fromLen = sizeof from;
    const ssize_t n =
        ::recvfrom(fd, reply, sizeof reply, 0, reinterpret_cast<sockaddr *>(&from), &fromLen);
    // Eight bytes are the ICMP header. A packet that is shorter, of another type or from another
    // address is passed over and the wait goes on.
    if (n >= 8 && reply[0] == ICMP_ECHOREPLY && from.sin_addr.s_addr == to.sin_addr.s_addr) {
      out->replied = true;
      out->error = 0;
      out->roundTripMs = int(watch.elapsed());
      break;
    }
  }
  ::close(fd);
  return true;
}

} // namespace

EchoResult echoWithProgram(quint32 ipv4, int timeoutMs) {
  EchoResult out;
  out.viaProgram = true;
  const QString program = QStandardPaths::findExecutable(QStringLiteral("ping"));
  if (program.isEmpty()) {
    out.error = ErrGeneralFailure;
    return out;
  }
  // The program waits in whole seconds; one more second of grace for the
  // process itself.
  const int seconds = qMax(1, (timeoutMs + 999) / 1000);
  QProcess ping;
  ping.start(program,
             {QStringLiteral("-n"), QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-W"),
              QString::number(seconds), QHostAddress(ipv4).toString()});
  // For a timeoutMs of 1500 the program gets 2 seconds (2499 / 1000) and the process 3000 ms.
  if (!ping.waitForFinished(seconds * 1000 + 1000)) {
    ping.kill();
    ping.waitForFinished(1000);
    out.error = ErrTimedOut;
    return out;
  }
  const QString text = QString::fromLocal8Bit(ping.readAllStandardOutput());
  // Takes both "time=0.045 ms" and "time<1 ms"; the fraction is cut off below, so 0.045 is
  // reported as 0 ms.
  static const QRegularExpression time(QStringLiteral("time[=<]([0-9.]+) ?ms"));
  const auto m = time.match(text);
  if (ping.exitStatus() == QProcess::NormalExit && ping.exitCode() == 0 && m.hasMatch()) {
    out.replied = true;
    out.roundTripMs = int(m.captured(1).toDouble());
  } else {
    // ping exits with 1 when no answer came.
    out.error = ping.exitCode() == 1 ? ErrTimedOut : ErrGeneralFailure;
  }
  return out;
}

EchoResult echo(quint32 ipv4, int timeoutMs) {
  EchoResult out;
  if (echoWithSocket(ipv4, timeoutMs, &out)) {
    return out;
  }
  return echoWithProgram(ipv4, timeoutMs);
}

} // namespace icmpecho

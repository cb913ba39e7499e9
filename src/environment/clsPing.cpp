/*
 * Turns a path, UNC name or address into a server name, resolves that to one IPv4 address and
 * sends one ICMP echo to it. The private resolve step stores the address or a failure code, and
 * Ping works only from that stored state, so a name or address has to be resolved first. The
 * address checks at the end are pure text tests and touch neither the network nor the object.
 */
#include "environment/clsPing.h"

#include "environment/Paths.h"
#include "environment/clsComputer.h"
#include "platform/ping/IcmpEcho.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <QStringList>

#include <arpa/inet.h>

namespace {
// The strict dotted form that the socket library reads as an address.
bool dottedIPv4(const QString &text, quint32 *host) {
  in_addr a{};
  // Held in a variable because inet_pton reads through its data pointer, which has to outlive the
  // conversion.
  const QByteArray b = text.toLatin1();
  if (text.isEmpty() || inet_pton(AF_INET, b.constData(), &a) != 1) {
    return false;
  }
  if (host) {
    *host = ntohl(a.s_addr);
  }
  return true;
}
} // namespace

void clsPing::Clear() {
  ipAddress_.clear();
  resolveMs_ = 0;
  roundTripMs_ = 0;
  timeoutMs_ = 1000;
}

QString clsPing::ParseServerName(const QString &text) {
  QString t = text.trimmed();
  // Must come before the colon is cut off below, or C:\data would be reduced to \data and the
  // local computer would be missed.
  if (t.contains(QLatin1Char(':')) && mdrpath::isDriveLetterPath(t)) {
    return gComputer().ComputerName();
  }
  if (t.startsWith(QLatin1Char('/')) && !t.startsWith(QLatin1String("//"))) {
    return gComputer().ComputerName();
  }
  const int lastColon = t.lastIndexOf(QLatin1Char(':'));
  if (lastColon > 0) {
    t = t.mid(lastColon + 1).trimmed();
  }
  if (t.startsWith(QLatin1String("\\\\"))) {
    t = t.mid(2);
    const int next = t.indexOf(QLatin1Char('\\'));
    t = (next >= 0 ? t.left(next) : t).trimmed();
  } else if (t.startsWith(QLatin1String("//"))) {
    t = t.mid(2);
    const int next = t.indexOf(QLatin1Char('/'));
    t = (next >= 0 ? t.left(next) : t).trimmed();
  }
  return t;
}

void clsPing::resolve(const QString &text) {
  QElapsedTimer watch;
  watch.start();
  const QString name = ParseServerName(text);
  resolveResult_ = 0;
  if (dottedIPv4(name, nullptr)) {
    ipAddress_ = name;
  } else {
    const QHostInfo info = QHostInfo::fromName(name);
    // An empty name counts as host not found whatever the lookup reported; lookup errors other
    // than HostNotFound become ErrTryAgain.
    if (name.isEmpty() || info.error() != QHostInfo::NoError) {
      resolveResult_ =
          info.error() == QHostInfo::HostNotFound || name.isEmpty() ? ErrHostNotFound : ErrTryAgain;
    } else {
      QString found;
      for (const QHostAddress &a : info.addresses()) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol) {
          found = a.toString();
          break;
        }
      }
      if (found.isEmpty()) {
        resolveResult_ = ErrNoIPv4Address;
      } else {
        ipAddress_ = found;
      }
    }
  }
  // An address from an earlier call must not survive a failure, because DoesServerExist judges by
  // the address alone.
  if (resolveResult_ != 0) {
    ipAddress_.clear();
  }
  resolveMs_ = int(watch.elapsed());
}

// Means that the name resolves, not that the machine answers; no echo is sent. The address stays
// stored, so Ping can follow directly.
bool clsPing::DoesServerExist(const QString &serverName) {
  resolve(serverName);
  return !ipAddress_.isEmpty();
}

bool clsPing::Ping() {
  if (resolveResult_ != 0) {
    return false;
  }
  pingResult_ = 0;
  quint32 host = 0;
  // Also the way out when nothing has been resolved yet: the address is then empty and does not
  // parse, which gives reason 1.
  if (!dottedIPv4(ipAddress_, &host)) {
    pingResultReason_ = 1;
    return false;
  }
  const icmpecho::EchoResult r = icmpecho::echo(host, timeoutMs_);
  if (!r.replied) {
    // Neither the ICMP socket nor the ping program could be used: the
    // echo's handle could not be opened.
    pingResultReason_ = r.error == icmpecho::ErrGeneralFailure ? 2 : 3;
    pingResult_ = r.error;
    return false;
  }
  roundTripMs_ = r.roundTripMs;
  return true;
}

bool clsPing::IsValidIPv4Address(const QString &text) {
  // Refuses signs and blanks up front, which toInt would otherwise accept in a part.
  if (StripAllExceptIPv4AddressChars(text) != text) {
    return false;
  }
  const QStringList parts = text.split(QLatin1Char('.'));
  if (parts.size() != 4) {
    return false;
  }
  for (const QString &p : parts) {
    // The part must read back as itself: no empty part, no leading zero.
    if (p.isEmpty() || p.size() > 3 || (p.size() > 1 && p[0] == QLatin1Char('0'))) {
      return false;
    }
    if (p.toInt() > 255) {
      return false;
    }
  }
  return true;
}

bool clsPing::IsValidIPv6Address(const QString &text) {
  if (StripAllExceptIPv6AddressChars(text) != text.toLower()) {
    return false;
  }
  // Empty parts are kept by the split, so the shortened form ::1 gives three parts and is refused.
  const QStringList parts = text.split(QLatin1Char(':'));
  if (parts.size() != 8) {
    return false;
  }
  for (const QString &p : parts) {
    if (p.size() != 4) {
      return false;
    }
  }
  return true;
}

QString clsPing::StripAllExceptIPv4AddressChars(const QString &text) {
  QString out;
  for (const QChar c : text) {
    if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.')) {
      out += c;
    }
  }
  return out;
}

QString clsPing::StripAllExceptIPv6AddressChars(const QString &text) {
  QString out;
  for (const QChar c : text) {
    if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
        (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || c == QLatin1Char(':')) {
      out += c;
    }
  }
  return out;
}

clsPing &gPing() {
  static clsPing p;
  return p;
}

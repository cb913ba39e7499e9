#pragma once
// Finding servers before the program touches their files: server names out
// of paths and addresses, name resolution to an IPv4 address, one ICMP echo,
// and the IPv4/IPv6 address text checks.

#include <QString>

class clsPing {
public:
  clsPing() { Clear(); }

  void setIPAddress(const QString &address) { resolve(address); }
  QString IPAddress() const { return ipAddress_; }
  int PingResult() const { return pingResult_; }
  int PingResultReason() const { return pingResultReason_; }
  int ResolveIPAddressMilliseconds() const { return resolveMs_; }
  int ResolveIPAddressResult() const { return resolveResult_; }
  int RoundTripMilliseconds() const { return roundTripMs_; }
  void setServerName(const QString &name) { resolve(name); }
  void setTimeoutMilliseconds(int ms) { timeoutMs_ = ms; }
  int TimeoutMilliseconds() const { return timeoutMs_; }

  void Clear();
  bool DoesServerExist(const QString &serverName);
  static bool IsValidIPv4Address(const QString &text);
  static bool IsValidIPv6Address(const QString &text);
  // The server a path or address names. A drive-letter path and an absolute
  // local path ("/srv/data") name the local computer.
  static QString ParseServerName(const QString &text);
  bool Ping();
  static QString StripAllExceptIPv4AddressChars(const QString &text);
  static QString StripAllExceptIPv6AddressChars(const QString &text);

  // Failure codes of the resolution, in the platform's numbering.
  enum : int { ErrHostNotFound = 11001, ErrTryAgain = 11002, ErrNoIPv4Address = 1 };

private:
  void resolve(const QString &text);
  QString ipAddress_;
  int pingResult_ = 0;
  int pingResultReason_ = 0;
  int resolveMs_ = 0;
  int resolveResult_ = 0;
  int roundTripMs_ = 0;
  int timeoutMs_ = 1000;
};

clsPing &gPing();

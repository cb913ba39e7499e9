#pragma once
// The SSL object that mail connections take: its presence asks for TLS, and
// it carries the certificate policy of the connection (verification stays
// on unless one named host is exempt).
#include "platform/transfer/CurlPump.h"

namespace mdr::mail {

class SslObject {
public:
  mdr::net::TlsSettings tls;
  // A CA file to trust besides the system store.
  void setCaFile(const QString &f) { tls.caFile = f; }
  // The one host whose certificate is not checked (a shop's self-signed server).
  void setNoVerifyHost(const QString &h) { tls.noVerifyHost = h; }
};

} // namespace mdr::mail

#pragma once
// A server of a few lines on 127.0.0.1 for the tests and benchmarks that need
// a peer to misbehave in a way the real peers cannot (a POP3 server with no
// UIDL, one that serves one message for ever). It listens on a free port and
// serves one connection at a time on a thread of its own, handing each to
// the session given. Header only.
//
// Declare it as the last member of the class whose session it runs: it
// starts serving once the members before it exist, and stops (joining its
// thread) before they go.
#include <QByteArray>

#include <arpa/inet.h>
#include <atomic>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

class LoopbackServer {
public:
  explicit LoopbackServer(std::function<void(int)> session) : session_(std::move(session)) {
    listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listen_, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::listen(listen_, 4);
    socklen_t len = sizeof a;
    ::getsockname(listen_, reinterpret_cast<sockaddr *>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~LoopbackServer() {
    stop_ = true;
    ::shutdown(listen_, SHUT_RDWR);
    ::close(listen_);
    thread_.join();
  }
  LoopbackServer(const LoopbackServer &) = delete;
  LoopbackServer &operator=(const LoopbackServer &) = delete;

  int port() const { return port_; }

  static void say(int c, const QByteArray &text) {
    ::send(c, text.constData(), size_t(text.size()), MSG_NOSIGNAL);
  }
  // The next line the client sent, trimmed; a blank line comes back as " ",
  // and an empty array means the connection has ended.
  static QByteArray readLine(int c) {
    QByteArray line;
    char ch;
    while (::recv(c, &ch, 1, 0) == 1) {
      if (ch == '\n') {
        return line.trimmed().isEmpty() ? QByteArray(" ") : line.trimmed();
      }
      line += ch;
    }
    return QByteArray();
  }

private:
  void serve() {
    while (!stop_) {
      const int c = ::accept(listen_, nullptr, nullptr);
      if (c < 0) {
        return;
      }
      session_(c);
      ::close(c);
    }
  }

  std::function<void(int)> session_;
  int listen_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

#pragma once
// An HTTP (or HTTPS) server on 127.0.0.1 on a free port, for the lifetime of one test.

#include <httplib.h>

#include <memory>
#include <string>
#include <thread>

namespace vornix::test {

class LocalServer {
public:
  //! A plain HTTP server; add handlers through server() before any request is made.
  LocalServer() : server_(std::make_unique<httplib::Server>()) { bind(); }
  //! An HTTPS server with the PEM certificate and key given.
  LocalServer(const std::string& certFile, const std::string& keyFile)
      : server_(std::make_unique<httplib::SSLServer>(certFile.c_str(), keyFile.c_str())) {
    bind();
  }
  ~LocalServer() {
    server_->stop();
    if (thread_.joinable()) thread_.join();
  }
  LocalServer(const LocalServer&) = delete;
  LocalServer& operator=(const LocalServer&) = delete;

  httplib::Server& server() { return *server_; }
  //! Starts answering; connections made before are already queued by the listening socket.
  void start() {
    thread_ = std::thread([this] { server_->listen_after_bind(); });
  }
  std::string url(const std::string& path, const std::string& scheme = "http") const {
    return scheme + "://127.0.0.1:" + std::to_string(port_) + path;
  }

private:
  void bind() { port_ = server_->bind_to_any_port("127.0.0.1"); }

  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = -1;
};

}  // namespace vornix::test

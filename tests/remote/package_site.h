#pragma once
// An update server on 127.0.0.1 for one test: the main package (version 1.3) and the updater
// archive (1.0.0.1), signed with the demo and test key, and the ways a download goes wrong (a
// redirect, a missing file, a body cut off, a body held half-way until the test lets it go, a
// body that trickles in).

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "remote/gate.h"
#include "remote/local_server.h"
#include "remote/update_fixtures.h"

namespace vornix::test {

class PackageSite {
public:
  //! The main package: a new brand file and a file in a new folder.
  const std::string package = makeZip({{"smsa.dll", "new brand 1.3"}, {"docs/notes.txt", "notes"}});
  const std::string version = "1.3";
  const std::string signature = sign(package, PackageRole::Main, version);
  //! The updater archive: one program.
  const std::string updaterArchive = makeZip({{"update", "#!/bin/sh\nexit 0\n", 0100755}});
  const std::string updaterVersion = "1.0.0.1";
  const std::string updaterSignature = sign(updaterArchive, PackageRole::Updater, updaterVersion);

  //! A plain HTTP site; with a certificate and key (PEM files), an HTTPS one.
  PackageSite() : server_(std::make_unique<LocalServer>()) { setUp(); }
  PackageSite(const std::string& certFile, const std::string& keyFile)
      : server_(std::make_unique<LocalServer>(certFile, keyFile)) {
    setUp();
  }
  //! A held answer is let go first: the server stops before what its handlers use goes.
  ~PackageSite() {
    gate.open();
    server_.reset();
  }
  PackageSite(const PackageSite&) = delete;
  PackageSite& operator=(const PackageSite&) = delete;

  std::string url(const std::string& path, const std::string& scheme = "http") const {
    return server_->url(path, scheme);
  }
  std::vector<std::string> requests() {
    std::lock_guard lock(mutex_);
    return paths_;
  }
  std::string userAgent() {
    std::lock_guard lock(mutex_);
    return userAgent_;
  }

  Gate gate;

private:
  void setUp() {
    auto& s = server_->server();
    auto serve = [this](const std::string& path, const std::string& body) {
      server_->server().Get(path, [this, body](const httplib::Request& req, httplib::Response& res) {
        record(req);
        res.set_content(body, "application/zip");
      });
    };
    serve("/update.zip", package);
    serve("/up.zip", updaterArchive);
    std::string tampered = package;
    tampered[tampered.size() / 2] ^= 1;
    serve("/tampered.zip", tampered);
    s.Get("/moved", [this](const httplib::Request& req, httplib::Response& res) {
      record(req);
      res.set_redirect("/update.zip");
    });
    s.Get("/missing", [this](const httplib::Request& req, httplib::Response& res) {
      record(req);
      res.status = 404;
      res.set_content("<html>not here</html>", "text/html");
    });
    s.Get("/cut", [this](const httplib::Request& req, httplib::Response& res) {
      record(req);
      res.set_content_provider(package.size(), "application/zip",
                               [this](std::size_t, std::size_t, httplib::DataSink& sink) {
                                 sink.write(package.data(), package.size() / 2);
                                 return false;  // the connection ends half-way
                               });
    });
    s.Get("/trickle", [this](const httplib::Request& req, httplib::Response& res) {
      record(req);
      // A few bytes at a time, never stalling for long: the whole package in about four seconds.
      res.set_content_provider(package.size(), "application/zip",
                               [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 const std::size_t step = package.size() / 40 + 1;
                                 std::this_thread::sleep_for(std::chrono::milliseconds(100));
                                 sink.write(package.data() + offset, std::min(step, package.size() - offset));
                                 return true;
                               });
    });
    s.Get("/held", [this](const httplib::Request& req, httplib::Response& res) {
      record(req);
      res.set_content_provider(package.size(), "application/zip",
                               [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 const std::size_t half = package.size() / 2;
                                 if (offset == 0) {
                                   sink.write(package.data(), half);
                                   return true;
                                 }
                                 gate.wait();
                                 sink.write(package.data() + half, package.size() - half);
                                 return true;
                               });
    });
    server_->start();
  }

  void record(const httplib::Request& req) {
    std::lock_guard lock(mutex_);
    paths_.push_back(req.path);
    userAgent_ = req.get_header_value("User-Agent");
  }

  std::mutex mutex_;
  std::vector<std::string> paths_;
  std::string userAgent_;
  std::unique_ptr<LocalServer> server_;
};

}  // namespace vornix::test

/*
 * Runs THttpCreate against a local server and checks what its callback receives. The fixture's
 * handlers each play one good or failing answer, and fetch() turns the callback into an optional:
 * a failed transfer arrives as an empty string, while no callback at all gives nothing. One test
 * passes the bodies on to readRemoteConfig to show that only the good document is applied.
 * Handlers run on the server's threads, so what they record is locked or atomic, and a gate holds
 * the slow one.
 */
#include "remote/http_create.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <mutex>
#include <optional>

#include "remote/fixtures.h"
#include "remote/gate.h"
#include "remote/local_server.h"
#include "remote/test_certificate.h"
#include "remote/recording_updater.h"
#include "remote/remote_config.h"
#include "support/temp_dir.h"

namespace vornix {
namespace {

using namespace std::chrono_literals;
using test::Gate;
using test::LocalServer;

//! The body THttpCreate hands over; nothing when it never called back.
std::optional<std::string> fetch(const std::string& url, HttpGetOptions options = configRequestOptions()) {
  std::promise<std::string> delivered;
  auto body = delivered.get_future();
  {
    // The callback refers to the local promise, so the request is joined before the promise can go
    // away. A second delivery would make set_value throw.
    THttpCreate request(url, [&](std::string bytes) { delivered.set_value(std::move(bytes)); }, std::move(options));
    request.join();
  }
  // After the join the callback has either run or never will, so no waiting is needed. Without
  // this check get() would block forever on a promise nobody fulfils.
  if (body.wait_for(0s) != std::future_status::ready) return std::nullopt;
  return body.get();
}

// The title is not ASCII, so converting to GBK really changes bytes.
const std::string kDocument =
    "<?xml version=\"1.0\" encoding=\"GBK\"?>\r\n<config>\r\n"
    "<system><default>http://h/t</default><upurl>http://h/s</upurl><jcurl>http://h/c</jcurl>"
    "<btninfo title=\"演示\">http://h/</btninfo></system>\r\n"
    "<version><main ver=\"1.3\" force=\"1\">http://h/u.zip</main></version>\r\n</config>\r\n";

class ConfigServer : public ::testing::Test {
protected:
  void SetUp() override {
    auto& s = site.server();
    s.Get("/api/config.txt", [this](const httplib::Request& req, httplib::Response& res) {
      ++configRequests;
      // Pairs with the lock in TheRequest, which reads these strings on the test's thread. The
      // counter is atomic because it is touched outside the lock.
      std::lock_guard lock(seen);
      userAgent = req.get_header_value("User-Agent");
      connection = req.get_header_value("Connection");
      version = req.version;
      res.set_content(good, "text/plain");
    });
    s.Get("/wrong-key", [this](const httplib::Request&, httplib::Response& res) {
      // The transfer itself is good, so the body arrives whole and only readRemoteConfig can turn
      // it down.
      res.set_content(test::sealGbk(kDocument, "wrong1"), "text/plain");
    });
    s.Get("/malformed", [this](const httplib::Request&, httplib::Response& res) {
      // Sealed with the right key but without the closing config tag. The default element is
      // complete, so a reader that applied elements as it met them would show up here.
      res.set_content(test::sealGbk("<config><system><default>http://h/t</default></system>"), "text/plain");
    });
    s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("<!DOCTYPE html><html><body><h1>404 Not Found</h1></body></html>", "text/html");
    });
    s.Get("/truncated", [this](const httplib::Request&, httplib::Response& res) {
      // The full size is announced, but the second call returns false, so the client gets half of
      // what the header promised.
      res.set_content_provider(good.size(), "text/plain", [this](size_t offset, size_t, httplib::DataSink& sink) {
        if (offset > 0) return false;  // the connection drops after the first half
        sink.write(good.data(), good.size() / 2);
        return true;
      });
    });
    s.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
      gate.wait();
      res.set_content(good, "text/plain");
    });
    s.Get("/redirect", [this](const httplib::Request&, httplib::Response& res) {
      res.status = 302;
      // The target is the good document, so a client that followed would return it and also raise
      // configRequests.
      res.set_header("Location", site.url("/api/config.txt"));
      res.set_content("moved", "text/plain");
    });
    s.Get("/huge-length", [](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(kMaxConfigBody + 1, "text/plain", [](size_t offset, size_t length, httplib::DataSink& sink) {
        // The length is what remains of the announced size, so the last block shrinks to fit.
        const std::string block(std::min<size_t>(length, 65536), 'x');
        (void)offset;
        return sink.write(block.data(), block.size());
      });
    });
    s.Get("/huge-chunked", [](const httplib::Request&, httplib::Response& res) {
      // The provider is called after this handler has returned, so the count must be shared rather
      // than a local variable.
      auto sent = std::make_shared<size_t>(0);
      res.set_chunked_content_provider("text/plain", [sent](size_t, httplib::DataSink& sink) {
        const std::string block(65536, 'x');
        // Without an announced length the client has to count. The body ends only when it is more
        // than one block past the cap.
        if (*sent > kMaxConfigBody + block.size()) {
          sink.done();
          return true;
        }
        *sent += block.size();
        return sink.write(block.data(), block.size());
      });
    });
    site.start();
  }
  // Releases a handler still waiting in /slow, which could otherwise hold up the server's stop for
  // up to 60 s. The gate stays open, so it does no harm when nobody waits.
  void TearDown() override { gate.open(); }

  const std::string good = test::sealGbk(kDocument);
  Gate gate;
  std::atomic<int> configRequests{0};
  std::mutex seen;
  std::string userAgent, connection, version;
  LocalServer site;  // last: stopped before what its handlers use goes away
};

TEST_F(ConfigServer, ResponsesAndWhatTheyChange) {
  struct Case {
    const char* name;
    const char* path;
    std::optional<std::string> body;  //!< what the callback receives
    bool applied;
  };
  const std::string document = good;
  const Case cases[] = {
      {"a good document", "/api/config.txt", document, true},
      {"404 with an HTML body: handed on, changes nothing", "/missing",
       "<!DOCTYPE html><html><body><h1>404 Not Found</h1></body></html>", false},
      {"a truncated body: empty", "/truncated", "", false},
      {"a redirect is not followed: its own body", "/redirect", "moved", false},
      {"a body over the cap announced by its length: empty", "/huge-length", "", false},
      {"a body over the cap in chunks: empty", "/huge-chunked", "", false},
      {"sealed with another key", "/wrong-key", std::nullopt, false},
      {"malformed XML", "/malformed", std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto body = fetch(site.url(c.path));
    ASSERT_TRUE(body) << "the callback runs after every failure too";
    if (c.body) {
      EXPECT_EQ(*body, *c.body);
    } else {
      // For these cases only the arrival of some bytes matters, as the sealed content is not
      // compared.
      EXPECT_FALSE(body->empty());
    }
    test::RecordingUpdater updater;
    const RemoteConfig config = readRemoteConfig(*body, RemoteConfigInput{test::kTestKey, "1.2", &updater});
    EXPECT_EQ(config.applied, c.applied);
    EXPECT_EQ(config.updateInfo.has_value(), c.applied);
    EXPECT_EQ(config.effects.size(), c.applied ? 5u : 0u);
    EXPECT_TRUE(updater.calls.empty()) << "the good document has no update element";
  }
  // The one request is the first case's own.
  EXPECT_EQ(configRequests, 1) << "the redirect's target was never asked for";
}

TEST_F(ConfigServer, TheRequest) {
  ASSERT_EQ(fetch(site.url("/api/config.txt")), good);
  std::lock_guard lock(seen);
  EXPECT_EQ(userAgent, "Mozilla/4.0 (compatible; Synapse)");
  EXPECT_EQ(connection, "keep-alive");
  EXPECT_EQ(version, "HTTP/1.1");
}

TEST_F(ConfigServer, NoProxyEvenWhenTheEnvironmentNamesOne) {
  // Nothing is expected to listen at this address, so a client that obeyed any of the variables
  // would not get the document.
  for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "all_proxy", "ALL_PROXY"})
    ::setenv(name, "http://127.0.0.1:9", 1);
  // A failed EXPECT goes on, so the variables are still removed and do not reach later tests in
  // this process.
  EXPECT_EQ(fetch(site.url("/api/config.txt")), good);
  for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "all_proxy", "ALL_PROXY"}) ::unsetenv(name);
}

TEST_F(ConfigServer, SlowServerPastTheTimeOut) {
  // The gate stays shut until TearDown, so only the 300 ms limit can end this. The empty string
  // shows that the callback ran.
  EXPECT_EQ(fetch(site.url("/slow"), configRequestOptions(300ms)), "");
}

TEST_F(ConfigServer, SizeCapIsExact) {
  site.server().Get("/sized", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(std::string(std::stoul(req.get_param_value("n")), 'x'), "text/plain");
  });
  EXPECT_EQ(fetch(site.url("/sized?n=1000"), configRequestOptions(kConfigTimeout, 1000)), std::string(1000, 'x'));
  // One byte over the limit loses the whole body; it is not cut to 1000.
  EXPECT_EQ(fetch(site.url("/sized?n=1001"), configRequestOptions(kConfigTimeout, 1000)), "");
}

TEST_F(ConfigServer, StoppedWhileWaitingNeverCallsBack) {
  std::atomic<bool> called{false};
  {
    THttpCreate request(site.url("/slow"), [&](std::string) { called = true; });
    // Makes sure the request is being served before it is stopped; otherwise the stop could come
    // before the connection and test another path.
    gate.waitEntered();
    request.requestStop();
    // Once joined, no late callback can set the flag after it is checked.
    request.join();
  }
  EXPECT_FALSE(called);
}

TEST(HttpCreate, NothingToReach) {
  EXPECT_EQ(fetch("http://127.0.0.1:1/api/config.txt"), "");
  // This file exists on many Linux systems, so a client that accepted file addresses would return
  // text there.
  EXPECT_EQ(fetch("file:///etc/hostname"), "") << "only http and https are fetched";
  EXPECT_EQ(fetch("ftp://127.0.0.1/api/config.txt"), "");
}

// An https:// address is fetched only from a server whose certificate verifies.
TEST(HttpCreate, HttpsWithCertificateVerification) {
  test::TempDir dir;
  const std::string cert = dir.file("cert.pem"), key = dir.file("key.pem");
  ASSERT_TRUE(test::writeTestCertificate(cert, key));
  LocalServer site(cert, key);
  site.server().Get("/api/config.txt", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("sealed bytes", "text/plain");
  });
  site.start();
  const std::string url = site.url("/api/config.txt", "https");

  HttpGetOptions trusting = configRequestOptions();
  // The server's own certificate serves as the trusted one, which lets verification succeed.
  trusting.caFile = cert;
  EXPECT_EQ(fetch(url, trusting), "sealed bytes");
  // Same address and server, only without caFile: a failed verification is delivered as an empty
  // body, like other failures.
  EXPECT_EQ(fetch(url), "") << "a certificate the system does not trust";
}

}  // namespace
}  // namespace vornix

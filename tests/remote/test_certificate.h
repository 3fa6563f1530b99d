#pragma once
// A certificate for the HTTPS servers of the tests.

#include <cstdlib>
#include <string>

namespace vornix::test {

//! A self-signed certificate for 127.0.0.1 and its key (PEM files), made by the openssl command.
inline bool writeTestCertificate(const std::string& certFile, const std::string& keyFile) {
  const std::string command = std::string(VORNIX_TEST_OPENSSL) +
                              " req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
                              " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1"
                              " -keyout '" + keyFile + "' -out '" + certFile + "' 2>/dev/null";
  return std::system(command.c_str()) == 0;
}

}  // namespace vornix::test

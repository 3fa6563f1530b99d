// vornix-seal seal|open IN OUT [--key-file FILE]: writes the encrypted stream of a plain file
// (the brand file, a configuration document), or the plain content of an encrypted stream,
// with the build's data key or the key text of FILE. The key itself is never printed.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/read_file.h"
#include "remote/data_key.h"
#include "remote/encrypted_stream.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: vornix-seal [--key-file FILE] seal IN OUT\n"
               "       vornix-seal [--key-file FILE] open IN OUT\n"
               "  seal  writes IN as an encrypted stream (AES-128-ECB) to OUT\n"
               "  open  writes the plain content of the encrypted stream IN to OUT\n"
               "  the key is the build's data key unless FILE holds another key text\n");
  return 2;
}

int fail(const std::string& message) {
  std::fprintf(stderr, "vornix-seal: %s\n", message.c_str());
  return 1;
}

//! A key file's text without its final line break.
vornix::Result<std::string> readKeyFile(const std::string& path) {
  auto key = vornix::platform::readExistingFile(path);
  if (!key) return key;
  std::string& text = key.value();
  if (!text.empty() && text.back() == '\n') text.pop_back();
  if (!text.empty() && text.back() == '\r') text.pop_back();
  if (text.empty()) return vornix::makeError(path + ": the key file is empty");
  return key;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;
  std::optional<std::string> keyFile;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--key-file") {
      if (i + 1 >= argc || keyFile) return usage();
      keyFile = argv[++i];
    } else if (arg.size() > 1 && arg.front() == '-') {
      return usage();
    } else {
      args.emplace_back(arg);
    }
  }
  if (args.size() != 3 || (args[0] != "seal" && args[0] != "open")) return usage();
  const std::string& in = args[1];
  const std::string& out = args[2];

  std::string key(vornix::dataKey());
  if (keyFile) {
    auto text = readKeyFile(*keyFile);
    if (!text) return fail(text.error());
    key = std::move(text).value();
  }
  vornix::platform::removeTemporaryFilesOnTermination();
  auto input = vornix::platform::readExistingFile(in);
  if (!input) return fail(input.error());

  std::string output;
  if (args[0] == "seal") {
    auto sealed = vornix::sealStream(input.value(), key);
    if (!sealed) return fail(sealed.error());
    output = std::move(sealed).value();
  } else if (auto opened = vornix::DecryptStream(input.value(), key, &output); !opened) {
    return fail(in + ": " + opened.error());
  }
  if (auto written = vornix::platform::writeFileAtomically(out, output); !written) return fail(written.error());
  return 0;
}

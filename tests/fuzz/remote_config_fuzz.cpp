// The configuration document as the window reads it, without a window: the input is the GBK
// XML plaintext, sealed with the data key's form and read by readRemoteConfig against an
// updater that is there or not. Whatever the document, the decision must keep its shape: the
// effects of each `system` come as one group in their order, nothing is set unless the
// document applies, and an update is offered only with a newer main version.

#include <cmath>
#include <cstdint>
#include <string>
#include <variant>

#include "common/gbk.h"
#include "fuzz_support.h"
#include "remote/encrypted_stream.h"
#include "remote/remote_config.h"

using namespace vornix;
using vornix::fuzz::check;
using vornix::fuzz::shown;

namespace {

constexpr std::string_view kKey = "fuzzk1";

class FakeUpdater final : public UpdaterHost {
public:
  FakeUpdater(bool there, std::string version) : there_(there), version_(std::move(version)) {}
  bool exists() override { return there_; }
  std::string fileVersion() override { return version_; }

private:
  bool there_;
  std::string version_;
};

bool trimmed(const std::string& text) {
  return text.empty() || (static_cast<unsigned char>(text.front()) > ' ' && static_cast<unsigned char>(text.back()) > ' ');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Bytes in(data, size);
  const std::uint8_t choice = in.byte();
  const char* const versions[] = {"1.0.0.0", "1.0.0.1", "2.0.0.0", "9.9.9.9"};
  const char* const brands[] = {"1.2", "1.10", "0", "abc"};
  const std::string_view plaintext = in.rest();
  Result<std::string> body = sealStream(plaintext, kKey);
  check(body.ok(), "sealStream");

  FakeUpdater updater(choice & 1, versions[(choice >> 1) % 4]);
  const RemoteConfigInput input{kKey, brands[(choice >> 3) % 4], &updater};
  const RemoteConfig config = readRemoteConfig(body.value(), input);

  if (!config.applied) {
    check(config.effects.empty() && !config.updateInfo, "a document that does not apply still sets something");
  } else {
    // The reader's text: the plaintext's lines joined with CR LF, decoded from GBK.
    std::string joined;
    bool first = true;
    for (const std::string& line : fuzz::modelLines(plaintext)) {
      joined += (first ? "" : "\r\n") + line;
      first = false;
    }
    check(gbkToUtf8(joined).ok(), "a document that is no GBK text applies");
  }
  // system: target overlay, source overlay, check page, the link label when given, the timer.
  std::size_t i = 0;
  const auto& effects = config.effects;
  while (i < effects.size()) {
    check(std::holds_alternative<SetTargetOverlayUrl>(effects[i]), "effect " + std::to_string(i) + " opens no group");
    check(i + 3 < effects.size() && std::holds_alternative<SetSourceOverlayUrl>(effects[i + 1]) &&
              std::holds_alternative<SetCheckPageUrl>(effects[i + 2]),
          "a group without its three addresses");
    check(trimmed(std::get<SetTargetOverlayUrl>(effects[i]).url) && trimmed(std::get<SetSourceOverlayUrl>(effects[i + 1]).url) &&
              trimmed(std::get<SetCheckPageUrl>(effects[i + 2]).url),
          "an address with blanks around it");
    i += 3;
    if (const auto* label = std::get_if<SetLinkLabel>(&effects[i])) {
      check(trimmed(label->url), "a link address with blanks around it: " + shown(label->url));
      ++i;
    }
    check(i < effects.size() && std::holds_alternative<EnableWebTimer>(effects[i]), "a group without its timer");
    ++i;
  }
  if (config.updateInfo) {
    const TUpDateInfo& info = *config.updateInfo;
    check(info.MainAvailable, "an update without a newer main version");
    check(trimmed(info.MainUrl) && trimmed(info.UpdaterUrl), "a package address with blanks around it");
  }
  for (const std::string_view piece : {plaintext.substr(0, 40), plaintext.substr(plaintext.size() / 2, 24)})
    check(std::isfinite(mainVersionValue(piece)), "mainVersionValue(" + shown(piece) + ") is not finite");
  check(config.startUpdate() == (config.updateInfo && config.updateInfo->MainForced), "startUpdate");
  return 0;
}

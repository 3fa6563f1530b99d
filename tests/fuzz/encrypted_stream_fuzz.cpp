// DecryptStream and the brand file. The input is read twice: as a sealed stream (the header and
// block rules decide alone whether it deciphers, and a failure leaves the destination as it
// was), and as a plaintext that is sealed and then read back, both as bytes and as the brand
// file's three GBK lines, which must be the plain line rules' first three lines decoded.

#include <cstdint>
#include <string>
#include <vector>

#include "common/gbk.h"
#include "fuzz_support.h"
#include "remote/brand_file.h"
#include "remote/encrypted_stream.h"

using namespace vornix;
using vornix::fuzz::check;
using vornix::fuzz::shown;

namespace {

constexpr std::string_view kKey = "fuzzkey";

//! Whether `sealed` is well formed: a header, whole blocks (at least one), a length within them.
bool wellFormed(std::string_view sealed, std::uint64_t& length) {
  if (sealed.size() < 8) return false;
  length = 0;
  for (int i = 7; i >= 0; --i) length = length << 8 | static_cast<unsigned char>(sealed[i]);
  const std::size_t blocks = sealed.size() - 8;
  return blocks > 0 && blocks % 16 == 0 && length <= blocks;  // a negative length is huge here
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Bytes in(data, size);
  const auto keySize = static_cast<KeySize>(in.byte() % 3);
  const std::string_view bytes = in.rest();

  {
    std::string destination = "before";
    std::uint64_t length = 0;
    const bool valid = wellFormed(bytes, length);
    const Result<void> r = DecryptStream(bytes, kKey, &destination, keySize);
    check(r.ok() == valid, std::string("DecryptStream ") + (r.ok() ? "accepts" : "refuses") + " a stream of " +
                               std::to_string(bytes.size()) + " bytes");
    if (r.ok()) check(destination.size() == 6 + length, "the plaintext is not the header's length");
    else check(destination == "before" && r.error() == kDecryptStreamError, "a failure changed the destination");
    check(!DecryptStream(bytes, kKey, nullptr, keySize).ok(), "no destination accepted");
  }

  Result<std::string> sealed = sealStream(bytes, kKey, keySize);
  check(sealed.ok(), "sealStream fails");
  std::string plain;
  check(DecryptStream(sealed.value(), kKey, &plain, keySize).ok() && plain == bytes, "a sealed text reads back otherwise");
  if (keySize != KeySize::Aes128) return 0;

  const Result<BrandInfo> brand = readBrandFile(sealed.value(), kKey);
  const std::vector<std::string> lines = fuzz::modelLines(bytes);
  std::vector<std::string> texts;
  bool decodes = lines.size() >= 3;
  for (std::size_t i = 0; decodes && i < 3; ++i) {
    Result<std::string> text = gbkToUtf8(lines[i]);
    decodes = text.ok();
    if (decodes) texts.push_back(text.value());
  }
  check(brand.ok() == decodes, std::string("the brand file is ") + (brand.ok() ? "accepted" : "refused: " + brand.error()));
  if (brand.ok()) {
    check(brand.value().smsPageUrl == texts[0], "line 1 reads " + shown(brand.value().smsPageUrl));
    check(brand.value().title == texts[1], "line 2 reads " + shown(brand.value().title));
    check(brand.value().version == texts[2], "line 3 reads " + shown(brand.value().version));
  }
  return 0;
}

/*
 * Turns the sealed brand file into three UTF-8 texts. LoadBrandFile reads the bytes from disk;
 * readBrandFile deciphers them, splits the plaintext into lines and decodes the first three from
 * GBK. The first step that fails ends the work with its error, so a partly filled BrandInfo is not
 * returned.
 */
#include "remote/brand_file.h"

#include <array>
#include <optional>

#include "common/gbk.h"
#include "common/line_splitter.h"
#include "platform/read_file.h"
#include "remote/data_key.h"
#include "remote/encrypted_stream.h"

namespace vornix {

Result<BrandInfo> readBrandFile(std::string_view sealed, std::string_view keyText) {
  std::string plain;
  if (auto decrypted = DecryptStream(sealed, keyText, &plain); !decrypted) return decrypted.failure();
  std::array<std::string, 3> lines;  // copies: a view of the last line dies with the splitter
  std::size_t count = 0;
  // Storing stops after three lines but counting goes on: five lines leave count at 5, two leave
  // it at 2 and fail below.
  forEachLine(plain, [&](std::string_view line) {
    if (count < lines.size()) lines[count].assign(line);
    ++count;
  });
  if (count < lines.size()) return makeError("the brand file has " + std::to_string(count) + " lines, not 3");
  GbkDecoder decoder;
  std::array<std::string, 3> texts;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    auto text = decoder.decode(lines[i]);
    if (!text) return makeError("brand file line " + std::to_string(i + 1) + ": " + text.error());
    texts[i] = std::move(text).value();
  }
  return BrandInfo{std::move(texts[0]), std::move(texts[1]), std::move(texts[2])};
}

Result<BrandInfo> LoadBrandFile(const std::string& appDir) {
  // Joined as plain text, so appDir must already end in a separator.
  const std::string path = appDir + std::string(kBrandFileName);
  auto bytes = platform::readExistingFile(path);
  if (!bytes) return bytes.failure();
  return readBrandFile(bytes.value(), dataKey());
}

}  // namespace vornix

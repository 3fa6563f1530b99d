/*
 * Checks how the encrypted brand file becomes a page address, a title and a version. Most cases
 * seal a text with a test key and hand it straight to readBrandFile; the last test places a file
 * in a temporary installation folder and goes through LoadBrandFile with the build's own key. A
 * caption is then made from the title and version that were read.
 */
#include "remote/brand_file.h"

#include <gtest/gtest.h>

#include <optional>

#include "remote/data_key.h"
#include "remote/fixtures.h"
#include "remote/openssl_stream.h"
#include "support/temp_dir.h"

namespace vornix {
namespace {

using test::kTestKey;
using test::sealGbk;

TEST(ReadBrandFile, Lines) {
  struct Case {
    const char* name;
    std::string sealed;
    std::optional<BrandInfo> brand;  //!< nothing: the window shows its error and ends
  };
  const BrandInfo demo{"http://127.0.0.1:8765/sms.html", "Vornix", "1.2"};
  // The rows with \x81 seal raw bytes. In GBK 0x81 opens a two-byte character that neither a CR
  // nor a space can complete, so the same fault is harmless after the third line and fatal in the
  // title.
  const Case cases[] = {
      {"three CR LF lines", sealGbk("http://127.0.0.1:8765/sms.html\r\nVornix\r\n1.2\r\n"), demo},
      {"LF lines", sealGbk("http://127.0.0.1:8765/sms.html\nVornix\n1.2"), demo},
      {"CR lines", sealGbk("http://127.0.0.1:8765/sms.html\rVornix\r1.2\r"), demo},
      {"lines after the third ignored, even undecodable ones",
       sealStream(test::toGbk("http://127.0.0.1:8765/sms.html\r\nVornix\r\n1.2\r\n") + "\x81\r\nmore", kTestKey).value(),
       demo},
      {"a GBK title becomes UTF-8", sealGbk("http://x/sms\r\n短信群发平台\r\n2.5\r\n"),
       BrandInfo{"http://x/sms", "短信群发平台", "2.5"}},
      {"two lines", sealGbk("http://127.0.0.1:8765/sms.html\r\nVornix\r\n"), std::nullopt},
      {"empty plaintext", sealGbk(""), std::nullopt},
      {"a title that is no GBK", sealStream("http://x\r\n\x81\x20\r\n1.2\r\n", kTestKey).value(), std::nullopt},
      {"not an encrypted stream", "http://127.0.0.1/sms\r\nVornix\r\n1.2\r\n", std::nullopt},
      {"sealed with another key", sealGbk("http://127.0.0.1:8765/sms.html\r\nVornix\r\n1.2\r\n", "other1"),
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto brand = readBrandFile(c.sealed, kTestKey);
    // The fields are compared one by one, so a failure names the field that differs; without an
    // expected brand just the refusal counts, not its text.
    if (c.brand) {
      ASSERT_TRUE(brand.ok()) << brand.error();
      EXPECT_EQ(brand.value().smsPageUrl, c.brand->smsPageUrl);
      EXPECT_EQ(brand.value().title, c.brand->title);
      EXPECT_EQ(brand.value().version, c.brand->version);
    } else {
      EXPECT_FALSE(brand.ok());
    }
  }
}

TEST(ReadBrandFile, CaptionIsTitleAndVersion) {
  const auto brand = readBrandFile(sealGbk("http://x/sms\r\nVornix\r\n1.2\r\n"), kTestKey);
  ASSERT_TRUE(brand.ok());
  EXPECT_EQ(brand.value().caption(), "Vornix v1.2");
}

TEST(LoadBrandFile, FromTheInstallationFolder) {
  test::TempDir dir;
  // LoadBrandFile gets the folder with its closing slash.
  const std::string appDir = dir.path().string() + "/";
  EXPECT_FALSE(LoadBrandFile(appDir).ok()) << "missing";

  // Made by openssl alone, with the build's data key.
  const std::string plain = test::toGbk("http://127.0.0.1:8765/sms.html\r\n演示\r\n1.3\r\n");
  // The stream comes from a second implementation, so an error shared by the program's own sealing
  // and opening cannot hide.
  dir.write("smsa.dll", test::opensslStream(plain, test::rawKeyOf(dataKey(), 16)));
  const auto brand = LoadBrandFile(appDir);
  ASSERT_TRUE(brand.ok()) << brand.error();
  EXPECT_EQ(brand.value().smsPageUrl, "http://127.0.0.1:8765/sms.html");
  EXPECT_EQ(brand.value().caption(), "演示 v1.3");
  EXPECT_EQ(brand.value().version, "1.3");

  std::filesystem::remove(dir.file("smsa.dll"));
  // A folder of that name exists but has no content to read, so a test for existence alone would
  // not be enough.
  std::filesystem::create_directory(dir.file("smsa.dll"));
  EXPECT_FALSE(LoadBrandFile(appDir).ok()) << "a folder in its place";
}

}  // namespace
}  // namespace vornix

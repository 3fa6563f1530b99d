// The normaliser on any bytes: what it gives is canonical and kept by a second pass; a canonical
// entry is kept as it is; a blank entry has no digit; and a canonical number written with the
// plain separators between its digits reads as that number.

#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "normalize/normalizer.h"

using namespace vornix;
using vornix::fuzz::check;
using vornix::fuzz::shown;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Bytes in(data, size);
  const std::uint8_t separators = in.byte();
  const std::string entry(in.rest());
  Normalizer normalizer;
  const Normalized n = normalizer.normalize(entry);
  const std::string text(n.text);
  switch (n.outcome) {
    case NormalizeOutcome::Canonical:
      check(text == entry && isCanonicalNumber(entry), "canonical but not kept: " + shown(entry));
      break;
    case NormalizeOutcome::Rewritten:
      check(isCanonicalNumber(text) && text.size() <= kMaxCanonicalBytes && text != entry,
            "rewritten to no canonical text: " + shown(entry) + " -> " + shown(text));
      check(normalizer.normalize(text).outcome == NormalizeOutcome::Canonical, "a second pass changes " + shown(text));
      break;
    case NormalizeOutcome::Blank:
      check(entry.find_first_of("0123456789") == std::string::npos, "blank with digits: " + shown(entry));
      break;
    case NormalizeOutcome::Refused:
      check(!normalizeReasonText(n.reason).empty(), "a reason without words");
      break;
  }
  // The digits of the entry, if they are canonical, with separators between them.
  std::string digits;
  for (const char c : entry)
    if (c >= '0' && c <= '9') digits += c;
  if (isCanonicalNumber(digits)) {
    static const char kSeparators[] = {' ', '-', '.', '/', '\t'};
    std::string written;
    for (std::size_t i = 0; i < digits.size(); ++i) {
      written += digits[i];
      if ((separators >> (i % 8)) & 1) written += kSeparators[i % 5];
    }
    const Normalized w = normalizer.normalize(written);
    check(std::string(w.text) == digits, shown(written) + " does not read as " + digits);
  }
  return 0;
}

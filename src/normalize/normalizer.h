#pragma once
// Turning one messy entry into the canonical text of a Chinese number, or saying why it cannot.
//
// Canonical texts are ASCII digits only: a mobile number is its 11 digits ("13800138000"), a
// landline is its area code with the 0 followed by the local number ("01012345678",
// "075588888888"). The normaliser rewrites forms; it does not judge whether a number is allotted
// (that is the classification's work), so an entry already in one of these shapes is kept as it
// is, after a scan of its bytes and nothing more.
//
// Everything else is read in three steps, each taken only when the one before cannot decide:
// the plain forms (full-width digits and signs, the separators " ", TAB, "-", ".", "/" and
// brackets, a leading "+86", "0086" or "86" before a mobile number) by this code; then numbers
// in other text, extensions, carrier prefixes and the other hard cases by libphonenumber with
// region CN. Entries that are not UTF-8 are read as GBK, the code page of the program's files.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vornix {

//! Why an entry holds no number the normaliser can give.
enum class NormalizeReason : std::uint8_t {
  NoNumber,              //!< no number in it
  SeveralNumbers,        //!< more than one number in it
  ScientificDigitsLost,  //!< a number in scientific notation whose last digits are not written
  Extension,             //!< a number with an extension
  NotChinese,            //!< a country code other than 86
  NotMobileOrLandline,   //!< digits that are neither a mobile number nor a landline with its area code
};

//! The reason as the user reads it ("科学计数法，号码位数已丢失", ...).
std::string_view normalizeReasonText(NormalizeReason reason);

enum class NormalizeOutcome : std::uint8_t {
  Canonical,  //!< already canonical: kept as it is
  Rewritten,  //!< read as a number whose canonical text differs from the entry
  Blank,      //!< empty or only blanks: nothing to read, kept as it is
  Refused,    //!< no number can be given: kept as it is, with a reason
};

struct Normalized {
  NormalizeOutcome outcome = NormalizeOutcome::Blank;
  NormalizeReason reason = NormalizeReason::NoNumber;  //!< when Refused
  //! The canonical text when Canonical (the entry itself) or Rewritten (in the normaliser's
  //! buffer, valid until its next call); empty otherwise.
  std::string_view text;
};

//! The longest canonical text: a 4-digit area code and an 8-digit local number.
inline constexpr std::size_t kMaxCanonicalBytes = 12;

//! 11 ASCII digits "1[3-9]…".
bool isMobileShape(std::string_view digits);
//! ASCII digits "010" or "02x" with 8 more, or "0[3-9]xx" with 7 or 8 more.
bool isLandlineShape(std::string_view digits);
//! Either shape: what the normaliser keeps as it is.
inline bool isCanonicalNumber(std::string_view entry) { return isMobileShape(entry) || isLandlineShape(entry); }

//! One normaliser per thread: it keeps a converter and buffers between calls, and is not shared.
class Normalizer {
public:
  Normalizer();
  ~Normalizer();
  Normalizer(const Normalizer&) = delete;
  Normalizer& operator=(const Normalizer&) = delete;

  Normalized normalize(std::string_view entry) {
    if (isCanonicalNumber(entry)) return Normalized{NormalizeOutcome::Canonical, NormalizeReason::NoNumber, entry};
    return normalizeMessy(entry);
  }
  //! The steps after the canonical shapes, for an entry that is not canonical (and, in the
  //! tests, for one that is, to check that they agree with the shapes).
  Normalized normalizeMessy(std::string_view entry);
  //! Only the library's step, on an entry already read as UTF-8 and folded (full-width signs
  //! made ASCII): what the benchmarks measure and the tests compare with the plain forms.
  Normalized readWithLibrary(std::string_view folded);

private:
  Normalized rewritten(std::string_view digits);
  static Normalized refused(NormalizeReason reason) { return Normalized{NormalizeOutcome::Refused, reason, {}}; }

  struct Gbk;
  std::unique_ptr<Gbk> gbk_;  //!< opened at the first entry that is not UTF-8
  std::string decoded_, folded_;
  std::array<char, kMaxCanonicalBytes> canonical_{};
};

}  // namespace vornix

#pragma once
// TextSet: a set of byte strings with exact comparison (byte for byte, case-sensitive, no
// trimming). Texts of up to 12 bytes (every phone number) are kept in the table itself as keys
// of 8 or 16 bytes, so that a look-up touches no memory but the table's; longer texts live in a
// NumberList of the set and the table holds their indices. The set is cut into shards by a hash
// of the text, so that a set made of a list fills its shards in parallel.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include <absl/container/flat_hash_set.h>

#include "lists/number_list.h"
#include "lists/text_keys.h"

namespace vornix {

class TextSet {
public:
  TextSet();
  //! A set of the texts of `texts`; repeated texts count once. Made on every thread.
  explicit TextSet(const NumberList& texts);
  // The table of long texts refers to longTexts_ of this very object.
  TextSet(const TextSet&) = delete;
  TextSet& operator=(const TextSet&) = delete;

  //! Adds `text`; false when it was already present.
  bool insert(std::string_view text);
  bool contains(std::string_view text) const;
  //! Starts loading the memory that contains(text) will read, for look-ups in a row.
  void prefetch(std::string_view text) const;
  //! Number of distinct texts.
  std::size_t size() const;
  bool empty() const { return size() == 0; }
  //! Empties the set and gives its memory back.
  void clear();

private:
  struct LongHash {
    using is_transparent = void;
    const NumberList* texts;
    std::size_t operator()(std::uint32_t i) const { return (*this)((*texts)[i]); }
    std::size_t operator()(std::string_view text) const;
  };
  struct LongEqual {
    using is_transparent = void;
    const NumberList* texts;
    bool operator()(std::uint32_t a, std::uint32_t b) const { return (*texts)[a] == (*texts)[b]; }
    bool operator()(std::uint32_t a, std::string_view b) const { return (*texts)[a] == b; }
    bool operator()(std::string_view a, std::uint32_t b) const { return a == (*texts)[b]; }
  };
  //! The texts of one hash range.
  struct Shard {
    Shard() : longs(0, LongHash{&longTexts}, LongEqual{&longTexts}) {}
    // The table of long texts refers to longTexts of this very shard.
    Shard(const Shard&) = delete;
    Shard& operator=(const Shard&) = delete;

    absl::flat_hash_set<std::uint64_t> digits;     //!< texts of up to 12 digits (and the empty text)
    absl::flat_hash_set<text_keys::TextKey> shorts;  //!< other texts of up to 12 bytes
    NumberList longTexts;                          //!< texts of more than 12 bytes, each once
    absl::flat_hash_set<std::uint32_t, LongHash, LongEqual> longs;
  };
  static constexpr std::size_t kShards = 64;
  static std::size_t shardOf(std::string_view text);
  static std::size_t shardOf(std::string_view text, text_keys::Kind kind);
  static bool insertInto(Shard& shard, std::string_view text);

  std::unique_ptr<Shard[]> shards_;
};

}  // namespace vornix

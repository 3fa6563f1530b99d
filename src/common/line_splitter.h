#pragma once
// Cuts a byte stream into lines by the rules of the program's text files: a line ends at CR,
// LF or CR LF; a last line without an end is still a line; a final break adds no empty line;
// a zero byte ends the text. Bytes are never changed (a byte-order mark stays in the first line).
// A limit on the line length, when given, ends the text at the first longer line.
//
// Feed the stream in chunks of any size; lines inside a chunk are handed out as views into it,
// so only a line that spans two chunks is copied (into one buffer that is reused).

#include <cstddef>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vornix {

//! Position of the first CR, LF or NUL in [p, end), or end.
inline const char* findLineBreak(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i nul = _mm_setzero_si128();
  while (end - p >= 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf)),
                                     _mm_cmpeq_epi8(block, nul));
    const int mask = _mm_movemask_epi8(hit);
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#endif
  for (; p < end; ++p) {
    const char c = *p;
    if (c == '\r' || c == '\n' || c == '\0') return p;
  }
  return end;
}

class LineSplitter {
public:
  //! A line longer than `maxLine` bytes ends the text instead of being handed out (see
  //! overlongLine()), before more than `maxLine` bytes of it are kept.
  explicit LineSplitter(std::size_t maxLine = std::numeric_limits<std::size_t>::max()) : maxLine_(maxLine) {}

  //! Hands every line completed by `chunk` to `sink(std::string_view)`.
  //! Returns false once a zero byte or an overlong line has ended the text; later chunks are
  //! then ignored.
  template <class Sink>
  bool feed(std::string_view chunk, Sink&& sink) {
    if (ended_) return false;
    const char* p = chunk.data();
    const char* const end = p + chunk.size();
    if (skipLineFeed_ && p < end) {
      skipLineFeed_ = false;
      if (*p == '\n') ++p;
    }
    while (p < end) {
      const char* brk = findLineBreak(p, end);
      if (!fits(static_cast<size_t>(brk - p))) return false;
      if (brk == end) {
        pending_.append(p, static_cast<size_t>(end - p));
        hasPending_ = true;
        return true;
      }
      if (*brk == '\0') {
        ended_ = true;
        if (hasPending_ || brk > p) emit(std::string_view(p, static_cast<size_t>(brk - p)), sink);
        return false;
      }
      emit(std::string_view(p, static_cast<size_t>(brk - p)), sink);
      p = brk + 1;
      if (*brk == '\r') {
        if (p == end) skipLineFeed_ = true;
        else if (*p == '\n') ++p;
      }
    }
    return true;
  }

  //! Ends the stream: a last line without a break is handed out.
  template <class Sink>
  void finish(Sink&& sink) {
    if (!ended_ && hasPending_) emit(std::string_view(), sink);
    ended_ = true;
  }

  //! The number (from 1) of the line longer than the limit that ended the text; 0 when none did.
  std::size_t overlongLine() const { return overlongLine_; }

private:
  //! Whether the current line, `more` bytes longer, is still within the limit; ends the text
  //! when it is not.
  bool fits(std::size_t more) {
    if (more <= maxLine_ - pending_.size()) return true;
    overlongLine_ = lines_ + 1;
    ended_ = true;
    pending_.clear();
    hasPending_ = false;
    return false;
  }

  template <class Sink>
  void emit(std::string_view tail, Sink& sink) {
    ++lines_;
    if (hasPending_) {
      pending_.append(tail);
      sink(std::string_view(pending_));
      pending_.clear();
      hasPending_ = false;
    } else {
      sink(tail);
    }
  }

  std::string pending_;        //!< start of a line that the next chunk completes
  bool hasPending_ = false;    //!< pending_ is a started line (it may still be empty text)
  bool skipLineFeed_ = false;  //!< the last chunk ended with CR: a leading LF belongs to it
  bool ended_ = false;
  std::size_t maxLine_;
  std::size_t lines_ = 0;         //!< lines handed out so far
  std::size_t overlongLine_ = 0;
};

//! Every line of a whole text, by the rules above.
template <class Sink>
void forEachLine(std::string_view text, Sink&& sink) {
  LineSplitter splitter;
  splitter.feed(text, sink);
  splitter.finish(sink);
}

}  // namespace vornix

#pragma once
// Regular files read in pieces: a file cut at line starts into pieces that threads read on their
// own, each through a buffer of its own, with positioned reads (the file's offset is left alone).
// The list reader and the word reader share them.

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "lists/parallel.h"
#include "platform/result.h"

namespace vornix {

//! Reads up to `want` bytes, fewer only at the end of the stream: from where the descriptor
//! stands, or from offset `at` of a file when it is given. An error names `name` and the cause.
Result<std::size_t> readUpTo(int fd, const std::string& name, char* to, std::size_t want, off_t at = -1);

//! A stretch of a regular file read on its own: it begins at a line start and ends where the
//! next one begins (or at the end of the file).
struct FilePiece {
  std::uint64_t begin = 0, end = 0;
  std::size_t lines = 0;       //!< lines, skipped empty ones included
  std::size_t entries = 0;     //!< lines kept
  std::size_t arenaBytes = 0;  //!< bytes of the kept lines too long to be stored inline
  bool ended = false;          //!< a zero byte or an overlong line ended the text in it
  std::size_t overlong = 0;    //!< the overlong line's number within the piece
  std::string error;           //!< a failed read
};

//! each(piece, buffer) for every piece, on up to workerThreads() threads that each read
//! through a buffer of `bufferBytes` of their own.
template <class Each>
void forEachPiece(std::size_t pieces, std::size_t bufferBytes, const Each& each) {
  const std::size_t workers = std::min<std::size_t>(workerThreads(), pieces);
  std::atomic<std::size_t> next{0};
  parallelFor(workers, [&](std::size_t) {
    std::unique_ptr<char[]> buffer(new char[bufferBytes]);
    for (std::size_t p; (p = next.fetch_add(1, std::memory_order_relaxed)) < pieces;)
      each(p, std::span<char>(buffer.get(), bufferBytes));
  });
}

//! The regular file's bytes [from, to) cut into pieces at line starts: at most a block each, and
//! a few for each of `threads` where the file is large enough, so that uneven pieces even out; what is read
//! does not depend on how many there are.
Result<std::vector<FilePiece>> cutFilePieces(int fd, const std::string& name, std::uint64_t from, std::uint64_t to,
                                             std::size_t blockSize, std::size_t threads);

//! The bytes a thread reads of a piece at once.
std::size_t pieceBufferBytes(std::uint64_t size, std::size_t blockSize);

}  // namespace vornix

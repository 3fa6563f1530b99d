#pragma once
// What a file name leads to once its links are followed, and whether two names lead to one file:
// "a", "./a", "$PWD/a", "sub/../a", a link (also one whose target is not there yet) and a hard
// link are all one file.

#include <sys/stat.h>

#include <optional>
#include <string>

#include "platform/result.h"

namespace vornix::platform {

//! A name with its links followed to the end, as opening it would follow them.
struct FollowedName {
  std::string path;       //!< the last name reached; a link of /proc is kept as it is
  bool exists = false;    //!< `st` describes it
  bool procLink = false;  //!< a link of /proc (/proc/self/fd/1): `st` is what it leads to
  struct stat st {};      //!< of `path` itself (lstat), or for a link of /proc of its file (stat)
};

//! Follows `name` link by link (at most 40, as the kernel does); a dangling link leads to the
//! name it holds. A name that is not there (ENOENT) is no error. The links of /proc name open
//! files, not paths: only the kernel can follow them, so they are looked through, not read.
//! An error names `name` and the cause.
Result<FollowedName> followLinks(const std::string& name);

//! The file a name leads to.
struct FileIdentity {
  bool exists = false;   //!< device and inode are set; otherwise `path` is where it would be made
  bool regular = false;  //!< an existing regular file
  dev_t device = 0;
  ino_t inode = 0;
  std::string path;  //!< of a name that is not there: absolute, every link and ".." of its folder resolved
};

//! What `name` leads to: an existing file by its device and inode; a name that is not there yet
//! by its folder, resolved, and its own name. Nothing when that cannot be told (a folder that may
//! not be searched, a loop of links).
std::optional<FileIdentity> identifyFile(const std::string& name);

//! Whether both are one file: the same device and inode, or the same path yet to be made.
bool sameFile(const FileIdentity& a, const FileIdentity& b);

//! Whether names `a` and `b` lead to one file; false when either cannot be told.
bool sameFile(const std::string& a, const std::string& b);

}  // namespace vornix::platform

/*
 * Checks how failures become the Chinese sentences shown to the user. A caught exception is first
 * turned into an Error, which either is of the out-of-memory kind or carries a text. The sentence
 * is then built from a lead, a cause and, in full-width brackets, the system's own detail. For a
 * failed file read, the cause depends on whether the error's text begins with that file's path.
 */
#include "common/failure_text.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

namespace vornix {
namespace {

TEST(FailureText, ACaughtExceptionBecomesAnErrorOfItsKind) {
  // Runs throwIt and hands back what currentError() makes of its exception. The call has to stand
  // inside the handler, where the exception is still the current one. The empty Error at the end
  // stands for "nothing was thrown" and matches none of the expected values.
  auto caught = [](auto&& throwIt) {
    try {
      throwIt();
    } catch (...) {
      return currentError();
    }
    return Error{};
  };
  EXPECT_EQ(caught([] { throw std::bad_alloc(); }), outOfMemoryError());
  EXPECT_EQ(caught([] { throw std::runtime_error("disk gone"); }), makeError("disk gone"));
  // An exception with an empty what(), like one that is no std::exception at all, still gets a
  // text, so the message has something to say.
  EXPECT_EQ(caught([] { throw std::runtime_error(""); }), makeError("failed"));
  EXPECT_EQ(caught([] { throw 7; }), makeError("failed"));
}

TEST(FailureText, AChineseLeadAndCauseWithTheSystemsDetailBehind) {
  EXPECT_EQ(failureText("号码段查询失败", "无法读取号码段数据库", "file is encrypted or is not a database"),
            "号码段查询失败：无法读取号码段数据库（file is encrypted or is not a database）");
  EXPECT_EQ(failureText("参数保存失败", "设置文件无法写入"), "参数保存失败：设置文件无法写入");
}

TEST(FailureText, WorkAndFileReadFailures) {
  struct Case {
    const char* name;
    const char* file;  // nullptr: work that reads no file
    Error error;
    const char* expected;
  };
  // Out of memory is told by the error's kind, not by its words. For a file, the path must be
  // followed by ": ". "/d/a.txt: No such file or directory" read for "/d/a.txt" loses the path and
  // keeps the rest as detail, but for "/d/a" the next character is "." and the whole text is kept.
  const Case cases[] = {
      {"out of memory", nullptr, outOfMemoryError(), "号码排序失败：内存不足"},
      {"out of memory while reading", "/d/a.txt", outOfMemoryError(), "号码排序失败：内存不足"},
      {"the words of running out of memory are no kind", nullptr, makeError("out of memory"),
       "号码排序失败：发生错误（out of memory）"},
      {"any other error keeps it whole", nullptr, makeError("Resource temporarily unavailable"),
       "号码排序失败：发生错误（Resource temporarily unavailable）"},
      {"an error about the file", "/d/a.txt", makeError("/d/a.txt: No such file or directory"),
       "号码排序失败：无法读取文件“/d/a.txt”（No such file or directory）"},
      {"a name that only begins like the file", "/d/a", makeError("/d/a.txt: No such file or directory"),
       "号码排序失败：发生错误（/d/a.txt: No such file or directory）"},
      {"an error that names no file", "/d/a.txt", makeError("too many entries to sort"),
       "号码排序失败：发生错误（too many entries to sort）"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.file ? fileReadFailureText("号码排序失败", c.file, c.error) : workFailureText("号码排序失败", c.error),
              c.expected);
  }
  // A cause given by the caller replaces the general 发生错误, and the detail keeps its path, as no
  // file name was passed to be cut off.
  EXPECT_EQ(workFailureText("导出失败", makeError("/d/x.txt: No space left on device"), "文件无法写入"),
            "导出失败：文件无法写入（/d/x.txt: No space left on device）");
}

}  // namespace
}  // namespace vornix

#pragma once
// Result<T>: the value of an operation that can fail in an expected way (files, processes,
// databases, network, list work), or the Error that says why it did not give one: a kind and a
// message. Every layer returns it; a failed Result may also tell how far the work got.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace vornix {

enum class ErrorKind : std::uint8_t {
  Failed,       //!< it could not be done: a file, a database, the network, the input
  Stopped,      //!< asked to stop before it ended
  OutOfMemory,  //!< memory ran out
};

//! The messages of the kinds that have one of their own (short enough to need no allocation).
inline constexpr std::string_view kOutOfMemory = "out of memory";
inline constexpr std::string_view kStopped = "stopped";

struct Error {
  ErrorKind kind = ErrorKind::Failed;
  //! Why, in the words of the operation or the system ("PATH: No such file or directory").
  std::string message;
  bool operator==(const Error&) const = default;
};

inline Error makeError(std::string message) { return Error{ErrorKind::Failed, std::move(message)}; }
inline Error stoppedError() { return Error{ErrorKind::Stopped, std::string(kStopped)}; }
inline Error outOfMemoryError() { return Error{ErrorKind::OutOfMemory, std::string(kOutOfMemory)}; }

template <class T>
class [[nodiscard]] Result {
public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : state_(std::in_place_index<1>, Failure{std::move(error), std::nullopt}) {}
  //! A failure that tells how far the work got (what it did before it ended stays done).
  static Result failedAt(Error error, T reached) {
    Result r(std::move(error));
    std::get<1>(r.state_).reached.emplace(std::move(reached));
    return r;
  }

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  //! The failure (only when not ok()).
  const Error& failure() const { return std::get<1>(state_).error; }
  const std::string& error() const { return failure().message; }
  ErrorKind errorKind() const { return failure().kind; }
  //! How far the failed work got, where it tells (nullptr otherwise, and when ok()).
  const T* reached() const {
    if (ok()) return nullptr;
    const auto& r = std::get<1>(state_).reached;
    return r ? &*r : nullptr;
  }

private:
  struct Failure {
    Error error;
    std::optional<T> reached;
  };
  std::variant<T, Failure> state_;
};

template <>
class [[nodiscard]] Result<void> {
public:
  Result() = default;
  Result(Error error) : error_(std::move(error)) {}

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  const Error& failure() const { return *error_; }
  const std::string& error() const { return error_->message; }
  ErrorKind errorKind() const { return error_->kind; }

private:
  std::optional<Error> error_;
};

}  // namespace vornix

// The error every gateway stage returns: an HTTP status and a PostgREST-style body
// {code,message,details,hint}. Codes are grouped by the stage that raises them; database errors keep their
// SQLSTATE as the code.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace crema::cloud {

struct ApiError {
  unsigned status = 500;
  std::string code;
  std::string message;
  std::optional<std::string> details;
  std::optional<std::string> hint;
};

// Like crema::Result, but the failure carries what the client is answered.
template <typename T>
class ApiResult {
 public:
  ApiResult(T value) : state_(std::move(value)) {}
  ApiResult(ApiError error) : state_(std::move(error)) {}

  bool ok() const { return std::holds_alternative<T>(state_); }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<T>(state_); }
  const T& value() const { return std::get<T>(state_); }
  const ApiError& error() const { return std::get<ApiError>(state_); }

 private:
  std::variant<T, ApiError> state_;
};

nlohmann::json error_body(const ApiError& error);

// The HTTP status PostgREST answers for a PostgreSQL error; 42501 depends on whether the caller is anonymous.
unsigned status_for_sqlstate(std::string_view sqlstate, bool anonymous);

}  // namespace crema::cloud

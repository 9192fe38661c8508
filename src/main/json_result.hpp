// Command results as the JSON the page receives: text → string, bytes → array of numbers, nothing → null.
#pragma once

#include <nlohmann/json.hpp>

#include "result.hpp"

namespace crema::host {

template <typename T>
Result<nlohmann::json> json_result(Result<T> result) {
  if (!result) return result.error();
  return nlohmann::json(std::move(result.value()));
}

inline Result<nlohmann::json> json_result(Result<Unit> result) {
  if (!result) return result.error();
  return nlohmann::json(nullptr);
}

}  // namespace crema::host

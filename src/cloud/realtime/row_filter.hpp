// The `filter` of a postgres_changes binding (`column=op.value`, as realtime-js writes it) and its test
// against a row. Visibility of the row is PostgreSQL's business (row-level security), not this file's.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.hpp"

namespace crema::cloud {

struct RowFilter {
  std::string column;
  std::string op;                   // eq neq lt lte gt gte in
  std::vector<std::string> values;  // one value, several for `in`
};

// An empty text means "no filter".
Result<std::optional<RowFilter>> parse_row_filter(std::string_view text);

// A column the row lacks never matches; values compare as numbers when both sides are numbers.
bool row_matches(const RowFilter& filter, const nlohmann::json& row);

}  // namespace crema::cloud

// The PostgREST query-string grammar: select lists with embedded resources, filter operators, logic trees
// (`or=(…)`, `and(…)`, `not.`) and order terms. Pure syntax: names are checked against the catalog later.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api_error.hpp"

namespace crema::cloud {

enum class FilterOp { eq, neq, gt, gte, lt, lte, like, ilike, is, in, cs, cd };

struct Filter {
  std::string column;
  FilterOp op = FilterOp::eq;
  bool negated = false;
  std::string value;                // every operator but `in`
  std::vector<std::string> values;  // `in`
};

// A leaf filter, or an and/or group of further conditions.
struct Condition {
  std::optional<Filter> leaf;
  bool is_or = false;
  bool negated = false;
  std::vector<Condition> children;
};

struct SelectItem {
  enum class Kind { column, star, embed };
  Kind kind = Kind::column;
  std::string name;
  std::string alias;   // empty: the name
  std::string hint;    // `rel!hint(...)`: a foreign key name or column
  bool inner = false;  // `rel!inner(...)`: drop parent rows without a match
  std::vector<SelectItem> children;
};

struct OrderTerm {
  std::string column;
  bool descending = false;
  std::optional<bool> nulls_first;
};

ApiResult<std::vector<SelectItem>> parse_select(std::string_view text);

// `column` comes from the query key; `text` is what follows `=`, e.g. "not.in.(1,2)".
ApiResult<Filter> parse_filter(std::string column, std::string_view text);

// The value of `or=` / `and=`: "(a.eq.1,and(b.gt.2,c.is.null))".
ApiResult<Condition> parse_logic(bool is_or, bool negated, std::string_view text);

ApiResult<std::vector<OrderTerm>> parse_order(std::string_view text);

// `on_conflict=id,slug` and `columns="id","note"`.
ApiResult<std::vector<std::string>> parse_column_list(std::string_view text);

std::string_view filter_op_name(FilterOp op);

}  // namespace crema::cloud

/*
 * Parses a realtime `column=op.value` filter into a RowFilter and tests it against one JSON row.
 * parse_row_filter validates the column, checks the operator against a fixed list and splits the
 * value, with in_list splitting `in` lists. row_matches looks the column up in the row and calls
 * compare for each value, which picks numeric or text order. The two functions share no state, so
 * a parsed filter can be reused for any number of rows.
 */
#include "row_filter.hpp"

#include <algorithm>
#include <charconv>

namespace crema::cloud {
namespace {

// The accepted operators; parse_row_filter refuses any op not spelled exactly as one of these.
constexpr std::string_view kOps[] = {"eq", "neq", "lt", "lte", "gt", "gte", "in"};

// Accepts 1 to 63 characters, starting with a lower-case letter or underscore, then only
// lower-case letters, digits and underscores.
bool is_identifier(std::string_view name) {
  if (name.empty() || name.size() > 63) return false;
  if (!(std::islower(static_cast<unsigned char>(name[0])) || name[0] == '_')) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) ||
           c == '_';
  });
}

// The whole text must be consumed, so "7.0" gives 7 but "7a" gives nothing and falls back to text
// comparison.
std::optional<double> number(std::string_view text) {
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// `in.(a,"b,c",d)` → a | b,c | d
Result<std::vector<std::string>> in_list(std::string_view text) {
  if (text.size() < 2 || text.front() != '(' || text.back() != ')')
    return Error{"in wants a list in parentheses"};
  text = text.substr(1, text.size() - 2);
  std::vector<std::string> values;
  std::string current;
  bool quoted = false;
  // Each double quote toggles quoting and is itself dropped; commas inside quotes stay part of the
  // value.
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      values.push_back(std::exchange(current, {}));
    } else {
      current += c;
    }
  }
  if (quoted) return Error{"unterminated quote in the in list"};
  // The last value is always pushed, so "()" yields one empty value and "(a,)" yields "a" and "".
  values.push_back(current);
  return values;
}

// Strings give their content without quotes, while other JSON is dumped, so false becomes "false"
// and 12.5 becomes "12.5", which is how is_read=eq.false matches.
std::string text_of(const nlohmann::json& value) {
  if (value.is_string()) return value.get<std::string>();
  return value.dump();
}

// Numeric order is used only when the cell is a number and the value parses fully as one: cell 7
// against "10" gives -1. Otherwise the dumped cell text is compared, so a string cell "7" against
// "10" gives 1.
int compare(const nlohmann::json& cell, const std::string& value) {
  if (cell.is_number()) {
    if (auto v = number(value)) {
      double c = cell.get<double>();
      return c < *v ? -1 : (c > *v ? 1 : 0);
    }
  }
  return text_of(cell).compare(value);
}

}  // namespace

Result<std::optional<RowFilter>> parse_row_filter(std::string_view text) {
  if (text.empty()) return std::optional<RowFilter>{};
  // Splits at the first '=', so the column never holds one and the value may.
  auto eq = text.find('=');
  if (eq == std::string_view::npos) return Error{"filter must look like column=op.value"};
  std::string_view column = text.substr(0, eq);
  std::string_view rest = text.substr(eq + 1);
  // The op ends at the first dot of the remainder, so in "title=eq.a.b=c" the value is "a.b=c".
  auto dot = rest.find('.');
  if (!is_identifier(column) || dot == std::string_view::npos)
    return Error{"filter must look like column=op.value"};
  std::string_view op = rest.substr(0, dot);
  std::string_view value = rest.substr(dot + 1);
  if (std::find(std::begin(kOps), std::end(kOps), op) == std::end(kOps))
    return Error{"filter operator '" + std::string(op) + "' is not supported"};
  RowFilter filter{std::string(column), std::string(op), {}};
  if (op == "in") {
    auto values = in_list(value);
    // A bad `in` list fails the whole parse with in_list's message.
    if (!values) return values.error();
    filter.values = std::move(values.value());
  } else {
    // Every op other than `in` stores exactly one value, possibly empty for "col=eq.".
    filter.values.emplace_back(value);
  }
  return std::optional<RowFilter>(std::move(filter));
}

bool row_matches(const RowFilter& filter, const nlohmann::json& row) {
  if (!row.is_object()) return false;
  auto cell = row.find(filter.column);
  // A null cell fails before any operator is tried, so even `neq` never matches it.
  if (cell == row.end() || cell->is_null()) return false;
  if (filter.op == "in")
    return std::any_of(filter.values.begin(), filter.values.end(),
                       [&](const std::string& v) { return compare(*cell, v) == 0; });
  // Only the first value is used by the single-value operators.
  int order = compare(*cell, filter.values.front());
  if (filter.op == "eq") return order == 0;
  if (filter.op == "neq") return order != 0;
  if (filter.op == "lt") return order < 0;
  if (filter.op == "lte") return order <= 0;
  if (filter.op == "gt") return order > 0;
  // Any op not tested above lands here, which for a filter from parse_row_filter can only be gte.
  return order >= 0;
}

}  // namespace crema::cloud

/*
 * Parses query-string syntax into the structs of query_grammar.hpp: select lists with embeds,
 * single filters, and/or logic trees, order terms and column lists. Each public parser wraps its
 * text in a Scanner, a cursor over a string_view. Recursive helpers share that cursor and advance
 * it, so each one leaves the scanner just past what it read. Failures become ApiErrors;
 * grammar_error quotes up to 20 characters of the remaining text and the offset where parsing
 * stopped. Nesting of embeds and of logic groups is capped, which keeps the recursion bounded.
 */
#include "query_grammar.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "api_errors.hpp"

namespace crema::cloud {
namespace {

struct OpName {
  std::string_view name;
  FilterOp op;
};

// op_by_name reads this table from text to FilterOp, and filter_op_name reads it back, so an
// operator missing here is refused as unknown.
constexpr std::array<OpName, 12> kOps{{{"eq", FilterOp::eq},
                                       {"neq", FilterOp::neq},
                                       {"gt", FilterOp::gt},
                                       {"gte", FilterOp::gte},
                                       {"lt", FilterOp::lt},
                                       {"lte", FilterOp::lte},
                                       {"like", FilterOp::like},
                                       {"ilike", FilterOp::ilike},
                                       {"is", FilterOp::is},
                                       {"in", FilterOp::in},
                                       {"cs", FilterOp::cs},
                                       {"cd", FilterOp::cd}}};

// Strips only spaces and tabs from both ends.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Reads a cursor forward over the text; every parser below is a handful of these calls.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  bool done() const { return pos_ >= text_.size(); }
  // Gives '\0' past the end, so callers can compare without checking done() first.
  char peek() const { return done() ? '\0' : text_[pos_]; }
  // substr clamps at the end, so near the end a shorter string is compared and the check fails.
  bool peek_is(std::string_view s) const { return text_.substr(pos_, s.size()) == s; }
  bool accept(char c) {
    if (peek() != c || done()) return false;
    ++pos_;
    return true;
  }
  bool accept(std::string_view s) {
    if (!peek_is(s)) return false;
    pos_ += s.size();
    return true;
  }
  void skip_spaces() {
    while (!done() && (peek() == ' ' || peek() == '\t')) ++pos_;
  }
  size_t pos() const { return pos_; }
  // pos_ can pass the end by one when raw_value skips a trailing backslash; the min keeps substr
  // from throwing.
  std::string_view rest() const { return text_.substr(std::min(pos_, text_.size())); }

  // A double-quoted string with backslash escapes; the scanner stands on the opening quote.
  std::optional<std::string> quoted() {
    std::string out;
    ++pos_;
    while (!done()) {
      char c = text_[pos_++];
      if (c == '"') return out;
      // A backslash takes the next character literally, so "a\"b" gives a"b. A text that ends
      // without a closing quote yields nullopt.
      if (c == '\\' && !done()) c = text_[pos_++];
      out.push_back(c);
    }
    return std::nullopt;
  }

  // A bare run of characters up to any of `stops`.
  std::string_view until_any(std::string_view stops) {
    size_t start = pos_;
    while (!done() && stops.find(text_[pos_]) == std::string_view::npos) ++pos_;
    return text_.substr(start, pos_ - start);
  }

  // A value inside a logic tree: up to ',' or ')' at depth 0, keeping quotes and nested parentheses.
  std::string_view raw_value() {
    size_t start = pos_;
    int depth = 0;
    bool in_quotes = false;
    while (!done()) {
      char c = text_[pos_];
      if (in_quotes) {
        // Inside quotes, a backslash skips the next character, so an escaped quote doesn't end the
        // string.
        if (c == '\\')
          ++pos_;
        else if (c == '"')
          in_quotes = false;
      } else if (c == '"') {
        in_quotes = true;
      } else if (c == '(') {
        ++depth;
      } else if (c == ')' || c == ',') {
        // The cursor stops on the ',' or ')' without taking it, so the enclosing group can read
        // it.
        if (depth == 0) break;
        if (c == ')') --depth;
      }
      ++pos_;
    }
    return text_.substr(start, pos_ - start);
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

ApiError grammar_error(std::string_view what, std::string_view text, const Scanner& s) {
  return api_errors::unparsable(
      what, text,
      "unexpected \"" + std::string(s.rest().substr(0, 20)) + "\" at offset " + std::to_string(s.pos()));
}

// An identifier: "quoted" or a bare run up to one of `stops`.
std::optional<std::string> identifier(Scanner& s, std::string_view stops) {
  s.skip_spaces();
  // A quoted identifier keeps its spaces and stop characters. A bare one is trimmed, and an empty
  // bare run or an unterminated quote gives nullopt.
  if (s.peek() == '"') return s.quoted();
  std::string_view bare = trim(s.until_any(stops));
  if (bare.empty()) return std::nullopt;
  return std::string(bare);
}

std::optional<std::string> unquote(std::string_view raw) {
  raw = trim(raw);
  // An unquoted value is returned trimmed but otherwise as is. A quoted one must be one complete
  // quoted string with nothing after it, so "a"b fails.
  if (raw.empty() || raw.front() != '"') return std::string(raw);
  Scanner s(raw);
  auto value = s.quoted();
  if (!value || !s.done()) return std::nullopt;
  return value;
}

std::optional<FilterOp> op_by_name(std::string_view name) {
  for (const auto& entry : kOps) {
    if (entry.name == name) return entry.op;
  }
  return std::nullopt;
}

// Both ends must be parentheses. Bare items are trimmed up to the next comma, and quoted items may
// contain commas: ("a,b",c) gives a,b and c, and () or ( ) gives an empty list.
ApiResult<std::vector<std::string>> in_list(std::string_view text) {
  if (text.size() < 2 || text.front() != '(' || text.back() != ')')
    return api_errors::unparsable("filter", "in." + std::string(text), "expected a list in parentheses");
  std::vector<std::string> values;
  Scanner s(text.substr(1, text.size() - 2));
  if (trim(s.rest()).empty()) return values;
  while (true) {
    s.skip_spaces();
    std::optional<std::string> item =
        s.peek() == '"' ? s.quoted() : std::optional<std::string>(trim(s.until_any(",")));
    if (!item) return api_errors::unparsable("filter", "in." + std::string(text), "unterminated quote");
    values.push_back(std::move(*item));
    s.skip_spaces();
    if (s.done()) return values;
    if (!s.accept(',')) return grammar_error("filter", text, s);
  }
}

ApiResult<Filter> filter_from_parts(std::string column, bool negated, std::string_view op_name,
                                    std::string_view value, bool value_may_be_quoted) {
  auto op = op_by_name(op_name);
  if (!op) return api_errors::unparsable("filter", op_name, "unknown operator");
  Filter filter{std::move(column), *op, negated, {}, {}};
  if (*op == FilterOp::in) {
    auto values = in_list(trim(value));
    if (!values) return values.error();
    filter.values = std::move(values.value());
    return filter;
  }
  // Only logic-tree values may still carry quotes, because raw_value keeps them; a plain filter's
  // value is taken verbatim.
  auto plain = value_may_be_quoted ? unquote(value) : std::optional<std::string>(value);
  if (!plain) return api_errors::unparsable("filter", value, "unterminated quote");
  filter.value = std::move(*plain);
  if (*op == FilterOp::is) {
    static constexpr std::array<std::string_view, 5> kIs{"null", "not_null", "true", "false", "unknown"};
    // Lowercased before the check, so is.TRUE becomes true.
    for (auto& c : filter.value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (std::find(kIs.begin(), kIs.end(), filter.value) == kIs.end())
      return api_errors::unparsable("filter", "is." + filter.value,
                                    "is takes null, not_null, true, false or unknown");
  }
  if (*op == FilterOp::like || *op == FilterOp::ilike) {
    for (auto& c : filter.value) {
      // So like.*a* becomes the pattern %a%.
      if (c == '*') c = '%';
    }
  }
  return filter;
}

// "[not.]op.value" into its three parts.
ApiResult<Filter> split_filter(std::string column, std::string_view text, bool value_may_be_quoted) {
  bool negated = false;
  if (text.substr(0, 4) == "not.") {
    negated = true;
    text.remove_prefix(4);
  }
  // Only the first dot after the optional not. separates operator from value, so neq.a.b gives
  // operator neq and value a.b.
  auto dot = text.find('.');
  if (dot == std::string_view::npos) return api_errors::unparsable("filter", text, "expected operator.value");
  return filter_from_parts(std::move(column), negated, text.substr(0, dot), text.substr(dot + 1),
                           value_may_be_quoted);
}

ApiResult<std::vector<SelectItem>> select_list(Scanner& s, std::string_view text, int depth);

// Reads one [alias:]name[!hint...][(children)] item; depth counts the embeds enclosing it.
ApiResult<SelectItem> select_item(Scanner& s, std::string_view text, int depth) {
  s.skip_spaces();
  SelectItem item;
  if (s.accept('*')) {
    item.kind = SelectItem::Kind::star;
    return item;
  }
  if (s.peek_is("..."))
    return api_errors::unparsable("select parameter", text, "spread embedding is not supported");
  auto first = identifier(s, ",()!:");
  if (!first) return grammar_error("select parameter", text, s);
  item.name = std::move(*first);
  // "::" is checked before ':' so a cast is refused instead of being read as an alias.
  if (s.peek_is("::")) return api_errors::unparsable("select parameter", text, "casts are not supported");
  if (s.accept(':')) {
    auto second = identifier(s, ",()!:");
    if (!second) return grammar_error("select parameter", text, s);
    // With a colon, the first identifier was the alias, so title:note gives alias title and name
    // note.
    item.alias = std::move(item.name);
    item.name = std::move(*second);
    if (s.peek_is("::")) return api_errors::unparsable("select parameter", text, "casts are not supported");
  }
  // Hints may repeat. inner and left set the join kind, and any other word is the relation hint,
  // with the last one winning.
  while (s.accept('!')) {
    auto hint = identifier(s, ",()!:");
    if (!hint) return grammar_error("select parameter", text, s);
    if (*hint == "inner")
      item.inner = true;
    else if (*hint == "left")
      item.inner = false;
    else
      item.hint = std::move(*hint);
  }
  s.skip_spaces();
  if (s.accept('(')) {
    if (depth >= 8) return api_errors::unparsable("select parameter", text, "embedding nests too deep");
    item.kind = SelectItem::Kind::embed;
    auto children = select_list(s, text, depth + 1);
    if (!children) return children.error();
    item.children = std::move(children.value());
    s.skip_spaces();
    if (!s.accept(')')) return grammar_error("select parameter", text, s);
  } else if (!item.hint.empty() || item.inner) {
    return grammar_error("select parameter", text, s);
  }
  return item;
}

ApiResult<std::vector<SelectItem>> select_list(Scanner& s, std::string_view text, int depth) {
  std::vector<SelectItem> items;
  s.skip_spaces();
  if (s.peek() == ')') {  // `rel()` embeds no columns
    return items;
  }
  while (true) {
    auto item = select_item(s, text, depth);
    if (!item) return item.error();
    items.push_back(std::move(item.value()));
    s.skip_spaces();
    // The list ends at the first item not followed by a comma, leaving a ')' or the rest of the
    // text to the caller.
    if (!s.accept(',')) return items;
  }
}

ApiResult<Condition> logic_group(Scanner& s, std::string_view text, bool is_or, bool negated, int depth);

ApiResult<Condition> logic_item(Scanner& s, std::string_view text, int depth) {
  s.skip_spaces();
  // not. may prefix a nested and(/or( group here, but not a leaf; a leaf is negated as
  // column.not.op.value.
  bool negated = s.accept("not.");
  for (auto [word, is_or] : {std::pair{"and(", false}, std::pair{"or(", true}}) {
    if (s.peek_is(word)) {
      // Takes the word without its '(' so logic_group can require the parenthesis itself.
      s.accept(std::string_view(word, std::string_view(word).size() - 1));
      return logic_group(s, text, is_or, negated, depth + 1);
    }
  }
  if (negated) return grammar_error("logic tree", text, s);
  auto column = identifier(s, ".,()");
  if (!column || !s.accept('.')) return grammar_error("logic tree", text, s);
  bool not_op = s.accept("not.");
  std::string_view op = s.until_any(".,()");
  if (!s.accept('.')) return grammar_error("logic tree", text, s);
  // The value runs to the next ',' or ')' at depth 0 with quotes kept, so quoted commas and
  // parentheses stay in it.
  auto filter = filter_from_parts(std::move(*column), not_op, op, s.raw_value(), true);
  if (!filter) return filter.error();
  Condition leaf;
  leaf.leaf = std::move(filter.value());
  return leaf;
}

ApiResult<Condition> logic_group(Scanner& s, std::string_view text, bool is_or, bool negated, int depth) {
  if (depth > 8) return api_errors::unparsable("logic tree", text, "nests too deep");
  if (!s.accept('(')) return grammar_error("logic tree", text, s);
  Condition group;
  group.is_or = is_or;
  group.negated = negated;
  while (true) {
    // A group needs at least one child: "()" fails because logic_item finds no column before ')'.
    auto child = logic_item(s, text, depth);
    if (!child) return child.error();
    group.children.push_back(std::move(child.value()));
    s.skip_spaces();
    if (s.accept(')')) return group;
    if (!s.accept(',')) return grammar_error("logic tree", text, s);
  }
}

}  // namespace

ApiResult<std::vector<SelectItem>> parse_select(std::string_view text) {
  Scanner s(text);
  auto items = select_list(s, text, 0);
  if (!items) return items.error();
  s.skip_spaces();
  // All text must be used, and at least one item must be read, so "", "a)b" and "x(y)z" are
  // refused.
  if (!s.done() || items.value().empty()) return grammar_error("select parameter", text, s);
  return items;
}

ApiResult<Filter> parse_filter(std::string column, std::string_view text) {
  return split_filter(std::move(column), text, false);
}

ApiResult<Condition> parse_logic(bool is_or, bool negated, std::string_view text) {
  Scanner s(text);
  // The outer group's is_or and negated come from the caller's query key; the text gives only the
  // parenthesised body.
  auto group = logic_group(s, text, is_or, negated, 0);
  if (!group) return group.error();
  s.skip_spaces();
  if (!s.done()) return grammar_error("logic tree", text, s);
  return group;
}

ApiResult<std::vector<OrderTerm>> parse_order(std::string_view text) {
  std::vector<OrderTerm> terms;
  Scanner s(text);
  while (true) {
    auto column = identifier(s, ".,()");
    // A column followed by '(' is refused, so beans(name).asc isn't taken as a column.
    if (!column || s.peek() == '(') return grammar_error("order", text, s);
    OrderTerm term{std::move(*column), false, std::nullopt};
    // Modifiers may follow in any order and later ones override earlier ones; nulls_first stays
    // unset unless named.
    while (s.accept('.')) {
      std::string_view word = s.until_any(".,");
      if (word == "asc")
        term.descending = false;
      else if (word == "desc")
        term.descending = true;
      else if (word == "nullsfirst")
        term.nulls_first = true;
      else if (word == "nullslast")
        term.nulls_first = false;
      else
        return grammar_error("order", text, s);
    }
    terms.push_back(std::move(term));
    if (s.done()) return terms;
    if (!s.accept(',')) return grammar_error("order", text, s);
  }
}

ApiResult<std::vector<std::string>> parse_column_list(std::string_view text) {
  std::vector<std::string> columns;
  Scanner s(text);
  while (true) {
    // Empty text fails here because identifier finds no name.
    auto column = identifier(s, ",");
    if (!column) return grammar_error("columns", text, s);
    columns.push_back(std::move(*column));
    s.skip_spaces();
    if (s.done()) return columns;
    if (!s.accept(',')) return grammar_error("columns", text, s);
  }
}

std::string_view filter_op_name(FilterOp op) {
  for (const auto& entry : kOps) {
    if (entry.op == op) return entry.name;
  }
  // "?" is returned for an operator with no entry in kOps.
  return "?";
}

}  // namespace crema::cloud

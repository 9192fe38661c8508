/*
 * Turns a Plan into one parameterized SQL statement. build_statement picks the read, write or call
 * builder by the plan's variant and gives it a fresh Builder, which numbers bind parameters $1,
 * $2… in the order param is called and hands out aliases "_1", "_2"… beside the outer relation's
 * fixed "_0". Reads, representation writes and calls are wrapped into one row of total, page_total
 * and body; a write without representation is returned bare. take_params comes last because
 * parameters added after it would not be in the returned list.
 */
#include "sql_builder.hpp"

namespace crema::cloud {
namespace {

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += separator;
    out += parts[i];
  }
  return out;
}

std::string_view comparison(FilterOp op) {
  switch (op) {
    case FilterOp::eq:
      return " = ";
    case FilterOp::neq:
      return " <> ";
    case FilterOp::gt:
      return " > ";
    case FilterOp::gte:
      return " >= ";
    case FilterOp::lt:
      return " < ";
    case FilterOp::lte:
      return " <= ";
    case FilterOp::like:
      return " LIKE ";
    case FilterOp::ilike:
      return " ILIKE ";
    case FilterOp::cs:
      return " @> ";
    case FilterOp::cd:
      return " <@ ";
    default:
      return " = ";
  }
}

// The is. operand maps to a fixed keyword and never becomes a parameter; any unlisted value gives
// IS UNKNOWN.
std::string_view is_test(const std::string& value) {
  if (value == "null") return " IS NULL";
  if (value == "not_null") return " IS NOT NULL";
  if (value == "true") return " IS TRUE";
  if (value == "false") return " IS FALSE";
  return " IS UNKNOWN";
}

// Collects bind parameters and hands out table aliases while one statement is being written.
class Builder {
 public:
  explicit Builder(std::string_view schema) : schema_(schema) {}

  // Returns the placeholder for the value just pushed, so the third call yields "$3".
  std::string param(std::optional<std::string> value) {
    params_.push_back(std::move(value));
    return "$" + std::to_string(params_.size());
  }
  // Aliases count up from 1 within one statement, so every nested subquery gets a distinct name;
  // "_0" is reserved for the outer relation.
  std::string alias() { return quote_ident("_" + std::to_string(next_alias_++)); }
  std::string relation(const Table& table) const {
    return quote_ident(schema_) + "." + quote_ident(table.name);
  }
  PgParams take_params() { return std::move(params_); }

  // A group joins its children with OR or AND inside parentheses, prefixed by NOT when negated:
  // or=(note.eq.a,and(id.gt.1,note.neq.b)) gives (… = $1 OR (… > $2 AND … <> $3)), numbered left
  // to right.
  std::string condition(const Condition& c, const std::string& alias) {
    if (c.leaf) return leaf(*c.leaf, alias);
    std::vector<std::string> parts;
    for (const auto& child : c.children) parts.push_back(condition(child, alias));
    std::string group = c.negated ? "NOT (" : "(";
    group += join(parts, c.is_or ? " OR " : " AND ");
    group += ")";
    return group;
  }

  // Filters are ANDed, and each inner embed adds an EXISTS test so parent rows without a matching
  // child drop out. Writes pass no shape. Nothing to test gives an empty string.
  std::string where(const std::vector<Condition>& filters, const Shape* shape, const std::string& alias) {
    std::vector<std::string> parts;
    for (const auto& c : filters) parts.push_back(condition(c, alias));
    if (shape != nullptr) {
      for (const auto& embed : shape->embeds) {
        if (embed.inner) parts.push_back(exists(embed, alias));
      }
    }
    return parts.empty() ? "" : " WHERE " + join(parts, " AND ");
  }

  std::string order(const std::vector<OrderTerm>& terms, const std::string& alias) {
    std::vector<std::string> parts;
    for (const auto& t : terms) {
      std::string part = alias + "." + quote_ident(t.column) + (t.descending ? " DESC" : " ASC");
      // NULLS FIRST/LAST is written only when the term sets it; otherwise the database default
      // applies.
      if (t.nulls_first) part += *t.nulls_first ? " NULLS FIRST" : " NULLS LAST";
      parts.push_back(std::move(part));
    }
    return parts.empty() ? "" : " ORDER BY " + join(parts, ", ");
  }

  // Limit and offset travel as text parameters; with only an offset, just OFFSET appears.
  std::string range(std::optional<int64_t> limit, std::optional<int64_t> offset) {
    std::string out;
    if (limit) out += " LIMIT " + param(std::to_string(*limit));
    if (offset) out += " OFFSET " + param(std::to_string(*offset));
    return out;
  }

  // The select list of one relation, its embeds as correlated subqueries.
  std::string items(const Shape& shape, const std::string& alias) {
    // Items keep the shape's order: a star gives alias.*, an embed index selects from shape.embeds
    // and becomes a subquery, and a column is renamed to its key, so select=n:note gives
    // "_0"."note" AS "n".
    std::vector<std::string> parts;
    for (const auto& item : shape.items) {
      if (item.star)
        parts.push_back(alias + ".*");
      else if (item.embed >= 0)
        parts.push_back(embed(shape.embeds[static_cast<size_t>(item.embed)], alias) + " AS " +
                        quote_ident(item.key));
      else
        parts.push_back(alias + "." + quote_ident(item.column) + " AS " + quote_ident(item.key));
    }
    return join(parts, ", ");
  }

 private:
  // in sends the whole list as one array-literal parameter (id=in.(a,b) gives = ANY($1) with
  // {"a","b"}); other operators bind the single value; negation wraps the finished test.
  std::string leaf(const Filter& f, const std::string& alias) {
    std::string column = alias + "." + quote_ident(f.column);
    std::string test;
    if (f.op == FilterOp::is)
      test = column + std::string(is_test(f.value));
    else if (f.op == FilterOp::in)
      test = column + " = ANY(" + param(array_literal(f.values)) + ")";
    else
      test = column + std::string(comparison(f.op)) + param(f.value);
    if (!f.negated) return test;
    std::string negated = "NOT (";
    negated += test;
    negated += ")";
    return negated;
  }

  // Join condition between an embedded relation (child alias) and its parent.
  std::string join_on(const Embed& embed, const std::string& child, const std::string& parent) {
    // For a to-one embed the parent holds the foreign-key columns, for to-many the child does:
    // roasts→beans gives "_1"."id" = "_0"."bean_id", beans→roasts gives "_0"."id" =
    // "_1"."bean_id". Pairs match by position.
    const ForeignKey& fk = *embed.fk;
    std::vector<std::string> parts;
    for (size_t i = 0; i < fk.columns.size(); ++i) {
      const std::string& fk_side = embed.to_one ? parent : child;
      const std::string& ref_side = embed.to_one ? child : parent;
      parts.push_back(ref_side + "." + quote_ident(fk.ref_columns[i]) + " = " + fk_side + "." +
                      quote_ident(fk.columns[i]));
    }
    return join(parts, " AND ");
  }

  std::string embed(const Embed& embed, const std::string& parent) {
    // Both aliases are taken before items runs, so nested embeds get higher numbers:
    // roasts→beans→farms uses _1/_2 for beans and _3/_4 for farms.
    std::string child = alias();
    std::string row = alias();
    std::string inner = "SELECT " + items(embed.shape, child) + " FROM " + relation(*embed.shape.table) +
                        " AS " + child + " WHERE " + join_on(embed, child, parent);
    for (const auto& nested : embed.shape.embeds) {
      // A nested inner embed filters this subquery's rows, not the top-level WHERE.
      if (nested.inner) inner += " AND " + exists(nested, child);
    }
    inner += order(embed.order, child);
    // To-one answers its first row as a JSON object, or NULL when none matches; to-many aggregates
    // an array, and coalesce turns no rows into [].
    if (embed.to_one)
      return "(SELECT pg_catalog.row_to_json(" + row + ") FROM (" + inner + " LIMIT 1) AS " + row + ")";
    return "(SELECT coalesce(pg_catalog.json_agg(" + row + "), '[]') FROM (" + inner + ") AS " + row + ")";
  }

  std::string exists(const Embed& embed, const std::string& parent) {
    // Takes its own alias so this EXISTS never shares a name with the embed's select-list
    // subquery.
    std::string child = alias();
    return "EXISTS (SELECT 1 FROM " + relation(*embed.shape.table) + " AS " + child + " WHERE " +
           join_on(embed, child, parent) + ")";
  }

  std::string schema_;
  PgParams params_;
  int next_alias_ = 1;
};

std::string body_expression(const Plan& plan, const std::string& row, bool scalar) {
  // HEAD or no representation gives a NULL body; scalar rows contribute only their "v" column.
  if (plan.head || !plan.representation) return "NULL::text";
  std::string value = scalar ? row + "." + quote_ident("v") : row;
  // Single takes element 0, so zero rows give the JSON text null instead of [].
  if (plan.single) return "coalesce(pg_catalog.json_agg(" + value + ") -> 0, 'null')::text";
  return "coalesce(pg_catalog.json_agg(" + value + "), '[]')::text";
}

// page_total counts the rows of this page; total is the caller's count expression or NULL::bigint.
std::string wrap(const Plan& plan, const std::string& total, const std::string& rows, bool scalar = false) {
  return "SELECT " + total + " AS total, pg_catalog.count(*) AS page_total, " +
         body_expression(plan, quote_ident("_r"), scalar) + " AS body FROM (" + rows + ") AS " +
         quote_ident("_r");
}

Statement build_read(const Plan& plan, const ReadPlan& read, Builder& b) {
  const std::string alias = quote_ident("_0");
  std::string from = " FROM " + b.relation(*read.shape.table) + " AS " + alias;
  std::string where = b.where(read.filters, &read.shape, alias);
  // The count reuses the same FROM and WHERE text, and so the same $n, without ORDER or range, so
  // it counts every matching row rather than the page.
  std::string total = plan.count ? "(SELECT pg_catalog.count(*)" + from + where + ")" : "NULL::bigint";
  // WHERE was built before items, order and range, which fixes the numbering: filter parameters
  // first, then LIMIT, then OFFSET.
  std::string rows = "SELECT " + b.items(read.shape, alias) + from + where + b.order(read.order, alias) +
                     b.range(read.limit, read.offset);
  return Statement{wrap(plan, total, rows), b.take_params(), false};
}

std::string insert_source(const WritePlan& write, Builder& b, const std::string& body_param) {
  std::string row_type = "NULL::" + b.relation(*write.table);
  std::vector<std::string> values;
  const std::string row = quote_ident("_b");
  // json_populate_recordset expands the JSON array, and a key an element lacks becomes NULL.
  if (!write.missing_default) {
    for (const auto& c : write.columns) values.push_back(row + "." + quote_ident(c));
    return "SELECT " + join(values, ", ") + " FROM pg_catalog.json_populate_recordset(" + row_type + ", " +
           body_param + "::json) AS " + row;
  }
  // A key absent from an element takes the column default instead of NULL.
  const std::string element = quote_ident("_e");
  // -> gives SQL NULL only for an absent key; an explicit JSON null is a non-NULL json value and
  // still inserts NULL. With columns note,tags and [{"note":"a"}], tags gets its default
  // '{}'::text[]. Each column must exist, since column() is dereferenced.
  for (const auto& c : write.columns) {
    const Column* column = write.table->column(c);
    std::string fallback = column->default_expr ? "(" + *column->default_expr + ")" : "NULL";
    values.push_back("CASE WHEN (" + element + ".j -> " + quote_literal(c) + ") IS NOT NULL THEN " + row +
                     "." + quote_ident(c) + " ELSE " + fallback + " END");
  }
  return "SELECT " + join(values, ", ") + " FROM pg_catalog.json_array_elements(" + body_param +
         "::json) AS " + element + "(j) CROSS JOIN LATERAL pg_catalog.json_populate_record(" + row_type +
         ", " + element + ".j) AS " + row;
}

std::string write_command(const WritePlan& write, Builder& b, const std::string& alias) {
  std::vector<std::string> columns;
  for (const auto& c : write.columns) columns.push_back(quote_ident(c));
  std::string target = b.relation(*write.table) + " AS " + alias;
  switch (write.action) {
    case Action::insert: {
      // With no columns the body is not read and no parameter is taken.
      if (columns.empty()) return "INSERT INTO " + target + " DEFAULT VALUES";
      std::string body = b.param(write.body.dump());
      std::string sql =
          "INSERT INTO " + target + " (" + join(columns, ", ") + ") " + insert_source(write, b, body);
      if (write.conflict.empty()) return sql;
      std::vector<std::string> conflict;
      for (const auto& c : write.conflict) conflict.push_back(quote_ident(c));
      sql += " ON CONFLICT (" + join(conflict, ", ") + ")";
      // Any other resolution merges, overwriting each inserted column with the proposed row's
      // value.
      if (write.resolution == Resolution::ignore_duplicates) return sql + " DO NOTHING";
      std::vector<std::string> sets;
      for (const auto& c : columns) sets.push_back(c + " = EXCLUDED." + c);
      return sql + " DO UPDATE SET " + join(sets, ", ");
    }
    case Action::update: {
      std::vector<std::string> sets;
      const std::string row = quote_ident("_b");
      for (const auto& c : columns) sets.push_back(c + " = " + row + "." + c);
      // The body is bound before the filters, so it is $1 and filter values follow.
      std::string body = b.param(write.body.dump());
      return "UPDATE " + target + " SET " + join(sets, ", ") +
             " FROM pg_catalog.json_populate_record(NULL::" + b.relation(*write.table) + ", " + body +
             "::json) AS " + row + b.where(write.filters, nullptr, alias);
    }
    // Every action other than insert and update deletes the rows the filters select.
    default:
      return "DELETE FROM " + target + b.where(write.filters, nullptr, alias);
  }
}

Statement build_write(const Plan& plan, const WritePlan& write, Builder& b) {
  const std::string alias = quote_ident("_0");
  // No columns means no command runs: a constant row answers, with [] as body when a list
  // representation is wanted, else NULL.
  if (write.action == Action::update && write.columns.empty())
    return Statement{"SELECT NULL::bigint AS total, 0::bigint AS page_total, " +
                         std::string(plan.representation && !plan.single ? "'[]'::text" : "NULL::text") +
                         " AS body",
                     {},
                     false};
  std::string command = write_command(write, b, alias);
  // A bare statement reports only its affected-row count, so neither RETURNING nor wrapping is
  // added.
  if (!plan.representation) return Statement{command, b.take_params(), true};
  const std::string source = quote_ident("pgrst_source");
  // The written rows are re-aliased "_0", so returning items and embed joins refer to them exactly
  // as a read refers to the table.
  std::string rows = "SELECT " + b.items(write.returning, alias) + " FROM " + source + " AS " + alias;
  return Statement{"WITH " + source + " AS (" + command + " RETURNING " + alias + ".*) " +
                       wrap(plan, "NULL::bigint", rows),
                   b.take_params(), false};
}

Statement build_call(const Plan& plan, const CallPlan& call, Builder& b) {
  const Function& f = *call.function;
  const std::string args_alias = quote_ident("_a");
  std::vector<std::string> named;
  std::vector<std::string> definitions;
  // Arguments are passed by name and typed through json_to_record's column definitions, so the
  // database casts values such as {"x":"41"} with "x" integer.
  for (const auto* arg : call.args) {
    named.push_back(quote_ident(arg->name) + " := " + args_alias + "." + quote_ident(arg->name));
    definitions.push_back(quote_ident(arg->name) + " " + arg->type);
  }
  // A Table holding only the name reuses relation's quoting: "public"."add_one".
  std::string invocation = b.relation(Table{f.name, {}, {}}) + "(" + join(named, ", ") + ")";
  std::string args_source;
  if (!call.args.empty())
    args_source = "pg_catalog.json_to_record(" + b.param(call.arguments.dump()) + "::json) AS " + args_alias +
                  "(" + join(definitions, ", ") + ")";
  const std::string fn = quote_ident("_f");
  std::string rows;
  bool scalar = !f.returns_composite;
  // Void and single-value scalar functions are called in the select list, one row with column "v";
  // set-returning or composite ones go in FROM, a scalar set's column named "v" for
  // body_expression.
  if (f.returns_void || (!f.returns_set && scalar)) {
    rows = "SELECT " + invocation + " AS " + quote_ident("v") +
           (args_source.empty() ? "" : " FROM " + args_source);
  } else {
    std::string from = (args_source.empty() ? "" : args_source + " CROSS JOIN LATERAL ") + invocation +
                       " AS " + fn + (scalar ? "(" + quote_ident("v") + ")" : "");
    rows = "SELECT " + fn + ".* FROM " + from;
  }
  rows += b.range(call.limit, call.offset);
  // A copy, so the caller's plan keeps its own representation and single flags.
  Plan shaped = plan;
  if (f.returns_void) shaped.representation = false;
  // A function that returns one value answers that value, not a one-element array.
  if (!f.returns_set) shaped.single = true;
  return Statement{wrap(shaped, "NULL::bigint", rows, scalar), b.take_params(), false};
}

}  // namespace

// Doubles each embedded double quote: a"b becomes "a""b".
std::string quote_ident(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// Doubles each single quote: it's becomes 'it''s'.
std::string quote_literal(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

std::string array_literal(const std::vector<std::string>& values) {
  std::string out = "{";
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ',';
    out += '"';
    for (char c : values[i]) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    out += '"';
  }
  return out + "}";
}

Statement build_statement(const Plan& plan, std::string_view schema) {
  // A Builder per statement restarts parameter and alias numbering.
  Builder b(schema);
  if (const auto* read = std::get_if<ReadPlan>(&plan.query)) return build_read(plan, *read, b);
  if (const auto* write = std::get_if<WritePlan>(&plan.query)) return build_write(plan, *write, b);
  return build_call(plan, std::get<CallPlan>(plan.query), b);
}

}  // namespace crema::cloud

// Stage four of the REST gateway: a Plan becomes one SQL statement. Pure text building: identifiers come only
// from the catalog and are always quoted; every client value travels as a bind parameter.
#pragma once

#include <string>
#include <string_view>

#include "pg_session.hpp"
#include "plan.hpp"

namespace crema::cloud {

// A statement answers one row (total, page_total, body), unless `bare` is set: then it is a plain
// INSERT/UPDATE/ DELETE without RETURNING and only its affected-row count matters (return=minimal needs no
// SELECT policy).
struct Statement {
  std::string sql;
  PgParams params;
  bool bare = false;
};

Statement build_statement(const Plan& plan, std::string_view schema = "public");

std::string quote_ident(std::string_view name);
std::string quote_literal(std::string_view text);

// A PostgreSQL array literal of text elements: {"a","b\"c"}.
std::string array_literal(const std::vector<std::string>& values);

}  // namespace crema::cloud

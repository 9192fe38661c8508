// A whole REST request to a plan and its SQL: the first line is "METHOD /path?query", the rest the body.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "api_request.hpp"
#include "plan.hpp"
#include "sql_builder.hpp"

using namespace crema::cloud;

namespace {

// Builds a fixed catalog for every plan: two tables joined by a foreign key from roasts.bean_id to
// beans.id, and one two-parameter function, so fuzzed paths and bodies have real names to resolve
// against.
Catalog small_catalog() {
  Catalog catalog;
  catalog.tables["roasts"] = Table{"roasts",
                                   {{"id", "uuid", "gen_random_uuid()"},
                                    {"bean_id", "bigint", std::nullopt},
                                    {"note", "text", std::nullopt}},
                                   {"id"}};
  catalog.tables["beans"] = Table{"beans", {{"id", "bigint", std::nullopt}, {"name", "text", std::nullopt}}, {"id"}};
  catalog.foreign_keys.push_back(ForeignKey{"roasts_bean_id_fkey", "roasts", {"bean_id"}, "beans", {"id"}});
  catalog.functions.emplace(
      "add_one", Function{"add_one", {{"x", "integer", false}, {"y", "integer", true}}, false, false, false});
  return catalog;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Static, so the catalog is built on the first call and shared unchanged by every later
  // iteration.
  static const Catalog catalog = small_catalog();
  std::string_view input(reinterpret_cast<const char*>(data), size);
  // Everything before the first newline is the request line and the rest is the body. For example,
  // "POST /roasts?select=id\n{}" gives the line "POST /roasts?select=id" and the body "{}". With
  // no newline, the body is empty.
  auto line_end = input.find('\n');
  std::string_view line = input.substr(0, line_end);
  std::string_view body = line_end == std::string_view::npos ? std::string_view() : input.substr(line_end + 1);
  auto space = line.find(' ');
  // Inputs with no space, or with a method Beast does not recognise, end here without reaching the
  // parser.
  if (space == std::string_view::npos) return 0;
  http::verb method = http::string_to_verb(boost::beast::string_view(line.data(), space));
  if (method == http::verb::unknown) return 0;
  std::string_view target = line.substr(space + 1);
  auto mark = target.find('?');
  std::string_view path = target.substr(0, mark);
  std::string_view query = mark == std::string_view::npos ? std::string_view() : target.substr(mark + 1);

  // 11 is Beast's encoding of HTTP/1.1. The target keeps its query string, while path and query
  // also go to parse_api_request on their own. The content type is fixed to JSON, so every body is
  // offered to the JSON path.
  Request request{method, std::string(target), 11};
  request.set(http::field::content_type, "application/json");
  request.body() = std::string(body);
  auto api = parse_api_request(request, path, query);
  if (!api) return 0;
  auto plan = make_plan(std::move(api.value()), catalog);
  // Each stage stops at its first failure. Only a successful plan reaches SQL building, against
  // the "public" schema, and that result is discarded.
  if (!plan) return 0;
  (void)build_statement(plan.value(), "public");
  return 0;
}

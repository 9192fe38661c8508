// Stage one of the REST gateway: an HTTP request under /rest/v1 becomes an ApiRequest (what is asked for, in
// the query grammar's terms). Nothing here knows the database; names are checked by the plan stage.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "api_error.hpp"
#include "http_types.hpp"
#include "query_grammar.hpp"

namespace crema::cloud {

enum class Action { read, insert, update, remove, call };
enum class ReturnPreference { minimal, representation, headers_only };
enum class Resolution { none, merge_duplicates, ignore_duplicates };

struct Preferences {
  std::optional<ReturnPreference> return_pref;
  bool count_exact = false;
  Resolution resolution = Resolution::none;
  bool missing_default = false;
};

// `items.order=position.desc` orders the embedded relation `items`; `a.b.order` a relation nested in `a`.
struct EmbedOrder {
  std::vector<std::string> path;  // embed names or aliases, outermost first
  std::vector<OrderTerm> terms;
};

struct ApiRequest {
  Action action = Action::read;
  bool head = false;
  bool read_only = true;  // GET/HEAD run in a read-only transaction
  std::string target;     // table, or function for Action::call
  std::vector<SelectItem> select;
  std::vector<Condition> filters;  // all must hold
  std::vector<OrderTerm> order;
  std::vector<EmbedOrder> embed_order;
  std::optional<int64_t> limit;
  std::optional<int64_t> offset;
  Preferences prefer;
  bool single_object = false;  // Accept: application/vnd.pgrst.object+json
  std::vector<std::string> on_conflict;
  std::optional<std::vector<std::string>> columns;
  nlohmann::json body;                            // parsed JSON body, null when none
  std::map<std::string, std::string> query_args;  // GET/HEAD rpc arguments
};

// `path` is what follows /rest/v1 (e.g. "/roasts" or "/rpc/add_one"); `query` is the raw query string.
ApiResult<ApiRequest> parse_api_request(const Request& request, std::string_view path,
                                        std::string_view query);

}  // namespace crema::cloud

// Stage three of the REST gateway: an ApiRequest checked against the catalog. Every table, column,
// relationship and function named by the client is looked up here; what comes out names only things that
// exist.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "api_error.hpp"
#include "api_request.hpp"
#include "catalog.hpp"

namespace crema::cloud {

struct Embed;

// What to output from one relation: columns (or all of them) and embedded relations, in the order asked for.
struct Shape {
  struct Item {
    std::string key;     // the JSON key
    std::string column;  // empty for `*` and embeds
    int embed = -1;      // index into embeds
    bool star = false;
  };
  const Table* table = nullptr;
  std::vector<Item> items;
  std::vector<Embed> embeds;
};

struct Embed {
  Shape shape;
  const ForeignKey* fk = nullptr;
  bool to_one = false;  // the parent row holds the foreign key: an object, else an array
  bool inner = false;
  std::vector<OrderTerm> order;  // of the embedded rows; checked against the embedded table
};

struct ReadPlan {
  Shape shape;
  std::vector<Condition> filters;
  std::vector<OrderTerm> order;
  std::optional<int64_t> limit;
  std::optional<int64_t> offset;
};

struct WritePlan {
  Action action = Action::insert;
  const Table* table = nullptr;
  std::vector<std::string> columns;   // the body's columns, all in the table
  std::vector<std::string> conflict;  // upsert target; empty for a plain insert
  Resolution resolution = Resolution::none;
  bool missing_default = false;
  std::vector<Condition> filters;
  nlohmann::json body;  // insert: an array of objects; update: one object
  Shape returning;
};

struct CallPlan {
  const Function* function = nullptr;
  std::vector<const FunctionArg*> args;  // the arguments given, in declaration order
  nlohmann::json arguments;              // name → value, only declared names
  std::optional<int64_t> limit;
  std::optional<int64_t> offset;
};

struct TransactionMode {
  bool read_only = false;
  bool require_single = false;  // roll back unless exactly one row was affected
};

struct Plan {
  std::variant<ReadPlan, WritePlan, CallPlan> query;
  TransactionMode transaction;
  bool single = false;
  bool head = false;
  bool count = false;
  bool representation = true;  // answer with rows (mutations only when asked with return=representation)
  Action action = Action::read;
};

ApiResult<Plan> make_plan(ApiRequest request, const Catalog& catalog);

}  // namespace crema::cloud

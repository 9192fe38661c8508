/*
 * Turns a parsed ApiRequest into a Plan by looking up every name it mentions in the Catalog.
 * make_plan fills the transaction and response flags, then hands off to plan_call, plan_read or
 * plan_write by action. Reads and writes both build a Shape with resolve_shape, which recurses
 * through resolve_embed for each embedded relation, and then give dotted embed orders to those
 * embeds. Each helper stops at the first failure and returns it as an ApiError. The Table,
 * ForeignKey and Function pointers kept in a plan point into the catalog, so the catalog must
 * outlive the plan.
 */
#include "plan.hpp"

#include <algorithm>
#include <set>

#include "api_errors.hpp"

namespace crema::cloud {
namespace {

std::optional<ApiError> check_column(const Table& table, const std::string& column) {
  if (table.column(column) == nullptr) return api_errors::unknown_column(table.name, column);
  return std::nullopt;
}

// A leaf checks its single column, and a group checks its children depth first. Only the first
// error is returned, so an and/or tree with several unknown columns reports just the leftmost one.
std::optional<ApiError> check_condition(const Table& table, const Condition& condition) {
  if (condition.leaf) return check_column(table, condition.leaf->column);
  for (const auto& child : condition.children) {
    if (auto error = check_condition(table, child)) return error;
  }
  return std::nullopt;
}

std::optional<ApiError> check_filters(const Table& table, const std::vector<Condition>& filters) {
  for (const auto& condition : filters) {
    if (auto error = check_condition(table, condition)) return error;
  }
  return std::nullopt;
}

// An empty hint accepts every foreign key. Otherwise the key matches when the hint equals its name
// or any of its own or referenced columns, so hint "bean_id" picks a key whose columns include
// bean_id.
bool hint_matches(const ForeignKey& fk, const std::string& hint) {
  if (hint.empty() || fk.name == hint) return true;
  return std::find(fk.columns.begin(), fk.columns.end(), hint) != fk.columns.end() ||
         std::find(fk.ref_columns.begin(), fk.ref_columns.end(), hint) != fk.ref_columns.end();
}

// Declared ahead because resolve_shape and resolve_embed call each other for nested embeds.
ApiResult<Embed> resolve_embed(const Table& parent, const SelectItem& item, const Catalog& catalog);

// Items keep the order of the select list. A star item has no key or column, and a column item's
// key is its alias if one was given, otherwise its name.
ApiResult<Shape> resolve_shape(const Table& table, const std::vector<SelectItem>& select,
                               const Catalog& catalog) {
  Shape shape;
  shape.table = &table;
  for (const auto& item : select) {
    switch (item.kind) {
      case SelectItem::Kind::star:
        shape.items.push_back(Shape::Item{"", "", -1, true});
        break;
      case SelectItem::Kind::column:
        if (auto error = check_column(table, item.name)) return *error;
        shape.items.push_back(Shape::Item{item.alias.empty() ? item.name : item.alias, item.name, -1, false});
        break;
      case SelectItem::Kind::embed: {
        auto embed = resolve_embed(table, item, catalog);
        if (!embed) return embed.error();
        shape.embeds.push_back(std::move(embed.value()));
        // The index is taken right after push_back, so the first embed gets 0 and the second 1,
        // matching their places in shape.embeds.
        shape.items.push_back(Shape::Item{item.alias.empty() ? item.name : item.alias, "",
                                          static_cast<int>(shape.embeds.size() - 1), false});
        break;
      }
    }
  }
  return shape;
}

ApiResult<Embed> resolve_embed(const Table& parent, const SelectItem& item, const Catalog& catalog) {
  const Table* child = catalog.table(item.name);
  auto no_relationship = api_errors::no_relationship(parent.name, item.name);
  if (child == nullptr) return no_relationship;
  // Each candidate pairs a foreign key with to_one. It is true when the parent's table holds a key
  // referencing the child, and false when the child holds a key referencing the parent.
  std::vector<std::pair<const ForeignKey*, bool>> candidates;
  for (const auto& fk : catalog.foreign_keys) {
    if (!hint_matches(fk, item.hint)) continue;
    if (fk.table == parent.name && fk.ref_table == child->name) candidates.emplace_back(&fk, true);
    if (fk.table == child->name && fk.ref_table == parent.name) candidates.emplace_back(&fk, false);
  }
  if (candidates.empty()) return no_relationship;
  // More than one matching key is refused rather than guessed; the error names the first candidate
  // found, and the client can narrow the choice with a hint.
  if (candidates.size() > 1)
    return api_errors::ambiguous_relationship(parent.name, item.name, candidates.front().first->name);
  // The child's own select list is resolved only once the relationship is settled, recursing into
  // any embeds nested inside it.
  auto shape = resolve_shape(*child, item.children, catalog);
  if (!shape) return shape.error();
  // The trailing {} leaves the embed's order empty; attach_embed_orders fills it in later.
  return Embed{std::move(shape.value()), candidates.front().first, candidates.front().second, item.inner, {}};
}

// Hands each `<embed>.order` to the embed it names (its key, else its relation's name), walking nested embeds by
// the dotted path.
std::optional<ApiError> attach_embed_orders(Shape& shape, const std::vector<EmbedOrder>& orders) {
  // Each order's path goes down one embed level per name, so target ends as the innermost embed
  // named.
  for (const auto& order : orders) {
    Shape* level = &shape;
    Embed* target = nullptr;
    for (const auto& name : order.path) {
      auto& items = level->items;
      auto item = std::find_if(items.begin(), items.end(),
                               [&](const Shape::Item& i) { return i.embed >= 0 && i.key == name; });
      // When no embed has that key, the embedded table's name is tried. With beans embedded as
      // bean:beans, both path "bean" and path "beans" reach it.
      if (item == items.end()) {
        item = std::find_if(items.begin(), items.end(), [&](const Shape::Item& i) {
          return i.embed >= 0 && level->embeds[static_cast<size_t>(i.embed)].shape.table->name == name;
        });
      }
      if (item == items.end()) return api_errors::not_embedded(name);
      target = &level->embeds[static_cast<size_t>(item->embed)];
      level = &target->shape;
    }
    // Terms are checked against the table of the deepest level reached, not the top table.
    for (const auto& term : order.terms) {
      if (auto error = check_column(*level->table, term.column)) return *error;
    }
    // A later order for the same embed replaces the terms of an earlier one.
    target->order = order.terms;
  }
  return std::nullopt;
}

// Gathers column names from one object, or from every object of an array, without duplicates in
// first-seen order. For example, [{"id":1,"note":"a"},{"id":2,"roast":3}] gives id, note, roast.
std::vector<std::string> body_keys(const nlohmann::json& body) {
  std::vector<std::string> keys;
  std::set<std::string> seen;
  auto add = [&](const nlohmann::json& row) {
    for (const auto& [key, value] : row.items()) {
      if (seen.insert(key).second) keys.push_back(key);
    }
  };
  if (body.is_array()) {
    for (const auto& row : body) add(row);
  } else {
    add(body);
  }
  return keys;
}

// The shape, embed orders, filters and top-level order terms are checked in that order. Filters
// and order terms are checked against the top table only.
ApiResult<Plan> plan_read(const ApiRequest& request, const Table& table, const Catalog& catalog, Plan plan) {
  auto shape = resolve_shape(table, request.select, catalog);
  if (!shape) return shape.error();
  if (auto error = attach_embed_orders(shape.value(), request.embed_order)) return *error;
  if (auto error = check_filters(table, request.filters)) return *error;
  for (const auto& term : request.order) {
    if (auto error = check_column(table, term.column)) return *error;
  }
  plan.query =
      ReadPlan{std::move(shape.value()), request.filters, request.order, request.limit, request.offset};
  return plan;
}

ApiResult<Plan> plan_write(ApiRequest& request, const Table& table, const Catalog& catalog, Plan plan) {
  WritePlan write;
  write.action = request.action;
  write.table = &table;
  auto returning = resolve_shape(table, request.select, catalog);
  if (!returning) return returning.error();
  if (auto error = attach_embed_orders(returning.value(), request.embed_order)) return *error;
  write.returning = std::move(returning.value());
  if (auto error = check_filters(table, request.filters)) return *error;
  write.filters = request.filters;
  // A delete carries no columns or body. An insert uses its explicit columns list when one was
  // sent, and otherwise the body's keys are used; each of these must exist in the table.
  if (request.action != Action::remove) {
    write.columns =
        request.columns && request.action == Action::insert ? *request.columns : body_keys(request.body);
    for (const auto& column : write.columns) {
      if (table.column(column) == nullptr) return api_errors::unknown_body_column(table.name, column);
    }
    // A single inserted object is wrapped into a one-element array, so an insert always carries an
    // array while an update keeps its object.
    if (request.body.is_array() || request.action != Action::insert)
      write.body = std::move(request.body);
    else
      write.body = nlohmann::json::array({std::move(request.body)});
  }
  // Only an insert with a resolution preference becomes an upsert. The conflict target is
  // on_conflict if given, otherwise the primary key. If neither yields a column, the request is
  // refused.
  if (request.action == Action::insert && request.prefer.resolution != Resolution::none) {
    write.resolution = request.prefer.resolution;
    write.conflict = request.on_conflict.empty() ? table.primary_key : request.on_conflict;
    for (const auto& column : write.conflict) {
      if (auto error = check_column(table, column)) return *error;
    }
    if (write.conflict.empty()) return api_errors::upsert_without_key(table.name);
  }
  write.missing_default = request.prefer.missing_default;
  // Rows are returned from a mutation only when return=representation was asked for.
  plan.representation = request.prefer.return_pref == ReturnPreference::representation;
  plan.query = std::move(write);
  return plan;
}

// A function fits when every argument has a name, each missing argument has a default, and no name
// is given that isn't declared. With args x and y (defaulted) and given {x, z}, known is 1 and the
// size is 2, so it fails.
bool args_fit(const Function& function, const nlohmann::json& given) {
  size_t known = 0;
  for (const auto& arg : function.args) {
    if (arg.name.empty()) return false;
    bool present = given.contains(arg.name);
    if (!present && !arg.has_default) return false;
    known += present ? 1 : 0;
  }
  return known == given.size();
}

ApiResult<Plan> plan_call(ApiRequest& request, const Catalog& catalog, Plan plan) {
  nlohmann::json given = nlohmann::json::object();
  // A read-only call takes its arguments from query parameters as strings, and any other call
  // takes them from the JSON body.
  if (request.read_only) {
    for (const auto& [key, value] : request.query_args) given[key] = value;
  } else {
    given = std::move(request.body);
  }
  if (!request.filters.empty() || !request.order.empty() || !request.embed_order.empty())
    return api_errors::filters_on_function();
  // Functions sharing the target name are tried in the catalog's order, and the first whose
  // arguments fit is used.
  auto [first, last] = catalog.functions.equal_range(request.target);
  for (auto it = first; it != last; ++it) {
    const Function& function = it->second;
    if (!args_fit(function, given)) continue;
    CallPlan call{&function, {}, nlohmann::json::object(), request.limit, request.offset};
    // Arguments are kept in declaration order, and defaulted ones that weren't given are left out.
    for (const auto& arg : function.args) {
      if (!given.contains(arg.name)) continue;
      call.args.push_back(&arg);
      call.arguments[arg.name] = std::move(given[arg.name]);
    }
    plan.query = std::move(call);
    return plan;
  }
  std::string names;
  // With no fit, the error lists the given argument names joined by ", ", for example "x, y".
  for (const auto& [key, value] : given.items()) names += (names.empty() ? "" : ", ") + key;
  return api_errors::unknown_function(request.target, names);
}

}  // namespace

ApiResult<Plan> make_plan(ApiRequest request, const Catalog& catalog) {
  Plan plan;
  // A write asked to answer one object is undone unless it changed exactly one row.
  bool single_write =
      request.single_object && request.action != Action::read && request.action != Action::call;
  plan.transaction = TransactionMode{request.read_only, single_write};
  plan.single = request.single_object;
  plan.head = request.head;
  plan.count = request.prefer.count_exact;
  plan.action = request.action;
  // Calls are dispatched before the table lookup because their target names a function, not a
  // table.
  if (request.action == Action::call) return plan_call(request, catalog, std::move(plan));
  const Table* table = catalog.table(request.target);
  if (table == nullptr) return api_errors::unknown_table(request.target);
  if (request.action == Action::read) return plan_read(request, *table, catalog, std::move(plan));
  return plan_write(request, *table, catalog, std::move(plan));
}

}  // namespace crema::cloud

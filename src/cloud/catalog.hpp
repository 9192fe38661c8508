// What the gateway knows of the exposed schema: tables and views with their columns, keys and foreign keys,
// and the callable functions. Read once from the live database (catalog_loader) and replaced whole on
// refresh.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace crema::cloud {

struct Column {
  std::string name;
  std::string type;                         // format_type(), e.g. "uuid", "text[]"
  std::optional<std::string> default_expr;  // pg_get_expr() of the column default
};

struct ForeignKey {
  std::string name;
  std::string table;
  std::vector<std::string> columns;
  std::string ref_table;
  std::vector<std::string> ref_columns;
};

struct Table {
  std::string name;
  std::vector<Column> columns;
  std::vector<std::string> primary_key;
  const Column* column(const std::string& column_name) const;
};

struct FunctionArg {
  std::string name;
  std::string type;
  bool has_default = false;
};

struct Function {
  std::string name;
  std::vector<FunctionArg> args;  // IN, INOUT and VARIADIC arguments, in order
  bool returns_set = false;
  bool returns_composite = false;
  bool returns_void = false;
};

struct Catalog {
  std::string schema = "public";
  std::map<std::string, Table> tables;
  std::vector<ForeignKey> foreign_keys;
  std::multimap<std::string, Function> functions;

  const Table* table(const std::string& name) const;
};

}  // namespace crema::cloud

/*
 * Reads the public schema with one SQL query that returns its tables, foreign keys and functions
 * as a single JSON text, then converts that text into a Catalog. CatalogStore publishes the result
 * as an immutable shared snapshot: readers keep the pointer they got from current(), and refresh
 * only swaps that pointer under the mutex. A failure at any step returns an Error and leaves the
 * current catalog in place.
 */
#include "catalog_loader.hpp"

#include <nlohmann/json.hpp>

namespace crema::cloud {
namespace {

// One query answering the whole schema as one JSON document keeps the loader to a single round trip.
constexpr const char* kCatalogQuery = R"SQL(
with rels as (
  select c.oid, c.relname from pg_class c join pg_namespace n on n.oid = c.relnamespace
  where n.nspname = 'public' and c.relkind in ('r', 'v', 'm', 'p', 'f')
)
select json_build_object(
  'tables', (select coalesce(json_agg(json_build_object(
      'name', r.relname,
      'columns', (select coalesce(json_agg(json_build_object(
            'name', a.attname, 'type', format_type(a.atttypid, a.atttypmod),
            'default', pg_get_expr(d.adbin, d.adrelid)) order by a.attnum), '[]')
          from pg_attribute a left join pg_attrdef d on d.adrelid = a.attrelid and d.adnum = a.attnum
          where a.attrelid = r.oid and a.attnum > 0 and not a.attisdropped),
      'primary_key', (select coalesce(json_agg(a.attname order by k.ord), '[]')
          from pg_constraint con cross join unnest(con.conkey) with ordinality k(attnum, ord)
          join pg_attribute a on a.attrelid = con.conrelid and a.attnum = k.attnum
          where con.conrelid = r.oid and con.contype = 'p'))), '[]') from rels r),
  'foreign_keys', (select coalesce(json_agg(json_build_object(
      'name', con.conname, 'table', src.relname, 'ref_table', dst.relname,
      'columns', (select json_agg(a.attname order by k.ord) from unnest(con.conkey) with ordinality k(attnum, ord)
          join pg_attribute a on a.attrelid = con.conrelid and a.attnum = k.attnum),
      'ref_columns', (select json_agg(a.attname order by k.ord) from unnest(con.confkey) with ordinality k(attnum, ord)
          join pg_attribute a on a.attrelid = con.confrelid and a.attnum = k.attnum))), '[]')
    from pg_constraint con join rels src on src.oid = con.conrelid join rels dst on dst.oid = con.confrelid
    where con.contype = 'f'),
  'functions', (select coalesce(json_agg(json_build_object(
      'name', p.proname,
      'args', (select coalesce(json_agg(json_build_object('name', coalesce(x.name, ''), 'type', format_type(x.type, null),
                  'has_default', x.ord > p.pronargs - p.pronargdefaults) order by x.ord), '[]')
          from (select a.type, a.name, row_number() over (order by a.pos) as ord
                from unnest(coalesce(p.proallargtypes, p.proargtypes::oid[]),
                            coalesce(p.proargmodes, array_fill('i'::"char", array[p.pronargs])),
                            coalesce(p.proargnames, array_fill(''::text, array[coalesce(array_length(p.proallargtypes, 1), p.pronargs)])))
                     with ordinality a(type, mode, name, pos)
                where a.mode in ('i', 'b', 'v')) x),
      'returns_set', p.proretset,
      'returns_composite', t.typtype = 'c' or p.prorettype = 'record'::regtype,
      'returns_void', p.prorettype = 'void'::regtype)), '[]')
    from pg_proc p join pg_namespace n on n.oid = p.pronamespace join pg_type t on t.oid = p.prorettype
    where n.nspname = 'public' and p.prokind = 'f'
      and not exists (select 1 from pg_depend d where d.objid = p.oid and d.deptype = 'e'))
)::text
)SQL";

// A non-array, such as a null column list, gives an empty vector. A non-string element throws, and
// load_catalog catches it.
std::vector<std::string> strings(const nlohmann::json& array) {
  std::vector<std::string> out;
  if (array.is_array()) {
    for (const auto& v : array) out.push_back(v.get<std::string>());
  }
  return out;
}

// at() throws on a missing key, and load_catalog turns that into an Error. Tables are keyed by
// name, and emplace keeps the first of any duplicate; functions go in a multimap, so every
// overload is kept.
Catalog catalog_from_json(const nlohmann::json& doc) {
  Catalog catalog;
  for (const auto& t : doc.at("tables")) {
    // Primary key columns follow the constraint's key order and are empty when a table has no
    // primary key.
    Table table{t.at("name").get<std::string>(), {}, strings(t.at("primary_key"))};
    for (const auto& c : t.at("columns")) {
      std::optional<std::string> default_expr;
      // A JSON null default, meaning the column has none, becomes nullopt.
      if (c.at("default").is_string()) default_expr = c.at("default").get<std::string>();
      table.columns.push_back(
          Column{c.at("name").get<std::string>(), c.at("type").get<std::string>(), default_expr});
    }
    catalog.tables.emplace(table.name, std::move(table));
  }
  for (const auto& f : doc.at("foreign_keys")) {
    catalog.foreign_keys.push_back(ForeignKey{
        f.at("name").get<std::string>(), f.at("table").get<std::string>(), strings(f.at("columns")),
        f.at("ref_table").get<std::string>(), strings(f.at("ref_columns"))});
  }
  for (const auto& f : doc.at("functions")) {
    Function function{f.at("name").get<std::string>(),
                      {},
                      f.at("returns_set").get<bool>(),
                      f.at("returns_composite").get<bool>(),
                      f.at("returns_void").get<bool>()};
    // Only IN, INOUT and VARIADIC arguments appear. has_default comes from position: with 3 inputs
    // and 1 default, only the third argument (3 > 3 - 1) is marked.
    for (const auto& a : f.at("args")) {
      function.args.push_back(FunctionArg{a.at("name").get<std::string>(), a.at("type").get<std::string>(),
                                          a.at("has_default").get<bool>()});
    }
    catalog.functions.emplace(function.name, std::move(function));
  }
  return catalog;
}

}  // namespace

// Runs one command on the session and reads row 0, column 0. A transport failure, an SQL error,
// text that does not parse, or a document of the wrong shape each become an Error starting "schema
// read failed".
Result<Catalog> load_catalog(PgSession& session) {
  auto batch = session.run({PgCommand{kCatalogQuery, {}}});
  if (!batch) return batch.error();
  if (batch.value().error) return Error{"schema read failed: " + batch.value().error->message};
  PGresult* result = batch.value().results.at(0).get();
  auto doc = nlohmann::json::parse(PQgetvalue(result, 0, 0), nullptr, false);
  if (doc.is_discarded()) return Error{"schema read failed: unreadable answer"};
  try {
    return catalog_from_json(doc);
  } catch (const nlohmann::json::exception& e) {
    return Error{std::string("schema read failed: ") + e.what()};
  }
}

// Returns a copy of the pointer taken under the lock, so the caller's snapshot outlives any later
// replace.
std::shared_ptr<const Catalog> CatalogStore::current() const {
  std::lock_guard lock(mutex_);
  return catalog_;
}

void CatalogStore::replace(Catalog catalog) {
  // The snapshot is built before the lock is taken, so only the pointer swap happens inside it.
  auto fresh = std::make_shared<const Catalog>(std::move(catalog));
  std::lock_guard lock(mutex_);
  catalog_ = std::move(fresh);
}

Result<Unit> CatalogStore::refresh(PgPool& pool) {
  // The leased connection is used only for the load; on failure the error is returned and the
  // stored catalog is left unchanged.
  auto lease = pool.acquire();
  auto catalog = load_catalog(*lease);
  if (!catalog) return catalog.error();
  replace(std::move(catalog.value()));
  return Unit{};
}

}  // namespace crema::cloud

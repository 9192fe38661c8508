/*
 * Checks the SQL builder end to end: each test turns a method, target, body and Prefer header into
 * a request, parses it, plans it against one fixed catalog and builds the statement. Assertions
 * look for SQL fragments anywhere in the text and compare the exact bind parameter list or the
 * bare flag; for rejected names they compare the error's status and code. The catalog links roasts
 * to beans to farms by foreign keys and holds one scalar and one set-returning function.
 */
#include "sql_builder.hpp"

#include <gtest/gtest.h>

#include "api_request.hpp"
#include "plan.hpp"

namespace crema::cloud {
namespace {

// roasts.bean_id → beans.id; beans.farm_id → farms.id; one scalar and one set-returning function.
Catalog test_catalog() {
  Catalog catalog;
  // Each column is name, type and default expression; tags' default is what the missing-default
  // case expects in its ELSE branch, while note, with none, falls back to NULL.
  catalog.tables["roasts"] = Table{"roasts",
                                   {{"id", "uuid", "gen_random_uuid()"},
                                    {"user_id", "uuid", "auth.uid()"},
                                    {"bean_id", "bigint", std::nullopt},
                                    {"note", "text", std::nullopt},
                                    {"tags", "text[]", "'{}'::text[]"}},
                                   {"id"}};
  catalog.tables["beans"] = Table{
      "beans",
      {{"id", "bigint", std::nullopt}, {"name", "text", std::nullopt}, {"farm_id", "bigint", std::nullopt}},
      {"id"}};
  catalog.tables["farms"] =
      Table{"farms", {{"id", "bigint", std::nullopt}, {"name", "text", std::nullopt}}, {"id"}};
  // No key joins roasts to farms, which is why roasts?select=id,farms(name) is rejected.
  catalog.foreign_keys.push_back(ForeignKey{"roasts_bean_id_fkey", "roasts", {"bean_id"}, "beans", {"id"}});
  catalog.foreign_keys.push_back(ForeignKey{"beans_farm_id_fkey", "beans", {"farm_id"}, "farms", {"id"}});
  catalog.functions.emplace(
      "add_one", Function{"add_one", {{"x", "integer", false}, {"y", "integer", true}}, false, false, false});
  catalog.functions.emplace("my_beans",
                            Function{"my_beans", {{"p_prefix", "text", false}}, true, true, false});
  return catalog;
}

struct Built {
  // Starts as an error, so a request that fails to parse leaves plan not ok and statement empty.
  ApiResult<Plan> plan = ApiError{};
  Statement statement;
};

Built build(http::verb method, const std::string& target, const std::string& body = "",
            const std::string& prefer = "", bool single = false) {
  // An HTTP/1.1 request; the JSON content type is set only when a body is given.
  Request request{method, target, 11};
  if (!body.empty()) {
    request.set(http::field::content_type, "application/json");
    request.body() = body;
  }
  if (!prefer.empty()) request.set(http::field::prefer, prefer);
  // single asks for one object, which the builder renders as element 0 of the aggregate.
  if (single) request.set(http::field::accept, "application/vnd.pgrst.object+json");
  std::string_view t = target;
  auto mark = t.find('?');
  // Drops the 8-character "/rest/v1" and splits at '?': "/rest/v1/roasts?id=eq.7" gives path
  // "/roasts" and query "id=eq.7".
  auto api = parse_api_request(request, t.substr(8, mark == std::string_view::npos ? t.npos : mark - 8),
                               mark == std::string_view::npos ? "" : t.substr(mark + 1));
  // A parse failure fails the test here, so every rejection a test expects must come from
  // planning.
  EXPECT_TRUE(api.ok()) << target << ": " << (api.ok() ? "" : api.error().message);
  // Built on first use and shared by every case.
  static const Catalog catalog = test_catalog();
  Built built;
  if (!api.ok()) return built;
  built.plan = make_plan(api.value(), catalog);
  if (built.plan.ok()) built.statement = build_statement(built.plan.value());
  return built;
}

std::vector<std::string> params_of(const Statement& statement) {
  std::vector<std::string> out;
  // NULL parameters show as "<null>" so lists compare as plain strings.
  for (const auto& p : statement.params) out.push_back(p.value_or("<null>"));
  return out;
}

TEST(SqlBuilder, QuotesIdentifiersAndLiterals) {
  EXPECT_EQ(quote_ident("roasts"), "\"roasts\"");
  EXPECT_EQ(quote_ident("a\"b"), "\"a\"\"b\"");
  EXPECT_EQ(quote_literal("it's"), "'it''s'");
  // Commas stay inside quoted elements, while quotes and backslashes are backslash-escaped.
  EXPECT_EQ(array_literal({"a", "b,c", "d\"e", "f\\g"}), R"({"a","b,c","d\"e","f\\g"})");
  EXPECT_EQ(array_literal({}), "{}");
}

TEST(SqlBuilder, WritesReadsWithEveryValueAsAParameter) {
  struct Case {
    std::string target;
    std::vector<std::string> fragments;
    std::vector<std::string> params;
  };
  // Each fragment must occur somewhere in the SQL and params must match exactly and in order.
  // like.*x* binds %x%, and it precedes 5 and 10 because WHERE is built before LIMIT and OFFSET.
  // is.null binds nothing, so the third case has only the in and cs values.
  const std::vector<Case> cases = {
      {"/rest/v1/roasts?id=eq.7",
       {R"(FROM "public"."roasts" AS "_0" WHERE "_0"."id" = $1)", "NULL::bigint AS total",
        "json_agg(\"_r\")"},
       {"7"}},
      {"/rest/v1/roasts?select=n:note&note=like.*x*&order=note.desc.nullslast,id&limit=5&offset=10",
       {R"(SELECT "_0"."note" AS "n" FROM)", R"(WHERE "_0"."note" LIKE $1)",
        R"(ORDER BY "_0"."note" DESC NULLS LAST, "_0"."id" ASC LIMIT $2 OFFSET $3)"},
       {"%x%", "5", "10"}},
      {"/rest/v1/roasts?note=not.is.null&id=in.(a,b)&tags=cs.{x}",
       {R"(NOT ("_0"."note" IS NULL))", R"("_0"."id" = ANY($1))", R"("_0"."tags" @> $2)"},
       {R"({"a","b"})", "{x}"}},
      {"/rest/v1/roasts?or=(note.eq.a,and(id.gt.1,note.neq.b))",
       {R"(("_0"."note" = $1 OR ("_0"."id" > $2 AND "_0"."note" <> $3)))"},
       {"a", "1", "b"}},
      {"/rest/v1/roasts?select=id,beans(name,farms(name))",
       {R"((SELECT pg_catalog.row_to_json("_2") FROM (SELECT "_1"."name" AS "name", )",
        R"(FROM "public"."beans" AS "_1" WHERE "_1"."id" = "_0"."bean_id" LIMIT 1))",
        R"(WHERE "_3"."id" = "_1"."farm_id")"},
       {}},
      {"/rest/v1/beans?select=name,roasts(note)",
       {R"((SELECT coalesce(pg_catalog.json_agg("_2"), '[]') FROM (SELECT "_1"."note" AS "note" FROM "public"."roasts" AS "_1" WHERE "_0"."id" = "_1"."bean_id") AS "_2") AS "roasts")"},
       {}},
      {"/rest/v1/beans?select=name,roasts(note)&roasts.order=note.desc.nullslast,id",
       {R"(WHERE "_0"."id" = "_1"."bean_id" ORDER BY "_1"."note" DESC NULLS LAST, "_1"."id" ASC) AS "_2")"},
       {}},
      {"/rest/v1/beans?select=name,r:roasts(note)&r.order=id.desc&order=name",
       {R"(WHERE "_0"."id" = "_1"."bean_id" ORDER BY "_1"."id" DESC) AS "_2") AS "r")",
        R"(ORDER BY "_0"."name" ASC)"},
       {}},
      {"/rest/v1/beans?select=name,r:roasts(note)&roasts.order=note.nullsfirst",
       {R"(ORDER BY "_1"."note" ASC NULLS FIRST) AS "_2") AS "r")"},
       {}},
      {"/rest/v1/farms?select=name,beans(name,roasts(note))&beans.roasts.order=note.desc&beans.order=name",
       {R"(WHERE "_1"."id" = "_3"."bean_id" ORDER BY "_3"."note" DESC) AS "_4")",
        R"(WHERE "_0"."id" = "_1"."farm_id" ORDER BY "_1"."name" ASC) AS "_2")"},
       {}},
      {"/rest/v1/beans?select=name,roasts!inner(note)",
       {R"(WHERE EXISTS (SELECT 1 FROM "public"."roasts" AS)"},
       {}},
  };
  // For select=id,beans(name,farms(name)) beans takes _1 and _2 and farms _3 and _4, so the farms
  // join reads "_3"."id" = "_1"."farm_id"; an embed's order lands inside its subquery before the
  // row alias closes it.
  for (const auto& c : cases) {
    auto built = build(http::verb::get, c.target);
    ASSERT_TRUE(built.plan.ok()) << c.target << ": " << built.plan.error().message;
    for (const auto& fragment : c.fragments)
      EXPECT_NE(built.statement.sql.find(fragment), std::string::npos)
          << c.target << "\nwanted: " << fragment << "\nin: " << built.statement.sql;
    EXPECT_EQ(params_of(built.statement), c.params) << c.target;
  }
}

TEST(SqlBuilder, CountsWithTheSameFiltersAndSingleAnswersOneObject) {
  // count=exact adds the count subquery and single=true sets the object Accept header.
  auto counted = build(http::verb::get, "/rest/v1/roasts?note=eq.x&limit=1", "", "count=exact", true);
  ASSERT_TRUE(counted.plan.ok());
  const std::string& sql = counted.statement.sql;
  // The count repeats the page's filter with the same $1 but without limit 1.
  EXPECT_NE(
      sql.find(
          R"((SELECT pg_catalog.count(*) FROM "public"."roasts" AS "_0" WHERE "_0"."note" = $1) AS total)"),
      std::string::npos)
      << sql;
  EXPECT_NE(sql.find("json_agg(\"_r\") -> 0"), std::string::npos) << sql;
}

TEST(SqlBuilder, HostileValuesNeverReachTheText) {
  // Values mixing quotes, parentheses, dollar quoting, identifier text and backslashes.
  const std::vector<std::string> hostile = {"'; drop table roasts; --", "1) or (1=1", "\"_0\".\"id\"",
                                            "$$ x $$", "x\\'y"};
  // Percent-encodes every byte, so a space becomes %20 and the parser receives each value
  // unchanged.
  auto encode = [](const std::string& text) {
    std::string encoded;
    for (unsigned char ch : text) {
      char buf[4];
      // Three characters plus the terminator fit buf.
      std::snprintf(buf, sizeof buf, "%%%02X", ch);
      encoded += buf;
    }
    return encoded;
  };
  for (const auto& value : hostile) {
    std::string escaped;
    for (char ch : value) {
      if (ch == '"' || ch == '\\') escaped += '\\';
      escaped += ch;
    }
    for (const std::string& target : {"/rest/v1/roasts?note=eq." + encode(value),
                                      "/rest/v1/roasts?or=(note.eq.\"" + encode(escaped) + "\")",
                                      "/rest/v1/roasts?note=in.(\"" + encode(escaped) + "\")"}) {
      auto built = build(http::verb::get, target);
      ASSERT_TRUE(built.plan.ok()) << target;
      // The raw text must never appear in the SQL and must arrive as the only parameter.
      EXPECT_EQ(built.statement.sql.find(value), std::string::npos) << target << "\n" << built.statement.sql;
      ASSERT_EQ(built.statement.params.size(), 1u) << target;
      // An in list binds an array literal, so its parameter is not compared with the raw value.
      if (target.find("=in.") == std::string::npos) {
        EXPECT_EQ(*built.statement.params[0], value) << target;
      }
    }
  }
  // A write's body values also travel only as parameters.
  auto patched =
      build(http::verb::patch, "/rest/v1/roasts?id=eq.1", R"({"note":"'; drop table roasts; --"})");
  ASSERT_TRUE(patched.plan.ok());
  EXPECT_EQ(patched.statement.sql.find("drop table"), std::string::npos);
}

TEST(SqlBuilder, NamesOutsideTheCatalogNeverBecomeSql) {
  struct Case {
    http::verb method;
    std::string target;
    std::string body;
    unsigned status;
    std::string code;
  };
  // Unknown columns, tables, relations, functions and arguments, and embed options aimed at
  // something not embedded, must fail planning with the listed status and code; percent-encoded
  // SQL inside a name is just an unknown name.
  const std::vector<Case> cases = {
      {http::verb::get, "/rest/v1/roasts?select=id,note%22%20from%20roasts--", "", 400, "42703"},
      {http::verb::get, "/rest/v1/roasts?order=id%3Bdrop%20table%20roasts", "", 400, "42703"},
      {http::verb::get, "/rest/v1/roasts?%22id%22%3D1--=eq.1", "", 400, "42703"},
      {http::verb::get, "/rest/v1/roasts?or=(nope.eq.1)", "", 400, "42703"},
      {http::verb::get, "/rest/v1/roasts%22%3Bdrop", "", 404, "PGRST205"},
      {http::verb::get, "/rest/v1/pg_authid", "", 404, "PGRST205"},
      {http::verb::get, "/rest/v1/roasts?select=id,farms(name)", "", 400, "PGRST200"},
      {http::verb::get, "/rest/v1/roasts?select=id,beans(nope)", "", 400, "42703"},
      {http::verb::get, "/rest/v1/beans?select=name,roasts(note)&roasts.order=nope", "", 400, "42703"},
      {http::verb::get, "/rest/v1/beans?select=name,roasts(note)&roasts.order=name", "", 400, "42703"},
      {http::verb::get, "/rest/v1/beans?select=name,roasts(note)&farms.order=id", "", 400, "PGRST108"},
      {http::verb::get, "/rest/v1/beans?select=name&roasts.order=id", "", 400, "PGRST108"},
      {http::verb::get, "/rest/v1/farms?select=beans(name)&beans.roasts.order=id", "", 400, "PGRST108"},
      {http::verb::post, "/rest/v1/rpc/my_beans?roasts.order=id", R"({"p_prefix":"x"})", 400, "PGRST100"},
      {http::verb::post, "/rest/v1/roasts", R"({"note":"x","is_admin":true})", 400, "PGRST204"},
      {http::verb::post, "/rest/v1/roasts?on_conflict=nope", R"({"note":"x"})", 400, "42703"},
      {http::verb::post, "/rest/v1/rpc/add_one", R"({"z":1})", 404, "PGRST202"},
      {http::verb::post, "/rest/v1/rpc/add_one", R"({"y":1})", 404, "PGRST202"},
      {http::verb::post, "/rest/v1/rpc/pg_sleep", R"({"seconds":1})", 404, "PGRST202"},
  };
  for (const auto& c : cases) {
    // merge-duplicates is sent only where the target names on_conflict.
    auto built =
        build(c.method, c.target, c.body,
              c.target.find("on_conflict") != std::string::npos ? "resolution=merge-duplicates" : "");
    ASSERT_FALSE(built.plan.ok()) << c.target;
    EXPECT_EQ(built.plan.error().status, c.status) << c.target;
    EXPECT_EQ(built.plan.error().code, c.code) << c.target;
  }
}

TEST(SqlBuilder, WritesInsertsUpsertsUpdatesAndDeletes) {
  struct Case {
    std::string name;
    http::verb method;
    std::string target, body, prefer;
    std::vector<std::string> fragments;
    bool bare;
  };
  // bare is true exactly where no representation is asked for. The ignore case names no
  // on_conflict, yet ON CONFLICT ("id") appears, matching roasts' key list. missing=default gives
  // tags its default and note NULL. In the update the body is $1 and the id filter $2.
  const std::vector<Case> cases = {
      {"insert, minimal",
       http::verb::post,
       "/rest/v1/roasts",
       R"({"note":"a"})",
       "",
       {R"(INSERT INTO "public"."roasts" AS "_0" ("note") SELECT "_b"."note" FROM pg_catalog.json_populate_recordset(NULL::"public"."roasts", $1::json) AS "_b")"},
       true},
      {"insert, representation",
       http::verb::post,
       "/rest/v1/roasts?select=id,beans(name)",
       R"([{"note":"a"},{"bean_id":1}])",
       "return=representation",
       {R"(WITH "pgrst_source" AS (INSERT INTO "public"."roasts" AS "_0" ("note", "bean_id"))",
        R"(RETURNING "_0".*))", R"(FROM "pgrst_source" AS "_0")"},
       false},
      {"upsert merge",
       http::verb::post,
       "/rest/v1/roasts?on_conflict=id",
       R"({"id":"x","note":"a"})",
       "resolution=merge-duplicates",
       {R"(ON CONFLICT ("id") DO UPDATE SET "id" = EXCLUDED."id", "note" = EXCLUDED."note")"},
       true},
      {"upsert ignore on the primary key",
       http::verb::post,
       "/rest/v1/roasts",
       R"({"id":"x"})",
       "resolution=ignore-duplicates",
       {R"(ON CONFLICT ("id") DO NOTHING)"},
       true},
      {"missing default",
       http::verb::post,
       "/rest/v1/roasts?columns=note,tags",
       R"([{"note":"a"}])",
       "missing=default",
       {R"(CASE WHEN ("_e".j -> 'tags') IS NOT NULL THEN "_b"."tags" ELSE ('{}'::text[]) END)",
        R"(CASE WHEN ("_e".j -> 'note') IS NOT NULL THEN "_b"."note" ELSE NULL END)"},
       true},
      {"update",
       http::verb::patch,
       "/rest/v1/roasts?id=eq.1",
       R"({"note":"b"})",
       "return=representation",
       {R"(UPDATE "public"."roasts" AS "_0" SET "note" = "_b"."note" FROM pg_catalog.json_populate_record(NULL::"public"."roasts", $1::json) AS "_b" WHERE "_0"."id" = $2 RETURNING)"},
       false},
      {"delete",
       http::verb::delete_,
       "/rest/v1/roasts?note=eq.x",
       "",
       "",
       {R"(DELETE FROM "public"."roasts" AS "_0" WHERE "_0"."note" = $1)"},
       true},
  };
  for (const auto& c : cases) {
    auto built = build(c.method, c.target, c.body, c.prefer);
    ASSERT_TRUE(built.plan.ok()) << c.name << ": " << built.plan.error().message;
    for (const auto& fragment : c.fragments)
      EXPECT_NE(built.statement.sql.find(fragment), std::string::npos)
          << c.name << "\nwanted: " << fragment << "\nin: " << built.statement.sql;
    EXPECT_EQ(built.statement.bare, c.bare) << c.name;
    // Every POST's first parameter must parse as a JSON array, single-object bodies included.
    if (c.method == http::verb::post) {
      EXPECT_TRUE(nlohmann::json::parse(*built.statement.params.at(0)).is_array()) << c.name;
    }
  }
}

TEST(SqlBuilder, CallsFunctionsWithNamedTypedArguments) {
  // A GET call's query arguments arrive as a JSON object of strings, typed by the "x" integer
  // definition.
  auto scalar = build(http::verb::get, "/rest/v1/rpc/add_one?x=41");
  ASSERT_TRUE(scalar.plan.ok());
  EXPECT_NE(
      scalar.statement.sql.find(
          R"(SELECT "public"."add_one"("x" := "_a"."x") AS "v" FROM pg_catalog.json_to_record($1::json) AS "_a"("x" integer))"),
      std::string::npos)
      << scalar.statement.sql;
  EXPECT_EQ(params_of(scalar.statement), std::vector<std::string>{R"({"x":"41"})"});

  // The set-returning function goes into FROM after the argument record, and the limit binds the
  // second parameter.
  auto set = build(http::verb::post, "/rest/v1/rpc/my_beans?limit=2", R"({"p_prefix":"K"})");
  ASSERT_TRUE(set.plan.ok());
  EXPECT_NE(set.statement.sql.find(
                R"(CROSS JOIN LATERAL "public"."my_beans"("p_prefix" := "_a"."p_prefix") AS "_f")"),
            std::string::npos)
      << set.statement.sql;
  EXPECT_EQ(params_of(set.statement), (std::vector<std::string>{R"({"p_prefix":"K"})", "2"}));
}

}  // namespace
}  // namespace crema::cloud

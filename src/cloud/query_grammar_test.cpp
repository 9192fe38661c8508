/*
 * Runs gtest cases over the query grammar parsers and over parse_api_request. Grammar cases
 * compare results through two describe helpers that render a parse as a compact string, so each
 * expectation fits on one line. Request cases build HTTP requests with make_request and run them
 * through parse, which splits the target as the gateway would. Both kinds cover accepted inputs
 * and refused ones, and for refusals they check the error code and HTTP status.
 */
#include "query_grammar.hpp"

#include <gtest/gtest.h>

#include "api_request.hpp"

namespace crema::cloud {
namespace {

// A compact rendering of a condition tree, so a case states its expected parse in one line.
std::string describe(const Condition& c) {
  // A leaf renders as "column [not ]op value", with in values joined by | in brackets, such as "id
  // in [1|2|3]". A group renders as "[not ]and(...)" or "[not ]or(...)".
  if (c.leaf) {
    const Filter& f = *c.leaf;
    std::string value = f.op == FilterOp::in ? "[" : f.value;
    if (f.op == FilterOp::in) {
      for (size_t i = 0; i < f.values.size(); ++i) value += (i ? "|" : "") + f.values[i];
      value += "]";
    }
    return f.column + (f.negated ? " not " : " ") + std::string(filter_op_name(f.op)) + " " + value;
  }
  std::string out = std::string(c.negated ? "not " : "") + (c.is_or ? "or(" : "and(");
  for (size_t i = 0; i < c.children.size(); ++i) out += (i ? ", " : "") + describe(c.children[i]);
  return out + ")";
}

// Renders items as alias=name!hint!inner(children), for example "id,bean=beans!bean_id(*)".
std::string describe(const std::vector<SelectItem>& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    const auto& item = items[i];
    out += i ? "," : "";
    if (item.kind == SelectItem::Kind::star) {
      out += "*";
      continue;
    }
    if (!item.alias.empty()) out += item.alias + "=";
    out += item.name;
    if (!item.hint.empty()) out += "!" + item.hint;
    if (item.inner) out += "!inner";
    if (item.kind == SelectItem::Kind::embed) out += "(" + describe(item.children) + ")";
  }
  return out;
}

TEST(QueryGrammar, ParsesFilters) {
  struct Case {
    std::string column, text, expected;
  };
  // These cases show that only the first dot splits operator from value, that * becomes %, and
  // that %25 stays undecoded. They also show is values being lowercased, quoted in items keeping
  // their commas, an empty value being accepted, and SQL-looking text being kept as a plain value.
  const std::vector<Case> cases = {
      {"id", "eq.3", "id eq 3"},
      {"note", "neq.a.b", "note neq a.b"},
      {"score", "gte.5", "score gte 5"},
      {"note", "like.*a*", "note like %a%"},
      {"note", "ilike.%25x", "note ilike %25x"},
      {"deleted_at", "is.null", "deleted_at is null"},
      {"done", "is.TRUE", "done is true"},
      {"deleted_at", "not.is.null", "deleted_at not is null"},
      {"id", "in.(1,2,3)", "id in [1|2|3]"},
      {"name", R"q(in.("a,b",c))q", "name in [a,b|c]"},
      {"name", "in.()", "name in []"},
      {"tags", "cs.{x,y}", "tags cs {x,y}"},
      {"note", "eq.", "note eq "},
      {"note", "eq.'; drop table x; --", "note eq '; drop table x; --"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_filter(c.column, c.text);
    ASSERT_TRUE(parsed.ok()) << c.text << ": " << parsed.error().message;
    Condition leaf;
    leaf.leaf = parsed.value();
    EXPECT_EQ(describe(leaf), c.expected) << c.text;
  }
}

TEST(QueryGrammar, RefusesUnknownOperatorsAndBadValues) {
  // Refused for these reasons: no dot, unknown operators fts and sql, is.maybe, an in list without
  // parentheses, and an unterminated quote. Each gives status 400 and PGRST100.
  for (std::string text : {"eq", "fts.word", "is.maybe", "in.1,2", R"q(in.("a,b))q", "sql.1=1"}) {
    auto parsed = parse_filter("c", text);
    ASSERT_FALSE(parsed.ok()) << text;
    EXPECT_EQ(parsed.error().code, "PGRST100") << text;
    EXPECT_EQ(parsed.error().status, 400u) << text;
  }
}

TEST(QueryGrammar, ParsesLogicTrees) {
  struct Case {
    bool is_or, negated;
    std::string text, expected;
  };
  // The third case shows the caller's negated flag rendering as "not and" and a nested not.or. The
  // fifth shows quoted values keeping commas and parentheses.
  const std::vector<Case> cases = {
      {true, false, "(a.eq.1,b.gt.2)", "or(a eq 1, b gt 2)"},
      {true, false, "(a.eq.1,and(b.gt.2,c.is.null))", "or(a eq 1, and(b gt 2, c is null))"},
      {false, true, "(a.eq.1,not.or(b.lt.0,b.gt.9))", "not and(a eq 1, not or(b lt 0, b gt 9))"},
      {true, false, "(a.not.eq.1,b.in.(1,2))", "or(a not eq 1, b in [1|2])"},
      {true, false, R"q((note.eq."x,y)",note.eq."a)b"))q", "or(note eq x,y), note eq a)b)"},
      {true, false, "( a.eq.1 , b.eq.2 )", "or(a eq 1, b eq 2)"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_logic(c.is_or, c.negated, c.text);
    ASSERT_TRUE(parsed.ok()) << c.text << ": " << parsed.error().message;
    EXPECT_EQ(describe(parsed.value()), c.expected) << c.text;
  }
  // Refused: no outer parentheses, unclosed, an extra ')', an empty group, a leaf without
  // operator, an unclosed nested group, and a trailing comma.
  for (std::string bad : {"a.eq.1", "(a.eq.1", "(a.eq.1))", "()", "(a)", "(and(a.eq.1)", "(a.eq.1,)"}) {
    EXPECT_FALSE(parse_logic(true, false, bad).ok()) << bad;
  }
}

TEST(QueryGrammar, ParsesSelectWithEmbedding) {
  struct Case {
    std::string text, expected;
  };
  // Covers trimmed spaces, colon aliases, hints with aliases, !inner, nested embeds, quoted names
  // with spaces, and an empty embed.
  const std::vector<Case> cases = {
      {"*", "*"},
      {"id,note", "id,note"},
      {"id, note ", "id,note"},
      {"title:note,id", "title=note,id"},
      {"id,beans(name,origin)", "id,beans(name,origin)"},
      {"id,bean:beans!bean_id(*)", "id,bean=beans!bean_id(*)"},
      {"id,beans!inner(name)", "id,beans!inner(name)"},
      {"*,beans(*,farms(name))", "*,beans(*,farms(name))"},
      {R"q("odd name",id)q", "odd name,id"},
      {"beans()", "beans()"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_select(c.text);
    ASSERT_TRUE(parsed.ok()) << c.text << ": " << parsed.error().message;
    EXPECT_EQ(describe(parsed.value()), c.expected) << c.text;
  }
  for (std::string bad : {"", "id,", "beans(name", "id::text", "...beans(name)", "a)b", "id!hint", "x(y)z"}) {
    EXPECT_FALSE(parse_select(bad).ok()) << bad;
  }
}

TEST(QueryGrammar, ParsesOrderTerms) {
  auto parsed = parse_order("created_at.desc.nullslast,id,name.asc.nullsfirst");
  ASSERT_TRUE(parsed.ok());
  const auto& t = parsed.value();
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0].column, "created_at");
  EXPECT_TRUE(t[0].descending);
  EXPECT_EQ(t[0].nulls_first, false);
  EXPECT_FALSE(t[1].descending);
  EXPECT_FALSE(t[1].nulls_first.has_value());
  EXPECT_EQ(t[2].nulls_first, true);
  // Refused or passed through: an unknown modifier, a semicolon in the column, an embed-style
  // column and empty text.
  for (std::string bad : {"id.sideways", "id;drop", "beans(name).asc", ""}) {
    auto result = parse_order(bad);
    // This passes when parsing fails or when the ';' stays inside the column name. "id;drop"
    // parses as one column, since identifier stops only at ".,()".
    EXPECT_FALSE(result.ok() && result.value().front().column.find(';') == std::string::npos) << bad;
  }
}

// The 11 is HTTP/1.1. A content type is set only with a body, so the no-body cases send none.
Request make_request(http::verb method, std::string target, std::string body = "") {
  Request request{method, target, 11};
  if (!body.empty()) {
    request.set(http::field::content_type, "application/json");
    request.body() = std::move(body);
  }
  return request;
}

ApiResult<ApiRequest> parse(const Request& request) {
  std::string_view target = sv(request.target());
  auto mark = target.find('?');
  // Strips the "/rest/v1" prefix and splits at '?'. With no '?', mark is npos, so the length
  // becomes npos minus the prefix size and substr takes the rest of the target.
  std::string_view path =
      target.substr(std::string_view("/rest/v1").size(), mark - std::string_view("/rest/v1").size());
  return parse_api_request(request, path, mark == std::string_view::npos ? "" : target.substr(mark + 1));
}

// The select value is percent-encoded, with %2C for commas and %28/%29 for parentheses. The object
// Accept header sets single_object, and apikey is not counted as a filter, which leaves two
// filters. The ilike value %25a%25 arrives as %a%.
TEST(ApiRequestParse, ReadsTheRequestsSupabaseJsSends) {
  auto request =
      make_request(http::verb::get,
                   "/rest/v1/roasts?select=id%2Cnote%2Cbeans%28name%29&owner=eq.u1&order=created_at.desc"
                   "&offset=0&limit=10&note=ilike.%25a%25&apikey=k");
  request.set(http::field::accept, "application/vnd.pgrst.object+json");
  request.set(http::field::prefer, "count=exact");
  auto parsed = parse(request);
  ASSERT_TRUE(parsed.ok()) << parsed.error().message;
  const ApiRequest& api = parsed.value();
  EXPECT_EQ(api.action, Action::read);
  EXPECT_EQ(api.target, "roasts");
  EXPECT_EQ(describe(api.select), "id,note,beans(name)");
  ASSERT_EQ(api.filters.size(), 2u);
  EXPECT_EQ(describe(api.filters[0]), "owner eq u1");
  EXPECT_EQ(describe(api.filters[1]), "note ilike %a%");
  EXPECT_EQ(api.limit, 10);
  EXPECT_EQ(api.offset, 0);
  EXPECT_TRUE(api.single_object);
  EXPECT_TRUE(api.prefer.count_exact);
}

TEST(ApiRequestParse, ReadsWritesAndCalls) {
  // The upsert sends quoted names in columns and three Prefer entries with uneven spacing. The GET
  // call yields a read-only call whose argument is the string "41", while the POST call reads 41
  // from its JSON body.
  auto upsert =
      make_request(http::verb::post, "/rest/v1/roasts?on_conflict=id&columns=%22id%22%2C%22note%22&select=*",
                   R"([{"id":1,"note":"a"},{"id":2}])");
  upsert.set(http::field::prefer, "resolution=merge-duplicates, return=representation,missing=default");
  auto parsed = parse(upsert);
  ASSERT_TRUE(parsed.ok()) << parsed.error().message;
  EXPECT_EQ(parsed.value().action, Action::insert);
  EXPECT_EQ(parsed.value().on_conflict, std::vector<std::string>{"id"});
  EXPECT_EQ(parsed.value().columns, (std::vector<std::string>{"id", "note"}));
  EXPECT_EQ(parsed.value().prefer.resolution, Resolution::merge_duplicates);
  EXPECT_EQ(parsed.value().prefer.return_pref, ReturnPreference::representation);
  EXPECT_TRUE(parsed.value().prefer.missing_default);

  auto call = parse(make_request(http::verb::get, "/rest/v1/rpc/add_one?x=41"));
  ASSERT_TRUE(call.ok());
  EXPECT_EQ(call.value().action, Action::call);
  EXPECT_EQ(call.value().query_args.at("x"), "41");
  EXPECT_TRUE(call.value().read_only);

  auto post_call = parse(make_request(http::verb::post, "/rest/v1/rpc/add_one", R"({"x":41})"));
  ASSERT_TRUE(post_call.ok());
  EXPECT_FALSE(post_call.value().read_only);
  EXPECT_EQ(post_call.value().body["x"], 41);
}

TEST(ApiRequestParse, RefusesWhatPostgrestRefuses) {
  auto other_schema = make_request(http::verb::get, "/rest/v1/roasts");
  other_schema.set("Accept-Profile", "private");
  auto text_body = make_request(http::verb::post, "/rest/v1/roasts", "a,b");
  text_body.set(http::field::content_type, "text/csv");
  struct Case {
    std::string name;
    Request request;
    unsigned status;
    std::string code;
  };
  // Each refused request is listed with the HTTP status and code it must produce.
  const std::vector<Case> cases = {
      {"malformed json", make_request(http::verb::post, "/rest/v1/roasts", R"({"note":)"), 400, "PGRST102"},
      {"json scalar", make_request(http::verb::post, "/rest/v1/roasts", "42"), 400, "PGRST102"},
      {"array for patch", make_request(http::verb::patch, "/rest/v1/roasts?id=eq.1", "[{}]"), 400,
       "PGRST102"},
      {"no body for insert", make_request(http::verb::post, "/rest/v1/roasts"), 400, "PGRST102"},
      {"text body", text_body, 415, "PGRST107"},
      {"other schema", other_schema, 406, "PGRST106"},
      {"negative limit", make_request(http::verb::get, "/rest/v1/roasts?limit=-1"), 400, "PGRST100"},
      {"limit not a number", make_request(http::verb::get, "/rest/v1/roasts?limit=1;drop"), 400, "PGRST100"},
      {"bad select", make_request(http::verb::get, "/rest/v1/roasts?select=id,(x"), 400, "PGRST100"},
      {"nested path", make_request(http::verb::get, "/rest/v1/roasts/1"), 404, "PGRST125"},
      {"put", make_request(http::verb::put, "/rest/v1/roasts", "{}"), 405, "PGRST117"},
      {"delete on rpc", make_request(http::verb::delete_, "/rest/v1/rpc/f"), 405, "PGRST117"},
  };
  for (const auto& c : cases) {
    auto parsed = parse(c.request);
    ASSERT_FALSE(parsed.ok()) << c.name;
    EXPECT_EQ(parsed.error().status, c.status) << c.name;
    EXPECT_EQ(parsed.error().code, c.code) << c.name;
  }
}

}  // namespace
}  // namespace crema::cloud

/*
 * Builds the account service's route handlers. The constructor wires one configuration, database
 * wrapper, token issuer and set of services into each other. Each handler forwards to one service
 * through a lambda that captures this.
 */
#include "accounts_routes.hpp"

#include "browser_session.hpp"

namespace crema::cloud {
namespace {

// Adds the origins of the web URL and of this server's API URL to trusted_origins. A URL whose
// origin_of is empty adds nothing, and repeats collapse in the set.
AccountsConfig with_web_origin(AccountsConfig config, const std::string& api_url) {
  for (const std::string& url : {config.web_url, api_url}) {
    std::string origin = origin_of(url);
    if (!origin.empty()) config.trusted_origins.insert(origin);
  }
  return config;
}

}  // namespace

// Members initialize in declaration order, so config_ uses api_url before auth_ moves it. The
// services get the widened config_, not the raw argument.
AccountsRoutes::AccountsRoutes(AccountsConfig config, std::string api_url, PgPool& pool,
                               std::filesystem::path storage_root,
                               std::unique_ptr<OrderChannelService> channels)
    : config_(with_web_origin(std::move(config), api_url)),
      db_(pool),
      store_(db_),
      tokens_(config_.jwt_secret, config_.access_token_ttl_s),
      callers_(config_, tokens_, store_),
      channels_(channels ? std::move(channels) : std::make_unique<UnreachableOrderChannels>()),
      auth_(config_, std::move(api_url), store_, tokens_),
      storage_(std::move(storage_root)),
      api_(config_, db_, callers_, *channels_) {}

RouteHandler AccountsRoutes::auth() {
  // Only the auth service receives the query string.
  return [this](const Request& r, std::string_view path, std::string_view query) {
    return auth_.handle(r, path, query);
  };
}

RouteHandler AccountsRoutes::storage() {
  return
      [this](const Request& r, std::string_view path, std::string_view) { return storage_.handle(r, path); };
}

RouteHandler AccountsRoutes::api() {
  return [this](const Request& r, std::string_view path, std::string_view) { return api_.handle(r, path); };
}

}  // namespace crema::cloud

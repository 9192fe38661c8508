// The three routes this folder adds to crema-cloud — /auth/v1, /storage/v1 and /api — built over the
// gateway's connection pool. The object owns every service behind them and must outlive the router.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "access_tokens.hpp"
#include "account_store.hpp"
#include "accounts_config.hpp"
#include "api_caller.hpp"
#include "auth_service.hpp"
#include "order_channels.hpp"
#include "pg_pool.hpp"
#include "public_storage.hpp"
#include "router.hpp"
#include "service_db.hpp"
#include "web_api.hpp"

namespace crema::cloud {

class AccountsRoutes {
 public:
  // `api_url`: this server's public base address (for mailed links). `channels`: the outside order service;
  // null means none is reachable.
  AccountsRoutes(AccountsConfig config, std::string api_url, PgPool& pool, std::filesystem::path storage_root,
                 std::unique_ptr<OrderChannelService> channels = nullptr);

  RouteHandler auth();     // for prefix /auth/v1
  RouteHandler storage();  // for prefix /storage/v1
  RouteHandler api();      // for prefix /api

 private:
  AccountsConfig config_;
  ServiceDb db_;
  AccountStore store_;
  TokenIssuer tokens_;
  ApiCallers callers_;
  std::unique_ptr<OrderChannelService> channels_;
  AuthService auth_;
  PublicStorage storage_;
  WebApi api_;
};

}  // namespace crema::cloud

// Command-line flags of crema-cloud (see README.md); the program takes no configuration file.
#pragma once

#include <string>
#include <vector>

#include "rate_limits.hpp"
#include "result.hpp"
#include "trusted_proxies.hpp"

namespace crema::cloud {

struct Options {
  std::string command = "serve";  // serve | anon-key | service-key
  std::string listen = "127.0.0.1";
  unsigned port = 54321;
  std::string db;
  unsigned pool_size = 8;
  std::string jwt_secret_file;
  std::string site;
  std::string web_url;  // the web site's base address (invitation and recovery links); default: this server
  std::string storage_root;  // folder holding the public buckets (downloads/…)
  std::vector<std::string> cors_origins;
  size_t max_body_bytes = 10 * 1024 * 1024;
  int statement_timeout_ms = 10000;
  unsigned read_timeout_s = 30;
  unsigned realtime_heartbeat_timeout_ms = 60000;  // a realtime client silent this long is dropped
  size_t realtime_queue_frames = 256;              // outbound frames a realtime client may have waiting
  size_t realtime_queue_bytes = 8 * 1024 * 1024;   // and the bytes they may add up to
  size_t realtime_connections_per_address = 1000;  // open realtime sockets from one client address
  RateLimits limits;                               // per client address
  TrustedProxies trusted_proxies;                  // peers whose X-Forwarded-For names the client

  // Settings only the test suites use; crema-cloud refuses them unless started with --test-mode.
  bool test_mode = false;
  unsigned refresh_grace_s = 10;     // a used refresh token yields another child this long
  bool fake_order_channels = false;  // a stand-in outside order service answering fixed orders
};

Result<Options> parse_options(const std::vector<std::string>& args);

std::string usage();

// The signing secret from its file, trailing whitespace removed; at least 32 bytes.
Result<std::string> read_secret_file(const std::string& path);

}  // namespace crema::cloud

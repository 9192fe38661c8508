// The companion bridge process: spawned once at start-up beside the host, killed at exit. The handle sits
// behind a lock held only to swap it. This file starts and stops the process; the host prints the lines.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <mutex>
#include <optional>

#include "result.hpp"

namespace crema::host {

inline constexpr char kBridgeStartedLine[] = "[CremaBridge] 내장 브릿지 sidecar 기동됨 (ws://localhost:8765)";
inline constexpr char kBridgeStoppedLine[] = "[CremaBridge] 앱 종료 — 내장 브릿지 종료됨";
inline constexpr char kBridgeLoadFailed[] = "[CremaBridge] sidecar 로드 실패: ";
inline constexpr char kBridgeSpawnFailed[] = "[CremaBridge] sidecar 기동 실패: ";

// `crema-bridge` in the folder of the running executable; the error is the full load-failure line.
Result<std::filesystem::path> resolve_bridge_executable();
Result<std::filesystem::path> resolve_bridge_executable(const std::filesystem::path& host_executable);

class BridgeChild {
 public:
  BridgeChild() = default;
  ~BridgeChild() { stop(); }
  BridgeChild(const BridgeChild&) = delete;
  BridgeChild& operator=(const BridgeChild&) = delete;

  // No arguments; the host's environment plus CREMA_BRIDGE_EMBEDDED=1; stdin from /dev/null, output
  // discarded. The child is also killed by the kernel if the host dies without reaching stop(). The error is
  // the full spawn-failure line.
  Result<pid_t> start(const std::filesystem::path& executable);

  // Kills and reaps the child; true when there was one.
  bool stop();

  std::optional<pid_t> pid() const;

 private:
  mutable std::mutex mutex_;
  std::optional<pid_t> pid_;
};

}  // namespace crema::host

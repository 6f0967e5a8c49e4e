#pragma once

#include <chrono>

namespace testnet {

// While one exists, name lookups of hosts under ".hang.invalid" block in
// the system resolver (the test binary's getaddrinfo stands in front of
// libc's) until it is destroyed, or at the latest after `bound`, so a
// broken test ends instead of hanging the suite. Other names resolve as
// usual.
class HangingLookups {
 public:
  explicit HangingLookups(std::chrono::seconds bound = std::chrono::seconds(60));
  ~HangingLookups();
  HangingLookups(const HangingLookups&) = delete;
  HangingLookups& operator=(const HangingLookups&) = delete;

  int started() const;   // lookups now blocked or once blocked
  int finished() const;  // of those, the ones that have returned
};

}  // namespace testnet

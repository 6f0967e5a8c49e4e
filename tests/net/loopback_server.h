#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testnet {

// A tiny HTTP/1.0 server on 127.0.0.1 for tests: a fixed table of routes,
// bounded in requests and in time, stopping by itself at either bound.
class LoopbackServer {
 public:
  struct Route {
    int status = 200;
    std::string body{};
    std::string location{};       // sent as Location (redirects)
    bool sendLength = true;       // false: no Content-Length, body until close
    int stallAfterBytes = -1;     // >= 0: send that much of the body, then hang
  };

  explicit LoopbackServer(int maxRequests = 64, std::chrono::seconds lifetime = std::chrono::seconds(30));
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  bool started() const { return fd_ >= 0; }
  int port() const { return port_; }
  std::string url(const std::string& path) const;

  void set(const std::string& path, Route route);
  void setBody(const std::string& path, std::string body) { set(path, Route{.body = std::move(body)}); }
  void remove(const std::string& path);

  // Paths requested so far, in order.
  std::vector<std::string> requests() const;
  int count(const std::string& path) const;
  void clearRequests();

  void stop();

 private:
  void serve();
  void handle(int client);

  int fd_ = -1;
  int port_ = 0;
  int maxRequests_;
  std::chrono::steady_clock::time_point deadline_;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::map<std::string, Route> routes_;
  std::vector<std::string> requests_;
  std::thread thread_;
  std::vector<std::thread> clients_;
};

}  // namespace testnet

/*
 * Serves canned replies over HTTP on the loopback address. One thread accepts connections and
 * gives each its own thread, which reads a request, records its path, looks up the route and sends
 * the reply. Routes and recorded paths are shared with the test and guarded by a mutex. Waits on
 * sockets use short polls, so the threads notice a stop or the end of the server's lifetime.
 */
#include "net/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace testnet {

LoopbackServer::LoopbackServer(int maxRequests, std::chrono::seconds lifetime)
    : maxRequests_(maxRequests), deadline_(std::chrono::steady_clock::now() + lifetime) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port, which getsockname then reads back for url().
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 16) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    close(fd);
    return;
  }
  // Set only once every call has succeeded, and before the thread that polls it starts. After a
  // failure there is no thread, and stop() has nothing to join or close.
  fd_ = fd;
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { serve(); });
}

LoopbackServer::~LoopbackServer() { stop(); }

void LoopbackServer::stop() {
  stop_ = true;
  // The accepting thread is joined first because it is the one that adds to clients_; after that
  // the list can be walked without a lock. The listening socket is closed last, when no thread
  // uses it. A second call finds nothing left to do.
  if (thread_.joinable()) thread_.join();
  for (auto& c : clients_) {
    if (c.joinable()) c.join();
  }
  clients_.clear();
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

std::string LoopbackServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void LoopbackServer::set(const std::string& path, Route route) {
  std::lock_guard lock(mutex_);
  routes_[path] = std::move(route);
}

void LoopbackServer::remove(const std::string& path) {
  std::lock_guard lock(mutex_);
  routes_.erase(path);
}

std::vector<std::string> LoopbackServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

int LoopbackServer::count(const std::string& path) const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count(requests_.begin(), requests_.end(), path));
}

void LoopbackServer::clearRequests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

void LoopbackServer::serve() {
  int served = 0;
  while (!stop_ && served < maxRequests_ && std::chrono::steady_clock::now() < deadline_) {
    pollfd p{fd_, POLLIN, 0};
    // Wakes at least every 50 ms to look at the stop flag, the request limit and the deadline
    // again.
    if (::poll(&p, 1, 50) <= 0) continue;
    int client = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    ++served;
    // A thread per connection lets a stalled reply hang without holding up other requests.
    clients_.emplace_back([this, client] { handle(client); });
  }
}

void LoopbackServer::handle(int client) {
  auto alive = [this] { return !stop_ && std::chrono::steady_clock::now() < deadline_; };
  std::string request;
  char buf[2048];
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384 && alive()) {
    pollfd p{client, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    ssize_t n = recv(client, buf, sizeof buf, 0);
    if (n <= 0) break;
    request.append(buf, static_cast<size_t>(n));
  }
  std::string path;
  if (size_t sp = request.find(' '); sp != std::string::npos) {
    size_t end = request.find(' ', sp + 1);
    // For "GET /a.bin HTTP/1.1" the spaces are at 3 and 10, which gives 6 characters, "/a.bin". A
    // request without a space is recorded as an empty path.
    path = request.substr(sp + 1, end == std::string::npos ? std::string::npos : end - sp - 1);
  }
  Route route{.status = 404, .body = "not found"};
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(path);
    // Copies the route under the lock, so that sending can take its time without blocking set() or
    // count().
    if (auto it = routes_.find(path); it != routes_.end()) route = it->second;
  }
  std::string head = "HTTP/1.0 " + std::to_string(route.status) + " X\r\nConnection: close\r\n";
  if (!route.location.empty()) head += "Location: " + route.location + "\r\n";
  // States the full body size even for a stalling route: with 100 bytes and a stall after 10, the
  // client keeps waiting for 90 more.
  if (route.sendLength) head += "Content-Length: " + std::to_string(route.body.size()) + "\r\n";
  head += "\r\n";
  std::string out = head;
  size_t bodyBytes = route.stallAfterBytes >= 0 ? std::min<size_t>(route.body.size(), route.stallAfterBytes)
                                                : route.body.size();
  out.append(route.body, 0, bodyBytes);
  size_t sent = 0;
  while (sent < out.size() && alive()) {
    // MSG_NOSIGNAL makes a send to a closed connection return an error instead of raising SIGPIPE,
    // which would end the test program.
    ssize_t n = send(client, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  if (route.stallAfterBytes >= 0) {
    // Hang with the connection open until the client gives up or we stop.
    while (alive()) {
      pollfd p{client, POLLIN, 0};
      if (::poll(&p, 1, 50) > 0 && recv(client, buf, sizeof buf, 0) <= 0) break;
    }
  }
  shutdown(client, SHUT_RDWR);
  close(client);
}

}  // namespace testnet

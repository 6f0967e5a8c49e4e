// Cross-promotion costs on the main thread: reading a downloaded app list,
// decoding an icon, and the once-a-frame poll of the HTTP system with a
// transfer open.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/media/image_decode.h"
#include "engine/net/http.h"
#include "game/promo/cross_promo_descriptor.h"

namespace {

void BM_ParseDescriptor(benchmark::State& state) {
  nlohmann::json apps = nlohmann::json::array();
  for (int i = 0; i < state.range(0); ++i) {
    apps.push_back({{"AppTitle", "App " + std::to_string(i)},
                    {"IconUrl", "https://promo.example/icon" + std::to_string(i) + ".png"},
                    {"Id", "com.maker.app" + std::to_string(i)}});
  }
  const std::string text = nlohmann::json{{"Version", 7}, {"AppsList-Android", apps}}.dump();
  for (auto _ : state) benchmark::DoNotOptimize(game::promo::parseResponse(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseDescriptor)->Arg(5)->Arg(64);

// A 256x256 icon with some detail, as PNG and as JPEG.
void BM_DecodeIcon(benchmark::State& state) {
  sl::media::Pixels p{256, 256, std::vector<uint8_t>(256 * 256 * 4)};
  for (size_t i = 0; i < p.rgba.size(); ++i) p.rgba[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
  const auto bytes = state.range(0) ? sl::media::encodeJpeg(p) : sl::media::encodePng(p);
  for (auto _ : state) benchmark::DoNotOptimize(sl::media::decodeImage(bytes));
  state.SetLabel(state.range(0) ? "jpeg" : "png");
}
BENCHMARK(BM_DecodeIcon)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The frame's poll while a download waits on a loopback server that takes
// the connection and never answers.
void BM_HttpPollOpenTransfer(benchmark::State& state) {
  sl::log::setQuiet(true);
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  listen(fd, 4);
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  {
    sl::Engine engine;
    engine.platform().setReachable(true);
    auto& http = sl::net::Http::of(engine);
    auto get = http.get("http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/x", sl::net::optionsFor("http://x/"));
    for (int i = 0; i < 20; ++i) http.poll();  // connected and sent
    for (auto _ : state) http.poll();
    state.SetLabel(get.done() ? "transfer ended: " + get.error() : "transfer open");
  }
  close(fd);
}
BENCHMARK(BM_HttpPollOpenTransfer)->Unit(benchmark::kMicrosecond);

}  // namespace

/*
 * Keeps a table from key strings to pixel entries, so a picture can be found by name alone. A
 * LivePicture enters itself when constructed and leaves when destroyed; publish() raises the
 * version that tells readers the pixels changed.
 */
#include "engine/media/live_picture.h"

#include <map>

namespace sl::media {

namespace {

// Main thread only, like everything the renderer touches.
std::map<std::string, std::shared_ptr<LivePicture::Entry>, std::less<>>& board() {
  static std::map<std::string, std::shared_ptr<LivePicture::Entry>, std::less<>> b;
  return b;
}
// Numbers are not reused, so an old key does not find a newer picture.
uint64_t nextId = 1;

}  // namespace

LivePicture::LivePicture() : key_("live/" + std::to_string(nextId++)), entry_(std::make_shared<Entry>()) {
  board()[key_] = entry_;
}

LivePicture::~LivePicture() { board().erase(key_); }

void LivePicture::set(Pixels pixels) {
  entry_->pixels = std::move(pixels);
  publish();
}

Pixels& LivePicture::edit() { return entry_->pixels; }
void LivePicture::publish() { ++entry_->version; }
const Pixels& LivePicture::pixels() const { return entry_->pixels; }
uint64_t LivePicture::version() const { return entry_->version; }

const LivePicture::Entry* LivePicture::find(const std::string& key) {
  auto it = board().find(key);
  return it == board().end() ? nullptr : it->second.get();
}

}  // namespace sl::media

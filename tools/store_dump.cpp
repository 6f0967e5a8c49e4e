// store_dump PATH: prints a saved store as one JSON object, for players and
// testers. Opens the file read-only: a damaged file is reported, not moved.
#include <cstdio>
#include <string>

#include "engine/core/log.h"
#include "engine/store/pref_store.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: store_dump PATH\n");
    return 2;
  }
  sl::PrefStore store;
  sl::PrefStore::OpenResult result = store.open(argv[1], sl::PrefStore::Access::ReadOnly);
  if (!result) {
    std::fprintf(stderr, "store_dump: %s\n", result.error.c_str());
    return 1;
  }
  std::string json = store.toJson();
  std::printf("%s\n", json.c_str());
  return 0;
}

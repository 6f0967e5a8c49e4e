/*
 * Creates a uniquely named folder under the system's temp directory, builds file paths in it and
 * reads or writes whole files as raw bytes.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// A fresh folder per test, removed afterwards.
class StoreTestDir {
 public:
  StoreTestDir() {
    // mkdtemp overwrites the six X's in place, so it needs this writable, null-terminated buffer.
    std::string pattern = (std::filesystem::temp_directory_path() / "stuntline-store-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
  }
  ~StoreTestDir() {
    // With an error code, a failed removal doesn't throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string path(const std::string& name = "prefs.db") const { return dir_ + "/" + name; }
  const std::string& dir() const { return dir_; }

  static std::string read(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static void write(const std::string& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  }

 private:
  std::string dir_;
};

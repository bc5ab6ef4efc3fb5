// What the settings benchmarks share: their command line, the scratch device root, the floor write.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

struct BenchArgs {
  std::string base = std::filesystem::temp_directory_path().string();
  int rounds = 5;
  int perRound = 20;
};

// [--dir FOLDER] [--rounds N] [--iterations N]; nothing, with *exitCode set, for --help or a bad option.
inline std::optional<BenchArgs> ParseBenchArgs(int argc, char** argv, const char* program, BenchArgs args,
                                               int* exitCode) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--dir" && i + 1 < argc) {
      args.base = argv[++i];
    } else if (a == "--rounds" && i + 1 < argc) {
      args.rounds = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--iterations" && i + 1 < argc) {
      args.perRound = std::max(1, std::atoi(argv[++i]));
    } else {
      std::printf("usage: %s [--dir FOLDER] [--rounds N] [--iterations N]\n", program);
      *exitCode = a == "--help" || a == "--version" ? 0 : 2;
      return std::nullopt;
    }
  }
  return args;
}

// A fresh folder under base named prefix-XXXXXX, with the unit's settings folder in it; "" on failure.
inline std::string MakeBenchRoot(const std::string& base, const std::string& prefix) {
  std::string root = base + "/" + prefix + "-XXXXXX";
  if (::mkdtemp(root.data()) == nullptr) {
    std::perror("mkdtemp");
    return "";
  }
  std::filesystem::create_directories(root + "/NandFlash/VAQFuns");
  return root;
}

// The floor of a save: one durable replace (write a temporary, fsync, rename, fsync the folder).
inline bool FloorWrite(const std::string& folder, const std::string& name, const unsigned char* data, size_t n) {
  const std::string path = folder + "/" + name;
  const std::string tmp = path + ".floor";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = ::write(fd, data, n) == static_cast<ssize_t>(n) && ::fsync(fd) == 0;
  ::close(fd);
  if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) return false;
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return false;
  ok = ::fsync(dir) == 0;
  ::close(dir);
  return ok;
}

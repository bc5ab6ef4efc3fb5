#include "platform/dll/library_checks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace dll {
namespace {

std::string Parent(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Canonical(const std::string& path) {
  char buf[PATH_MAX];
  return realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

// Empty when st passes; else what is wrong with it.
std::string WhatIsWrong(const struct stat& st) {
  if (st.st_mode & S_IWOTH) return "is writable by others";
  if (st.st_mode & S_IWGRP) return "is writable by its group";
  if (st.st_uid != 0 && st.st_uid != geteuid()) return "is owned by user " + std::to_string(st.st_uid);
  return {};
}

bool Refuse(std::string* why, const std::string& text) {
  if (why) *why = text;
  return false;
}

std::string SystemReason() { return std::string(" (") + std::strerror(errno) + ")"; }

}  // namespace

bool CheckLibraryFile(const std::string& path, std::string* why) {
  struct stat link {};
  // Missing or unreadable: the open reports it, as before these checks.
  if (lstat(path.c_str(), &link) != 0) return true;

  const std::string folder = Parent(path);
  const std::string realFolder = Canonical(folder);
  if (realFolder.empty()) return Refuse(why, folder + " cannot be resolved" + SystemReason());
  const std::string realFile = Canonical(path);
  if (realFile.empty()) return Refuse(why, path + " cannot be resolved" + SystemReason());
  // A link may name another file of the same folder (libX.so -> libX.so.1), nothing beyond it.
  if (S_ISLNK(link.st_mode) && Parent(realFile) != realFolder)
    return Refuse(why, path + " is a link leading outside its folder, to " + realFile);

  struct stat dir {};
  if (stat(realFolder.c_str(), &dir) != 0) return Refuse(why, folder + " cannot be examined" + SystemReason());
  if (std::string wrong = WhatIsWrong(dir); !wrong.empty()) return Refuse(why, folder + " " + wrong);

  struct stat file {};
  if (stat(realFile.c_str(), &file) != 0) return Refuse(why, path + " cannot be examined" + SystemReason());
  // A FIFO or device would block or misbehave inside dlopen.
  if (!S_ISREG(file.st_mode)) return Refuse(why, path + " is not a regular file");
  if (std::string wrong = WhatIsWrong(file); !wrong.empty()) return Refuse(why, path + " " + wrong);
  return true;
}

}  // namespace dll

/*
 * Finds programs and the cache folder from the environment; an empty string means not found.
 */
#include "platform/program_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

bool IsExecutableFile(const std::string& path) {
  struct stat info;
  // stat follows symbolic links, so a link to a program counts; folders can pass X_OK, hence
  // S_ISREG.
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string FindOnPath(const std::string& name) {
  const char* value = std::getenv("PATH");
  if (value == nullptr || name.empty() || name.find('/') != std::string::npos) return "";
  std::string_view folders = value;
  for (;;) {
    const size_t colon = folders.find(':');
    // At the last entry colon is npos and substr takes the rest: "/bin::/opt" tries /bin, . and
    // /opt.
    std::string folder(folders.substr(0, colon));
    if (folder.empty()) folder = ".";  // an empty entry is the current folder
    std::string candidate = folder + "/" + name;
    if (IsExecutableFile(candidate)) return candidate;
    if (colon == std::string_view::npos) return "";
    folders.remove_prefix(colon + 1);
  }
}

std::string CacheFolder() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache != nullptr && cache[0] == '/') return std::string(cache) + "/aliquest";
  const char* home = std::getenv("HOME");
  // An empty HOME would put the folder under the root.
  if (home != nullptr && home[0] != '\0') return std::string(home) + "/.cache/aliquest";
  return "";
}

#include "platform/runtime_error.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string_view>

namespace {

// A stable 16-bit number for a source file: FNV-1a of its base name, folded.
unsigned SourceFileNumber(const char* path) {
  std::string_view name(path);
  size_t slash = name.find_last_of("/\\");
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  uint32_t hash = 2166136261u;
  for (unsigned char c : name) hash = (hash ^ c) * 16777619u;
  return (hash >> 16 ^ hash) & 0xFFFFu;
}

bool IsFolder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

void Fail(int number, CallSite where) { throw RuntimeError{number, where}; }

int DosErrorFromErrno(int errnoValue, const std::string& path) {
  switch (errnoValue) {
    case ENOENT: {
      // DOS tells a missing folder of the path (3) from a missing file (2).
      size_t slash = path.find_last_of('/');
      if (slash == std::string::npos || slash == 0) return ErrorFileNotFound;
      return IsFolder(path.substr(0, slash)) ? ErrorFileNotFound : ErrorPathNotFound;
    }
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return ErrorPathNotFound;
    case EMFILE:
    case ENFILE: return ErrorTooManyOpenFiles;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case EIO: return ErrorWriteFailed;
    default:  // EACCES, EPERM, EROFS, EISDIR, ETXTBSY and the rest
      return ErrorAccessDenied;
  }
}

std::string RuntimeErrorReport(const RuntimeError& error) {
  char text[64];
  std::snprintf(text, sizeof text, "Runtime error %03d at %04X:%04X.", error.number & 0xFFFF,
                SourceFileNumber(error.where.file_name()), error.where.line() & 0xFFFFu);
  return text;
}

#include "chain/nfs_settings.h"

#include <algorithm>
#include <filesystem>

#include "console/parameters.h"
#include "platform/program_path.h"

NfsSettings RunNfsSettings(const std::string& folder) {
  NfsSettings nfs;
  nfs.program = runSettings.cadoNfs;
  nfs.digits = std::max(runSettings.nfsDigits, CadoNfsLowestDigits);
  nfs.folder = folder;
  nfs.serverOnly = runSettings.nfsServer;
  nfs.settings = runSettings.nfsSettings;
  return nfs;
}

std::string FolderOfFile(const std::string& path) {
  const std::string parent = std::filesystem::path(path).parent_path().string();
  return parent.empty() ? "." : parent;
}

std::string CachedNfsFolder() {
  const std::string cache = CacheFolder();
  return cache.empty() ? "." : cache + "/nfs";
}

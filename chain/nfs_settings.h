#pragma once
// The number field sieve's settings for a command: the run's CADO-NFS (--cado-nfs,
// --nfs-digits, --nfs-server, --nfs-setting) and where its jobs' work folders go.
#include <string>

#include "factor/factor_control.h"

// The run's settings, with the work folders made in `folder`.
NfsSettings RunNfsSettings(const std::string& folder);
// The folder a file of that name lives in ("." for a bare name).
std::string FolderOfFile(const std::string& path);
// Where jobs without a file of their own go (--factor, the a command without a chain file):
// the cache folder's nfs/ ($XDG_CACHE_HOME/aliquest/nfs, ~/.cache/aliquest/nfs), else ".".
std::string CachedNfsFolder();

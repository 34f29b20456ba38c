#pragma once
// The work folder of one number field sieve job: named by the number, locked by the process
// that runs it, kept while the job is unfinished (CADO-NFS resumes from it) and removed when
// the factors are in.
#include <cstdint>
#include <string>

#include "platform/file_lock.h"

// "nfs-c100-11134568-5f3a2b1c": the number's digit count, its first eight digits and 32 bits
// of a hash of its decimal text (FNV-1a), so that names stay short and distinct.
std::string NfsFolderName(const std::string& decimal);

class NfsWorkFolder {
 public:
  enum class Opened { Ready, Busy, Failed };

  // Makes the folder of `decimal` under `base` (made too when missing) or finds the one an
  // earlier run left, and locks it (and links it, see jobPath). Busy when another run holds it; Failed
  // (reason set) when it cannot be made or holds another number's job. Cost: a few system calls.
  Opened Open(const std::string& base, const std::string& decimal, std::string& reason);
  // The folder, an absolute path.
  const std::string& path() const { return path_; }
  // The path CADO-NFS is given for it: the folder itself, or a link to it from the cache folder
  // when the folder's path holds a character CADO-NFS's commands cannot take (a blank, a quote,
  // one of $&;#()|\ ...).
  const std::string& jobPath() const { return jobPath_.empty() ? path_ : jobPath_; }
  // The lock's descriptor, for the guardian to hold on.
  int LockDescriptor() const { return lock_.Descriptor(); }
  // The relations the next attempt asks for (0: as CADO-NFS chooses) and how many attempts
  // were made, as the folder keeps them across runs.
  uint64_t relationsWanted() const { return relationsWanted_; }
  int attempts() const { return attempts_; }
  // Records both in the folder's job file (true when written).
  bool Record(uint64_t relationsWanted, int attempts);
  // Removes CADO-NFS's files, keeping the job file and the lock: a fresh start.
  void Empty();
  // Removes the folder with everything in it (and its link) and lets the lock go.
  void Remove();
  // True when the job file locked is no longer at path()/aliquest.job: the folder (or the one
  // it is in) was removed or moved away. Cost: two stat calls.
  bool Gone() const;
  // After Gone: removes the link and what stands at path() again without a job file (what
  // CADO-NFS made anew), leaving a folder that another run has taken since, and lets the lock go.
  void Abandon();

 private:
  bool ReadJobFile(const std::string& decimal, std::string& reason);
  bool MakeJobPath(std::string& reason);

  std::string path_;
  std::string jobPath_;  // the link, when there is one
  std::string number_;
  FileLock lock_;
  uint64_t relationsWanted_ = 0;
  int attempts_ = 0;
};

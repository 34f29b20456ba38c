#pragma once
// Known tails passed between record runs that share a folder: the shards of one range on one
// machine, or on machines with a common file system. Each run appends the tails it learns to
// its own file there and takes in what the others appended, so an open family of chains is
// followed by one shard and not by every shard whose chains meet it. A tail's outcome depends
// only on its term and the settings, so what a run takes in from whole, checked entries changes
// no record, only the time. Each entry carries a check of its own (a CRC-32 over the file's
// heading and the entry), so damage of any kind is passed over; the check is no defence
// against a writer who means harm: the folder is trusted as the record files are.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "chain/known_tails.h"

class TailsExchange {
 public:
  // The own file is `folder`/`name`.tails, locked while the exchange lasts; when another run
  // holds that (a shard of the same name in another folder), `name`-2.tails, -3, ... Only files
  // that begin with the same `settings` text are read. An own file left by a killed run is kept
  // up to its last whole entry.
  // `everyMs`: the least time between two readings of the folder.
  TailsExchange(const std::string& folder, const std::string& name, const std::string& settings,
                int64_t everyMs = 500);
  ~TailsExchange();
  TailsExchange(const TailsExchange&) = delete;
  TailsExchange& operator=(const TailsExchange&) = delete;

  // Appends the tails (keys as KnownTails holds them) to the own file in one write. When a
  // write there fails (a full disk, a quota, a size limit), publishing stops and the run goes
  // on: what the others publish is still taken in.
  void Publish(const std::vector<std::pair<std::string, KnownTail>>& entries);
  // Once, after publishing stopped: "going on without publishing tails in DIR: REASON"; else
  // empty.
  std::string StopNotice();
  // At most every `everyMs`, from one thread at a time: gives `take` every whole entry of the
  // folder's files (the own file once, at the first call) not given before. Damaged or foreign
  // files are passed over. Cost: a folder listing and the bytes appended since the last call.
  void TakeIn(const std::function<void(const std::string& key, const KnownTail& tail)>& take);

 private:
  struct Peer {
    uint64_t offset = 0;   // where the next entry begins
    bool foreign = false;  // another heading, or damaged: never read again
  };
  void ReadFrom(const std::string& path, Peer& peer,
                const std::function<void(const std::string&, const KnownTail&)>& take);
  void StopPublishing(int error);

  std::string folder_;
  std::string ownPath_;
  std::string heading_;
  uint32_t headingCrc_ = 0;  // where each entry's check starts
  int fd_ = -1;              // the own file; -1 once publishing stopped
  std::mutex writeMutex_;    // one append at a time; guards fd_ and the stop
  std::string stopReason_;
  bool stopToSay_ = false;
  std::mutex takeMutex_;  // one reader at a time; guards peers_
  std::map<std::string, Peer> peers_;
  std::vector<std::pair<std::string, KnownTail>> earlier_;  // the own file's, from a killed run
  const int64_t everyMs_;
  std::atomic<int64_t> nextTakeIn_{0};
};

// The exchange new record runs attach their known tails to; null: none (the usual run).
extern TailsExchange* recordRunTailsExchange;

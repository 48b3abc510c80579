// The reference ledger: every object the stand-in hands out and every handler
// it holds, with the references others still have on them. Written to the
// journal at process end, so a test can tell a leak from a clean shut-down.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace quarvelin::standin {

// Implemented by every object the stand-in hands out.
class TrackedObject {
 public:
  virtual ~TrackedObject() = default;
  virtual const char* LedgerType() const = 0;
  // References held by anyone but the stand-in itself.
  virtual long ExternalReferences() const = 0;
  std::uint64_t LedgerId = 0;
};

struct LedgerObjectEntry {
  std::string Type;
  std::uint64_t Id = 0;
  long Refs = 0;  // held by others
};

struct LedgerHandlerEntry {
  std::string Type;
  bool Completion = false;     // a completion handler must be released once it has been called
  long HeldByRuntime = 0;    // references the stand-in holds now
  long Outstanding = 0;        // references others hold, from the count the handler last reported
};

struct LedgerSnapshot {
  std::vector<LedgerObjectEntry> Objects;
  std::vector<LedgerHandlerEntry> Handlers;
};

// Balanced: no completion handler is still held, and of the objects handed out
// at most one controller and one web view are still referenced by others, once
// each (the two references the shell keeps for the whole process).
bool IsBalanced(const LedgerSnapshot& snapshot);
long OutstandingObjectReferences(const LedgerSnapshot& snapshot);
// The members of the journal's "ledger" line: objects, handlers,
// outstanding_object_refs, remaining (references by type, for objects others
// still hold) and balanced.
std::string LedgerMembersJson(const LedgerSnapshot& snapshot);

class Ledger {
 public:
  void Add(TrackedObject* object);
  void Remove(TrackedObject* object);

  // A new handler reference taken by the stand-in; returns the entry's index.
  std::size_t AddHandler(IUnknown* handler, const char* type, bool completion, unsigned long reportedCount);
  void HandlerAddRef(std::size_t index, unsigned long reportedCount);
  void HandlerRelease(std::size_t index, unsigned long reportedCount);

  // With probeHandlers, asks every handler still held for its current count
  // (an AddRef and a Release), so "outstanding" is read now rather than at
  // the stand-in's last AddRef or Release.
  LedgerSnapshot Snapshot(bool probeHandlers = false);
  std::size_t LiveObjects() const;
  long HeldHandlerReferences() const;

 private:
  mutable std::mutex mutex_;
  std::set<TrackedObject*> objects_;
  std::uint64_t nextId_ = 1;
  std::vector<LedgerHandlerEntry> handlers_;
  std::vector<IUnknown*> handlerObjects_;  // parallel to handlers_; null once no longer held
};

}  // namespace quarvelin::standin

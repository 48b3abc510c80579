#include "standin/ledger.h"

#include <algorithm>
#include <map>

#include <nlohmann/json.hpp>

namespace quarvelin::standin {

bool IsBalanced(const LedgerSnapshot& snapshot) {
  for (const LedgerHandlerEntry& handler : snapshot.Handlers) {
    if (handler.Completion && handler.HeldByRuntime != 0) return false;
  }
  int controllers = 0;
  int webViews = 0;
  for (const LedgerObjectEntry& object : snapshot.Objects) {
    // Objects nobody else references count as released; any other type still referenced, or a
    // controller or web view referenced more than once, makes it unbalanced.
    if (object.Refs == 0) continue;
    if (object.Refs != 1) return false;
    if (object.Type == "Controller") {
      ++controllers;
    } else if (object.Type == "WebView") {
      ++webViews;
    } else {
      return false;
    }
  }
  return controllers <= 1 && webViews <= 1;
}

long OutstandingObjectReferences(const LedgerSnapshot& snapshot) {
  long sum = 0;
  for (const LedgerObjectEntry& object : snapshot.Objects) sum += object.Refs;
  return sum;
}

std::string LedgerMembersJson(const LedgerSnapshot& snapshot) {
  using Json = nlohmann::ordered_json;
  Json objects = Json::array();
  std::map<std::string, long> remaining;
  for (const LedgerObjectEntry& object : snapshot.Objects) {
    objects.push_back({{"type", object.Type}, {"id", object.Id}, {"refs", object.Refs}});
    // std::map orders the totals by type name; types whose objects all show zero references are
    // left out.
    if (object.Refs != 0) remaining[object.Type] += object.Refs;
  }
  Json handlers = Json::array();
  for (const LedgerHandlerEntry& handler : snapshot.Handlers) {
    handlers.push_back({{"type", handler.Type},
                        {"completion", handler.Completion},
                        {"refs_held_by_runtime", handler.HeldByRuntime},
                        {"refs_outstanding", handler.Outstanding}});
  }
  // ordered_json keeps the members in the order written here.
  const Json members = {{"objects", std::move(objects)},
                        {"handlers", std::move(handlers)},
                        {"outstanding_object_refs", OutstandingObjectReferences(snapshot)},
                        {"remaining", remaining},
                        {"balanced", IsBalanced(snapshot)}};
  // The replace handler substitutes invalid UTF-8 in type names instead of throwing during dump.
  const std::string text = members.dump(-1, ' ', false, Json::error_handler_t::replace);
  return text.substr(1, text.size() - 2);  // without the braces: the journal line adds its own members first
}

void Ledger::Add(TrackedObject* object) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Ids start at 1 and only increase, so they are never reused after Remove.
  object->LedgerId = nextId_++;
  objects_.insert(object);
}

void Ledger::Remove(TrackedObject* object) {
  std::lock_guard<std::mutex> lock(mutex_);
  objects_.erase(object);
}

std::size_t Ledger::AddHandler(IUnknown* handler, const char* type, bool completion, unsigned long reportedCount) {
  std::lock_guard<std::mutex> lock(mutex_);
  handlerObjects_.push_back(handler);
  LedgerHandlerEntry entry;
  entry.Type = type;
  entry.Completion = completion;
  entry.HeldByRuntime = 1;
  entry.Outstanding = static_cast<long>(reportedCount) - 1;
  handlers_.push_back(entry);
  return handlers_.size() - 1;
}

void Ledger::HandlerAddRef(std::size_t index, unsigned long reportedCount) {
  std::lock_guard<std::mutex> lock(mutex_);
  LedgerHandlerEntry& entry = handlers_.at(index);
  ++entry.HeldByRuntime;
  entry.Outstanding = static_cast<long>(reportedCount) - entry.HeldByRuntime;
}

void Ledger::HandlerRelease(std::size_t index, unsigned long reportedCount) {
  std::lock_guard<std::mutex> lock(mutex_);
  LedgerHandlerEntry& entry = handlers_.at(index);
  --entry.HeldByRuntime;
  entry.Outstanding = static_cast<long>(reportedCount) - entry.HeldByRuntime;
  if (entry.HeldByRuntime == 0) handlerObjects_.at(index) = nullptr;
}

LedgerSnapshot Ledger::Snapshot(bool probeHandlers) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (probeHandlers) {
    for (std::size_t i = 0; i < handlers_.size(); ++i) {
      IUnknown* handler = handlerObjects_[i];
      if (handler == nullptr) continue;
      // AddRef's result includes the probe's own reference, hence the extra minus one; for example
      // 4 returned with 1 held gives 2 outstanding.
      const long count = static_cast<long>(handler->AddRef());
      handler->Release();
      handlers_[i].Outstanding = count - 1 - handlers_[i].HeldByRuntime;
    }
  }
  LedgerSnapshot snapshot;
  for (TrackedObject* object : objects_) {
    snapshot.Objects.push_back({object->LedgerType(), object->LedgerId, object->ExternalReferences()});
  }
  // The set orders objects by address, so they are sorted by id to give a stable order of
  // creation.
  std::sort(snapshot.Objects.begin(), snapshot.Objects.end(),
            [](const LedgerObjectEntry& a, const LedgerObjectEntry& b) { return a.Id < b.Id; });
  snapshot.Handlers = handlers_;
  return snapshot;
}

std::size_t Ledger::LiveObjects() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return objects_.size();
}

long Ledger::HeldHandlerReferences() const {
  std::lock_guard<std::mutex> lock(mutex_);
  long held = 0;
  for (const LedgerHandlerEntry& entry : handlers_) held += entry.HeldByRuntime;
  return held;
}

}  // namespace quarvelin::standin

#include "standin/ledger.h"

#include <algorithm>
#include <map>

#include "standin/json.h"

namespace quarvelin::standin {

bool IsBalanced(const LedgerSnapshot& snapshot) {
  for (const LedgerHandlerEntry& handler : snapshot.handlers) {
    if (handler.completion && handler.held_by_runtime != 0) return false;
  }
  int controllers = 0;
  int web_views = 0;
  for (const LedgerObjectEntry& object : snapshot.objects) {
    if (object.refs == 0) continue;
    if (object.refs != 1) return false;
    if (object.type == "Controller") {
      ++controllers;
    } else if (object.type == "WebView") {
      ++web_views;
    } else {
      return false;
    }
  }
  return controllers <= 1 && web_views <= 1;
}

long OutstandingObjectReferences(const LedgerSnapshot& snapshot) {
  long sum = 0;
  for (const LedgerObjectEntry& object : snapshot.objects) sum += object.refs;
  return sum;
}

std::string LedgerMembersJson(const LedgerSnapshot& snapshot) {
  std::string objects = "[";
  std::map<std::string, long> remaining;
  for (const LedgerObjectEntry& object : snapshot.objects) {
    if (objects.size() > 1) objects += ',';
    objects += "{\"type\":" + QuoteJsonString(object.type) + ",\"id\":" + std::to_string(object.id) +
               ",\"refs\":" + std::to_string(object.refs) + "}";
    if (object.refs != 0) remaining[object.type] += object.refs;
  }
  objects += "]";
  std::string handlers = "[";
  for (const LedgerHandlerEntry& handler : snapshot.handlers) {
    if (handlers.size() > 1) handlers += ',';
    handlers += "{\"type\":" + QuoteJsonString(handler.type) +
                ",\"completion\":" + (handler.completion ? "true" : "false") +
                ",\"refs_held_by_runtime\":" + std::to_string(handler.held_by_runtime) +
                ",\"refs_outstanding\":" + std::to_string(handler.outstanding) + "}";
  }
  handlers += "]";
  std::string remaining_json = "{";
  for (const auto& [type, refs] : remaining) {
    if (remaining_json.size() > 1) remaining_json += ',';
    remaining_json += QuoteJsonString(type) + ":" + std::to_string(refs);
  }
  remaining_json += "}";
  return "\"objects\":" + objects + ",\"handlers\":" + handlers +
         ",\"outstanding_object_refs\":" + std::to_string(OutstandingObjectReferences(snapshot)) +
         ",\"remaining\":" + remaining_json + ",\"balanced\":" + (IsBalanced(snapshot) ? "true" : "false");
}

void Ledger::Add(TrackedObject* object) {
  std::lock_guard<std::mutex> lock(mutex_);
  object->ledger_id = next_id_++;
  objects_.insert(object);
}

void Ledger::Remove(TrackedObject* object) {
  std::lock_guard<std::mutex> lock(mutex_);
  objects_.erase(object);
}

std::size_t Ledger::AddHandler(IUnknown* handler, const char* type, bool completion, unsigned long reported_count) {
  std::lock_guard<std::mutex> lock(mutex_);
  handler_objects_.push_back(handler);
  LedgerHandlerEntry entry;
  entry.type = type;
  entry.completion = completion;
  entry.held_by_runtime = 1;
  entry.outstanding = static_cast<long>(reported_count) - 1;
  handlers_.push_back(entry);
  return handlers_.size() - 1;
}

void Ledger::HandlerAddRef(std::size_t index, unsigned long reported_count) {
  std::lock_guard<std::mutex> lock(mutex_);
  LedgerHandlerEntry& entry = handlers_.at(index);
  ++entry.held_by_runtime;
  entry.outstanding = static_cast<long>(reported_count) - entry.held_by_runtime;
}

void Ledger::HandlerRelease(std::size_t index, unsigned long reported_count) {
  std::lock_guard<std::mutex> lock(mutex_);
  LedgerHandlerEntry& entry = handlers_.at(index);
  --entry.held_by_runtime;
  entry.outstanding = static_cast<long>(reported_count) - entry.held_by_runtime;
  if (entry.held_by_runtime == 0) handler_objects_.at(index) = nullptr;
}

LedgerSnapshot Ledger::Snapshot(bool probe_handlers) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (probe_handlers) {
    for (std::size_t i = 0; i < handlers_.size(); ++i) {
      IUnknown* handler = handler_objects_[i];
      if (handler == nullptr) continue;
      const long count = static_cast<long>(handler->AddRef());
      handler->Release();
      handlers_[i].outstanding = count - 1 - handlers_[i].held_by_runtime;
    }
  }
  LedgerSnapshot snapshot;
  for (TrackedObject* object : objects_) {
    snapshot.objects.push_back({object->LedgerType(), object->ledger_id, object->ExternalReferences()});
  }
  std::sort(snapshot.objects.begin(), snapshot.objects.end(),
            [](const LedgerObjectEntry& a, const LedgerObjectEntry& b) { return a.id < b.id; });
  snapshot.handlers = handlers_;
  return snapshot;
}

std::size_t Ledger::LiveObjects() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return objects_.size();
}

long Ledger::HeldHandlerReferences() const {
  std::lock_guard<std::mutex> lock(mutex_);
  long held = 0;
  for (const LedgerHandlerEntry& entry : handlers_) held += entry.held_by_runtime;
  return held;
}

}  // namespace quarvelin::standin

// The queue of pending deliveries (completions, events, posted messages).
// Plain data: the message window in delivery_pump.h decides when to take one.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>

namespace quarvelin::standin {

struct Delivery {
  double DueMs = 0;          // not before this time on the stand-in's clock
  std::uint64_t Sequence = 0;  // order of scheduling; breaks ties between equal times
  std::uint64_t Tag = 0;       // groups the deliveries of one navigation; 0 for none
  std::function<void()> Run;
};

class DeliveryQueue {
 public:
  void Add(double dueMs, std::uint64_t tag, std::function<void()> run);

  // The earliest delivery that is due at nowMs (ties in scheduling order), removed from the queue.
  std::optional<Delivery> TakeDue(double nowMs);

  // When the earliest delivery falls due, if any.
  std::optional<double> NextDue() const;

  // Drops the deliveries for which drop returns true; returns how many.
  std::size_t RemoveIf(const std::function<bool(const Delivery&)>& drop);

  std::size_t Size() const { return items_.size(); }
  bool Empty() const { return items_.empty(); }
  void Clear() { items_.clear(); }

 private:
  std::map<std::pair<double, std::uint64_t>, Delivery> items_;
  std::uint64_t nextSequence_ = 1;
};

}  // namespace quarvelin::standin

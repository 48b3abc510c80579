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
  double due_ms = 0;          // not before this time on the stand-in's clock
  std::uint64_t sequence = 0;  // order of scheduling; breaks ties between equal times
  std::uint64_t tag = 0;       // groups the deliveries of one navigation; 0 for none
  std::function<void()> run;
};

class DeliveryQueue {
 public:
  void Add(double due_ms, std::uint64_t tag, std::function<void()> run);

  // The earliest delivery that is due at now_ms (ties in scheduling order), removed from the queue.
  std::optional<Delivery> TakeDue(double now_ms);

  // When the earliest delivery falls due, if any.
  std::optional<double> NextDue() const;

  // Drops the deliveries for which drop returns true; returns how many.
  std::size_t RemoveIf(const std::function<bool(const Delivery&)>& drop);

  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  void Clear() { items_.clear(); }

 private:
  std::map<std::pair<double, std::uint64_t>, Delivery> items_;
  std::uint64_t next_sequence_ = 1;
};

}  // namespace quarvelin::standin

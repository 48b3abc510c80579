/*
 * Keeps pending deliveries in a map keyed by due time and then sequence number, so the map's first
 * item is always the next to run. Deliveries due at the same moment come out in the order they
 * were added.
 */
#include "standin/delivery_queue.h"

namespace quarvelin::standin {

void DeliveryQueue::Add(double dueMs, std::uint64_t tag, std::function<void()> run) {
  Delivery delivery;
  delivery.DueMs = dueMs;
  // Sequence numbers start at 1 and only grow, so keys stay unique when times repeat. For example,
  // two adds at 50 ms get the keys (50,1) and (50,2).
  delivery.Sequence = nextSequence_++;
  delivery.Tag = tag;
  delivery.Run = std::move(run);
  items_.emplace(std::make_pair(dueMs, delivery.Sequence), std::move(delivery));
}

std::optional<Delivery> DeliveryQueue::TakeDue(double nowMs) {
  if (items_.empty() || items_.begin()->first.first > nowMs) return std::nullopt;
  Delivery delivery = std::move(items_.begin()->second);
  items_.erase(items_.begin());
  return delivery;
}

std::optional<double> DeliveryQueue::NextDue() const {
  if (items_.empty()) return std::nullopt;
  return items_.begin()->first.first;
}

std::size_t DeliveryQueue::RemoveIf(const std::function<bool(const Delivery&)>& drop) {
  std::size_t removed = 0;
  for (auto it = items_.begin(); it != items_.end();) {
    if (drop(it->second)) {
      it = items_.erase(it);
      ++removed;
    } else {
      ++it;
    }
  }
  return removed;
}

}  // namespace quarvelin::standin

/*
 * Checks that DeliveryQueue gives out entries in due-time order and removes only the entries a
 * predicate matches. DrainAt takes every entry due at a given time and records their tags, so each
 * test reads the queue's order as a plain list.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "standin/delivery_queue.h"

namespace quarvelin::standin {
namespace {

std::vector<int> DrainAt(DeliveryQueue& queue, double now) {
  std::vector<int> order;
  // TakeDue returns an empty result once nothing is due at now, which ends the loop.
  while (auto delivery = queue.TakeDue(now)) {
    order.push_back(static_cast<int>(delivery->Tag));
  }
  return order;
}

TEST(StandInDeliveryQueue, DeliversByTimeThenInSchedulingOrder) {
  DeliveryQueue queue;
  queue.Add(30, 1, [] {});
  queue.Add(10, 2, [] {});
  queue.Add(10, 3, [] {});
  queue.Add(0, 4, [] {});
  // At time 10 the entry due at 0 comes first, then the two due at 10 in the order they were
  // added; the one due at 30 stays queued.
  EXPECT_THAT(DrainAt(queue, 10), ::testing::ElementsAre(4, 2, 3));
  EXPECT_EQ(queue.NextDue(), 30);
  EXPECT_FALSE(queue.TakeDue(29.9));
  EXPECT_THAT(DrainAt(queue, 30), ::testing::ElementsAre(1));
  EXPECT_FALSE(queue.NextDue());
}

TEST(StandInDeliveryQueue, RemovesOnlyWhatItIsAskedTo) {
  DeliveryQueue queue;
  queue.Add(5, 7, [] {});
  queue.Add(6, 8, [] {});
  queue.Add(7, 7, [] {});
  EXPECT_EQ(queue.RemoveIf([](const Delivery& d) { return d.Tag == 7; }), 2u);
  EXPECT_THAT(DrainAt(queue, 100), ::testing::ElementsAre(8));
}

}  // namespace
}  // namespace quarvelin::standin

// HandleTable: growth, reuse of removed handles, front insertion, refusals.
#include <gtest/gtest.h>

#include <vector>

#include "resources/handle_table.h"

using zep::Handle;
using zep::HandleTable;

namespace {
// Follows the links until -1, so the result is the order of the list, which differs from the order
// of the numbers after a reuse or an AddFront.
std::vector<int> Walk(const HandleTable<int>& t) {
    std::vector<int> order;
    for (Handle h = t.First(); h != -1; h = t.Next(h)) order.push_back(h);
    return order;
}
}  // namespace

TEST(HandleTable, GrowsByDoublingAndHandsOutHandlesInOrder) {
    HandleTable<int> t;
    ASSERT_EQ(t.Init(1), 0);
    // The table is full with 1 and with 2 entries, so the second and third Add each double it.
    const int expectedCapacity[] = {1, 2, 4};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(t.Add(100 + i), i);
        EXPECT_EQ(t.Capacity(), expectedCapacity[i]);
    }
    EXPECT_EQ(*t.Get(2), 102);
    EXPECT_EQ(Walk(t), (std::vector<int>{0, 1, 2}));
}

TEST(HandleTable, RemovedHandleIsTheNextOneHandedOut) {
    HandleTable<int> t;
    t.Init(1);
    for (int i = 0; i < 3; ++i) t.Add(i);
    EXPECT_EQ(t.Remove(1), 0);
    EXPECT_EQ(t.Get(1), nullptr);
    // The freed number 1 comes back but is linked at the end, hence 0, 2, 1.
    EXPECT_EQ(t.Add(7), 1);
    EXPECT_EQ(Walk(t), (std::vector<int>{0, 2, 1}));
}

TEST(HandleTable, RemoveRefusesFreeEntriesAndNoHandle) {
    HandleTable<int> t;
    EXPECT_EQ(t.Remove(0), -1);  // empty
    t.Init(4);
    t.Add(1);
    t.Add(2);
    // With 2 of 4 places used, 2 and 3 are free, 4 is just past the table and -1 means no handle.
    const Handle refused[] = {-1, 2, 3, 4, 1000};
    for (Handle h : refused) EXPECT_EQ(t.Remove(h), -1) << h;
    EXPECT_EQ(t.Count(), 2);
    EXPECT_EQ(Walk(t), (std::vector<int>{0, 1}));
}

TEST(HandleTable, AddFrontLinksBeforeFirst) {
    HandleTable<int> t;
    t.Init(1);
    t.Add(0);
    t.Add(1);
    // The number is still the next free one; only the link goes to the front.
    EXPECT_EQ(t.AddFront(2), 2);
    EXPECT_EQ(Walk(t), (std::vector<int>{2, 0, 1}));
    t.Clear();
    EXPECT_EQ(t.Capacity(), 0);
    EXPECT_EQ(t.First(), -1);
    EXPECT_EQ(t.Add(5), 0);  // a cleared table grows again from nothing
}

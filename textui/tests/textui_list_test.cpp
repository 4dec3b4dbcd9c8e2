/*
 * Tests the doubly linked list, its bare nodes and the growing array of words without starting the
 * library, so no fixture is used. List operations run as scripts, and after each step check walks
 * the whole chain and returns the names, or a message in their place, so one string comparison
 * covers both order and link integrity. Positions in the list count from 1, with 0 for none, while
 * the array's current position counts from 0. The list links nodes but does not own them, so the
 * tests release their own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "textui/textui_error.h"
#include "textui/textui_list.h"

namespace {

// Carries the name check prints; check casts each node to this type, so a list passed to it may
// hold no other kind.
struct Named : ListNode {
  char name;
  explicit Named(char n) : name(n) {}
};

// The list's shape, checked link by link: names from head, or a message.
std::string check(const LinkedList& list) {
  // An empty list must have null head, tail and current and index 0. It returns the empty string,
  // which is what scripts expect for a list without nodes.
  if (list.count == 0) {
    if (list.head || list.tail || list.current || list.index != 0) return "empty list with nodes";
    return "";
  }
  if (list.index < 1 || list.index > list.count) return "index out of range";
  std::string names;
  const ListNode* prev = nullptr;
  uint16_t k = 0;
  for (const ListNode* n = list.head; n; n = n->next) {
    // Stops the walk when the links form a ring, which would otherwise never end.
    if (++k > list.count) return "more nodes than count";
    if (n->prev != prev) return "broken prev link";
    // Index and current are two records of one position and have to move together.
    if (k == list.index && n != list.current) return "current is not at index";
    names += static_cast<const Named*>(n)->name;
    prev = n;
  }
  if (k != list.count) return "fewer nodes than count";
  // After the walk prev is the last node reached, so this also catches a tail left behind by an
  // insert or a remove.
  if (prev != list.tail) return "tail is not the last node";
  return names;
}

}  // namespace

// Scripts of list operations: each step names an operation (and a node or a
// position) and the names from head and the index after it.
TEST(LinkedList, OperationScripts) {
  struct Step {
    const char* op;     // append/after/before/first/replace/remove/removeAt/removeAll/next/prev/nextw/prevw/seek
    char arg;           // node name, or position digit
    const char* names;  // afterwards
    // The current position after the step, counted from 1. An inserted node becomes current:
    // "before b" on "a" gives "ba" with index 1.
    uint16_t index;
  };
  struct Script {
    const char* name;
    std::vector<Step> steps;
  } scripts[] = {
      {"three appends", {{"append", 'a', "a", 1}, {"append", 'b', "ab", 2}, {"append", 'c', "abc", 3}}},
      {"inserts at the ends",
       {{"append", 'a', "a", 1}, {"before", 'b', "ba", 1}, {"seek", '2', "ba", 2},
        {"after", 'c', "bac", 3}, {"first", 'd', "dbac", 1}, {"seek", '3', "dbac", 3},
        {"after", 'e', "dbaec", 4}}},
      {"removes", {{"append", 'a', "a", 1}, {"append", 'b', "ab", 2}, {"append", 'c', "abc", 3},
                   {"remove", 0, "ab", 2}, {"seek", '1', "ab", 1}, {"remove", 0, "b", 1},
                   {"remove", 0, "", 0}, {"remove", 0, "", 0}}},
      {"remove in the middle", {{"append", 'a', "a", 1}, {"append", 'b', "ab", 2}, {"append", 'c', "abc", 3},
                                {"removeAt", '2', "ac", 2}, {"removeAt", '0', "ac", 2}, {"removeAt", '3', "ac", 2}}},
      {"empty list changes nothing",
       {{"remove", 0, "", 0}, {"next", 0, "", 0}, {"prev", 0, "", 0}, {"nextw", 0, "", 0},
        {"prevw", 0, "", 0}, {"removeAll", 0, "", 0}, {"seek", '1', "", 0}, {"removeAt", '1', "", 0},
        {"replace", 'a', "", 0}}},
      {"walks", {{"append", 'a', "a", 1}, {"append", 'b', "ab", 2}, {"next", 0, "ab", 2},
                 {"nextw", 0, "ab", 1}, {"prev", 0, "ab", 1}, {"prevw", 0, "ab", 2}, {"prev", 0, "ab", 1},
                 {"seek", '0', "ab", 1}, {"seek", '3', "ab", 1}}},
      {"replace", {{"append", 'a', "a", 1}, {"append", 'b', "ab", 2}, {"replace", 'c', "ac", 2},
                   {"seek", '1', "ac", 1}, {"replace", 'd', "dc", 1}, {"removeAll", 0, "", 0}}},
  };
  for (const Script& script : scripts) {
    std::vector<Named*> nodes;
    // Creates a node the first time its name is used and returns the same one afterwards, so that
    // a script can refer to it again by its letter.
    auto node = [&](char n) {
      for (Named* x : nodes)
        if (x->name == n) return x;
      nodes.push_back(new Named(n));
      return nodes.back();
    };
    LinkedList list;
    int step = 0;
    for (const Step& s : script.steps) {
      const std::string op = s.op;
      // Only removeAt and seek use this, and they pass a digit: '2' gives 2. For the other
      // operations the value is meaningless.
      const uint16_t pos = static_cast<uint16_t>(s.arg - '0');
      if (op == "append") list.append(node(s.arg));
      else if (op == "after") list.insertAfter(node(s.arg));
      else if (op == "before") list.insertBefore(node(s.arg));
      else if (op == "first") list.insertFirst(node(s.arg));
      else if (op == "replace") list.replaceCurrent(node(s.arg));
      else if (op == "remove") list.removeCurrent();
      else if (op == "removeAt") list.removeAt(pos);
      else if (op == "removeAll") list.removeAll();
      else if (op == "next") list.next();
      else if (op == "prev") list.previous();
      else if (op == "nextw") list.nextWrapping();
      else if (op == "prevw") list.previousWrapping();
      else if (op == "seek") list.seek(pos);
      ++step;
      EXPECT_EQ(check(list), s.names) << script.name << " step " << step << " " << op;
      EXPECT_EQ(list.index, s.index) << script.name << " step " << step << " " << op;
    }
    // Removed nodes are unlinked, never freed by the list.
    for (Named* n : nodes) {
      // Index 0 means the node is not in the list; its links must then be null, so that it can be
      // inserted again without dragging old neighbours along.
      if (list.indexOf(n) == 0) {
        EXPECT_EQ(n->prev, nullptr) << script.name << " " << n->name;
        EXPECT_EQ(n->next, nullptr) << script.name << " " << n->name;
      }
    }
    // Empties the list before the nodes are deleted, so it holds no pointers to freed memory.
    list.removeAll();
    for (Named* n : nodes) delete n;
  }
}

TEST(LinkedList, LookupsAndNullNodes) {
  Named a('a'), b('b'), c('c'), stray('s');
  LinkedList list;
  list.append(&a);
  list.append(&b);
  list.append(&c);
  EXPECT_EQ(list.nodeAt(0), nullptr);
  EXPECT_EQ(list.nodeAt(4), nullptr);
  EXPECT_EQ(list.nodeAt(2), &b);
  EXPECT_EQ(list.index, 3);   // lookups do not move
  EXPECT_EQ(list.indexOf(&c), 3);
  EXPECT_EQ(list.indexOf(&stray), 0);
  EXPECT_EQ(list.indexOf(nullptr), 0);
  // Unlike nodeAt, select moves the current position to the node it returns.
  EXPECT_EQ(list.select(1), &a);
  // Null nodes are ignored by every insert and by replace, and the list must be unchanged
  // afterwards.
  list.append(nullptr);
  list.insertAfter(nullptr);
  list.insertBefore(nullptr);
  list.replaceCurrent(nullptr);
  EXPECT_EQ(check(list), "abc");
  EXPECT_EQ(a.prev, nullptr);
  EXPECT_EQ(c.next, nullptr);
  list.removeAll();
}

TEST(ListNode, ConstructorsAndLinks) {
  ListNode a;
  ListNode c;
  ListNode b(&a, &c);
  EXPECT_EQ(a.next, &b);
  EXPECT_EQ(c.prev, &b);
  // Copying a node links the copy in behind the original instead of duplicating its links, so
  // passing nodes by value would alter the chain.
  ListNode d(b);   // after b, before c
  EXPECT_EQ(b.next, &d);
  EXPECT_EQ(d.next, &c);
  EXPECT_EQ(c.prev, &d);
  // Cuts only d's side; c still points back to d.
  d.linkNext(nullptr);
  EXPECT_EQ(d.next, nullptr);
  EXPECT_EQ(c.prev, &d);   // nothing written through null
  d.clearLinks();
  EXPECT_EQ(d.prev, nullptr);
}

TEST(WordArray, SortedInsertsGrowthAndCopies) {
  WordArray a(4);
  EXPECT_EQ(a.capacity, 4);
  // Four values fill the capacity exactly, and the repeated 2 is kept, so the array is no set.
  for (uint16_t v : {5, 2, 9, 2}) EXPECT_EQ(a.insertSorted(v), 1);
  EXPECT_EQ(std::vector<uint16_t>(a.values, a.values + a.count), (std::vector<uint16_t>{2, 2, 5, 9}));
  EXPECT_TRUE(a.contains(9));
  EXPECT_FALSE(a.contains(7));
  EXPECT_EQ(a.append(11), 1);
  // Growth is by just the one place needed, 4 to 5, and the appended value becomes current at
  // index 4.
  EXPECT_EQ(a.capacity, 5);
  EXPECT_EQ(a.current, 4);
  EXPECT_EQ(std::vector<uint16_t>(a.values, a.values + a.count), (std::vector<uint16_t>{2, 2, 5, 9, 11}));
  // Position 6 is past the five values and is ignored rather than cut to the end.
  a.setCurrent(6);
  EXPECT_EQ(a.current, 4);
  a.setCurrent(1);
  EXPECT_EQ(a.current, 1);
  WordArray b(1);
  EXPECT_EQ(b.assign(a), 1);
  EXPECT_EQ(b.capacity, 5);
  EXPECT_EQ(b.count, 5);
  EXPECT_EQ(b.values[4], 11);
  // Shrinking drops the values 5, 9 and 11 for good; growing back to 6 brings zeros, not the old
  // contents.
  EXPECT_EQ(b.resize(2), 1);
  EXPECT_EQ(b.count, 2);
  EXPECT_LE(b.current, 2);
  EXPECT_EQ(b.resize(6), 1);
  EXPECT_EQ(b.values[5], 0);
  EXPECT_FALSE(b.contains(5));   // cut off by the shrink
  // An array created without any room must still be able to grow from zero.
  WordArray empty(0);
  EXPECT_EQ(empty.append(3), 1);
  EXPECT_TRUE(empty.contains(3));
}

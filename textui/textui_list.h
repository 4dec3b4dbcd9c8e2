// An intrusive doubly linked list (a group's child views) walked by a
// 1-based current position; it does not own its elements. The growable
// array of 16-bit values has its own header.
#pragma once
#include <cstdint>

#include "textui/textui_word_array.h"

class ListNode {
 public:
  ListNode* prev = nullptr;
  ListNode* next = nullptr;

  ListNode() = default;
  explicit ListNode(ListNode* after);            // linked after the node
  ListNode(ListNode* previous, ListNode* following);
  explicit ListNode(ListNode& after) : ListNode(&after) {}
  ListNode(ListNode& previous, ListNode& following) : ListNode(&previous, &following) {}
  ListNode(const ListNode&) = delete;
  ListNode& operator=(const ListNode&) = delete;

  void linkNext(ListNode* node);       // null only clears this node's link
  void linkPrevious(ListNode* node);
  void clearLinks();
};

class LinkedList {
 public:
  ListNode* head = nullptr;
  ListNode* tail = nullptr;
  ListNode* current = nullptr;
  uint16_t index = 0;   // 1-based position of current, 0 when empty
  uint16_t count = 0;

  ListNode* nodeAt(uint16_t i) const;
  uint16_t indexOf(const ListNode* node) const;
  uint16_t seek(uint16_t i);
  ListNode* select(uint16_t i);
  ListNode* append(ListNode* node);
  ListNode* insertAfter(ListNode* node);
  ListNode* insertBefore(ListNode* node);
  ListNode* insertFirst(ListNode* node);
  ListNode* replaceCurrent(ListNode* node);
  ListNode* removeCurrent();   // returns the new current
  ListNode* removeAt(uint16_t i);
  void removeAll();
  ListNode* next();
  ListNode* previous();
  ListNode* nextWrapping();
  ListNode* previousWrapping();
};

// An intrusive doubly linked list (a group's child views) walked by a
// 1-based current position, and a growable array of 16-bit values. Neither
// owns its elements.
#pragma once
#include <cstdint>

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

class WordArray {
 public:
  uint16_t capacity = 0;
  uint16_t count = 0;
  uint16_t current = 0;
  uint16_t* values = nullptr;

  explicit WordArray(uint16_t initial_capacity);
  ~WordArray();
  WordArray(const WordArray&) = delete;
  WordArray& operator=(const WordArray&) = delete;

  void setCurrent(uint16_t i);
  int assign(const WordArray& other);
  int resize(uint16_t new_capacity);
  int append(uint16_t value);
  int insertSorted(uint16_t value);
  bool contains(uint16_t value) const;
};

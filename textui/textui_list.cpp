// The intrusive list and its nodes.
#include "textui/textui_list.h"

// Links nodes into a doubly linked list that keeps a current position beside its two ends. The
// insert, replace and remove methods work at current and must leave head, tail, current, index and
// count agreeing, since the walking methods rely on them. seek and select move that position first
// when another place is meant. Nodes belong to the caller: removal only unlinks them.
ListNode::ListNode(ListNode* after) {
  if (!after) return;
  ListNode* following = after->next;
  after->linkNext(this);
  linkNext(following);
}

ListNode::ListNode(ListNode* previous, ListNode* following) {
  if (previous) previous->linkNext(this);
  if (following) linkNext(following);
}

// Sets both directions of the link, but a node that was linked here before keeps its old pointer
// back.
void ListNode::linkNext(ListNode* node) {
  next = node;
  if (node) node->prev = this;
}

void ListNode::linkPrevious(ListNode* node) {
  prev = node;
  if (node) node->next = this;
}

void ListNode::clearLinks() { prev = next = nullptr; }

ListNode* LinkedList::nodeAt(uint16_t i) const {
  if (i == 0 || i > count) return nullptr;
  ListNode* node = head;
  for (uint16_t k = 1; k < i && node; ++k) node = node->next;
  return node;
}

uint16_t LinkedList::indexOf(const ListNode* node) const {
  if (!node) return 0;
  uint16_t i = 1;
  for (const ListNode* n = head; n && i <= count; n = n->next, ++i)
    if (n == node) return i;
  return 0;
}

// An index outside 1 to count leaves the position alone, so select(0) returns the old current
// rather than null.
uint16_t LinkedList::seek(uint16_t i) {
  if (i >= 1 && i <= count) {
    current = nodeAt(i);
    index = i;
  }
  return index;
}

ListNode* LinkedList::select(uint16_t i) {
  seek(i);
  return current;
}

namespace {

// The only node of an empty list.
ListNode* make_only(LinkedList& list, ListNode* node) {
  node->clearLinks();
  list.head = list.tail = list.current = node;
  list.index = 1;
  list.count = 1;
  return node;
}

}  // namespace

ListNode* LinkedList::append(ListNode* node) {
  if (!node) return current;
  if (count == 0) return make_only(*this, node);
  node->clearLinks();
  tail->linkNext(node);
  tail = node;
  current = node;
  ++count;
  index = count;
  return current;
}

// The successor is read before current is relinked, because linkNext overwrites that pointer.
ListNode* LinkedList::insertAfter(ListNode* node) {
  if (!node) return current;
  if (count == 0) return make_only(*this, node);
  ListNode* following = current->next;
  node->clearLinks();
  current->linkNext(node);
  node->linkNext(following);
  if (current == tail) tail = node;
  current = node;
  ++index;
  ++count;
  return current;
}

// The new node takes over the position of the old current, so index stays: X inserted before B in
// A B, with B current at 2, gives A X B with X at 2.
ListNode* LinkedList::insertBefore(ListNode* node) {
  if (!node) return current;
  if (count == 0) return make_only(*this, node);
  ListNode* previous = current->prev;
  node->clearLinks();
  node->linkNext(current);
  node->linkPrevious(previous);
  if (current == head) head = node;
  current = node;
  ++count;
  return current;
}

ListNode* LinkedList::insertFirst(ListNode* node) {
  if (!node) return current;
  seek(1);
  return insertBefore(node);
}

// The node must not already be in this list, because clearing its links would cut the chain.
ListNode* LinkedList::replaceCurrent(ListNode* node) {
  if (!node || count == 0 || node == current) return current;
  ListNode* old = current;
  ListNode* previous = old->prev;
  ListNode* following = old->next;
  old->clearLinks();
  node->clearLinks();
  node->linkPrevious(previous);
  node->linkNext(following);
  if (head == old) head = node;
  if (tail == old) tail = node;
  current = node;
  return current;
}

// Current passes to the successor, which inherits the index: removing B from A B C leaves C at 2.
// At the tail there is none, so it steps back: removing C then leaves A at 1.
ListNode* LinkedList::removeCurrent() {
  if (count == 0 || !current) return nullptr;   // empty: nothing changes
  ListNode* old = current;
  ListNode* previous = old->prev;
  ListNode* following = old->next;
  if (previous) previous->next = following;
  if (following) following->prev = previous;
  old->clearLinks();
  --count;
  if (count == 0) {
    head = tail = current = nullptr;
    index = 0;
  } else if (old == head) {
    head = following;
    current = following;
    index = 1;
  } else if (old == tail) {
    tail = previous;
    current = previous;
    --index;
  } else {
    current = following;
  }
  return current;
}

ListNode* LinkedList::removeAt(uint16_t i) {
  if (i < 1 || i > count) return current;
  seek(i);
  return removeCurrent();
}

void LinkedList::removeAll() {
  while (count > 0) removeCurrent();
}

// At the last node the position stays put, so the caller sees the same node again, not null.
ListNode* LinkedList::next() {
  if (current && current->next) {
    current = current->next;
    ++index;
  }
  return current;
}

ListNode* LinkedList::previous() {
  if (current && current->prev) {
    current = current->prev;
    --index;
  }
  return current;
}

ListNode* LinkedList::nextWrapping() {
  if (count > 0 && current == tail) {
    current = head;
    index = 1;
    return current;
  }
  return next();
}

ListNode* LinkedList::previousWrapping() {
  if (count > 0 && current == head) {
    current = tail;
    index = count;
    return current;
  }
  return previous();
}

// Storage of the library's global service objects: each is built by its
// start-up entry and destroyed by its exit entry, not by static
// construction before main.
#pragma once
#include <new>
#include <utility>

template <class T>
class ServiceSlot {
 public:
  T& object() { return *std::launder(reinterpret_cast<T*>(bytes_)); }
  bool built() const { return built_; }
  template <class... Args>
  void build(Args&&... args) {
    if (built_) return;
    new (bytes_) T(std::forward<Args>(args)...);
    built_ = true;
  }
  void destroy() {
    if (!built_) return;
    built_ = false;
    object().~T();
  }

 private:
  alignas(T) unsigned char bytes_[sizeof(T)];
  bool built_ = false;
};

#pragma once

#include <cstdint>
#include <vector>

namespace sl {

class RefTarget;

namespace detail {
struct RefSlot {
  RefTarget* target = nullptr;
  uint32_t generation = 1;
};
// Process-wide table: everything runs on the main thread. Inline, as every
// Ref read goes through it.
inline std::vector<RefSlot>& refSlots() {
  static std::vector<RefSlot> slots;
  return slots;
}
}  // namespace detail

// Base of everything a Ref can point at. Each target takes a slot; when it is
// freed the slot's generation moves on, so every Ref to it reads empty.
class RefTarget {
 public:
  RefTarget();
  virtual ~RefTarget();
  RefTarget(const RefTarget&) = delete;
  RefTarget& operator=(const RefTarget&) = delete;

  uint32_t refSlot() const { return slot_; }
  uint32_t refGeneration() const { return generation_; }

 private:
  uint32_t slot_;
  uint32_t generation_;
};

// Generational weak reference. Never dangles: after the target is freed,
// get() returns nullptr.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(T* target) {  // NOLINT: implicit by design, like a pointer
    if (target) {
      const RefTarget* base = target;
      slot_ = base->refSlot();
      generation_ = base->refGeneration();
      target_ = target;
    }
  }

  // Keeps the typed pointer, so get() needs no cast and works where T is
  // only declared.
  T* get() const {
    if (generation_ == 0) return nullptr;
    const auto& slot = detail::refSlots()[slot_];
    if (slot.generation != generation_ || !slot.target) return nullptr;
    return target_;
  }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  void reset() {
    generation_ = 0;
    target_ = nullptr;
  }

  friend bool operator==(const Ref& a, const Ref& b) {
    return a.slot_ == b.slot_ && a.generation_ == b.generation_;
  }

 private:
  uint32_t slot_ = 0;
  uint32_t generation_ = 0;
  T* target_ = nullptr;
};

}  // namespace sl

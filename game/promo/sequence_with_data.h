#pragma once

#include <any>
#include <memory>

#include "engine/core/component.h"

namespace game {

// Runs a timed sequence on behalf of an owner and keeps the last value it
// produced, for a caller that waits on `sequence` and then reads `result`.
class SequenceWithData {
 public:
  SequenceWithData(sl::Component& owner, sl::Seq target);

  sl::SeqHandle sequence;
  const std::any& result() const { return *result_; }
  template <class T>
  T resultOr(T fallback) const {
    if (auto* v = std::any_cast<T>(result_.get())) return *v;
    return fallback;
  }

 private:
  std::shared_ptr<std::any> result_ = std::make_shared<std::any>();
};

}  // namespace game

#include "game/promo/sequence_with_data.h"

namespace game {

namespace {

// Temporaries with destructors are kept out of co_await expressions: GCC 12
// mishandles them inside coroutines.
sl::Seq wrap(sl::Seq target, std::shared_ptr<std::any> result) {
  std::any last = co_await target;
  *result = std::move(last);
}

}  // namespace

SequenceWithData::SequenceWithData(sl::Component& owner, sl::Seq target) {
  // In the body: `result_` must exist before the wrapper starts.
  sequence = owner.startSequence(wrap(std::move(target), result_));
}

}  // namespace game

// For tests only: the moment between the look at an absent name and the
// making of the file, where another process could put something there.
#pragma once

#include <functional>

namespace mh::testing {

// Runs `hook` at that moment in every later open, until it is set empty.
void set_before_create(std::function<void()> hook);

}  // namespace mh::testing

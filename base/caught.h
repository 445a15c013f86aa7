// What a piece of work raised, kept to be raised again where it counts: how
// a thread's owner collects the thread's failure.
#pragma once

#include <exception>

namespace dotsmith {

// What `work` raised, or nothing.
template <class Work>
std::exception_ptr Caught(const Work& work) noexcept {
  try {
    work();
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

}  // namespace dotsmith

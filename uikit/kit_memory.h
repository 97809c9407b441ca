// Every buffer of the kit comes from here, so that running out of memory is
// met in one place: the out-of-memory prompt, then Y ends the program and N
// hands the caller a null pointer to report its own failure.
#pragma once

#include <cstddef>
#include <cstdlib>

namespace kit {

// Zero-filled block, or nullptr after `emergen` was answered N.
void* kit_alloc(std::size_t bytes);
void kit_free(void* block);

// Test hook: the allocation `skip` calls from now fails once (0 = the next).
void kit_fail_allocation(int skip = 0);

// A buffer of n zero-filled T, released when it goes out of scope.
template <class T>
struct KitBuffer {
  T* data = nullptr;
  std::size_t size = 0;
  // An empty buffer asks for nothing and so cannot fail.
  explicit KitBuffer(std::size_t n)
      : data(n ? static_cast<T*>(kit_alloc(n * sizeof(T))) : nullptr), size(data ? n : 0) {}
  ~KitBuffer() { kit_free(data); }
  KitBuffer(const KitBuffer&) = delete;
  KitBuffer& operator=(const KitBuffer&) = delete;
  explicit operator bool() const { return data != nullptr; }
  T& operator[](std::size_t i) { return data[i]; }
};

}  // namespace kit

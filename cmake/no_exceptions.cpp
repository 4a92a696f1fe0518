// The link's half of building without exceptions, for the Windows programs that
// never catch one (the viewer and the thumbnail DLLs). Debian's libstdc++ is
// built with exceptions: its allocation and its containers' checks throw, and
// one throw brings the runtime's unwinder, its exception types and its
// terminate handler, some 230 KiB, into the program. Linked ahead of the
// library, these end the program where the library would throw, as libstdc++
// itself does when it is built without exceptions; the nothrow forms still
// answer null, so that a reader short of memory says so.
#include <cstdlib>
#include <new>
#include <vector>

void* operator new(std::size_t bytes) {
  void* block = std::malloc(bytes ? bytes : 1);
  if (!block) std::abort();
  return block;
}

void* operator new[](std::size_t bytes) {
  return operator new(bytes);
}

void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
  return std::malloc(bytes ? bytes : 1);
}

void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept {
  return std::malloc(bytes ? bytes : 1);
}

void operator delete(void* block) noexcept {
  std::free(block);
}

void operator delete[](void* block) noexcept {
  std::free(block);
}

void operator delete(void* block, std::size_t) noexcept {
  std::free(block);
}

void operator delete[](void* block, std::size_t) noexcept {
  std::free(block);
}

// The throw points the containers reach; a program that reaches another links
// the library's own, whose definitions of these then clash at the link.
namespace std {

void __throw_bad_alloc() {
  std::abort();
}

void __throw_bad_array_new_length() {
  std::abort();
}

void __throw_length_error(const char*) {
  std::abort();
}

}  // namespace std

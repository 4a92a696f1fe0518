// A block from the heap, freed on every way out. The viewer carries no C++
// containers: they would bring the runtime's exception machinery with them.
#ifndef MIRN_CORE_CONTAINERS_HEAP_BLOCK_H
#define MIRN_CORE_CONTAINERS_HEAP_BLOCK_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>

struct HeapBlock {
  explicit HeapBlock(size_t bytes) : data(static_cast<uint8_t*>(std::malloc(bytes ? bytes : 1))) {}
  ~HeapBlock() { std::free(data); }
  HeapBlock(const HeapBlock&) = delete;
  HeapBlock& operator=(const HeapBlock&) = delete;
  uint8_t* data;
};

#endif

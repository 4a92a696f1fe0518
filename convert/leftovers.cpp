// The leftovers of earlier runs, removed from each folder this run writes an
// output in, once, at its first output there; how each system finds and
// removes them is its own temp_names part.
#include <mutex>
#include <unordered_set>

#include "convert/temp_names.h"

void RemoveLeftoversOnce(const std::string& folder, int64_t runStartSeconds) {
  static std::mutex lock;
  static std::unordered_set<std::string> swept;
  {
    std::lock_guard<std::mutex> hold(lock);
    if (!swept.insert(folder).second) return;
  }
  RemoveLeftovers(folder, runStartSeconds);
}

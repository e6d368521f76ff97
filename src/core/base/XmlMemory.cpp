#include "base/XmlMemory.h"

#include <pugixml.hpp>

#ifdef __linux__

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <sys/mman.h>
#include <vector>

namespace veritan {

namespace {

constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kRegionSize = 4 * kHugePage;
constexpr size_t kLargest = kRegionSize / 8; // larger blocks go to malloc directly
constexpr size_t kAlign = 64;

// A region hands out blocks from its start; it is given back to the system when its last block is
// freed (documents are freed together, so regions empty together).
struct Region {
    char* base;
    size_t used;
    size_t live;
};

std::mutex g_mutex;
std::vector<Region> g_regions; // sorted by base
uintptr_t g_currentBase = 0;   // the region new blocks come from

Region* findRegion(const void* p) {
    auto addr = reinterpret_cast<uintptr_t>(p);
    auto it = std::upper_bound(g_regions.begin(), g_regions.end(), addr, [](uintptr_t a, const Region& r) {
        return a < reinterpret_cast<uintptr_t>(r.base);
    });
    if (it == g_regions.begin())
        return nullptr;
    --it;
    auto base = reinterpret_cast<uintptr_t>(it->base);
    return addr < base + kRegionSize ? &*it : nullptr;
}

Region* currentRegion() {
    if (!g_currentBase)
        return nullptr;
    return findRegion(reinterpret_cast<void*>(g_currentBase));
}

void* allocate(size_t size) {
    if (size > kLargest)
        return std::malloc(size);
    size = (std::max<size_t>(size, 1) + kAlign - 1) & ~(kAlign - 1);
    std::lock_guard lock(g_mutex);
    Region* r = currentRegion();
    if (!r || r->used + size > kRegionSize) {
        void* mem = std::aligned_alloc(kHugePage, kRegionSize);
        if (!mem)
            return nullptr; // pugixml reports out of memory
        madvise(mem, kRegionSize, MADV_HUGEPAGE);
        Region fresh{static_cast<char*>(mem), 0, 0};
        auto pos = std::upper_bound(g_regions.begin(), g_regions.end(), fresh.base,
                                    [](char* b, const Region& x) { return b < x.base; });
        g_regions.insert(pos, fresh);
        g_currentBase = reinterpret_cast<uintptr_t>(mem);
        r = currentRegion();
    }
    void* p = r->base + r->used;
    r->used += size;
    ++r->live;
    return p;
}

void deallocate(void* p) {
    if (!p)
        return;
    std::lock_guard lock(g_mutex);
    Region* r = findRegion(p);
    if (!r) {
        std::free(p); // a large block, or one obtained before the pool was installed
        return;
    }
    if (--r->live > 0)
        return;
    if (reinterpret_cast<uintptr_t>(r->base) == g_currentBase) {
        r->used = 0; // keep the current region for the next document
        return;
    }
    std::free(r->base);
    g_regions.erase(g_regions.begin() + (r - g_regions.data()));
}

} // namespace

void installXmlMemory() {
    static std::once_flag once;
    std::call_once(once, [] { pugi::set_memory_management_functions(allocate, deallocate); });
}

} // namespace veritan

#else

namespace veritan {

void installXmlMemory() {}

} // namespace veritan

#endif

/*
 * Sets glibc's malloc thresholds and, on request, returns free heap memory.
 */
#include "platform/Allocator.h"

#include <malloc.h>

namespace platform {

void setAllocatorLimits()
{
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 2 * 1024 * 1024);
}

void giveMemoryBack() { malloc_trim(0); }

} // namespace platform

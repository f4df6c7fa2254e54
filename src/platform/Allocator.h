#pragma once

namespace platform {

// The memory allocator's limits for this program, set once at start (before other threads run):
// blocks from 1 MiB up are mapped on their own and go back to the system when freed, and a
// heap gives back its free end above 2 MiB. glibc would otherwise raise both limits after the
// first large block freed (to 32 and 64 MiB), and a large result read and dropped, such as an
// SQL search's, would stay resident. Every thread keeps its own allocator arena.
void setAllocatorLimits();

// Hands the free memory of every arena back to the system: called after a large amount was
// freed at once.
void giveMemoryBack();

} // namespace platform

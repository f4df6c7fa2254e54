#include "frame/Startup.h"
#include "platform/Allocator.h"

int main(int argc, char *argv[])
{
    platform::setAllocatorLimits();
    // No OpenGL set-up here: the map window makes what its web engine needs when first opened.
    return frame::runProgram(argc, argv);
}

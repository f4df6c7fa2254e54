#include "frame/Startup.h"

int main(int argc, char *argv[])
{
    // No OpenGL set-up here: the map window makes what its web engine needs when first opened.
    return frame::runProgram(argc, argv);
}

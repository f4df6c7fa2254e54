#include "frame/Startup.h"

int main(int argc, char *argv[]) { return frame::runProgram(argc, argv); }

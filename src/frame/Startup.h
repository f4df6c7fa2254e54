#pragma once

namespace frame {

// The program: single instance, settings, connection, main window, event loop.
int runProgram(int argc, char *argv[]);

} // namespace frame

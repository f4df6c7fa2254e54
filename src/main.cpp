#include "frame/Startup.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    // The web map needs contexts shared before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return frame::runProgram(argc, argv);
}

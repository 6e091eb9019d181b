// Entry point of every test program: a Qt application object and private folders for
// everything a test may write (settings, autostart entries, caches), so that no test reads or
// changes the settings of the user who runs it.
#include "TestEnvironment.h"

#include <QCoreApplication>

#include <gmock/gmock.h>

int main(int argc, char *argv[])
{
    TestEnvironment::isolate();
    QCoreApplication app(argc, argv);
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}

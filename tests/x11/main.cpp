// The main of the X11 end-to-end tests: the pictures are decoded with Qt, as the program does,
// without a window of the test's own.
#include <gtest/gtest.h>

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

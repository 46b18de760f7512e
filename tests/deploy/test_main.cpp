// The deployment dispatches the application's pending events while it works on the main thread,
// so the tests run inside a QCoreApplication.
#include <QCoreApplication>

#include <gmock/gmock.h>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}

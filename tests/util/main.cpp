#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);  // the placement tests build real widgets
  return RUN_ALL_TESTS();
}

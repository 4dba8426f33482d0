#include <gtest/gtest.h>

#include "private_home.h"

#ifdef VANTU_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

// CTest runs test cases of one executable side by side, each process in a home of its own.
int main(int argc, char** argv)
{
  const PrivateHome home;
  ::testing::InitGoogleTest(&argc, argv);
  TestApplication app(argc, argv);
  TestApplication::setOrganizationName("PellomarRobotics");
  TestApplication::setApplicationName("Vantu2");
  return RUN_ALL_TESTS();
}

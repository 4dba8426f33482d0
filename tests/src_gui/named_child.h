#pragma once

#include <QWidget>

#include <gtest/gtest.h>

namespace test_support
{
// The descendant of `parent` with the object name, failing the test when there is none.
template <typename T>
T* child(QWidget& parent, const char* name)
{
  T* found = parent.findChild<T*>(name);
  EXPECT_NE(found, nullptr) << name;
  return found;
}
}  // namespace test_support

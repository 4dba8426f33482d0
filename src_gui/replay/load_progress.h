#pragma once

#include <QString>

// What the user sees while a log loads. The replay names each stage as its timing line does;
// the program shows them in a busy indicator, tests record them.
class LoadProgress
{
public:
  virtual ~LoadProgress() = default;

  // The stage running from now on.
  virtual void setStage(const QString& stage) = 0;
  // The load ended, whatever its outcome.
  virtual void finish() = 0;
};

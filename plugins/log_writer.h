#pragma once

#include <cstdint>

#include <QObject>
#include <QString>

#include "vantu2/basic_types.h"
#include "vantu2/expected.h"

// The interface of a plug-in that records transitions into a log file. The program casts a
// plug-in's root object to it and calls it on the GUI thread. Header-only: a plug-in needs nothing
// else of the core.
class LogWriter
{
public:
  // Creates the log at `path` for the tree given as XML text; `firstTimestamp` is the reference
  // time in microseconds as decimal text.
  virtual vantu::Valid startLogging(QString path, QString treeXml, QString firstTimestamp) = 0;
  // Finishes and closes the log.
  virtual vantu::Valid stopLogging() { return {}; }
  // The suffix to offer for a new file, without the dot.
  virtual QString suggestedFileSuffix() const = 0;
  // The name under which the program registers the plug-in.
  virtual QString name() const = 0;
  // Whether the writer writes logs for format 3 trees.
  virtual bool isVersion3() const { return false; }
  // Adds one transition to the open log; `timestamp` counts from the reference time.
  virtual void appendTransition(Microseconds timestamp, BT::NodeStatus status, uint16_t node_uid) = 0;

protected:
  LogWriter() = default;
  LogWriter(const LogWriter&) = default;
  LogWriter& operator=(const LogWriter&) = default;
  // The plug-in loader owns the instances; nobody deletes through the interface.
  ~LogWriter() = default;
};

Q_DECLARE_INTERFACE(LogWriter, "com.pellomarrobotics.LogWriter")

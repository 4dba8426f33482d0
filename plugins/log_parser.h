#pragma once

#include <memory>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include "vantu2/expected.h"
#include "vantu2/log_info.h"

// The interface of a plug-in that reads execution logs. The program casts a plug-in's root object
// to it and calls it on the GUI thread. Header-only: a plug-in needs nothing else of the core.
class LogParser
{
public:
  // The suffixes the parser reads, without the dot.
  virtual QStringList acceptingFileSuffix() const = 0;
  // The name under which the program registers the plug-in.
  virtual QString name() const = 0;
  // Whether the parser reads logs of format 3 trees.
  virtual bool isVersion3() const { return false; }
  // Forgets the last result; a log info shared before keeps its data.
  virtual void clear()
  {
    _log_info = std::make_shared<vantu::LogInfo>();
    _tree_xml.clear();
  }
  // Reads the log at `path`; on success the tree XML and the log info hold its contents. The
  // error text is meant for the user.
  virtual vantu::Valid parse(const QString& path) = 0;

  QByteArray getTreeXML() const { return _tree_xml; }
  // Shared with the caller. A parser never changes a log info it handed out: `clear` and `parse`
  // replace the pointer instead.
  std::shared_ptr<vantu::LogInfo> getLogInfo() const { return _log_info; }

protected:
  LogParser() = default;
  LogParser(const LogParser&) = default;
  LogParser& operator=(const LogParser&) = default;
  // The plug-in loader owns the instances; nobody deletes through the interface.
  ~LogParser() = default;

  QByteArray _tree_xml;
  std::shared_ptr<vantu::LogInfo> _log_info;
};

Q_DECLARE_INTERFACE(LogParser, "com.pellomarrobotics.LogParser")

/*
 * Writes node transitions to a plain text log and reads such a log back. startLogging creates the
 * file and remembers its path, which appendTransition needs, so it has to come first. parse works
 * on the path it is given and shares no state with the writing side.
 */
#include "test_log_plugin.h"

#include <QFile>

#include "vantu2/bt_format.h"
#include "vantu2/node_instance.h"

QStringList TestLogPlugin::acceptingFileSuffix() const
{
  return {"testlog"};
}

QString TestLogPlugin::name() const
{
  return "TestLog";
}

// A test log is a text file: the tree XML on the first line, then one line "<time> <uid> <status>"
// per transition.
vantu::Valid TestLogPlugin::parse(const QString& path)
{
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
  {
    return std::unexpected("Can't open file");
  }
  const QByteArray tree_xml = file.readLine().trimmed();
  auto info = std::make_shared<vantu::LogInfo>();
  info->node_uids = std::make_shared<std::vector<uint16_t>>();
  while (!file.atEnd())
  {
    // A blank line splits into one empty field, so it counts as corrupted too. The line "10 3 1"
    // becomes node 3 turning RUNNING at 10 microseconds.
    const QList<QByteArray> fields = file.readLine().simplified().split(' ');
    if (fields.size() != 3)
    {
      return std::unexpected("Corrupted file");
    }
    const auto uid = static_cast<uint16_t>(fields[1].toUShort());
    info->transitions.push_back({Microseconds{fields[0].toLongLong()}, uid,
                                 static_cast<BT::NodeStatus>(fields[2].toInt())});
    // One entry per transition: a node that changes twice is listed twice.
    info->node_uids->push_back(uid);
  }
  // Results are replaced after the last line has been read, so a failed parse keeps the earlier
  // log and tree.
  _log_info = std::move(info);
  _tree_xml = tree_xml;
  return {};
}

// Transition times are written as the writer gets them, relative to the reference time.
vantu::Valid TestLogPlugin::startLogging(QString path, QString treeXml, QString)
{
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
  {
    return std::unexpected("Can't open file");
  }
  // The tree must hold no line break, because parse takes just the first line as XML.
  file.write(treeXml.toUtf8() + '\n');
  _log_path = path;
  return {};
}

QString TestLogPlugin::suggestedFileSuffix() const
{
  return "testlog";
}

void TestLogPlugin::appendTransition(Microseconds timestamp, BT::NodeStatus status, uint16_t node_uid)
{
  // The file is opened for this one record and closed on return, so nothing stays buffered between
  // calls.
  QFile file(_log_path);
  if (file.open(QIODevice::Append | QIODevice::Text))
  {
    file.write(QByteArray::number(timestamp.count()) + ' ' + QByteArray::number(node_uid) + ' ' +
               QByteArray::number(static_cast<int>(status)) + '\n');
  }
}

int TestLogPlugin::currentFormat() const
{
  return vantu::BTFormat;
}

void TestLogPlugin::setCurrentFormat(int format)
{
  vantu::BTFormat = static_cast<BT::BTFormat>(format);
}

uint TestLogPlugin::drawUid()
{
  return vantu::GetUID();
}

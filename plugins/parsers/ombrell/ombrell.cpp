#include "ombrell.h"

#include <QFile>

#include "flatbuffer_log_reader.h"

QStringList Ombrell::acceptingFileSuffix() const
{
  return {"fbl"};
}

QString Ombrell::name() const
{
  return "Ombrell";
}

bool Ombrell::isVersion3() const
{
  return true;
}

// Once the file is open, a failure leaves an empty tree and an empty log behind.
vantu::Valid Ombrell::parse(const QString& path)
{
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
  {
    return std::unexpected("Can't open file");
  }
  clear();
  _log_info->node_uids = std::make_shared<std::vector<uint16_t>>();
  return vantu::Deliver(vantu::ReadFlatBufferLog(file), _tree_xml, _log_info);
}

#include "tessaly.h"

#include "file_logger2_reader.h"

QStringList Tessaly::acceptingFileSuffix() const
{
  return {"btlog"};
}

QString Tessaly::name() const
{
  return "Tessaly";
}

// A failed parse leaves the previous results in place.
vantu::Valid Tessaly::parse(const QString& path)
{
  return vantu::Deliver(vantu::ReadFileLogger2(path), _tree_xml, _log_info);
}

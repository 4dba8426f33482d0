#include "quarrow.h"

#include "session_dialog.h"

QStringList Quarrow::acceptingFileSuffix() const
{
  return {"sqll", "db3"};
}

QString Quarrow::name() const
{
  return "Quarrow";
}

// After a failure the log is empty.
vantu::Valid Quarrow::parse(const QString& path)
{
  clear();
  return vantu::Deliver(_reader.read(path, ChooseSessionWithDialog), _tree_xml, _log_info);
}

/*
 * Registers the log types with Qt's meta-type system under their qualified names.
 */
#include "vantu2/log_meta_types.h"

namespace vantu
{

void RegisterLogMetaTypes()
{
  qRegisterMetaType<LogTransition>("vantu::LogTransition");
  qRegisterMetaType<LogQuery::Ptr>("vantu::LogQuery::Ptr");
}

}  // namespace vantu

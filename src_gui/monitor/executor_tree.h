#pragma once

#include <QString>

#include <vantu2/monitor_protocol.h>

// Which tree an executor runs: the identifier it gives the tree and the tree's XML. Hooks name
// nodes by uid, and a uid names the same node only on the same tree.
struct ExecutorTree
{
  vantu::Monitor::TreeUniqueUUID uuid{};
  QString xml;

  bool operator==(const ExecutorTree&) const = default;
};

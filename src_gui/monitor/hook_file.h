#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

#include <vantu2/expected.h>
#include <vantu2/monitor_protocol_hook.h>

// One hook of a hook file (".bthooks"): the hook names its node by uid; the tree and node names
// are what the node was called when the file was written, for the user's eyes only.
struct HookFileEntry
{
  vantu::Monitor::Hook hook;
  QString treeName;
  QString nodeName;
};

// {"Hooks": [entries]}: members in key order, indented by two spaces, no final line break.
QByteArray WriteHookFile(const std::vector<HookFileEntry>& entries);

// The entries of a hook file, in file order. Anything but a whole, well-formed file fails with
// the reason, so that a damaged file sets no hook at all: a hook on the wrong node, or one
// forcing a result nobody chose, is worse than none.
vantu::Expected<std::vector<HookFileEntry>> ReadHookFile(const QByteArray& content);

#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <vantu2/core.h>

namespace test_support
{
// A model of the given type with input ports of the given names.
inline vantu::NodeModel::Ptr makeModel(const std::string& name, BT::NodeType type,
                                       const std::vector<std::string>& ports = {})
{
  auto model = std::make_shared<vantu::NodeModel>();
  model->name = name;
  model->type = type;
  for (const auto& port : ports)
  {
    model->ports.push_back(vantu::PortModel{port, BT::PortDirection::INPUT, "", "", ""});
  }
  return model;
}

// A tree whose first node is the root and every further node one of its children. Nodes keep
// their counter uids unless `uids` gives them.
inline vantu::TreeInstance::Ptr makeTree(const std::string& name, const std::vector<vantu::NodeModel::Ptr>& models,
                                         const std::vector<vantu::UID>& uids = {})
{
  auto tree = std::make_shared<vantu::TreeInstance>();
  tree->tree_name = name;
  for (std::size_t i = 0; i < models.size(); ++i)
  {
    auto node = std::make_shared<vantu::NodeInstance>(models[i]);
    if (i < uids.size())
    {
      node->uid = uids[i];
    }
    if (i > 0)
    {
      node->parent.uid = tree->nodes.front()->uid;
      tree->nodes.front()->children.push_back({node->uid, node});
    }
    tree->nodes.push_back(node);
  }
  return tree;
}

// Collects the program's log lines while it lives (the headless message boxes among them).
class LogCapture
{
public:
  LogCapture() { _previous = qInstallMessageHandler(&LogCapture::handle); instance() = this; }
  ~LogCapture()
  {
    qInstallMessageHandler(_previous);
    instance() = nullptr;
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const QStringList& lines() const { return _lines; }
  bool contains(const QString& text) const
  {
    return std::any_of(_lines.begin(), _lines.end(), [&](const QString& line) { return line.contains(text); });
  }

private:
  static LogCapture*& instance()
  {
    static LogCapture* current = nullptr;
    return current;
  }
  static void handle(QtMsgType, const QMessageLogContext&, const QString& message)
  {
    if (instance() != nullptr)
    {
      instance()->_lines.append(message);
    }
  }

  QtMessageHandler _previous = nullptr;
  QStringList _lines;
};
}  // namespace test_support

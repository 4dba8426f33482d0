#pragma once

#include <QGridLayout>
#include <QSettings>
#include <QString>
#include <QTest>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <vantu2/node_instance.h>

#include "widgets/node_widget.h"
#include "widgets/port_edit.h"

namespace node_widget_fixture
{
struct Port
{
  std::string name;
  BT::PortDirection direction = BT::PortDirection::INPUT;
  std::string type{};
  std::string default_value{};
};

inline vantu::NodeModel::Ptr makeModel(const std::string& name, BT::NodeType type, std::initializer_list<Port> ports = {})
{
  auto model = std::make_shared<vantu::NodeModel>();
  model->name = name;
  model->type = type;
  for (const Port& port : ports)
  {
    model->ports.push_back(vantu::PortModel{port.name, port.direction, port.default_value, port.type, ""});
  }
  return model;
}

// A node instance of the model, its port values cleared unless given.
inline vantu::NodeInstance::Ptr makeNode(vantu::NodeModel::Ptr model, std::vector<std::string> values = {})
{
  auto node = std::make_shared<vantu::NodeInstance>(std::move(model));
  values.resize(node->model->ports.size());
  node->port_values = std::move(values);
  return node;
}

// The port editors of a node widget, in row order.
inline std::vector<PortEdit*> portEdits(NodeWidget& widget)
{
  std::vector<PortEdit*> edits;
  for (PortEdit* edit : widget.findChildren<PortEdit*>())
  {
    edits.push_back(edit);
  }
  return edits;
}

// Grid line and column span of a widget inside the grid that holds it.
struct GridPlace
{
  int line = -1;
  int column = -1;
  int column_span = 0;
};

inline GridPlace gridPlace(QWidget* widget)
{
  auto* grid = qobject_cast<QGridLayout*>(widget->parentWidget()->layout());
  GridPlace place;
  int row_span = 0;
  if (grid != nullptr && grid->indexOf(widget) >= 0)
  {
    grid->getItemPosition(grid->indexOf(widget), &place.line, &place.column, &row_span, &place.column_span);
  }
  return place;
}

inline void setSetting(const char* key, const QVariant& value)
{
  QSettings().setValue(QString::fromLatin1(key), value);
}
}  // namespace node_widget_fixture

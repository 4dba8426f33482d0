/*
 * Checks the JSON of a pasted graph before nodes are made from it and reports the first problem
 * found. ValidatePastedGraph() tests the members of the graph itself, then each node, then each
 * connection. The nodes' ids are gathered on the way, and the connections are checked against
 * them. Values are read with the graph_json helpers, whose fallbacks would otherwise hide a bad
 * value.
 */
#include "graph_json_validation.h"

#include <QJsonArray>
#include <QJsonValue>

#include <unordered_set>

#include <vantu2/xml_reader.h>

#include "graph_json_fields.h"

namespace vantu
{
namespace
{

using graph_json::integer;

// Adds the common start of the message, so `why` is only the end of the sentence. Callers pass a
// finished error on unchanged, or the start would appear twice.
std::unexpected<std::string> refuse(const std::string& why)
{
  return std::unexpected("The pasted data is not a copy of nodes: " + why);
}

// Messages count from 1: index 0 is "node 1".
std::string nodeLabel(qsizetype index)
{
  return "node " + std::to_string(index + 1);
}

// A missing member passes, but an explicit null does not, since its type is Null and not `type`.
bool optionalIs(const QJsonObject& object, const char* key, QJsonValue::Type type)
{
  const QJsonValue value = object.value(key);
  return value.isUndefined() || value.type() == type;
}

// A missing position passes, and so does {}, whose coordinates read as 0. {"x": "3"} is refused
// because the string would silently read as 0.
bool isPoint(const QJsonValue& value)
{
  if (value.isUndefined())
  {
    return true;
  }
  if (!value.isObject())
  {
    return false;
  }
  const QJsonObject point = value.toObject();
  return optionalIs(point, "x", QJsonValue::Double) && optionalIs(point, "y", QJsonValue::Double);
}

// Refuses what nodeId() would replace by its fallback: -1 is below the range, and 2.5 is not
// integral, so integer() gives nothing.
bool isNodeId(const QJsonValue& value)
{
  const auto read = integer(value);
  return read && *read >= 0 && *read <= std::numeric_limits<BtGraphics::NodeId>::max();
}

// A model known here is enough, and its backup is then not parsed. An unknown one needs a backup
// that fits the size limit, parses and has a node type.
Valid checkModel(const QJsonObject& node, const std::string& label,
                 const std::function<bool(const std::string&)>& hasModel)
{
  const QJsonValue name = node.value("node-model");
  if (!name.isString())
  {
    return refuse(label + " names no node model");
  }
  if (hasModel(name.toString().toStdString()))
  {
    return {};
  }
  const QJsonValue backup = node.value("node-model-backup");
  if (!backup.isString())
  {
    return refuse(label + " has a model unknown here and no backup of it");
  }
  const QByteArray text = backup.toString().toUtf8();
  // The limit counts UTF-8 bytes, not characters, and is applied before the parser sees the text.
  if (static_cast<std::size_t>(text.size()) > kMaxModelBackupSize)
  {
    return refuse(label + " has an oversized model backup");
  }
  const auto model = ParseNodeModel(text.toStdString());
  if (!model)
  {
    return refuse(label + " has a model backup that does not parse: " + model.error());
  }
  if ((*model)->type == BT::NodeType::UNDEFINED)
  {
    return refuse(label + " has a model backup without a node type");
  }
  return {};
}

// Adds the node's id to `ids` for the later check of the connections; any failure ends the whole
// validation.
Valid checkNode(const QJsonValue& element, qsizetype index, const std::function<bool(const std::string&)>& hasModel,
                std::unordered_set<BtGraphics::NodeId>& ids)
{
  const std::string label = nodeLabel(index);
  if (!element.isObject())
  {
    return refuse(label + " is not an object");
  }
  const QJsonObject node = element.toObject();
  if (!isNodeId(node.value("id")))
  {
    return refuse(label + " has no valid \"id\"");
  }
  // The fallback 0 cannot come into play, as isNodeId() has just accepted the value.
  ids.insert(graph_json::nodeId(node.value("id"), 0));
  if (!graph_json::uid(node.value("uid")))
  {
    return refuse(label + " has an invalid \"uid\"");
  }
  if (const QJsonValue status = node.value("status"); !status.isUndefined())
  {
    const auto read = integer(status);
    // The range is tested before the cast, which could otherwise turn a large number such as
    // 4294967296 into a small, valid-looking one. A number in range is still refused if toStr()
    // has no name for it.
    if (!read || *read < std::numeric_limits<std::int32_t>::min() ||
        *read > std::numeric_limits<std::int32_t>::max() ||
        BT::toStr(static_cast<BT::NodeStatus>(*read)) == nullptr)
    {
      return refuse(label + " has an invalid \"status\"");
    }
  }
  if (!optionalIs(node, "fullName", QJsonValue::String) || !optionalIs(node, "subtree-path", QJsonValue::String) ||
      !optionalIs(node, "node-model-backup", QJsonValue::String) ||
      !optionalIs(node, "internal-data", QJsonValue::Object) || !isPoint(node.value("position")))
  {
    return refuse(label + " has a member of the wrong type");
  }
  return checkModel(node, label, hasModel);
}

// `ids` must already hold the ids of all nodes, because a connection may name a node from anywhere
// in the list.
Valid checkConnection(const QJsonValue& element, qsizetype index, const std::unordered_set<BtGraphics::NodeId>& ids)
{
  const std::string label = "connection " + std::to_string(index + 1);
  if (!element.isObject())
  {
    return refuse(label + " is not an object");
  }
  const QJsonObject connection = element.toObject();
  const QJsonValue parent = connection.value("outNodeId");
  const QJsonValue child = graph_json::childMember(connection);
  if (!isNodeId(parent) || !isNodeId(child))
  {
    return refuse(label + " has no valid node ids");
  }
  if (!ids.contains(graph_json::nodeId(parent, 0)) || !ids.contains(graph_json::nodeId(child, 0)))
  {
    return refuse(label + " names a node that is not part of the copy");
  }
  return {};
}

}  // namespace

// `hasModel` is called with each node's model name and must hold a callable, since calling an
// empty std::function throws.
Valid ValidatePastedGraph(const QJsonObject& graph, const std::function<bool(const std::string&)>& hasModel)
{
  const QJsonValue nodes = graph.value("nodes");
  if (!nodes.isArray() || nodes.toArray().isEmpty())
  {
    return refuse("it holds no nodes");
  }
  if (const QJsonValue layout = graph.value("layout"); !layout.isUndefined())
  {
    // The layout may be missing. A value such as 0.5 is not integral and is refused along with 2
    // or a string.
    const auto read = integer(layout);
    if (!read || (*read != 0 && *read != 1))
    {
      return refuse("its \"layout\" is neither 0 nor 1");
    }
  }
  if (!isPoint(graph.value("base-position")))
  {
    return refuse("its \"base-position\" is not a position");
  }
  // Filled by the loop over the nodes and read by the one over the connections, so the loops
  // cannot change places.
  std::unordered_set<BtGraphics::NodeId> ids;
  const QJsonArray nodeArray = nodes.toArray();
  for (qsizetype i = 0; i < nodeArray.size(); ++i)
  {
    if (auto checked = checkNode(nodeArray.at(i), i, hasModel, ids); !checked)
    {
      return checked;
    }
  }
  const QJsonValue connections = graph.value("connections");
  if (!connections.isUndefined() && !connections.isArray())
  {
    return refuse("its \"connections\" is not a list");
  }
  // A missing "connections" becomes an empty array, so a copy of a single node passes without any.
  const QJsonArray connectionArray = connections.toArray();
  for (qsizetype i = 0; i < connectionArray.size(); ++i)
  {
    if (auto checked = checkConnection(connectionArray.at(i), i, ids); !checked)
    {
      return checked;
    }
  }
  return {};
}
}  // namespace vantu

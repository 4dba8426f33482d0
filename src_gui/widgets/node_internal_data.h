#pragma once

#include <QJsonObject>

#include <vantu2/node_instance.h>

// The editable content of a node as the "internal-data" object of the graph JSON: "_name",
// "_ports" (port name to value, in model order) and one key per attribute the node holds,
// named like the attribute. Every value is a JSON string.
QJsonObject NodeInternalData(const vantu::NodeInstance& instance);

// Puts such an object back: name, one value per port of the node's current model (by port
// name, empty when missing) and exactly the attributes the object names. Members that are
// missing or not strings read as empty texts; names the model lacks are ignored.
void LoadNodeInternalData(vantu::NodeInstance& instance, const QJsonObject& data);

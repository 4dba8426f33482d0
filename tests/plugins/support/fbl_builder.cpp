/*
 * Builds logs that consist of a length, a serialized tree and fixed-size transition records.
 * FblBuffer turns the plain structs into a FlatBuffer through BuildNode and BuildModel; FblLog
 * puts the length in front and the records behind. Tree and records are joined without comparing
 * them, so a test can combine any buffer with any record bytes.
 */
#include "fbl_builder.h"

#include "BT_logger_generated.h"
#include "little_endian.h"

namespace test_logs
{
namespace
{
// FlatBuffers cannot build one table inside another, so the ports are finished first and the model
// then refers to them by their offsets.
flatbuffers::Offset<Serialization::NodeModel> BuildModel(flatbuffers::FlatBufferBuilder& builder, const FblModel& model)
{
  std::vector<flatbuffers::Offset<Serialization::PortModel>> ports;
  for (const FblPort& port : model.ports)
  {
    ports.push_back(Serialization::CreatePortModelDirect(builder, port.name.c_str(),
                                                         static_cast<Serialization::PortDirection>(port.direction),
                                                         port.type_info.c_str(), port.description.c_str()));
  }
  // The vector is passed even when it has no ports, so the field is written as an empty list; a
  // null pointer would leave it out.
  return Serialization::CreateNodeModelDirect(builder, model.registration_name.c_str(),
                                              static_cast<Serialization::NodeType>(model.type), &ports);
}

flatbuffers::Offset<Serialization::TreeNode> BuildNode(flatbuffers::FlatBufferBuilder& builder, const FblNode& node)
{
  std::vector<flatbuffers::Offset<Serialization::PortConfig>> remaps;
  for (const auto& [port, remap] : node.port_remaps)
  {
    remaps.push_back(Serialization::CreatePortConfigDirect(builder, port.c_str(), remap.c_str()));
  }
  // Children are given as uids, not as nested tables, so nodes can be written in any order.
  return Serialization::CreateTreeNodeDirect(builder, node.uid, &node.children_uid,
                                             static_cast<Serialization::NodeStatus>(node.status),
                                             node.instance_name.c_str(), node.registration_name.c_str(), &remaps);
}
}  // namespace

QByteArray FblBuffer(const FblTree& tree)
{
  flatbuffers::FlatBufferBuilder builder;
  std::vector<flatbuffers::Offset<Serialization::TreeNode>> nodes;
  for (const FblNode& node : tree.nodes)
  {
    nodes.push_back(BuildNode(builder, node));
  }
  std::vector<flatbuffers::Offset<Serialization::NodeModel>> models;
  for (const FblModel& model : tree.node_models)
  {
    models.push_back(BuildModel(builder, model));
  }
  // The root table comes last, since it needs the offsets of all nodes and models, and those are
  // valid only within this one builder.
  builder.Finish(Serialization::CreateBehaviorTreeDirect(builder, tree.root_uid, &nodes, &models));
  // The bytes are copied, as the builder frees its memory on return.
  return QByteArray(reinterpret_cast<const char*>(builder.GetBufferPointer()), static_cast<qsizetype>(builder.GetSize()));
}

// Twelve bytes: seconds and microseconds with 4 each, the uid with 2, the previous and the new
// status with 1 each.
QByteArray FblRecord(uint32_t seconds, uint32_t microseconds, uint16_t uid, uint8_t previous, uint8_t status)
{
  return LittleEndian(seconds) + LittleEndian(microseconds) + LittleEndian(uid) +
         QByteArray(1, static_cast<char>(previous)) + QByteArray(1, static_cast<char>(status));
}

QByteArray FblLog(const QByteArray& buffer, const QByteArray& records)
{
  // The length covers the buffer alone, so a reader can find the first record: 300 bytes give 2C
  // 01 00 00, and the records start at byte 304.
  return LittleEndian(static_cast<uint32_t>(buffer.size())) + buffer + records;
}

QByteArray FblLog(const FblTree& tree, const QByteArray& records)
{
  return FblLog(FblBuffer(tree), records);
}
}  // namespace test_logs

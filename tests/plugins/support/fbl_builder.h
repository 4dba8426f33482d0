#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <QByteArray>

// Flat-buffer logs built with the schema's generated builder. Enumerations stay plain numbers, so
// that tests can also store values outside them.
namespace test_logs
{
struct FblPort
{
  std::string name;
  int8_t direction = 0;
  std::string type_info{};
  std::string description{};
};

struct FblModel
{
  std::string registration_name;
  int8_t type = 0;
  std::vector<FblPort> ports{};
};

struct FblNode
{
  uint16_t uid = 0;
  std::vector<uint16_t> children_uid{};
  int8_t status = 0;
  std::string instance_name{};
  std::string registration_name{};
  std::vector<std::pair<std::string, std::string>> port_remaps{};  // port name, remap
};

struct FblTree
{
  uint16_t root_uid = 0;
  std::vector<FblNode> nodes{};
  std::vector<FblModel> node_models{};
};

// The flat buffer of the tree, without the size field.
QByteArray FblBuffer(const FblTree& tree);
// One 12-byte record: seconds, microseconds, uid, previous status, new status.
QByteArray FblRecord(uint32_t seconds, uint32_t microseconds, uint16_t uid, uint8_t previous, uint8_t status);
// The size field, the buffer, then the record bytes as they are.
QByteArray FblLog(const QByteArray& buffer, const QByteArray& records = {});
QByteArray FblLog(const FblTree& tree, const QByteArray& records = {});
}  // namespace test_logs

#include "utils/port_type_checks.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace
{

enum class PortCompatibility
{
  Compatible = 0,
  Incompatible = 1,
  NotApplicable = 2
};

// The integer types with their range check and the text of their range error.
struct IntegerRule
{
  std::string_view type;
  bool (*fits)(std::int64_t);
  const char* out_of_range;
};

struct UnsignedRule
{
  std::string_view type;
  bool (*fits)(std::uint64_t);
  const char* out_of_range;
};

constexpr std::array kSignedRules{
    IntegerRule{"int", &FitsInType<std::int32_t, std::int64_t>, "Value is out of range for int"},
    IntegerRule{"int8_t", &FitsInType<std::int8_t, std::int64_t>, "Value is out of range for int8_t"},
    IntegerRule{"int16_t", &FitsInType<std::int16_t, std::int64_t>, "Value is out of range for int16_t"},
    IntegerRule{"int32_t", &FitsInType<std::int32_t, std::int64_t>, "Value is out of range for int32_t"},
    IntegerRule{"int64_t", &FitsInType<std::int64_t, std::int64_t>, ""},
};

constexpr std::array kUnsignedRules{
    UnsignedRule{"unsigned int", &FitsInType<std::uint32_t, std::uint64_t>, "Value is out of range for unsigned int"},
    UnsignedRule{"unsigned", &FitsInType<std::uint32_t, std::uint64_t>, "Value is out of range for unsigned int"},
    UnsignedRule{"uint8_t", &FitsInType<std::uint8_t, std::uint64_t>, "Value is out of range for uint8_t"},
    UnsignedRule{"uint16_t", &FitsInType<std::uint16_t, std::uint64_t>, "Value is out of range for uint16_t"},
    UnsignedRule{"uint32_t", &FitsInType<std::uint32_t, std::uint64_t>, "Value is out of range for uint32_t"},
    UnsignedRule{"uint64_t", &FitsInType<std::uint64_t, std::uint64_t>, ""},
};

template <typename Rules>
auto findRule(const Rules& rules, std::string_view type)
{
  return std::find_if(rules.begin(), rules.end(), [type](const auto& rule) { return rule.type == type; });
}

vantu::Valid failure(const char* text)
{
  return std::unexpected(std::string(text));
}

bool isOutput(BT::PortDirection direction)
{
  return direction == BT::PortDirection::OUTPUT || direction == BT::PortDirection::INOUT;
}

PortCompatibility ArePortsCompatible(const std::string& type1, const std::string& type2,
                                     BT::PortDirection direction1, BT::PortDirection direction2)
{
  if (direction1 == BT::PortDirection::INPUT && direction2 == BT::PortDirection::INPUT)
  {
    return PortCompatibility::NotApplicable;
  }
  const std::string trimmed1 = Trimmed(type1);
  const std::string trimmed2 = Trimmed(type2);
  if (trimmed1.empty() || trimmed2.empty())
  {
    return PortCompatibility::Compatible;
  }
  // Any value can be written into a text entry.
  if ((trimmed1 == "std::string" && isOutput(direction1)) || (trimmed2 == "std::string" && isOutput(direction2)))
  {
    return PortCompatibility::Compatible;
  }
  if (trimmed1 == "BT::PortInfo::AnyTypeAllowed" || trimmed2 == "BT::PortInfo::AnyTypeAllowed")
  {
    return PortCompatibility::Compatible;
  }
  return trimmed1 == trimmed2 ? PortCompatibility::Compatible : PortCompatibility::Incompatible;
}

QString mismatchMessage(const vantu::PortModel& input, const vantu::PortModel& other)
{
  return QStringLiteral("Type mismatch with %1: expected %2, got %3")
      .arg(QString::fromStdString(other.name), QString::fromStdString(input.type_id),
           QString::fromStdString(other.type_id));
}

}  // namespace

const std::vector<std::string>& KnownPortTypes()
{
  static const std::vector<std::string> types{"", "bool", "int", "unsigned int", "double", "std::string"};
  return types;
}

std::string Trimmed(std::string_view str)
{
  constexpr std::string_view kSpace = " \t\n\r\f\v";
  const auto first = str.find_first_not_of(kSpace);
  if (first == std::string_view::npos)
  {
    return {};
  }
  const auto last = str.find_last_not_of(kSpace);
  return std::string(str.substr(first, last - first + 1));
}

bool CaseInsensitiveEqual(std::string_view str1, std::string_view str2)
{
  return std::equal(str1.begin(), str1.end(), str2.begin(), str2.end(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

vantu::Valid CanConvert(const std::string& value, const std::string& type)
{
  if (value.empty() || type.empty())
  {
    return {};
  }
  const std::string trimmed_type = Trimmed(type);
  const QString text = QString::fromStdString(value);

  if (trimmed_type == "bool")
  {
    return IsBool(value) ? vantu::Valid{} : failure("Value cannot be converted to boolean");
  }
  if (const auto rule = findRule(kSignedRules, trimmed_type); rule != kSignedRules.end())
  {
    bool ok = false;
    const qlonglong number = text.toLongLong(&ok, 10);
    if (!ok)
    {
      return failure("Value cannot be converted to integer");
    }
    return rule->fits(number) ? vantu::Valid{} : failure(rule->out_of_range);
  }
  if (const auto rule = findRule(kUnsignedRules, trimmed_type); rule != kUnsignedRules.end())
  {
    bool ok = false;
    const qulonglong number = text.toULongLong(&ok, 10);
    if (!ok)
    {
      return failure("Value cannot be converted to unsigned integer");
    }
    return rule->fits(number) ? vantu::Valid{} : failure(rule->out_of_range);
  }
  if (trimmed_type == "float")
  {
    return IsFloat(value) ? vantu::Valid{} : failure("Value cannot be converted to float");
  }
  if (trimmed_type == "double")
  {
    return IsDouble(value) ? vantu::Valid{} : failure("Value cannot be converted to double");
  }
  if (trimmed_type == "BT::NodeStatus")
  {
    static constexpr std::array<std::string_view, 5> kStatuses{"IDLE", "RUNNING", "SUCCESS", "FAILURE", "SKIPPED"};
    const std::string status = Trimmed(value);
    return std::find(kStatuses.begin(), kStatuses.end(), status) != kStatuses.end()
               ? vantu::Valid{}
               : failure("Value cannot be converted to BT::NodeStatus");
  }
  return {};
}

PortErrorsById ArePortConnectionsValid(const PortModelsById& ports)
{
  const std::vector<std::pair<PortId, vantu::PortModel>> entries(ports.begin(), ports.end());
  PortErrorsById errors;
  for (std::size_t i = 0; i < entries.size(); ++i)
  {
    for (std::size_t j = i + 1; j < entries.size(); ++j)
    {
      const auto& [id_i, port_i] = entries[i];
      const auto& [id_j, port_j] = entries[j];
      if (ArePortsCompatible(port_i.type_id, port_j.type_id, port_i.direction, port_j.direction) !=
          PortCompatibility::Incompatible)
      {
        continue;
      }
      // The message goes to the side that reads the entry; a conflict examined later wins.
      if (port_i.direction == BT::PortDirection::INPUT)
      {
        errors[id_i] = mismatchMessage(port_i, port_j);
      }
      if (port_j.direction == BT::PortDirection::INPUT)
      {
        errors[id_j] = mismatchMessage(port_j, port_i);
      }
    }
  }
  return errors;
}

/*
 * Judges port values and port types: whether a text can be read as a type, and whether ports that
 * share an entry go together. CanConvert picks its rule by the trimmed type name. The group check
 * reduces the ports to classes of equal trimmed type and direction, compares the classes through
 * ArePortsCompatible and then writes messages for input ports only. PortKindsAgree uses the same
 * pairwise test on kinds alone, without needing the ports.
 */
#include "utils/port_type_checks.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

namespace
{

// Only Incompatible counts as a conflict; NotApplicable, given for two inputs, is treated like
// agreement by disagree.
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
  // Empty for int64_t, where a number that was parsed at all already fits.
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

// "unsigned int" and "unsigned" each need a row, since the lookup compares the whole name.
constexpr std::array kUnsignedRules{
    UnsignedRule{"unsigned int", &FitsInType<std::uint32_t, std::uint64_t>, "Value is out of range for unsigned int"},
    UnsignedRule{"unsigned", &FitsInType<std::uint32_t, std::uint64_t>, "Value is out of range for unsigned int"},
    UnsignedRule{"uint8_t", &FitsInType<std::uint8_t, std::uint64_t>, "Value is out of range for uint8_t"},
    UnsignedRule{"uint16_t", &FitsInType<std::uint16_t, std::uint64_t>, "Value is out of range for uint16_t"},
    UnsignedRule{"uint32_t", &FitsInType<std::uint32_t, std::uint64_t>, "Value is out of range for uint32_t"},
    UnsignedRule{"uint64_t", &FitsInType<std::uint64_t, std::uint64_t>, ""},
};

// The match is exact and case-sensitive, so `type` must be trimmed already. A type without a rule
// gives the end iterator of this same table.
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

// The result is the same when the two ports are swapped, but the text exception depends on
// direction: an output of std::string goes with an input of int, while an output of int does not
// go with an input of std::string.
PortCompatibility ArePortsCompatible(const std::string& type1, const std::string& type2,
                                     BT::PortDirection direction1, BT::PortDirection direction2)
{
  if (direction1 == BT::PortDirection::INPUT && direction2 == BT::PortDirection::INPUT)
  {
    return PortCompatibility::NotApplicable;
  }
  const std::string trimmed1 = Trimmed(type1);
  const std::string trimmed2 = Trimmed(type2);
  // A port without a type goes with every other.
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

bool disagree(const PortKind& a, const PortKind& b)
{
  return ArePortsCompatible(a.type, b.type, a.direction, b.direction) == PortCompatibility::Incompatible;
}

// The types are quoted as stored, not trimmed. A single arg() call fills all three places in one
// pass, so a port name that contains "%2" stays intact.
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

// The result points into the characters of `str` and must not outlive them. For a space, a tab,
// "int" and a space, first is 2 and last is 4, which gives length 3.
std::string_view TrimmedView(std::string_view str)
{
  constexpr std::string_view kSpace = " \t\n\r\f\v";
  const auto first = str.find_first_not_of(kSpace);
  if (first == std::string_view::npos)
  {
    return {};
  }
  const auto last = str.find_last_not_of(kSpace);
  return str.substr(first, last - first + 1);
}

std::string Trimmed(std::string_view str)
{
  return std::string(TrimmedView(str));
}

bool CaseInsensitiveEqual(std::string_view str1, std::string_view str2)
{
  // The form with four iterators also compares the lengths. The casts are needed because tolower
  // is undefined for negative char values.
  return std::equal(str1.begin(), str1.end(), str2.begin(), str2.end(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

vantu::Valid CanConvert(const std::string& value, const std::string& type)
{
  // Only a truly empty value passes here: a single space for an int goes on to the parser and is
  // refused.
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
  // Parsing at 64 bits first separates the two errors: "300" for int8_t parses and then fails the
  // range check, while "9223372036854775808" does not parse and is reported as not convertible.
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
    // Surrounding space is accepted, but the case must match: "Success" fails.
    const std::string status = Trimmed(value);
    return std::find(kStatuses.begin(), kStatuses.end(), status) != kStatuses.end()
               ? vantu::Valid{}
               : failure("Value cannot be converted to BT::NodeStatus");
  }
  return {};
}

PortKind KindOfPort(const vantu::PortModel& port)
{
  return PortKind{std::string(TrimmedView(port.type_id)), port.direction};
}

bool HoldsKind(const std::vector<PortKind>& kinds, const vantu::PortModel& port)
{
  const std::string_view type = TrimmedView(port.type_id);
  // Gives the same result as comparing with KindOfPort(port), without building a string for the
  // type.
  return std::ranges::any_of(kinds, [&](const PortKind& kind) { return kind.direction == port.direction && kind.type == type; });
}

// False does not mean that a group has an error message: an output int and an output double
// disagree, yet ArePortConnectionsValid reports on input ports only.
bool PortKindsAgree(const std::vector<PortKind>& kinds)
{
  return std::ranges::none_of(kinds, [&kinds](const PortKind& a) {
    return std::ranges::any_of(kinds, [&a](const PortKind& b) { return disagree(a, b); });
  });
}

PortErrorsById ArePortConnectionsValid(const PortModelsById& ports)
{
  OrderedPortModels ordered;
  ordered.reserve(ports.size());
  for (const auto& [id, port] : ports)
  {
    // The list borrows pointers into the map, which stays unchanged during the call. Its order is
    // the map's iteration order, so the port named among several conflicting ones is not fixed.
    ordered.emplace_back(id, &port);
  }
  return ArePortConnectionsValid(ordered);
}

PortErrorsById ArePortConnectionsValid(const OrderedPortModels& ports)
{
  // Every pair is examined, the earlier port first, and a conflict examined later wins: an input
  // port's message names the last port of the list that it disagrees with. Ports agree or
  // disagree by their trimmed type and direction alone, so each such class needs only its last
  // port, and a group of many ports on a few types costs a pass over its ports.
  struct PortClass
  {
    PortKind kind;
    // Index in `ports` of the latest port of this class, raised as the scan goes on.
    std::size_t last;
  };
  std::vector<PortClass> classes;
  std::vector<std::size_t> class_of(ports.size());
  for (std::size_t i = 0; i < ports.size(); ++i)
  {
    const vantu::PortModel& port = *ports[i].second;
    const std::string_view type = TrimmedView(port.type_id);
    const auto same = std::find_if(classes.begin(), classes.end(), [&](const PortClass& c) {
      return c.kind.direction == port.direction && c.kind.type == type;
    });
    if (same == classes.end())
    {
      classes.push_back({PortKind{std::string(type), port.direction}, i});
      class_of[i] = classes.size() - 1;
    }
    else
    {
      same->last = i;
      class_of[i] = static_cast<std::size_t>(same - classes.begin());
    }
  }
  // A square table with one row per class: of 3 classes, the pair (2, 1) lies at 2 * 3 + 1 = 7.
  std::vector<bool> disagrees(classes.size() * classes.size());
  for (std::size_t a = 0; a < classes.size(); ++a)
  {
    for (std::size_t b = 0; b < classes.size(); ++b)
    {
      disagrees[a * classes.size() + b] = disagree(classes[a].kind, classes[b].kind);
    }
  }
  PortErrorsById errors;
  for (std::size_t i = 0; i < ports.size(); ++i)
  {
    const vantu::PortModel& port = *ports[i].second;
    // An INOUT port gets no message of its own, but it can be the partner named in an input's
    // message.
    if (port.direction != BT::PortDirection::INPUT)
    {
      continue;
    }
    std::optional<std::size_t> partner;
    for (std::size_t c = 0; c < classes.size(); ++c)
    {
      // No two classes share a `last`, so the greatest one is the last conflicting port. Take
      // input int, output double, output int, output double as ports 0 to 3: the double class has
      // last 3, and the message of port 0 names port 3. A port's own class never disagrees with
      // it.
      if (disagrees[class_of[i] * classes.size() + c] && (!partner || classes[c].last > *partner))
      {
        partner = classes[c].last;
      }
    }
    if (partner)
    {
      errors[ports[i].first] = mismatchMessage(port, *ports[*partner].second);
    }
  }
  return errors;
}

/*
 * Checks whether a text converts to a named type, and which ports of a connected group are given a
 * type mismatch message. Tables set out the single rules. The check over a whole group is then
 * compared with a plain pair-by-pair reference on 300 generated groups. That reference asks the
 * same check about groups of two, so it relies on the mismatch table for what a single pair should
 * give.
 */
#include <gtest/gtest.h>

#include <vector>

#include "utils/port_type_checks.h"

namespace
{

struct ConversionCase
{
  const char* value;
  const char* type;
  const char* error;  // nullptr: converts
};

// GoogleTest finds this through the argument's namespace, so it has to stay beside ConversionCase;
// without it a failing case would be printed as raw bytes.
void PrintTo(const ConversionCase& c, std::ostream* os)
{
  *os << '"' << c.value << "\" as \"" << c.type << '"';
}

class CanConvertTest : public ::testing::TestWithParam<ConversionCase>
{
};

TEST_P(CanConvertTest, Rule)
{
  const ConversionCase& c = GetParam();
  const vantu::Valid result = CanConvert(c.value, c.type);
  if (c.error)
  {
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), c.error);
  }
  else
  {
    // The message is evaluated only when the expectation fails, so error() is read only when there
    // is an error.
    EXPECT_TRUE(result.has_value()) << result.error();
  }
}

// Values and type names are trimmed, and an empty value, an empty type or an unknown type passes.
// Boolean words ignore case, but type names and node states do not. Limits are tested on both
// sides: 2147483647 fits int, 2147483648 does not. One above the int64_t maximum cannot even be
// read as a 64-bit integer, so it reports a failed conversion instead of a range error. 1e39
// exceeds the largest float, about 3.4e38, but not the largest double.
INSTANTIATE_TEST_SUITE_P(
    Table, CanConvertTest,
    ::testing::Values(
        ConversionCase{"", "int", nullptr}, ConversionCase{"abc", "", nullptr},
        ConversionCase{" TRUE ", "bool", nullptr}, ConversionCase{"0", " bool\t", nullptr},
        ConversionCase{"False", "bool", nullptr},
        ConversionCase{"yes", "bool", "Value cannot be converted to boolean"},
        ConversionCase{"2", "bool", "Value cannot be converted to boolean"},
        ConversionCase{"-42", "int", nullptr}, ConversionCase{"1.5", "int", "Value cannot be converted to integer"},
        ConversionCase{"2147483647", "int", nullptr},
        ConversionCase{"2147483648", "int", "Value is out of range for int"},
        ConversionCase{"-129", "int8_t", "Value is out of range for int8_t"}, ConversionCase{"-128", "int8_t", nullptr},
        ConversionCase{"32768", "int16_t", "Value is out of range for int16_t"},
        ConversionCase{"-2147483649", "int32_t", "Value is out of range for int32_t"},
        ConversionCase{"9223372036854775807", "int64_t", nullptr},
        ConversionCase{"9223372036854775808", "int64_t", "Value cannot be converted to integer"},
        ConversionCase{"Int", "Int", nullptr},  // type names are case-sensitive: no rule
        ConversionCase{"-1", "unsigned", "Value cannot be converted to unsigned integer"},
        ConversionCase{"4294967295", "unsigned int", nullptr},
        ConversionCase{"4294967296", "unsigned", "Value is out of range for unsigned int"},
        ConversionCase{"300", "uint8_t", "Value is out of range for uint8_t"},
        ConversionCase{"65536", "uint16_t", "Value is out of range for uint16_t"},
        ConversionCase{"4294967296", "uint32_t", "Value is out of range for uint32_t"},
        ConversionCase{"18446744073709551615", "uint64_t", nullptr},
        ConversionCase{"3.5", "float", nullptr}, ConversionCase{"1e39", "float", "Value cannot be converted to float"},
        ConversionCase{"1e39", "double", nullptr},
        ConversionCase{"one", "double", "Value cannot be converted to double"},
        ConversionCase{" RUNNING ", "BT::NodeStatus", nullptr},
        ConversionCase{"running", "BT::NodeStatus", "Value cannot be converted to BT::NodeStatus"},
        ConversionCase{"anything at all", "std::string", nullptr},
        ConversionCase{"{goal}", "Pose2D", nullptr}));

TEST(PortTypeHelpers, TrimAndCompare)
{
  EXPECT_EQ(Trimmed(" \t\n\r\f\vint \v"), "int");
  EXPECT_EQ(Trimmed(" \t "), "");
  EXPECT_TRUE(CaseInsensitiveEqual("TrUe", "true"));
  // The comparison does not trim, so callers have to do that first where blanks may occur.
  EXPECT_FALSE(CaseInsensitiveEqual("true", "true "));
  EXPECT_TRUE((FitsInType<std::int8_t, std::int64_t>(-128)));
  // The first type is the target, the second the wider type that holds the value; 65536 is one
  // above the largest std::uint16_t.
  EXPECT_FALSE((FitsInType<std::uint16_t, std::uint64_t>(65536)));
  // The order of the names is part of the expectation.
  EXPECT_EQ(KnownPortTypes(), (std::vector<std::string>{"", "bool", "int", "unsigned int", "double", "std::string"}));
}

vantu::PortModel port(const char* name, BT::PortDirection direction, const char* type)
{
  vantu::PortModel model;
  model.name = name;
  model.direction = direction;
  model.type_id = type;
  return model;
}

using BT::PortDirection;

TEST(ArePortConnectionsValid, MismatchTable)
{
  const PortId a{1, 0};
  const PortId b{2, 3};
  // Only an INPUT side gets a message, and it names the other port; an INOUT side gets none. Types
  // are compared trimmed, so " int" equals "int\t", but the message shows them untrimmed. A
  // std::string output may feed an int input, while an int output into a std::string input is a
  // mismatch. Two inputs or two outputs are not compared, and an empty type or AnyTypeAllowed goes
  // with everything.
  const struct
  {
    vantu::PortModel first, second;
    QString error_a, error_b;  // empty: no entry
  } cases[] = {
      {port("out", PortDirection::OUTPUT, "std::string"), port("in", PortDirection::INPUT, "int"), {}, {}},
      {port("target", PortDirection::OUTPUT, "double"), port("in", PortDirection::INPUT, "int"), {},
       "Type mismatch with target: expected int, got double"},
      {port("in", PortDirection::INPUT, " int "), port("both", PortDirection::INOUT, "double"),
       "Type mismatch with both: expected  int , got double", {}},
      {port("x", PortDirection::OUTPUT, "int"), port("y", PortDirection::OUTPUT, "double"), {}, {}},
      {port("x", PortDirection::INPUT, "int"), port("y", PortDirection::INPUT, "double"), {}, {}},
      {port("x", PortDirection::OUTPUT, " int"), port("y", PortDirection::INPUT, "int\t"), {}, {}},
      {port("x", PortDirection::OUTPUT, ""), port("y", PortDirection::INPUT, "int"), {}, {}},
      {port("x", PortDirection::OUTPUT, "BT::PortInfo::AnyTypeAllowed"), port("y", PortDirection::INPUT, "int"), {}, {}},
      {port("x", PortDirection::INPUT, "std::string"), port("y", PortDirection::OUTPUT, "int"),
       "Type mismatch with y: expected std::string, got int", {}},
  };
  for (const auto& c : cases)
  {
    const PortErrorsById errors = ArePortConnectionsValid({{a, c.first}, {b, c.second}});
    // A port without an entry reads as an empty string, the same as "no error" in the table.
    const auto message = [&](const PortId& id) { return errors.contains(id) ? errors.at(id) : QString(); };
    EXPECT_EQ(message(a), c.error_a) << c.first.name << "/" << c.second.name;
    EXPECT_EQ(message(b), c.error_b) << c.first.name << "/" << c.second.name;
    // The count catches entries that the two lookups would miss, such as one under a foreign id or
    // one with an empty message.
    EXPECT_EQ(errors.size(), size_t(!c.error_a.isEmpty()) + size_t(!c.error_b.isEmpty()));
  }
}

TEST(ArePortConnectionsValid, InputConflictingWithSeveralKeepsOneMessage)
{
  const PortErrorsById errors = ArePortConnectionsValid({{{1, 0}, port("in", PortDirection::INPUT, "int")},
                                                         {{2, 0}, port("d", PortDirection::OUTPUT, "double")},
                                                         {{3, 0}, port("b", PortDirection::OUTPUT, "bool")}});
  // Both outputs disagree with the input, but messages are kept by port id, so one of them
  // remains; which one is left open here.
  ASSERT_EQ(errors.size(), 1U);
  const QString& message = errors.at({1, 0});
  EXPECT_TRUE(message == "Type mismatch with d: expected int, got double" ||
              message == "Type mismatch with b: expected int, got bool")
      << message.toStdString();
}

// The rule pair by pair, as the check's one pass over a group must apply it: every pair, the
// earlier port first, the input side taking the message of the last disagreeing pair.
PortErrorsById pairByPair(const OrderedPortModels& ports)
{
  PortErrorsById errors;
  // Only whether the result is empty matters, so the two ids are arbitrary and merely have to
  // differ.
  const auto disagree = [](const vantu::PortModel& a, const vantu::PortModel& b) {
    // Probes the check with a group of two.
    return !ArePortConnectionsValid(OrderedPortModels{{{0, 0}, &a}, {{1, 0}, &b}}).empty();
  };
  for (std::size_t i = 0; i < ports.size(); ++i)
  {
    // Starting behind i visits each pair once: three ports give (0,1), (0,2) and (1,2). The order
    // matters, because it decides which message is the last.
    for (std::size_t j = i + 1; j < ports.size(); ++j)
    {
      const vantu::PortModel& a = *ports[i].second;
      const vantu::PortModel& b = *ports[j].second;
      if (!disagree(a, b))
      {
        continue;
      }
      const auto message = [](const vantu::PortModel& input, const vantu::PortModel& other) {
        return QString("Type mismatch with %1: expected %2, got %3")
            .arg(QString::fromStdString(other.name), QString::fromStdString(input.type_id),
                 QString::fromStdString(other.type_id));
      };
      if (a.direction == PortDirection::INPUT)
      {
        // Assignment replaces an earlier message for the same port, which leaves the one from the
        // last disagreeing pair.
        errors[ports[i].first] = message(a, b);
      }
      if (b.direction == PortDirection::INPUT)
      {
        errors[ports[j].first] = message(b, a);
      }
    }
  }
  return errors;
}

TEST(ArePortConnectionsValid, OnePassOverAGroupGivesWhatEveryPairGives)
{
  // The mix covers the special rules: " int" must compare like "int" yet keep its blank in the
  // message, std::string behaves differently as input and as output, and the empty type goes with
  // everything.
  const std::vector<vantu::PortModel> kinds{
      port("i_int", PortDirection::INPUT, "int"),        port("i_int_spaced", PortDirection::INPUT, " int"),
      port("i_double", PortDirection::INPUT, "double"),  port("o_int", PortDirection::OUTPUT, "int"),
      port("o_bool", PortDirection::OUTPUT, "bool"),     port("o_text", PortDirection::OUTPUT, "std::string"),
      port("io_double", PortDirection::INOUT, "double"), port("o_any", PortDirection::OUTPUT, ""),
      port("i_text", PortDirection::INPUT, "std::string")};
  // A fixed start value gives the same groups on every run, so a failing group number can be
  // looked at again.
  unsigned seed = 7;
  // Unsigned overflow wraps by definition. The shift keeps the upper 16 bits, because the low bits
  // of such a generator repeat after short periods.
  const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (int group = 0; group < 300; ++group)
  {
    std::vector<vantu::PortModel> models;
    // The remainder is 0 to 11, so a group has 2 to 13 ports, and kinds may occur more than once.
    const std::size_t size = 2 + next() % 12;
    for (std::size_t i = 0; i < size; ++i)
    {
      models.push_back(kinds[next() % kinds.size()]);
    }
    // The pointers are taken in a second loop, after models has its final size; growing the vector
    // would move its elements and leave earlier pointers dangling.
    OrderedPortModels ports;
    for (std::size_t i = 0; i < models.size(); ++i)
    {
      // The index serves as node id, so no two ports of a group share an entry in the result.
      ports.emplace_back(PortId{static_cast<BtGraphics::NodeId>(i), 0}, &models[i]);
    }
    ASSERT_EQ(ArePortConnectionsValid(ports), pairByPair(ports)) << "group " << group;
  }
}

TEST(PortId, HashAndEquality)
{
  // 3 shifted left by one is 6, and 5 XOR 6 is 3. The shift makes the order count: {3, 5} gives 3
  // XOR 10, which is 9.
  EXPECT_EQ(std::hash<PortId>{}({5, 3}), 5U ^ (3U << 1));
  EXPECT_EQ((PortId{5, 3}), (PortId{5, 3}));
  EXPECT_NE((PortId{5, 3}), (PortId{3, 5}));
}

}  // namespace

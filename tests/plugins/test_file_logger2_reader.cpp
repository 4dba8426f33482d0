/*
 * Checks the reader of the btlog format by writing byte strings to a temporary file and comparing
 * the parsed log, or the error text, with literal expectations. Two layouts are covered: the
 * current one, which starts with a signature, a protocol byte and an XML length, and an older one
 * that starts with the length. Most tests run a table of cases through the fixture's read(), while
 * the helpers from btlog_bytes.h assemble well-formed headers and records that the cases then
 * bend.
 */
#include "file_logger2_reader.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include "btlog_bytes.h"
#include "transition_printer.h"

using BT::NodeStatus;
using test_logs::BtlogRecord;
using test_logs::CurrentHeader;
using test_logs::CurrentLog;
using test_logs::LittleEndian;
using test_logs::OlderLog;
using vantu::LogTransition;

namespace
{
// The tree holds the uids 1 and 2. The model carries a uid of its own, 9, which must not show up
// among the node uids.
const QByteArray kTree =
  R"(<root BRNCR_format="4"><BehaviorTree ID="Main"><Sequence _uid="1"><Act _uid="2"/></Sequence></BehaviorTree>)"
  R"(<TreeNodesModel><Action ID="Act" _uid="9"/></TreeNodesModel></root>)";

class FileLogger2Reader : public ::testing::Test
{
protected:
  QTemporaryDir dir_;

  // Reuses one path, so a test that calls this in a loop replaces the file of the case before. A
  // failed write is recorded as a test failure but does not stop the read.
  vantu::Expected<vantu::ParsedLog> read(const QByteArray& bytes)
  {
    const QString path = dir_.filePath("run.btlog");
    EXPECT_TRUE(test_logs::WriteFile(path, bytes));
    return vantu::ReadFileLogger2(path);
  }
};

// Lets tinyxml2 produce the expected text from the same bytes, so that the cases don't depend on
// the wording of the library's messages.
std::string XmlError(const QByteArray& xml)
{
  tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
  doc.Parse(xml.constData(), static_cast<size_t>(xml.size()));
  return std::string("Error parsing the XML:\n") + doc.ErrorStr();
}

QByteArray Signature()
{
  return QByteArray("BRNCR4-FileLogger2");
}

TEST_F(FileLogger2Reader, RefusesBrokenFilesWithTheirErrorTexts)
{
  struct Case
  {
    const char* what;
    QByteArray bytes;
    std::string error;
  };
  // In the current layout the 18 signature bytes are followed by one protocol byte, a signed
  // 32-bit length and the XML. A missing protocol byte is reported as 255. The uid cases have
  // intact framing and fail later, in the XML: "x1" has no leading digits, and 4294967296 is one
  // more than 32 bits hold.
  const Case cases[] = {
    {"protocol 2", Signature() + '\x02' + LittleEndian<int32_t>(0), "Not supporting protocol number [2]"},
    {"nothing after the signature", Signature(), "Not supporting protocol number [255]"},
    {"length cut short", Signature() + '\x01' + "\x05\x00", "Corrupted file"},
    {"negative length", Signature() + '\x01' + LittleEndian<int32_t>(-1) + kTree, "Corrupted file"},
    {"length beyond the file", Signature() + '\x01' + LittleEndian<int32_t>(2'000'000'000) + kTree, "Corrupted file"},
    {"XML one byte short", Signature() + '\x01' + LittleEndian<int32_t>(kTree.size() + 1) + kTree, "Corrupted file"},
    {"empty file", QByteArray(), "Corrupted file"},
    {"older layout, shorter than 18 bytes", LittleEndian<int32_t>(4) + "<r/>", "Corrupted file"},
    {"older layout, length 10", LittleEndian<int32_t>(10) + QByteArray(30, ' '), "Corrupted file"},
    {"older layout, length beyond the file", LittleEndian<int32_t>(1'000'000) + kTree, "Corrupted file"},
    {"older layout, negative length", LittleEndian<int32_t>(-20) + kTree, "Corrupted file"},
    {"empty XML", CurrentLog("", 0, {}), XmlError("")},
    {"XML not closed", CurrentLog("<root><BehaviorTree>", 0, {}), XmlError("<root><BehaviorTree>")},
    {"uid that is no number", CurrentLog(R"(<root><BehaviorTree><A _uid="x1"/></BehaviorTree></root>)", 0, {}),
     "Invalid node uid \"x1\" in the tree XML"},
    {"uid beyond 32 bits", CurrentLog(R"(<root><BehaviorTree><A _uid="4294967296"/></BehaviorTree></root>)", 0, {}),
     "Invalid node uid \"4294967296\" in the tree XML"},
  };
  for (const Case& c : cases)
  {
    const auto result = read(c.bytes);
    // Ends the test at the first case that was accepted, because error() may be asked only of a
    // failed result.
    ASSERT_FALSE(result) << c.what;
    EXPECT_EQ(result.error(), c.error) << c.what;
  }
  const auto missing = vantu::ReadFileLogger2(dir_.filePath("missing.btlog"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Can't open file");
}

TEST_F(FileLogger2Reader, ReadsBothLayoutsWithTheExactXmlBytes)
{
  // A record is given as time offset, uid and status. The reader adds the first timestamp to the
  // offset, so 5 after 1000 becomes 1005.
  const std::vector<BtlogRecord> records = {{5, 1, 1}, {7, 2, 2}, {9, 1, 2}};
  const std::vector<LogTransition> expected = {{Microseconds{1005}, 1, NodeStatus::RUNNING},
                                               {Microseconds{1007}, 2, NodeStatus::SUCCESS},
                                               {Microseconds{1009}, 1, NodeStatus::SUCCESS}};
  // Both layouts carry the same data here, so one set of expectations serves for both.
  for (const QByteArray& bytes : {CurrentLog(kTree, 1000, records), OlderLog(kTree, 1000, records)})
  {
    const auto log = read(bytes);
    ASSERT_TRUE(log) << log.error();
    EXPECT_EQ(log->tree_xml, kTree);
    ASSERT_NE(log->log_info, nullptr);
    EXPECT_EQ(*log->log_info->node_uids, (std::vector<uint16_t>{1, 2})) << "model uids are not collected";
    EXPECT_EQ(log->log_info->transitions, expected);
    EXPECT_TRUE(log->log_info->snapshots.empty());
    EXPECT_FALSE(log->log_info->unsorted);
  }
}

TEST_F(FileLogger2Reader, ReadsTheEdgesOfItsRecords)
{
  struct Case
  {
    const char* what;
    QByteArray bytes;
    std::vector<LogTransition> expected;
  };
  const QByteArray header = CurrentHeader(kTree);
  // The first case has 9 + 9 + 5 bytes after the timestamp: two whole records, then a tail that is
  // dropped without an error. The 48-bit offset 281474976710655 plus 10 needs a sum wider than 48
  // bits. An older record packs its fields into 64 bits; all ones give the time 2^45 - 1, the uid
  // 65535 and the status 7, which makes 45 + 16 + 3 bits. A header with no complete first
  // timestamp still reads as a log without transitions.
  const Case cases[] = {
    {"9k+5 record bytes", header + LittleEndian<int64_t>(0) + test_logs::CurrentRecord(1, 1, 1) +
                            test_logs::CurrentRecord(2, 2, 3) + QByteArray(5, '\xff'),
     {{Microseconds{1}, 1, NodeStatus::RUNNING}, {Microseconds{2}, 2, NodeStatus::FAILURE}}},
    {"largest 48-bit offset", CurrentLog(kTree, 10, {{0xFFFF'FFFF'FFFF, 3, 2}}),
     {{Microseconds{10 + 281474976710655}, 3, NodeStatus::SUCCESS}}},
    {"older record of all ones", OlderLog(kTree, 0, {}) + LittleEndian<uint64_t>(~uint64_t{0}),
     {{Microseconds{35184372088831}, 65535, static_cast<NodeStatus>(7)}}},
    {"negative first timestamp", CurrentLog(kTree, -50, {{20, 1, 1}}), {{Microseconds{-30}, 1, NodeStatus::RUNNING}}},
    {"no first timestamp", header, {}},
    {"first timestamp cut short", header + QByteArray(5, '\0'), {}},
    {"status kept as stored", CurrentLog(kTree, 0, {{1, 1, 200}}), {{Microseconds{1}, 1, static_cast<NodeStatus>(200)}}},
  };
  for (const Case& c : cases)
  {
    const auto log = read(c.bytes);
    ASSERT_TRUE(log) << c.what << ": " << log.error();
    EXPECT_EQ(log->log_info->transitions, c.expected) << c.what;
  }
}

TEST_F(FileLogger2Reader, CollectsUidsAsStrtolReadsThemInDocumentOrder)
{
  // The values are cut to 16 bits: 70000 - 65536 = 4464, and -1 becomes 65535. Parsing stops at
  // the first character that is no digit, so "12abc" gives 12, and leading blanks and a plus sign
  // are accepted. W has no uid and adds nothing, and the model between the two trees is passed
  // over.
  const QByteArray xml = R"(<root>)"
                         R"(<BehaviorTree ID="A"><S _uid="70000"><X _uid="-1"/><Y _uid="12abc"/></S></BehaviorTree>)"
                         R"(<TreeNodesModel><Action ID="X" _uid="5"/></TreeNodesModel>)"
                         R"(<BehaviorTree ID="B"><Z _uid="  +7"/><W/></BehaviorTree>)"
                         R"(</root>)";
  const auto log = read(CurrentLog(xml, 0, {}));
  ASSERT_TRUE(log) << log.error();
  EXPECT_EQ(*log->log_info->node_uids, (std::vector<uint16_t>{4464, 65535, 12, 7}));

  const auto without_trees = read(CurrentLog("<root><TreeNodesModel/></root>", 0, {}));
  ASSERT_TRUE(without_trees) << without_trees.error();
  // A log without trees still gets a list, empty rather than null, so that callers can dereference
  // it.
  ASSERT_NE(without_trees->log_info->node_uids, nullptr);
  EXPECT_TRUE(without_trees->log_info->node_uids->empty());
}

TEST_F(FileLogger2Reader, KeepsBackwardTimesInFileOrderAndMarksTheLogUnsorted)
{
  // The offsets 50, 20 and 60 give 150, 120 and 160. The single step back is enough to set the
  // flag, and the records are not sorted.
  const auto log = read(CurrentLog(kTree, 100, {{50, 1, 1}, {20, 2, 1}, {60, 1, 2}}));
  ASSERT_TRUE(log) << log.error();
  EXPECT_EQ(log->log_info->transitions, (std::vector<LogTransition>{{Microseconds{150}, 1, NodeStatus::RUNNING},
                                                                    {Microseconds{120}, 2, NodeStatus::RUNNING},
                                                                    {Microseconds{160}, 1, NodeStatus::SUCCESS}}));
  EXPECT_TRUE(log->log_info->unsorted);
}

TEST_F(FileLogger2Reader, ReadsManyRecordsAcrossItsReadBuffer)
{
  constexpr int kCount = 20'000;
  std::vector<BtlogRecord> records;
  for (int i = 0; i < kCount; ++i)
  {
    // Time, uid and status follow from the index, so a record that is lost, repeated or shifted by
    // some bytes shows up as a mismatch at the indices checked below.
    records.push_back({static_cast<uint64_t>(i) * 3, static_cast<uint16_t>(i % 7), static_cast<uint8_t>(i % 4)});
  }
  const auto log = read(CurrentLog(kTree, 0, records));
  ASSERT_TRUE(log) << log.error();
  ASSERT_EQ(log->log_info->transitions.size(), static_cast<size_t>(kCount));
  // Looks at both ends and around multiples of 8192 records. Index 8192, for example, must have
  // the time 24576, the uid 2 and the status 0.
  for (int i : {0, 8191, 8192, 16384, kCount - 1})
  {
    const LogTransition& t = log->log_info->transitions[static_cast<size_t>(i)];
    EXPECT_EQ(t, (LogTransition{Microseconds{i * 3}, static_cast<uint16_t>(i % 7), static_cast<NodeStatus>(i % 4)}))
      << i;
  }
}
}  // namespace

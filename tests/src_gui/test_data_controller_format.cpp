/*
 * Exercises DataController around the Brancor format: the built-in node models of formats 3 and 4,
 * switching and clearing, the check of a document's format, and the reading of XML files. The
 * fixture's controller records its dialogs as warnings and questions, and tests queue the answers
 * in advance, so the dialogs can be checked as plain data. Several tests run a table of cases
 * through the same controller, which is why recorded dialogs, events and user models are reset
 * between rounds. Where order matters, signals are written into one shared list that is compared
 * as a whole.
 */
#include <QSettings>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <set>

#include "data_controller_fixture.h"
#include "test_support.h"

using test_support::ControllerTest;
using test_support::LogCapture;
using FormatAnswer = DataController::FormatAnswer;

namespace
{
// The macro expands to a string literal that is joined with the folder name at compile time; the
// closing slash lets file names be appended directly.
const QString kDataDir = QStringLiteral(VANTU_TEST_DATA_DIR "/data_controller/");

// ---------------------------------------------------------------- catalogues

struct CatalogueCase
{
  BT::BTFormat format;
  // Size of the whole library right after the start, when no user model has been added.
  std::size_t models;
};

// ControllerTest is already a gtest fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would add a second Test base.
class CatalogueTest : public ControllerTest, public ::testing::WithParamInterface<CatalogueCase>
{
};

TEST_P(CatalogueTest, HoldsExactlyTheBuiltInModels)
{
  startWith(GetParam().format);
  const auto library = controller.modelLibrary();
  EXPECT_EQ(library->size(), GetParam().models);
  EXPECT_TRUE(controller.loadedModels().isEmpty());
  for (const auto& [name, model] : *library)
  {
    EXPECT_TRUE(model->hasOption(vantu::NodeModel::Builtin)) << name;
    EXPECT_TRUE(model->icon_name.empty()) << name;
    EXPECT_FALSE(model->hasOption(vantu::NodeModel::Editable)) << name;
  }
  // SubTree is a built-in model of format 4 only. Under format 3 the name is unknown, and
  // modelType() reports that as UNDEFINED.
  EXPECT_EQ(controller.modelType("SubTree"),
            GetParam().format == BT::BRNCR_4 ? BT::NodeType::SUBTREE : BT::NodeType::UNDEFINED);
  EXPECT_TRUE(controller.warnings.empty());
}

INSTANTIATE_TEST_SUITE_P(BothFormats, CatalogueTest,
                         ::testing::Values(CatalogueCase{BT::BRNCR_3, 29}, CatalogueCase{BT::BRNCR_4, 42}));

struct PortCase
{
  BT::BTFormat format;
  const char* model;
  BT::NodeType type;
  // The total is checked as well as the one port at index, so an extra or lost port shows up even
  // when the compared port is right.
  std::size_t portCount;
  std::size_t index;
  vantu::PortModel port;
};

// Samples single ports from both catalogues and compares every field. Repeat, Parallel and
// SetBlackboard appear under both formats because their ports or texts differ: the second Parallel
// port is success_threshold without a default in format 3, but success_count with default -1 in
// format 4.
TEST_F(ControllerTest, CataloguePortsFollowTheTables)
{
  using BT::NodeType;
  using Dir = BT::PortDirection;
  const PortCase cases[] = {
    {BT::BRNCR_3, "BlackboardCheckInt", NodeType::DECORATOR, 3, 0, {"return_on_mismatch", Dir::INPUT, "", "BT::NodeStatus", ""}},
    {BT::BRNCR_3, "ManualSelector", NodeType::CONTROL, 1, 0,
     {"repeat_last_selection", Dir::INPUT, "0", "bool", "If true, execute again the same child that was selected the last time"}},
    // The texts keep their spelling.
    {BT::BRNCR_3, "Parallel", NodeType::CONTROL, 2, 0,
     {"failure_threshold", Dir::INPUT, "1", "int", "number of childen which need to fail to trigger a FAILURE"}},
    {BT::BRNCR_3, "Parallel", NodeType::CONTROL, 2, 1,
     {"success_threshold", Dir::INPUT, "", "int", "number of childen which need to succeed to trigger a SUCCESS"}},
    {BT::BRNCR_3, "Repeat", NodeType::DECORATOR, 1, 0,
     {"num_cycles", Dir::INPUT, "", "int", "Repeat a succesful child up to N times. Use -1 to create an infinite loop."}},
    {BT::BRNCR_3, "SetBlackboard", NodeType::ACTION, 2, 1,
     {"output_key", Dir::INOUT, "", "", "Name of the blackboard entry where the value should be written"}},
    {BT::BRNCR_3, "Switch4", NodeType::CONTROL, 5, 4, {"variable", Dir::INPUT, "", "std::string", ""}},
    {BT::BRNCR_3, "Timeout", NodeType::DECORATOR, 1, 0,
     {"msec", Dir::INPUT, "", "unsigned int", "After a certain amount of time, halt() the child if it is still running."}},
    {BT::BRNCR_4, "Repeat", NodeType::DECORATOR, 1, 0,
     {"num_cycles", Dir::INPUT, "", "int", "Repeat a successful child up to N times. Use -1 to create an infinite loop."}},
    {BT::BRNCR_4, "LoopDouble", NodeType::DECORATOR, 3, 0, {"value", Dir::OUTPUT, "", "double", ""}},
    {BT::BRNCR_4, "LoopDouble", NodeType::DECORATOR, 3, 1,
     {"if_empty", Dir::INPUT, "SUCCESS", "BT::NodeStatus", "Status to return if queue is empty: SUCCESS, FAILURE, SKIPPED"}},
    {BT::BRNCR_4, "LoopString", NodeType::DECORATOR, 3, 2, {"queue", Dir::INOUT, "", "BT::AnyTypeAllowed", ""}},
    {BT::BRNCR_4, "Parallel", NodeType::CONTROL, 2, 1,
     {"success_count", Dir::INPUT, "-1", "int", "number of children that need to succeed to trigger a SUCCESS"}},
    {BT::BRNCR_4, "Precondition", NodeType::DECORATOR, 2, 0,
     {"else", Dir::INPUT, "FAILURE", "BT::NodeStatus", "Return status if condition is false"}},
    {BT::BRNCR_4, "ScriptCondition", NodeType::CONDITION, 1, 0,
     {"code", Dir::INPUT, "", "BT::AnyTypeAllowed", "Piece of code that can be parsed. Must return false or true"}},
    {BT::BRNCR_4, "SetBlackboard", NodeType::ACTION, 2, 0,
     {"output_key", Dir::INOUT, "", "BT::AnyTypeAllowed", "Name of the blackboard entry where the value should be written"}},
    {BT::BRNCR_4, "Sleep", NodeType::ACTION, 1, 0, {"msec", Dir::INPUT, "", "unsigned int", ""}},
    {BT::BRNCR_4, "Switch6", NodeType::CONTROL, 7, 5, {"case_6", Dir::INPUT, "", "std::string", ""}},
    {BT::BRNCR_4, "TryCatch", NodeType::CONTROL, 1, 0,
     {"catch_on_halt", Dir::INPUT, "false", "bool", "If true, execute the catch child when the node is halted during the try-block"}},
    {BT::BRNCR_4, "WasEntryUpdated", NodeType::ACTION, 1, 0, {"entry", Dir::INPUT, "", "BT::Any", "Entry to check"}},
  };
  for (const auto& c : cases)
  {
    // Each row restarts the controller in its own format, so the rows do not depend on their
    // order.
    startWith(c.format);
    SCOPED_TRACE(std::string(c.model) + " in format " + std::to_string(c.format));
    const auto model = controller.findModel(c.model);
    ASSERT_TRUE(model.has_value());
    EXPECT_EQ((*model)->type, c.type);
    // A fatal check, because the next line indexes into ports and would read past the end if the
    // list were shorter than expected.
    ASSERT_EQ((*model)->ports.size(), c.portCount);
    const auto& port = (*model)->ports[c.index];
    EXPECT_EQ(port.name, c.port.name);
    EXPECT_EQ(port.direction, c.port.direction);
    EXPECT_EQ(port.default_value, c.port.default_value);
    EXPECT_EQ(port.type_id, c.port.type_id);
    EXPECT_EQ(port.description, c.port.description);
  }
}

TEST_F(ControllerTest, ModelsWithoutPortsInBothCatalogues)
{
  for (auto format : {BT::BRNCR_3, BT::BRNCR_4})
  {
    startWith(format);
    for (const char* name : {"AlwaysFailure", "AlwaysSuccess", "Fallback", "Inverter", "Sequence", "WhileDoElse"})
    {
      const auto model = controller.findModel(name);
      ASSERT_TRUE(model.has_value()) << name;
      EXPECT_TRUE((*model)->ports.empty()) << name;
    }
  }
  // The first list holds names that format 3 has, the second names that it must not have, so a
  // mixed-up catalogue fails even if its size is right.
  startWith(BT::BRNCR_3);
  for (const char* name : {"SequenceStar", "BlackboardCheckString", "Switch2"})
  {
    EXPECT_TRUE(controller.findModel(name).has_value()) << name;
  }
  for (const char* name : {"SequenceWithMemory", "Script", "LoopBool"})
  {
    EXPECT_FALSE(controller.findModel(name).has_value()) << name;
  }
}

// ---------------------------------------------------------------- format switch and clear

TEST_F(ControllerTest, SetFormatReplacesTheWholeLibrary)
{
  // Both signals write into one list, so the comparison below also proves that all removals come
  // before the first addition.
  QStringList events;
  QObject::connect(&controller, &DataController::modelRemoved, [&](const QString&, const QString&) { events << "removed"; });
  QObject::connect(&controller, &DataController::modelAdded, [&](const QString&) { events << "added"; });
  auto userModel = test_support::makeModel("Mine", BT::NodeType::ACTION);
  ASSERT_TRUE(controller.addModel(userModel));
  // Keeps the old model object alive across the switch, so its address cannot be reused and the
  // later comparison of pointers is meaningful.
  const auto oldSequence = *controller.findModel("Sequence");

  controller.setFormat(BT::BRNCR_3);
  EXPECT_EQ(controller.format(), BT::BRNCR_3);
  EXPECT_EQ(vantu::BTFormat, BT::BRNCR_3);
  EXPECT_EQ(controller.modelLibrary()->size(), 29u);
  EXPECT_FALSE(controller.findModel("Mine").has_value());
  EXPECT_NE(*controller.findModel("Sequence"), oldSequence);  // new objects; trees keep the old
  // The 43 removals are the 42 built-in models of format 4 plus the user model Mine; the 29
  // additions are the catalogue of format 3.
  QStringList expected = QStringList(43, "removed") + QStringList(29, "added");
  EXPECT_EQ(events, expected);

  // The current format again still reloads everything.
  events.clear();
  controller.setFormat(BT::BRNCR_3);
  EXPECT_EQ(events, QStringList(29, "removed") + QStringList(29, "added"));

  // A format without a catalogue changes nothing.
  events.clear();
  // The cast yields a value that matches neither catalogue. The call must leave format, library
  // and signals untouched, so the check has to come before anything is removed.
  controller.setFormat(static_cast<BT::BTFormat>(7));
  EXPECT_EQ(controller.format(), BT::BRNCR_3);
  EXPECT_EQ(controller.modelLibrary()->size(), 29u);
  EXPECT_TRUE(events.isEmpty());
}

TEST_F(ControllerTest, StoredFormatIsThreeOrFour)
{
  struct Case
  {
    // An invalid QVariant stands for a setting that is absent. A number other than 3 or 4, such as
    // 7, and a text that is no number both read as format 4.
    QVariant stored;
    BT::BTFormat read;
  } cases[] = {{QVariant(), BT::BRNCR_4}, {3, BT::BRNCR_3}, {4, BT::BRNCR_4}, {7, BT::BRNCR_4}, {"three", BT::BRNCR_4}};
  for (const auto& c : cases)
  {
    if (c.stored.isValid())
    {
      QSettings().setValue("Vantu::format", c.stored);
    }
    else
    {
      // The key is removed and not set to an empty value, so the case really tests a missing
      // entry.
      QSettings().remove("Vantu::format");
    }
    EXPECT_EQ(DataController::storedFormat(), c.read) << c.stored.toString().toStdString();
  }
}

TEST_F(ControllerTest, ClearWithoutPromptReloadsTheCatalogue)
{
  ASSERT_TRUE(controller.addModel(test_support::makeModel("Mine", BT::NodeType::ACTION)));
  // The tree, the file includes and the user model give clear() one item of each kind to drop; the
  // checks at the end look at each of them.
  controller.insertTree({"/p/a.xml", "T"}, test_support::makeTree("T", {*controller.findModel("AlwaysSuccess")}));
  controller.instance().setFileIncludes("/p/a.xml", {"b.xml"});

  QStringList events;
  QObject::connect(&controller, &DataController::modelRemoved,
                   [&](const QString& name, const QString&) { events << (name == "Mine" ? "user removed" : "removed"); });
  QObject::connect(&controller, &DataController::modelAdded, [&](const QString&) { events << "added"; });
  QObject::connect(&controller, &DataController::projectCleared, [&] { events << "cleared"; });
  QSignalSpy treeRemoved(&controller, &DataController::treeRemoved);

  controller.clear(false);
  // The order is part of the contract: the user model goes first, then the 42 built-in ones, then
  // the catalogue is loaded again, and projectCleared comes last, when the library is complete.
  EXPECT_EQ(events, QStringList{"user removed"} + QStringList(42, "removed") + QStringList(42, "added") +
                      QStringList{"cleared"});
  EXPECT_TRUE(controller.trees().empty());
  EXPECT_TRUE(controller.instance().getFileIncludes("/p/a.xml").isEmpty());
  EXPECT_EQ(controller.modelLibrary()->size(), 42u);
  // The trees are gone without a treeRemoved signal for each, so a listener has to react to
  // projectCleared instead.
  EXPECT_EQ(treeRemoved.count(), 0);
}

TEST_F(ControllerTest, PromptedClearAsksAboutUserModels)
{
  struct Case
  {
    QStringList models;
    QMessageBox::StandardButton answer;
    QString text;
    // True when the answer leaves the user models in the library. The two rows also cover the
    // singular and the plural wording of the question.
    bool kept;
  } cases[] = {
    {{"One"}, QMessageBox::No,
     "You still have 1 custom Node Model in your editor. Do you want to remove it?", true},
    {{"A", "B", "C"}, QMessageBox::Yes,
     "You still have 3 custom Node Models in your editor. Do you want to remove them?", false},
  };
  for (const auto& c : cases)
  {
    for (const auto& name : c.models)
    {
      controller.addModel(test_support::makeModel(name.toStdString(), BT::NodeType::ACTION));
    }
    controller.warnings.clear();
    // Queued before clear(true) runs, since the answer is needed while that call is still in
    // progress.
    controller.warningAnswers = {c.answer};
    QSignalSpy cleared(&controller, &DataController::projectCleared);

    controller.clear(true);
    ASSERT_EQ(controller.warnings.size(), 1u);
    EXPECT_EQ(controller.warnings[0].title, "Remove Custom Node Models?");
    EXPECT_EQ(controller.warnings[0].text, c.text);
    EXPECT_EQ(controller.warnings[0].defaultButton, QMessageBox::Yes);
    EXPECT_EQ(controller.loadedModels().size(), c.kept ? c.models.size() : 0);
    // The built-in 42 are present either way. Keeping the one model of the first row gives 43, and
    // removing the three of the second row gives 42.
    EXPECT_EQ(controller.modelLibrary()->size(), 42u + (c.kept ? c.models.size() : 0));
    // The signal is expected after No as well as after Yes: the answer decides about the models
    // only, and the project is cleared in both cases.
    EXPECT_EQ(cleared.count(), 1);
    // Drops the models that a No has kept, so the next row starts from the bare catalogue and its
    // question counts only its own models.
    controller.clear(false);
  }
  controller.warnings.clear();
  controller.clear(true);  // no user models: nothing to ask
  EXPECT_TRUE(controller.warnings.empty());
}

// ---------------------------------------------------------------- format check

struct FormatCase
{
  const char* label;
  bool desktop;
  BT::BTFormat current;
  // Without a value the document has no format attribute, while 0 stands for an attribute that
  // could not be read as a number. The two lead to different titles.
  std::optional<int> document;
  // Taken one per question, so a row that is asked twice lists two answers.
  std::deque<FormatAnswer> answers;
  // Decides whether the listener in the test carries out the requested switch; false plays an
  // application mode that refuses it.
  bool modeAllowsSwitch;
  bool loads;
  // Formats passed to formatChangeRequested, in order; empty when no switch may be requested.
  std::vector<int> requests;
  QStringList questions;
  BT::BTFormat after;
};

TEST_F(ControllerTest, CheckFormatMatrix)
{
  const QString wrong = "Wrong format in <root>";
  const QString missing = "Missing format in tag <root>";
  const auto B3 = BT::BRNCR_3;
  const auto B4 = BT::BRNCR_4;
  // In "desktop, switch refused asks again", Switch emits a request for 3, the listener ignores it
  // and the format stays 4. The question therefore returns, and Cancel ends it with a refusal,
  // which gives one request but two titles. A missing attribute is accepted silently under format
  // 3, but under 4 it is refused or asked about.
  const FormatCase cases[] = {
    {"headless, same format", false, B4, 4, {}, true, true, {}, {}, B4},
    {"headless, other format switched", false, B4, 3, {}, true, true, {3}, {}, B3},
    {"headless, other format refused", false, B4, 3, {}, false, false, {3}, {wrong}, B4},
    {"headless, no attribute under 4", false, B4, std::nullopt, {}, true, false, {}, {missing}, B4},
    {"headless, no attribute under 3", false, B3, std::nullopt, {}, true, true, {}, {}, B3},
    {"headless, not a number", false, B4, 0, {}, true, false, {}, {wrong}, B4},
    {"headless, unknown format", false, B3, 7, {}, true, false, {}, {wrong}, B3},
    {"desktop, same format", true, B4, 4, {}, true, true, {}, {}, B4},
    {"desktop, no attribute under 3", true, B3, std::nullopt, {}, true, true, {}, {}, B3},
    {"desktop, no attribute, continue", true, B4, std::nullopt, {FormatAnswer::Continue}, true, true, {}, {missing}, B4},
    {"desktop, no attribute, switch", true, B4, std::nullopt, {FormatAnswer::Switch}, true, true, {3}, {missing}, B3},
    {"desktop, no attribute, cancel", true, B4, std::nullopt, {FormatAnswer::Cancel}, true, false, {}, {missing}, B4},
    {"desktop, other format switched", true, B4, 3, {FormatAnswer::Switch}, true, true, {3}, {wrong}, B3},
    {"desktop, switch refused asks again", true, B4, 3, {FormatAnswer::Switch, FormatAnswer::Cancel}, false, false, {3},
     {wrong, wrong}, B4},
    {"desktop, other format cancelled", true, B3, 4, {FormatAnswer::Cancel}, true, false, {}, {wrong}, B3},
    {"desktop, wrong format cannot continue", true, B4, 3, {FormatAnswer::Continue}, true, false, {}, {wrong}, B4},
    {"desktop, unknown format offers no switch", true, B4, 0, {FormatAnswer::Switch}, true, false, {}, {wrong}, B4},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.label);
    startWith(c.current);
    controller.desktop = c.desktop;
    controller.formatAnswers = c.answers;
    controller.questions.clear();
    controller.warnings.clear();
    std::vector<int> requests;
    // The listener plays the application: checkFormat() only emits the request and then has to
    // look at format() to learn whether the switch took place.
    const auto connection = QObject::connect(&controller, &DataController::formatChangeRequested, [&](BT::BTFormat f) {
      requests.push_back(f);
      if (c.modeAllowsSwitch)
      {
        controller.setFormat(f);
      }
    });

    std::optional<BT::BTFormat> document;
    if (c.document)
    {
      // The cast lets values such as 0 and 7, which belong to no supported format, through to
      // checkFormat().
      document = static_cast<BT::BTFormat>(*c.document);
    }
    EXPECT_EQ(controller.checkFormat(document), c.loads);
    EXPECT_EQ(requests, c.requests);
    // Headless, a refusal is told instead of asked.
    QStringList titles = controller.warningTitles();
    // Warnings come first and questions after them in one list, so a single expected column serves
    // both the headless and the desktop rows.
    for (const auto& question : controller.questions)
    {
      titles.append(question.title);
    }
    EXPECT_EQ(titles, c.questions);
    EXPECT_EQ(controller.format(), c.after);
    // The lambda refers to locals of this round, but the controller lives on. Left connected, it
    // would run again in the next round with dangling references.
    QObject::disconnect(connection);
  }
}

TEST_F(ControllerTest, FormatQuestionTexts)
{
  controller.desktop = true;
  // The three calls raise the questions in this order: no attribute, the other supported format,
  // and an unknown format.
  controller.checkFormat(std::nullopt);
  controller.checkFormat(BT::BRNCR_3);
  controller.checkFormat(static_cast<BT::BTFormat>(0));
  ASSERT_EQ(controller.questions.size(), 3u);

  const auto& missing = controller.questions[0];
  EXPECT_EQ(missing.text, "Vantu supports Brancor V4 and V3\nThe currently selected mode is V4.\n"
                          "\nYou should add the attribute [BRNCR_format=\"{version}\"] to the tag <root>.\n\nContinue?"
                          "\n\nWarning: The project should be closed before switching the format.");
  EXPECT_EQ(missing.switchText, "Switch to V3");
  // Continuing is offered only when the attribute is missing, because the file may still fit the
  // current format; a stated other format rules that out.
  EXPECT_TRUE(missing.offerContinue);

  const auto& wrong = controller.questions[1];
  EXPECT_EQ(wrong.text, "Vantu supports Brancor V4 and V3\nThe currently selected mode is V4.\n"
                        "\nYou must switch mode, before you can load this file."
                        "\n\nWarning: The project should be closed before switching the format.");
  EXPECT_EQ(wrong.switchText, "Switch to V3");
  EXPECT_FALSE(wrong.offerContinue);

  EXPECT_TRUE(controller.questions[2].switchText.isEmpty());  // only Cancel is left
}

// ---------------------------------------------------------------- reading documents

TEST_F(ControllerTest, ParseXMLDataRefusesBadDocuments)
{
  struct Case
  {
    const char* xml;
    const char* title;
    // Only the start is compared, since the rest of a parse error is the parser's own message.
    const char* textStart;
  } cases[] = {
    {"", "Error parsing file", "Not a valid XML file:\n"},
    {"<root><BehaviorTree>", "Error parsing file", "Not a valid XML file:\n"},
    {"<Root BRNCR_format=\"4\"/>", "Missing tag <root>",
     "The file does not contain the header <root>.\nIs this a Behavior Tree file?"},
    // Headless, the format question is told instead of asked.
    {"<root BRNCR_format=\"four\"/>", "Wrong format in <root>", "Vantu supports Brancor V4 and V3\n"},  // format 0
    {"<root BRNCR_format=\"99999999999\"/>", "Wrong format in <root>", "Vantu supports Brancor V4 and V3\n"},
    {"<root/>", "Missing format in tag <root>", "Vantu supports Brancor V4 and V3\n"},
  };
  // The third row differs from a valid document in the capital R alone, so the tag name is matched
  // case-sensitively. The number 99999999999 does not fit into a 32-bit int and is treated like
  // the word "four".
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.xml);
    controller.warnings.clear();
    tinyxml2::XMLDocument doc;
    EXPECT_EQ(controller.parseXMLData(QByteArray(c.xml), doc), nullptr);
    ASSERT_EQ(controller.warnings.size(), 1u);
    EXPECT_EQ(controller.warnings[0].title, c.title);
    EXPECT_TRUE(controller.warnings[0].text.startsWith(c.textStart)) << controller.warnings[0].text.toStdString();
  }
  tinyxml2::XMLDocument doc;
  controller.warnings.clear();
  controller.parseXMLData(QByteArray("<Root/>"), doc);
  // Unlike the other refusals this dialog is a real question, and its default is No, so a quick
  // Enter does not choose Yes.
  EXPECT_EQ(controller.warnings[0].buttons, QMessageBox::Yes | QMessageBox::No);
  EXPECT_EQ(controller.warnings[0].defaultButton, QMessageBox::No);

  // The document owns its elements, so the root pointer returned below is valid only as long as
  // this object lives.
  tinyxml2::XMLDocument good;
  const auto* root = controller.parseXMLData(QByteArray("<?xml version=\"1.0\"?>\n<root BRNCR_format=\"4\"/>"), good);
  ASSERT_NE(root, nullptr);
  EXPECT_STREQ(root->Name(), "root");
}

TEST_F(ControllerTest, FilesAndModelOnlyFiles)
{
  tinyxml2::XMLDocument doc;
  EXPECT_EQ(controller.openXMLFile(kDataDir + "does_not_exist.xml", doc), nullptr);
  ASSERT_EQ(controller.warningTitles(), QStringList{"Error opening the file"});
  // The reason comes from the system and varies, so the test asks only that there is one.
  EXPECT_FALSE(controller.warnings[0].text.isEmpty());

  controller.warnings.clear();
  // The file can be read, so this refusal is about the absent model section and not about opening
  // it.
  EXPECT_FALSE(controller.loadModelsOnlyFromFile(kDataDir + "trees_without_models.xml", false));
  ASSERT_EQ(controller.warningTitles(), QStringList{"Missing TreeNodesModel"});
  EXPECT_EQ(controller.warnings[0].text, "The given XML doesn't contain a <TreeNodesModel>");

  QSignalSpy added(&controller, &DataController::modelAdded);
  controller.warnings.clear();
  EXPECT_TRUE(controller.loadModelsOnlyFromFile(kDataDir + "models_and_tree.xml", false));
  EXPECT_TRUE(controller.warnings.empty());
  // One signal for each of the two models in the file; built-in models are not announced again.
  EXPECT_EQ(added.count(), 2);
  const QList<QString> loaded = controller.loadedModels();
  // Compared as sets, so the order of loadedModels() does not matter here.
  EXPECT_EQ(std::set<QString>(loaded.begin(), loaded.end()),
            (std::set<QString>{"MoveTo", "IsBatteryLow"}));
  EXPECT_TRUE(controller.trees().empty());  // the file's trees are ignored
  // Models read from a file must not carry the Builtin mark, which is what tells them apart from
  // the catalogue.
  EXPECT_FALSE((*controller.findModel("MoveTo"))->hasOption(vantu::NodeModel::Builtin));
}
}  // namespace

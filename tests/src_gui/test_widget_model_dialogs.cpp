/*
 * Checks what the model dialogs answer when no one can be asked: in headless mode they log a line
 * and return a fixed result without building a dialog. A message handler installed for the length
 * of each test collects the log, which is the evidence that a dialog would have been shown. The
 * last test reaches the import wizard through the data controller instead of calling it directly.
 */
#include <QApplication>
#include <QDialog>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "data_controller_fixture.h"
#include "utils/message_box.h"
#include "widgets/widget_model_dialogs.h"

namespace
{
// Global because a Qt message handler is a plain function pointer and cannot carry state of its
// own.
std::vector<QString> g_messages;

void collect(QtMsgType, const QMessageLogContext&, const QString& message)
{
  g_messages.push_back(message);
}

class WidgetModelDialogsHeadless : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(IsHeadlessMode());
    g_messages.clear();
    _previous = qInstallMessageHandler(collect);
  }
  void TearDown() override
  {
    // Put back before the checks, so their output no longer goes to the collector. If SetUp
    // stopped early, this is null, which restores Qt's default handler.
    qInstallMessageHandler(_previous);
    for (QWidget* widget : QApplication::topLevelWidgets())
    {
      EXPECT_EQ(qobject_cast<QDialog*>(widget), nullptr) << "no dialog was built";
    }
  }
  QtMessageHandler _previous = nullptr;
};

TEST_F(WidgetModelDialogsHeadless, ImportGivesNoModel)
{
  vantu::WidgetModelDialogs dialogs;
  EXPECT_EQ(dialogs.importModel("<MoveTo goal=\"1\"/>"), std::nullopt);
  ASSERT_EQ(g_messages.size(), 1U);
  EXPECT_TRUE(g_messages[0].startsWith("[headless] \"Model Importer\" :")) << g_messages[0].toStdString();
}

TEST_F(WidgetModelDialogsHeadless, CompareKeepsTheCurrentModel)
{
  vantu::NodeModel current;
  current.name = "MoveTo";
  current.type = BT::NodeType::ACTION;
  vantu::NodeModel incoming = current;
  // The two models differ in their type, so there is a real conflict to decide.
  incoming.type = BT::NodeType::CONDITION;

  vantu::WidgetModelDialogs dialogs;
  // Keeping the current model is reported as true inside the optional, which is not the same as an
  // empty result, the one importModel() gives.
  EXPECT_EQ(dialogs.compareModels(current, incoming, "a.xml/Main", nullptr), std::optional<bool>(true));
  ASSERT_EQ(g_messages.size(), 1U);
  EXPECT_TRUE(g_messages[0].startsWith("[headless] \"Overwriting Exisiting Model\" :")) << g_messages[0].toStdString();
}

// The facade asks these dialogs unless told otherwise: a desktop run reaches the wizard, which
// here (offscreen) only logs.
class DefaultModelDialogs : public test_support::ControllerTest
{
};

TEST_F(DefaultModelDialogs, FacadeReachesTheWizard)
{
  controller.desktop = true;
  g_messages.clear();
  const QtMessageHandler previous = qInstallMessageHandler(collect);
  DataController::TreeMap trees;
  // No model is known for the node "Unknown", so reading has to ask the importer. That gives none
  // in headless mode, and the read fails.
  const bool read = readTrees(R"(<root BRNCR_format="4"><BehaviorTree ID="T"><Unknown/></BehaviorTree></root>)", trees);
  qInstallMessageHandler(previous);

  EXPECT_FALSE(read);
  // Reading may log other lines too, so the wizard's message is looked for anywhere among them.
  EXPECT_TRUE(std::any_of(g_messages.begin(), g_messages.end(), [](const QString& message) {
    return message.startsWith("[headless] \"Model Importer\" :");
  }));
}

}  // namespace

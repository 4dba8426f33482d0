#include <QApplication>
#include <QDialog>

#include <gtest/gtest.h>

#include <vector>

#include "utils/message_box.h"
#include "widgets/widget_model_dialogs.h"

namespace
{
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
  incoming.type = BT::NodeType::CONDITION;

  vantu::WidgetModelDialogs dialogs;
  EXPECT_EQ(dialogs.compareModels(current, incoming, "a.xml/Main", nullptr), std::optional<bool>(true));
  ASSERT_EQ(g_messages.size(), 1U);
  EXPECT_TRUE(g_messages[0].startsWith("[headless] \"Overwriting Exisiting Model\" :")) << g_messages[0].toStdString();
}

}  // namespace

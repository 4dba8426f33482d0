#pragma once

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include <tinyxml2.h>

#include "data_controller.h"
#include "model_dialogs.h"

namespace test_support
{
// Answers the model dialogs from queues and remembers what they were shown.
class FakeModelDialogs : public vantu::ModelDialogs
{
public:
  std::deque<std::optional<vantu::NodeModel>> importAnswers;
  std::deque<std::optional<bool>> compareAnswers;
  QStringList importTexts;
  QStringList compareWarnings;
  std::vector<std::pair<std::string, std::string>> compared;  // current and new model names

  std::optional<vantu::NodeModel> importModel(const QString& xml_text) override
  {
    importTexts.append(xml_text);
    return take(importAnswers);
  }

  std::optional<bool> compareModels(const vantu::NodeModel& current_model, const vantu::NodeModel& new_model,
                                    const QString& warning, QWidget*) override
  {
    compareWarnings.append(warning);
    compared.emplace_back(current_model.name, new_model.name);
    return take(compareAnswers);
  }

private:
  template <typename T>
  static std::optional<T> take(std::deque<std::optional<T>>& answers)
  {
    if (answers.empty())
    {
      return std::nullopt;
    }
    auto answer = answers.front();
    answers.pop_front();
    return answer;
  }
};

// A facade whose user is scripted: it may pretend to run on a desktop, records every warning
// and format question, and answers them from queues (else with the default button / Cancel).
class ScriptedController : public DataController
{
public:
  struct Warning
  {
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton;
  };

  ScriptedController()
    : DataController(nullptr)
  {
  }

  bool desktop = false;
  std::vector<Warning> warnings;
  std::deque<QMessageBox::StandardButton> warningAnswers;
  std::vector<FormatQuestion> questions;
  std::deque<FormatAnswer> formatAnswers;

  QStringList warningTitles() const
  {
    QStringList titles;
    for (const auto& warning : warnings)
    {
      titles.append(warning.title);
    }
    return titles;
  }

protected:
  bool headless() const override { return !desktop; }

  QMessageBox::StandardButton showWarning(const QString& title, const QString& text,
                                          QMessageBox::StandardButtons buttons,
                                          QMessageBox::StandardButton defaultButton) override
  {
    warnings.push_back({title, text, buttons, defaultButton});
    if (warningAnswers.empty())
    {
      return defaultButton;
    }
    const auto answer = warningAnswers.front();
    warningAnswers.pop_front();
    return answer;
  }

  FormatAnswer askFormat(const FormatQuestion& question) override
  {
    questions.push_back(question);
    if (formatAnswers.empty())
    {
      return FormatAnswer::Cancel;
    }
    const auto answer = formatAnswers.front();
    formatAnswers.pop_front();
    return answer;
  }
};

// A controller with the built-in models of `format`, as the main window leaves it.
class ControllerTest : public ::testing::Test
{
protected:
  void SetUp() override { startWith(BT::BRNCR_4); }
  void TearDown() override { vantu::BTFormat = BT::BRNCR_4; }

  void startWith(BT::BTFormat format)
  {
    vantu::BTFormat = format;
    controller.init();
    controller.warnings.clear();
  }

  // Reads the trees of an XML text; false when any step refuses it.
  bool readTrees(const std::string& xml, DataController::TreeMap& trees)
  {
    tinyxml2::XMLDocument doc;
    const tinyxml2::XMLElement* root = controller.parseXMLData(QByteArray::fromStdString(xml), doc);
    return root != nullptr && controller.getTreesFromXml(root, trees);
  }

  // Loads the <TreeNodesModel> of an XML text.
  bool loadModels(const std::string& xml, bool force)
  {
    tinyxml2::XMLDocument doc;
    const tinyxml2::XMLElement* root = controller.parseXMLData(QByteArray::fromStdString(xml), doc);
    EXPECT_NE(root, nullptr);
    return root != nullptr && controller.loadModelFromXML(root->FirstChildElement("TreeNodesModel"), false, force);
  }

  // Reads the trees of an XML text and stores them under `file`.
  void storeTrees(const QString& file, const std::string& xml)
  {
    DataController::TreeMap trees;
    ASSERT_TRUE(readTrees(xml, trees));
    for (auto it = trees.cbegin(); it != trees.cend(); ++it)
    {
      controller.insertTree(TreeID{file, it.key()}, it.value());
    }
  }

  ScriptedController controller;
};
}  // namespace test_support

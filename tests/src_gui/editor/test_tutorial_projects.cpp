/*
 * Puts the tutorial projects of formats 3 and 4 through the program's own readers. Each format
 * gets a fresh controller set to that format, and tinyxml2 reads the project file directly to find
 * its include elements. Each included file then passes through openXMLFile, the model loader and
 * the tree reader, in that order.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <tinyxml2.h>

#include "data_controller.h"
#include "test_support.h"

namespace
{
// The tutorial projects beside the program read cleanly in their own format: every file they
// list opens, its models load and every tree verifies and parses.
TEST(TutorialProjects, EveryListedFileReads)
{
  for (const int format : {3, 4})
  {
    SCOPED_TRACE(format);
    DataController controller(nullptr);
    controller.setFormat(static_cast<BT::BTFormat>(format));
    const QString project =
      QCoreApplication::applicationDirPath() + QString("/samples_v%1/tutorials.btproj").arg(format);

    tinyxml2::XMLDocument projectDoc;
    ASSERT_EQ(projectDoc.LoadFile(project.toUtf8().constData()), tinyxml2::XML_SUCCESS);
    const auto* root = projectDoc.FirstChildElement("root");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->IntAttribute("BRNCR_format"), format);
    EXPECT_STREQ(root->Attribute("project_name"), "Tutorials");

    int files = 0;
    for (const auto* include = root->FirstChildElement("include"); include != nullptr;
         include = include->NextSiblingElement("include"))
    {
      // Include paths are taken relative to the project file's folder, so the working directory of
      // the test run does not matter.
      const QString path = QFileInfo(project).dir().filePath(QString::fromUtf8(include->Attribute("path")));
      SCOPED_TRACE(path.toStdString());
      test_support::LogCapture log;
      tinyxml2::XMLDocument doc;
      const auto* fileRoot = controller.openXMLFile(path, doc);
      ASSERT_NE(fileRoot, nullptr);
      // A file without a model section is accepted; when there is one, its models go in before the
      // trees are read.
      if (const auto* models = fileRoot->FirstChildElement("TreeNodesModel"))
      {
        EXPECT_TRUE(controller.loadModelFromXML(models, false, true));
      }
      DataController::TreeMap trees;
      EXPECT_TRUE(controller.getTreesFromXml(fileRoot, trees));
      EXPECT_FALSE(trees.isEmpty());
      EXPECT_TRUE(trees.contains(QString::fromUtf8(fileRoot->Attribute("main_tree_to_execute"))));
      // A captured log line fails the file even when the readers returned success.
      EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();
      ++files;
    }
    // Without this count, a project with no include elements would pass with nothing checked.
    EXPECT_EQ(files, 3);
  }
}
}  // namespace

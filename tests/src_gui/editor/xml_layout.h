/*
 * Flattens tree XML into a list of short strings, so that a test can check which children the root
 * has, and in what order, with a single comparison. The root's attributes are handed out
 * separately, through an optional pointer.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <tinyxml2.h>

namespace test_support
{
// The root's children in order: "include:<path>", "comment:<text>", "tree:<ID>" and
// "models:<name>,<name>".
inline QStringList layoutOf(const QByteArray& xml, QString* rootAttributes = nullptr)
{
  tinyxml2::XMLDocument doc;
  EXPECT_EQ(doc.Parse(xml.constData(), xml.size()), tinyxml2::XML_SUCCESS);
  const tinyxml2::XMLElement* root = doc.FirstChildElement("root");
  // Reached after a failed parse or with another root element. The single entry makes the caller's
  // comparison fail readably, and rootAttributes keeps its old content.
  if (root == nullptr)
  {
    return {"no root"};
  }
  if (rootAttributes)
  {
    rootAttributes->clear();
    for (const tinyxml2::XMLAttribute* a = root->FirstAttribute(); a; a = a->Next())
    {
      // Attributes keep their document order: a="1" b="2" gives "a=1;b=2;".
      rootAttributes->append(QStringLiteral("%1=%2;").arg(a->Name(), a->Value()));
    }
  }
  QStringList layout;
  for (const tinyxml2::XMLNode* child = root->FirstChild(); child; child = child->NextSibling())
  {
    if (const auto* comment = child->ToComment())
    {
      layout.append(QStringLiteral("comment:%1").arg(comment->Value()));
      continue;
    }
    const tinyxml2::XMLElement* element = child->ToElement();
    // Nodes that are neither comments nor elements, such as text, leave no entry.
    if (!element)
    {
      continue;
    }
    const QString name = element->Name();
    if (name == "include")
    {
      layout.append(QStringLiteral("include:%1").arg(element->Attribute("path")));
    }
    else if (name == "BehaviorTree")
    {
      layout.append(QStringLiteral("tree:%1").arg(element->Attribute("ID")));
    }
    else if (name == "TreeNodesModel")
    {
      QStringList models;
      for (const tinyxml2::XMLElement* m = element->FirstChildElement(); m; m = m->NextSiblingElement())
      {
        models.append(m->Attribute("ID"));
      }
      // A model section without children still gives an entry, "models:".
      layout.append("models:" + models.join(','));
    }
    else
    {
      layout.append(name);
    }
  }
  return layout;
}

// The spaces after the colon and at the end belong to the XML comment's text, which layoutOf
// copies untrimmed.
inline const QString kModelsComment = "comment: Description of Node Models (used by Vantu) ";
}  // namespace test_support

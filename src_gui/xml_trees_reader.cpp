/*
 * Parses the XML once and takes the models, then the trees, from that one document; a document
 * without a models element is accepted, and models loaded before a failure in the trees are not
 * taken back here.
 */
#include "xml_trees_reader.h"

#include <tinyxml2.h>

bool ReadModelsAndTrees(DataController& data, const QByteArray& xml, DataController::TreeMap& trees)
{
  tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
  const tinyxml2::XMLElement* root = data.parseXMLData(xml, doc);
  if (root == nullptr)
  {
    return false;
  }
  if (const tinyxml2::XMLElement* models = root->FirstChildElement("TreeNodesModel"))
  {
    if (!data.loadModelFromXML(models, false, true))
    {
      return false;
    }
  }
  return data.getTreesFromXml(root, trees);
}

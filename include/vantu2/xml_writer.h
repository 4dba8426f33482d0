#pragma once

#include <string>

#include <tinyxml2.h>

#include "vantu2/node_instance.h"
#include "vantu2/node_model.h"
#include "vantu2/tree_instance.h"

namespace vantu
{
struct SaveXMLParams
{
  bool add_uid = false;        // write each node's uid as `_uid`
  bool vantu1_syntax = false;  // non-built-in models as type element + `ID` instead of the compact form
  bool omit_empty = false;     // leave out empty values of ports without a default
};

// Fills `element` as a model element; throws std::runtime_error for a model of type UNDEFINED.
void SaveModelToXML(const NodeModel& model, tinyxml2::XMLElement* element);
// Appends, in name order, every model that belongs into a file's model section.
void SaveModelsToXML(const NodeModelLibrary& library, tinyxml2::XMLElement* element);
void SaveNodeToXML(const NodeInstance& node, tinyxml2::XMLElement* element, const SaveXMLParams& params);
void SaveTreeToXML(const TreeInstance& tree, tinyxml2::XMLElement* element, const SaveXMLParams& params);

// The document as text: CustomXmlPrinter when `indent`, else BaseXmlPrinter.
std::string PrintXML(const tinyxml2::XMLDocument& doc, bool indent);
std::string PrintXML(const NodeModel& model, bool indent);
}  // namespace vantu

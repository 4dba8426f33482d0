/*
 * Supplies what the XML tests share: a small library of node models, a guard for the global format
 * setting and a holder for a parsed document. A test usually parses text into the holder, passes
 * its first element to a reader together with the library, and may set the format for that time.
 */
#pragma once

#include <memory>
#include <string>

#include <tinyxml2.h>

#include "vantu2/bt_format.h"
#include "vantu2/node_model.h"

namespace vantu::test
{
// A few built-in models as the data facade would load them, plus user models.
inline std::shared_ptr<NodeModelLibrary> Library()
{
  auto library = std::make_shared<NodeModelLibrary>();
  // The name serves as both map key and model name, which keeps the two equal. Adding a name twice
  // replaces the earlier model.
  auto add = [&library](const std::string& name, BT::NodeType type, Range range, NodeModel::ModelOption options,
                        std::vector<PortModel> ports = {}) {
    auto model = std::make_shared<NodeModel>();
    model->name = name;
    model->type = type;
    model->num_children = range;
    model->options = options;
    model->ports = std::move(ports);
    (*library)[name] = model;
  };
  add("Sequence", BT::NodeType::CONTROL, {1, Range::Unbounded}, NodeModel::Builtin);
  add("Fallback", BT::NodeType::CONTROL, {1, Range::Unbounded}, NodeModel::Builtin);
  add("Inverter", BT::NodeType::DECORATOR, {1, 1}, NodeModel::Builtin);
  add("AlwaysSuccess", BT::NodeType::ACTION, {0, 0}, NodeModel::Builtin);
  add("Retry", BT::NodeType::DECORATOR, {1, 1}, NodeModel::Builtin,
      {{"num_attempts", BT::PortDirection::INPUT, "3", "int", "how often"}});
  // Tests read port values by position, so the order goal, speed, result must stay. Only speed has
  // a default.
  add("MoveTo", BT::NodeType::ACTION, {0, 0}, NodeModel::NoOption,
      {{"goal", BT::PortDirection::INPUT, "", "Pose", ""},
       {"speed", BT::PortDirection::INPUT, "1.0", "double", ""},
       {"result", BT::PortDirection::OUTPUT, "", "", ""}});
  add("IsReady", BT::NodeType::CONDITION, {0, 0}, NodeModel::NoOption);
  add("Inspect", BT::NodeType::SUBTREE, {0, 1}, NodeModel::NoOption,
      {{"target", BT::PortDirection::INPUT, "", "", ""}});
  return library;
}

// Sets the current format for one test and restores the previous one.
class FormatScope
{
public:
  // The old format is saved in the initializer list, which runs before the body overwrites the
  // global.
  explicit FormatScope(BT::BTFormat format) : _saved(BTFormat) { BTFormat = format; }
  ~FormatScope() { BTFormat = _saved; }
  // A copy would write the saved format back a second time, at the end of its own life.
  FormatScope(const FormatScope&) = delete;
  FormatScope& operator=(const FormatScope&) = delete;

private:
  BT::BTFormat _saved;
};

// A parsed document that owns its text, as the data facade would read a file.
struct Document
{
  explicit Document(const std::string& text) : doc(true, tinyxml2::PRESERVE_WHITESPACE)
  {
    ok = doc.Parse(text.c_str(), text.size()) == tinyxml2::XML_SUCCESS;
  }
  // Null when the text holds no element. The element belongs to doc, so it must not be used after
  // this object is gone.
  const tinyxml2::XMLElement* first() const { return doc.FirstChildElement(); }

  tinyxml2::XMLDocument doc;
  bool ok = false;
};
}  // namespace vantu::test

// Stands in for a plug-in that links the core: it must export its own entry point only.
#include "vantu2/bt_format.h"
#include "vantu2/node_instance.h"
#include "vantu2/xml_writer.h"

extern "C" __attribute__((visibility("default"))) unsigned vantu_probe_entry()
{
  vantu::NodeModel model;
  model.name = "Probe";
  model.type = BT::NodeType::ACTION;
  return vantu::GetUID() + static_cast<unsigned>(vantu::BTFormat) +
         static_cast<unsigned>(vantu::PrintXML(model, true).size());
}

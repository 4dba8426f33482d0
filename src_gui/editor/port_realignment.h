#pragma once

#include <vector>

#include <vantu2/node_instance.h>
#include <vantu2/node_model.h>

// The node's model had `formerPorts` when its values were last set and has been given a new
// port list since (a model that several nodes share). The values follow their ports by name;
// a port new to the list gets an empty value, and the values of ports gone are dropped.
void RealignPortValues(vantu::NodeInstance& node, const std::vector<vantu::PortModel>& formerPorts);

// The same port names and directions, in the same order.
bool SamePortList(const std::vector<vantu::PortModel>& first, const std::vector<vantu::PortModel>& second);

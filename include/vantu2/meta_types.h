#pragma once

#include <QMetaType>

#include "vantu2/basic_types.h"
#include "vantu2/node_instance.h"
#include "vantu2/node_model.h"
#include "vantu2/tree_instance.h"

// Core values that travel in queued signals and QVariants.
Q_DECLARE_METATYPE(BT::NodeStatusMap)
Q_DECLARE_METATYPE(vantu::NodeModel::Ptr)
Q_DECLARE_METATYPE(vantu::PortModel)
Q_DECLARE_METATYPE(vantu::NodeInstance::Ptr)
Q_DECLARE_METATYPE(vantu::TreeInstance::Ptr)

#pragma once

#include <QMetaType>

#include "vantu2/basic_types.h"
#include "vantu2/node_model.h"

// Core values that travel in queued signals and QVariants.
Q_DECLARE_METATYPE(BT::NodeStatusMap)
Q_DECLARE_METATYPE(vantu::NodeModel::Ptr)

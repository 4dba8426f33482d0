#pragma once

// Every public header of the tree model core.
#include "vantu2/basic_types.h"
#include "vantu2/bt_format.h"
#include "vantu2/expected.h"
#include "vantu2/hash.h"
#include "vantu2/log_info.h"
#include "vantu2/log_meta_types.h"
#include "vantu2/log_query.h"
#include "vantu2/log_snapshots.h"
#include "vantu2/meta_types.h"
#include "vantu2/node_attribute.h"
#include "vantu2/node_instance.h"
#include "vantu2/node_model.h"
#include "vantu2/obj_ref.h"
#include "vantu2/tree_hierarchy.h"
#include "vantu2/tree_instance.h"
#include "vantu2/validators.h"

#include "both_plugin.h"

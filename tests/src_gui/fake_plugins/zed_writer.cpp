#include "zed_writer.h"

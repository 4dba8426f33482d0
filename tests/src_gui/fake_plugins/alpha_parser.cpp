#include "alpha_parser.h"

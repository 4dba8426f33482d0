/*
 * Defines the program-wide, mutable BTFormat, which starts as BRNCR_4.
 */
#include "vantu2/bt_format.h"

namespace vantu
{
BT::BTFormat BTFormat = BT::BRNCR_4;
}

#pragma once

#include <vantu2/log_query.h>

namespace vantu
{

// Gives a query that brings no usable colour the next of the five default colours. A colour
// text counts only when QColor reads it, so that a text from a query file can never reach a
// style sheet as anything but a colour. The cycle runs over the whole process: clearing the
// queries or loading another log does not restart it.
void AssignQueryColor(LogQuery& query);

}  // namespace vantu

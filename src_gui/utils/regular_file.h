#pragma once

#include <QString>

#include <vantu2/expected.h>

// Tree, project and log files are read whole before anything else happens. Something else under
// their name, such as a FIFO or a device, would block the program or never end: an error names
// it. A path where nothing exists passes, so that opening it reports why.
vantu::Valid CheckRegularFile(const QString& path);

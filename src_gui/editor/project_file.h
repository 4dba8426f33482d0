#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <set>

#include <vantu2/basic_types.h>
#include <vantu2/expected.h>
#include <vantu2/node_model.h>

// Whether a file is opened as a project: its suffix is exactly "btproj"; any other is a tree file.
bool IsProjectFile(const QString& path);

// A project file always ends in ".btproj": any other ending, "x.BTPROJ" too, gets it appended.
QString WithProjectSuffix(const QString& path);

// The format a project file names in "BRNCR_format": a decimal number, else none.
std::optional<int> ProjectFileFormat(const char* attribute);

// The whole project file to be written at `projectFilePath`: the format and name on the root,
// one include per file (ascending, relative to the project file's directory), then the custom
// models of `models`. Fails only for a model the writer cannot express.
vantu::Expected<QByteArray> ProjectFileToXML(const QString& projectFilePath, BT::BTFormat format,
                                             const QString& projectName, const std::set<QString>& files,
                                             const vantu::NodeModelLibrary& models);

#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <vantu2/basic_types.h>
#include <vantu2/expected.h>
#include <vantu2/node_model.h>

#include "project_data.h"

// What the user chose about the text of written tree files.
struct TreeFileWriteSettings
{
  bool indent = true;            // "Settings::indent_XML"
  bool old_xml = false;          // "Settings::old_XML"
  bool omit_empty = false;       // "Settings::omit_empty"
  bool local_includes = false;   // "Editor::resolveAbsoluteIncludesToLocal"

  static TreeFileWriteSettings fromSettings();
};

// What one tree file holds besides its trees.
struct TreeFileHeader
{
  BT::BTFormat format = BT::BRNCR_4;
  QString mainTree;  // not written when empty
  QList<QString> includes;
};

// The whole document of the trees whose file path is exactly `filePath`, in tree-name order,
// followed by every model their nodes use (each once) that `catalogue` does not define as it is.
// Fails only for a model the writer cannot express, and then nothing is returned at all.
vantu::Expected<QByteArray> TreeFileToXML(const ProjectData::TreeInstanceMap& trees, const QString& filePath,
                                          const TreeFileHeader& header, const TreeFileWriteSettings& settings,
                                          const vantu::NodeModelLibrary& catalogue = {});

// Replaces `path` with `data` in one step: a failed write leaves the earlier file as it was.
vantu::Valid WriteFileAtomically(const QString& path, const QByteArray& data);

// The file a plain save writes: the same directory and base name with the suffix "xml".
QString PlainSaveTarget(const QString& filePath);

// The resource a new file of that format starts from.
QString NewFileTemplatePath(BT::BTFormat format);

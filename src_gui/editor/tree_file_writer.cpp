/*
 * Builds the XML text of one tree file and puts such text on disk. TreeFileToXML writes the
 * header, then the file's trees, collecting the models of their nodes on the way, and last the
 * section with those models. The settings are passed in as a plain struct, which fromSettings
 * fills from the stored preferences, so the text depends only on the arguments.
 * WriteFileAtomically knows nothing of trees: it takes finished bytes, and a document that could
 * not be built therefore never has to reach it.
 */
#include "editor/tree_file_writer.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>

#include <exception>

#include <tinyxml2.h>
#include <vantu2/xml_writer.h>

TreeFileWriteSettings TreeFileWriteSettings::fromSettings()
{
  const QSettings settings;
  TreeFileWriteSettings result;
  result.indent = settings.value("Settings::indent_XML", true).toBool();
  result.old_xml = settings.value("Settings::old_XML", false).toBool();
  result.omit_empty = settings.value("Settings::omit_empty", false).toBool();
  result.local_includes = settings.value("Editor::resolveAbsoluteIncludesToLocal", false).toBool();
  return result;
}

namespace
{
// A model that a forced load put in place of a built-in one keeps the built-in mark, which the
// model section leaves out; the file must carry it all the same, or it reopens with the
// catalogue's model.
vantu::NodeModel::Ptr writtenModel(const vantu::NodeModel::Ptr& model, const vantu::NodeModelLibrary& catalogue)
{
  if (!model->hasOption(vantu::NodeModel::Builtin))
  {
    return model;
  }
  const auto builtin = catalogue.find(model->name);
  // A name the catalogue lacks, or a model equal to the catalogue's, keeps its mark; only a
  // built-in model that differs goes on to the copy.
  if (builtin == catalogue.end() || builtin->second->isSame(*model))
  {
    return model;
  }
  // The mark is cleared on a copy because the node shares the original, which must stay built-in
  // in the editor.
  auto own = std::make_shared<vantu::NodeModel>(*model);
  own->setOption(vantu::NodeModel::Builtin, false);
  return own;
}

QString writtenIncludePath(const QString& include, const QString& filePath, bool localIncludes)
{
  // With localIncludes, "/p/sub/b.xml" in the file "/p/a.xml" is written as "sub/b.xml"; an
  // include that is already relative stays as it is.
  if (localIncludes && QDir::isAbsolutePath(include))
  {
    return QFileInfo(filePath).absoluteDir().relativeFilePath(include);
  }
  return include;
}
}  // namespace

vantu::Expected<QByteArray> TreeFileToXML(const ProjectData::TreeInstanceMap& trees, const QString& filePath,
                                          const TreeFileHeader& header, const TreeFileWriteSettings& settings,
                                          const vantu::NodeModelLibrary& catalogue)
{
  tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
  doc.InsertEndChild(doc.NewDeclaration());
  tinyxml2::XMLElement* root = doc.NewElement("root");
  doc.InsertEndChild(root);
  root->SetAttribute("BRNCR_format", static_cast<int>(header.format));
  if (!header.mainTree.isEmpty())
  {
    root->SetAttribute("main_tree_to_execute", header.mainTree.toStdString().c_str());
  }
  for (const QString& include : header.includes)
  {
    const QString written = writtenIncludePath(include, filePath, settings.local_includes);
    root->InsertNewChildElement("include")->SetAttribute("path", written.toStdString().c_str());
  }

  const vantu::SaveXMLParams params{false, settings.old_xml, settings.omit_empty};
  vantu::NodeModelLibrary usedModels;
  try
  {
    // The map is ordered by file path first, so the file's trees are one run in name order.
    for (auto it = trees.lower_bound(TreeID{filePath, QString()}); it != trees.end() && it->first.filePath == filePath;
         ++it)
    {
      const vantu::TreeInstance& tree = *it->second;
      if (settings.old_xml)
      {
        root->InsertNewComment(" ////////// ");
      }
      vantu::SaveTreeToXML(tree, root->InsertNewChildElement("BehaviorTree"), params);
      for (const auto& node : tree.nodes)
      {
        // Empty node slots and nodes without a model add nothing to the model section.
        if (node && node->model)
        {
          // The first model met under a name is kept; later nodes with the same model name change
          // nothing.
          usedModels.try_emplace(node->model->name, writtenModel(node->model, catalogue));
        }
      }
    }
    // This section has to follow the loop, which is what fills usedModels.
    root->InsertNewComment(" Description of Node Models (used by Vantu) ");
    vantu::SaveModelsToXML(usedModels, root->InsertNewChildElement("TreeNodesModel"));
  }
  catch (const std::exception& error)
  {
    // The half-built document is local and is dropped here, so the caller gets the reason and no
    // partial text.
    return std::unexpected(std::string(error.what()));
  }
  return QByteArray::fromStdString(vantu::PrintXML(doc, settings.indent));
}

vantu::Valid WriteFileAtomically(const QString& path, const QByteArray& data)
{
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly))
  {
    return std::unexpected(file.errorString().toStdString());
  }
  // A short write counts as a failure just like an error; cancelling discards the temporary file
  // that QSaveFile writes to.
  if (file.write(data) != data.size())
  {
    const std::string error = file.errorString().toStdString();
    file.cancelWriting();
    return std::unexpected(error);
  }
  // Only the commit puts the new content at `path`; until then the earlier file is still there.
  if (!file.commit())
  {
    return std::unexpected(file.errorString().toStdString());
  }
  return {};
}

QString PlainSaveTarget(const QString& filePath)
{
  const QFileInfo info(filePath);
  // Only the last suffix is replaced: "/p/a.b.txt" gives "/p/a.b.xml". A relative path comes back
  // absolute.
  return QFileInfo(info.dir().filePath(info.completeBaseName() + ".xml")).absoluteFilePath();
}

QString NewFileTemplatePath(BT::BTFormat format)
{
  return QStringLiteral(":/resources/untitled%1.xml").arg(format == BT::BRNCR_3 ? QStringLiteral("_v3") : QString());
}

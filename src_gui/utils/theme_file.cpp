#include "utils/theme_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "utils/theme_document.h"

vantu::Expected<QString> ReadThemeFile(const QString& path)
{
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
  {
    return std::unexpected(file.errorString().toStdString());
  }
  const QString name = QFileInfo(path).fileName();
  // One byte past the limit tells a large file without reading it whole, also from files that
  // report no size (pipes, devices).
  const QByteArray bytes = file.read(kMaxThemeFileSize + 1);
  if (bytes.size() > kMaxThemeFileSize)
  {
    return std::unexpected(QString("%1 is larger than 1 MiB: it is not a theme.").arg(name).toStdString());
  }
  const QString text = QString::fromUtf8(bytes);
  if (const auto theme = ThemeDocument::CheckTheme(text); !theme)
  {
    return std::unexpected(QString("%1 is not a theme: ").arg(name).toStdString() + theme.error());
  }
  return text;
}

vantu::Valid WriteThemeFile(const QString& path, const QString& jsonText)
{
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(jsonText.toUtf8()) < 0 || !file.commit())
  {
    return std::unexpected(file.errorString().toStdString());
  }
  return {};
}

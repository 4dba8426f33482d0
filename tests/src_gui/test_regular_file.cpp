/*
 * Checks that CheckRegularFile accepts a regular file, a Qt resource and a missing path, and
 * refuses a FIFO, a link to it, a directory and a device with an error that names the path.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "utils/regular_file.h"

TEST(CheckRegularFile, RefusesWhatCannotBeReadWhole)
{
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath("tree.xml");
  QFile written(file);
  // Opening for writing creates the empty file, which must exist to differ from the missing case.
  ASSERT_TRUE(written.open(QIODevice::WriteOnly));
  written.close();
  const QString fifo = dir.filePath("fifo.xml");
  ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString link = dir.filePath("link.xml");
  // Opening this link would open the FIFO, where a reader can block waiting for a writer.
  ASSERT_TRUE(QFile::link(fifo, link));

  const struct
  {
    QString path;
    bool accepted;
  } cases[] = {
    {file, true},
    {dir.filePath("missing.xml"), true},  // opening it says why it is missing
    {":/resources/untitled.xml", true},
    {fifo, false},
    {link, false},
    {dir.path(), false},
    {"/dev/zero", false},
  };
  for (const auto& c : cases)
  {
    const vantu::Valid checked = CheckRegularFile(c.path);
    EXPECT_EQ(checked.has_value(), c.accepted) << c.path.toStdString();
    if (!checked)
    {
      EXPECT_EQ(checked.error(), (c.path + " is not a regular file and cannot be opened.").toStdString());
    }
  }
}

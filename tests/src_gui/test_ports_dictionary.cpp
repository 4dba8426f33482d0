/*
 * Checks that a QCompleter built on the shared dictionary model offers whatever the list holds at
 * that moment, even if the completer was created before the list was filled or replaced.
 */
#include <gtest/gtest.h>

#include <QCompleter>
#include <QStringListModel>

#include "utils/ports_dictionary.h"

namespace
{

QStringList completions(QCompleter& completer, const QString& prefix)
{
  completer.setCompletionPrefix(prefix);
  QStringList found;
  // setCurrentRow returns false once the row lies past the last match, which ends the loop;
  // without a match the result stays empty.
  for (int row = 0; completer.setCurrentRow(row); ++row)
  {
    found << completer.currentCompletion();
  }
  return found;
}

TEST(PortsDictionary, CompletersFollowEveryReplacementOfTheList)
{
  QAbstractItemModel* model = PortsDictionary::Instance().completerDictionary();
  ASSERT_EQ(model, PortsDictionary::Instance().completerDictionary());
  auto* list = qobject_cast<QStringListModel*>(model);
  ASSERT_NE(list, nullptr);

  // Opened before the editor filled the list: nothing to offer.
  QCompleter open_canvas(model);
  EXPECT_TRUE(completions(open_canvas, "").isEmpty());

  list->setStringList({"{goal}", "{target}", "42"});
  EXPECT_EQ(completions(open_canvas, "{"), (QStringList{"{goal}", "{target}"}));

  list->setStringList({"{pose}"});
  EXPECT_EQ(completions(open_canvas, "{"), QStringList{"{pose}"});
}

}  // namespace

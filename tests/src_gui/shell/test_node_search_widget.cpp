/*
 * Drives a live NodeSearchWidget through its child controls and checks what it emits and displays.
 * The fixture builds and shows a fresh bar for each test and finds the children by object name,
 * and record() turns two of the signals into strings in one list, so that tests can compare order
 * as well as content. A test calls record() on the current bar before the action it wants to
 * observe, since the connections belong to that bar.
 */
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "widgets/node_search_widget.h"

namespace
{

class NodeSearchWidgetTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    bar = std::make_unique<NodeSearchWidget>(nullptr);
    bar->show();
  }

  QLineEdit* field() const { return bar->findChild<QLineEdit*>("lineEditFilter"); }
  QString label() const { return bar->findChild<QLabel*>("labelResults")->text(); }
  void click(const char* button) const { bar->findChild<QPushButton*>(button)->click(); }

  // "search:<text>:<type>" and "next:<inverse>", in the order emitted.
  QStringList events;
  // Declared after events so that it is destroyed first: a bar that still holds text emits a
  // search while it is destroyed, and the lambda then appends to events.
  std::unique_ptr<NodeSearchWidget> bar;

  void record()
  {
    QObject::connect(bar.get(), &NodeSearchWidget::searchRequested, [this](const QString& text, SearchData::Type type) {
      events.append(QString("search:%1:%2").arg(text).arg(static_cast<int>(type)));
    });
    QObject::connect(bar.get(), &NodeSearchWidget::navigateNextResult,
                     [this](bool inverse) { events.append(QString("next:%1").arg(inverse)); });
  }
};

}  // namespace

TEST_F(NodeSearchWidgetTest, EveryKeystrokeSearchesAndReturnOrTheArrowsStepAfterASearch)
{
  EXPECT_EQ(label(), "0/0");
  EXPECT_EQ(bar->focusWidget(), field());
  record();
  QTest::keyClicks(field(), "abc");
  EXPECT_EQ(events, (QStringList{"search:a:0", "search:ab:0", "search:abc:0"}));

  events.clear();
  QTest::keyClick(field(), Qt::Key_Return);
  click("buttonNext");
  click("buttonPrev");
  click("buttonSearch");
  // Return and Next each search and then step forward, Prev searches and then steps with inverse
  // set, and the search button does not step: 2 + 2 + 2 + 1 = 7 events.
  EXPECT_EQ(events, (QStringList{"search:abc:0", "next:0", "search:abc:0", "next:0", "search:abc:0", "next:1",
                                 "search:abc:0"}));

  events.clear();
  bar->findChild<QComboBox*>("comboBoxType")->setCurrentIndex(SearchData::PortName);
  EXPECT_EQ(events, (QStringList{"search:abc:2"}));
}

TEST_F(NodeSearchWidgetTest, TheLabelShowsTheHitOfHowMany)
{
  bar->setResults(7, 3);
  EXPECT_EQ(label(), "3/7");
  bar->setIndex(4);
  EXPECT_EQ(label(), "4/7");
  bar->setResults(0, 0);
  EXPECT_EQ(label(), "0/0");
}

TEST_F(NodeSearchWidgetTest, EscapeInTheFieldOrTheCrossAsksToClose)
{
  QSignalSpy close(bar.get(), &NodeSearchWidget::closeRequested);
  QTest::keyClick(field(), Qt::Key_Escape);
  EXPECT_EQ(close.count(), 1);
  click("buttonClose");
  EXPECT_EQ(close.count(), 2);
}

TEST_F(NodeSearchWidgetTest, DestroyingABarWithTextAsksForOneEmptySearch)
{
  QTest::keyClicks(field(), "ab");
  // Connected only after typing, so the two keystroke searches are left out and the list holds
  // just what destruction emits.
  record();
  bar.reset();
  EXPECT_EQ(events, (QStringList{"search::0"}));

  events.clear();
  bar = std::make_unique<NodeSearchWidget>(nullptr);
  // The new bar has no connections yet, so without this call the empty list would prove nothing.
  record();
  bar.reset();
  EXPECT_TRUE(events.isEmpty()) << events.join(",").toStdString();
}

TEST_F(NodeSearchWidgetTest, ALongTextLetsTheFilterGrow)
{
  bar->resize(600, 37);
  const auto filterPolicy = [this] { return bar->findChild<QWidget*>("frameFilter")->sizePolicy().horizontalPolicy(); };
  const auto resultsPolicy = [this] { return bar->findChild<QWidget*>("frameResults")->sizePolicy().horizontalPolicy(); };
  QTest::keyClicks(field(), "a");
  EXPECT_EQ(filterPolicy(), QSizePolicy::Preferred);
  EXPECT_EQ(resultsPolicy(), QSizePolicy::Expanding);
  field()->setText(QString(60, QChar('w')));
  EXPECT_EQ(filterPolicy(), QSizePolicy::Expanding);
  EXPECT_EQ(resultsPolicy(), QSizePolicy::Preferred);
}

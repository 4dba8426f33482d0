/*
 * Runs the update checker against canned feed answers from a local HTTP recorder and looks at
 * three effects: what it logs, whether it puts the question to the user, and which dismissed
 * version it leaves in the settings. The fixture stores the feed address first; a test then makes
 * a checker and passes it one answer at a time. The question is replaced by a callback that notes
 * the text and returns the answer the test has chosen.
 */
#include <QNetworkReply>
#include <QSettings>

#include <gtest/gtest.h>

#include <memory>

#include "online/update_checker.h"
#include "online_fixture.h"

namespace
{
using test_support::OnlineTest;

QByteArray feed(const char* version)
{
  return QByteArray("<?xml version=\"1.0\"?>\n<Vantu2Updates>\n  <Version>") + version + "</Version>\n</Vantu2Updates>\n";
}

class UpdateCheckerTest : public OnlineTest
{
protected:
  UpdateCheckerTest() { QSettings().setValue("Online::update_feed_url", recorder.base()); }

  // Runs one check against that answer and waits until the answer is handled.
  void check(vantu::UpdateChecker& checker, test_support::HttpRecorder::Answer answer)
  {
    recorder.answer("/Update.xml", std::move(answer));
    checker.checkUpdatesOnline();
    // A check counts as finished when the checker has no network reply left among its children.
    // Without the wait the expectations would run before the answer had been read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return checker.findChildren<QNetworkReply*>().isEmpty(); }, 15000));
  }

  // Records what it is asked and answers `hide`.
  std::unique_ptr<vantu::UpdateChecker> makeChecker(bool headless)
  {
    // The callback reads `hide` when it is called, so a test can change the user's answer between
    // checks of one checker. It holds `this`, so the checker must not outlive the fixture.
    return std::make_unique<vantu::UpdateChecker>(
        [this](const QString& text) {
          asked.append(text);
          return hide;
        },
        headless, nullptr);
  }

  QStringList asked;
  bool hide = false;
};

TEST_F(UpdateCheckerTest, TellsOfANewerVersionUntilTheUserAsksNotToHearOfItAgain)
{
  const auto checker = makeChecker(false);
  struct Step
  {
    const char* latest;
    bool hide;  // the user's answer
    bool asked;
  };
  // The steps build on one another through the stored setting: the third is silent because the
  // second dismissed 1.10.0. As plain text "1.10.0" would sort before "1.9.0", so the first step
  // also needs the parts compared as numbers.
  const Step steps[] = {
      {"1.10.0", false, true},  // newer: 11000 > 10900
      {"1.10.0", true, true},   // still newer, now dismissed
      {"1.10.0", false, false},
      {"1.10.1", false, true},  // a later one is told again
      {"1.9.0", false, false},  // equal
  };
  for (const Step& step : steps)
  {
    asked.clear();
    hide = step.hide;
    check(*checker, {200, feed(step.latest)});
    EXPECT_TRUE(logged(QString("latest online version: ") + step.latest)) << step.latest;
    // An ASSERT, because the text is read from asked[0] below and the list may be empty.
    ASSERT_EQ(asked.size(), step.asked ? 1 : 0) << step.latest;
    if (step.asked)
    {
      EXPECT_TRUE(asked[0].contains(QString("<b>Latest</b> : ") + step.latest)) << asked[0].toStdString();
    }
  }
  // 1.10.1 was shown but not dismissed, so the stored version stays at 1.10.0.
  EXPECT_EQ(QSettings().value("Vantu2::dont_show_version").toString(), "1.10.0");
  EXPECT_TRUE(logged("current version: 1.9.0"));
  // Five steps, five requests: a dismissed version silences the question, not the check.
  ASSERT_EQ(recorder.requests.size(), 5);
  EXPECT_EQ(recorder.targets().first(), "GET /Update.xml");
}

TEST_F(UpdateCheckerTest, HeadlessNeverAsks)
{
  // With this answer a question, if put, would be stored as a dismissal, so the missing setting
  // confirms that none was.
  hide = true;
  check(*makeChecker(true), {200, feed("7.0.0")});
  EXPECT_TRUE(logged("latest online version: 7.0.0"));
  EXPECT_TRUE(asked.isEmpty());
  EXPECT_FALSE(QSettings().contains("Vantu2::dont_show_version"));
}

TEST_F(UpdateCheckerTest, AFailedOrForeignAnswerEndsSilently)
{
  const auto checker = makeChecker(false);
  for (const auto& [status, body] : {std::pair{404, QByteArray("Not found")}, {200, QByteArray("<html/>")}})
  {
    check(*checker, {status, body});
  }
  // Both requests arrived, so the silence comes from the answers and not from a check that did not
  // run.
  EXPECT_EQ(recorder.requests.size(), 2);
  EXPECT_FALSE(logged("latest online version: "));
  EXPECT_TRUE(asked.isEmpty());
}
}  // namespace

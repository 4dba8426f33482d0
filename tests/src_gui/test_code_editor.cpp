/*
 * Checks the XML colouring and the editor widget that shows it. For the colouring, a text goes
 * into a document, the highlighter runs over it, and the result is read back from the format
 * ranges of the line layouts, where a character's colour stands for its token. A table of cases
 * names a line, a piece of text on it and the token expected there. The editor tests cover
 * read-only display without wrapping, ownership of the highlighter, and the gutter with the line
 * numbers.
 */
#include <QCoreApplication>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <optional>

#include "widgets/code_editor/qcode_editor.h"
#include "widgets/code_editor/qxml_highlighter.h"

namespace
{
using Token = QXMLHighlighter::Token;

// The token whose colour the character at (line, column) carries; empty for plain text.
std::optional<Token> tokenAt(const QTextDocument& doc, int line, int column)
{
  const QTextBlock block = doc.findBlockByNumber(line);
  for (const QTextLayout::FormatRange& range : block.layout()->formats())
  {
    if (column < range.start || column >= range.start + range.length)
    {
      continue;
    }
    // A token is known by its foreground alone, so two tokens sharing one colour would be taken
    // for whichever comes first in this list.
    for (Token token : {Token::Tag, Token::Attribute, Token::Value, Token::Comment})
    {
      if (range.format.foreground() == QXMLHighlighter::format(token).foreground())
      {
        return token;
      }
    }
  }
  return std::nullopt;
}

struct TokenCase
{
  const char* name;
  const char* xml;
  int line;
  const char* needle;  // first occurrence on that line is probed
  std::optional<Token> expected;
};

void PrintTo(const TokenCase& c, std::ostream* os)
{
  *os << c.name;
}

class XmlHighlighterTokens : public ::testing::TestWithParam<TokenCase>
{
};

TEST_P(XmlHighlighterTokens, ColoursTheToken)
{
  const TokenCase& c = GetParam();
  QTextDocument doc;
  doc.setPlainText(QString::fromUtf8(c.xml));
  QXMLHighlighter highlighter(&doc);
  // Colours the text at once; no event loop runs in this test, so work put off until later would
  // not be done before the checks.
  highlighter.rehighlight();

  const QString line = doc.findBlockByNumber(c.line).text();
  const int column = static_cast<int>(line.indexOf(QString::fromUtf8(c.needle)));
  ASSERT_GE(column, 0) << c.needle << " not on line " << c.line;
  const QString needle = QString::fromUtf8(c.needle);
  // Every character must match: for "<Action" that is columns 0 to 6. An empty expected token asks
  // for all of them to be plain.
  for (int i = 0; i < needle.size(); ++i)
  {
    EXPECT_EQ(tokenAt(doc, c.line, column + i), c.expected) << "at " << (column + i);
  }
}

const char* const kMultiLine =
    "<Action ID=\"MoveTo\"\n"
    "        editable=\"true\">\n"
    "  <!-- goal\n"
    "       pose -->\n"
    "  <input_port name=\"goal\" type='Pose'>the target</input_port>\n"
    "  <note text=\"two\n"
    "lines\" />\n"
    "</Action>";

// In gt_inside_value the > stands at column 7, inside quotes; if it ended the tag, the c at column
// 11 would no longer count as an attribute. The case names become test names, so they must be
// unique.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmlHighlighterTokens,
    ::testing::Values(TokenCase{"open_tag", kMultiLine, 0, "<Action", Token::Tag},
                      TokenCase{"attribute", kMultiLine, 0, "ID", Token::Attribute},
                      TokenCase{"value", kMultiLine, 0, "\"MoveTo\"", Token::Value},
                      TokenCase{"equals_sign_plain", kMultiLine, 0, "=", std::nullopt},
                      TokenCase{"attribute_on_next_line", kMultiLine, 1, "editable",
                                Token::Attribute},
                      TokenCase{"tag_closed_on_next_line", kMultiLine, 1, ">", Token::Tag},
                      TokenCase{"comment_first_line", kMultiLine, 2, "<!-- goal", Token::Comment},
                      TokenCase{"comment_continued", kMultiLine, 3, "pose -->", Token::Comment},
                      TokenCase{"single_quoted_value", kMultiLine, 4, "'Pose'", Token::Value},
                      TokenCase{"element_text_plain", kMultiLine, 4, "the target", std::nullopt},
                      TokenCase{"closing_tag", kMultiLine, 4, "</input_port>", Token::Tag},
                      TokenCase{"value_over_two_lines", kMultiLine, 6, "lines\"", Token::Value},
                      TokenCase{"tag_end_after_multiline_value", kMultiLine, 6, "/>", Token::Tag},
                      TokenCase{"end_tag", kMultiLine, 7, "</Action>", Token::Tag},
                      TokenCase{"declaration", "<?xml version=\"1.0\"?>", 0, "<?xml", Token::Tag},
                      TokenCase{"declaration_end", "<?xml version=\"1.0\"?>", 0, "?>", Token::Tag},
                      TokenCase{"gt_inside_value", "<a b=\"x>y\" c=\"1\"/>", 0, "c", Token::Attribute},
                      TokenCase{"tag_inside_comment", "<!-- <a b=\"1\"/> -->", 0, "<a b=\"1\"/>",
                                Token::Comment}),
    [](const ::testing::TestParamInfo<TokenCase>& info) { return std::string(info.param.name); });

TEST(CodeEditor, IsReadOnlyWithoutWrapping)
{
  QCodeEditor editor;
  EXPECT_TRUE(editor.isReadOnly());
  EXPECT_EQ(editor.lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_EQ(editor.wordWrapMode(), QTextOption::NoWrap);

  editor.resize(200, 100);
  // 500 characters cannot fit into 200 pixels, so wrapping would give more than one line, and
  // without it the horizontal bar needs a range.
  editor.setPlainText(QString(500, u'x'));
  editor.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(editor.document()->lineCount(), 1);
  EXPECT_GT(editor.horizontalScrollBar()->maximum(), 0);
}

TEST(CodeEditor, OwnsOneHighlighterOnItsDocument)
{
  QCodeEditor editor;
  // The QPointer turns null when its object is deleted, which is how the replacement further down
  // proves that the editor deleted the old highlighter.
  QPointer<QSyntaxHighlighter> first = new QXMLHighlighter();
  editor.setHighlighter(first);
  EXPECT_EQ(first->document(), editor.document());
  EXPECT_EQ(editor.highlighter(), first.data());

  editor.setPlainText("<Action ID=\"A\"/>");
  EXPECT_FALSE(editor.document()->firstBlock().layout()->formats().isEmpty());

  auto* second = new QXMLHighlighter();
  editor.setHighlighter(second);
  EXPECT_TRUE(first.isNull()) << "the replaced highlighter is deleted";
  EXPECT_EQ(second->document(), editor.document());

  editor.setHighlighter(nullptr);
  // Set anew, so the check looks at text that came after the highlighter was removed.
  editor.setPlainText("<Action ID=\"A\"/>");
  EXPECT_TRUE(editor.document()->firstBlock().layout()->formats().isEmpty());
}

// Room left of the text: the gutter's width when the viewport makes way for it.
int gutterMargin(const QCodeEditor& editor)
{
  // contentsRect leaves out the frame, so its width does not count as gutter.
  return editor.viewport()->geometry().left() - editor.contentsRect().left();
}

TEST(CodeEditor, GutterGrowsWithLineCountAndCanBeHidden)
{
  QCodeEditor editor;
  editor.setPlainText("one");
  const int narrow = editor.lineNumberAreaWidth();
  EXPECT_GT(narrow, 0);
  EXPECT_EQ(gutterMargin(editor), narrow);

  // 1200 line ends make 1201 lines, so the number takes four digits instead of one.
  editor.setPlainText(QString("line\n").repeated(1200));
  EXPECT_GT(editor.lineNumberAreaWidth(), narrow);
  EXPECT_EQ(gutterMargin(editor), editor.lineNumberAreaWidth());

  editor.setLineNumbersVisible(false);
  EXPECT_EQ(editor.lineNumberAreaWidth(), 0);
  EXPECT_EQ(gutterMargin(editor), 0);
}

}  // namespace

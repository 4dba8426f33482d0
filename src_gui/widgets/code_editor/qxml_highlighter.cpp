/*
 * Colours XML one text block at a time with a small state machine. highlightBlock resumes in the
 * state the previous block ended in; each state then consumes a piece of the line, sets its format
 * and picks the next state. The final state is stored on the block, and Qt goes on to the next
 * block when that value changes, so opening a comment recolours the lines below it too.
 */
#include "widgets/code_editor/qxml_highlighter.h"

namespace
{
// Block states: where the previous line left off.
enum State : int
{
  InText = 0,
  InComment = 1,
  InTag = 2,
  InDoubleQuoted = 3,
  InSingleQuoted = 4
};

const QString kCommentOpen = QStringLiteral("<!--");
const QString kCommentClose = QStringLiteral("-->");

bool endsName(QChar c)
{
  return c.isSpace() || c == u'>' || c == u'/' || c == u'=' || c == u'"' || c == u'\'' ||
         c == u'?';
}

// Gives the index just past the name, or `from` itself when the character there already ends a
// name. For `key="1"` read from 0 the result is 3, the position of the equals sign.
int nameEnd(const QString& text, int from)
{
  int end = from;
  while (end < text.size() && !endsName(text[end]))
  {
    ++end;
  }
  return end;
}

QTextCharFormat makeFormat(const QColor& color, bool bold, bool italic)
{
  QTextCharFormat format;
  format.setForeground(color);
  if (bold)
  {
    format.setFontWeight(QFont::Bold);
  }
  format.setFontItalic(italic);
  return format;
}
}  // namespace

QXMLHighlighter::QXMLHighlighter(QTextDocument* document) : QSyntaxHighlighter(document)
{
}

QTextCharFormat QXMLHighlighter::format(Token token)
{
  // Mid-tone colours stay readable on light and dark palettes alike.
  switch (token)
  {
    case Token::Tag:
      return makeFormat(QColor(0x35, 0x84, 0xe4), true, false);
    case Token::Attribute:
      return makeFormat(QColor(0xd0, 0x7a, 0x2c), false, false);
    case Token::Value:
      return makeFormat(QColor(0x3c, 0xa0, 0x50), false, false);
    case Token::Comment:
      return makeFormat(QColor(0x8c, 0x8c, 0x8c), false, true);
  }
  return {};
}

void QXMLHighlighter::highlightBlock(const QString& text)
{
  // Qt reports -1 when there is no previous block or it has no state yet, and such a line starts
  // as plain text.
  int state = previousBlockState() < 0 ? InText : previousBlockState();
  const int size = static_cast<int>(text.size());
  // Zero also serves a comment or value carried over from the line before, which covers this line
  // from its first character.
  int start = 0;  // where the comment or value being read began on this line
  int pos = 0;
  while (pos < size)
  {
    switch (state)
    {
      case InText:
      {
        const int open = static_cast<int>(text.indexOf(u'<', pos));
        if (open < 0)
        {
          pos = size;
        }
        else if (text.mid(open, kCommentOpen.size()) == kCommentOpen)
        {
          start = open;
          // The search for the end starts after the opener, so the two dashes of `<!-->` are not
          // taken for part of a closing `-->`.
          pos = open + static_cast<int>(kCommentOpen.size());
          state = InComment;
        }
        else
        {
          int name = open + 1;
          if (name < size && (text[name] == u'/' || text[name] == u'?' || text[name] == u'!'))
          {
            ++name;
          }
          // For `</root>` the name starts at 2 and ends at 6, so the first six characters are
          // coloured here and the closing bracket is left to the InTag state.
          const int end = nameEnd(text, name);
          setFormat(open, end - open, format(Token::Tag));
          pos = end;
          state = InTag;
        }
        break;
      }
      case InComment:
      {
        const int close = static_cast<int>(text.indexOf(kCommentClose, pos));
        const int stop = close < 0 ? size : close + static_cast<int>(kCommentClose.size());
        setFormat(start, stop - start, format(Token::Comment));
        pos = stop;
        // Without a closing mark the rest of the line is coloured and the state stays InComment
        // for the next line.
        if (close >= 0)
        {
          state = InText;
        }
        break;
      }
      case InTag:
      {
        const QChar c = text[pos];
        if (c.isSpace() || c == u'=')
        {
          ++pos;
        }
        else if (c == u'>')
        {
          setFormat(pos, 1, format(Token::Tag));
          ++pos;
          state = InText;
        }
        else if ((c == u'/' || c == u'?') && pos + 1 < size && text[pos + 1] == u'>')
        {
          setFormat(pos, 2, format(Token::Tag));
          pos += 2;
          state = InText;
        }
        else if (c == u'"' || c == u'\'')
        {
          start = pos;
          ++pos;
          state = c == u'"' ? InDoubleQuoted : InSingleQuoted;
        }
        else
        {
          // nameEnd returns pos itself for a lone slash or question mark; taking at least one
          // character keeps the loop from running forever.
          const int end = qMax(pos + 1, nameEnd(text, pos));
          setFormat(pos, end - pos, format(Token::Attribute));
          pos = end;
        }
        break;
      }
      default:
      {
        // Both quoted states end up here, and just the quote that opened the value closes it:
        // `"it's"` is one value.
        const QChar quote = state == InDoubleQuoted ? u'"' : u'\'';
        const int close = static_cast<int>(text.indexOf(quote, pos));
        const int stop = close < 0 ? size : close + 1;
        setFormat(start, stop - start, format(Token::Value));
        pos = stop;
        if (close >= 0)
        {
          state = InTag;
        }
        break;
      }
    }
  }
  // Set for an empty line too, where the loop never runs and the state passes through unchanged.
  setCurrentBlockState(state);
}

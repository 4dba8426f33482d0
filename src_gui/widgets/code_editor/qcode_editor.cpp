/*
 * Shows read-only text with a gutter of line numbers beside it. The gutter is a bare child widget
 * laid over the left viewport margin; eventFilter catches its paint events and hands them to
 * paintGutter, which walks the visible text blocks. A change in the block count resets the margin,
 * and the editor's update requests scroll or repaint the gutter, which keeps the numbers level
 * with the text.
 */
#include "widgets/code_editor/qcode_editor.h"

#include <QFontDatabase>
#include <QPaintEvent>
#include <QPainter>
#include <QSyntaxHighlighter>
#include <QTextBlock>

namespace
{
constexpr int kGutterPadding = 4;
}

QCodeEditor::QCodeEditor(QWidget* parent) : QPlainTextEdit(parent), _gutter(new QWidget(this))
{
  setReadOnly(true);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setWordWrapMode(QTextOption::NoWrap);
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

  // The gutter is a plain child widget painted by this editor through the event filter.
  _gutter->installEventFilter(this);
  connect(this, &QPlainTextEdit::blockCountChanged, this, &QCodeEditor::updateGutterWidth);
  connect(this, &QPlainTextEdit::updateRequest, this, &QCodeEditor::updateGutter);
  updateGutterWidth();
}

void QCodeEditor::setHighlighter(QSyntaxHighlighter* highlighter)
{
  // Without this check, setting the same highlighter again would delete it and then install the
  // dangling pointer.
  if (_highlighter == highlighter)
  {
    return;
  }
  if (_highlighter)
  {
    _highlighter->setDocument(nullptr);
    delete _highlighter;
  }
  _highlighter = highlighter;
  if (_highlighter)
  {
    _highlighter->setParent(this);
    _highlighter->setDocument(document());
  }
}

QSyntaxHighlighter* QCodeEditor::highlighter() const
{
  return _highlighter;
}

void QCodeEditor::setLineNumbersVisible(bool visible)
{
  _line_numbers_visible = visible;
  _gutter->setVisible(visible);
  updateGutterWidth();
}

bool QCodeEditor::lineNumbersVisible() const
{
  return _line_numbers_visible;
}

int QCodeEditor::lineNumberAreaWidth() const
{
  if (!_line_numbers_visible)
  {
    return 0;
  }
  // The width follows the digits of the last line number: 120 blocks have 3 digits, so the gutter
  // takes 8 px of padding plus three times the width of a 9.
  const int digits = static_cast<int>(QString::number(qMax(1, blockCount())).size());
  return 2 * kGutterPadding + fontMetrics().horizontalAdvance(QLatin1Char('9')) * digits;
}

void QCodeEditor::resizeEvent(QResizeEvent* event)
{
  QPlainTextEdit::resizeEvent(event);
  const QRect area = contentsRect();
  _gutter->setGeometry(QRect(area.left(), area.top(), lineNumberAreaWidth(), area.height()));
}

bool QCodeEditor::eventFilter(QObject* watched, QEvent* event)
{
  if (watched == _gutter && event->type() == QEvent::Paint)
  {
    paintGutter(static_cast<QPaintEvent*>(event));
    // True ends the event here; otherwise the gutter's own paint handling would run as well.
    return true;
  }
  return QPlainTextEdit::eventFilter(watched, event);
}

void QCodeEditor::updateGutterWidth()
{
  const int width = lineNumberAreaWidth();
  setViewportMargins(width, 0, 0, 0);
  const QRect area = contentsRect();
  _gutter->setGeometry(QRect(area.left(), area.top(), width, area.height()));
}

void QCodeEditor::updateGutter(const QRect& rect, int dy)
{
  if (!_line_numbers_visible)
  {
    return;
  }
  if (dy != 0)
  {
    // Scrolling moves the numbers already painted, so just the strip that comes into view needs a
    // repaint.
    _gutter->scroll(0, dy);
  }
  else
  {
    _gutter->update(0, rect.y(), _gutter->width(), rect.height());
  }
}

void QCodeEditor::paintGutter(QPaintEvent* event)
{
  QPainter painter(_gutter);
  painter.fillRect(event->rect(), palette().color(QPalette::AlternateBase));
  painter.setPen(palette().color(QPalette::PlaceholderText));
  painter.setFont(font());

  QTextBlock block = firstVisibleBlock();
  // Block geometry is in document coordinates; contentOffset turns it into viewport coordinates,
  // which share their vertical origin with the gutter.
  qreal top = blockBoundingGeometry(block).translated(contentOffset()).top();
  const int line_height = fontMetrics().height();
  const int text_width = _gutter->width() - kGutterPadding;
  // Example with 16 px blocks, the first at 0, and a paint area from 20 to 40: block 0 ends at 16
  // and is skipped, the blocks at 16 and 32 are drawn, and the one at 48 ends the loop.
  while (block.isValid() && top <= event->rect().bottom())
  {
    const qreal bottom = top + blockBoundingRect(block).height();
    if (block.isVisible() && bottom >= event->rect().top())
    {
      painter.drawText(0, qRound(top), text_width, line_height, Qt::AlignRight,
                       QString::number(block.blockNumber() + 1));
    }
    block = block.next();
    top = bottom;
  }
}

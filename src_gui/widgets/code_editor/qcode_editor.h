#pragma once

#include <QPlainTextEdit>

class QSyntaxHighlighter;

// A read-only source viewer: monospace text without line wrapping, an optional gutter of
// line numbers and a syntax highlighter that colours its document.
class QCodeEditor : public QPlainTextEdit
{
  Q_OBJECT

public:
  explicit QCodeEditor(QWidget* parent = nullptr);

  // Takes ownership of `highlighter` and attaches it to this editor's document; a previous
  // highlighter is detached and deleted. Null removes the highlighting.
  void setHighlighter(QSyntaxHighlighter* highlighter);
  QSyntaxHighlighter* highlighter() const;

  void setLineNumbersVisible(bool visible);
  bool lineNumbersVisible() const;

  // Width the gutter takes on the left; 0 while line numbers are hidden.
  int lineNumberAreaWidth() const;

protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void updateGutterWidth();
  void updateGutter(const QRect& rect, int dy);
  void paintGutter(QPaintEvent* event);

  QWidget* _gutter = nullptr;
  QSyntaxHighlighter* _highlighter = nullptr;
  bool _line_numbers_visible = true;
};

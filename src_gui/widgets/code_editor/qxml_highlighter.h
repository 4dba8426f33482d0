#pragma once

#include <QSyntaxHighlighter>
#include <QTextCharFormat>

// Colours XML: tags (brackets and element names), attribute names, quoted attribute values and
// comments. Comments, tags and values may run over several lines (attributes printed one per
// line, for example); the state is carried from block to block.
class QXMLHighlighter : public QSyntaxHighlighter
{
  Q_OBJECT

public:
  enum class Token
  {
    Tag,
    Attribute,
    Value,
    Comment
  };

  explicit QXMLHighlighter(QTextDocument* document = nullptr);

  // The format that marks `token`.
  static QTextCharFormat format(Token token);

protected:
  void highlightBlock(const QString& text) override;
};
